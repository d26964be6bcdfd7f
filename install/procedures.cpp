// The installation and the uninstallation.
#include "install/procedures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "install/copy.h"
#include "install/paths.h"
#include "install/reports.h"
#include "install/shortcuts.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "texts/install.h"

using namespace console;

namespace install {

std::string ProductKeyPath(const std::string& productName) { return "Software\\Varnix\\" + productName; }

std::string UninstallKeyPath(const std::string& productName) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnix" + productName;
}

bool CreateFolderChain(const char* text) {
  InstallPath path;
  if (!ComposePath(path, text, "")) return false;  // no such folder can be made
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
  size_t pos = 0;
  for (;;) {
    char* sep = std::strchr(path + pos, '\\');
    if (sep) *sep = '\0';
    if (kv::MakeFolder(path)) ReportPlain(texts::kInstallFolderCreatedFr, texts::kInstallFolderCreatedEn, path);
    if (!sep) return kv::IsDirectory(path);
    *sep = '\\';
    pos = static_cast<size_t>(sep - path) + 1;
  }
}

bool CopyFileList(const char* installFolder, TInstallIni& stream, int64_t* bytes) {
  int32_t count = stream.ReadCount();
  bool result = true;
  char line[kIniLineSize];
  for (int32_t i = 0; i < count && result && !stream.AtEnd(); ++i) {
    if (!ReadSectionLine(stream, line) || !line[0]) continue;
    ReportPlain(texts::kInstallCopyingFr, texts::kInstallCopyingEn, line);
    InstallPath destination;
    if (!IsNameInsideFolder(line) || !ComposePath(destination, installFolder, "\\", line)) {
      // Refused rather than written outside the install folder or into a cut path.
      std::string named = JoinText(installFolder, "\\", line);
      ReportColor(kColorRed, texts::kInstallCannotWriteFr, texts::kInstallCannotWriteEn, named.c_str());
      result = false;
    } else {
      result = CopyOneFile(line, destination);
    }
    if (result && bytes) {
      kv::FileHandle copied(kv::FileOpenRead(destination));
      int64_t length = copied.IsOpen() ? kv::FileLength(copied.Get()) : -1;
      if (length > 0) *bytes += length;
    }
    if (result)
      ReportColor(kColorGreen, texts::kInstallCopyOkFr, texts::kInstallCopyOkEn);
    else
      ReportColor(kColorRed, texts::kInstallCopyFailedFr, texts::kInstallCopyFailedEn);
  }
  return result;
}

void ReadFileList(TInstallIni& stream, std::vector<std::string>& names) {
  int32_t count = stream.ReadCount();
  char line[kIniLineSize];
  for (int32_t i = 0; i < count && !stream.AtEnd(); ++i)
    if (ReadSectionLine(stream, line) && line[0]) names.push_back(line);
}

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i], y = b[i] == '/' ? '\\' : b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsListed(const std::vector<std::string>& installed, const std::string& name) {
  for (const std::string& n : installed)
    if (SameName(n, name)) return true;
  return false;
}

}  // namespace

