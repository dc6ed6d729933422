#include "platform/win32/command_line.h"

#include "platform/win32/cp932_text.h"

namespace command_line {

std::wstring_view AfterProgramName(std::wstring_view commandLine) {
  std::size_t i = 0;
  bool quoted = false;
  while (i < commandLine.size() && (commandLine[i] > L' ' || quoted)) {
    if (commandLine[i] == L'"') quoted = !quoted;
    ++i;
  }
  while (i < commandLine.size() && commandLine[i] <= L' ') ++i;
  return commandLine.substr(i);
}

std::optional<std::string> ToCodePage932(std::wstring_view text) {
  // Each UTF-16 unit gives at least one byte: a longer text cannot fit.
  if (text.size() > kMaxBytes) return std::nullopt;
  std::optional<std::string> narrow = win32::FromWideExactly(text);
  if (!narrow || narrow->size() > kMaxBytes) return std::nullopt;
  return narrow;
}

}  // namespace command_line
