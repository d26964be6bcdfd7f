// Test helper for the end-to-end scripts: answers message boxes, presses buttons and menu items,
// and reads the texts of a program's windows, from another process of the same Wine prefix.
//
//   boxclicker watch <folder>            for each new message box: writes <folder>\box-N.txt
//                                        (caption, text, buttons), waits for <folder>\answer-N.txt
//                                        holding a button id and presses that button; ends when
//                                        <folder>\stop exists
//   boxclicker wait <caption> <seconds>  waits until a visible window with that caption exists
//   boxclicker click <caption> <button>  presses (posted BM_CLICK) the button with that text
//   boxclicker menu <caption> <menu> <item>
//                                        chooses the item of that menu ("&Aide" "&A propos..."):
//                                        its command, or else the keys of the '&' letters; with
//                                        the keys, ends once the menu is left (the item chosen)
//   boxclicker menupos <caption> <menu> <item>
//                                        chooses an item by its places (from 0) in the menu bar and
//                                        in its menu: its command, or else the keys a user presses
//                                        (Alt, the arrows to the menu and the item, Enter), and
//                                        then ends as "menu" does
//   boxclicker texts <caption>           prints the class, id and text of every child window (for a
//                                        progress bar: position=<pos>/<max>)
//   boxclicker utf8texts <caption>       the same, each text read as the window holds it (UTF-16)
//                                        and written in UTF-8, whatever the system code page
//   boxclicker settext <caption> <text> <new>
//                                        gives the edit field that holds <text> the text <new>
//   boxclicker close <caption>           asks the window to close
//   boxclicker settle <caption>          waits until the window has handled what was sent to it
//                                        and has painted itself and its children
//   boxclicker rect <caption>            prints the window's place on the screen as WxH+X+Y
//   boxclicker gone <caption> <seconds>  waits until no visible window has that caption
//   boxclicker count <caption>           prints how many visible windows have that caption
//   boxclicker minimize <caption>        minimises the window
//   boxclicker state <caption>           prints "iconic" or "normal", then "front" when it is
//                                        the foreground window, else "back"
// Texts are written in the system code page (utf8texts apart). Exit code 0 on success, 1 when not found or when a
// menu did not take its keys in time (said on stderr).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string WindowText(HWND h) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return "";
  std::vector<char> buf(length + 2, '\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000, &got);
  return std::string(buf.data());
}

