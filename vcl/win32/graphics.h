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

  bool SameFace(const TFont& o) const { return Name == o.Name && Height == o.Height && Style == o.Style; }
  // A new font object for this description; the caller deletes it.
  HFONT Create() const;
};

// A GDI object owned by its holder.
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(HGDIOBJ h) : h_(h) {}
  ~TGdiObject() { Reset(); }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  void Reset(HGDIOBJ h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  HGDIOBJ Get() const { return h_; }

 private:
  HGDIOBJ h_ = nullptr;
};

struct IPicture;

// A picture: bitmap, enhanced metafile, or an image the system's picture
// loader reads (JPEG, GIF, BMP file). Drawn stretched into a rectangle.
class TPicture {
 public:
  TPicture() = default;
  ~TPicture() { Clear(); }
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  void Clear();
  bool Empty() const { return !bitmap_ && !emf_ && !picture_; }
  // A resource of the module: a BITMAP resource, or RCDATA holding an
  // enhanced metafile, a JPEG, a GIF or a BMP file.
  bool LoadFromResource(HINSTANCE module, const char* name);
  bool LoadFromResourceId(HINSTANCE module, int id) { return LoadFromResource(module, MAKEINTRESOURCEA(id)); }
  // The same formats from bytes in memory.
  bool LoadFromMemory(const void* data, size_t size);
  bool LoadFromFile(const char* path);
  // Takes these objects over.
  void SetBitmap(HBITMAP bitmap);
  void SetMetafile(HENHMETAFILE emf);
  void Draw(HDC dc, const RECT& r) const;
  HBITMAP Bitmap() const { return bitmap_; }
  HENHMETAFILE Metafile() const { return emf_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HENHMETAFILE emf_ = nullptr;
  IPicture* picture_ = nullptr;
};
