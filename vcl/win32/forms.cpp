// Forms and the application object: placing and showing top-level windows, the message loop, help, errors.
#include "vcl/win32/forms.h"

#include <commctrl.h>
#include <ole2.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "util/synchronize.h"
#include "vcl/win32/boundary.h"

// ---- TForm ----

namespace {
DWORD BorderStyleBits(TFormBorderStyle b) {
  switch (b) {
    case bsDialog:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    case bsSingleBorder:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    default:
      return WS_OVERLAPPEDWINDOW;
  }
}
constexpr DWORD kBorderMask = WS_OVERLAPPEDWINDOW | WS_POPUP;
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr) {
  color_ = clBtnFace;
  HWND ownerWindow = nullptr;
  if (Application && Application->MainForm()) ownerWindow = Application->MainForm()->Handle();
  CreateHandle(OwnClass("KelvaneForm", reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)),
               BorderStyleBits(border_) | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, true, ownerWindow);
}

TForm::~TForm() {
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  MarkFormGone();
}

void TForm::MarkFormGone() {
  defaultButton_ = nullptr;
  cancelButton_ = nullptr;
  activeControl_ = nullptr;
  OnShow = nullptr;
  OnClose = nullptr;
}

void TForm::FitClient() {
  if (clientWidth_ <= 0 || clientHeight_ <= 0) return;
  DWORD style = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE));
  RECT r{0, 0, clientWidth_, clientHeight_};
  AdjustWindowRectEx(&r, style, menu_ ? TRUE : FALSE, ex);
  int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(Handle(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps on two lines takes more room than the sum above.
  RECT c;
  GetClientRect(Handle(), &c);
  if (c.bottom != clientHeight_ || c.right != clientWidth_)
    SetWindowPos(Handle(), nullptr, 0, 0, w + clientWidth_ - c.right, h + clientHeight_ - c.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Place();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  FitClient();
}

void TForm::SetMinClientSize(int width, int height) {
  minClientWidth_ = width;
  minClientHeight_ = height;
}

void TForm::Place() {
  if (position_ == poDesigned) return;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (position_ == poScreenCenter) SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT w;
  GetWindowRect(Handle(), &w);
  int width = w.right - w.left, height = w.bottom - w.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(Handle(), nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetPosition(TPosition position) {
  position_ = position;
  Place();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  border_ = style;
  LONG s = GetWindowLongA(Handle(), GWL_STYLE);
  s = (s & ~static_cast<LONG>(kBorderMask)) | static_cast<LONG>(BorderStyleBits(style));
  SetWindowLongA(Handle(), GWL_STYLE, s);
  LONG ex = GetWindowLongA(Handle(), GWL_EXSTYLE);
  if (style == bsDialog)
    ex |= WS_EX_DLGMODALFRAME;
  else
    ex &= ~static_cast<LONG>(WS_EX_DLGMODALFRAME);
  SetWindowLongA(Handle(), GWL_EXSTYLE, ex);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  FitClient();
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  ::SetMenu(Handle(), menu ? menu->Handle() : nullptr);
  if (menu) menu->AttachTo(Handle());
  FitClient();
}

int TForm::ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void TForm::ScaleBy(int m, int d) {
  if (m == d || d <= 0) return;
  clientWidth_ = MulDiv(clientWidth_, m, d);
  clientHeight_ = MulDiv(clientHeight_, m, d);
  minClientWidth_ = MulDiv(minClientWidth_, m, d);
  minClientHeight_ = MulDiv(minClientHeight_, m, d);
  TWinControl::ScaleBy(m, d);
  FitClient();
  Realign();
}

void TForm::SetVisible(bool visible) {
  if (!visible) {
    ShowWindow(Handle(), SW_HIDE);
    return;
  }
  if (scaled_ && !scaledDone_) {
    scaledDone_ = true;
    ScaleBy(ScreenDpi(), 96);
  }
  if (!Visible()) {
    if (OnShow) OnShow(this);
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
  }
  // Shown again while open: in front of the other windows.
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Handle());
}

void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (inModal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  Hide();
  if (Application && Application->MainForm() == this) Application->Terminate();
}

int TForm::ShowModal() {
  std::vector<HWND> disabled;
  if (Application) {
    for (int i = 0; i < Application->ComponentCount(); ++i) {
      auto* f = dynamic_cast<TForm*>(Application->Component(i));
      if (f && f != this && f->Handle() && IsWindowEnabled(f->Handle())) {
        EnableWindow(f->Handle(), FALSE);
        disabled.push_back(f->Handle());
      }
    }
  }
  inModal_ = true;
  modalResult_ = mrNone;
  Show();
  while (modalResult_ == mrNone) {
    if (!Visible()) {
      modalResult_ = mrCancel;
      break;
    }
    int exitCode = 0;
    if (!Application->HandleMessage(&exitCode)) {
      // The program ends: the outer loop sees the quit message too.
      PostQuitMessage(exitCode);
      modalResult_ = mrCancel;
      break;
    }
  }
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  Hide();
  inModal_ = false;
  return modalResult_;
}

HWND TForm::TooltipHandle() {
  if (!tooltip_ || !IsWindow(tooltip_)) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (tooltip_) SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  return tooltip_;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      if (lParam == 0 || (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
        if (!child) {
          int id = LOWORD(wParam);
          if (TMenuItem* item = TMenuItem::FromCommand(id)) {
            item->Click();
          } else if (id == IDCANCEL && cancelButton_ && cancelButton_->Enabled()) {
            cancelButton_->Click();
          } else if (id == IDOK && defaultButton_ && defaultButton_->Enabled()) {
            defaultButton_->Click();
          }
          return 0;
        }
      }
      break;
    case DM_GETDEFID:
      if (defaultButton_ && defaultButton_->Enabled() && GetParent(defaultButton_->Handle()) == Handle())
        return MAKELRESULT(GetDlgCtrlID(defaultButton_->Handle()), DC_HASDEFID);
      return 0;
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(Handle(), f)) lastFocus_ = f;
        break;
      }
      LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
      HWND f = GetFocus();
      if (!HIWORD(wParam) && !(f && IsChild(Handle(), f))) {
        HWND target = nullptr;
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_) &&
            IsWindowEnabled(lastFocus_))
          target = lastFocus_;
        else if (activeControl_ && activeControl_->Visible() && activeControl_->Enabled())
          target = activeControl_->Handle();
        else
          target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
        if (target) ::SetFocus(target);
      }
      return r;
    }
    case WM_HELP:
      if (helpContext_ && Application) Application->HelpContext(helpContext_);
      return TRUE;
    case WM_GETMINMAXINFO:
      if (minClientWidth_ > 0 || minClientHeight_ > 0) {
        // The frame as it is now (a menu bar may wrap) around the smallest client area.
        RECT w, c;
        GetWindowRect(Handle(), &w);
        GetClientRect(Handle(), &c);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = minClientWidth_ + (w.right - w.left) - c.right;
        info->ptMinTrackSize.y = minClientHeight_ + (w.bottom - w.top) - c.bottom;
        return 0;
      }
      break;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}

