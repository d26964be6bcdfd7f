// The program's start-up routine: settings of the application object, the installer's check, the forms, the loop.
#include "app/startup.h"

#include <exception>

#include "app/kelvanedial.h"
#include "install/installer_check.h"
#include "vcl/win32/forms.h"
#include "version/about.h"

int KelvaneStart(void (*beforeRun)()) {
  try {
    Application->Initialize();
    Application->SetHelpFile("kelvane.chm");
    Application->SetTitle("Compression sur disquette");
    if (!InstallerCheck()) {
      Application->CreateForm(KelvaneForm);
      Application->CreateForm(AboutBox);
      if (beforeRun) beforeRun();
    }
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e.what());
  } catch (...) {
    Application->ShowException("Erreur inattendue");
  }
  try {
    Application->DestroyForms();
  } catch (const std::exception& e) {
    Application->ShowException(e.what());
  } catch (...) {
  }
  return 0;
}
