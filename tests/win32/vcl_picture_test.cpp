// Pictures drawn stretched: a bitmap, one of the program's BITMAP resources; the image control that shows one;
// the owners of brushes, contexts, selections and COM pointers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/win32/com.h"
#include "res/resource.h"
#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/graphics.h"
#include "window_helpers.h"

namespace {

// Draws the picture stretched into a 16 x 12 white bitmap; returns the colour at (x, y).
COLORREF DrawAndRead(const TPicture& p, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 16, 12);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 16, 12};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  p.Draw(dc, all);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return c;
}

bool Near(COLORREF c, int r, int g, int b) {
  return std::abs(GetRValue(c) - r) < 40 && std::abs(GetGValue(c) - g) < 40 && std::abs(GetBValue(c) - b) < 40;
}

HBITMAP SolidBitmap(int w, int h, COLORREF color) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

TEST(Picture, ABitmapIsStretchedToTheWholeRectangle) {
  TPicture p;
  EXPECT_TRUE(p.Empty());
  p.SetBitmap(SolidBitmap(2, 2, RGB(0, 0, 255)));
  EXPECT_FALSE(p.Empty());
  EXPECT_TRUE(Near(DrawAndRead(p, 0, 0), 0, 0, 255));
  EXPECT_TRUE(Near(DrawAndRead(p, 15, 11), 0, 0, 255));
}

TEST(Picture, TheProgramsBitmapResources) {
  // The pictures of the main window, the About box and the installer, at their own sizes.
  struct Case {
    int id;
    int width, height;
  } cases[] = {{KV_IDB_KELVANE, 144, 153}, {KV_IDB_ABOUT, 105, 129}, {KV_IDB_INSTALL, 113, 137}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TPicture p;
    ASSERT_TRUE(p.LoadFromResourceId(GetModuleHandleA(nullptr), c.id));
    EXPECT_FALSE(p.Empty());
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(p.Bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
  }
  // The About picture's plain lower band, drawn stretched.
  TPicture about;
  ASSERT_TRUE(about.LoadFromResourceId(GetModuleHandleA(nullptr), KV_IDB_ABOUT));
  EXPECT_TRUE(Near(DrawAndRead(about, 8, 11), GetRValue(KV_ABOUT_BAND_COLOR), GetGValue(KV_ABOUT_BAND_COLOR),
                   GetBValue(KV_ABOUT_BAND_COLOR)));
}

TEST(Picture, WhatIsNoBitmapResourceLeavesThePictureAsItWas) {
  // The icon is a resource of another type; the name is none at all.
  TPicture p;
  EXPECT_FALSE(p.LoadFromResourceId(GetModuleHandleA(nullptr), KV_IDI_KELVANE));
  EXPECT_FALSE(p.LoadFromResource(GetModuleHandleA(nullptr), "NoSuchPicture"));
  EXPECT_TRUE(p.Empty());
  p.SetBitmap(SolidBitmap(2, 2, RGB(0, 0, 255)));
  EXPECT_FALSE(p.LoadFromResource(GetModuleHandleA(nullptr), "NoSuchPicture"));
  EXPECT_TRUE(Near(DrawAndRead(p, 8, 6), 0, 0, 255));
  p.Clear();
  EXPECT_TRUE(p.Empty());
  // An empty picture draws nothing.
  EXPECT_TRUE(Near(DrawAndRead(p, 8, 6), 255, 255, 255));
}

TEST(Image, ShowsItsPictureStretchedOverTheControl) {
  TForm form(nullptr);
  form.SetClientSize(200, 200);
  auto* image = new TImage(&form);
  image->SetBounds(10, 10, 144, 153);
  image->SetStretch(true);
  image->Picture().SetBitmap(SolidBitmap(3, 3, RGB(255, 0, 255)));
  image->PictureChanged();
  form.Show();
  PumpMessages();
  UpdateWindow(image->Handle());
  // What the window shows: the picture over the whole control.
  HDC dc = GetDC(image->Handle());
  EXPECT_TRUE(Near(GetPixel(dc, 0, 0), 255, 0, 255));
  EXPECT_TRUE(Near(GetPixel(dc, 143, 152), 255, 0, 255));
  EXPECT_TRUE(Near(GetPixel(dc, 70, 80), 255, 0, 255));
  ReleaseDC(image->Handle(), dc);
}

}  // namespace

namespace {

// ---- Owners of GDI objects and COM interfaces ----

TEST(Owners, ASolidBrushIsMadeOnceForAColour) {
  TSolidBrush brush;
  HBRUSH red = brush.Get(clRed);
  ASSERT_TRUE(red);
  EXPECT_EQ(brush.Get(clRed), red);
  EXPECT_EQ(brush.Get(0x0000FF), red);  // the same colour by value
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(red, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
  HBRUSH blue = brush.Get(clBlue);
  EXPECT_NE(blue, nullptr);
  // The brush of the old colour is gone, not left behind.
  EXPECT_EQ(GetObjectType(red), 0u);
  EXPECT_EQ(GetObjectType(blue), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(Owners, ContextsAndSelectionsAreGivenBack) {
  HBRUSH made = nullptr;
  HDC kept = nullptr;
  {
    TMemoryDC dc(nullptr);
    ASSERT_TRUE(dc.Handle());
    kept = dc.Handle();
    HGDIOBJ before = GetCurrentObject(dc.Handle(), OBJ_BRUSH);
    {
      TGdiObject brush(CreateSolidBrush(RGB(1, 2, 3)));
      made = static_cast<HBRUSH>(brush.Get());
      TSelectObject selected(dc.Handle(), brush.Get());
      EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_BRUSH), brush.Get());
    }
    // Selected back before the brush was deleted, then the brush went.
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_BRUSH), before);
    EXPECT_EQ(GetObjectType(made), 0u);
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_MEMDC));
  }
  EXPECT_EQ(GetObjectType(kept), 0u);
}

// A COM object that counts its references.
struct Counted : IUnknown {
  int refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

TEST(Owners, AComPointerReleasesWhatItHolds) {
  Counted a, b;
  {
    kv::ComPtr<IUnknown> p;
    EXPECT_FALSE(p);
    *p.Put() = &a;  // as a call that hands out a reference
    EXPECT_EQ(p.Get(), &a);
    *p.Put() = &b;  // the reference held goes first
    EXPECT_EQ(a.refs, 0);
    kv::ComPtr<IUnknown> moved = std::move(p);
    EXPECT_FALSE(p);
    EXPECT_EQ(moved.Get(), &b);
    EXPECT_EQ(b.refs, 1);
  }
  EXPECT_EQ(b.refs, 0);
}

TEST(Owners, ATaskBlockIsFreedOnceAndCanBeGivenUp) {
  kv::CoTaskPtr<char> kept(static_cast<char*>(CoTaskMemAlloc(16)));
  ASSERT_TRUE(kept);
  kv::CoTaskPtr<char> moved = std::move(kept);
  EXPECT_FALSE(kept);
  ASSERT_TRUE(moved);
  char* raw = moved.Detach();
  EXPECT_FALSE(moved);
  CoTaskMemFree(raw);
}

}  // namespace
