// Colours, fonts and pictures: system colour lookup, font creation, picture loading and stretched drawing.
#include "vcl/win32/graphics.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/text.h"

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
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", Name.c_str());
  return CreateFontIndirectA(&lf);
}

void TPicture::Clear() {
  bitmap_.Reset();
  emf_.Reset();
  picture_.Reset();
}

void TPicture::SetBitmap(HBITMAP bitmap) {
  Clear();
  bitmap_.Reset(bitmap);
}

void TPicture::SetMetafile(HENHMETAFILE emf) {
  Clear();
  emf_.Reset(emf);
}

static bool IsEnhMetafile(const unsigned char* p, size_t n) {
  return n >= 44 && p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 0 && std::memcmp(p + 40, " EMF", 4) == 0;
}

bool TPicture::LoadFromMemory(const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (!p || size == 0) return false;
  if (IsEnhMetafile(p, size)) {
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), p);
    if (!emf) return false;
    SetMetafile(emf);
    return true;
  }
  // Everything else goes to the system's picture loader through a stream.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!mem) return false;
  void* dst = GlobalLock(mem);
  std::memcpy(dst, p, size);
  GlobalUnlock(mem);
  kv::ComPtr<IStream> stream;  // frees the memory when it goes
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, stream.Put()))) {
    GlobalFree(mem);
    return false;
  }
  kv::ComPtr<IPicture> pic;
  HRESULT hr = OleLoadPicture(stream.Get(), static_cast<LONG>(size), FALSE, IID_IPicture, pic.PutVoid());
  if (FAILED(hr) || !pic) return false;
  Clear();
  picture_ = std::move(pic);
  return true;
}

bool TPicture::LoadFromResource(HINSTANCE module, const char* name) {
  if (FindResourceA(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */)) {
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!b) return false;
    SetBitmap(b);
    return true;
  }
  HRSRC res = FindResourceA(module, name, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(module, res);
  if (!loaded) return false;
  return LoadFromMemory(LockResource(loaded), SizeofResource(module, res));
}

bool TPicture::LoadFromFile(const char* path) {
  // The file's name may be any the system allows (UTF-8 or the code page, see platform/text.h).
  std::wstring wide = kv::WideFromText(path);
  FILE* f = _wfopen(wide.c_str(), L"rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char buf[32768];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    HBITMAP b = static_cast<HBITMAP>(
        LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (b) {
      SetBitmap(b);
      return true;
    }
  }
  return LoadFromMemory(bytes.data(), bytes.size());
}

void TPicture::Draw(HDC dc, const RECT& r) const {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  if (bitmap_.Get()) {
    BITMAP bm{};
    GetObjectA(bitmap_.Get(), sizeof bm, &bm);
    TMemoryDC mem(dc);
    TSelectObject selected(mem.Handle(), bitmap_.Get());
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, r.left, r.top, w, h, mem.Handle(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
  } else if (emf_.Get()) {
    PlayEnhMetaFile(dc, emf_.Get(), &r);
  } else if (picture_) {
    OLE_XSIZE_HIMETRIC hw = 0;
    OLE_YSIZE_HIMETRIC hh = 0;
    picture_->get_Width(&hw);
    picture_->get_Height(&hh);
    picture_->Render(dc, r.left, r.top, w, h, 0, hh, hw, -hh, nullptr);
  }
}
