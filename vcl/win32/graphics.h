// Colours, fonts and pictures of the widget layer.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// 0x00BBGGRR, or a system colour: 0x80000000 | the COLOR_ index.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;

// The RGB value of a colour (system colours looked up now).
COLORREF ColorToRGB(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// What a font looks like. Height follows the system's rule: positive is the
// cell height in pixels, negative the character height.
struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  unsigned Style = 0;  // TFontStyle bits
  TColor Color = clWindowText;

  // A new font object for this description; the caller deletes it.
  HFONT Create() const;
};

// A handle owned by its holder: null at start, freed by `Free` in the
// destructor, never copied.
template <class H, BOOL(WINAPI* Free)(H)>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(H h) : h_(h) {}
  ~TOwnedHandle() { Reset(); }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;
  void Reset(H h = nullptr) {
    if (h_) Free(h_);
    h_ = h;
  }
  H Get() const { return h_; }
  // Gives the handle up to the caller, who frees it.
  H Detach() {
    H h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  H h_ = nullptr;
};

// A GDI object (font, brush, pen, bitmap).
using TGdiObject = TOwnedHandle<HGDIOBJ, DeleteObject>;

// A solid brush made once for a colour and kept until the colour asked for
// changes (a system colour is looked up at each call).
class TSolidBrush {
 public:
  HBRUSH Get(TColor color) {
    COLORREF rgb = ColorToRGB(color);
    if (!brush_.Get() || rgb != rgb_) {
      brush_.Reset(CreateSolidBrush(rgb));
      rgb_ = rgb;
    }
    return static_cast<HBRUSH>(brush_.Get());
  }

 private:
  TGdiObject brush_;
  COLORREF rgb_ = 0;
};

// The device context of a window's client area, released in the destructor.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The context of one WM_PAINT, from BeginPaint to EndPaint in the destructor.
class TPaintDC {
 public:
  explicit TPaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~TPaintDC() { EndPaint(window_, &ps_); }
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_;
  HDC dc_;
};

// A memory context compatible with another (null: the screen), deleted in the destructor.
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
  ~TMemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
};

// An object selected into a context; the destructor selects back the one it replaced.
class TSelectObject {
 public:
  TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~TSelectObject() {
    if (old_) SelectObject(dc_, old_);
  }
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A picture: a bitmap, drawn stretched into a rectangle (the program's
// pictures are BITMAP resources).
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  void Clear() { bitmap_.Reset(); }
  bool Empty() const { return !bitmap_.Get(); }
  // A BITMAP resource of the module.
  bool LoadFromResource(HINSTANCE module, const char* name);
  bool LoadFromResourceId(HINSTANCE module, int id) { return LoadFromResource(module, MAKEINTRESOURCEA(id)); }
  // Takes the bitmap over.
  void SetBitmap(HBITMAP bitmap) { bitmap_.Reset(bitmap); }
  void Draw(HDC dc, const RECT& r) const;
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(bitmap_.Get()); }

 private:
  TGdiObject bitmap_;
};
