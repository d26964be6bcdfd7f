// What every window of the program keeps, checked on its real windows rather than on a copy of the numbers
// its code places them with: each control inside its parent's client area, no two sibling controls over
// each other (but where the window's design puts one over the other, said by the test with its reason),
// no control over a group box's caption, and each text whole in its control, measured in the control's
// own font as the control draws it.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout {

// Two sibling controls that lie over each other by design, and why.
struct Overlap {
  HWND a;
  HWND b;
  const char* why;
};

struct Design {
  std::vector<Overlap> overlaps;
  // The pixels per inch the window was scaled for: a check box's square grows with them.
  int dpi = 96;
};

inline std::string Utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

inline std::wstring TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(h, &text[0], n + 1)));
  return text;
}

inline std::wstring ClassOf(HWND h) {
  wchar_t name[64] = L"";
  GetClassNameW(h, name, 64);
  return name;
}

// The place of `h` in its parent's client area.
inline RECT PlaceOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// "Button "&Parcourir" at 8,48 57x25", for the failure messages (of a longer text, its first line's
// beginning).
inline std::string Describe(HWND h) {
  RECT r = PlaceOf(h);
  std::wstring text = TextOf(h);
  size_t cut = text.find_first_of(L"\r\n");
  if (cut > 40) cut = 40;
  if (cut < text.size()) text = text.substr(0, cut) + L"...";
  return Utf8(ClassOf(h)) + " \"" + Utf8(text) + "\" at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

inline std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

// The rectangle that DrawText gives `text` in the font of the control `h`; `width` is the
// width to wrap into (DT_WORDBREAK), else 0.
inline RECT Measure(HWND h, const std::wstring& text, UINT flags, int width = 0) {
  RECT r{0, 0, width, 0};
  HDC dc = GetDC(h);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r, flags | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return r;
}

// The height of a line of text in the font of the control `h`.
inline int LineHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

// A group box's caption as the box draws it: 7 pixels in from its left, a pixel of margin either side.
inline RECT CaptionOf(HWND group) {
  std::wstring text = TextOf(group);
  if (text.empty()) return RECT{0, 0, 0, 0};
  RECT t = Measure(group, text, DT_SINGLELINE);
  return RECT{6, 0, 6 + t.right + 2, t.bottom};
}

// The text of the control `h` is whole in it.
inline void ExpectTextFits(HWND h, int dpi) {
  const std::wstring cls = ClassOf(h), text = TextOf(h);
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  RECT client;
  GetClientRect(h, &client);
  const std::string who = Describe(h);
  if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
    const LONG kind = style & BS_TYPEMASK;
    // Measured as a line of one blank when empty: the control's height still holds a line.
    RECT t = Measure(h, text, DT_SINGLELINE);
    if (kind == BS_GROUPBOX) {
      if (text.empty()) return;
      EXPECT_LE(CaptionOf(h).right + 8, client.right) << who << ": the caption does not fit the box's top line";
      EXPECT_LE(t.bottom, client.bottom) << who << ": the caption is taller than the box";
    } else if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
      // The button's frame and its focus rectangle take three pixels a side.
      EXPECT_LE(t.right + 6, client.right) << who << ": the caption is wider than the button";
      EXPECT_LE(t.bottom, client.bottom) << who << ": the caption is taller than the button";
    } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
               kind == BS_3STATE || kind == BS_AUTO3STATE) {
      // The square or the round, then a gap, then the text.
      const int square = MulDiv(GetSystemMetrics(SM_CXMENUCHECK), dpi, 96);
      EXPECT_LE(MulDiv(GetSystemMetrics(SM_CYMENUCHECK), dpi, 96), client.bottom) << who << ": the square is cut";
      if (text.empty()) return;
      EXPECT_LE(square + 4 + t.right, client.right) << who << ": the caption does not fit beside the square";
      EXPECT_LE(t.bottom, client.bottom) << who << ": the caption is taller than the control";
    }
  } else if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
    const LONG kind = style & SS_TYPEMASK;
    if (text.empty() ||
        !(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE))
      return;
    const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    const bool wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
    RECT t = wraps ? Measure(h, text, DT_WORDBREAK | DT_EXPANDTABS | prefix, client.right)
                   : Measure(h, text, DT_SINGLELINE | DT_EXPANDTABS | prefix);
    // A word longer than the width of a wrapping label comes out wider than that width.
    EXPECT_LE(t.right, client.right) << who << ": the text is wider than the label";
    EXPECT_LE(t.bottom, client.bottom) << who << ": the text is taller than the label";
  } else if (lstrcmpiW(cls.c_str(), L"Edit") == 0) {
    RECT shown;
    SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    const int line = LineHeight(h);
    if (!(style & ES_MULTILINE)) {
      // A line is shown whole; a long text scrolls sideways.
      EXPECT_LE(line, client.bottom) << who << ": a line of text is taller than the field";
      return;
    }
    if (style & (WS_VSCROLL | WS_HSCROLL)) return;  // what is not seen is scrolled to
    // A memo without scroll bars shows all its lines whole (the empty line after a last line break aside).
    int lines = static_cast<int>(SendMessageW(h, EM_GETLINECOUNT, 0, 0));
    LRESULT lastStart = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
    if (lines > 1 && SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --lines;
    EXPECT_LE(lines * line, shown.bottom - shown.top) << who << ": " << lines << " lines do not fit the memo";
    if (style & ES_AUTOHSCROLL) {
      size_t start = 0;
      while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring one = text.substr(start, end - start);
        EXPECT_LE(Measure(h, one, DT_SINGLELINE | DT_NOPREFIX).right, shown.right - shown.left)
            << who << ": the line \"" << Utf8(one) << "\" is wider than the memo";
        start = end + 2;
      }
    }
  }
}