bool DeleteFolderFiles(const char* folder, const std::vector<std::string>& installed, bool* allDeleted) {
  InstallPath pattern;
  if (allDeleted) *allDeleted = false;
  if (!IsOwnFolder(folder, SystemFolders()) || !ComposePath(pattern, folder, "\\*.*")) {
    // Never an empty text, a drive or root, a relative or a dotted path, nor
    // a folder of the system or of its users, nor one that holds them.
    ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, folder);
    return false;
  }
  bool deletedAll = true;
  // Only what the installation put there.
  for (const std::string& name : installed) {
    if (!IsNameInsideFolder(name.c_str()) || name.find_first_of("*?") != std::string::npos) continue;
    InstallPath path;
    std::string found;
    if (!ComposePath(path, folder, "\\", name.c_str())) continue;
    // A plain file only: a missing name, a folder, a hidden or system file stay.
    if (!kv::FindFirstMatch(path, 0, found)) continue;
    size_t cut = name.find_last_of("\\/");
    std::string relative = (cut == std::string::npos ? std::string() : name.substr(0, cut + 1)) + found;
    if (ComposePath(path, folder, "\\", relative.c_str()) && kv::RemoveFile(path)) {
      ReportPlain("- %s\n", "- %s\n", path);
    } else {
      std::string named = JoinText(folder, "\\", relative.c_str());
      ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, named.c_str());
      deletedAll = false;
    }
  }
  if (allDeleted) *allDeleted = deletedAll;
  // What stays, and why (a plain file whose deletion failed is reported above).
  std::vector<std::string> left;
  kv::FindAllMatches(pattern, kv::kAttrHidden | kv::kAttrSystem | kv::kAttrDirectory, left);
  for (const std::string& name : left) {
    std::string path = JoinText(folder, "\\", name.c_str());
    if (kv::IsDirectory(path.c_str())) {
      ReportPlain(texts::kUninstallKeptFolderFr, texts::kUninstallKeptFolderEn, path.c_str());
    } else if (!IsListed(installed, name)) {
      ReportPlain(texts::kUninstallKeptNotInstalledFr, texts::kUninstallKeptNotInstalledEn, path.c_str());
    } else {
      std::string plain;
      if (!kv::FindFirstMatch(path.c_str(), 0, plain))
        ReportPlain(texts::kUninstallKeptHiddenFr, texts::kUninstallKeptHiddenEn, path.c_str());
    }
  }
  return kv::RemoveFolder(folder);
}

std::string TInstallerSide::SendToFolder() const {
  char folder[kInstallPathSize];
  GetSendToFolder(folder, sizeof folder);
  return folder;
}

bool TInstallerSide::ProgramRunning() const { return kv::NamedMarkExists(kRunningMark); }

std::string StoredVersionText(const std::string& stored) {
  static const char kPrefix[] = "Version=";
  const size_t n = sizeof kPrefix - 1;
  return stored.compare(0, n, kPrefix) == 0 ? stored.substr(n) : stored;
}

namespace {

// True when a file can be made in `folder`, or else in the nearest folder
// along it that exists; the file is removed at once.
bool CanWriteFolder(const std::string& folder) {
  std::string at = folder;
  while (!kv::IsDirectory(at.c_str())) {
    size_t cut = at.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0) return false;
    at.erase(cut);
    if (at.size() == 2 && at[1] == ':') at += '\\';  // the drive's root
  }
  const char sep = at.find('\\') != std::string::npos ? '\\' : '/';
  std::string probe = at;
  if (probe.back() != '\\' && probe.back() != '/') probe += sep;
  probe += "kelvane-droits.tmp";
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = kv::FileCreateNew(probe.c_str());
    if (fd >= 0) {
      kv::FileClose(fd);
      kv::RemoveFile(probe.c_str());
      return true;
    }
    // One left by an earlier run that ended in the middle: removed, then tried again.
    if (!kv::PathExists(probe.c_str()) || !kv::RemoveFile(probe.c_str())) return false;
  }
  return false;
}

void ReportRightsMissing() { ReportColor(kColorRed, texts::kInstallRightsMissingFr, texts::kInstallRightsMissingEn); }

void ReportRegistryProblem() {
  ReportColor(kColorRed, texts::kInstallRegistryProblemFr, texts::kInstallRegistryProblemEn);
}

// Step 1: the product key and its four values; false when one of them fails.
bool RecordInstallation(const std::string& product, const std::string& install, const std::string& menu,
                        const std::string& version, bool french) {
  kv::RegKey key;
  if (!key.Open(kv::RegRoot::kLocalMachine, ProductKeyPath(product).c_str(), true)) return false;
  bool ok = key.WriteString("Program", install.c_str());
  ok = key.WriteString("Menu", menu.c_str()) && ok;
  ok = key.WriteString("Version", version.c_str()) && ok;
  ok = key.WriteInteger("French", french ? 1 : 0) && ok;
  key.Close();
  return ok;
}

