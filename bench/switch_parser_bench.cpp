// The switch parser on command lines from a few hundred bytes up to the
// longest one the program accepts (32767 bytes), doing all the lookups of a
// run: TestSwitch(trace, bare), GetSwitchValue(user profile) and
// GetSwitchValue(installer), after Setup. Each lookup scans the whole text
// again, so a run costs three scans; the figures show that the cost per byte
// stays the same from the smallest size to the largest.
//
// Two shapes: many switches (a thousand at 32767 bytes, of every kind the
// tokeniser knows), and one switch whose quoted value fills the line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_platform.h"
#include "cmdline/switch_parser.h"
#include "framework/text.h"
#include "settings/run_settings.h"

namespace {

constexpr std::int64_t kLongest = 32767;
constexpr std::int64_t kSwitchesAtLongest = 1000;
// The run's own switches close every line, so the last of each wins.
const std::string kRunSwitches = "/z /uUSER.INI /i\"setup.sh /S\"";
const std::string kInstallerValue = "setup.sh /S";
// A double-byte character whose trail byte is a backslash.
const std::string kKanji = "\x95\x5C";

// `length` bytes of value: letters and digits, with a double-byte character
// in every other value, never cut in half.
std::string Filler(std::size_t length, std::size_t serial) {
  std::string text;
  while (text.size() < length) {
    if (serial % 2 == 0 && text.size() % 8 == 4 && text.size() + 2 <= length) {
      text += kKanji;
    } else {
      text += static_cast<char>('a' + (text.size() + serial) % 26);
    }
  }
  return text;
}

// The token of filler switch `serial`, `length` bytes long, of one of the
// kinds the tokeniser tells apart: a plain switch of another letter, a quoted
// /u value with an escaped quote and a blank, a '-' switch of the installer
// letter, a positional argument.
std::string Token(std::size_t length, std::size_t serial) {
  switch (serial % 4) {
    case 0:
      return "/a" + Filler(length - 2, serial);
    case 1:
      return "/U\"\\\"" + Filler(length > 9 ? length - 9 : 0, serial) + " \\\"\"";
    case 2:
      return "-I" + Filler(length - 2, serial);
    default:
      return Filler(length, serial);
  }
}

// A command line of exactly `size` bytes: filler switches, then the run's.
std::string ManySwitches(std::size_t size, std::size_t* switches) {
  const std::size_t count =
      static_cast<std::size_t>(static_cast<std::int64_t>(size) * kSwitchesAtLongest / kLongest);
  const std::size_t filler = count > 3 ? count - 3 : 1;
  const std::size_t room = size - kRunSwitches.size();
  std::string line;
  for (std::size_t k = 0; k < filler; ++k) {
    const std::size_t end = (k + 1) * room / filler;
    const std::size_t length = end - line.size() - 1;  // and one blank
    line += Token(length, k);
    line += ' ';
  }
  line += kRunSwitches;
  *switches = filler + 3;
  return line;
}

// A command line of exactly `size` bytes whose installer value fills it.
std::string OneLongSwitch(std::size_t size) {
  const std::string head = "/z /uUSER.INI /i\"setup.sh /S ";
  return head + Filler(size - head.size() - 1, 0) + "\"";
}

struct Lookups {
  std::int16_t trace = 0;
  Text profile;
  Text installer;
};

void RunLookups(const std::string& line, Lookups& found) {
  SwitchParser parser;
  parser.Setup(line.c_str(), kRunSwitchTable, run_switch::kCount);
  found.trace = parser.TestSwitch(run_switch::kTrace, 1);
  parser.GetSwitchValue(run_switch::kUserProfile, found.profile);
  parser.GetSwitchValue(run_switch::kInstaller, found.installer);
}

void Measure(benchmark::State& state, const std::string& line, const std::string& installer) {
  BenchPlatform platform;
  InstallPlatform(&platform);
  Lookups found;
  RunLookups(line, found);
  if (line.size() != static_cast<std::size_t>(state.range(0)) || found.trace != 1 ||
      std::string(found.profile.GetString()) != "USER.INI" ||
      std::string(found.installer.GetString()) != installer) {
    state.SkipWithError("the lookups did not find the run's switches");
  }
  for (auto _ : state) {
    Lookups each;
    RunLookups(line, each);
    benchmark::DoNotOptimize(each.installer.GetString());
  }
  InstallPlatform(nullptr);
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ManySwitches(benchmark::State& state) {
  std::size_t switches = 0;
  const std::string line = ManySwitches(static_cast<std::size_t>(state.range(0)), &switches);
  state.counters["switches"] = static_cast<double>(switches);
  Measure(state, line, kInstallerValue);
}

void BM_OneLongSwitch(benchmark::State& state) {
  const std::string line = OneLongSwitch(static_cast<std::size_t>(state.range(0)));
  const std::string value = line.substr(17, line.size() - 18);
  Measure(state, line, value);
}

}  // namespace

BENCHMARK(BM_ManySwitches)
    ->RangeMultiplier(2)
    ->Range(256, kLongest)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneLongSwitch)
    ->RangeMultiplier(2)
    ->Range(256, kLongest)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
