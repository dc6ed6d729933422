// The profile reader on any file bytes: the line scanner, the lookup (its
// shortcuts against the plain walk over every line), and the reads through a
// real file (GetString into buffers of every size, GetInt).
//
// Input: a byte choosing the buffer size, then section, entry and value (each
// ending at a NUL, as the texts a program passes do), then the file's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cp932/cp932.h"
#include "fuzz/fuzz_input.h"
#include "ini/code_page.h"
#include "ini/encoding.h"
#include "ini/parser.h"
#include "ini/profile.h"
#include "ini/writer.h"
#include "posix_files/file_helpers.h"

namespace {

// The file the reads go through: one per fuzzing process, in a folder of its
// own, in memory where the system has a memory file system (rewriting a file
// on disk for every input would slow fuzzing down many times).
const std::string& ProfilePath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
    folder += "/nvkeyctl-fuzz-ini-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    return folder + "/profile.ini";
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] {
             unlink(path.c_str());
             rmdir(path.substr(0, path.rfind('/')).c_str());
           }) == 0;
  }();
  (void)removedAtExit;
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0 || !posix_files::WriteAll(descriptor, bytes)) std::abort();
  close(descriptor);
}

// Every line lies inside the text, right after the one before, with its
// name and value inside it; the scan ends after at most one line per byte.
void CheckLines(std::string_view text) {
  ini::LineScanner scanner(text);
  ini::Line line;
  std::size_t expectedBegin = 0;
  StepBound bound(static_cast<std::int64_t>(text.size()));
  while (scanner.Next(line)) {
    bound.Step();
    if (line.begin != expectedBegin || line.begin > line.end || line.end > line.next ||
        line.next > text.size() || line.next == line.begin) {
      std::abort();
    }
    for (const ini::Span& span : {line.name, line.value}) {
      if (span.begin > span.end) std::abort();
      if (span.end != 0 && (span.begin < line.begin || span.end > line.end)) std::abort();
    }
    expectedBegin = line.next;
  }
  if (expectedBegin != text.size()) std::abort();
}

// A read's answer: NUL-terminated where it says, whole characters of the
// canonical form (so it never ends in a lone lead byte).
void CheckAnswer(const std::vector<char>& buffer, int copied) {
  if (copied < 0 || static_cast<std::size_t>(copied) >= buffer.size() ||
      buffer[static_cast<std::size_t>(copied)] != '\0' ||
      std::strlen(buffer.data()) != static_cast<std::size_t>(copied)) {
    std::abort();
  }
  const std::string_view answer(buffer.data(), static_cast<std::size_t>(copied));
  std::size_t at = 0;
  while (at < answer.size()) {
    const std::size_t length = ini::code_page::CharacterLength(answer, at);
    if (length == 1 && cp932::IsLeadByte(static_cast<unsigned char>(answer[at]))) {
      std::abort();
    }
    at += length;
  }
}

bool SameSpan(const ini::Span& a, const ini::Span& b) {
  return a.begin == b.begin && a.end == b.end;
}

// The lookup with its shortcuts finds what the plain walk over every line finds.
void CheckAgainstPlainWalk(const ini::ProfileText& profile, std::string_view section,
                           std::string_view entry) {
  const ini::Lookup quick = ini::Find(profile.text(), section, entry, profile.inexact());
  const ini::Lookup plain =
      ini::FindWalkingEveryLine(profile.text(), section, entry, profile.inexact());
  if (quick.sectionFound != plain.sectionFound || quick.insertAt != plain.insertAt ||
      quick.insertAfterUnendedLine != plain.insertAfterUnendedLine ||
      quick.entryFound != plain.entryFound) {
    std::abort();
  }
  if (quick.entryFound &&
      (quick.entry.kind != plain.entry.kind || quick.entry.begin != plain.entry.begin ||
       quick.entry.end != plain.entry.end || quick.entry.next != plain.entry.next ||
       !SameSpan(quick.entry.name, plain.entry.name) ||
       !SameSpan(quick.entry.value, plain.entry.value))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto [section, entry, value, file] = ProfileInput(data, size);

  const ini::ProfileText profile(file);
  const std::string_view text = profile.text();
  CheckLines(text);
  if (profile.FileOffset(text.size()) > file.size()) std::abort();
  const ini::Lookup found = ini::Find(text, section, entry);
  if (found.insertAt > text.size() || (found.entryFound && found.entry.next > text.size())) {
    std::abort();
  }
  CheckAgainstPlainWalk(profile, section, entry);

  // Reads through the file: a buffer of exactly the size given, so that a
  // byte written past it is caught; a short answer is the start of the long one.
  const std::string& path = ProfilePath();
  WriteFile(path, file);
  std::vector<char> small(1 + data[0] % 48, '\x55');
  const int shortCopied = ini::GetString(section.c_str(), entry.c_str(), value.c_str(),
                                         small.data(), static_cast<int>(small.size()), path);
  CheckAnswer(small, shortCopied);
  std::vector<char> large(4096, '\x55');
  const int longCopied = ini::GetString(section.c_str(), entry.c_str(), value.c_str(), large.data(),
                                        static_cast<int>(large.size()), path);
  CheckAnswer(large, longCopied);
  if (shortCopied > longCopied ||
      std::memcmp(small.data(), large.data(), static_cast<std::size_t>(shortCopied)) != 0) {
    std::abort();
  }
  ini::GetInt(section.c_str(), entry.c_str(), data[0], path);

  // The writer's plans stay inside the text (fuzz_ini_writer checks what they write).
  const ini::WritePlan plan = ini::PlanWrite(text, section, entry, std::string_view(value));
  if (plan.outcome == ini::WriteOutcome::kEdit &&
      (plan.begin > plan.end || plan.end > text.size())) {
    std::abort();
  }
  const ini::WritePlan removal = ini::PlanWrite(text, section, entry, std::nullopt);
  if (removal.outcome == ini::WriteOutcome::kEdit &&
      (removal.begin > removal.end || removal.end > text.size())) {
    std::abort();
  }
  return 0;
}
