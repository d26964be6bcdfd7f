// Names in any script at the Windows boundary: a drop from the shell in UTF-16, the files of the command line,
// and a registry string written by an earlier build through the "A" functions, read back as it was.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shell/filesdrop.h"
#include "texts/span.h"
#include "vcl/win32/comctrls.h"
#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/stdctrls.h"
#include "window_helpers.h"

namespace {

// A drop handle as the shell of Windows makes it: a DROPFILES block marked wide, the UTF-16 paths, a final NUL.
HDROP MakeWideDrop(const std::vector<std::wstring>& paths) {
  size_t size = sizeof(DROPFILES) + sizeof(wchar_t);
  for (const std::wstring& p : paths) size += (p.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(df) + sizeof(DROPFILES));
  for (const std::wstring& p : paths) {
    std::memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    out += p.size() + 1;
  }
  *out = L'\0';
  GlobalUnlock(mem);
  return static_cast<HDROP>(mem);
}

const std::vector<std::wstring> kPaths = {
    L"C:\\dépôt\\Ελληνικά.bin", L"C:\\Кириллица.doc",      L"D:\\日本語のファイル.txt",
    L"C:\\photo 🐟🎉.jpg",        L"C:\\Répertoire été.txt",
};

std::vector<std::string> ProgramStrings(const std::vector<std::wstring>& paths) {
  std::vector<std::string> out;
  for (const std::wstring& p : paths) out.push_back(kv::TextFromWide(p));
  return out;
}

TEST(UnicodeDrop, AWideDropGivesEveryNameWhole) {
  TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* panel = new TPanel(&form);
  panel->SetBounds(0, 0, 144, 153);
  auto* drop = new TFilesDrop(&form);
  form.Show();
  PumpMessages();
  drop->SetParentControl(panel);
  std::vector<std::string> seen;
  drop->OnDrop = [&](TObject*) {
    for (int i = 0; i < drop->Files()->Count(); ++i) seen.push_back(drop->Files()->Get(i));
  };
  SendMessageW(panel->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeWideDrop(kPaths)), 0);
  EXPECT_EQ(seen, ProgramStrings(kPaths));
  // A name of the 8-bit code page keeps the bytes the "A" drop gave it.
  EXPECT_EQ(seen.back(), "C:\\R\xE9pertoire \xE9t\xE9.txt");
}

TEST(UnicodeCommandLine, TheFilesComeAsFullPathsInTheProgramsStrings) {
  std::vector<std::string> arguments{"Kelvane.exe"};
  for (const std::string& p : ProgramStrings(kPaths)) arguments.push_back(p);
  EXPECT_EQ(CommandLineFiles(arguments), ProgramStrings(kPaths));
  // The program's own command line, from its Unicode form: its name first.
  std::vector<std::string> own = kv::ProgramArguments();
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find("unicode_boundary_test"), std::string::npos) << own[0];
}

// The destination history of an earlier build: strings written with RegSetValueExA in the system's code page.
TEST(UnicodeRegistry, AStringWrittenByAnEarlierBuildReadsBackAsItWas) {
  const char* path = "Software\\KelvaneUnicodeHistoryTest";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const char earlier[] =
      "C:\\Donn\xE9"
      "es\\R\xE9sultats \x80";
  RegSetValueExA(key, "Dossier0", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier), sizeof earlier);
  RegCloseKey(key);
  kv::RegKey read;
  ASSERT_TRUE(read.Open(kv::RegRoot::kCurrentUser, path, false));
  std::string value;
  EXPECT_TRUE(read.ReadString("Dossier0", value));
  EXPECT_EQ(value, earlier);
  // A folder named in Greek is kept in UTF-16 and comes back in the same UTF-8.
  const std::string greek = kv::TextFromWide(L"C:\\Ελληνικά");
  EXPECT_TRUE(read.WriteString("Dossier1", greek.c_str()));
  wchar_t wide[64] = L"";
  DWORD size = sizeof wide;
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\KelvaneUnicodeHistoryTest", 0, KEY_READ, &raw), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(raw, L"Dossier1", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
  RegCloseKey(raw);
  const std::wstring stored = L"C:\\Ελληνικά";  // (outside the check, whose own text is in the 8-bit code page)
  EXPECT_EQ(std::wstring(wide), stored);
  EXPECT_TRUE(read.ReadString("Dossier1", value));
  EXPECT_EQ(value, greek);
  read.Close();
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, path);
}

std::wstring WideText(HWND h) {
  std::wstring s(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(h, &s[0], static_cast<int>(s.size()))));
  return s;
}