// The window's text in UTF-8, read in UTF-16.
std::string Utf8WindowText(HWND h) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return "";
  std::vector<wchar_t> buf(length + 2, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000, &got);
  int n = WideCharToMultiByte(CP_UTF8, 0, buf.data(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buf.data(), -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string ClassOf(HWND h) {
  char name[128] = "";
  GetClassNameA(h, name, sizeof name);
  return name;
}

struct Search {
  const char* caption;
  HWND found;
};

BOOL CALLBACK FindTop(HWND h, LPARAM p) {
  Search* s = reinterpret_cast<Search*>(p);
  if (IsWindowVisible(h) && WindowText(h) == s->caption) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopWindow(const char* caption) {
  Search s{caption, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

BOOL CALLBACK CollectChild(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::string WithoutAmpersand(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '&') out.push_back(c);
  return out;
}

// ---- message boxes --------------------------------------------------------

BOOL CALLBACK CollectBoxes(HWND h, LPARAM p) {
  if (IsWindowVisible(h) && ClassOf(h) == "#32770") reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void PressButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (button) {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 3000, &r);
  }
  // A box that is still there did not take the click: send the button's command itself.
  for (int i = 0; i < 20 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(50);
  if (IsWindow(box) && IsWindowVisible(box))
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

int Watch(const std::string& folder) {
  std::set<HWND> handled;
  int count = 0;
  for (;;) {
    if (FileExists(folder + "\\stop")) return 0;
    std::vector<HWND> boxes;
    EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&boxes));
    // Forget boxes that are gone, so a window handle used again is seen as new.
    for (auto it = handled.begin(); it != handled.end();) {
      if (!IsWindow(*it) || !IsWindowVisible(*it))
        it = handled.erase(it);
      else
        ++it;
    }
    for (HWND box : boxes) {
      if (handled.count(box)) continue;
      handled.insert(box);
      ++count;
      std::string caption = WindowText(box);
      HWND textWindow = GetDlgItem(box, 0xFFFF);
      std::string text = textWindow ? WindowText(textWindow) : "";
      std::string buttons;
      for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (GetDlgItem(box, id)) buttons += (buttons.empty() ? "" : " ") + std::to_string(id);
      }
      char name[64];
      std::snprintf(name, sizeof name, "\\box-%d.txt", count);
      std::string boxFile = folder + name;
      std::string temp = boxFile + ".part";
      FILE* f = std::fopen(temp.c_str(), "wb");
      if (f) {
        std::fprintf(f, "caption=%s\ntext=%s\nbuttons=%s\n", caption.c_str(), text.c_str(), buttons.c_str());
        std::fclose(f);
        MoveFileExA(temp.c_str(), boxFile.c_str(), MOVEFILE_REPLACE_EXISTING);
      }
      std::printf("box %d: [%s] %s (buttons %s)\n", count, caption.c_str(), text.c_str(), buttons.c_str());
      std::fflush(stdout);
      std::snprintf(name, sizeof name, "\\answer-%d.txt", count);
      std::string answerFile = folder + name;
      int answer = 0;
      for (int waited = 0; waited < 6000 && !answer; ++waited) {  // at most 5 minutes
        if (FileExists(folder + "\\stop")) return 0;
        FILE* a = std::fopen(answerFile.c_str(), "rb");
        if (a) {
          if (std::fscanf(a, "%d", &answer) != 1) answer = 0;
          std::fclose(a);
        }
        if (!answer) Sleep(50);
      }
      if (!answer) answer = IDCANCEL;
      std::printf("box %d: pressing %d\n", count, answer);
      std::fflush(stdout);
      PressButton(box, answer);
    }
    Sleep(100);
  }
}

// ---- other commands -------------------------------------------------------

int WaitFor(const char* caption, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindTopWindow(caption)) return 0;
    Sleep(100);
  }
  return 1;
}

int ClickButton(const char* caption, const char* buttonText) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  for (HWND h : Children(top)) {
    if (ClassOf(h) == "Button" && WithoutAmpersand(WindowText(h)) == WithoutAmpersand(buttonText)) {
      // Posted, so that this program does not wait for what the click starts.
      PostMessageA(h, BM_CLICK, 0, 0);
      return 0;
    }
  }
  return 1;
}

bool FindMenuItem(HMENU menu, const std::string& wanted, UINT& id) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    if (sub) {
      if (FindMenuItem(sub, wanted, id)) return true;
    } else if (WithoutAmpersand(text) == wanted) {
      id = GetMenuItemID(menu, i);
      return true;
    }
  }
  return false;
}