// ---- TApplication ----

static TApplication g_application;
TApplication* Application = &g_application;

namespace {
// Posted to the application's window when a call is queued for the main thread.
constexpr UINT kWakeMessage = WM_APP + 0x3F00;
std::atomic<HWND> g_wakeWindow{nullptr};
}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  SetMainThreadWakeup(nullptr);
  g_wakeWindow.store(nullptr);
  DestroyForms();
  if (handle_) DestroyWindow(handle_);
  if (oleStarted_) OleUninitialize();
}

void TApplication::DeclareDpiAware() {
  using AwareFn = BOOL(WINAPI*)();
  if (HMODULE user = GetModuleHandleA("user32.dll"))
    if (auto aware = reinterpret_cast<AwareFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware"))))
      aware();
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (!oleStarted_) oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
  Handle();
}

HWND TApplication::Handle() {
  if (!handle_) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = WndProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "KelvaneApplication";
      wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
      RegisterClassExA(&wc);
      registered = true;
    }
    handle_ = CreateWindowExA(0, "KelvaneApplication", title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (handle_) {
      g_wakeWindow.store(handle_);
      SetMainThreadWakeup(Wake);
      // Calls queued before the window was there.
      Wake();
    }
  }
  return handle_;
}

void TApplication::Wake() {
  if (HWND h = g_wakeWindow.load()) PostMessageA(h, kWakeMessage, 0, 0);
}

