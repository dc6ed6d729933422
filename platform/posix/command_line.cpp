#include "platform/posix/command_line.h"

#include "platform/posix/cp932_text.h"

namespace posix {

std::string JoinArguments(const std::vector<std::string_view>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return joined;
}

std::optional<std::string> CommandLineText(const std::vector<std::string_view>& arguments,
                                           const Codeset& codeset) {
  std::optional<std::string> text = HeldAsCp932(JoinArguments(arguments), codeset);
  if (text && text->size() > kMaxCommandLineBytes) return std::nullopt;
  return text;
}

}  // namespace posix
