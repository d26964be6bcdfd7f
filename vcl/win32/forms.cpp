// Forms and the application object: placing and showing top-level windows, the message loop, help, errors.
#include "vcl/win32/forms.h"

#include <commctrl.h>
#include <htmlhelp.h>
#include <ole2.h>

#include <atomic>
#include <string>

#include "platform/msgbox.h"
#include "texts/app.h"
#include "util/synchronize.h"
#include "vcl/win32/boundary.h"
#include "vcl/win32/wtext.h"

// ---- TForm ----

namespace {
// Puts top-level windows on the screen and runs the message loop that drives them. A form makes
// its window in its constructor; changes of client size, border, menu or scale go through
// FitClient, which turns the wanted client size into a window size and then calls Place.
// HandleMessage fetches a message and Dispatch offers it to the form as a dialog key before normal
// dispatch. The application's own window receives a wake message that runs calls queued for the
// main thread. Closing the main form terminates the application, which ends Run.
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
// The bits that belong to the border: SetBorderStyle clears these before setting new ones, so
// WS_CLIPCHILDREN, WS_VISIBLE and other bits survive the change.
constexpr DWORD kBorderMask = WS_OVERLAPPEDWINDOW | WS_POPUP;
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr) {
  SetHost(this);
  color_ = clBtnFace;
  HWND ownerWindow = nullptr;
  // The first form made by CreateForm finds no main form, because mainForm_ is set only after the
  // constructor returns, so it passes no owner window.
  if (Application && Application->MainForm()) ownerWindow = Application->MainForm()->Handle();
  CreateHandle(OwnClass("KelvaneForm", reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)),
               BorderStyleBits(border_) | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, true, ownerWindow);
}

TForm::~TForm() {
  // A deleted main form must not stay registered: the help code and the constructors of other
  // forms call Handle() on it.
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  MarkFormGone();
}

void TForm::MarkFormGone() {
  // The controls are deleted after this form's own part is gone.
  ForgetHost();
  defaultButton_ = nullptr;
  cancelButton_ = nullptr;
  OnShow = nullptr;
  OnClose = nullptr;
}

