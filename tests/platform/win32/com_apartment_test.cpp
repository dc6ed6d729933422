/*
 * Pins down which file and verb pairs count as a plain program start, and runs an apartment
 * through entry and exit.
 */
#include "platform/win32/com_apartment.h"

#include <gtest/gtest.h>

// The ending is compared without regard to case, and a null or empty verb counts as "open".
TEST(ShellStartsAsProcess, ExecutablesWithNoVerbOrOpen) {
  EXPECT_TRUE(ShellStartsAsProcess(nullptr, L"D:\\SETUP.EXE"));
  EXPECT_TRUE(ShellStartsAsProcess(L"", L"setup.exe"));
  EXPECT_TRUE(ShellStartsAsProcess(L"open", L"C:\\a.b\\INSTALL.Com"));
  EXPECT_TRUE(ShellStartsAsProcess(L"OPEN", L"run.bat"));
  EXPECT_TRUE(ShellStartsAsProcess(nullptr, L"..\\x/run.CMD"));
}

// What counts is the very end of the name: "setup.exe " and "C:\a.exe\setup" both contain .exe and
// still fail.
TEST(ShellStartsAsProcess, DocumentsOtherVerbsAndBareNamesMayNeedCom) {
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"D:\\README.TXT"));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"D:\\SETUP"));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"D:\\SETUP.EXE\\"));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"C:\\a.exe\\setup"));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"setup.exe "));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L"setup.exe.lnk"));
  EXPECT_FALSE(ShellStartsAsProcess(L"runas", L"setup.exe"));
  EXPECT_FALSE(ShellStartsAsProcess(L"openx", L"setup.exe"));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, nullptr));
  EXPECT_FALSE(ShellStartsAsProcess(nullptr, L""));
}

// There is no expectation here: the test passes if a second Enter and the destructor run through.
TEST(ComApartment, EntersOnceAndLeaves) {
  ComApartment apartment;
  apartment.Enter();
  apartment.Enter();
}
