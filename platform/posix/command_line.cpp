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
  std::optional<std::string> text;
  try {
    text = HeldAsCp932(JoinArguments(arguments), codeset);
  } catch (NoConverter&) {
    // Without a converter the text cannot be read: refused like one that
    // cannot be held.
    return std::nullopt;
  }
  if (text && text->size() > kMaxCommandLineBytes) return std::nullopt;
  return text;
}

}  // namespace posix
