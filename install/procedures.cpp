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

bool DeleteFolderFiles(const char* folder) {
  InstallPath pattern;
  if (!IsRemovableFolder(folder) || !ComposePath(pattern, folder, "\\*.*")) {
    // Never an empty text, a drive or root, a relative or a dotted path.
    ReportColor(kColorRed, "impossible de détruire %s\n", "unable to delete %s\n", folder);
    return false;
  }
  std::vector<std::string> names;
  kv::FindAllMatches(pattern, 0, names);  // plain files only, read-only ones included
  for (const std::string& name : names) {
    InstallPath path;
    if (ComposePath(path, folder, "\\", name.c_str()) && kv::RemoveFile(path)) {
      ReportPlain("- %s\n", "- %s\n", path);
    } else {
      std::string named = JoinText(folder, "\\", name.c_str());
      ReportColor(kColorRed, "impossible de détruire %s\n", "unable to delete %s\n", named.c_str());
    }
  }
  return kv::RemoveFolder(folder);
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
  DeleteFolderFiles(install.c_str());

  ReportPlain("élimination des menus :\n", "Remove menus :\n");
  TInstallIni* ini = window.InstallIni();
  if (ini && ini->IsOpen()) {
    SkipSection(*ini);
    SkipSection(*ini);
    SkipSection(*ini);
    DeleteShortcutList(*ini, menu.c_str());
    if (!menu.empty()) kv::RemoveFolder(menu.c_str());  // only when it is empty now
    char startup[kInstallPathSize];
    GetStartupFolder(startup, sizeof startup);
    DeleteShortcutList(*ini, startup);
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
