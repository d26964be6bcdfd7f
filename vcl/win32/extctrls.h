// Panels, pictures and speed buttons: controls the widget layer draws itself or dresses.
#pragma once
#include <windows.h>

#include "vcl/win32/controls.h"
#include "vcl/win32/graphics.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A plain area that holds other controls, with a bevelled edge.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* parent);
  void SetBevelOuter(TBevelCut bevel);
  void SetBevelInner(TBevelCut bevel);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void AdjustClientRect(RECT& r) const override;

 private:
  void Paint(HDC dc);
  TBevelCut outer_ = bvRaised;
  TBevelCut inner_ = bvNone;
};

// A picture drawn in the control, stretched to its size or at its own size.
class TImage : public TWinControl {
 public:
  explicit TImage(TWinControl* parent);
  TPicture& Picture() { return picture_; }
  // Call after changing the picture.
  void PictureChanged();
  void SetStretch(bool stretch);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TPicture picture_;
  bool stretch_ = false;
};

// A small button with a picture (or its caption when it has none).
class TSpeedButton : public TWinControl {
 public:
  explicit TSpeedButton(TWinControl* parent);
  // Takes the bitmap over.
  void SetGlyph(HBITMAP glyph);

 protected:
  void Command(WORD code) override;

 private:
  TGdiObject glyph_;
};
