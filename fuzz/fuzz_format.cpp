// Filling placeholders of any string-table text with any arguments.
#include "app/message_reporter.h"
#include "fuzz/fuzz_input.h"
#include "platform/test/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestPlatform platform;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The pattern, then the two arguments, separated by NUL bytes.
  const std::size_t firstEnd = bytes.find('\0');
  const std::size_t secondEnd =
      firstEnd == std::string::npos ? std::string::npos : bytes.find('\0', firstEnd + 1);
  platform.stringOverrides[1049] = bytes.substr(0, firstEnd).substr(0, 254);
  const Text first(firstEnd == std::string::npos ? "" : bytes.c_str() + firstEnd + 1);
  const Text second(secondEnd == std::string::npos ? "" : bytes.c_str() + secondEnd + 1);
  MessageReporter reporter;
  Text out;
  reporter.FormatResourceText(out, 1049, &first, (size & 1) != 0 ? &second : nullptr);
  reporter.FormatResourceText(out, 1049, &first);
  return 0;
}
