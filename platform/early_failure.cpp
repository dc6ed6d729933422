/*
 * Builds the beep, box and exit lines of a failed start in stack buffers and hands each to the
 * caller's writer as soon as it is done. Bytes gather in a FixedLine, which remembers an overflow
 * and then hands nothing over. Keys and their order repeat by hand what AutomatedPlatform writes
 * through JsonLine, so a change to either belongs in both.
 */
#include "platform/early_failure.h"

#include <cstdio>
#include <string_view>

#include "cp932/cp932.h"
#include "memory/allocation.h"
#include "platform/json_line.h"

namespace {

// 0x1000 (system-modal) plus 16 (the stop icon); the beep line below spells the same number in its
// literal, so the two change together.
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
  void AddCp932(std::string_view text, Cp932Reader toUnicode) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = cp932::CharacterLength(text, at);
      const char32_t character = toUnicode(text.substr(at, length));
      at += length;
      char code[8];
      if (const char* escape = JsonEscapeOf(character, code)) {
        Add(escape);
      } else {
        AddUtf8(character);
      }
    }
  }

  void HandTo(EarlyLineWriter write, void* context) {
    Put('\n');
    if (!overflow_) write(bytes_, used_, context);
  }

 private:
  void Put(char c) {
    // The line feed counts too: 2047 bytes of JSON still go out, 2048 do not.
    if (used_ == kLineSize) {
      overflow_ = true;
      return;
    }
    bytes_[used_++] = c;
  }

  void AddUtf8(char32_t c) {
    if (c < 0x80) {
      Put(static_cast<char>(c));
    } else if (c < 0x800) {
      Put(static_cast<char>(0xC0 | (c >> 6)));
      Put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three bytes reach U+FFFF, enough for code page 932: U+3042 becomes E3 81 82.
      Put(static_cast<char>(0xE0 | (c >> 12)));
      Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      Put(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  char bytes_[kLineSize];
  std::size_t used_ = 0;
  bool overflow_ = false;
};

}  // namespace

void MakeEarlyFailureLines(const char* fatalText, const char* title, std::uint32_t processId,
                           Cp932Reader toUnicode, EarlyLineWriter write, void* context) noexcept {
  char pid[32];
  // Carries the closing brace, so it must be the last piece added to each object.
  std::snprintf(pid, sizeof pid, ",\"pid\":%lu}", static_cast<unsigned long>(processId));

  FixedLine beep;
  beep.Add("{\"event\":\"beep\",\"type\":4112");
  beep.Add(pid);
  beep.HandTo(write, context);

  FixedLine box;
  char type[48];
  std::snprintf(type, sizeof type, "{\"event\":\"box\",\"type\":%u,\"caption\":\"",
                static_cast<unsigned>(kFatalBoxType));
  box.Add(type);
  box.AddCp932(title, toUnicode);
  box.Add("\",\"text\":\"");
  box.AddCp932(fatalText, toUnicode);
  box.Add("\"");
  box.Add(pid);
  box.HandTo(write, context);

  FixedLine end;
  end.Add("{\"event\":\"exit\",\"code\":0");
#ifdef NVKEYCTL_FAULT_INJECTION
  char count[40];
  std::snprintf(count, sizeof count, ",\"allocations\":%lu",
                static_cast<unsigned long>(allocation::Count()));
  end.Add(count);
#endif
  end.Add(pid);
  end.HandTo(write, context);
}
