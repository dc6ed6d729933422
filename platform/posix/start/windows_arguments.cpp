/*
 * Splits a parameter string in one pass, each turn of the outer loop skipping separators and
 * building one argument. The quoted state starts afresh with each argument, and a quote left open
 * runs to the end of the text.
 */
#include "platform/posix/start/windows_arguments.h"

#include "cp932/cp932.h"
#include "platform/posix/cp932_text.h"

namespace posix {
namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitWindowsArguments(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const std::size_t size = parameters.size();
  while (true) {
    while (i < size && IsSeparator(parameters[i])) ++i;
    if (i >= size) break;

    std::string argument;
    bool quoted = false;
    while (i < size) {
      const char c = parameters[i];
      if (!quoted && IsSeparator(c)) break;
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (i < size && parameters[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < size && parameters[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote; two and a quote
          // give one backslash, and the quote then toggles quoting.
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++i;
          }
          // An even count leaves the quote to the branch below.
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (c == '"') {
        ++i;
        if (quoted && i < size && parameters[i] == '"') {
          argument += '"';  // "" inside quotes: one literal quote, still quoted
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < size) {
        // A lead byte that ends the text has no second byte and is copied alone below.
        argument.append(parameters.substr(i, 2));
        i += 2;
      } else {
        argument += c;
        ++i;
      }
    }
    // Pushed even when empty, so "" yields an empty argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace posix
