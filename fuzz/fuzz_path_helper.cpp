// The path helper's split, compose and piece replacement on any bytes.
#include "fuzz/fuzz_input.h"
#include "platform/test/test_platform.h"
#include "util/path_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestPlatform platform;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Up to five NUL-separated texts: the path, then four pieces or values.
  std::string parts[5];
  std::size_t at = 0;
  for (std::string& part : parts) {
    // A last text with no NUL after it sets at to size + 1, which ends the loop: "ab" gives 3
    // against a size of 2. With a NUL after "ab", at is 3 but equals the size, so one more, empty,
    // text is read.
    if (at > bytes.size()) break;
    const std::size_t end = bytes.find('\0', at);
    part = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? bytes.size() + 1 : end + 1;
  }

  PathHelper path;
  path.SetText(parts[0].c_str());
  Text drive, directory, baseName, extension;
  path.SplitPath(drive, directory, baseName, extension);
  if (drive.GetLength() > 2 || directory.GetLength() > PathHelper::kMaxPiece ||
      baseName.GetLength() > PathHelper::kMaxPiece ||
      extension.GetLength() > PathHelper::kMaxPiece) {
    std::abort();
  }
  path.IsBareFileName();

  PathHelper composed;
  composed.MakePath(parts[1].c_str(), parts[2].c_str(), parts[3].c_str(), parts[4].c_str());
  if (composed.GetLength() >= PathHelper::kMaxPath) std::abort();

  // The replacements pile up on the same path, and part % 4 cycles through the four values, so
  // part 5 takes parts[2].
  for (std::int16_t part = 0; part <= 6; ++part) {
    path.SetPathPart(parts[1 + part % 4].c_str(), part);
    // A path that began at the limit or beyond is exempt, since its length need not come from a
    // replacement.
    if (path.GetLength() >= PathHelper::kMaxPath && parts[0].size() < PathHelper::kMaxPath) {
      std::abort();
    }
  }
  return 0;
}
