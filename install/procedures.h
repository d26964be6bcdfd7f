// Installation and uninstallation: folders, files, shortcuts and registry keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "install/description.h"

// What the procedures need from the installer window.
class TInstallerSide {
 public:
  virtual ~TInstallerSide() = default;
  virtual std::string InstallFolder() const = 0;  // text of Repertoire
  virtual std::string MenuFolder() const = 0;     // text of Menu
  virtual std::string ProductNameText() const = 0;
  virtual std::string VersionCaption() const = 0;  // "Version=" and the file version
  virtual bool FrenchSelected() const = 0;
  // The open description stream, or null when install.ini was not found.
  virtual TInstallIni* InstallIni() = 0;
  virtual void SetMemosColor(uint32_t color) = 0;
  virtual void MakeMenuReadOnly() = 0;
  // Where the "Send To" shortcut goes: the user's Send To folder.
  virtual std::string SendToFolder() const;
};

// Registry paths under HKEY_LOCAL_MACHINE (and under each user of HKEY_USERS
// for the product key).
std::string ProductKeyPath(const std::string& productName);
std::string UninstallKeyPath(const std::string& productName);

// Creates every folder along the path, from the left, reporting each one made.
void CreateFolderChain(const char* path);
// Copies the files of the next section from the current folder into
// `installFolder`; stops at the first failure. True when all were copied.
bool CopyFileList(const char* installFolder, TInstallIni& stream);
// Reads the next section, the files the installation copied, into `names`
// (empty lines passed over), by the rules of every section.
void ReadFileList(TInstallIni& stream, std::vector<std::string>& names);
// Deletes from `folder` the plain files named in `installed` (names relative
// to the folder; hidden and system files stay), reports what else stays in
// it and why, then removes the folder, which succeeds only when it is empty.
// A folder that IsOwnFolder refuses is reported in red and left untouched.
// True when the folder itself was removed.
bool DeleteFolderFiles(const char* folder, const std::vector<std::string>& installed);

void InstallationProcedure(TInstallerSide& window);
void UninstallationProcedure(TInstallerSide& window);
