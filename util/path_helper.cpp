#include "util/path_helper.h"

#include "cp932/cp932.h"
#include "memory/exceptions.h"
#include "platform/platform.h"

// Splitting and composing work on byte indexes of 32 bits of their own: they
// hand out pieces, never positions, so a path of any length is split soundly
// (the pieces are then cut to kMaxPiece bytes).
namespace {

bool IsSeparator(unsigned char byte) { return byte == '\\' || byte == '/'; }

// Bytes of the character that begins at `index` (whose byte is known): two
// for a lead byte with a byte after it, else one.
std::int32_t CharacterSize(const Text& text, std::int32_t index) {
  return cp932::IsLeadByte(text.ByteAt(index)) && index + 1 < text.GetLength() ? 2 : 1;
}

// Bytes `from` to `to` (exclusive) of `path`, cut to at most kMaxPiece bytes.
// The cut falls between whole characters, so a piece never ends in the lead
// byte of a character that was cut in two.
Text Piece(const Text& path, std::int32_t from, std::int32_t to) {
  std::int32_t end = from;
  while (end < to) {
    const std::int32_t next = end + CharacterSize(path, end);
    if (next - from > PathHelper::kMaxPiece) break;
    end = next;
  }
  return Text(path.GetString() + from, end - from);
}

// Index at which the last whole character of `text` (not empty) begins.
std::int32_t LastCharacter(const Text& text) {
  std::int32_t last = 0;
  for (std::int32_t at = 0; at < text.GetLength(); at += CharacterSize(text, at)) last = at;
  return last;
}

// MakePath's rules, shared by the length check and the composition.
bool NeedsSeparator(const Text& directory) {
  return !directory.IsEmpty() && !IsSeparator(directory.ByteAt(LastCharacter(directory)));
}

bool NeedsDot(const Text& extension) { return !extension.IsEmpty() && extension.ByteAt(0) != '.'; }

// Bytes of the path that MakePath composes from these pieces.
std::int64_t ComposedLength(const Text& drive, const Text& directory, const Text& baseName,
                            const Text& extension) {
  std::int64_t length = drive.IsEmpty() ? 0 : 2;
  length += directory.GetLength() + (NeedsSeparator(directory) ? 1 : 0);
  length += baseName.GetLength();
  length += extension.GetLength() + (NeedsDot(extension) ? 1 : 0);
  return length;
}

bool FitsInPath(const Text& drive, const Text& directory, const Text& baseName,
                const Text& extension) {
  return ComposedLength(drive, directory, baseName, extension) < PathHelper::kMaxPath;
}

// Bytes of the directory of `path` that SplitPath would find, before any cut:
// from after the drive up to and including the last separator.
std::int32_t WholeDirectoryLength(const Text& path) {
  const std::int32_t length = path.GetLength();
  const std::int32_t rest = length >= 2 && path.ByteAt(1) == ':' ? 2 : 0;
  std::int32_t end = rest;
  for (std::int32_t at = rest; at < length; at += CharacterSize(path, at)) {
    const unsigned char byte = path.ByteAt(at);
    if (!cp932::IsLeadByte(byte) && IsSeparator(byte)) end = at + 1;
  }
  return end - rest;
}

// The four pieces of a path, locals of an operation that works on them.
struct PathPieces {
  Text drive;
  Text directory;
  Text baseName;
  Text extension;
};

// The start of every operation on the pieces: false for an empty path, with
// nothing split; otherwise the pieces of `path` and true.
bool SplitNonEmpty(const PathHelper& path, PathPieces& pieces) {
  if (path.IsEmpty()) return false;
  path.SplitPath(pieces.drive, pieces.directory, pieces.baseName, pieces.extension);
  return true;
}

}  // namespace

void PathHelper::CopyTextFrom(const TextHelper& source) { SetText(source); }

const PathHelper& PathHelper::SetText(const Text& text) {
  TextHelper::SetText(text);
  return *this;
}

