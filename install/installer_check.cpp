// The command-line modes of the self-installer and the uninstaller's bootstrap.
#include "install/installer_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "install/copy.h"
#include "install/install_form.h"
#include "install/paths.h"
#include "install/reports.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "texts/install.h"

namespace install {

namespace {

// The first argument of the process, empty when there is none: read from the
// Unicode command line, so that a program folder named outside the 8-bit code
// page does not garble what follows it.
std::string FirstArgument() {
  const std::vector<std::string> arguments = kv::ProgramArguments();
  return arguments.size() < 2 ? std::string() : arguments[1];
}

// The same file named twice (letter case and separators aside): copying it
// onto itself would empty it.
bool SamePath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a == '/' ? '\\' : *a, y = *b == '/' ? '\\' : *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

bool CopyUnlessSame(const char* source, const char* destination) {
  if (SamePath(source, destination)) return true;  // already where it has to be
  return CopyOneFile(source, destination);
}

}  // namespace

void UninstallBootstrap() {
  const std::string temp = kv::TemporaryFolder();
  const std::string own = kv::ModulePath();
  size_t cut = own.rfind('\\');
  if (cut == std::string::npos) cut = own.rfind('/');
  const std::string ownFolder = cut == std::string::npos ? std::string() : own.substr(0, cut + 1);
  const std::string ownName = cut == std::string::npos ? own : own.substr(cut + 1);

  // A path that does not fit the installer's buffers is a failed copy.
  InstallPath iniSource, iniCopy, exeCopy;
  bool iniOk = ComposePath(iniSource, ownFolder.c_str(), "install.ini") &&
               ComposePath(iniCopy, temp.c_str(), "\\install.ini") && CopyUnlessSame(iniSource, iniCopy);
  bool exeComposed = ComposePath(exeCopy, temp.c_str(), "\\", ownName.c_str());
  bool exeOk = exeComposed && !own.empty() && CopyUnlessSame(own.c_str(), exeCopy);

  if (!iniOk || !exeOk) {
    std::string destination = exeComposed ? std::string(exeCopy) : JoinText(temp.c_str(), "\\", ownName.c_str());
    char text[1024];
    std::snprintf(text, sizeof text, texts::kUninstallCannotCopy, own.c_str(), destination.c_str());
    kv::ShowMessageBox(text, texts::kUninstallBootstrapCaption, kv::kMbIconError | kv::kMbOk);
    return;
  }

  kv::ChangeDirectory(temp.c_str());  // the drive with the folder; "c:" is the root of C:
  char command[kInstallPathSize + 16];
  int n = std::snprintf(command, sizeof command, "\"%s\" -uninstall2", exeCopy);
  if (n > 0 && static_cast<size_t>(n) < sizeof command && kv::StartDetached(command)) std::_Exit(0);
  // Not started: the same box as a failed copy, naming the copy that would have run.
  char text[1024];
  std::snprintf(text, sizeof text, texts::kUninstallCannotStart, exeCopy);
  kv::ShowMessageBox(text, texts::kUninstallBootstrapCaption, kv::kMbIconError | kv::kMbOk);
}

namespace {

// The uninstaller's copies at the root of C: (neither TEMP nor TMP set) go
// when the system next starts: the running copy cannot delete itself, and
// nothing else would ever remove them from there.
void RemoveRootCopiesLater() {
  if (kv::TemporaryFolder() != "c:") return;
  const std::string own = kv::ModulePath();
  if (own.size() < 4 || (own[0] != 'c' && own[0] != 'C') || own.compare(1, 2, ":\\") != 0 ||
      own.find_first_of("\\/", 3) != std::string::npos)
    return;
  kv::RemoveFileAtRestart(own.c_str());
  kv::RemoveFileAtRestart("c:\\install.ini");
}

}  // namespace

bool InstallerCheck() {
  const std::string first = FirstArgument();
  if (first == "-install") {
    InstallMode = true;
    Application->CreateForm(FormInstall);
    return true;
  }
  if (first == "-uninstall") {
    UninstallBootstrap();
    return true;
  }
  if (first == "-uninstall2") {
    RemoveRootCopiesLater();
    InstallMode = false;
    Application->CreateForm(FormInstall);
    return true;
  }
  return false;
}

}  // namespace install
