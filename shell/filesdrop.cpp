// The file drop receiver on the real WM_DROPFILES path, and the folder picker on the shell's folder dialog.
#include "shell/filesdrop.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>

#include "vcl/win32/boundary.h"
#include "vcl/win32/forms.h"

TFilesDrop::TFilesDrop(TComponent* owner) : TComponent(owner), files_(new TStringList) {}

TFilesDrop::~TFilesDrop() {
  DestroyControl();
  SetEnabled(false);
  dropControl_ = nullptr;
  delete files_;
}

void TFilesDrop::SetParentControl(TWinControl* control) {
  if (control == dropControl_) return;
  if (dropControl_) {
    DestroyControl();
    SetEnabled(false);
    dropControl_ = nullptr;
    handle_ = nullptr;
  }
  if (control) {
    dropControl_ = control;
    InitControl();
    SetEnabled(true);
  }
}

void TFilesDrop::SetEnabled(bool enabled) {
  if (!dropControl_) return;
  enableDrop_ = enabled;
  if (handle_) DragAcceptFiles(handle_, enabled ? TRUE : FALSE);
}

void TFilesDrop::InitControl() {
  HWND h = dropControl_->Handle();
  // A window that cannot be subclassed keeps its own procedure and takes no drops.
  if (h && SetWindowSubclass(h, DropProc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this)))
    handle_ = h;
}

void TFilesDrop::DestroyControl() {
  if (!handle_) return;
  RemoveWindowSubclass(handle_, DropProc, reinterpret_cast<UINT_PTR>(this));
}

LRESULT CALLBACK TFilesDrop::DropProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR ref) {
  auto* self = reinterpret_cast<TFilesDrop*>(ref);
  switch (msg) {
    case WM_DROPFILES:
      return CatchAtBoundary([&] {
        self->DropFiles(reinterpret_cast<HDROP>(wParam));
        return LRESULT{0};
      });
    case WM_NCDESTROY:
      // The window goes before the receiver: nothing is left to unhook later.
      RemoveWindowSubclass(h, DropProc, id);
      self->handle_ = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(h, msg, wParam, lParam);
}

void TFilesDrop::DropFiles(HDROP drop) {
  UINT capacity = 128;
  char* name = static_cast<char*>(std::malloc(capacity + 1));
  files_->Clear();
  fileCount_ = static_cast<int>(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
  DragQueryPoint(drop, &dropPoint_);
  for (int i = 0; i < fileCount_ && name; ++i) {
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
    files_->Add(name);
  }
  std::free(name);
  DragFinish(drop);
  if (OnDrop) OnDrop(this);
}

kv::CoTaskPtr<ITEMIDLIST> PathToIdList(const char* path) {
  kv::CoTaskPtr<ITEMIDLIST> list;
  kv::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.Put())) || !desktop) return list;
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0) return list;
  ULONG eaten = 0;
  HWND owner = Application ? Application->Handle() : nullptr;
  if (FAILED(desktop->ParseDisplayName(owner, nullptr, wide, &eaten, list.Put(), nullptr))) list.Reset();
  return list;
}

bool BrowseForFolder(TWinControl* owner, const char* title, char* path, const char* root) {
  kv::CoTaskPtr<ITEMIDLIST> rootList;
  if (root) rootList = PathToIdList(root);
  BROWSEINFOA info{};
  char displayName[500] = "";
  info.hwndOwner = owner ? owner->Handle() : nullptr;
  info.pidlRoot = rootList.Get();
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = 0;
  kv::CoTaskPtr<ITEMIDLIST> chosen(SHBrowseForFolderA(&info));
  if (!chosen) return false;
  SHGetPathFromIDListA(chosen.Get(), path);
  return true;
}
