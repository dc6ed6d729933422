// Writes that must read back: after a write that answers 1, the entry reads
// as the value written (or as absent, deleted) and every other entry as it
// did; a write that cannot be made so answers 0 and leaves the file as it
// was. Each case is a file whose last bytes, or first, could take what a
// write adds into something else.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_table.h"
#include "file_bytes.h"
#include "ini/profile.h"
#include "temp_folder.h"

namespace ini_cases {
namespace {

// Puts a row's bytes into a profile in a fresh folder, performs one ini::WriteString on it, and
// checks the outcome from three sides. These are the returned result, the exact bytes of the file,
// and the answers ini::GetString then gives. The byte check pins how the writer made room for the
// entry, and the reads prove that the result means what was asked. Rows share nothing on disk, so
// they can run in any order.
struct Read {
  const char* section;
  const char* entry;
  // An expected "d" therefore means that the entry is absent. A row whose entry really holds "d"
  // could not be told from that.
  const char* answer;  // with the default "d"
};

struct ReadBackCase {
  const char* what;
  std::string before;
  const char* section;
  const char* entry;
  const char* value;  // null: delete the entry
  // 1 for a write that was made, 0 for a refusal. In the rows with 0, `after` repeats `before`
  // byte for byte.
  int result;
  std::string after;
  std::vector<Read> reads;  // after the write
};

// A std::string, so that + joins it to literals in the table. It has to stand above the table,
// because both are initialized at run time in the order of their definition.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Rows with a NUL byte give the length explicitly, as a plain literal would end there:
// "[S]\r\nk\0\x81" is 5 + 1 + 1 + 1 = 8 bytes. They also show that a line whose name goes on after
// the NUL still answers to "k". Where a lead byte would swallow the "=", the blank written before
// it is swallowed instead.
const ReadBackCase kReadBackCases[] = {
    {"a value after a lone lead byte at the end: the lead byte takes a blank, not the \"=\"",
     std::string("[S]\r\nk\0\x81", 8),
     "S",
     "k",
     "v",
     1,
     std::string("[S]\r\nk\0\x81 =v", 11),
     {{"S", "k", "v"}}},
    {"a name ending in a lone lead byte at the end gets its value the same way",
     "[S]\r\nk\x81",
     "S",
     "k\x81",
     "v",
     1,
     "[S]\r\nk\x81 =v",
     {{"S", "k\x81\x45", "v"}}},
    {"a value after a UTF-8 sequence cut off at the end: the sequence is written as the '?' it "
     "reads as",
     kUtf8Mark + std::string("[S]\r\nk\0\xF0", 8),
     "S",
     "k",
     "v",
     1,
     kUtf8Mark + std::string("[S]\r\nk\0?=v", 10),
     {{"S", "k", "v"}}},
    {"a cut-off sequence that took a byte of the file, with the value written after it",
     kUtf8Mark + std::string("[S]\r\nk\0\xE3=", 9),
     "S",
     "k",
     "v",
     1,
     kUtf8Mark + std::string("[S]\r\nk\0?=v", 10),
     {{"S", "k", "v"}}},
    {"a new line after a cut-off sequence, which would give the bytes it took to its line, "
     "is refused",
     kUtf8Mark + "[S]\r\nend=\xE3x",
     "S",
     "new",
     "1",
     0,
     kUtf8Mark + "[S]\r\nend=\xE3x",
     {{"S", "end", "?"}, {"S", "new", "d"}}},
    {"a value that would leave a sequence cut short at the end of the file, cut off there and "
     "taking the \"=\" in, is refused",
     kUtf8Mark + std::string("[S]\r\nk\0\xF0=abc", 12),
     "S",
     "k",
     "",
     0,
     kUtf8Mark + std::string("[S]\r\nk\0\xF0=abc", 12),
     {{"S", "k", "abc"}}},
    {"an entry that would start the file with a UTF-16 byte-order mark goes after a blank line",
     "",
     "",
     "\xFE\xFF",
     "v",
     1,
     "\r\n\xFE\xFF=v\r\n",
     {{"", "\xFE\xFF", "v"}}},
    {"the same for the other byte order, before a section",
     "[S]\r\nk=1\r\n",
     "",
     "\xFF\xFE",
     "v",
     1,
     "\r\n\xFF\xFE=v\r\n[S]\r\nk=1\r\n",
     {{"", "\xFF\xFE", "v"}, {"S", "k", "1"}}},
    {"deleting the first line keeps its line break when the next line starts with a mark",
     "x=1\r\n\xFF\xFE=2\r\n",
     "",
     "x",
     nullptr,
     1,
     "\r\n\xFF\xFE=2\r\n",
     {{"", "x", "d"}, {"", "\xFF\xFE", "2"}}},
    {"a UTF-8 mark the same way",
     "x=1\r\n\xEF\xBB\xBFy=2\r\n",
     "",
     "x",
     nullptr,
     1,
     "\r\n\xEF\xBB\xBFy=2\r\n",
     {{"", "x", "d"}, {"", "\xEF\xBB\xBFy", "2"}}},
};

// Names the failing row in words, since its bytes are hard to recognize in a printed struct.
void PrintTo(const ReadBackCase& write, std::ostream* out) { *out << write.what; }

class WriteReadBack : public testing::TestWithParam<ReadBackCase> {};

TEST_P(WriteReadBack, ReadsAsWrittenOrIsRefused) {
  const ReadBackCase& write = GetParam();
  TempFolder folder;
  ASSERT_NE(folder.path(), "");
  const std::string path = folder / "profile.ini";
  // Fatal on failure: without the starting bytes the checks below would compare against a file the
  // row does not describe.
  ASSERT_TRUE(WriteBytes(path, write.before));

  EXPECT_EQ(ini::WriteString(write.section, write.entry, write.value, path), write.result);
  // Both sides are escaped so that a difference in control bytes or line breaks is visible in the
  // message. A file that is gone shows up as "(no file)" instead of passing for an empty one.
  EXPECT_EQ(Escape(ReadBytes(path).value_or("(no file)")), Escape(write.after));
  for (const Read& read : write.reads) {
    char buffer[256];
    // The returned count is not checked; the text is compared up to its terminating NUL. The rows'
    // answers are far shorter than the buffer, so none is cut.
    ini::GetString(read.section, read.entry, "d", buffer, sizeof buffer, path);
    EXPECT_EQ(Escape(buffer), Escape(read.answer))
        << "[" << Escape(read.section) << "] " << Escape(read.entry);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteReadBack, testing::ValuesIn(kReadBackCases),
                         [](const testing::TestParamInfo<ReadBackCase>& param) {
                           // Index-based, because the descriptions contain blanks and punctuation
                           // that test names may not have.
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace ini_cases