// Step 7: the uninstall entry as the control panel lists it; false when it cannot be written.
bool RegisterUninstaller(const std::string& product, const std::string& install, const std::string& version,
                         int64_t bytes) {
  char command[kInstallPathSize], exe[kInstallPathSize], name[kInstallPathSize];
  int n = std::snprintf(command, sizeof command, "\"%s\\%s.exe\" -uninstall", install.c_str(), product.c_str());
  int m = std::snprintf(exe, sizeof exe, "%s\\%s.exe", install.c_str(), product.c_str());
  std::snprintf(name, sizeof name, "%s - Varnix", product.c_str());
  if (n < 0 || static_cast<size_t>(n) >= sizeof command || m < 0 || static_cast<size_t>(m) >= sizeof exe) return false;
  kv::RegKey key;
  if (!key.Open(kv::RegRoot::kLocalMachine, UninstallKeyPath(product).c_str(), true)) return false;
  bool ok = key.WriteString("DisplayName", name);
  ok = key.WriteString("UninstallString", command) && ok;
  ok = key.WriteString("DisplayVersion", version.c_str()) && ok;
  ok = key.WriteString("Publisher", kPublisher) && ok;
  ok = key.WriteString("DisplayIcon", exe) && ok;
  // In kilobytes, as the control panel reads it.
  ok = key.WriteInteger("EstimatedSize", static_cast<int32_t>((bytes + 1023) / 1024)) && ok;
  ok = key.WriteInteger("NoModify", 1) && ok;
  ok = key.WriteInteger("NoRepair", 1) && ok;
  key.Close();
  return ok;
}

// Deletes root\path when it exists; false when it stays.
bool RemoveKey(kv::RegRoot root, const std::string& path) {
  if (!kv::RegKeyExists(root, path.c_str())) return true;
  return kv::RegDeleteKeyTree(root, path.c_str()) && !kv::RegKeyExists(root, path.c_str());
}

// The maker's key, removed once nothing is left in it.
void RemoveMakerKeyWhenEmpty() { kv::RegDeleteEmptyKey(kv::RegRoot::kLocalMachine, "Software\\Varnix"); }

}  // namespace

bool HasInstallRights(const std::string& folder, const std::string& productName) {
  return CanWriteFolder(folder) && kv::RegCanWrite(kv::RegRoot::kLocalMachine, ProductKeyPath(productName).c_str()) &&
         kv::RegCanWrite(kv::RegRoot::kLocalMachine, UninstallKeyPath(productName).c_str());
}

namespace {

// True when the rights to write the install folder and the product's keys
// are there; otherwise the report says so and turns red, nothing written.
bool RightsOrRefusal(TInstallerSide& window, const std::string& install, const std::string& product) {
  if (HasInstallRights(install, product)) return true;
  ReportRightsMissing();
  window.SetMemosColor(kColorRed);
  return false;
}

// A folder the uninstallation may not touch: the report names it and turns red.
void RefuseFolder(TInstallerSide& window, const std::string& folder) {
  ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, folder.c_str());
  window.SetMemosColor(kColorRed);
}

}  // namespace

