// Windowed controls: the window handle, place and size, alignment, font, colours, hint and the one window procedure.
#pragma once
#include <windows.h>

#include <string>

#include "vcl/win32/classes.h"
#include "vcl/win32/graphics.h"

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl;

// What a control needs from the top-level window it lies on: the window that
// shows the hints, and the buttons that Enter and Escape press. A form is the
// host of the controls made on it; each control is handed its parent's host
// when it is made.
class TControlHost {
 public:
  // The top-level window the hints belong to.
  virtual HWND HostHandle() const = 0;
  // The tooltip window that shows the hints of the host's controls (made on first use).
  virtual HWND TooltipHandle() = 0;
  // The button pressed by Enter, and the one pressed by Escape (null: none).
  virtual void SetDefaultButton(TWinControl* button) = 0;
  virtual void SetCancelButton(TWinControl* button) = 0;

 protected:
  ~TControlHost() = default;
};

// A control with its own window. The window is made by the constructor of
// each kind of control, as a child of the parent's window (a form has none);
// the object finds itself again from the window through a window property.
// Every message of the window reaches WndProc: windows of the widget layer's
// own classes through the class procedure (the object stored at
// WM_NCCREATE), windows of the system's classes through the common
// controls' subclassing, with the object as reference data.
// Controls are owned by their parent (or, for a form, by the owner given).
class TWinControl : public TComponent {
 public:
  TWinControl(TComponent* owner, TWinControl* parent);
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  TWinControl* Parent() const { return parent_; }
  // The host of this control (the form it lies on), or null.
  TControlHost* Host() const { return host_; }
  // The control that owns this window, or null.
  static TWinControl* FromHandle(HWND h);

  // Place and size in the parent's client area (a form: on the screen).
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetAlign(TAlign align);
  TAlign Align() const { return align_; }

  // The window's own visibility (its WS_VISIBLE bit), as set by the program.
  virtual void SetVisible(bool visible);
  bool Visible() const;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetCaption(const std::string& text);
  std::string Caption() const;

  // The font; controls made afterwards on this one start with the same font.
  void SetFont(const TFont& font);
  void SetFont(const char* name, int height, unsigned style = 0);
  const TFont& Font() const { return font_; }
  void SetFontColor(TColor color);
  // Background colour of the control.
  void SetColor(TColor color);
  TColor Color() const { return color_; }

  // The tooltip shown over the control.
  void SetHint(const std::string& hint);
  const std::string& Hint() const { return hint_; }
  void SetShowHint(bool show);

  void SetFocus();
  bool Focused() const;
  // Whether the Tab key stops on the control.
  void SetTabStop(bool tabStop);
  // Brings the control in front of its siblings, or sends it behind them.
  void BringToFront();
  void SendToBack();

  // Places the aligned children in the client area.
  void Realign();

  // Multiplies the place, size and font height of the control and of every
  // control on it by m / d (the screen's pixels per inch over the 96 the
  // forms are designed for), then places the aligned children again.
  virtual void ScaleBy(int m, int d);

  TNotifyEvent OnClick;
  TNotifyEvent OnExit;
  TNotifyEvent OnChange;

  // Raises OnClick as a user's click does.
  virtual void Click();

 protected:
  // Makes the window: `ownClass` windows take StdWndProc as class procedure,
  // windows of the system's classes are subclassed (SubclassProc).
  bool CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass, HWND ownerWindow = nullptr);
  // Puts a new window in place of the current one (same place, font, state).
  void ReplaceHandle(DWORD style, DWORD exStyle);
  // Registers the class used by controls drawn by the widget layer itself.
  static const char* OwnClass(const char* name, HBRUSH background, UINT classStyle = CS_DBLCLKS);

  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // A WM_COMMAND notification that the parent received from this control.
  virtual void Command(WORD /*code*/) {}
  // A WM_CTLCOLOR* message that the parent received for this control.
  virtual HBRUSH CtlColor(HDC dc);
  bool Destroying() const { return destroying_; }
  // The window lost the keyboard focus: OnExit by default.
  virtual void FocusLost();
  // The caption or the font changed (labels fit their size to the text).
  virtual void TextChanged() {}
  // A control whose stored height is not its window's (a combo box and its list).
  virtual bool KeepsHeight() const { return false; }
  // The window height for a control height (a combo box adds its list).
  virtual int WindowHeight(int height) const { return height; }
  // The part of the client area that aligned children share.
  virtual void AdjustClientRect(RECT& /*r*/) const {}
  HFONT FontHandle() const { return static_cast<HFONT>(hfont_.Get()); }
  // A form is its own controls' host: it sets this before it makes them, and
  // takes it back from them all when it goes (before they are deleted).
  void SetHost(TControlHost* host) { host_ = host; }
  void ForgetHost();

  TFont font_;
  TColor color_ = clBtnFace;
  bool transparent_ = false;
  // The brush of the control's colour, made once (again when the colour changes).
  TSolidBrush background_;

 private:
  static LRESULT CALLBACK StdWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR ref);
  // Hands a message of the window to WndProc; at WM_NCDESTROY the object lets the window go.
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  // Subclasses a window of a system's class, or lets it go.
  bool Hook(HWND h);
  void Unhook(HWND h);
  void ApplyFont();
  void MarkDestroying();
  void UpdateTool();

  HWND handle_ = nullptr;
  TWinControl* parent_;
  TControlHost* host_ = nullptr;
  bool subclassed_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TGdiObject hfont_;
  std::string hint_;
  bool showHint_ = true;
  bool toolAdded_ = false;
  bool destroying_ = false;
  bool aligning_ = false;
};
