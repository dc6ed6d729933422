// Whole runs of the program on the scripted platform.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "platform/test/test_platform.h"

class WholeRun : public ::testing::Test {
 protected:
  // Runs the program once with `commandLine`; answers its exit code.
  int Run(const std::string& commandLine) {
    platform.commandLine = commandLine;
    TheApplication();
    return RunApplication();
  }

  // What the user met: sounds, boxes and starts, in order.
  std::vector<std::string> Seen() const { return platform.Calls({"beep", "box", "shell"}); }

  // The log lines of one box of the run, its sound first.
  static std::vector<std::string> Box(int type, const std::string& text) {
    const int sound = type;
    return {"beep " + std::to_string(sound),
            "box " + std::to_string(type) + " " + TableText(57344) + "|" + text};
  }
  static std::vector<std::string> Information(const std::string& text) { return Box(64, text); }
  static std::vector<std::string> Exclamation(const std::string& text) { return Box(48, text); }
  static std::string Shell(const std::string& file, const std::string& parameters,
                           const std::string& directory) {
    return "shell <null>|" + file + "|" + parameters + "|" + directory + "|5";
  }

  // Joins lists of expected log lines.
  static std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  }

  TestPlatform platform;
};