void InstallationProcedure(TInstallerSide& window) {
  TInstallIni* ini = window.InstallIni();
  if (!ini || !ini->IsOpen()) {
    // Nothing to install: no key, folder or uninstall command is left behind.
    ReportColor(kColorRed, texts::kInstallFileNotFoundFr, texts::kInstallFileNotFoundEn);
    window.SetMemosColor(kColorRed);
    return;
  }
  const std::string product = window.ProductNameText();
  const std::string installText = window.InstallFolder();
  const std::string menuText = window.MenuFolder();

  // Only into folders of its own: never an empty text, a drive or its root,
  // a relative path, nor a folder of the system or one that holds others.
  // Each is made absolute once here, and every step below uses that path.
  // Refused before anything is written, with the failure of the step that
  // would have written there.
  const std::vector<std::string> system = SystemFolders();
  std::string install, menu;
  const bool installOk = OwnFolder(installText.c_str(), system, install);
  const bool menuOk = OwnFolder(menuText.c_str(), system, menu);
  if (!installOk)
    ReportColor(kColorRed, texts::kInstallCannotWriteFr, texts::kInstallCannotWriteEn, installText.c_str());
  if (!menuOk)
    ReportColor(kColorRed, texts::kInstallCannotCreateShortcutFr, texts::kInstallCannotCreateShortcutEn,
                menuText.c_str());
  if (!installOk || !menuOk) {
    window.SetMemosColor(kColorRed);
    return;
  }
  // A negative number of files is no description the installer wrote.
  int32_t files = 0;
  if (ini->PeekCount(files) && files < 0) {
    ReportColor(kColorRed, texts::kInstallNegativeFileCountFr, texts::kInstallNegativeFileCountEn,
                static_cast<int>(files));
    window.SetMemosColor(kColorRed);
    return;
  }
  // Without the rights nothing at all is written (rather than a part of it).
  if (!RightsOrRefusal(window, install, product)) return;

  // 1. The product key.
  bool recorded = RecordInstallation(product, install, menu, window.VersionCaption(), window.FrenchSelected());
  if (!recorded) ReportRegistryProblem();
  // 2. The folders; one that cannot be made is a failed installation.
  bool folders = true;
  for (const std::string* folder : {&install, &menu}) {
    if (CreateFolderChain(folder->c_str())) continue;
    ReportColor(kColorRed, texts::kInstallCannotCreateFolderFr, texts::kInstallCannotCreateFolderEn, folder->c_str());
    folders = false;
  }
  // 3. The files.
  int64_t bytes = 0;
  bool outcome = CopyFileList(install.c_str(), *ini, &bytes);
  // 4, 5. The shortcuts.
  ReportPlain(texts::kInstallCreatingShortcutsFr, texts::kInstallCreatingShortcutsEn);
  if (outcome) {
    outcome = CreateShortcutList(menu.c_str(), install.c_str(), *ini);
    char startup[kInstallPathSize];
    GetStartupFolder(startup, sizeof startup);
    CreateFolderChain(startup);
    outcome = CreateShortcutList(startup, install.c_str(), *ini) && outcome;
    // Files sent to the program from the Send To menu come as its arguments.
    // A failure is reported in red; the outcome stays that of the lists.
    if (outcome) {
      const std::string sendTo = window.SendToFolder();
      CreateFolderChain(sendTo.c_str());
      CreateSendToShortcut(sendTo.c_str(), install.c_str(), product.c_str());
    }
  }
  // 6, 7. The uninstall command.
  ReportPlain(texts::kInstallRecordingUninstallFr, texts::kInstallRecordingUninstallEn);
  const bool registered = RegisterUninstaller(product, install, StoredVersionText(window.VersionCaption()), bytes);
  if (!registered) ReportRegistryProblem();
  // 8. The outcome: a registry step that failed is a failed installation too.
  if (outcome && recorded && registered && folders) {
    ReportPlain(texts::kInstallFinishedFr, texts::kInstallFinishedEn);
    window.SetMemosColor(kColorLime);
  } else {
    window.SetMemosColor(kColorRed);
  }
}

