#include "platform/posix/x11/x11_authority.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/platform/posix/temp_root.h"

namespace {

namespace family = x11::family;

std::string Field(const std::string& bytes) {
  return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xFF)} +
         bytes;
}

std::string Entry(std::uint16_t entryFamily, const std::string& address, const std::string& number,
                  const std::string& name, const std::string& data) {
  return std::string{static_cast<char>(entryFamily >> 8), static_cast<char>(entryFamily & 0xFF)} +
         Field(address) + Field(number) + Field(name) + Field(data);
}

const std::string kCookie = "MIT-MAGIC-COOKIE-1";
const std::string kLoopback4 = std::string("\x7F\x00\x00\x01", 4);
const std::string kRemote4 = std::string("\xC0\x00\x02\x05", 4);
const std::string kRemote6 = std::string("\x20\x01\x0D\xB8", 4) + std::string(12, '\x01');

class X11AuthorityTest : public TempRootTest {
 protected:
  std::string WriteFixture(const std::string& bytes) {
    const std::string path = root_ + "/Xauthority";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(X11AuthorityTest, TheFirstMatchingCookieEntryIsTaken) {
  // Entries in the order a file lists them; each case names the data of the
  // entry it must find, or none.
  const std::string file =
      Entry(family::kLocal, "otherhost", "3", kCookie, "other host") +
      Entry(family::kLocal, "thishost", "3", "XDM-AUTHORIZATION-1", "other scheme") +
      Entry(family::kLocal, "thishost", "4", kCookie, "local 4") +
      Entry(family::kLocal, "thishost", "", kCookie, "local any") +
      Entry(family::kInternet, kRemote4, "4", kCookie, "inet 4") +
      Entry(family::kInternet6, kRemote6, "4", kCookie, "inet6 4") +
      Entry(family::kWild, "", "9", kCookie, "wild 9") +
      Entry(family::kInternet, kLoopback4, "9", kCookie, "loopback inet 9");
  const std::string path = WriteFixture(file);
  struct Row {
    std::uint16_t family;
    std::string address;
    const char* number;
    const char* found;  // null: none
  };
  const Row rows[] = {
      {family::kLocal, "thishost", "4", "local 4"},
      {family::kLocal, "thishost", "3", "local any"},  // past the other scheme's entry
      {family::kLocal, "thishost", "9", "local any"},
      {family::kLocal, "otherhost", "3", "other host"},
      {family::kLocal, "otherhost", "9", "wild 9"},
      {family::kInternet, kRemote4, "4", "inet 4"},
      {family::kInternet, kRemote4, "5", nullptr},
      {family::kInternet6, kRemote6, "4", "inet6 4"},
      {family::kInternet6, kRemote4, "4", nullptr},  // the family counts with the address
      {family::kInternet, kRemote6, "9", "wild 9"},
      {family::kLocal, "", "7", nullptr},
  };
  for (const Row& row : rows) {
    const x11::X11AuthorityTarget target{row.family, row.address, row.number};
    const auto cookie = x11::ReadX11Cookie(path, target);
    ASSERT_EQ(cookie.has_value(), row.found != nullptr) << row.address << ":" << row.number;
    if (!cookie) continue;
    EXPECT_EQ(cookie->name, kCookie);
    EXPECT_EQ(cookie->data, row.found);
  }
}

TEST_F(X11AuthorityTest, AFileCutShortOrMissingGivesNoCookie) {
  const x11::X11AuthorityTarget target{family::kLocal, "thishost", "0"};
  const std::string whole = Entry(family::kLocal, "thishost", "0", kCookie, "0123456789abcdef");
  EXPECT_TRUE(x11::FindX11Cookie(whole, target));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(x11::FindX11Cookie(whole.substr(0, size), target)) << size;
  }
  // An entry cut short after one that does not match: the file ends there.
  EXPECT_FALSE(x11::FindX11Cookie(
      Entry(family::kLocal, "otherhost", "0", kCookie, "x") + whole.substr(0, 20), target));
  EXPECT_FALSE(x11::ReadX11Cookie(root_ + "/missing", target));
  EXPECT_FALSE(x11::ReadX11Cookie("", target));
}

TEST_F(X11AuthorityTest, OnlyARegularFileOfAnAuthoritysSizeIsRead) {
  const x11::X11AuthorityTarget target{family::kLocal, "thishost", "0"};
  const std::string entry = Entry(family::kLocal, "thishost", "0", kCookie, "0123456789abcdef");
  // A FIFO with no writer would hold an open for ever, a device a read.
  const std::string fifo = root_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(x11::ReadX11Cookie(fifo, target));
  EXPECT_FALSE(x11::ReadX11Cookie("/dev/zero", target));
  EXPECT_FALSE(x11::ReadX11Cookie(root_, target));  // a folder
  // The matching entry past 4 MiB of others: no authority file is so long.
  const std::string other = Entry(family::kLocal, "otherhost", "0", kCookie, std::string(200, 'x'));
  std::string longFile;
  while (longFile.size() <= (4U << 20)) longFile += other;
  EXPECT_FALSE(x11::ReadX11Cookie(WriteFixture(longFile + entry), target));
  EXPECT_TRUE(x11::ReadX11Cookie(WriteFixture(other + entry), target));
}

TEST(X11AuthorityPath, XauthorityElseTheHomeFolders) {
  EXPECT_EQ(x11::X11AuthorityPath("/run/user/1000/xauth", "/home/u"), "/run/user/1000/xauth");
  EXPECT_EQ(x11::X11AuthorityPath("", "/home/u"), "/home/u/.Xauthority");
  EXPECT_EQ(x11::X11AuthorityPath(nullptr, "/home/u"), "/home/u/.Xauthority");
  EXPECT_EQ(x11::X11AuthorityPath(nullptr, nullptr), "");
  EXPECT_EQ(x11::X11AuthorityPath("", ""), "");
}

}  // namespace
