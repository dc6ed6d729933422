#include "framework/winapp.h"

#include <cstring>

namespace {
CWinApp* theApplication = nullptr;

// The title is kept in a fixed area, not in a Text: the start-up lies before
// any exception frame of the program, so it must not allocate.
constexpr int kTitleSize = 256;
char titleArea[kTitleSize];

// The program file's name without directory and extension, into titleArea.
void TitleFromModuleName(Platform& platform) {
  char path[260] = {};
  const int length = platform.GetModuleFileName(0, path, static_cast<int>(sizeof path));
  int nameStart = 0;
  int lastDot = -1;
  for (int i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (platform.IsLeadByte(byte) && i + 1 < length) {
      i += 2;
      continue;
    }
    if (byte == '\\' || byte == '/' || byte == ':') {
      nameStart = i + 1;
      lastDot = -1;
    } else if (byte == '.') {
      lastDot = i;
    }
    ++i;
  }
  const int nameEnd = lastDot >= 0 ? lastDot : length;
  int count = nameEnd - nameStart;
  if (count < 0) count = 0;
  if (count > kTitleSize - 1) count = kTitleSize - 1;
  std::memcpy(titleArea, path + nameStart, static_cast<std::size_t>(count));
  titleArea[count] = '\0';
}
}  // namespace

CWinApp::CWinApp(const char* appName) : requestedName_(appName) { theApplication = this; }

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

std::int16_t CWinApp::InitInstance() { return 1; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetDialogColours(Rgb background, Rgb text) {
  CurrentPlatform().SetDialogColours(background, text);
}

CWinApp* AfxGetApp() { return theApplication; }

int RunApplication() {
  CWinApp* app = theApplication;
  if (app == nullptr) return 0;
  Platform& platform = CurrentPlatform();

  platform.SetErrorMode(win::kErrorModeNoBoxes);
  app->previousInstance = platform.PreviousInstance();
  const char* commandLine = "";
  app->commandLineHeld = platform.CommandLine(commandLine) == CommandLineStatus::held;
  app->commandLine = commandLine != nullptr ? commandLine : "";

  if (app->requestedName_ != nullptr) {
    std::strncpy(titleArea, app->requestedName_, kTitleSize - 1);
    titleArea[kTitleSize - 1] = '\0';
  } else if (platform.LoadString(kAppTitleId, titleArea, 255) <= 0) {
    TitleFromModuleName(platform);
  }
  app->appTitle = titleArea;

  // A 0 answer ends the program at once; this framework has no message loop,
  // so a nonzero one ends it the same way once the initialisation is over.
  app->InitInstance();
  return app->ExitInstance();
}
