// The writer's read-back check: whether a text after a write reads as the
// text before it with that write done, entry by entry, as reads see them.
#include "ini/read_back.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "case_table.h"

namespace ini_cases {
namespace {

// Feeds a table of text pairs to ini::ReadsAsWritten and compares its verdict with the one the row
// expects. A row gives the text before and after, the write that is said to lie between them, and
// the verdict. The parameterized test turns a row into the call's arguments, and the suite
// instantiation makes one test per row. Both texts stay in memory, so no profile file is involved.
struct CheckCase {
  const char* what;
  std::string before;
  std::string after;
  // Byte offsets into `after`. In "[S]\r\nk?=v\r\n" the header and its line break take 0 to 4 and
  // "k" is 5, so {6} marks the '?'.
  std::vector<std::size_t> afterInexact;  // characters of `after` not the file's own
  const char* section;
  const char* entry;
  const char* value;  // null: a deletion
  bool readsBack;
};

// Most refusals differ from an accepted row in one point. The deletion rows show why `before`
// matters: "k=2" left after deleting "k=1" passes because the old text already had it, while a
// "k=3" that it did not have fails.
const CheckCase kCheckCases[] = {
    {"a value written", "[S]\r\na=1\r\n", "[S]\r\na=1\r\nk=v\r\n", {}, "S", "k", "v", true},
    {"a value replaced, names and blanks as the text has them",
     "[S]\r\n  K = old \r\n",
     "[S]\r\n  K = new \r\n",
     {},
     "s",
     " k ",
     " new ",
     true},
    {"the written entry with another value", "[S]\r\n", "[S]\r\nk=w\r\n", {}, "S", "k", "v", false},
    {"the written entry without a value", "[S]\r\nk", "[S]\r\nk\x81=v", {}, "S", "k", "v", false},
    {"another entry changed", "[S]\r\na=1\r\n", "[S]\r\na=2\r\nk=v\r\n", {}, "S", "k", "v", false},
    {"another entry gone", "[S]\r\na=1\r\n", "[S]\r\nk=v\r\n", {}, "S", "k", "v", false},
    {"another entry added", "[S]\r\n", "[S]\r\nk=v\r\nx=1\r\n", {}, "S", "k", "v", false},
    {"another entry's bytes changed where a read hands them out alike",
     "[S]\r\na=\x81",
     "[S]\r\na=\x81\r\r\nk=v\r\n",
     {},
     "S",
     "k",
     "v",
     true},
    {"the written entry in a section that a header before it opened",
     "[S]\r\nx",
     "[S]\r\n[x]\r\nk=v\r\n",
     {},
     "S",
     "k",
     "v",
     false},
    {"a second section of the name, which no read reaches",
     "[S]\r\n[T]\r\n",
     "[S]\r\n[T]\r\n[S]\r\nk=v\r\n",
     {},
     "S",
     "k",
     "v",
     false},
    {"the written name with a character that is not the file's own",
     "[S]\r\n",
     "[S]\r\nk?=v\r\n",
     {6},
     "S",
     "k?",
     "v",
     false},
    {"a deletion", "[S]\r\nk=1\r\na=1\r\n", "[S]\r\na=1\r\n", {}, "S", "K", nullptr, true},
    {"a deletion that leaves the entry",
     "[S]\r\nk=1\r\n",
     "[S]\r\nk=1\r\n",
     {},
     "S",
     "k",
     nullptr,
     false},
    {"a deletion after which a later entry of the name reads",
     "[S]\r\nk=1\r\nk=2\r\n",
     "[S]\r\nk=2\r\n",
     {},
     "S",
     "k",
     nullptr,
     true},
    {"a deletion after which the entry reads another value",
     "[S]\r\nk=1\r\n",
     "[S]\r\nk=3\r\n",
     {},
     "S",
     "k",
     nullptr,
     false},
};

// GoogleTest finds this overload through the argument's namespace and puts the row's description
// into failure messages instead of a dump of the struct's bytes.
void PrintTo(const CheckCase& check, std::ostream* out) { *out << check.what; }

class ReadBackCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ReadBackCheck, TellsWhetherTheTextReadsAsWritten) {
  const CheckCase& check = GetParam();
  // A null pointer must become nullopt here, since a string_view may not be built from one. An
  // empty string would be a different request: a write of an empty value.
  const std::optional<std::string_view> value =
      check.value != nullptr ? std::optional<std::string_view>(check.value) : std::nullopt;
  // The empty list says that all characters of `before` are the file's own, so a row can mark
  // inexact characters in `after` alone.
  EXPECT_EQ(ini::ReadsAsWritten({check.before, {}}, {check.after, check.afterInexact},
                                check.section, check.entry, value),
            check.readsBack)
      << Escape(check.before) << " -> " << Escape(check.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackCheck, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& param) {
                           // GoogleTest allows just letters, digits and underscores in these
                           // names, so the index stands in for `what`. A row inserted in the
                           // middle renumbers those after it.
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace ini_cases
