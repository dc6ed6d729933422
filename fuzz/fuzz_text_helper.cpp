// The text helper's walk and searches on any bytes.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/test/test_platform.h"
#include "util/text_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  TestPlatform platform;
  // The first bytes choose the search: what (1 or 2 bytes, ending at a NUL as
  // every text the program searches for does), start, limit.
  const Text what = TextOf(data, (data[0] & 1) != 0 ? 2 : 1);
  std::int16_t start = 0;
  std::int16_t limit = 0;
  std::memcpy(&start, data + 2, 2);
  std::memcpy(&limit, data + 4, 2);

  TextHelper helper;
  helper.SetText(TextOf(data + 6, size - 6));
  Text c;
  StepBound bound(helper.GetLength());
  // Where each character of the walk begins: a search may answer only these.
  std::vector<bool> begins(static_cast<std::size_t>(helper.GetLength()) + 1, false);
  std::int32_t covered = 0;
  for (std::int16_t more = helper.FirstChar(c); more != 0; more = helper.NextChar(c)) {
    bound.Step();
    begins[static_cast<std::size_t>(covered)] = true;
    covered += c.GetLength();
    if (c.GetLength() < 1 || c.GetLength() > 2 || helper.cursor != covered) std::abort();
    if (std::memcmp(c.GetString(), helper.GetString() + covered - c.GetLength(),
                    static_cast<std::size_t>(c.GetLength())) != 0) {
      std::abort();
    }
  }
  if (helper.cursor != -1 || covered > helper.GetLength()) std::abort();

  const std::int16_t first = helper.FindChar(what, start, limit);
  const std::int16_t last = helper.FindLastChar(what, start, limit);
  if ((first < 0) != (last < 0) || first > last) std::abort();
  const std::int32_t end = limit >= 0 && limit < helper.GetLength() ? limit : helper.GetLength();
  for (const std::int16_t found : {first, last}) {
    if (found < 0) continue;
    if (!begins[static_cast<std::size_t>(found)] || found < start ||
        found + what.GetLength() > end ||
        std::memcmp(helper.GetString() + found, what.GetString(),
                    static_cast<std::size_t>(what.GetLength())) != 0) {
      std::abort();
    }
  }
  helper.ToLong();
  helper.SetNumber(start);
  return 0;
}
