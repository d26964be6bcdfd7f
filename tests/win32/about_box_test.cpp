// The About box: its texts from the version resource, its layout, showing and hiding it,
// Enter, the web link opened through the shell, and a copy of the program without resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kelvane_version.h"
#include "layout_invariants.h"
#include "test_paths.h"
#include "version/about.h"
#include "window_helpers.h"

namespace {

const char kPrintSwitch[] = "--kv-print-about";
const char kRecordSwitch[] = "--kv-record-url";

std::string TextOf(HWND h) {
  char buf[512] = "";
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// Child mode: make the box and print its label texts.
int PrintAbout(const char* outPath) {
  TAboutBox* box = new TAboutBox(nullptr);
  FILE* f = std::fopen(outPath, "wb");
  if (!f) return 2;
  std::fprintf(f, "ProductName=%s\n", TextOf(box->ProductName->Handle()).c_str());
  std::fprintf(f, "Version=%s\n", TextOf(box->Version->Handle()).c_str());
  std::fprintf(f, "Description=%s\n", TextOf(box->Description->Handle()).c_str());
  std::fprintf(f, "Societe=%s\n", TextOf(box->Societe->Handle()).c_str());
  std::fprintf(f, "Copyright=%s\n", TextOf(box->Copyright->Handle()).c_str());
  std::fprintf(f, "TradeMark=%s\n", TextOf(box->TradeMark->Handle()).c_str());
  std::fprintf(f, "Label2=%s\n", TextOf(box->Label2->Handle()).c_str());
  std::fclose(f);
  delete box;
  return 0;
}

// Child mode: stands in for the browser, writes down what it was asked to open and
// signals the test's event.
int RecordUrl(const char* outPath, const char* eventName, const char* url) {
  std::string temp = std::string(outPath) + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return 2;
  std::fprintf(f, "%s", url);
  std::fclose(f);
  MoveFileExA(temp.c_str(), outPath, MOVEFILE_REPLACE_EXISTING);
  if (HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName)) {
    SetEvent(done);
    CloseHandle(done);
  }
  return 0;
}

// Handles every message waiting for this thread's windows, the box's keys included.
void RunPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) TApplication::Dispatch(msg);
}

// Handles this thread's messages until `event` is signalled; the limit is only a
// safety net for a test that would otherwise hang.
bool WaitPumping(HANDLE event, DWORD limitMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    if (spent >= limitMs) return false;
    DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, limitMs - spent, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;
    RunPendingMessages();
  }
}

struct Count {
  int visible = 0;
};
BOOL CALLBACK CountAbout(HWND h, LPARAM p) {
  if (IsWindowVisible(h) && TextOf(h) == "A propos") ++reinterpret_cast<Count*>(p)->visible;
  return TRUE;
}
int VisibleAboutBoxes() {
  Count c;
  EnumThreadWindows(GetCurrentThreadId(), CountAbout, reinterpret_cast<LPARAM>(&c));
  return c.visible;
}

