/*
 * Shows string-table texts, fixed fatal texts and trace values in message boxes. The Inform
 * overloads pass through Warn, and Warn and ShowFatal both end in ShowBox, which sounds the alert
 * before it opens the box. Format stands apart from this path: it fills numbered placeholders in a
 * resource text and shows nothing.
 */
#include "app/message_reporter.h"

#include <utility>

#include "app/fatal_texts.h"
#include "framework/resource_text.h"
#include "framework/winapp.h"
#include "platform/platform.h"

void MessageReporter::AlertBeep(std::uint16_t type) {
  // The platform picks the sound by the icon bits (type AND 240).
  CurrentPlatform().MessageBeep(type);
}

std::uint16_t MessageReporter::ShowBox(const char* text, std::uint16_t type) {
  AlertBeep(type);
  const CWinApp* app = AfxGetApp();
  // Without an application object the box still opens, with an empty caption.
  return CurrentPlatform().MessageBox(text, app != nullptr ? app->appTitle : "", type);
}

std::uint16_t MessageReporter::Warn(const char* text, std::uint16_t type, std::uint16_t /*help*/) {
  return ShowBox(text, type);
}

std::uint16_t MessageReporter::Warn(std::uint16_t id, std::uint16_t type, std::uint16_t help) {
  Text text;
  LoadStringText(text, id);
  return Warn(text.GetString(), type, help);
}

std::uint16_t MessageReporter::Inform(const char* text, std::uint16_t type, std::uint16_t help) {
  return Warn(text, type, help);
}

std::uint16_t MessageReporter::Inform(std::uint16_t id, std::uint16_t type, std::uint16_t help) {
  return Warn(id, type, help);
}

std::uint16_t MessageReporter::ShowFatal(std::int16_t kind, std::uint16_t /*help*/) {
  return ShowBox(FatalText(kind), box_type::kSystemModalStop);
}

std::uint16_t MessageReporter::TraceValue(const Text& prefix, const Text& value) {
  const Text composed = prefix + value;
  if (value.GetLength() != 0) {
    return Inform(composed.GetString(), box_type::kInformation, 0);
  }
  return Warn(composed.GetString(), box_type::kExclamation, 0);
}

std::uint16_t MessageReporter::TraceChoice(std::int16_t flag, const Text& ifSet,
                                           const Text& ifClear) {
  if (flag != 0) return Inform(ifSet.GetString(), box_type::kInformation, 0);
  return Warn(ifClear.GetString(), box_type::kExclamation, 0);
}

void MessageReporter::FormatResourceText(Text& out, std::uint16_t id, const Text* first) {
  const Text* arguments[] = {first};
  Format(out, id, arguments, 1);
}

void MessageReporter::FormatResourceText(Text& out, std::uint16_t id, const Text* first,
                                         const Text* second) {
  const Text* arguments[] = {first, second};
  Format(out, id, arguments, 2);
}

void MessageReporter::Format(Text& out, std::uint16_t id, const Text* const* arguments, int count) {
  Text pattern;
  LoadStringText(pattern, id);
  if (pattern.IsEmpty()) return;

  Platform& platform = CurrentPlatform();
  const char* bytes = pattern.GetString();
  const std::int32_t length = pattern.GetLength();
  // The result is built apart and moved in at the end, so `out` may itself be one of the
  // arguments, and it keeps its old value if an append throws.
  Text written;
  for (std::int32_t i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Only '%' followed by 1 to 9 is a placeholder; "%0" or a final '%' is copied as it stands.
    // With two arguments, "%2" gives the second, "%3" gives "?", and a null argument adds nothing.
    if (byte == '%' && i + 1 < length && bytes[i + 1] >= '1' && bytes[i + 1] <= '9') {
      const int n = bytes[i + 1] - '0';
      if (n > count) {
        written += "?";
      } else if (arguments[n - 1] != nullptr) {
        written += *arguments[n - 1];
      }
      i += 2;
    } else if (platform.IsLeadByte(byte) && i + 1 < length) {
      // Both bytes of a double-byte character are copied together, so the second is never tested
      // as the start of a placeholder or as a lead byte.
      written.Append(bytes + i, 2);
      i += 2;
    } else {
      // Also a lead byte that ends the text: copied alone, nothing read past it.
      written.Append(bytes + i, 1);
      ++i;
    }
  }
  out = std::move(written);
}
