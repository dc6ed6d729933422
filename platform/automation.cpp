#include "platform/automation.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "memory/allocation.h"
#include "platform/terminal_text.h"
#include "platform/transcript_failure.h"

namespace {
constexpr int kBoxFilePollMilliseconds = 50;
// Enough for the fatal report's lines and the end line, with the paths and
// conversions they go through.
constexpr std::size_t kReserveBytes = 32 * 1024;
constexpr std::uint16_t kSystemModal = 0x1000;
// The launch line's result and the pid after it, their numbers and the
// object's end.
constexpr std::size_t kResultRoom = 64;

const char* IconWords(std::uint16_t type) {
  switch (type & 0xF0) {
    case 16:
      return "stop";
    case 32:
      return "question";
    case 48:
      return "exclamation";
    case 64:
      return "information";
    default:
      return "no icon";
  }
}
}  // namespace

AutomatedPlatform::AutomatedPlatform(SystemPlatform& system)
    : ForwardingPlatform(system), system_(system), reserve_(new char[kReserveBytes]) {
  transcript_ = system_.Environment("NVKEYCTL_TRANSCRIPT");
  if (transcript_ && transcript_->empty()) transcript_.reset();
  if (transcript_) {
    processId_ = system_.ProcessId();
    transcriptFailure_ =
        kTranscriptFailureStart + TerminalText(*transcript_) + kTranscriptFailureEnd;
  }
  ChooseMode(system_.Environment("NVKEYCTL_BOXES").value_or(""));
#ifdef NVKEYCTL_FAULT_INJECTION
  if (auto failAt = system_.Environment("NVKEYCTL_FAIL_ALLOC_AT")) {
    allocation::FailAt(static_cast<std::uint32_t>(std::strtoul(failAt->c_str(), nullptr, 10)));
  }
#endif
}

void AutomatedPlatform::ChooseMode(const std::string& wanted) {
  if (wanted.empty() || wanted == "auto" || wanted == "gui") return;
  if (wanted == "tty") {
    mode_ = BoxMode::tty;
  } else if (wanted == "none") {
    mode_ = BoxMode::none;
  } else if (wanted.rfind("file:", 0) == 0 && wanted.size() > 5) {
    mode_ = BoxMode::file;
    boxFile_ = wanted.substr(5);
  } else {
    // A mistake must not turn an unattended run into one that waits for a
    // click: the terminal's boxes wait only for a person at a terminal.
    system_.WriteError("nvkeyctl: NVKEYCTL_BOXES=" + TerminalText(wanted) +
                       " is none of gui, tty, none, file:PATH, auto; boxes are shown as in tty\n");
    mode_ = BoxMode::tty;
  }
}

AutomatedPlatform::BoxMode AutomatedPlatform::Mode() {
  // `gui`, like `auto`, shows the terminal's boxes where no display can be
  // used.
  if (mode_ == BoxMode::unresolved) {
    mode_ = system_.DisplayAvailable() ? BoxMode::gui : BoxMode::tty;
  }
  return mode_;
}

// Callers make a line only when there is a transcript to write it to: making
// one converts its texts, which a run without a transcript has no need of.
void AutomatedPlatform::Transcribe(JsonLine& line) {
  if (!transcript_) return;
  line.Number("pid", processId_);
  if (system_.AppendLine(*transcript_, line.Close()) || transcriptFailureSaid_) return;
  transcriptFailureSaid_ = true;
  try {
    system_.WriteError(transcriptFailure_);
  } catch (std::bad_alloc&) {
    // Said only where it can be: a transcript never changes the run.
  }
}

std::string AutomatedPlatform::Utf8(const char* cp932) {
  return system_.ToUtf8(cp932 != nullptr ? cp932 : "");
}

void AutomatedPlatform::ReleaseReserveFor(std::uint16_t type) {
  if ((type & kSystemModal) != 0) reserve_.reset();
}

void AutomatedPlatform::RecordExit(int code) {
  JsonLine line("exit");
  line.Number("code", code);
#ifdef NVKEYCTL_FAULT_INJECTION
  line.Number("allocations", allocation::Count());
#endif
  Transcribe(line);
}

WindowHandle AutomatedPlatform::FindWindow(const char* title) {
  const WindowHandle window = system_.FindWindow(title);
  if (window != 0 && foundWindow_ == 0) {
    foundWindow_ = window;
    foundTitle_ = title != nullptr ? title : "";
  }
  return window;
}

