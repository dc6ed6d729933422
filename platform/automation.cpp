#include "platform/automation.h"

#include <cstdio>
#include <cstdlib>

#include "framework/allocation.h"

namespace {
constexpr int kBoxFilePollMilliseconds = 50;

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

std::string JsonEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        escaped += "\\\"";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", byte);
          escaped += code;
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

AutomatedPlatform::AutomatedPlatform(SystemPlatform& system) : system_(system) {
  transcript_ = system_.Environment("NVKEYCTL_TRANSCRIPT");
  if (transcript_ && transcript_->empty()) transcript_.reset();
#ifdef NVKEYCTL_FAULT_INJECTION
  if (auto failAt = system_.Environment("NVKEYCTL_FAIL_ALLOC_AT")) {
    allocation::FailAt(static_cast<std::uint32_t>(std::strtoul(failAt->c_str(), nullptr, 10)));
  }
#endif
}

AutomatedPlatform::BoxMode AutomatedPlatform::Mode() {
  if (mode_ != BoxMode::unresolved) return mode_;
  const std::string wanted = system_.Environment("NVKEYCTL_BOXES").value_or("");
  if (wanted == "gui") {
    mode_ = BoxMode::gui;
  } else if (wanted == "tty") {
    mode_ = BoxMode::tty;
  } else if (wanted == "none") {
    mode_ = BoxMode::none;
  } else if (wanted.rfind("file:", 0) == 0 && wanted.size() > 5) {
    mode_ = BoxMode::file;
    boxFile_ = wanted.substr(5);
  } else {
    mode_ = system_.DisplayAvailable() ? BoxMode::gui : BoxMode::tty;
  }
  return mode_;
}

// Callers make a line only when there is a transcript to write it to: making
// one converts its texts, which a run without a transcript has no need of.
void AutomatedPlatform::Transcribe(const std::string& line) {
  if (transcript_) system_.AppendLine(*transcript_, line);
}

std::string AutomatedPlatform::Json(const char* cp932) {
  return JsonEscape(system_.ToUtf8(cp932 != nullptr ? cp932 : ""));
}

void AutomatedPlatform::RecordExit(int code) {
  std::string line = "{\"event\":\"exit\",\"code\":" + std::to_string(code);
#ifdef NVKEYCTL_FAULT_INJECTION
  line += ",\"allocations\":" + std::to_string(allocation::Count());
#endif
  Transcribe(line + "}");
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
  if (window != 0 && window == foundWindow_ && !activationRecorded_) {
    activationRecorded_ = true;
    if (transcript_) {
      Transcribe("{\"event\":\"activate\",\"title\":\"" + Json(foundTitle_.c_str()) + "\"}");
    }
  }
}

void AutomatedPlatform::MessageBeep(std::uint16_t type) {
  if (transcript_) Transcribe("{\"event\":\"beep\",\"type\":" + std::to_string(type) + "}");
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
}

std::uint16_t AutomatedPlatform::MessageBox(const char* text, const char* caption,
                                            std::uint16_t type) {
  if (transcript_) {
    Transcribe("{\"event\":\"box\",\"type\":" + std::to_string(type) + ",\"caption\":\"" +
               Json(caption) + "\",\"text\":\"" + Json(text) + "\"}");
  }
  switch (Mode()) {
    case BoxMode::gui:
      return system_.MessageBox(text, caption, type);
    case BoxMode::tty: {
      std::string shown = system_.ToUtf8(caption != nullptr ? caption : "");
      shown += " [";
      shown += IconWords(type);
      shown += "]\n";
      shown += system_.ToUtf8(text != nullptr ? text : "");
      shown += "\n";
      const bool wait = system_.InputIsTerminal();
      if (wait) shown += "[OK: press Enter] ";
      system_.WriteError(shown);
      if (wait) system_.WaitForEnter();
      return win::kIdOk;
    }
    case BoxMode::file:
      while (!system_.FileExists(boxFile_)) system_.Sleep(kBoxFilePollMilliseconds);
      return win::kIdOk;
    default:
      return win::kIdOk;
  }
}

std::uint16_t AutomatedPlatform::ShellExecute(const char* operation, const char* file,
                                              const char* parameters, const char* directory,
                                              int showCommand) {
  const std::uint16_t result =
      system_.ShellExecute(operation, file, parameters, directory, showCommand);
  if (transcript_) {
    Transcribe("{\"event\":\"launch\",\"file\":\"" + Json(file) + "\",\"parameters\":\"" +
               Json(parameters) + "\",\"directory\":\"" + Json(directory) + "\",\"show\":" +
               std::to_string(showCommand) + ",\"result\":" + std::to_string(result) + "}");
  }
  return result;
}
