// The program's start-up routine: settings of the application object, the installer's check, the forms, the loop.
#include "app/startup.h"

#include <windows.h>

#include <exception>
#include <utility>

#include "app/instance.h"
#include "app/kelvanedial.h"
#include "install/installer_check.h"
#include "platform/driveproblem.h"
#include "platform/process.h"
#include "platform/text.h"
#include "texts/app.h"
#include "util/synchronize.h"
#include "vcl/win32/forms.h"
#include "version/about.h"

using namespace console;
using namespace install;

std::vector<std::string> CommandLineFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i].empty()) continue;
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(kv::WideFromText(arguments[i]).c_str(), MAX_PATH * 4, full, nullptr);
    files.push_back(n > 0 && n < MAX_PATH * 4 ? kv::TextFromWide(std::wstring(full, n)) : arguments[i]);
  }
  return files;
}

std::vector<std::string> CommandLineFiles(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv; ++i) arguments.push_back(argv[i] ? argv[i] : "");
  return CommandLineFiles(arguments);
}

int KelvaneStart(void (*beforeRun)(), std::vector<std::string> files) {
  // A drive without a floppy (or with one the system cannot read) fails the
  // call, and the prompt says why, instead of the system's own box.
  kv::FailDriveErrorsQuietly();
  // Started again without arguments (the Start menu, a second double-click):
  // the window already open comes to the front instead of a rival one.
  if (__argc < 2 && ShowRunningInstance()) return 0;
  try {
    Application->Initialize();
    Application->SetHelpFile("kelvane.chm");
    Application->SetTitle(texts::kAppTitle);
    if (!InstallerCheck()) {
      // Files sent while a window is open (Send To, a double-click on an
      // associated file) go to that window, which runs them after its work.
      if (HandFilesToRunningInstance(files)) return 0;
      // The main window and the About box scale themselves to the screen.
      TApplication::DeclareDpiAware();
      Application->CreateForm(KelvaneForm);
      MarkRunningInstance();
      Application->CreateForm(AboutBox);
      // Runs in the loop, once the main window is shown.
      if (!files.empty())
        QueueForMainThread([files = std::move(files)] {
          if (KelvaneForm) KelvaneForm->OpenFiles(files);
        });
      if (beforeRun) beforeRun();
    }
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e.what());
  } catch (...) {
    Application->ShowException(texts::kAppUnexpectedError);
  }
  try {
    Application->DestroyForms();
  } catch (const std::exception& e) {
    Application->ShowException(e.what());
  } catch (...) {
  }
  return 0;
}
