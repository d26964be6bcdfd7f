// Colours, fonts and pictures: system colour lookup, font creation, bitmap loading and stretched drawing.
#include "vcl/win32/graphics.h"

#include <cstdio>

// Turns the widget layer's colours, fonts and pictures into GDI values and objects. A system
// colour is looked up at each call, so a changed scheme takes effect. A loaded bitmap passes to
// the picture, which owns it and draws it through a temporary memory context.
COLORREF ColorToRGB(TColor color) {
  if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

HFONT TFont::Create() const {
  LOGFONTA lf{};
  lf.lfHeight = Height;
  lf.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (Style & fsItalic) ? TRUE : FALSE;
  lf.lfUnderline = (Style & fsUnderline) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // The face name field holds 32 characters, so a longer name is cut to 31 and the terminator.
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", Name.c_str());
  return CreateFontIndirectA(&lf);
}

bool TPicture::LoadFromResource(HINSTANCE module, const char* name) {
  if (!FindResourceA(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */)) return false;
  HBITMAP b = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!b) return false;
  // Reached only after a successful load, so a failure keeps the old picture.
  SetBitmap(b);
  return true;
}

void TPicture::Draw(HDC dc, const RECT& r) const {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || !bitmap_.Get()) return;
  BITMAP bm{};
  GetObjectA(bitmap_.Get(), sizeof bm, &bm);
  TMemoryDC mem(dc);
  // Destroyed before mem, so the bitmap is deselected before its context is deleted.
  TSelectObject selected(mem.Handle(), bitmap_.Get());
  int oldMode = SetStretchBltMode(dc, HALFTONE);
  // Windows requires the brush origin to be set after choosing HALFTONE, or the brush pattern may
  // be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, r.left, r.top, w, h, mem.Handle(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}