LRESULT CALLBACK TApplication::WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kWakeMessage) {
    // A queued call that throws shows the error box, and the loop goes on.
    return CatchAtBoundary([] {
      CheckSynchronize(0);
      return LRESULT{0};
    });
  }
  if (msg == WM_NCDESTROY && g_wakeWindow.load() == h) {
    SetMainThreadWakeup(nullptr);
    g_wakeWindow.store(nullptr);
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (handle_) SetWindowTextA(handle_, title_.c_str());
}

void TApplication::Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && dynamic_cast<TForm*>(TWinControl::FromHandle(root)) && IsDialogMessageA(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
  CheckSynchronize(0);
}

bool TApplication::HandleMessage(int* exitCode) {
  Handle();  // the window that queued calls wake
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    terminated_ = true;
    if (exitCode) *exitCode = got == 0 ? static_cast<int>(msg.wParam) : 0;
    return false;
  }
  Dispatch(msg);
  return true;
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  while (!terminated_ && HandleMessage()) {
  }
}

void TApplication::Terminate() {
  if (!terminated_) PostQuitMessage(0);
  terminated_ = true;
}

void TApplication::DestroyForms() {
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  if (helpModule_) {
    auto help = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(helpModule_, "HtmlHelpA")));
    if (help) help(nullptr, nullptr, 0x0012 /* HH_CLOSE_ALL */, 0);
  }
  DestroyComponents();
  mainForm_ = nullptr;
  OnHelp = nullptr;
}

bool TApplication::HelpCommand(int command, intptr_t data) {
  if (OnHelp) return OnHelp(command, data);
  return ShowHelpFile(command, data);
}

bool TApplication::ShowHelpFile(int command, intptr_t data) {
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  if (!helpModule_) helpModule_ = LoadLibraryA("hhctrl.ocx");
  if (!helpModule_) return false;
  auto help = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(helpModule_, "HtmlHelpA")));
  if (!help) return false;
  // A bare file name is looked for beside the executable first.
  std::string file = helpFile_;
  if (file.find_first_of("\\/:") == std::string::npos) {
    char exe[MAX_PATH + 1] = "";
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    exe[n < MAX_PATH ? n : MAX_PATH] = '\0';
    std::string dir(exe);
    size_t slash = dir.find_last_of('\\');
    if (slash != std::string::npos) {
      std::string beside = dir.substr(0, slash + 1) + file;
      if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) file = beside;
    }
  }
  HWND owner = mainForm_ ? mainForm_->Handle() : Handle();
  HWND shown = nullptr;
  if (command == kHelpContext) {
    DWORD_PTR context = static_cast<DWORD_PTR>(data);
    if (!context && mainForm_) context = static_cast<DWORD_PTR>(mainForm_->HelpContext());
    if (context) shown = help(owner, file.c_str(), 0x000F /* HH_HELP_CONTEXT */, context);
  }
  if (!shown) shown = help(owner, file.c_str(), 0x0000 /* HH_DISPLAY_TOPIC */, 0);
  return shown != nullptr;
}

void ReportHandlerException(const char* message) {
  if (Application)
    Application->ShowException(message && *message ? message : "Erreur inattendue");
  else
    kv::ShowMessageBox(message && *message ? message : "Erreur inattendue", "", kv::kMbIconError | kv::kMbOk);
}

void TApplication::ShowException(const char* message) {
  kv::ShowMessageBox(message, title_.c_str(), kv::kMbIconError | kv::kMbOk);
}

int TApplication::MessageBox(const char* text, const char* caption, unsigned flags) {
  return kv::ShowMessageBox(text, caption ? caption : title_.c_str(), flags);
}
