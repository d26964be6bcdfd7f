// Windowed controls: window making, the shared window procedure, reflection of child notifications, alignment, hints.
#include "vcl/win32/controls.h"

#include <commctrl.h>

#include <set>
#include <string>
#include <vector>

#include "vcl/win32/boundary.h"
#include "vcl/win32/wtext.h"

namespace {
// The controls are Unicode windows: every text goes through vcl/win32/wtext.h.
const wchar_t kProp[] = L"KelvaneControl";
// The one subclass of a control on its window.
constexpr UINT_PTR kSubclassId = 1;

// Ids run from 100 to 0x7FFF and then start again at 100: handing out 32767 makes next 32768,
// which resets it. They fit the 16 bits that WM_COMMAND has for an id. An id can therefore come up
// twice, but WndProc finds the child by its window handle, not by its id.
int NextControlId() {
  static int next = 100;
  int id = next++;
  if (next > 0x7FFF) next = 100;
  return id;
}
}  // namespace

// Messages sent before WM_NCCREATE find no property on the window and get the default handling.
// WM_NCCREATE brings the object in lpCreateParams; storing it in handle_ and in the property there
// lets this same message, and those after it, go through Dispatch while CreateWindowExW is still
// running.
LRESULT CALLBACK TWinControl::StdWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* c = FromHandle(h);
  if (!c && msg == WM_NCCREATE) {
    c = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (c) {
      c->handle_ = h;
      SetPropW(h, kProp, c);
    }
  }
  if (!c) return DefWindowProcW(h, msg, wParam, lParam);
  return c->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                           DWORD_PTR ref) {
  auto* c = reinterpret_cast<TWinControl*>(ref);
  // A window the object does not hold as its current one gets the default handling, so its
  // messages cannot act on the state of another window.
  if (h != c->handle_) return DefSubclassProc(h, msg, wParam, lParam);
  return c->Dispatch(msg, wParam, lParam);
}

// WM_NCDESTROY is handled before the destroying_ test, so the object gives up the window even when
// its own destructor is destroying it. Other messages skip WndProc once destroying_ is set,
// because the derived parts of the object may already be gone.
LRESULT TWinControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY) {
    // The handle is copied because handle_ is cleared before the last default call, which still
    // needs the window.
    HWND h = handle_;
    if (subclassed_) Unhook(h);
    RemovePropW(h, kProp);
    handle_ = nullptr;
    toolAdded_ = false;
    return subclassed_ ? DefSubclassProc(h, msg, wParam, lParam) : DefWindowProcW(h, msg, wParam, lParam);
  }
  if (destroying_) return DefaultProc(msg, wParam, lParam);
  // An exception must not unwind through the system code that called the window procedure, so
  // WndProc runs inside this wrapper.
  return CatchAtBoundary([&] { return WndProc(msg, wParam, lParam); });
}

bool TWinControl::Hook(HWND h) {
  if (!SetWindowSubclass(h, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
  handle_ = h;
  subclassed_ = true;
  SetPropW(h, kProp, this);
  return true;
}

void TWinControl::Unhook(HWND h) {
  RemoveWindowSubclass(h, SubclassProc, kSubclassId);
  RemovePropW(h, kProp);
}

// Font and host are copied once, here; a later change on the parent does not reach controls
// already made. No window exists yet: the constructor of the derived class makes it with
// CreateHandle.
TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {
  if (parent_) {
    font_ = parent_->font_;
    host_ = parent_->host_;
  }
}

// Runs down through the owned controls before the first of them is deleted. Focus changes and
// notifications caused by the teardown then find no handler to call, in this control or in those
// below it.
void TWinControl::MarkDestroying() {
  destroying_ = true;
  OnClick = nullptr;
  OnExit = nullptr;
  OnChange = nullptr;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(Component(i))) c->MarkDestroying();
}

void TWinControl::ForgetHost() {
  host_ = nullptr;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(Component(i))) c->ForgetHost();
}

