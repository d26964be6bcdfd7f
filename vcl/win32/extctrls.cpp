// Panels, pictures and speed buttons: own window classes painted here, and a dressed push button.
#include "vcl/win32/extctrls.h"

#include "vcl/win32/wtext.h"

// ---- TPanel ----

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, parent) {
  // No class brush is needed, as Paint fills the whole area. Bevel and centred caption depend on
  // the full size, hence the redraw on every resize. WS_CLIPCHILDREN keeps the fill off the
  // children, and WS_EX_CONTROLPARENT lets Tab reach them.
  CreateHandle(OwnClass("KelvanePanel", nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_CONTROLPARENT, true);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  outer_ = bevel;
  InvalidateRect(Handle(), nullptr, TRUE);
  // The bevel changes the area AdjustClientRect leaves, so aligned children must be placed again.
  Realign();
}

void TPanel::SetBevelInner(TBevelCut bevel) {
  inner_ = bevel;
  InvalidateRect(Handle(), nullptr, TRUE);
  Realign();
}

// One pixel per side for each bevel in use: with both, a 200 x 100 panel leaves its children 196 x
// 96 from (2, 2).
void TPanel::AdjustClientRect(RECT& r) const {
  int edge = (outer_ != bvNone ? 1 : 0) + (inner_ != bvNone ? 1 : 0);
  InflateRect(&r, -edge, -edge);
}

void TPanel::Paint(HDC dc) {
  RECT r;
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, background_.Get(color_));
  UINT edge = 0;
  if (outer_ == bvRaised) edge |= BDR_RAISEDOUTER;
  if (outer_ == bvLowered) edge |= BDR_SUNKENOUTER;
  if (inner_ == bvRaised) edge |= BDR_RAISEDINNER;
  if (inner_ == bvLowered) edge |= BDR_SUNKENINNER;
  // BF_ADJUST shrinks r to the inside of the bevel, so the caption is centred there.
  if (edge) DrawEdge(dc, &r, edge, BF_RECT | BF_ADJUST);
  std::wstring text = vcl::WindowWide(Handle());
  if (!text.empty()) {
    TSelectObject font(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.Color));
    DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Reports the background as erased; WM_PAINT covers it in one go, without flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      TPaintDC dc(Handle());
      Paint(dc.Handle());
      return 0;
    }
    default:
      return TWinControl::WndProc(msg, wParam, lParam);
  }
}

// ---- TImage ----

TImage::TImage(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle(OwnClass("KelvaneImage", nullptr, CS_HREDRAW | CS_VREDRAW), WS_VISIBLE, 0, true);
}

void TImage::PictureChanged() { InvalidateRect(Handle(), nullptr, TRUE); }

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  PictureChanged();
}

LRESULT TImage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      TPaintDC dc(Handle());
      RECT r;
      GetClientRect(Handle(), &r);
      // The parent's colour shows around a picture that does not fill the control.
      FillRect(dc.Handle(), &r, background_.Get(Parent() ? Parent()->Color() : color_));
      // Without stretching, the target takes the bitmap's own size at the top left: 32 x 32 in a
      // 100 x 50 control draws to (0, 0, 32, 32). A larger bitmap is cut off by the window.
      if (!stretch_ && picture_.Bitmap()) {
        BITMAP bm{};
        GetObjectA(picture_.Bitmap(), sizeof bm, &bm);
        r.right = r.left + bm.bmWidth;
        r.bottom = r.top + bm.bmHeight;
      }
      picture_.Draw(dc.Handle(), r);
      return 0;
    }
    default:
      return TWinControl::WndProc(msg, wParam, lParam);
  }
}

// ---- TSpeedButton ----

// Unlike the framework's own, it takes the focus with Tab, so that a keyboard
// user can press it (Space) as a mouse user clicks it.
TSpeedButton::TSpeedButton(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, false);
}

// A null glyph takes BS_BITMAP away, so the button shows its caption again. The button is given
// the new image before glyph_ drops the old one, which it would otherwise still refer to.
void TSpeedButton::SetGlyph(HBITMAP glyph) {
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  SetWindowLongW(Handle(), GWL_STYLE, glyph ? (style | BS_BITMAP) : (style & ~BS_BITMAP));
  SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph));
  glyph_.Reset(glyph);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// The button notifies its parent, whose WndProc passes the code back here; mouse and Space both
// arrive as BN_CLICKED.
void TSpeedButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}
