// The file drop receiver on the real WM_DROPFILES path, and the folder picker on the shell's folder dialog.
#include "shell/filesdrop.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "platform/text.h"
#include "vcl/win32/boundary.h"
#include "vcl/win32/forms.h"

// Receives files dropped on a control by hooking its window, and runs the shell's folder dialog.
// SetParentControl hooks the window and turns drops on; DropProc then passes each drop to
// DropFiles, which fills the list and raises OnDrop. handle_ is set only while there is a hooked
// window, and the detaching steps rely on it. The folder functions stand apart: they convert
// between the program's strings and wide ones around the shell calls.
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
    // The order matters: SetEnabled does nothing once dropControl_ is null and cannot reach the
    // window once handle_ is null, so both are cleared last.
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
        // The message is fully handled here and is not passed on, since DropFiles releases the
        // drop handle.
        self->DropFiles(reinterpret_cast<HDROP>(wParam));
        return LRESULT{0};
      });
    case WM_NCDESTROY:
      // The window goes before the receiver: nothing is left to unhook later.
      RemoveWindowSubclass(h, DropProc, id);
      self->handle_ = nullptr;
      // Only the hook ends here; the message still goes on to the rest of the chain below, which
      // needs it for its own cleanup.
      break;
    default:
      break;
  }
  return DefSubclassProc(h, msg, wParam, lParam);
}

void TFilesDrop::DropFiles(HDROP drop) {
  // The Unicode names of the drop, as the program's strings hold them (platform/text.h).
  std::wstring name;
  files_->Clear();
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  fileCount_ = static_cast<int>(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  DragQueryPoint(drop, &dropPoint_);
  for (int i = 0; i < fileCount_; ++i) {
    UINT size = DragQueryFileW(drop, static_cast<UINT>(i), nullptr, 0);
    // The size reported leaves out the terminating null, so one more character is needed. For
    // C:\a.txt it is 8: the buffer gets 9 and is cut back to 8 after the call.
    name.assign(size + 1, L'\0');
    UINT n = DragQueryFileW(drop, static_cast<UINT>(i), &name[0], size + 1);
    name.resize(n < size ? n : size);
    files_->Add(kv::TextFromWide(name));
  }
  // The handle is released before the event, so a handler works from Files, FileCount and
  // DropPoint alone.
  DragFinish(drop);
  if (OnDrop) OnDrop(this);
}

kv::CoTaskPtr<ITEMIDLIST> PathToIdList(const char* path) {
  kv::CoTaskPtr<ITEMIDLIST> list;
  kv::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.Put())) || !desktop) return list;
  std::wstring wide = kv::WideFromText(path ? path : "");
  ULONG eaten = 0;
  HWND owner = Application ? Application->Handle() : nullptr;
  // ParseDisplayName takes a writable string, hence &wide[0] rather than c_str().
  if (FAILED(desktop->ParseDisplayName(owner, nullptr, &wide[0], &eaten, list.Put(), nullptr))) list.Reset();
  return list;
}

bool BrowseForFolder(TWinControl* owner, const char* title, std::string& path, const char* root) {
  path.clear();
  kv::CoTaskPtr<ITEMIDLIST> rootList;
  if (root) rootList = PathToIdList(root);
  BROWSEINFOW info{};
  wchar_t displayName[MAX_PATH + 1] = L"";
  std::wstring wideTitle = kv::WideFromText(title ? title : "");
  info.hwndOwner = owner ? owner->Handle() : nullptr;
  // info holds bare pointers, so rootList, wideTitle and displayName must live until the dialog
  // returns.
  info.pidlRoot = rootList.Get();
  info.pszDisplayName = displayName;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = 0;
  kv::CoTaskPtr<ITEMIDLIST> chosen(SHBrowseForFolderW(&info));
  if (!chosen) return false;
  wchar_t wide[MAX_PATH + 1] = L"";
  // A folder that is not in the file system, such as a virtual one, has no path: the result is
  // then true with path empty.
  if (SHGetPathFromIDListW(chosen.Get(), wide)) path = kv::TextFromWide(wide);
  return true;
}

bool BrowseForFolder(TWinControl* owner, const char* title, char* path, const char* root) {
  std::string chosen;
  bool confirmed = BrowseForFolder(owner, title, chosen, root);
  // A folder whose name (in UTF-8) takes more bytes than the buffer holds is given as none.
  if (chosen.size() >= MAX_PATH) chosen.clear();
  chosen.copy(path, chosen.size());
  path[chosen.size()] = '\0';
  return confirmed;
}
