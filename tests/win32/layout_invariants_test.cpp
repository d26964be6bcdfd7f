// The layout checks of the window tests, on windows made here for the purpose: a sound window passes,
// and each fault the checks are for is found and said: a control outside its parent, two over each
// other, a design's overlap that no longer happens, a control over a group box's caption, and a text
// cut in each kind of control.
#include "layout_invariants.h"

#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window_helpers.h"

namespace {

using Overlaps = std::vector<layout::Overlap>;

// The function-local static makes the font on the first call, and later calls hand out the same
// handle. A control doesn't own the font it gets through WM_SETFONT, so destroying one window
// leaves the font good for the next case. The height -11 asks for characters 11 pixels high, which
// is what the box sizes in the cases are measured against.
HFONT SansSerif() {
  static HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif");
  return font;
}

// A window with a client area of 300 x 200 and the controls a case adds to it.
class Window {
 public:
  Window() {
    // A class name can be registered only once in a process, and each case makes its own Window,
    // so the static initialiser registers on the first construction only.
    static ATOM made = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"KelvaneLayoutChecks";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      return RegisterClassW(&wc);
    }();
    (void)made;
    RECT r{0, 0, 300, 200};
    // The rectangle grows outwards from the wanted client area, so left and top become negative.
    // The window's size is therefore taken as right - left and bottom - top.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    handle = CreateWindowExW(0, L"KelvaneLayoutChecks", L"layout", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the window destroys its child controls too, so the handles returned by Add are good
  // only while this object lives.
  ~Window() { DestroyWindow(handle); }
  // A copy would hold the same handle, and both destructors would destroy it.
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A control in `parent` (the window itself when null), in MS Sans Serif.
  HWND Add(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int left, int top, int width,
           int height) {
    // The position counts from the client area of the parent, so a control in a group box is
    // placed from the box's corner, not the window's.
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                             parent ? parent : handle, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without this the control would measure and draw its text in the system font, and the widths
    // chosen in the cases would no longer hold.
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(SansSerif()), FALSE);
    return c;
  }
  HWND Button(const wchar_t* text, int left, int top, int width, int height, HWND parent = nullptr) {
    return Add(parent, L"Button", text, BS_PUSHBUTTON, left, top, width, height);
  }

  HWND handle = nullptr;
};

