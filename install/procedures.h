// Installation and uninstallation: folders, files, shortcuts and registry keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "install/description.h"

namespace install {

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
  // True while the floppy tool runs in this session (it holds kRunningMark).
  virtual bool ProgramRunning() const;
};

// The mark that the floppy tool's main window holds while it runs.
constexpr char kRunningMark[] = "Kelvane.FenetrePrincipale";
// The maker, as the uninstall entry names it.
constexpr char kPublisher[] = "Varnix";

// Registry paths under HKEY_LOCAL_MACHINE (and under each user of HKEY_USERS
// for the product key).
std::string ProductKeyPath(const std::string& productName);
std::string UninstallKeyPath(const std::string& productName);

// Creates every folder along the path, from the left, reporting each one made.
// True when the whole path is a folder afterwards.
bool CreateFolderChain(const char* path);
// Copies the files of the next section from the current folder into
// `installFolder`; stops at the first failure. True when all were copied.
// `bytes`, when given, grows by the length of each file copied.
bool CopyFileList(const char* installFolder, TInstallIni& stream, int64_t* bytes = nullptr);
// Reads the next section, the files the installation copied, into `names`
// (empty lines passed over), by the rules of every section.
void ReadFileList(TInstallIni& stream, std::vector<std::string>& names);
// Deletes from `folder` the plain files named in `installed` (names relative
// to the folder; hidden and system files stay), reports what else stays in
// it and why, then removes the folder, which succeeds only when it is empty.
// A folder that IsOwnFolder refuses is reported in red and left untouched.
// True when the folder itself was removed. `allDeleted`, when given, tells
// whether every installed file found there was deleted (false too for a
// refused folder).
bool DeleteFolderFiles(const char* folder, const std::vector<std::string>& installed, bool* allDeleted = nullptr);

// True when this process may write what a procedure writes: the folder
// `folder` (or the nearest one along it that exists: a file is made there and
// removed at once) and, under HKEY_LOCAL_MACHINE, the product key and the
// uninstall key of `productName` (or the nearest keys above them that exist).
bool HasInstallRights(const std::string& folder, const std::string& productName);
// The version text of the "Version" value: its "Version=" prefix dropped.
std::string StoredVersionText(const std::string& stored);

void InstallationProcedure(TInstallerSide& window);
void UninstallationProcedure(TInstallerSide& window);

}  // namespace install
