// The file drop receiver on the real WM_DROPFILES path, and the folder picker on the shell's folder dialog.
#include "shell/filesdrop.h"

#include <shellapi.h>

#include <cstdlib>

#include "vcl/win32/forms.h"

TFilesDrop::TFilesDrop(TComponent* owner) : TComponent(owner), Files_(new TStringList) {}

TFilesDrop::~TFilesDrop() {
  DestroyControl();
  SetEnabled(false);
  DropControl_ = nullptr;
  delete Files_;
}

void TFilesDrop::SetParentControl(TWinControl* control) {
  if (control == DropControl_) return;
  if (DropControl_) {
    DestroyControl();
    SetEnabled(false);
    DropControl_ = nullptr;
    FHandle_ = nullptr;
  }
  if (control) {
    DropControl_ = control;
    InitControl();
    SetEnabled(true);
  }
}

void TFilesDrop::SetEnabled(bool enabled) {
  if (!DropControl_) return;
  EnableDrop_ = enabled;
  if (FHandle_) DragAcceptFiles(FHandle_, enabled ? TRUE : FALSE);
}

void TFilesDrop::InitControl() {
  FHandle_ = DropControl_->Handle();
  FNewWndProc_ = MakeObjectInstance([this](TMessage& m) { WndProc(m); });
  if (!FNewWndProc_ || !FHandle_) {
    // No instance could be made: the window keeps its own procedure and takes no drops.
    FreeObjectInstance(FNewWndProc_);
    FNewWndProc_ = nullptr;
    FHandle_ = nullptr;
    return;
  }
  FOldWndProc_ = reinterpret_cast<WNDPROC>(GetWindowLongA(FHandle_, GWL_WNDPROC));
  SetWindowLongA(FHandle_, GWL_WNDPROC, reinterpret_cast<LONG>(FNewWndProc_));
}

void TFilesDrop::DestroyControl() {
  if (!FHandle_) return;
  SetWindowLongA(FHandle_, GWL_WNDPROC, reinterpret_cast<LONG>(FOldWndProc_));
  FreeObjectInstance(FNewWndProc_);
  FNewWndProc_ = nullptr;
}

void TFilesDrop::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    DropFiles(reinterpret_cast<HDROP>(Message.WParam));
    Message.Result = 0;
    return;
  }
  Message.Result = CallWindowProcA(FOldWndProc_, FHandle_, Message.Msg, Message.WParam, Message.LParam);
}

void TFilesDrop::DropFiles(HDROP drop) {
  UINT capacity = 128;
  char* name = static_cast<char*>(std::malloc(capacity + 1));
  Files_->Clear();
  FileCount_ = static_cast<int>(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
  DragQueryPoint(drop, &FDropPoint_);
  for (int i = 0; i < FileCount_ && name; ++i) {
    UINT size = DragQueryFileA(drop, static_cast<UINT>(i), nullptr, 0) + 1;
    if (size > capacity) {
      // A longer path: a buffer that holds it whole.
      capacity = size;
      std::free(name);
      name = static_cast<char*>(std::malloc(capacity + 1));
      if (!name) break;
    }
    UINT n = DragQueryFileA(drop, static_cast<UINT>(i), name, capacity);
    name[n < capacity ? n : capacity] = '\0';
    Files_->Add(name);
  }
  std::free(name);
  DragFinish(drop);
  if (OnDrop) OnDrop(this);
}

LPITEMIDLIST PathToIdList(const char* path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0) {
    desktop->Release();
    return nullptr;
  }
  LPITEMIDLIST list = nullptr;
  ULONG eaten = 0;
  HWND owner = Application ? Application->Handle() : nullptr;
  if (FAILED(desktop->ParseDisplayName(owner, nullptr, wide, &eaten, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

bool BrowseForFolder(TWinControl* owner, const char* title, char* path, const char* root) {
  BROWSEINFOA info{};
  char displayName[500] = "";
  info.hwndOwner = owner ? owner->Handle() : nullptr;
  info.pidlRoot = root ? PathToIdList(root) : nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = 0;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  bool result = chosen != nullptr;
  if (chosen) SHGetPathFromIDListA(chosen, path);
  if (chosen) CoTaskMemFree(chosen);
  if (info.pidlRoot) CoTaskMemFree(const_cast<LPITEMIDLIST>(info.pidlRoot));
  return result;
}