// Does nothing until a client size is set, as both numbers start at 0.
void TForm::FitClient() {
  if (clientWidth_ <= 0 || clientHeight_ <= 0) return;
  DWORD style = static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE));
  RECT r{0, 0, clientWidth_, clientHeight_};
  // Grows the rectangle outwards from the client area, so left and top turn negative. With a frame
  // of 8 pixels at each side, a client width of 400 gives -8 to 408, so w is 416.
  AdjustWindowRectEx(&r, style, menu_ ? TRUE : FALSE, ex);
  int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(Handle(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps on two lines takes more room than the sum above.
  RECT c;
  GetClientRect(Handle(), &c);
  // The shortfall is added to the first result: if 300 was wanted and a wrapped menu leaves 280,
  // the height becomes h + 20.
  if (c.bottom != clientHeight_ || c.right != clientWidth_)
    SetWindowPos(Handle(), nullptr, 0, 0, w + clientWidth_ - c.right, h + clientHeight_ - c.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A centred form's corner depends on its size, so it is placed again after each fit.
  Place();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  FitClient();
}

// Only stored here; WM_GETMINMAXINFO applies it when the window is next sized.
void TForm::SetMinClientSize(int width, int height) {
  minClientWidth_ = width;
  minClientHeight_ = height;
}

void TForm::Place() {
  if (position_ == poDesigned) return;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The work area leaves out the taskbar. If the call fails, the whole primary screen set above
  // stays in use, as it does for poDesktopCenter.
  if (position_ == poScreenCenter) SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT w;
  GetWindowRect(Handle(), &w);
  int width = w.right - w.left, height = w.bottom - w.top;
  // In an area 1040 high from 0, a form of 600 gets y = 220. One of 1100 would get -30, which is
  // raised to 0 below so that its caption stays on the screen.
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
  LONG s = GetWindowLongW(Handle(), GWL_STYLE);
  s = (s & ~static_cast<LONG>(kBorderMask)) | static_cast<LONG>(BorderStyleBits(style));
  SetWindowLongW(Handle(), GWL_STYLE, s);
  LONG ex = GetWindowLongW(Handle(), GWL_EXSTYLE);
  if (style == bsDialog)
    ex |= WS_EX_DLGMODALFRAME;
  else
    ex &= ~static_cast<LONG>(WS_EX_DLGMODALFRAME);
  SetWindowLongW(Handle(), GWL_EXSTYLE, ex);
  // Windows keeps using the old frame until SWP_FRAMECHANGED makes it work the frame out again.
  // This must come before FitClient, which measures the client area.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  FitClient();
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  ::SetMenu(Handle(), menu ? menu->Handle() : nullptr);
  if (menu) menu->AttachTo(Handle());
  // A menu bar takes its height from the client area, so the window is resized to give it back.
  FitClient();
}

int TForm::ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// From 96 to 120 pixels per inch, a width of 400 becomes 500. A size of 0 stays 0, so "not set"
// and "no limit" survive scaling. The stored sizes change before FitClient uses them.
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
  // Scaling comes before OnShow, so the handler sees the final sizes. The flag is set first, so a
  // nested call cannot scale twice.
  if (scaled_ && !scaledDone_) {
    scaledDone_ = true;
    ScaleBy(ScreenDpi(), 96);
  }
  // OnShow is raised only on the change from hidden to visible; showing an open form just brings
  // it forward.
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
  // Without a handler the form is hidden, not deleted, so it can be shown again.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  Hide();
  if (Application && Application->MainForm() == this) Application->Terminate();
}

HWND TForm::TooltipHandle() {
  // The form's window owns the tooltip and Windows destroys it along with that window, so a stored
  // handle may be stale and is checked before use.
  if (!tooltip_ || !IsWindow(tooltip_)) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // Setting a maximum width also lets a long hint wrap onto several lines, here at 400 pixels.
    if (tooltip_) SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  return tooltip_;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      // Menu choices arrive with lParam 0, as do Enter and Escape when IsDialogMessageW turns them
      // into IDOK and IDCANCEL and no control has that number. They are resolved here by number; a
      // message from a known control goes on to TWinControl.
      if (lParam == 0 || (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
        if (!child) {
          int id = LOWORD(wParam);
          // Menu numbers start at 1000, so they cannot clash with IDOK (1) or IDCANCEL (2).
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
      // IsDialogMessageW asks this on Enter and looks the number up among the form's direct
      // children. For a default button deeper down the answer is 0, so Enter arrives as IDOK and
      // WM_COMMAND clicks the button.
      if (defaultButton_ && defaultButton_->Enabled() && GetParent(defaultButton_->Handle()) == Handle())
        return MAKELRESULT(GetDlgCtrlID(defaultButton_->Handle()), DC_HASDEFID);
      return 0;
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(Handle(), f)) lastFocus_ = f;
        break;
      }
      // The base class handles the activation first, so the test below sees where the focus ended
      // up.
      LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
      HWND f = GetFocus();
      // A nonzero high word means the window is minimized, and the focus is left alone. IsChild is
      // false for the form itself, so focus on the bare form also moves to a control.
      if (!HIWORD(wParam) && !(f && IsChild(Handle(), f))) {
        HWND target = nullptr;
        // The remembered control may since have been destroyed, hidden or disabled; then the first
        // Tab stop is used.
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_) &&
            IsWindowEnabled(lastFocus_))
          target = lastFocus_;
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
        // Frame size is window minus client: with a window of 416, a client area of 400 and a
        // minimum of 300, the limit is 316.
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
// Atomic because Wake may read it on the thread that queues a call while the main thread sets or
// clears it.
std::atomic<HWND> g_wakeWindow{nullptr};
}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // Waking is switched off before the window goes, so no call is posted to a dead handle. Forms go
  // before COM is shut down, as they may still use it.
  SetMainThreadWakeup(nullptr);
  g_wakeWindow.store(nullptr);
  DestroyForms();
  if (handle_) DestroyWindow(handle_);
  if (oleStarted_) OleUninitialize();
}

