#include "platform/posix/start/windows_arguments.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* parameters;
  std::vector<std::string> arguments;
};

// The rows follow the documented behaviour of Microsoft's start-up code.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"/S", {"/S"}},
    {"  /S   /D  ", {"/S", "/D"}},
    {"a\tb", {"a", "b"}},
    {R"("abc" d e)", {"abc", "d", "e"}},
    {R"(a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
    {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
    {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
    {R"(a"b"" c d)", {R"(ab" c d)"}},
    {R"("")", {""}},
    {R"("" "")", {"", ""}},
    {R"(""")", {R"(")"}},
    {R"("""")", {R"(")"}},
    {R"("a""b c")", {R"(a"b c)"}},
    {R"(\"quoted\")", {R"("quoted")"}},
    {R"("unterminated stretch)", {"unterminated stretch"}},
    {R"(C:\DATA\ "C:\My Files\")", {R"(C:\DATA\)", R"(C:\My Files")"}},
    {R"(path\to\file trailing\)", {R"(path\to\file)", R"(trailing\)"}},
    // A double-byte character whose second byte is 0x5C stays whole and does
    // not turn the quote after it into a literal one.
    {"\"\x95\x5C\" x", {"\x95\x5C", "x"}},
    {"\x95\x5C\"a b\"",
     {"\x95\x5C"
      "a b"}},
};

TEST(SplitWindowsArguments, SplitsAsTheStartUpCodeDoes) {
  for (const SplitCase& row : kSplitCases) {
    EXPECT_EQ(posix::SplitWindowsArguments(row.parameters), row.arguments)
        << "parameters: " << row.parameters;
  }
}

}  // namespace
