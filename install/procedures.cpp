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
#include "platform/registry.h"

std::string ProductKeyPath(const std::string& productName) { return "Software\\Varnix\\" + productName; }

std::string UninstallKeyPath(const std::string& productName) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnix" + productName;
}

void CreateFolderChain(const char* text) {
  InstallPath path;
  if (!ComposePath(path, text, "")) return;  // no such folder can be made
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
  size_t pos = 0;
  for (;;) {
    char* sep = std::strchr(path + pos, '\\');
    if (sep) *sep = '\0';
    if (kv::MakeFolder(path)) ReportPlain("Repertoire %s créé\n", "Folder %s created\n", path);
    if (!sep) break;
    *sep = '\\';
    pos = static_cast<size_t>(sep - path) + 1;
  }
}

bool CopyFileList(const char* installFolder, TInstallIni& stream) {
  int32_t count = stream.ReadCount();
  bool result = true;
  char line[kIniLineSize];
  for (int32_t i = 0; i < count && result && !stream.AtEnd(); ++i) {
    if (!ReadSectionLine(stream, line) || !line[0]) continue;
    ReportPlain("Copie %s ", "Copy %s ", line);
    InstallPath destination;
    if (!IsNameInsideFolder(line) || !ComposePath(destination, installFolder, "\\", line)) {
      // Refused rather than written outside the install folder or into a cut path.
      std::string named = JoinText(installFolder, "\\", line);
      ReportColor(kColorRed, "impossible d'ouvrir %s en ecriture\n", "unable to opent for writting %s\n",
                  named.c_str());
      result = false;
    } else {
      result = CopyOneFile(line, destination);
    }
    if (result)
      ReportColor(kColorGreen, "ok\n", "ok\n");
    else
      ReportColor(kColorRed, "erreur, protection ou programme actif?\n", "error, protection or active program?\n");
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

bool DeleteFolderFiles(const char* folder, const std::vector<std::string>& installed) {
  InstallPath pattern;
  if (!IsOwnFolder(folder, SystemFolders()) || !ComposePath(pattern, folder, "\\*.*")) {
    // Never an empty text, a drive or root, a relative or a dotted path, nor
    // a folder of the system or of its users, nor one that holds them.
    ReportColor(kColorRed, "impossible de détruire %s\n", "unable to delete %s\n", folder);
    return false;
  }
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
      ReportColor(kColorRed, "impossible de détruire %s\n", "unable to delete %s\n", named.c_str());
    }
  }
  // What stays, and why (a plain file whose deletion failed is reported above).
  std::vector<std::string> left;
  kv::FindAllMatches(pattern, kv::kAttrHidden | kv::kAttrSystem | kv::kAttrDirectory, left);
  for (const std::string& name : left) {
    std::string path = JoinText(folder, "\\", name.c_str());
    if (kv::IsDirectory(path.c_str())) {
      ReportPlain("conservé %s (dossier)\n", "kept %s (folder)\n", path.c_str());
    } else if (!IsListed(installed, name)) {
      ReportPlain("conservé %s (pas installé)\n", "kept %s (not installed)\n", path.c_str());
    } else {
      std::string plain;
      if (!kv::FindFirstMatch(path.c_str(), 0, plain))
        ReportPlain("conservé %s (caché ou système)\n", "kept %s (hidden or system)\n", path.c_str());
    }
  }
  return kv::RemoveFolder(folder);
}

std::string TInstallerSide::SendToFolder() const {
  char folder[kInstallPathSize];
  GetSendToFolder(folder, sizeof folder);
  return folder;
}