void UninstallationProcedure(TInstallerSide& window) {
  const std::string product = window.ProductNameText();
  const std::string installText = window.InstallFolder();
  const std::string menuText = window.MenuFolder();
  window.MakeMenuReadOnly();

  // The running program keeps its executable: nothing is done then.
  if (window.ProgramRunning()) {
    ReportColor(kColorRed, texts::kUninstallProgramRunningFr, texts::kUninstallProgramRunningEn, product.c_str());
    window.SetMemosColor(kColorRed);
    return;
  }

  ReportPlain(texts::kUninstallRemovingFilesFr, texts::kUninstallRemovingFilesEn);
  // Nothing at all is done for a folder that is not the program's own (an
  // edited product key naming the Windows folder or a profile), for the
  // install folder as for the menu folder. Each is made absolute once here.
  const std::vector<std::string> system = SystemFolders();
  std::string install, menu;
  if (!OwnFolder(installText.c_str(), system, install)) return RefuseFolder(window, installText);
  if (!OwnFolder(menuText.c_str(), system, menu)) return RefuseFolder(window, menuText);
  if (!RightsOrRefusal(window, install, product)) return;
  // The files the installation copied (section 3), its description file and the program.
  TInstallIni* ini = window.InstallIni();
  const bool described = ini && ini->IsOpen();
  std::vector<std::string> installed;
  if (described) {
    SkipSection(*ini);
    SkipSection(*ini);
    ReadFileList(*ini, installed);
  }
  installed.push_back("install.ini");
  installed.push_back(product + ".exe");
  bool outcome = true;
  if (!kv::IsDirectory(install.c_str())) {
    // Nothing to delete there: the menus and keys still go, but it is no finished uninstallation.
    ReportColor(kColorRed, texts::kUninstallNoFolderFr, texts::kUninstallNoFolderEn, install.c_str());
    outcome = false;
  } else {
    bool allDeleted = false;
    DeleteFolderFiles(install.c_str(), installed, &allDeleted);
    if (!allDeleted) {
      // The program stays: so do its menus, its product key and its uninstall
      // entry, for the user to try again.
      ReportColor(kColorRed, texts::kUninstallUnfinishedFr, texts::kUninstallUnfinishedEn);
      window.SetMemosColor(kColorRed);
      return;
    }
  }

  ReportPlain(texts::kUninstallRemovingMenusFr, texts::kUninstallRemovingMenusEn);
  if (described) {
    DeleteShortcutList(*ini, menu.c_str());
    kv::RemoveFolder(menu.c_str());  // only when it is empty now
    char startup[kInstallPathSize];
    GetStartupFolder(startup, sizeof startup);
    DeleteShortcutList(*ini, startup);
    DeleteSendToShortcut(window.SendToFolder().c_str());
  }

  ReportPlain(texts::kUninstallRemovingRegistryFr, texts::kUninstallRemovingRegistryEn);
  // Without a product name the paths would name the maker's whole key.
  const bool named = !product.empty();
  if (named) {
    bool removed = RemoveKey(kv::RegRoot::kLocalMachine, ProductKeyPath(product));
    removed = RemoveKey(kv::RegRoot::kLocalMachine, UninstallKeyPath(product)) && removed;
    if (!removed) {
      ReportRegistryProblem();
      outcome = false;
    }
    RemoveMakerKeyWhenEmpty();
  }
  std::vector<std::string> users;
  {
    kv::RegKey root;
    if (root.Open(kv::RegRoot::kUsers, "", false)) root.SubKeyNames(users);
  }
  for (const std::string& user : users) {
    if (user.size() >= kInstallPathSize) continue;  // longer than a key name the system gives
    InstallPath name;
    if (!ComposePath(name, user.c_str(), "\\Software\\Varnix\\")) {
      std::string text = JoinText(user.c_str(), "\\Software\\Varnix\\");
      ReportPlain(texts::kUninstallUserEntryFr, texts::kUninstallUserEntryEn, text.c_str());
      continue;
    }
    ReportPlain(texts::kUninstallUserEntryFr, texts::kUninstallUserEntryEn, name);
    InstallPath full;
    if (named && ComposePath(full, name, product.c_str())) kv::RegDeleteKeyTree(kv::RegRoot::kUsers, full);
  }

  if (outcome) {
    ReportPlain(texts::kUninstallFinishedFr, texts::kUninstallFinishedEn);
    window.SetMemosColor(kColorLime);
  } else {
    window.SetMemosColor(kColorRed);
  }
}

}  // namespace install
