// The switch parser on any command line: every lookup and both walks.
#include "cmdline/switch_parser.h"
#include "fuzz/fuzz_input.h"
#include "platform/test/test_platform.h"
#include "settings/run_settings.h"

namespace {
// Positional and lettered entries, and one of a kind that never matches.
const SwitchEntry kTable[] = {
    {switch_kind::kLettered, 2056, 1},
    {switch_kind::kLettered, 2060, 0},
    {switch_kind::kPositional, 0, 0},
    {switch_kind::kPositional, 3, 0},
    {7, 2064, 1},
};
constexpr std::int16_t kCount = sizeof kTable / sizeof kTable[0];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestPlatform platform;
  const Text commandLine = TextOf(data, size);
  SwitchParser parser;
  parser.Setup(commandLine.GetString(), kTable, kCount);

  Text value;
  for (std::int16_t index = -1; index <= kCount; ++index) parser.TestSwitch(index, 1);
  for (std::int16_t index = 0; index < kCount; ++index) parser.GetSwitchValue(index, value);
  for (std::int16_t position = -1; position < 4; ++position) parser.GetArgument(position, value);

  std::int16_t isSwitch = 0;
  StepBound tokens(commandLine.GetLength());
  for (std::int16_t more = parser.FirstToken(value, isSwitch); more != 0;
       more = parser.NextToken(value, isSwitch)) {
    tokens.Step();
    if (value.GetLength() > commandLine.GetLength()) std::abort();
  }
  StepBound arguments(commandLine.GetLength());
  for (std::int16_t more = parser.FirstArgument(value); more != 0;
       more = parser.NextArgument(value)) {
    arguments.Step();
  }

  // The run's own table, as the command-line stage uses it.
  parser.Setup(commandLine.GetString(), kRunSwitchTable, run_switch::kCount);
  parser.TestSwitch(run_switch::kTrace, 1);
  parser.GetSwitchValue(run_switch::kUserProfile, value);
  parser.GetSwitchValue(run_switch::kInstaller, value);
  parser.Clear();
  if (parser.TestSwitch(run_switch::kTrace, 0) != 0) std::abort();
  return 0;
}
