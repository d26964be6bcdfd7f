// The file drop receiver and the folder picker: files dropped from the file manager onto a control, a folder chosen in
// the shell's dialog.
#pragma once
#include <windows.h>

#include <shlobj.h>

#include "platform/win32/com.h"
#include "util/strings.h"
#include "vcl/win32/classes.h"
#include "vcl/win32/controls.h"

// Subclasses the window of the control named by DropControl (the common
// controls' subclassing, itself as reference data), tells the shell that the
// window accepts dropped files, and on each drop fills
// Files with the full paths (in the order the drop gives them) before it
// raises OnDrop with itself as sender. Reports nothing; failures of the
// window calls are ignored.
class TFilesDrop : public TComponent {
 public:
  explicit TFilesDrop(TComponent* owner);
  // Detaches, then frees Files.
  ~TFilesDrop() override;

  TStrings* Files() { return files_; }
  int FileCount() const { return fileCount_; }
  bool EnableDrop() const { return enableDrop_; }
  TWinControl* DropControl() const { return dropControl_; }
  POINT DropPoint() const { return dropPoint_; }
  // The window the receiver is hooked on: null when detached, or once that
  // window is destroyed.
  HWND Window() const { return handle_; }

  // Attaches to `control` (enabling drops), or detaches with null. The
  // control already attached: nothing changes.
  void SetParentControl(TWinControl* control);
  // While attached: whether the window accepts drops. Detached: no effect.
  void SetEnabled(bool enabled);

  TNotifyEvent OnDrop;

 private:
  void InitControl();
  void DestroyControl();
  static LRESULT CALLBACK DropProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR ref);
  void DropFiles(HDROP drop);

  TStringList* files_;
  int fileCount_ = 0;
  bool enableDrop_ = false;
  HWND handle_ = nullptr;
  POINT dropPoint_{0, 0};
  TWinControl* dropControl_ = nullptr;
};

// Lets the user choose a folder in the shell's dialog, owned by `owner`'s
// window, with `title` above the tree and the tree rooted at `root` (null:
// the desktop; a root that cannot be parsed also gives the desktop). True
// when a folder was confirmed: `path` (at least MAX_PATH bytes) then holds
// its path. False when the dialog was cancelled or closed.
bool BrowseForFolder(TWinControl* owner, const char* title, char* path, const char* root);
// The same, the path of any length (a folder named outside the 8-bit code
// page is given in UTF-8, platform/text.h); empty when the shell has no path
// for the folder chosen.
bool BrowseForFolder(TWinControl* owner, const char* title, std::string& path, const char* root);

// The shell's item list for a folder path, or null when the path cannot be
// turned into one.
kv::CoTaskPtr<ITEMIDLIST> PathToIdList(const char* path);