// The messages of the failures that the checks report on `window`, kept from the test's own result.
std::vector<std::string> Failures(HWND window, const Overlaps& overlaps) {
  // Declared outside the inner block because the reporter writes into it and the messages are read
  // after the reporter is gone.
  testing::TestPartResultArray results;
  {
    // While it lives, failures raised on this thread go to `results`. Its destructor at the end of
    // the block puts the usual reporter back, so later EXPECTs count for the test again.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    layout::Design design;
    design.overlaps = overlaps;
    layout::ExpectWholeLayout(window, design);
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

}  // namespace

TEST(LayoutChecks, ASoundWindowPassesAndEachFaultIsFoundAndSaid) {
  struct Case {
    const char* window;
    std::function<Overlaps(Window&)> build;  // adds the controls; gives the design's overlaps
    const char* said;                        // in one of the failures; null: no failure
  } cases[] = {
      {"sound",
       [](Window& w) {
         // The box is 200 x 80. Inside it the field ends at 188 across and 41 down, and the button
         // spans 48 to 73, so they neither touch nor leave the box.
         HWND group = w.Add(nullptr, L"Button", L"Dossier", BS_GROUPBOX, 8, 8, 200, 80);
         w.Add(group, L"Edit", L"c:\\windows\\temp", ES_AUTOHSCROLL, 8, 20, 180, 21);
         w.Button(L"&Parcourir", 8, 48, 80, 25, group);
         w.Add(nullptr, L"Button", L"&Remplacer une disquette", BS_AUTOCHECKBOX, 8, 100, 200, 17);
         w.Add(nullptr, L"Static", L"Compression multi-disquettes", SS_CENTER, 8, 124, 100, 40);
         w.Add(nullptr, L"Static", L"Version=1.0.1.1", SS_LEFTNOWORDWRAP, 120, 124, 120, 16);
         w.Add(nullptr, L"Edit", L"Lachez ici\r\nles fichiers", ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY, 120, 150,
               120, 40);
         return Overlaps{};
       },
       nullptr},
      {"a control reaching out of the window",
       [](Window& w) {
         // Both edges are crossed: 250 + 75 = 325 against 300, and 180 + 25 = 205 against 200.
         w.Button(L"OK", 250, 180, 75, 25);
         return Overlaps{};
       },
       "is not inside the client area"},
      {"a control reaching out of its group box",
       [](Window& w) {
         HWND group = w.Add(nullptr, L"Button", L"Dossier", BS_GROUPBOX, 8, 8, 200, 80);
         // The right edge is 150 + 75 = 225 in a box 200 wide. In the window that is 233 of 300,
         // so only a check against the direct parent finds it.
         w.Button(L"OK", 150, 48, 75, 25, group);
         return Overlaps{};
       },
       "is not inside the client area of Button \"Dossier\""},
      {"two buttons over each other",
       [](Window& w) {
         // The first button ends at 83 and the second begins at 50, so they share 33 pixels.
         w.Button(L"Un", 8, 8, 75, 25);
         w.Button(L"Deux", 50, 8, 75, 25);
         return Overlaps{};
       },
       "lie over each other"},
      {"two buttons over each other by design",
       [](Window& w) {
         HWND one = w.Button(L"Un", 8, 8, 75, 25), two = w.Button(L"Deux", 50, 8, 75, 25);
         return Overlaps{{one, two, "by design"}};
       },
       nullptr},
      {"a design's overlap that no longer happens",
       [](Window& w) {
         // The first ends at 83 and the second begins at 100, so the declared pair is apart.
         HWND one = w.Button(L"Un", 8, 8, 75, 25), two = w.Button(L"Deux", 100, 8, 75, 25);
         return Overlaps{{one, two, "by design"}};
       },
       "no longer lie over each other (by design)"},
      {"a control over a group box's caption",
       [](Window& w) {
         HWND group = w.Add(nullptr, L"Button", L"Dossier o\u00f9 ranger", BS_GROUPBOX, 8, 8, 250, 80);
         // The field's top is 4, within the caption's line. It has no text, so its position is the
         // only thing wrong.
         w.Add(group, L"Edit", L"", ES_AUTOHSCROLL, 8, 4, 180, 21);
         return Overlaps{};
       },
       "covers the caption"},
      {"a group box narrower than its caption",
       [](Window& w) {
         w.Add(nullptr, L"Button", L"Dossier o\u00f9 ranger les fichiers lus", BS_GROUPBOX, 8, 8, 60, 80);
         return Overlaps{};
       },
       "the caption does not fit the box's top line"},
      {"a button narrower than its caption",
       [](Window& w) {
         w.Button(L"&Lire la disquette A:", 8, 8, 60, 25);
         return Overlaps{};
       },
       "the caption is wider than the button"},
      {"a button lower than its caption",
       [](Window& w) {
         w.Button(L"OK", 8, 8, 75, 7);
         return Overlaps{};
       },
       "the caption is taller than the button"},
      {"a check box too narrow for its caption",
       [](Window& w) {
         w.Add(nullptr, L"Button", L"&Remplacer une disquette", BS_AUTOCHECKBOX, 8, 8, 80, 17);
         return Overlaps{};
       },
       "the caption does not fit beside the square"},
      {"a radio button that cuts its round",
       [](Window& w) {
         w.Add(nullptr, L"Button", L"", BS_AUTORADIOBUTTON, 8, 8, 80, 6);
         return Overlaps{};
       },
       "the square is cut"},
      {"a label narrower than its line",
       [](Window& w) {
         w.Add(nullptr, L"Static", L"Disquettes de secours :", SS_LEFTNOWORDWRAP, 8, 8, 50, 16);
         return Overlaps{};
       },
       "the text is wider than the label"},
      {"a wrapping label too low for its lines",
       [](Window& w) {
         // 14 pixels hold one line of this font, and at 70 wide the text needs more.
         w.Add(nullptr, L"Static", L"Compression multi-disquettes", SS_CENTER, 8, 8, 70, 14);
         return Overlaps{};
       },
       "the text is taller than the label"},
      {"a wrapping label narrower than a word",
       [](Window& w) {
         // The height of 100 is ample, so only the width can fail.
         w.Add(nullptr, L"Static", L"multi-disquettes", SS_LEFT, 8, 8, 30, 100);
         return Overlaps{};
       },
       "the text is wider than the label"},
      {"a field lower than its line",
       [](Window& w) {
         w.Add(nullptr, L"Edit", L"c:\\windows\\temp", ES_AUTOHSCROLL, 8, 8, 180, 6);
         return Overlaps{};
       },
       "a line of text is taller than the field"},
      {"a memo without scroll bars too low for its lines",
       [](Window& w) {
         w.Add(nullptr, L"Edit", L"un\r\ndeux\r\ntrois\r\nquatre\r\ncinq", ES_MULTILINE | ES_AUTOHSCROLL, 8, 8, 100,
               30);
         return Overlaps{};
       },
       "lines do not fit the memo"},
      {"a memo without scroll bars narrower than a line",
       [](Window& w) {
         // ES_AUTOHSCROLL keeps a multiline field from wrapping, so the long second line stays one
         // line.
         w.Add(nullptr, L"Edit", L"Lachez ici\r\nl'explorateur de fichiers", ES_MULTILINE | ES_AUTOHSCROLL, 8, 8, 60,
               60);
         return Overlaps{};
       },
       "is wider than the memo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    Window w;
    ASSERT_NE(w.handle, nullptr);
    // The overlaps hold handles of controls in `w`, so both are used within the same turn of the
    // loop.
    const Overlaps overlaps = c.build(w);
    const std::vector<std::string> failures = Failures(w.handle, overlaps);
    std::string all;
    bool found = false;
    for (const std::string& f : failures) {
      all += f + "\n";
      // One matching message is enough, since a fault may raise others as well. The null test
      // comes first because find cannot take a null pointer.
      if (c.said && f.find(c.said) != std::string::npos) found = true;
    }
    if (c.said)
      EXPECT_TRUE(found) << "expected a failure saying \"" << c.said << "\", got:\n" << all;
    else
      EXPECT_TRUE(failures.empty()) << all;
  }
}
