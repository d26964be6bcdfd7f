// Pictures drawn stretched: a bitmap, an enhanced metafile, a JPEG through the system's picture loader,
// a BMP file; the image control that shows one; the owners of brushes, contexts, selections and COM pointers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/graphics.h"
#include "window_helpers.h"

namespace {

// A 4 x 4 red JPEG.
const unsigned char kRedJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x02, 0x02, 0x02, 0x03,
    0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04, 0x04, 0x08, 0x06, 0x06, 0x05, 0x06, 0x09, 0x08, 0x0a,
    0x0a, 0x09, 0x08, 0x09, 0x09, 0x0a, 0x0c, 0x0f, 0x0c, 0x0a, 0x0b, 0x0e, 0x0b, 0x09, 0x09, 0x0d, 0x11, 0x0d,
    0x0e, 0x0f, 0x10, 0x10, 0x11, 0x10, 0x0a, 0x0c, 0x12, 0x13, 0x12, 0x10, 0x13, 0x0f, 0x10, 0x10, 0x10, 0xff,
    0xdb, 0x00, 0x43, 0x01, 0x03, 0x03, 0x03, 0x04, 0x03, 0x04, 0x08, 0x04, 0x04, 0x08, 0x10, 0x0b, 0x09, 0x0b,
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0xff, 0xc0, 0x00, 0x11,
    0x08, 0x00, 0x04, 0x00, 0x04, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
    0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x09, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c,
    0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x3a, 0x03, 0x15, 0x4d, 0xff, 0xd9};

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

TEST(Picture, AnEnhancedMetafileFromItsBytes) {
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  RECT r{0, 0, 100, 100};
  FillRect(rec, &r, green);
  DeleteObject(green);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
  std::vector<unsigned char> bytes(size);
  GetEnhMetaFileBits(emf, size, bytes.data());
  DeleteEnhMetaFile(emf);
  TPicture p;
  ASSERT_TRUE(p.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_TRUE(p.Metafile() != nullptr);
  EXPECT_TRUE(Near(DrawAndRead(p, 8, 6), 0, 200, 0));
}

TEST(Picture, AJpegThroughTheSystemsLoader) {
  OleInitialize(nullptr);
  TPicture p;
  ASSERT_TRUE(p.LoadFromMemory(kRedJpeg, sizeof kRedJpeg));
  EXPECT_TRUE(Near(DrawAndRead(p, 8, 6), 255, 0, 0));
  EXPECT_TRUE(Near(DrawAndRead(p, 15, 11), 255, 0, 0));
  // Bytes that are no picture at all.
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  TPicture q;
  EXPECT_FALSE(q.LoadFromMemory(junk, sizeof junk));
  EXPECT_TRUE(q.Empty());
  OleUninitialize();
}

TEST(Picture, ABmpFile) {
  // 2 x 2, 24 bits, rows padded to 8 bytes.
  std::vector<unsigned char> f(54 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  f[26] = 1;
  f[28] = 24;
  for (int row = 0; row < 2; ++row)
    for (int px = 0; px < 2; ++px) {
      size_t at = 54 + row * 8 + px * 3;
      f[at] = 0x20;      // blue
      f[at + 1] = 0x80;  // green
      f[at + 2] = 0xF0;  // red
    }
  char dir[MAX_PATH] = "";
  GetTempPathA(sizeof dir, dir);
  std::string path = std::string(dir) + "kv_picture_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(out);
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
  TPicture p;
  ASSERT_TRUE(p.LoadFromFile(path.c_str()));
  EXPECT_TRUE(Near(DrawAndRead(p, 8, 6), 0xF0, 0x80, 0x20));
  DeleteFileA(path.c_str());
  EXPECT_FALSE(p.LoadFromFile(path.c_str()));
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