// The children go first, while this window still exists as their parent. The tool is taken off the
// tooltip while handle_ is still valid, since the handle is what identifies it; an empty hint
// makes UpdateTool choose removal.
TWinControl::~TWinControl() {
  MarkDestroying();
  DestroyComponents();
  if (toolAdded_ && handle_) {
    hint_.clear();
    UpdateTool();
  }
  if (handle_) DestroyWindow(handle_);
}

TWinControl* TWinControl::FromHandle(HWND h) {
  if (!h) return nullptr;
  return static_cast<TWinControl*>(GetPropW(h, kProp));
}

// Registers a class name at its first use. Later calls with the same name return at once, so their
// background and style have no effect.
const char* TWinControl::OwnClass(const char* name, HBRUSH background, UINT classStyle) {
  static std::set<std::string> registered;
  if (registered.insert(name).second) {
    std::wstring wide = vcl::AsciiWide(name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = StdWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = background;
    wc.lpszClassName = wide.c_str();
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    RegisterClassExW(&wc);
  }
  return name;
}

// Makes the window from the stored place and size. With a parent it becomes a child window with an
// id; without one it is a top-level window that ownerWindow may own. The object goes along as
// creation data for own classes; a system class is hooked after its window exists.
bool TWinControl::CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass, HWND ownerWindow) {
  HWND parentWnd = parent_ ? parent_->handle_ : ownerWindow;
  HMENU id = nullptr;
  if (parent_) {
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId()));
  }
  // Cleared before the window is made, because an own-class window already sends messages during
  // creation and DefaultProc must pass those to DefWindowProcW.
  subclassed_ = false;
  HWND h = CreateWindowExW(exStyle, vcl::AsciiWide(className).c_str(), L"", style, left_, top_, width_,
                           WindowHeight(height_), parentWnd, id, GetModuleHandleW(nullptr), ownClass ? this : nullptr);
  if (!h) return false;
  if (!ownClass && !Hook(h)) {
    DestroyWindow(h);
    return false;
  }
  ApplyFont();
  return true;
}

// For styles that a window takes only at creation. The new window gets its place, size and font
// from the object through CreateHandle; text and enabled state are read from the old one first.
// Visibility comes from the style the caller passes.
void TWinControl::ReplaceHandle(DWORD style, DWORD exStyle) {
  HWND old = handle_;
  if (!old) return;
  std::wstring text = vcl::WindowWide(old);
  bool enabled = Enabled();
  char cls[64] = "";
  GetClassNameA(old, cls, sizeof cls);  // the class names are ASCII
  // The tooltip knows the tool by the old window's handle, so it is removed before that handle
  // changes. Emptying hint_ for a moment makes UpdateTool delete it; the final UpdateTool adds it
  // again for the new window.
  if (toolAdded_) {
    std::string keep = hint_;
    hint_.clear();
    UpdateTool();
    hint_ = keep;
  }
  // The old window goes on alone: its messages no longer reach this object.
  Unhook(old);
  handle_ = nullptr;
  if (!CreateHandle(cls, style, exStyle, false)) {
    // Keep the old window rather than none.
    Hook(old);
    return;
  }
  // Placed right behind the old window, the new one inherits its position among the siblings, and
  // with it the Tab order, once the old one is destroyed.
  SetWindowPos(handle_, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(old);
  SetWindowTextW(handle_, text.c_str());
  EnableWindow(handle_, enabled);
  UpdateTool();
}

LRESULT TWinControl::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (subclassed_) return DefSubclassProc(handle_, msg, wParam, lParam);
  return DefWindowProcW(handle_, msg, wParam, lParam);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // A zero lParam means a menu or accelerator command, which has no control to go to and takes
      // the default path.
      if (lParam) {
        TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
        if (child && child != this && !child->destroying_) {
          child->Command(HIWORD(wParam));
          return 0;
        }
      }
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (child && child != this && !child->destroying_)
        return reinterpret_cast<LRESULT>(child->CtlColor(reinterpret_cast<HDC>(wParam)));
      break;
    }
    // The default handling comes first, since it is what sends WM_SIZE and WM_MOVE. The real
    // rectangle is then read back, so the stored place also follows moves made outside SetBounds.
    // For a child it is turned from screen into the parent's client coordinates.
    case WM_WINDOWPOSCHANGED: {
      LRESULT r = DefaultProc(msg, wParam, lParam);
      RECT rc;
      GetWindowRect(handle_, &rc);
      if (parent_) MapWindowPoints(HWND_DESKTOP, parent_->handle_, reinterpret_cast<POINT*>(&rc), 2);
      left_ = rc.left;
      top_ = rc.top;
      width_ = rc.right - rc.left;
      if (!KeepsHeight()) height_ = rc.bottom - rc.top;
      return r;
    }
    case WM_SIZE: {
      LRESULT r = DefaultProc(msg, wParam, lParam);
      Realign();
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = DefaultProc(msg, wParam, lParam);
      FocusLost();
      return r;
    }
    default:
      break;
  }
  return DefaultProc(msg, wParam, lParam);
}

