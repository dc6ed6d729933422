// Everything the program says to the user goes through a message reporter:
// boxes with string-table texts, the fixed fatal texts and the trace boxes.
// Every box stands alone (no owner window), bears the application title and
// is preceded by the alert sound of its icon. A reporter keeps no state;
// each operation that reports builds its own on the stack.
#pragma once

#include <cstdint>

#include "framework/text.h"

// Box types the program uses.
namespace box_type {
constexpr std::uint16_t kExclamation = 48;
constexpr std::uint16_t kInformation = 64;
constexpr std::uint16_t kSystemModalStop = 4112;
}  // namespace box_type

class MessageReporter {
 public:
  MessageReporter() = default;
  MessageReporter(const MessageReporter&) = delete;
  MessageReporter& operator=(const MessageReporter&) = delete;
  virtual ~MessageReporter() = default;

  // The alert sound for the icon bits of `type` (type AND 240).
  void AlertBeep(std::uint16_t type);
  // The alert sound, then a box showing `text`; answers the button.
  std::uint16_t Warn(const char* text, std::uint16_t type, std::uint16_t help);
  // As above with the string-table text of `id` (empty when missing).
  std::uint16_t Warn(std::uint16_t id, std::uint16_t type, std::uint16_t help);
  std::uint16_t Inform(const char* text, std::uint16_t type, std::uint16_t help);
  std::uint16_t Inform(std::uint16_t id, std::uint16_t type, std::uint16_t help);
  // A system-modal stop box with the fixed fatal text of `kind`.
  std::uint16_t ShowFatal(std::int16_t kind, std::uint16_t help);
  // `prefix` followed by `value`: an information box, or an exclamation box
  // with the prefix alone when `value` is empty.
  std::uint16_t TraceValue(const Text& prefix, const Text& value);
  // An information box with `ifSet` when `flag` is nonzero, else an
  // exclamation box with `ifClear`.
  std::uint16_t TraceChoice(std::int16_t flag, const Text& ifSet, const Text& ifClear);
  // `out` := the text of `id` with "%1" and "%2" filled from the arguments
  // (null: an absent argument). When `id` has no text, `out` keeps its value.
  void FormatResourceText(Text& out, std::uint16_t id, const Text* first);
  void FormatResourceText(Text& out, std::uint16_t id, const Text* first, const Text* second);

 private:
  std::uint16_t ShowBox(const char* text, std::uint16_t type);
  void Format(Text& out, std::uint16_t id, const Text* const* arguments, int count);
};
