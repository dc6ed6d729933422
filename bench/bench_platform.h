// The platform of the in-process benchmarks: the POSIX build's own lead-byte
// test and string table, and nothing else. Every other call answers at once
// as a system with no windows, profiles or shell would, so that a benchmark
// measures the program's code and not a script's bookkeeping.
#pragma once

#include "cp932/cp932.h"
#include "platform/platform.h"
#include "platform/posix/cp932_text.h"
#include "platform/posix/string_loading.h"

class BenchPlatform : public Platform {
 public:
  bool IsLeadByte(unsigned char byte) override { return cp932::IsLeadByte(byte); }
  int LoadString(std::uint16_t id, char* buffer, int size) override {
    return posix::LoadTableString(id, buffer, size);
  }
  int GetModuleFileName(std::uint16_t, char* buffer, int size) override {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  std::uint16_t PreviousInstance() override { return 0; }
  CommandLineStatus CommandLine(const char*& text) override {
    text = "";
    return CommandLineStatus::held;
  }
  void SetErrorMode(std::uint16_t) override {}
  int GetPrivateProfileString(const char*, const char*, const char*, char* buffer, int size,
                              const char*) override {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  std::uint32_t GetPrivateProfileInt(const char*, const char*, int defaultValue,
                                     const char*) override {
    return static_cast<std::uint32_t>(defaultValue);
  }
  int WritePrivateProfileString(const char*, const char*, const char*, const char*) override {
    return 0;
  }
  int GetProfileString(const char*, const char*, const char*, char* buffer, int size) override {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  std::uint32_t GetProfileInt(const char*, const char*, int defaultValue) override {
    return static_cast<std::uint32_t>(defaultValue);
  }
  int WriteProfileString(const char*, const char*, const char*) override { return 0; }
  WindowHandle FindWindow(const char*) override { return 0; }
  WindowHandle GetLastActivePopup(WindowHandle window) override { return window; }
  void BringWindowToTop(WindowHandle) override {}
  bool IsIconic(WindowHandle) override { return false; }
  void ShowWindow(WindowHandle, int) override {}
  void PostQuitMessage(int) override {}
  void SetDialogColours(Rgb, Rgb) override {}
  void MessageBeep(std::uint16_t) override {}
  std::uint16_t MessageBox(const char*, const char*, std::uint16_t) override { return win::kIdOk; }
  std::uint16_t ShellExecute(const char*, const char*, const char*, const char*, int) override {
    return 42;
  }
};
