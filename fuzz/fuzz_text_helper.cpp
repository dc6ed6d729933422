// The text helper's walk and searches on any bytes.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/test/test_platform.h"
#include "util/text_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  TestPlatform platform;
  // The first bytes choose the search: what (1 or 2 bytes), start, limit.
  const Text what(reinterpret_cast<const char*>(data), (data[0] & 1) != 0 ? 2 : 1);
  std::int16_t start = 0;
  std::int16_t limit = 0;
  std::memcpy(&start, data + 2, 2);
  std::memcpy(&limit, data + 4, 2);

  TextHelper helper;
  helper.SetText(TextOf(data + 6, size - 6));
  Text c;
  StepBound bound(helper.GetLength());
  std::int32_t covered = 0;
  for (std::int16_t more = helper.FirstChar(c); more != 0; more = helper.NextChar(c)) {
    bound.Step();
    covered += c.GetLength();
    if (c.GetLength() < 1 || c.GetLength() > 2 || helper.cursor != covered) std::abort();
  }
  if (helper.cursor != -1) std::abort();

  const std::int16_t first = helper.FindChar(what, start, limit);
  const std::int16_t last = helper.FindLastChar(what, start, limit);
  if ((first < 0) != (last < 0) || first > last) std::abort();
  if (first >= 0 && std::memcmp(helper.GetString() + first, what.GetString(),
                                static_cast<std::size_t>(what.GetLength())) != 0) {
    std::abort();
  }
  helper.ToLong();
  helper.SetNumber(start);
  return 0;
}