// Checks the controls of `parent`, then theirs, down the whole tree; marks in `met` the design's
// overlaps that were found.
inline void ExpectChildrenLaidOut(HWND parent, const Design& design, std::vector<bool>& met) {
  RECT inside;
  GetClientRect(parent, &inside);
  const std::vector<HWND> children = ChildrenOf(parent);
  const bool group = lstrcmpiW(ClassOf(parent).c_str(), L"Button") == 0 &&
                     (GetWindowLongW(parent, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  const RECT caption = group ? CaptionOf(parent) : RECT{0, 0, 0, 0};
  for (size_t i = 0; i < children.size(); ++i) {
    HWND c = children[i];
    const RECT r = PlaceOf(c);
    const std::string who = Describe(c);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= inside.right && r.bottom <= inside.bottom)
        << who << " is not inside the client area of " << Describe(parent) << " (" << inside.right << "x"
        << inside.bottom << ")";
    RECT common;
    if (group) {
      EXPECT_FALSE(IntersectRect(&common, &r, &caption)) << who << " covers the caption of " << Describe(parent);
    }
    for (size_t j = i + 1; j < children.size(); ++j) {
      const RECT other = PlaceOf(children[j]);
      if (!IntersectRect(&common, &r, &other)) continue;
      bool documented = false;
      for (size_t k = 0; k < design.overlaps.size(); ++k) {
        const Overlap& o = design.overlaps[k];
        if ((o.a == c && o.b == children[j]) || (o.a == children[j] && o.b == c)) {
          documented = true;
          met[k] = true;
        }
      }
      EXPECT_TRUE(documented) << who << " and " << Describe(children[j]) << " lie over each other";
    }
    ExpectTextFits(c, design.dpi);
    ExpectChildrenLaidOut(c, design, met);
  }
}

// Every control of `window`, down the whole tree, is inside its parent, beside its siblings (but
// for the design's overlaps, each of which must still happen: one that no longer does is said) and
// shows its text whole.
inline void ExpectWholeLayout(HWND window, const Design& design = {}) {
  std::vector<bool> met(design.overlaps.size(), false);
  ExpectChildrenLaidOut(window, design, met);
  for (size_t k = 0; k < design.overlaps.size(); ++k) {
    EXPECT_TRUE(met[k]) << Describe(design.overlaps[k].a) << " and " << Describe(design.overlaps[k].b)
                        << " no longer lie over each other (" << design.overlaps[k].why
                        << "): the design's note is out of date";
  }
}

}  // namespace layout