// Place of a control in its parent's client area, and its size.
RECT PlaceInParent(TWinControl* c) {
  RECT r;
  GetWindowRect(c->Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(c->Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class AboutBoxTest : public testing::Test {
 protected:
  void SetUp() override { box_ = new TAboutBox(nullptr); }
  void TearDown() override { delete box_; }
  TAboutBox* box_ = nullptr;
};

}  // namespace

TEST_F(AboutBoxTest, LabelsShowTheVersionTextsOfTheProgram) {
  EXPECT_EQ(TextOf(box_->ProductName->Handle()), "Kelvane");
  EXPECT_EQ(TextOf(box_->Version->Handle()), std::string("Version=") + KV_FILEVERSION_STR);
  EXPECT_EQ(TextOf(box_->Description->Handle()), "Compression multi-disquettes");
  EXPECT_EQ(TextOf(box_->Societe->Handle()), "VARNIX");
  EXPECT_EQ(TextOf(box_->TradeMark->Handle()), "VARNIX");
  EXPECT_EQ(TextOf(box_->Copyright->Handle()), "");
  std::string link = TextOf(box_->Label2->Handle());
  EXPECT_EQ(link, WebAddressHost(KelvaneWebAddress));
  EXPECT_EQ(link.find("://"), std::string::npos);
  EXPECT_NE(std::string(KelvaneWebAddress).find(link), std::string::npos);
  EXPECT_EQ(TextOf(box_->OKButton->Handle()), "OK");
  EXPECT_FALSE(box_->ProgramIcon->Picture().Empty());
}

TEST_F(AboutBoxTest, IsAHiddenFixedSizeDialogOfTheDesignedLayout) {
  EXPECT_FALSE(IsWindowVisible(box_->Handle()));
  EXPECT_EQ(TextOf(box_->Handle()), "A propos");
  RECT client;
  GetClientRect(box_->Handle(), &client);
  EXPECT_EQ(client.right, 287);
  EXPECT_EQ(client.bottom, 194);
  LONG style = GetWindowLongA(box_->Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  const struct {
    const char* name;
    TWinControl* control;
    int left, top, width, height;  // width 0: sized by its text
  } places[] = {
      {"Panel1", box_->Panel1, 8, 8, 265, 153},
      {"ProgramIcon", box_->ProgramIcon, 8, 8, 105, 129},
      {"ProductName", box_->ProductName, 128, 16, 105, 19},
      {"Version", box_->Version, 128, 40, 0, 0},
      {"Copyright", box_->Copyright, 48, 104, 0, 0},
      {"OKButton", box_->OKButton, 103, 164, 75, 25},
      {"Description", box_->Description, 128, 64, 121, 49},
      {"Societe", box_->Societe, 48, 120, 0, 0},
      {"TradeMark", box_->TradeMark, 128, 108, 0, 0},
      {"Label2", box_->Label2, 128, 128, 0, 0},
  };
  for (const auto& p : places) {
    RECT r = PlaceInParent(p.control);
    EXPECT_EQ(r.left, p.left) << p.name;
    EXPECT_EQ(r.top, p.top) << p.name;
    if (p.width) {
      EXPECT_EQ(r.right - r.left, p.width) << p.name;
      EXPECT_EQ(r.bottom - r.top, p.height) << p.name;
    }
  }
  // The labels on the panel, the button on the form.
  EXPECT_EQ(GetParent(box_->Label2->Handle()), box_->Panel1->Handle());
  EXPECT_EQ(GetParent(box_->OKButton->Handle()), box_->Handle());
  // A label sized by its text is wide enough for it.
  RECT link = PlaceInParent(box_->Label2);
  EXPECT_GT(link.right - link.left, 40);
}

// Shown at 96, 120 and 144 pixels per inch (the box grows with the screen, as it does when first
// shown on it), the box keeps its layout: every control inside its parent, none over another but
// where the design puts it, every text whole in its control. Its screen is kept as an artefact.
TEST(AboutBoxLayout, ScaledToTheScreenEveryTextIsWholeAndNoControlHidesAnother) {
  for (int dpi : {96, 120, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    TAboutBox* box = new TAboutBox(nullptr);
    box->ScaleBy(dpi, 96);
    box->Show();
    RunPendingMessages();
    RECT client;
    GetClientRect(box->Handle(), &client);
    EXPECT_EQ(client.right, MulDiv(287, dpi, 96));
    const char kOverThePicture[] = "the maker's lines lie over the picture, transparent";
    layout::Design design;
    design.dpi = dpi;
    design.overlaps = {
        {box->ProgramIcon->Handle(), box->Copyright->Handle(), kOverThePicture},
        {box->ProgramIcon->Handle(), box->Societe->Handle(), kOverThePicture},
        {box->Description->Handle(), box->TradeMark->Handle(),
         "the description's fixed box reaches below the trademark's top; its text ends above it"},
    };
    layout::ExpectWholeLayout(box->Handle(), design);
    // What the description draws ends above the trademark.
    HWND description = box->Description->Handle();
    RECT inside;
    GetClientRect(description, &inside);
    RECT text = layout::Measure(description, layout::TextOf(description), DT_WORDBREAK | DT_CENTER, inside.right);
    EXPECT_LE(layout::PlaceOf(description).top + text.bottom, layout::PlaceOf(box->TradeMark->Handle()).top);
    SetForegroundWindow(box->Handle());
    EXPECT_TRUE(SaveWindowShot(box->Handle(), "layout-about-" + std::to_string(dpi)));
    delete box;
  }
}

TEST_F(AboutBoxTest, ShownTwiceIsStillOneBoxAndOkHidesItWithTheSameTexts) {
  box_->Show();
  RunPendingMessages();
  box_->Show();
  RunPendingMessages();
  EXPECT_TRUE(IsWindowVisible(box_->Handle()));
  EXPECT_EQ(VisibleAboutBoxes(), 1);
  SendMessageA(box_->OKButton->Handle(), BM_CLICK, 0, 0);
  RunPendingMessages();
  EXPECT_FALSE(IsWindowVisible(box_->Handle()));
  EXPECT_TRUE(IsWindow(box_->Handle()));
  box_->Show();
  RunPendingMessages();
  EXPECT_EQ(VisibleAboutBoxes(), 1);
  EXPECT_EQ(TextOf(box_->Version->Handle()), std::string("Version=") + KV_FILEVERSION_STR);
  EXPECT_EQ(TextOf(box_->ProductName->Handle()), "Kelvane");
  // Closing the window with its close box hides it as well; it is not destroyed.
  SendMessageA(box_->Handle(), WM_CLOSE, 0, 0);
  RunPendingMessages();
  EXPECT_FALSE(IsWindowVisible(box_->Handle()));
  EXPECT_TRUE(IsWindow(box_->Handle()));
}

// The keys go to the box's button that has its focus, as the keyboard sends them
// there when the box is active. They are posted to that button itself rather than
// to GetFocus(): the active window of the display belongs to whichever program
// had it last, and other test programs share the display.
TEST_F(AboutBoxTest, EnterAndEscapeCloseTheBox) {
  for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
    box_->Show();
    box_->OKButton->SetFocus();
    RunPendingMessages();
    ASSERT_TRUE(IsWindowVisible(box_->Handle()));
    HWND button = box_->OKButton->Handle();
    PostMessageA(button, WM_KEYDOWN, key, 1);
    PostMessageA(button, WM_KEYUP, key, MAKELPARAM(1, KF_REPEAT | KF_UP));
    RunPendingMessages();
    EXPECT_FALSE(IsWindowVisible(box_->Handle()));
    EXPECT_TRUE(IsWindow(box_->Handle()));
  }
}

// Another key on the button leaves the box as it is: the box reacts to Enter, not
// to any key. The keys are handled when they are dispatched, so an empty queue
// afterwards says all of them were.
TEST_F(AboutBoxTest, AnotherKeyLeavesTheBoxShown) {
  box_->Show();
  RunPendingMessages();
  HWND button = box_->OKButton->Handle();
  PostMessageA(button, WM_KEYDOWN, 'A', 1);
  PostMessageA(button, WM_CHAR, 'a', 1);
  PostMessageA(button, WM_KEYUP, 'A', MAKELPARAM(1, KF_REPEAT | KF_UP));
  RunPendingMessages();
  EXPECT_TRUE(IsWindowVisible(box_->Handle()));
}

TEST_F(AboutBoxTest, ClickingTheLinkHandsTheWholeAddressToTheBrowser) {
  // The shell opens web addresses with the command registered for "http"; for
  // this test that command is this program, which writes the address down.
  const char* key = "http\\shell\\open\\command";
  char saved[1024] = "";
  LONG savedSize = sizeof saved;
  bool hadValue = RegQueryValueA(HKEY_CLASSES_ROOT, key, saved, &savedSize) == ERROR_SUCCESS;
  std::string folder = TempFolder("kv-about");
  std::string out = folder + "\\url.txt";
  DeleteFileA(out.c_str());
  std::string eventName = "Local\\KelvaneAboutUrl-" + std::to_string(GetCurrentProcessId());
  HANDLE recorded = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(recorded, nullptr);
  std::string command = "\"" + OwnPath() + "\" " + kRecordSwitch + " \"" + out + "\" \"" + eventName + "\" \"%1\"";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, command.c_str(), static_cast<DWORD>(command.size())),
            ERROR_SUCCESS);

  box_->Show();
  RunPendingMessages();
  // A click of the mouse on the link.
  SendMessageA(box_->Label2->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageA(box_->Label2->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  bool opened = WaitPumping(recorded, 60000);
  CloseHandle(recorded);
  std::string url;
  {
    std::ifstream in(out, std::ios::binary);
    std::getline(in, url);
  }
  if (hadValue) RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, saved, static_cast<DWORD>(std::strlen(saved)));
  DeleteFileA(out.c_str());
  RemoveDirectoryA(folder.c_str());
  EXPECT_TRUE(opened) << "the browser was never started";
  EXPECT_EQ(url, KelvaneWebAddress);
  // The box stays as it was.
  EXPECT_TRUE(IsWindowVisible(box_->Handle()));
}

TEST(AboutBox, WebAddressHost) {
  const struct {
    const char* address;
    const char* host;
  } cases[] = {
      {"http://www.varnix.fr", "www.varnix.fr"},
      {"https://www.varnix.fr/", "www.varnix.fr"},
      {"http://www.varnix.fr/logiciels/kelvane.html", "www.varnix.fr"},
      {"http://varnix.fr?lang=fr", "varnix.fr"},
      {"www.varnix.fr", "www.varnix.fr"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebAddressHost(c.address), c.host) << c.address;
}

TEST(AboutBox, ProgramWithoutVersionResourceShowsItsBaseName) {
  std::string folder = TempFolder("kv-about");
  std::string copy = folder + "\\sans.ressource.exe";
  ASSERT_TRUE(CopyFileA(OwnPath().c_str(), copy.c_str(), FALSE));
  HANDLE h = BeginUpdateResourceA(copy.c_str(), TRUE);  // drops every resource
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  std::string out = copy + ".txt";
  std::string cmd = "\"" + copy + "\" " + kPrintSwitch + " \"" + out + "\"";
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::map<std::string, std::string> labels;
  {
    std::ifstream in(out, std::ios::binary);
    std::string l;
    while (std::getline(in, l)) {
      size_t eq = l.find('=');
      if (eq != std::string::npos) labels[l.substr(0, eq)] = l.substr(eq + 1);
    }
  }
  DeleteFileA(copy.c_str());
  DeleteFileA(out.c_str());
  RemoveDirectoryA(folder.c_str());
  ASSERT_FALSE(labels.empty()) << "the copy printed nothing";
  EXPECT_EQ(labels["ProductName"], "sans");
  EXPECT_EQ(labels["Version"], "Version=");
  EXPECT_EQ(labels["Description"], "");
  EXPECT_EQ(labels["Societe"], "");
  EXPECT_EQ(labels["Copyright"], "");
  EXPECT_EQ(labels["TradeMark"], "");
  EXPECT_EQ(labels["Label2"], WebAddressHost(KelvaneWebAddress));
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kPrintSwitch) == 0) return PrintAbout(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], kRecordSwitch) == 0) return RecordUrl(argv[2], argv[3], argv[4]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