// Looked up at run time, so a user32.dll without the function does not stop the program from
// loading.
void TApplication::DeclareDpiAware() {
  using AwareFn = BOOL(WINAPI*)();
  if (HMODULE user = GetModuleHandleA("user32.dll"))
    if (auto aware = reinterpret_cast<AwareFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware"))))
      aware();
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  // SUCCEEDED also accepts S_FALSE (already initialized), which needs its own OleUninitialize. The
  // flag keeps the two calls paired.
  if (!oleStarted_) oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
  Handle();
}

HWND TApplication::Handle() {
  if (!handle_) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = WndProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"KelvaneApplication";
      wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
      RegisterClassExW(&wc);
      registered = true;
    }
    handle_ = CreateWindowExW(0, L"KelvaneApplication", kv::WideFromText(title_).c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (handle_) {
      // The handle is stored before Wake is installed, since Wake does nothing while it is null.
      g_wakeWindow.store(handle_);
      SetMainThreadWakeup(Wake);
      // Calls queued before the window was there.
      Wake();
    }
  }
  return handle_;
}

void TApplication::Wake() {
  if (HWND h = g_wakeWindow.load()) PostMessageW(h, kWakeMessage, 0, 0);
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
  return DefWindowProcW(h, msg, wParam, lParam);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (handle_) vcl::SetWindowText(handle_, title_);
}

void TApplication::Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // When IsDialogMessageW returns true it has already handled the message; dispatching again would
  // deliver it twice. The cast limits this to windows whose root is a TForm.
  if (root && dynamic_cast<TForm*>(TWinControl::FromHandle(root)) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool TApplication::HandleMessage(int* exitCode) {
  Handle();  // the window that queued calls wake
  MSG msg;
  BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  // GetMessageW returns 0 for WM_QUIT and -1 on failure. Both end the loop, but only WM_QUIT
  // carries an exit code; a failure reports 0.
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
  // The flag keeps repeated calls from posting a second WM_QUIT.
  if (!terminated_) PostQuitMessage(0);
  terminated_ = true;
}

void TApplication::DestroyForms() {
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
  // Help windows are closed while their owner window still exists, and only if the help module was
  // ever loaded.
  if (helpModule_) {
    auto help = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(helpModule_, "HtmlHelpW")));
    if (help) help(nullptr, nullptr, HH_CLOSE_ALL, 0);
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
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
  if (!helpModule_) helpModule_ = LoadLibraryW(L"hhctrl.ocx");
  if (!helpModule_) return false;
  auto help = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(helpModule_, "HtmlHelpW")));
  if (!help) return false;
  // A bare file name is looked for beside the executable first (whatever the folder's name).
  std::wstring file = kv::WideFromText(helpFile_);
  if (file.find_first_of(L"\\/:") == std::wstring::npos) {
    std::wstring exe(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &exe[0], static_cast<DWORD>(exe.size()));
    // A result that fills the buffer means a cut-off path. It is emptied, no slash is found, and
    // the bare name is used.
    exe.resize(n < exe.size() ? n : 0);
    size_t slash = exe.find_last_of(L'\\');
    if (slash != std::wstring::npos) {
      std::wstring beside = exe.substr(0, slash + 1) + file;
      if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) file = beside;
    }
  }
  HWND owner = mainForm_ ? mainForm_->Handle() : Handle();
  HWND shown = nullptr;
  if (command == kHelpContext) {
    DWORD_PTR context = static_cast<DWORD_PTR>(data);
    if (!context && mainForm_) context = static_cast<DWORD_PTR>(mainForm_->HelpContext());
    if (context) shown = help(owner, file.c_str(), HH_HELP_CONTEXT, context);
  }
  // Opens the file's default page when the command is not kHelpContext, when no context number is
  // known, or when the topic did not open.
  if (!shown) shown = help(owner, file.c_str(), HH_DISPLAY_TOPIC, 0);
  return shown != nullptr;
}

void ReportHandlerException(const char* message) {
  if (Application)
    Application->ShowException(message && *message ? message : texts::kAppUnexpectedError);
  else
    kv::ShowMessageBox(message && *message ? message : texts::kAppUnexpectedError, "", kv::kMbIconError | kv::kMbOk);
}

void TApplication::ShowException(const char* message) {
  kv::ShowMessageBox(message, title_.c_str(), kv::kMbIconError | kv::kMbOk);
}

int TApplication::MessageBox(const char* text, const char* caption, unsigned flags) {
  return kv::ShowMessageBox(text, caption ? caption : title_.c_str(), flags);
}