// Every control's text as the screen shows it (the window's UTF-16) and as
// the program reads it back: a name in any script whole, and the program's
// own words (Windows-1252 bytes) shown and read back exactly as before.
TEST(UnicodeWidgets, EachControlShowsAndGivesBackItsTextWhole) {
  struct Case {
    std::string text;
    std::wstring shown;
  };
  const std::vector<Case> cases = {
      {kv::TextFromWide(L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin"),
       L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin"},
      {kv::TextFromWide(L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"),
       L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"},
      {kv::TextFromWide(L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt"),
       L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt"},
      {kv::TextFromWide(L"photo \U0001F41F\U0001F389.jpg"), L"photo \U0001F41F\U0001F389.jpg"},
      // The program's own texts, compiled in Windows-1252.
      {"Lire la disquette A:", L"Lire la disquette A:"},
      {"Ins\xE9rer une autre disquette S.V.P. \x80 \x9C", L"Ins\u00e9rer une autre disquette S.V.P. \u20ac \u0153"},
      // A program text joined to a name.
      {"S\xE9rie intacte : " + kv::TextFromWide(L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"),
       L"S\u00e9rie intacte : \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"},
  };
  TForm form(nullptr);
  form.SetClientSize(400, 300);
  auto* label = new TLabel(&form);
  label->SetAutoSize(true);
  auto* edit = new TEdit(&form);
  auto* combo = new TComboBox(&form);
  auto* button = new TButton(&form);
  auto* check = new TCheckBox(&form);
  auto* group = new TGroupBox(&form);
  auto* status = new TStatusBar(&form);
  form.Show();
  PumpMessages();
  std::vector<TWinControl*> controls{&form, label, edit, combo, button, check, group};
  for (const Case& c : cases) {
    SCOPED_TRACE(kv::Utf8FromText(c.text));
    for (TWinControl* control : controls) {
      control->SetCaption(c.text);
      EXPECT_TRUE(WideText(control->Handle()) == c.shown)
          << kv::Utf8FromText(kv::TextFromWide(WideText(control->Handle())));
      // Read back: the program's own bytes, or the name as it was given.
      EXPECT_EQ(control->Caption(), kv::TextFromWide(c.shown));
    }
    EXPECT_GT(label->Width(), 0);
    // The combo box's list: the item shown, read back, and found.
    combo->Items()->Clear();
    combo->Items()->Add("c:\\windows\\temp");
    combo->Items()->Add(c.text);
    EXPECT_EQ(combo->Items()->Get(1), kv::TextFromWide(c.shown));
    EXPECT_EQ(combo->Items()->IndexOf(c.text), 1);
    std::wstring item(256, L'\0');
    item.resize(
        static_cast<size_t>(SendMessageW(combo->Handle(), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(&item[0]))));
    EXPECT_TRUE(item == c.shown);
    combo->SetItemIndex(1);
    EXPECT_TRUE(WideText(combo->Handle()) == c.shown);
    // The status bar's part.
    status->SetPartText(0, c.text);
    EXPECT_EQ(status->PartText(0), kv::TextFromWide(c.shown));
  }
  // A program text keeps its Windows-1252 bytes when read back.
  edit->SetCaption(
      "Donn\xE9"
      "es \x80");
  EXPECT_EQ(edit->Caption(),
            "Donn\xE9"
            "es \x80");
}

// A floppy prompt naming a piece in Greek: the program's French words and the name both reach the box whole.
TEST(UnicodeMessageBox, ThePromptShowsTheProgramsWordsAndTheName) {
  const std::string text =
      std::string(texts::kReasonFileNotFound) + texts::kInsertDiskHoldingPrompt + "a:\\" + u8"Ελληνικά.bin.gz.2";
  const std::wstring expected = L"Fichier non trouvé ,insérer la disquette contenant a:\\Ελληνικά.bin.gz.2";
  DialogWatch watch;
  std::wstring shown, caption;
  std::thread helper([&] {
    HWND box = watch.Wait();
    if (!box) return;
    wchar_t buffer[512] = L"";
    GetDlgItemTextW(box, 0xFFFF, buffer, 512);
    shown = buffer;
    GetWindowTextW(box, buffer, 512);
    caption = buffer;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  int answer = kv::ShowMessageBox(text.c_str(), texts::kInsertAnotherDiskCaption, kv::kMbOkCancel);
  watch.Done();
  helper.join();
  EXPECT_EQ(answer, kv::kIdOk);
  EXPECT_TRUE(shown == expected) << kv::Utf8FromText(kv::TextFromWide(shown));
  EXPECT_TRUE(caption == L"Insérer une autre disquette S.V.P.");
}

}  // namespace