// The letter after '&' in a menu text, in lower case, or 0.
char Mnemonic(const char* text) {
  const char* amp = std::strchr(text, '&');
  if (!amp || !amp[1]) return 0;
  char c = amp[1];
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- menus through the keyboard ---------------------------------------------
// Where another process's menus cannot be read (under Wine), an item is chosen with the keys a user
// presses, posted to the window. Each step waits for the state of the window's thread that says the
// keys before it were taken: the thread in menu mode for the window, its menu opened (a visible
// "#32768" window of the thread), and at the end menu mode left with its menus closed, the item's
// command then being queued to the window.

// Time given to each step; three steps stay within the 30 s the scripts give one command.
constexpr DWORD kMenuStepMs = 8000;

class MenuKeys {
 public:
  MenuKeys(HWND window, const char* caption)
      : window_(window), thread_(GetWindowThreadProcessId(window, nullptr)), caption_(caption) {}

  bool InMenuMode() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread_, &info) && (info.flags & GUI_INMENUMODE) && info.hwndMenuOwner == window_;
  }

  bool MenuShown() const {
    Popups p{thread_, false};
    EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&p));
    return p.found;
  }

  bool Idle() const { return !InMenuMode() && !MenuShown(); }

  void Key(WORD vk) const {
    PostMessageA(window_, WM_KEYDOWN, vk, 1);
    PostMessageA(window_, WM_KEYUP, vk, MAKELPARAM(1, KF_REPEAT | KF_UP));
  }

  // Waits until the state holds; else says on stderr which step did not come, and closes
  // whatever menu is open, so that the window is left usable.
  bool WaitFor(bool (MenuKeys::*state)() const, const char* step) const {
    DWORD start = GetTickCount();
    while (!(this->*state)()) {
      if (GetTickCount() - start > kMenuStepMs) {
        std::fprintf(stderr, "boxclicker: the window \"%s\" %s within %lu s\n", caption_, step,
                     static_cast<unsigned long>(kMenuStepMs / 1000));
        if (InMenuMode()) {
          Key(VK_ESCAPE);
          Key(VK_ESCAPE);
        }
        return false;
      }
      Sleep(5);
    }
    return true;
  }

  bool Start() const {
    if (Idle()) return true;
    std::fprintf(stderr, "boxclicker: the window \"%s\" is already in a menu\n", caption_);
    return false;
  }

  bool WaitMenuMode() const { return WaitFor(&MenuKeys::InMenuMode, "did not enter its menu bar"); }
  bool WaitMenuShown() const { return WaitFor(&MenuKeys::MenuShown, "did not open the menu"); }
  bool WaitChosen() const { return WaitFor(&MenuKeys::Idle, "did not leave its menu (no item chosen)"); }

 private:
  struct Popups {
    DWORD thread;
    bool found;
  };

  static BOOL CALLBACK FindPopup(HWND h, LPARAM p) {
    Popups* s = reinterpret_cast<Popups*>(p);
    if (IsWindowVisible(h) && GetWindowThreadProcessId(h, nullptr) == s->thread && ClassOf(h) == "#32768") {
      s->found = true;
      return FALSE;
    }
    return TRUE;
  }

  HWND window_;
  DWORD thread_;
  const char* caption_;
};

int ChooseMenu(const char* caption, const char* topItem, const char* item) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  // Where the menu can be read from here, its command is sent directly.
  HMENU menu = GetMenu(top);
  UINT id = 0;
  if (menu && IsMenu(menu) && FindMenuItem(menu, WithoutAmpersand(item), id)) {
    PostMessageA(top, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return 0;
  }
  // Otherwise Alt with the menu's letter, then the item's letter. The menu opens through a key the
  // window's thread posts to itself, so the item's letter waits until the menu is on show.
  char first = Mnemonic(topItem), second = Mnemonic(item);
  if (!first || !second) return 1;
  MenuKeys keys(top, caption);
  if (!keys.Start()) return 1;
  PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, first);
  if (!keys.WaitMenuMode() || !keys.WaitMenuShown()) return 1;
  SHORT vk = VkKeyScanA(second);
  PostMessageA(top, WM_KEYDOWN, static_cast<WPARAM>(vk & 0xFF), 1);
  PostMessageA(top, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(second)), 1);
  PostMessageA(top, WM_KEYUP, static_cast<WPARAM>(vk & 0xFF), MAKELPARAM(1, KF_REPEAT | KF_UP));
  return keys.WaitChosen() ? 0 : 1;
}

int ChooseMenuAt(const char* caption, int menuIndex, int itemIndex) {
  HWND top = FindTopWindow(caption);
  if (!top || menuIndex < 0 || itemIndex < 0) return 1;
  HMENU menu = GetMenu(top);
  if (menu && IsMenu(menu)) {
    HMENU sub = GetSubMenu(menu, menuIndex);
    UINT id = sub ? GetMenuItemID(sub, itemIndex) : static_cast<UINT>(-1);
    if (id != static_cast<UINT>(-1)) {
      PostMessageA(top, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      return 0;
    }
  }
  MenuKeys keys(top, caption);
  if (!keys.Start()) return 1;
  PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);  // Alt alone: the first menu of the bar
  if (!keys.WaitMenuMode()) return 1;
  for (int i = 0; i < menuIndex; ++i) keys.Key(VK_RIGHT);
  keys.Key(VK_DOWN);  // opens the menu on its first item
  if (!keys.WaitMenuShown()) return 1;
  for (int i = 0; i < itemIndex; ++i) keys.Key(VK_DOWN);
  keys.Key(VK_RETURN);
  return keys.WaitChosen() ? 0 : 1;
}

