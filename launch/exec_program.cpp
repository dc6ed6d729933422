// The installer launcher: the command line split into program, parameters
// and default directory, and handed to the shell. The shell is not waited
// for; a refusal is reported with the whole command line and its number.

#include "app/message_reporter.h"
#include "app/processor.h"
#include "platform/platform.h"
#include "res/string_ids.h"
#include "settings/trace_prefixes.h"
#include "util/text_helper.h"

namespace {
// The shell's answers: above this the file was started.
constexpr std::uint16_t kShellStarted = 32;
constexpr std::uint16_t kShellNoAssociation = 31;
}  // namespace

std::int16_t Processor::ExecProgram(const Text& commandLine) {
  // Nothing of the processing object is written here: on an exception the
  // texts below are released as the stack unwinds, and it passes on.
  MessageReporter reporter;
  TextHelper helper;
  Text program;
  Text parameters;
  Text directory;
  const bool trace = settings.traceFlag != 0;
  if (trace) reporter.TraceValue(trace_prefix::kExecCommandLine, commandLine);

  // The program ends at the first blank; no quoting is recognised. The
  // search compares whole characters, so no trail byte is taken for one.
  helper.SetText(commandLine);
  const std::int16_t blank = helper.FindChar(" ", 0, -1);
  if (blank < 0) {
    program = commandLine;
  } else {
    program = commandLine.Left(blank);
    parameters = commandLine.Mid(blank + 1);
  }

  // The default directory is the program's up to its last backslash.
  helper.SetText(program);
  const std::int16_t backslash = helper.FindLastChar("\\", 0, -1);
  if (backslash >= 0) directory = program.Left(backslash);

  if (trace) {
    Text shown("\nFile Name = ");
    shown += program;
    shown += "\nParameters = ";
    shown += parameters;
    shown += "\nDefault Directory = ";
    shown += directory;
    reporter.TraceValue(trace_prefix::kShellParameters, shown);
  }

  const std::uint16_t result = CurrentPlatform().ShellExecute(
      nullptr, program.GetString(), parameters.GetString(), directory.GetString(), win::kSwShow);
  if (result > kShellStarted) return 1;

  helper.SetNumber(static_cast<std::int16_t>(result));
  Text message;
  reporter.FormatResourceText(message, message_id::kCannotRun, &commandLine, &helper);
  reporter.Warn(message.GetString(), box_type::kExclamation, 0);
  if (trace && result == kShellNoAssociation) {
    Text number("(");
    number += helper;
    number += ")";
    reporter.TraceValue(trace_prefix::kNoAssociation, number);
  }
  return 0;
}
