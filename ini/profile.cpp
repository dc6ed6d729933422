// The profile functions: a file read whole and parsed in one pass for each
// read (nothing is cached, as every read must see the file as it is now),
// and a write that edits the file's bytes under the folder's lock.
#include "ini/profile.h"

#include <optional>

#include "cp932/cp932.h"
#include "ini/encoding.h"
#include "ini/file.h"
#include "ini/parser.h"
#include "ini/read_back.h"
#include "ini/value.h"
#include "ini/writer.h"
#include "posix_files/file_helpers.h"

namespace ini {
namespace {

// What a read finds: the entry's value text, or why there is none.
struct Found {
  enum Kind { kValue, kNoValue, kNoFile } kind = kNoValue;
  std::string value;
};

// A file that is missing reads as an empty one; a file that cannot be opened
// at all is told apart, as Windows hands out the default differently then.
Found ReadValue(const char* section, const char* entry, const std::string& path) {
  file::FileBytes bytes;
  if (file::ReadWhole(path, bytes) == file::ReadResult::kUnreadable) return {Found::kNoFile, {}};
  const ProfileText profile(bytes.view());
  const std::string_view text = profile.text();
  const Lookup found = Find(text, section, entry, profile.inexact());
  if (!found.entryFound || found.entry.kind != LineKind::kEntry) return {};
  return {Found::kValue, ReadableText(CutAtNul(found.entry.value.of(text)))};
}

}  // namespace

int GetString(const char* section, const char* entry, const char* defaultText, char* buffer,
              int size, const std::string& path) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (section == nullptr || entry == nullptr) return 0;
  // The texts hold no NUL (a value is cut at its first, a default is a C
  // string), so cp932's whole characters are the reader's characters here.
  const Found found = ReadValue(section, entry, path);
  switch (found.kind) {
    case Found::kValue:
      return cp932::CopyWholeCharacters(found.value, buffer, size);
    case Found::kNoValue:
      return cp932::CopyWholeCharacters(ReadableDefault(defaultText), buffer, size);
    case Found::kNoFile:
      break;
  }
  return cp932::CopyWholeCharacters(PlainDefault(defaultText), buffer, size);
}

std::uint32_t GetInt(const char* section, const char* entry, int defaultValue,
                     const std::string& path) {
  if (section == nullptr || entry == nullptr) return 0;
  const Found found = ReadValue(section, entry, path);
  if (found.kind != Found::kValue || found.value.empty()) {
    return static_cast<std::uint32_t>(defaultValue);
  }
  return ParseInteger(found.value);
}

int WriteString(const char* section, const char* entry, const char* value, const std::string& path,
                const std::string& profileFolder) {
  if (section == nullptr || entry == nullptr || path.empty()) return 0;
  const std::optional<std::string> target = file::FollowLinks(path);
  if (!target) return 0;
  if (!profileFolder.empty() && posix_files::FolderOf(path) == profileFolder &&
      !file::MakeFolders(*target)) {
    return 0;
  }

  const std::optional<std::string_view> newValue =
      value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
  // Without its folder a profile can be neither written nor deleted from.
  const file::FolderLock lock(posix_files::FolderOf(*target));
  if (!lock.locked()) return 0;
  // Whatever the write comes to, even nothing, the leftovers go now.
  file::RemoveLeftovers(*target, lock);

  file::FileBytes file;
  file::Ownership ownership;
  const file::ReadResult read = file::ReadWhole(*target, file, &ownership);
  if (read == file::ReadResult::kUnreadable) return 0;
  const bool exists = read == file::ReadResult::kRead;
  const std::string_view bytes = file.view();
  const ProfileText profile(bytes);
  const WritePlan plan = PlanWrite(profile.text(), section, entry, newValue, profile.inexact());
  if (plan.outcome == WriteOutcome::kRefused) return 0;
  if (plan.outcome == WriteOutcome::kUnchanged) return 1;
  // A file this user may not write stays as it is, though the folder would
  // let a new file take its place.
  if (exists && !file::MayWrite(*target)) return 0;

  const std::size_t begin = profile.FileOffset(plan.begin);
  const std::size_t end = profile.FileOffset(plan.end);
  std::string changed;
  changed.reserve(bytes.size() + plan.replacement.size());
  changed.append(bytes.substr(0, begin));
  changed += profile.Encode(plan.replacement);
  changed.append(bytes.substr(end));
  // The new file is read back as a read reads it: a write whose bytes would
  // read as anything else (its encoding changed, a sequence that takes in
  // the added text) is not made.
  const ProfileText after(changed);
  if (!ReadsAsWritten({profile.text(), profile.inexact()}, {after.text(), after.inexact()}, section,
                      entry, newValue)) {
    return 0;
  }
  return file::Replace(*target, changed, exists ? &ownership : nullptr, lock) ? 1 : 0;
}

std::string ProfileFolder(std::string_view folderName) {
  const std::string configuration = file::ConfigurationFolder();
  if (configuration.empty()) return {};
  return configuration + "/" + std::string(folderName);
}

std::string SystemProfilePath(std::string_view folderName) {
  const std::string folder = ProfileFolder(folderName);
  return folder.empty() ? std::string() : folder + "/win.ini";
}

}  // namespace ini
