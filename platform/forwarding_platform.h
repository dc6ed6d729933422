// A platform that hands every call on to another. A layer over a platform
// derives from it and overrides only the calls it records or changes.
#pragma once

#include "platform/platform.h"

// Passes each call with its arguments to the next platform and returns that platform's answer as
// it came. Layers stack this way: a call enters the outermost layer, runs its override if it has
// one, and otherwise goes straight through here. AutomatedPlatform, for one, overrides the box,
// sound, launch and two window calls and leaves profile access to these methods. No state is kept
// besides the reference to the next platform, and exceptions from it pass through.
class ForwardingPlatform : public Platform {
 public:
  // The next platform is borrowed, not owned: it must outlive this object.
  explicit ForwardingPlatform(Platform& next) : next_(next) {}

  bool IsLeadByte(unsigned char byte) override { return next_.IsLeadByte(byte); }
  int LoadString(std::uint16_t id, char* buffer, int size) override {
    return next_.LoadString(id, buffer, size);
  }
  int GetModuleFileName(std::uint16_t module, char* buffer, int size) override {
    return next_.GetModuleFileName(module, buffer, size);
  }
  std::uint16_t PreviousInstance() override { return next_.PreviousInstance(); }
  // The next platform sets the caller's pointer itself, through the same reference.
  CommandLineStatus CommandLine(const char*& text) override { return next_.CommandLine(text); }
  void SetErrorMode(std::uint16_t mode) override { next_.SetErrorMode(mode); }
  // The caller's buffer goes down as it is, so the next platform fills it directly and its size
  // must be true.
  int GetPrivateProfileString(const char* section, const char* entry, const char* defaultText,
                              char* buffer, int size, const char* file) override {
    return next_.GetPrivateProfileString(section, entry, defaultText, buffer, size, file);
  }
  std::uint32_t GetPrivateProfileInt(const char* section, const char* entry, int defaultValue,
                                     const char* file) override {
    return next_.GetPrivateProfileInt(section, entry, defaultValue, file);
  }
  int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* file) override {
    return next_.WritePrivateProfileString(section, entry, value, file);
  }
  int GetProfileString(const char* section, const char* entry, const char* defaultText,
                       char* buffer, int size) override {
    return next_.GetProfileString(section, entry, defaultText, buffer, size);
  }
  std::uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue) override {
    return next_.GetProfileInt(section, entry, defaultValue);
  }
  int WriteProfileString(const char* section, const char* entry, const char* value) override {
    return next_.WriteProfileString(section, entry, value);
  }
  // The handle is the next platform's own. A layer that gives out other handles must also override
  // the calls below that take one.
  WindowHandle FindWindow(const char* title) override { return next_.FindWindow(title); }
  WindowHandle GetLastActivePopup(WindowHandle window) override {
    return next_.GetLastActivePopup(window);
  }
  void BringWindowToTop(WindowHandle window) override { next_.BringWindowToTop(window); }
  bool IsIconic(WindowHandle window) override { return next_.IsIconic(window); }
  void ShowWindow(WindowHandle window, int command) override { next_.ShowWindow(window, command); }
  void PostQuitMessage(int exitCode) override { next_.PostQuitMessage(exitCode); }
  void SetDialogColours(Rgb background, Rgb text) override {
    next_.SetDialogColours(background, text);
  }
  void MessageBeep(std::uint16_t type) override { next_.MessageBeep(type); }
  // A box the next platform shows from inside its own methods does not come back through a layer's
  // override.
  std::uint16_t MessageBox(const char* text, const char* caption, std::uint16_t type) override {
    return next_.MessageBox(text, caption, type);
  }
  std::uint16_t ShellExecute(const char* operation, const char* file, const char* parameters,
                             const char* directory, int showCommand) override {
    return next_.ShellExecute(operation, file, parameters, directory, showCommand);
  }

 private:
  // Being a reference, it cannot be null or pointed at another platform later.
  Platform& next_;
};