std::int16_t PathHelper::GetModulePath(std::uint16_t module) {
  Text path;
  try {
    char* buffer = path.GetBuffer(kMaxPath);
    const int written = CurrentPlatform().GetModuleFileName(module, buffer, kMaxPath);
    path.ReleaseBuffer(written > 0 ? -1 : 0);
    // A directory longer than a piece would be cut by SplitPath, and the cut
    // names another folder: such a path counts as one that cannot be had.
    if (written > 0 && !path.IsEmpty() && WholeDirectoryLength(path) <= kMaxPiece) {
      ReplaceText(path);
      cursor = -1;
      return 1;
    }
    Empty();
    return 0;
  } catch (CException&) {
    path.Empty();
    Empty();
    throw;
  }
}

std::int16_t PathHelper::SplitPath(Text& drive, Text& directory, Text& baseName,
                                   Text& extension) const {
  drive.Empty();
  directory.Empty();
  baseName.Empty();
  extension.Empty();
  if (IsEmpty()) return 0;
  try {
    const std::int32_t length = GetLength();
    std::int32_t rest = 0;
    if (length >= 2 && ByteAt(1) == ':') {
      drive = Left(2);
      rest = 2;
    }

    std::int32_t lastSeparator = -1;
    std::int32_t lastDot = -1;
    for (std::int32_t at = rest; at < length; at += CharacterSize(*this, at)) {
      const unsigned char byte = ByteAt(at);
      if (cp932::IsLeadByte(byte)) continue;  // with its trail byte, or a lone last byte
      if (IsSeparator(byte)) lastSeparator = at;
      if (byte == '.') lastDot = at;
    }

    std::int32_t name = rest;
    if (lastSeparator >= 0) {
      directory = Piece(*this, rest, lastSeparator + 1);
      name = lastSeparator + 1;
    }
    if (lastDot >= name) {
      baseName = Piece(*this, name, lastDot);
      extension = Piece(*this, lastDot, length);
    } else {
      baseName = Piece(*this, name, length);
    }
    return 1;
  } catch (CException&) {
    drive.Empty();
    directory.Empty();
    baseName.Empty();
    extension.Empty();
    throw;
  }
}

// A path that would not fit in kMaxPath bytes (terminator included) is
// refused rather than cut: a cut path names another file. The text is then
// empty, as for every result 0.
std::int16_t PathHelper::MakePath(const Text& drive, const Text& directory, const Text& baseName,
                                  const Text& extension) {
  Text path;
  try {
    cursor = -1;
    if (!FitsInPath(drive, directory, baseName, extension)) {
      Empty();
      return 0;
    }
    if (!drive.IsEmpty()) {
      path.Append(drive.GetString(), 1);
      path += ":";
    }
    if (!directory.IsEmpty()) {
      path += directory;
      if (NeedsSeparator(directory)) path += "\\";
    }
    path += baseName;
    if (NeedsDot(extension)) path += ".";
    path += extension;
    ReplaceText(path);
    return 1;
  } catch (CException&) {
    path.Empty();
    Empty();
    throw;
  }
}

// The local pieces are released by their destructors when an exception
// passes; the path itself is emptied only by MakePath.
std::int16_t PathHelper::SetPathPart(const Text& value, std::int16_t part) {
  PathPieces pieces;
  if (!SplitNonEmpty(*this, pieces)) return 0;
  auto& [drive, directory, baseName, extension] = pieces;
  switch (part) {
    case path_part::kDrive:
      drive = value;
      break;
    case path_part::kDirectory:
      directory = value;
      break;
    case path_part::kBaseName:
      baseName = value;
      break;
    case path_part::kExtension:
      extension = value;
      break;
    case path_part::kFileName: {
      TextHelper name;
      name.SetText(value);
      const std::int16_t dot = name.FindChar(Text("."), 0, -1);
      if (dot < 0) {
        baseName = value;
        extension.Empty();
      } else {
        baseName = value.Left(dot);
        extension = value.Mid(dot);
      }
      break;
    }
    default:
      return 0;
  }
  // Refused like MakePath, but the path is left as it was.
  if (!FitsInPath(drive, directory, baseName, extension)) return 0;
  return MakePath(drive, directory, baseName, extension);
}

std::int16_t PathHelper::IsBareFileName() const {
  PathPieces pieces;
  if (!SplitNonEmpty(*this, pieces)) return 0;
  return pieces.drive.IsEmpty() && pieces.directory.IsEmpty() && !pieces.baseName.IsEmpty() ? 1 : 0;
}