int SetEditText(const char* caption, const char* current, const char* text) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  for (HWND h : Children(top)) {
    if (ClassOf(h) == "Edit" && WindowText(h) == current) {
      DWORD_PTR done = 0;
      SendMessageTimeoutA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &done);
      return WindowText(h) == text ? 0 : 1;
    }
  }
  return 1;
}

int PrintTexts(const char* caption, bool utf8) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  std::printf("=== window [%s]\n", caption);
  for (HWND h : Children(top)) {
    // A progress bar has no text: its position (and range) stands in for it.
    std::string text = utf8 ? Utf8WindowText(h) : WindowText(h);
    if (ClassOf(h) == "msctls_progress32") {
      DWORD_PTR pos = 0, max = 0;
      SendMessageTimeoutA(h, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &pos);
      SendMessageTimeoutA(h, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &max);
      text = "position=" + std::to_string(pos) + "/" + std::to_string(max);
    }
    std::printf("--- %s id=%ld%s\n%s\n", ClassOf(h).c_str(), static_cast<long>(GetDlgCtrlID(h)),
                IsWindowVisible(h) ? "" : " (hidden)", text.c_str());
  }
  std::fflush(stdout);
  return 0;
}

int PrintRect(const char* caption) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  RECT r;
  GetWindowRect(top, &r);
  std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
  return 0;
}

int WaitGone(const char* caption, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!FindTopWindow(caption)) return 0;
    Sleep(100);
  }
  return 1;
}

struct Counter {
  const char* caption;
  int count;
};

BOOL CALLBACK CountTop(HWND h, LPARAM p) {
  Counter* c = reinterpret_cast<Counter*>(p);
  if (IsWindowVisible(h) && WindowText(h) == c->caption) ++c->count;
  return TRUE;
}

int PrintCount(const char* caption) {
  Counter c{caption, 0};
  EnumWindows(CountTop, reinterpret_cast<LPARAM>(&c));
  std::printf("%d\n", c.count);
  return 0;
}

int Minimize(const char* caption) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  ShowWindow(top, SW_MINIMIZE);
  return 0;
}

int PrintState(const char* caption) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  HWND front = GetForegroundWindow();
  if (front) front = GetAncestor(front, GA_ROOTOWNER);
  std::printf("%s %s\n", IsIconic(top) ? "iconic" : "normal", front == top ? "front" : "back");
  return 0;
}

// Waits until the window's thread has handled what was sent to it, has painted the window and its
// children, and is back in its message loop: a screenshot then shows what the window shows.
int Settle(const char* caption) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result)) return 1;
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result) ? 0 : 1;
}

int CloseWindow(const char* caption) {
  HWND top = FindTopWindow(caption);
  if (!top) return 1;
  PostMessageA(top, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "watch")) return Watch(argv[2]);
  if (argc == 4 && !std::strcmp(argv[1], "wait")) return WaitFor(argv[2], std::atoi(argv[3]));
  if (argc == 4 && !std::strcmp(argv[1], "click")) return ClickButton(argv[2], argv[3]);
  if (argc == 5 && !std::strcmp(argv[1], "menu")) return ChooseMenu(argv[2], argv[3], argv[4]);
  if (argc == 5 && !std::strcmp(argv[1], "menupos"))
    return ChooseMenuAt(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 3 && !std::strcmp(argv[1], "texts")) return PrintTexts(argv[2], false);
  if (argc == 3 && !std::strcmp(argv[1], "utf8texts")) return PrintTexts(argv[2], true);
  if (argc == 5 && !std::strcmp(argv[1], "settext")) return SetEditText(argv[2], argv[3], argv[4]);
  if (argc == 3 && !std::strcmp(argv[1], "close")) return CloseWindow(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "settle")) return Settle(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "rect")) return PrintRect(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "count")) return PrintCount(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "minimize")) return Minimize(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "state")) return PrintState(argv[2]);
  if (argc == 4 && !std::strcmp(argv[1], "gone")) return WaitGone(argv[2], std::atoi(argv[3]));
  std::fprintf(
      stderr,
      "usage: boxclicker watch|wait|click|menu|menupos|texts|utf8texts|close|rect|gone|count|minimize|state ...\n");
  return 2;
}