void InstallationProcedure(TInstallerSide& window) {
  TInstallIni* ini = window.InstallIni();
  if (!ini || !ini->IsOpen()) {
    // Nothing to install: no key, folder or uninstall command is left behind.
    ReportColor(kColorRed, "Fichier d'installation introuvable\n", "Installation file not found\n");
    window.SetMemosColor(kColorRed);
    return;
  }
  const std::string product = window.ProductNameText();
  const std::string install = window.InstallFolder();
  const std::string menu = window.MenuFolder();

  // Only into a folder of its own: never an empty text, a drive or its root,
  // a relative path, nor a folder of the system that holds others. Refused
  // before anything is written, with the failure of the step that would
  // have written there.
  const std::vector<std::string> system = SystemFolders();
  const bool installOk = IsOwnFolder(install.c_str(), system);
  const bool menuOk = IsRemovableFolder(menu.c_str());
  if (!installOk)
    ReportColor(kColorRed, "impossible d'ouvrir %s en ecriture\n", "unable to opent for writting %s\n",
                install.c_str());
  if (!menuOk)
    ReportColor(kColorRed, "impossible de créer le raccourcis %s\n", "unable to create the shortcut %s\n",
                menu.c_str());
  if (!installOk || !menuOk) {
    window.SetMemosColor(kColorRed);
    return;
  }

  // 1. The product key.
  {
    kv::RegKey key;
    if (key.Open(kv::RegRoot::kLocalMachine, ProductKeyPath(product).c_str(), true)) {
      key.WriteString("Program", install.c_str());
      key.WriteString("Menu", menu.c_str());
      key.WriteString("Version", window.VersionCaption().c_str());
      key.WriteInteger("French", window.FrenchSelected() ? 1 : 0);
      key.Close();
    } else {
      ReportPlain("problème d'accès à la base de registre\n", "registry base access problem\n");
    }
  }
  // 2. The folders.
  CreateFolderChain(install.c_str());
  CreateFolderChain(menu.c_str());
  // 3. The files.
  bool outcome = CopyFileList(install.c_str(), *ini);
  // 4, 5. The shortcuts.
  ReportPlain("Création des raccourcis\n", "Create shortcuts\n");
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
  ReportPlain("Enregistrement de la desinstallation\n", "records for desinstallation\n");
  char command[kInstallPathSize];
  int n = std::snprintf(command, sizeof command, "\"%s\\%s.exe\" -uninstall", install.c_str(), product.c_str());
  if (n > 0 && static_cast<size_t>(n) < sizeof command) {
    char name[kInstallPathSize];
    std::snprintf(name, sizeof name, "%s - Varnix", product.c_str());
    kv::RegKey key;
    if (key.Open(kv::RegRoot::kLocalMachine, UninstallKeyPath(product).c_str(), true)) {
      key.WriteString("DisplayName", name);
      key.WriteString("UninstallString", command);
      key.Close();
    }
  }
  // 8. The outcome.
  if (outcome) {
    ReportPlain("Installation terminée\n", "Installation finished\n");
    window.SetMemosColor(kColorLime);
  } else {
    window.SetMemosColor(kColorRed);
  }
}

void UninstallationProcedure(TInstallerSide& window) {
  const std::string product = window.ProductNameText();
  const std::string install = window.InstallFolder();
  const std::string menu = window.MenuFolder();
  window.MakeMenuReadOnly();

  ReportPlain("élimination des fichiers :\n", "Remove files :\n");
  // Nothing at all is done for a folder that is not the program's own (an
  // edited product key naming the Windows folder or a profile).
  const std::vector<std::string> system = SystemFolders();
  if (!IsOwnFolder(install.c_str(), system)) {
    ReportColor(kColorRed, "impossible de détruire %s\n", "unable to delete %s\n", install.c_str());
    window.SetMemosColor(kColorRed);
    return;
  }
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
  DeleteFolderFiles(install.c_str(), installed);

  ReportPlain("élimination des menus :\n", "Remove menus :\n");
  if (described) {
    DeleteShortcutList(*ini, menu.c_str());
    // Only when it is empty now, and never a folder of the system.
    if (IsOwnFolder(menu.c_str(), system)) kv::RemoveFolder(menu.c_str());
    char startup[kInstallPathSize];
    GetStartupFolder(startup, sizeof startup);
    DeleteShortcutList(*ini, startup);
    DeleteSendToShortcut(window.SendToFolder().c_str());
  }

  ReportPlain("élimination des entrées dans les registres\n", "Remove registry entry\n");
  // Without a product name the paths would name the maker's whole key.
  const bool named = !product.empty();
  if (named) {
    kv::RegDeleteTree(kv::RegRoot::kLocalMachine, ProductKeyPath(product).c_str());
    kv::RegDeleteTree(kv::RegRoot::kLocalMachine, UninstallKeyPath(product).c_str());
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
      ReportPlain("-préférences %s\n", "-entry %s\n", text.c_str());
      continue;
    }
    ReportPlain("-préférences %s\n", "-entry %s\n", name);
    InstallPath full;
    if (named && ComposePath(full, name, product.c_str())) kv::RegDeleteTree(kv::RegRoot::kUsers, full);
  }

  ReportPlain("Desinstallation Terminée", "Uninstall finished");
  window.SetMemosColor(kColorLime);
}
