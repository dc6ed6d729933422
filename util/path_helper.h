// A text helper whose text holds a DOS path: it can take the full path of
// the program's file, split its path into drive, directory, base name and
// extension, compose one from those pieces, and replace one piece.
//
// Splitting and composing recognise lead bytes by code page 932's own ranges
// (cp932/cp932.h), whatever the system's code page, so the byte after a lead
// byte is never taken for a separator or a dot.
#pragma once

#include <cstdint>

#include "framework/text.h"
#include "util/text_helper.h"

// Part codes of SetPathPart.
namespace path_part {
constexpr std::int16_t kDrive = 1;
constexpr std::int16_t kDirectory = 2;
constexpr std::int16_t kBaseName = 3;
constexpr std::int16_t kExtension = 4;
constexpr std::int16_t kFileName = 5;  // base name and extension together
}  // namespace path_part

class PathHelper : public TextHelper {
 public:
  // Bytes a module path is read into, and the most a composed path holds,
  // terminator included.
  static constexpr std::int16_t kMaxPath = 260;
  // The longest directory, base name or extension that a split gives.
  static constexpr std::int16_t kMaxPiece = 255;

  PathHelper() = default;

  // SetText(source's text): cursor -1, number buffer size unchanged.
  virtual void CopyTextFrom(const TextHelper& source);

  const PathHelper& SetText(const Text& text);
  // The full path of the module's file (0: the program itself); 1, or 0
  // with an empty text when it cannot be had or its directory is longer
  // than kMaxPiece bytes (a split would cut it into another folder's name).
  std::int16_t GetModulePath(std::uint16_t module);
  // The four pieces of the path; 0 (all empty) for an empty path.
  std::int16_t SplitPath(Text& drive, Text& directory, Text& baseName, Text& extension) const;
  // The text := the path composed of the four pieces; 1. A path that would
  // not fit in kMaxPath bytes is refused, not cut (a cut path would name
  // another file): 0 with an empty text.
  std::int16_t MakePath(const Text& drive, const Text& directory, const Text& baseName,
                        const Text& extension);
  // One piece := value, and the path composed again; 0 for an empty path or
  // a part code outside 1 to 5 (the path is left as it was).
  std::int16_t SetPathPart(const Text& value, std::int16_t part);
  // 1 when the path is a file name without drive and directory.
  std::int16_t IsBareFileName() const;
};