void AutomatedPlatform::BringWindowToTop(WindowHandle window) {
  system_.BringWindowToTop(window);
  // The window found is recorded as brought forward once its requests
  // went out; the run ends all the same when they could not.
  if (window != 0 && window == foundWindow_ && !activationRecorded_ &&
      system_.BringingForwardSent()) {
    activationRecorded_ = true;
    if (transcript_) Transcribe(JsonLine("activate").Text("title", Utf8(foundTitle_.c_str())));
  }
}

void AutomatedPlatform::MessageBeep(std::uint16_t type) {
  ReleaseReserveFor(type);
  if (transcript_) Transcribe(JsonLine("beep").Number("type", type));
  try {
    switch (Mode()) {
      case BoxMode::gui:
        system_.MessageBeep(type);
        break;
      case BoxMode::tty:
        system_.WriteError("\a");
        break;
      default:
        break;
    }
  } catch (std::bad_alloc&) {
    // The fatal report's sound may go unplayed for lack of memory; any
    // other sound is a failure of the run.
    if ((type & kSystemModal) == 0) throw;
  }
}

std::uint16_t AutomatedPlatform::MessageBox(const char* text, const char* caption,
                                            std::uint16_t type) {
  ReleaseReserveFor(type);
  if (transcript_) {
    Transcribe(JsonLine("box")
                   .Number("type", type)
                   .Text("caption", Utf8(caption))
                   .Text("text", Utf8(text)));
  }
  try {
    return Show(text, caption, type);
  } catch (std::bad_alloc&) {
    // The fatal report, once recorded, may go undrawn for lack of memory:
    // it counts as answered. Any other box is a failure of the run.
    if ((type & kSystemModal) == 0) throw;
    return win::kIdOk;
  }
}

std::uint16_t AutomatedPlatform::Show(const char* text, const char* caption, std::uint16_t type) {
  switch (Mode()) {
    case BoxMode::gui: {
      const std::uint16_t answer = system_.MessageBox(text, caption, type);
      if (answer != 0) return answer;
      // Not shown (no toolkit, or the display went away): this box is shown
      // as in tty mode, and so is the rest once the display has gone.
      if (!system_.DisplayAvailable()) mode_ = BoxMode::tty;
      return TerminalBox(text, caption, type);
    }
    case BoxMode::tty:
      return TerminalBox(text, caption, type);
    case BoxMode::file:
      while (!system_.FileExists(boxFile_)) system_.Sleep(kBoxFilePollMilliseconds);
      return win::kIdOk;
    default:
      return win::kIdOk;
  }
}

std::uint16_t AutomatedPlatform::TerminalBox(const char* text, const char* caption,
                                             std::uint16_t type) {
  std::string shown = Utf8(caption);
  shown += " [";
  shown += IconWords(type);
  shown += "]\n";
  shown += Utf8(text);
  shown += "\n";
  shown = TerminalText(shown);
  const bool wait = system_.InputIsTerminal();
  if (wait) shown += "[OK: press Enter] ";
  system_.WriteError(shown);
  if (wait) system_.WaitForEnter();
  return win::kIdOk;
}

std::uint16_t AutomatedPlatform::ShellExecute(const char* operation, const char* file,
                                              const char* parameters, const char* directory,
                                              int showCommand) {
  // The launch line is made before the shell is asked: once the program has
  // started, only the shell's number is added, in room held for it, and the
  // line is written without asking for memory. A signal that would end the
  // run waits until the line is written, so that no start goes unrecorded.
  struct SignalHold {
    SystemPlatform& system;
    explicit SignalHold(SystemPlatform& held) : system(held) { system.HoldEndingSignals(true); }
    ~SignalHold() { system.HoldEndingSignals(false); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
  } hold(system_);
  std::optional<JsonLine> line;
  if (transcript_) {
    line.emplace("launch");
    line->Text("file", Utf8(file))
        .Text("parameters", Utf8(parameters))
        .Text("directory", Utf8(directory))
        .Number("show", showCommand)
        .Reserve(kResultRoom);
  }
  const std::uint16_t result =
      system_.ShellExecute(operation, file, parameters, directory, showCommand);
  if (line) Transcribe(line->Number("result", result));
  return result;
}
