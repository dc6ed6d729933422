// A profile file's bytes as the parser reads them.
//
// Windows reads a profile that starts with a byte-order mark in that
// encoding (UTF-8, UTF-16 little- or big-endian) and any other profile in the
// ANSI code page, here code page 932. A Unicode profile is turned into code
// page 932 for the parser (a character that code page 932 lacks becomes its
// look-alike or '?', as each of the two halves of a surrogate pair does), and
// an edit of that text is carried back to the file's own bytes: text the
// writer adds is encoded as the file is, and every other byte of the file
// stays. Windows compares names in Unicode, so a name with such a character
// equals no name asked for; the positions of those characters are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

// Whether bytes start with a byte-order mark, so that a file starting with
// them is read as Unicode.
bool StartsWithByteOrderMark(std::string_view bytes);

enum class FileEncoding { kCodePage932, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

class ProfileText {
 public:
  // `file` must outlive this object.
  explicit ProfileText(std::string_view file);

  FileEncoding encoding() const { return encoding_; }
  // The text in code page 932.
  std::string_view text() const {
    return encoding_ == FileEncoding::kCodePage932 ? body_ : decoded_;
  }
  // Where the characters of text() stand that are not the file's own (a
  // look-alike or '?'), in increasing order; empty for a code page 932 file.
  const std::vector<std::size_t>& inexact() const { return inexact_; }
  // Where a position of text() lies in the file.
  std::size_t FileOffset(std::size_t textOffset) const;
  // Code page 932 text in the file's encoding.
  std::string Encode(std::string_view text) const;

 private:
  void DecodeUtf8();
  void DecodeUtf16(bool bigEndian);
  void Append(char32_t character, std::size_t fileOffset);

  std::string_view file_;
  FileEncoding encoding_ = FileEncoding::kCodePage932;
  std::size_t bodyStart_ = 0;  // after the byte-order mark
  std::string_view body_;
  std::string decoded_;
  std::vector<std::size_t> origin_;  // file offset of each decoded byte, and of the end
  std::vector<std::size_t> inexact_;
};

}  // namespace ini
