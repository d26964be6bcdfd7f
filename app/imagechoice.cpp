// The "Disquettes" menu's choice of drive A: or a folder of floppy images, its registry value and the drive it sets.
#include "app/imagechoice.h"

#include <memory>

#include "console/console.h"
#include "floppyimg/provider.h"
#include "history/history.h"
#include "platform/drivea.h"
#include "platform/file.h"
#include "shell/filesdrop.h"
#include "texts/app.h"
#include "util/registry.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/menus.h"

using namespace console;

namespace imagechoice {

namespace {

// Switches the floppy work between drive A: and a folder of images by setting or removing the
// drive's provider. One folder string, empty for drive A:, is shared by all callers. Install
// restores the kept choice at start-up and wires the menu; a click goes through Use, which sets
// the drive, reports it and stores it.
std::string& InUse() {
  static std::string folder;
  return folder;
}

// Sets the drive without a word: the folder of images, or drive A:.
void SetDrive(const std::string& folder) {
  InUse() = folder;
  if (folder.empty())
    kv::SetDriveAProvider(nullptr);
  else
    kv::SetDriveAProvider(std::make_shared<floppyimg::ImageFolderProvider>(folder, floppyimg::Format::k1440));
}

}  // namespace

const std::string& Folder() { return InUse(); }

void Use(const std::string& folder, TRegistry& registry) {
  SetDrive(folder);
  if (folder.empty())
    ConsoleOut.Print(texts::kAppUsingDriveA);
  else
    ConsoleOut.Print(texts::kAppUsingImages, folder.c_str());
  // The drive is already switched here, so a key that does not open loses only the choice for the
  // next start.
  if (!registry.OpenKey(history::kKey, true)) return;
  if (folder.empty())
    registry.DeleteValue(kValueName);
  else
    registry.WriteString(kValueName, folder);
  registry.CloseKey();
}

void Install(TForm* owner, TMenuItem* menu, TRegistry& registry) {
  TMenuItem* images = menu->Add(texts::kAppMenuUseImages);
  TMenuItem* driveA = menu->Add(texts::kAppMenuUseDriveA);
  // Both handlers hold the registry by reference, so it must outlive the menu's clicks.
  images->OnClick = [owner, &registry](TObject*) {
    char path[300] = "";
    if (BrowseForFolder(owner, texts::kAppImagesBrowseTitle, path, nullptr) && path[0]) Use(path, registry);
  };
  driveA->OnClick = [&registry](TObject*) { Use(std::string(), registry); };
  std::string kept;
  if (registry.OpenKey(history::kKey, false)) {
    bool ok = false;
    kept = registry.ReadString(kValueName, &ok);
    if (!ok) kept.clear();
    registry.CloseKey();
  }
  if (kept.empty()) return;
  // A kept folder that is gone leaves the drive as it was, and its registry value stays for a
  // later start.
  if (!kv::IsDirectory(kept.c_str())) {
    ConsoleOut.PrintColor(kColorRed, texts::kAppImagesFolderMissing, kept.c_str());
    return;
  }
  // SetDrive rather than Use: the choice just read needs no writing back.
  SetDrive(kept);
  ConsoleOut.Print(texts::kAppUsingImages, kept.c_str());
}

void NewFlow() {
  // With drive A: there is no provider, and nothing to empty.
  if (kv::DriveAProvider* images = kv::CurrentDriveAProvider()) images->NewFlow();
}

}  // namespace imagechoice
