#include "platform/posix/memory_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cp932/cp932.h"
#include "cp932/unicode.h"
#include "memory/allocation.h"
#include "platform/json_line.h"
#include "platform/posix/string_loading.h"
#include "res/string_ids.h"

namespace posix {
namespace {

constexpr std::uint16_t kFatalBoxType = 4112;
constexpr std::size_t kLineSize = 2048;

// A JSON line in a fixed buffer; a line that would not fit is not written.
class FixedLine {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) Put(c);
  }

  // A code page 932 text as a JSON string's contents, escaped as the
  // transcript escapes.
  void AddCp932(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = cp932::CharacterLength(text, at);
      const char32_t character = cp932::ToUnicode(text.substr(at, length));
      at += length;
      char code[8];
      if (const char* escape = JsonEscapeOf(character, code)) {
        Add(escape);
      } else {
        AddUtf8(character);
      }
    }
  }

  void WriteTo(const char* path) {
    Put('\n');
    if (overflow_) return;
    const int descriptor =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (descriptor < 0) return;
    if (write(descriptor, bytes_, used_) < 0) {
      // A transcript that cannot be written never changes the run.
    }
    close(descriptor);
  }

 private:
  void Put(char c) {
    if (used_ == kLineSize) {
      overflow_ = true;
      return;
    }
    bytes_[used_++] = c;
  }

  void AddUtf8(char32_t c) {
    cp932::PutUtf8(c, [this](char byte) { Put(byte); });
  }

  char bytes_[kLineSize];
  std::size_t used_ = 0;
  bool overflow_ = false;
};

}  // namespace

void ReportEarlyFailure(const char* fatalText) noexcept {
  const char* path = std::getenv("NVKEYCTL_TRANSCRIPT");
  if (path == nullptr || *path == '\0') return;
  char title[256];
  if (LoadTableString(kAppTitleId, title, static_cast<int>(sizeof title)) <= 0) {
    title[0] = '\0';
  }

  FixedLine beep;
  beep.Add("{\"event\":\"beep\",\"type\":4112}");
  beep.WriteTo(path);

  FixedLine box;
  char type[48];
  std::snprintf(type, sizeof type, "{\"event\":\"box\",\"type\":%u,\"caption\":\"",
                static_cast<unsigned>(kFatalBoxType));
  box.Add(type);
  box.AddCp932(title);
  box.Add("\",\"text\":\"");
  box.AddCp932(fatalText);
  box.Add("\"}");
  box.WriteTo(path);

  FixedLine end;
  end.Add("{\"event\":\"exit\",\"code\":0");
#ifdef NVKEYCTL_FAULT_INJECTION
  char count[40];
  std::snprintf(count, sizeof count, ",\"allocations\":%lu",
                static_cast<unsigned long>(allocation::Count()));
  end.Add(count);
#endif
  end.Add("}");
  end.WriteTo(path);
}

}  // namespace posix