void TWinControl::FocusLost() {
  if (OnExit) OnExit(this);
}

// Answers for the child whose colours the parent was asked for. The returned brush paints the
// background and SetBkColor the cells behind the text, so both use color_. A transparent control
// returns the empty brush and leaves what is behind it.
HBRUSH TWinControl::CtlColor(HDC dc) {
  SetTextColor(dc, ColorToRGB(font_.Color));
  if (transparent_) {
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, ColorToRGB(color_));
  return background_.Get(color_);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, width, WindowHeight(height), SWP_NOZORDER | SWP_NOACTIVATE);
  // The parent has the last word on an aligned control: of the bounds just given, alTop keeps just
  // the height and alLeft just the width.
  if (parent_ && align_ != alNone) parent_->Realign();
}

int TWinControl::ClientWidth() const {
  RECT r{};
  GetClientRect(handle_, &r);
  return r.right;
}

int TWinControl::ClientHeight() const {
  RECT r{};
  GetClientRect(handle_, &r);
  return r.bottom;
}

void TWinControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_) parent_->Realign();
}

// Each pass cuts its strip from what the earlier ones left. In a 400 x 300 client area, a top
// child 30 high, a bottom one 20 high and a left one 100 wide leave an alClient child 300 x 250 at
// (100, 30). Children with the same alignment stack inwards in component order; several alClient
// children share one rectangle. aligning_ stops a nested call while the children are being moved.
void TWinControl::Realign() {
  if (aligning_ || !handle_) return;
  aligning_ = true;
  RECT r;
  GetClientRect(handle_, &r);
  AdjustClientRect(r);
  const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign pass : order) {
    for (int i = 0; i < ComponentCount(); ++i) {
      auto* c = dynamic_cast<TWinControl*>(Component(i));
      if (!c || c->parent_ != this || c->align_ != pass || !c->Visible()) continue;
      int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
      switch (pass) {
        case alTop:
          h = c->height_;
          r.top += h;
          break;
        case alBottom:
          h = c->height_;
          y = r.bottom - h;
          r.bottom -= h;
          break;
        case alLeft:
          w = c->width_;
          r.left += w;
          break;
        case alRight:
          w = c->width_;
          x = r.right - w;
          r.right -= w;
          break;
        default:
          break;
      }
      // Strips larger than the space left give a negative rest, which becomes an empty size.
      if (w < 0) w = 0;
      if (h < 0) h = 0;
      c->left_ = x;
      c->top_ = y;
      c->width_ = w;
      c->height_ = h;
      if (c->handle_) SetWindowPos(c->handle_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  aligning_ = false;
}

// MulDiv rounds to the nearest: at 120 / 96 a width of 75 becomes 94 and a font height of -11
// becomes -14. Children scale their own fonts, as SetFont does not reach them. A control without a
// parent keeps its bounds here.
void TWinControl::ScaleBy(int m, int d) {
  if (m == d || d <= 0) return;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(Component(i)))
      if (c->parent_ == this) c->ScaleBy(m, d);
  // The place first, then the font: a control that takes the size of its
  // text (a label) measures it again in the new font from its new place.
  if (parent_) SetBounds(MulDiv(left_, m, d), MulDiv(top_, m, d), MulDiv(width_, m, d), MulDiv(height_, m, d));
  TFont f = font_;
  f.Height = MulDiv(f.Height, m, d);
  SetFont(f);
  Realign();
}

void TWinControl::SetVisible(bool visible) {
  if (!handle_) return;
  ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  // Realign skips hidden children, so showing or hiding an aligned one changes the space its
  // siblings get.
  if (parent_ && align_ != alNone) parent_->Realign();
}

// Reads the style bit and not IsWindowVisible, which is false while a parent is hidden; children
// can so be aligned before their form is shown.
bool TWinControl::Visible() const { return handle_ && (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void TWinControl::SetEnabled(bool enabled) {
  if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
}

bool TWinControl::Enabled() const { return handle_ && IsWindowEnabled(handle_); }

void TWinControl::SetCaption(const std::string& text) {
  if (handle_) vcl::SetWindowText(handle_, text);
  TextChanged();
}

std::string TWinControl::Caption() const {
  if (!handle_) return std::string();
  return vcl::WindowText(handle_);
}

void TWinControl::ApplyFont() {
  if (!handle_) return;
  HFONT f = font_.Create();
  // The window gets the new font before hfont_ lets go of the old one, so it is not left holding a
  // released font.
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
  hfont_.Reset(f);
}

void TWinControl::SetFont(const TFont& font) {
  font_ = font;
  ApplyFont();
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
  TextChanged();
}

void TWinControl::SetFont(const char* name, int height, unsigned style) {
  TFont f = font_;
  f.Name = name;
  f.Height = height;
  f.Style = style;
  SetFont(f);
}

void TWinControl::SetFontColor(TColor color) {
  font_.Color = color;
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::SetColor(TColor color) {
  color_ = color;
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::SetHint(const std::string& hint) {
  hint_ = hint;
  UpdateTool();
}

void TWinControl::SetShowHint(bool show) {
  showHint_ = show;
  UpdateTool();
}

// Brings the tooltip in line with hint_ and showHint_: adds, updates or deletes the tool, with
// toolAdded_ telling which is due. After ForgetHost it does nothing.
void TWinControl::UpdateTool() {
  // A top-level window (a form) shows no hint of its own.
  if (!host_ || !parent_ || !handle_) return;
  bool want = showHint_ && !hint_.empty();
  if (!want && !toolAdded_) return;
  HWND tip = host_->TooltipHandle();
  if (!tip) return;
  std::wstring text = kv::WideFromText(hint_);
  TOOLINFOW ti{};
  // This size leaves out the structure's last member, which older common controls do not accept.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = host_->HostHandle();
  ti.uId = reinterpret_cast<UINT_PTR>(handle_);
  ti.lpszText = &text[0];
  if (!want) {
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    toolAdded_ = false;
  } else if (toolAdded_) {
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    toolAdded_ = SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  }
}

void TWinControl::SetFocus() {
  if (handle_) ::SetFocus(handle_);
}

// The focus may lie in a window inside the control, such as the edit field of a combo box.
bool TWinControl::Focused() const {
  HWND f = GetFocus();
  return handle_ && f && (f == handle_ || IsChild(handle_, f));
}

void TWinControl::SetTabStop(bool tabStop) {
  if (!handle_) return;
  LONG style = GetWindowLongW(handle_, GWL_STYLE);
  SetWindowLongW(handle_, GWL_STYLE, tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG>(WS_TABSTOP)));
}

void TWinControl::BringToFront() {
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
  if (handle_) SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Click() {
  if (OnClick) OnClick(this);
}
