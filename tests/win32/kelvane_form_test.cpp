// The main window under Wine: its controls, the destination history in the real registry, the mode switch,
// the work archive path and a drop that reaches the floppy work.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/helppages.h"
#include "app/imagechoice.h"
#include "app/instance.h"
#include "app/kelvanedial.h"
#include "app/startup.h"
#include "app/statusprogress.h"
#include "console/console.h"
#include "history/history.h"
#include "layout_invariants.h"
#include "platform/drivea.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "span/options.h"
#include "span/recovery_span.h"
#include "span/verify.h"
#include "test_paths.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "texts/app.h"
#include "texts/codec.h"
#include "texts/read.h"
#include "texts/span.h"
#include "window_helpers.h"

using namespace codec;
using namespace console;
using namespace span;

namespace {

const char kKey[] = "Software\\varnix\\Kelvane";

std::vector<std::string> ListOf(TStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

struct Stored {
  bool hasCount;
  int32_t count;
  std::vector<std::string> entries;  // Emplacement0.. as strings
};

Stored ReadStored() {
  Stored s{false, 0, {}};
  kv::RegKey key;
  if (!key.Open(kv::RegRoot::kCurrentUser, kKey, false)) return s;
  s.hasCount = key.ReadInteger("TailleHistorique", s.count);
  for (int i = 0; i < 9; ++i) {
    std::string v;
    if (key.ReadString(history::EntryName(i).c_str(), v)) s.entries.push_back(v);
  }
  return s;
}

// The first console line that begins with `head`.
std::string LineStarting(TKelvaneForm* form, const std::string& head) {
  for (int i = 0; i < form->Sortie->Lines()->Count(); ++i)
    if (form->Sortie->Lines()->Get(i).rfind(head, 0) == 0) return form->Sortie->Lines()->Get(i);
  return "";
}

// A console text of texts/app.def as its line reads: its one %s (if any) replaced by `arg`, without its line feed.
std::string ConsoleLine(const char* text, const std::string& arg = "") {
  std::string line = text;
  size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, arg);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// What a console text says before its first argument.
std::string Prefix(const char* text) { return std::string(text).substr(0, std::string(text).find('%')); }

// The console line of a path that cannot be opened: the path, then the reader's text about it.
std::string CannotOpenLine(const std::string& path) {
  return path + " " + ConsoleLine(texts::kCodecCannotOpenForReading, path);
}

// The console line of a check about floppy `disk` of plan.dwg's set: "disquette 2 : a:\plan.dwg.gz.2 <verdict>".
std::string PieceLine(int disk, const char* verdict) {
  return console::FormatText(texts::kVerifyPieceLine, disk, ("a:\\plan.dwg.gz." + std::to_string(disk)).c_str(),
                             verdict);
}

// The set the window writes of plan.dwg onto blanks of 200000 bytes.
struct ThreeFloppies {
  std::string source;  // plan.dwg, outside drive A:
  int first = -1;      // disk-1 on the shelf
  int second = -1;     // disk-2
  std::string piece2;  // plan.dwg.gz.2 on disk-2
};

class KelvaneFormTest : public ::testing::Test {
 protected:
  // Taken first, let go last: a lock not had ends the test before its SetUp.
  HistoryKeyLock lock_;
  void SetUp() override {
    kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kKey);
    kv::SetMessageBoxHook([this](const kv::MessageBoxCall& c) {
      boxes_.push_back(c.text);
      return kv::kIdCancel;
    });
  }
  void TearDown() override {
    delete form_;
    kv::SetMessageBoxHook(nullptr);
    kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kKey);
  }
  void Make() { form_ = new TKelvaneForm(nullptr); }
  void Close() {
    delete form_;
    form_ = nullptr;
  }
  // The window shown, then plan.dwg (500000 bytes that do not compress,
  // made from `seed`) dropped on it and written onto blank floppies of
  // 200000 bytes: three floppies. `onBox` sees every box answered while
  // it writes.
  void WriteThreeFloppies(kvtest::SpanRig& rig, uint32_t seed, ThreeFloppies& set,
                          std::function<void(const sim::BoxRecord&)> onBox = {}) {
    set.source = rig.Source("plan.dwg", sim::MakeBytes(500000, seed, false));
    set.first = rig.InsertBlank(200000);
    rig.user.blankCapacity = 200000;
    Make();
    form_->Show();
    PumpMessages();
    rig.user.onBox = std::move(onBox);
    form_->OpenFiles({set.source});
    ASSERT_EQ(rig.shelf.Count(), 3);
    ASSERT_EQ(rig.user.Blanks().size(), 2u);
    set.second = rig.user.Blanks()[0];
    set.piece2 = rig.shelf.PathOn(set.second, "plan.dwg.gz.2");
  }
  // The window's design for the layout checks (layout_invariants.h), at `dpi` pixels per inch.
  layout::Design Design(int dpi = 96) {
    const char kOverThePicture[] = "the drop panel's memos lie over its picture";
    layout::Design design;
    design.dpi = dpi;
    design.overlaps = {
        {form_->ImageKelvane->Handle(), form_->MemoKelvane->Handle(), kOverThePicture},
        {form_->ImageKelvane->Handle(), form_->MemoRemplacement->Handle(), kOverThePicture},
        {form_->MemoKelvane->Handle(), form_->MemoRemplacement->Handle(),
         "the two memos share one place, the mode's own shown"},
    };
    return design;
  }
  // Disk-1 back in drive A: and the console cleared, before a check of the set.
  void BackToTheFirstFloppy(kvtest::SpanRig& rig, const ThreeFloppies& set) {
    form_->Sortie->Lines()->Clear();
    rig.shelf.Insert(set.first);
  }
  // The console line that begins with `head` begins with `prefix`.
  void ExpectLineBeginning(const std::string& head, const std::string& prefix) {
    const std::string line = LineStarting(form_, head);
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << "line: \"" << line << "\", expected to begin with \"" << prefix << "\"";
  }
  // The verdict of a check that found disk-2 at fault.
  void ExpectTheSecondFloppyToBeReplaced() {
    ExpectLineBeginning(Prefix(texts::kVerifyReplaceFloppy), Prefix(texts::kVerifyReplaceFloppy) + "2 (");
  }
  // Each floppy's line and the verdict of a check that found disk-2's data damaged.
  void ExpectTheSecondFloppyDamaged() {
    EXPECT_EQ(LineStarting(form_, "disquette 1 : "), PieceLine(1, texts::kVerdictGood));
    ExpectLineBeginning("disquette 2 : ", PieceLine(2, texts::kVerdictDamaged));
    EXPECT_EQ(LineStarting(form_, "disquette 3 : "), PieceLine(3, texts::kVerdictGood));
    ExpectTheSecondFloppyToBeReplaced();
  }
  TKelvaneForm* form_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(KelvaneFormTest, ControlsAtTheirPlacesWithTheirTexts) {
  Make();
  form_->Show();
  PumpMessages();
  EXPECT_EQ(form_->Caption(), texts::kAppCaption);
  EXPECT_EQ(form_->ClientWidth(), 527);
  EXPECT_EQ(form_->ClientHeight(), 307);
  EXPECT_EQ(form_->HelpContext(), 105);
  // The places the window's design gives in numbers; the layout as a whole (nothing cut, nothing over
  // another) is ScaledToTheScreenNothingIsCut's.
  struct Place {
    TWinControl* control;
    TWinControl* parent;
    int left, top, width, height;  // -1: not given
    const char* text;              // null: not checked
    int fontHeight;
  } places[] = {
      {form_->VoletSup, form_, 0, 0, 527, 153, nullptr, 13},
      {form_->MemoKelvane, form_->VoletKelvane, 16, 0, 113, 89, nullptr, 13},
      {form_->MemoRemplacement, form_->VoletKelvane, 16, 0, 113, 89, nullptr, 13},
      {form_->EmplacementBox, form_->VoletSup, 152, 8, 209, 81, texts::kReadFolderCaption, 11},
      {form_->ButtonParcourir, form_->EmplacementBox, 8, 48, 57, 25, texts::kAppBrowseButton, 11},
      {form_->Emplacement, form_->EmplacementBox, 8, 16, 193, -1, "c:\\windows\\temp", 11},
      {form_->LireKelvane, form_->EmplacementBox, 72, 48, 105, 25, texts::kAppReadButton, 11},
      {form_->ModeRemplacement, form_->VoletSup, 152, 104, 209, 17, texts::kAppReplaceCheck, 11},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.text ? p.text : "");
    EXPECT_EQ(p.control->Parent(), p.parent);
    EXPECT_EQ(GetParent(p.control->Handle()), p.parent->Handle());
    EXPECT_EQ(p.control->Left(), p.left);
    EXPECT_EQ(p.control->Top(), p.top);
    EXPECT_EQ(p.control->Width(), p.width);
    if (p.height >= 0) {
      EXPECT_EQ(p.control->Height(), p.height);
    }
    if (p.text) {
      EXPECT_EQ(p.control->Caption(), p.text);
    }
    EXPECT_EQ(p.control->Font().Name, "MS Sans Serif");
    EXPECT_EQ(p.control->Font().Height, p.fontHeight);
  }
  // The drop panel, 144 wide, is the band's left part, inside the band's edge.
  TWinControl* panel = form_->VoletKelvane;
  EXPECT_EQ(panel->Parent(), form_->VoletSup);
  EXPECT_EQ(panel->Width(), 144);
  EXPECT_EQ(panel->Left(), panel->Top());
  EXPECT_EQ(panel->Top() * 2 + panel->Height(), form_->VoletSup->Height());
  EXPECT_LE(panel->Top(), 2);
  // Sortie fills the client area from the band down to the status bar, which ends the window.
  EXPECT_EQ(form_->Sortie->Parent(), form_);
  EXPECT_EQ(form_->Sortie->Caption(), "");
  EXPECT_EQ(form_->Sortie->Left(), 0);
  EXPECT_EQ(form_->Sortie->Top(), form_->VoletSup->Height());
  EXPECT_EQ(form_->Sortie->Width(), form_->ClientWidth());
  EXPECT_EQ(form_->Sortie->Top() + form_->Sortie->Height(), form_->BarreEtat->Top());
  EXPECT_EQ(form_->BarreEtat->Left(), 0);
  EXPECT_EQ(form_->BarreEtat->Width(), form_->ClientWidth());
  EXPECT_EQ(form_->BarreEtat->Top() + form_->BarreEtat->Height(), form_->ClientHeight());
  EXPECT_GE(form_->BarreEtat->Height(), layout::LineHeight(form_->BarreEtat->Handle()));
  for (TWinControl* c : {static_cast<TWinControl*>(form_->VoletKelvane), static_cast<TWinControl*>(form_->Sortie)}) {
    EXPECT_EQ(c->Font().Name, "MS Sans Serif");
    EXPECT_EQ(c->Font().Height, 13);
  }
  // The picture fills the drop panel.
  RECT inside;
  GetClientRect(form_->VoletKelvane->Handle(), &inside);
  EXPECT_EQ(form_->ImageKelvane->Width(), inside.right - 2);
  EXPECT_EQ(form_->ImageKelvane->Height(), inside.bottom - 2);
  EXPECT_EQ(ListOf(*form_->MemoKelvane->Lines()),
            (std::vector<std::string>{texts::kAppDropLine1, texts::kAppDropLine2, texts::kAppDropLine3,
                                      texts::kAppDropLine4, texts::kAppDropLine5}));
  EXPECT_EQ(ListOf(*form_->MemoRemplacement->Lines()),
            (std::vector<std::string>{texts::kAppReplaceLine1, texts::kAppReplaceLine2, texts::kAppReplaceLine3,
                                      texts::kAppReplaceLine4, texts::kAppReplaceLine5}));
  EXPECT_EQ(form_->MemoRemplacement->Font().Color, clRed);
  // The colours reach the memos through the notification their parent gets.
  struct Colour {
    TMemo* memo;
    COLORREF text;
  } colours[] = {{form_->MemoRemplacement, RGB(255, 0, 0)}, {form_->MemoKelvane, GetSysColor(COLOR_WINDOWTEXT)}};
  for (const Colour& c : colours) {
    HDC dc = CreateCompatibleDC(nullptr);
    LRESULT brush = SendMessageA(GetParent(c.memo->Handle()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(c.memo->Handle()));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetTextColor(dc), c.text);
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    DeleteDC(dc);
  }
  EXPECT_TRUE(form_->MemoKelvane->ReadOnly());
  EXPECT_TRUE(form_->MemoRemplacement->ReadOnly());
  EXPECT_TRUE(form_->Sortie->ReadOnly());
  LONG sortieStyle = GetWindowLongA(form_->Sortie->Handle(), GWL_STYLE);
  EXPECT_TRUE((sortieStyle & WS_HSCROLL) && (sortieStyle & WS_VSCROLL));
  EXPECT_TRUE(GetWindowLongA(form_->MemoKelvane->Handle(), GWL_STYLE) & ES_CENTER);
  EXPECT_EQ(form_->Sortie->Hint(), texts::kAppOutputHint);
  EXPECT_EQ(form_->MemoKelvane->Hint(), texts::kAppDropHint);
  EXPECT_EQ(form_->MemoRemplacement->Hint(), texts::kAppDropHint);
  EXPECT_FALSE(form_->ModeRemplacement->Checked());
  EXPECT_EQ(form_->Help1->Caption(), texts::kAppMenuHelp);
  EXPECT_EQ(form_->AideIndex->Caption(), texts::kAppMenuHelpIndex);
  EXPECT_EQ(form_->AideAPropos->Caption(), texts::kAppMenuAbout);
  // The console sink writes into Sortie, plain text in the window's text colour.
  ConsoleOut.Print("bonjour\n");
  EXPECT_EQ(ListOf(*form_->Sortie->Lines()), (std::vector<std::string>{"bonjour"}));
  EXPECT_EQ(form_->Sortie->ColorAt(0), TRichEditStrings::kPlain);
}

// Failures show in red and an intact set's verdict in green, with the same
// text as before colours; the screen of both is kept as an artefact.
TEST_F(KelvaneFormTest, AFailureLineIsRedAndAnIntactSetsVerdictGreen) {
  kvtest::SpanRig rig;
  ThreeFloppies set;
  ASSERT_NO_FATAL_FAILURE(WriteThreeFloppies(rig, 24, set));
  BackToTheFirstFloppy(rig, set);
  const std::string absent = "C:\\absent\\lettre.txt";
  form_->OpenFiles({absent});
  form_->VerifyWithOriginal(set.source);
  PumpMessages();
  // (line, character, colour) of a few characters of each kind of line.
  const std::string failure = CannotOpenLine(absent);
  EXPECT_EQ(LineStarting(form_, absent), failure);
  const std::string intact = console::FormatText(texts::kVerifySetIntact, 3, "s", 0LL);
  const std::string verdict = LineStarting(form_, intact.substr(0, intact.find(',')));
  EXPECT_FALSE(verdict.empty());
  const std::string good = LineStarting(form_, "disquette 1 : ");
  EXPECT_EQ(good, PieceLine(1, texts::kVerdictGood));
  HWND h = form_->Sortie->Handle();
  auto colourOf = [&](const std::string& line, size_t at) {
    for (int i = 0; i < form_->Sortie->Lines()->Count(); ++i)
      if (form_->Sortie->Lines()->Get(i) == line)
        return form_->Sortie->ColorAt(static_cast<int>(SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0)) +
                                      static_cast<int>(at));
    return 0x12345678u;
  };
  EXPECT_EQ(colourOf(failure, 0), TRichEditStrings::kPlain);  // the name, printed plain
  EXPECT_EQ(colourOf(failure, absent.size() + 1), 255u);      // the cause, in red
  EXPECT_EQ(colourOf(failure, failure.size() - 1), 255u);
  EXPECT_EQ(colourOf(verdict, 0), 32768u);
  EXPECT_EQ(colourOf(verdict, verdict.size() - 1), 32768u);
  EXPECT_EQ(colourOf(good, 0), TRichEditStrings::kPlain);
  SetForegroundWindow(form_->Handle());
  EXPECT_TRUE(SaveWindowShot(form_->Handle(), "console-colours"));
}

TEST_F(KelvaneFormTest, FirstStartWithoutAKey) {
  Make();
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{"c:\\windows\\temp"}));
  EXPECT_EQ(form_->Emplacement->Caption(), "c:\\windows\\temp");
  EXPECT_TRUE(kv::RegKeyExists(kv::RegRoot::kCurrentUser, kKey));
  EXPECT_FALSE(ReadStored().hasCount);
  Close();
  Stored s = ReadStored();
  EXPECT_TRUE(s.hasCount);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.entries, (std::vector<std::string>{"c:\\windows\\temp"}));
}

// The folder used last comes first and is shown at the next start; the
// form's own folder is offered once, after the stored ones.
TEST_F(KelvaneFormTest, TheLastUsedFolderIsShownAtStartAndEachFolderIsOnce) {
  Make();
  form_->Emplacement->SetCaption("d:\\docs");
  form_->UpdateHistory();
  Close();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Make();
    EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{"d:\\docs", "c:\\windows\\temp"}));
    EXPECT_EQ(form_->Emplacement->Caption(), "d:\\docs");
    Close();
  }
  EXPECT_EQ(ReadStored().entries, (std::vector<std::string>{"d:\\docs", "c:\\windows\\temp"}));
  // A read names the folder it used: it is the one shown next time.
  kvtest::SpanRig rig;
  rig.InsertBlank(200000);
  Make();
  form_->Show();
  PumpMessages();
  form_->Emplacement->SetCaption("C:\\windows\\temp\\");
  form_->LireKelvaneClick(form_->LireKelvane);
  Close();
  Make();
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{"c:\\windows\\temp", "d:\\docs"}));
  EXPECT_EQ(form_->Emplacement->Caption(), "c:\\windows\\temp");
}

// A console line far longer than the window is kept whole and scrolls
// sideways; a wider window gives the console its width.
TEST_F(KelvaneFormTest, LongConsoleLinesAreWholeAndTheWindowsWidthGrowsTheConsole) {
  Make();
  form_->Show();
  PumpMessages();
  std::string path = "C:";
  while (path.size() < 600) path += "\\un dossier au nom long";
  ConsoleOut.Print("%s ", path.c_str());
  ConsoleOut.PrintColor(255, texts::kCodecCannotOpenForReading, path.c_str());
  const std::string line = CannotOpenLine(path);
  EXPECT_EQ(ListOf(*form_->Sortie->Lines()), (std::vector<std::string>{line}));
  HWND h = form_->Sortie->Handle();
  EXPECT_EQ(SendMessageA(h, EM_GETLINECOUNT, 0, 0), 2);  // one line and the empty one after it: not wrapped
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &si));
  EXPECT_GT(si.nMax - si.nMin + 1, static_cast<int>(si.nPage));
  int width = form_->Sortie->Width();
  form_->SetClientSize(527 + 300, 307);
  PumpMessages();
  EXPECT_EQ(form_->Sortie->Width(), width + 300);
  EXPECT_EQ(form_->BarreEtat->Width(), 527 + 300);
}

// Scaled from 96 to 120 and 144 pixels per inch (as it is when first shown
// on such a screen), the window grows with its fonts and nothing is cut:
// every control inside its parent, none over another but where the design
// puts it, every text whole in its control, in either mode. The screen of
// each is kept as an artefact.
TEST_F(KelvaneFormTest, ScaledToTheScreenNothingIsCut) {
  for (int dpi : {96, 120, 144}) {
    for (bool replacing : {false, true}) {
      SCOPED_TRACE(std::to_string(dpi) + (replacing ? " dpi, replacing a floppy" : " dpi"));
      Make();
      form_->ScaleBy(dpi, 96);
      form_->Show();
      if (replacing) SendMessageA(form_->ModeRemplacement->Handle(), BM_CLICK, 0, 0);
      PumpMessages();
      EXPECT_EQ(form_->MemoRemplacement->Visible(), replacing);
      EXPECT_EQ(form_->ClientWidth(), MulDiv(527, dpi, 96));
      EXPECT_EQ(form_->ClientHeight(), MulDiv(307, dpi, 96));
      EXPECT_EQ(form_->Font().Height, MulDiv(13, dpi, 96));
      EXPECT_EQ(form_->ModeRemplacement->Font().Height, MulDiv(11, dpi, 96));
      EXPECT_EQ(form_->EmplacementBox->Left(), MulDiv(152, dpi, 96));
      layout::ExpectWholeLayout(form_->Handle(), Design(dpi));
      SetForegroundWindow(form_->Handle());
      EXPECT_TRUE(
          SaveWindowShot(form_->Handle(), "layout-main-" + std::to_string(dpi) + (replacing ? "-replacing" : "")));
      Close();
    }
  }
}

// The spellings of one folder (trailing separator, blanks, letter case) are one entry.
TEST_F(KelvaneFormTest, OneEntryPerFolderWhateverItsSpelling) {
  struct Case {
    const char* text;
    const char* normalized;
  } cases[] = {
      {"C:\\x", "C:\\x"},
      {"C:\\x\\", "C:\\x"},
      {"C:\\x ", "C:\\x"},
      {" c:\\X\\ ", "c:\\X"},
      {"C:\\x\\\\", "C:\\x"},
      {"C:\\x/", "C:\\x"},
      {"C:\\x \\ ", "C:\\x"},
      {"C:\\", "C:\\"},
      {"C:\\ ", "C:\\"},
      {"\\\\srv\\p\\", "\\\\srv\\p"},
      {"d:\\\xC9t\xE9", "d:\\\xC9t\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(history::Normalized(c.text), c.normalized) << c.text;
  EXPECT_TRUE(history::SameFolder("d:\\\xC9T\xC9\\", "D:\\\xE9t\xE9"));
  EXPECT_FALSE(history::SameFolder("C:\\x", "C:\\xy"));
  EXPECT_FALSE(history::SameFolder("C:\\", "C:"));
  Make();
  form_->Show();
  PumpMessages();
  for (const char* typed : {"C:\\x", "C:\\x\\", "C:\\x ", "c:\\X\\ "}) {
    form_->Emplacement->SetCaption(typed);
    form_->UpdateHistory();
  }
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{"C:\\x", "c:\\windows\\temp"}));
  Close();
  // Stored by an earlier version in three spellings: one entry after a restart.
  {
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, true));
    key.WriteInteger("TailleHistorique", 4);
    key.WriteString("Emplacement0", "C:\\x ");
    key.WriteString("Emplacement1", "c:\\windows\\temp");
    key.WriteString("Emplacement2", "C:\\x\\");
    key.WriteString("Emplacement3", "c:\\windows\\temp\\");
  }
  Make();
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{"C:\\x", "c:\\windows\\temp"}));
  EXPECT_EQ(form_->Emplacement->Caption(), "C:\\x");
  Close();
  Stored s = ReadStored();
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(std::vector<std::string>(s.entries.begin(), s.entries.begin() + 2),
            (std::vector<std::string>{"C:\\x", "c:\\windows\\temp"}));
}

TEST_F(KelvaneFormTest, AtMostNineEntriesAreStoredAndOlderOnesStay) {
  {
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, true));
    key.WriteInteger("TailleHistorique", 0);  // nothing read at start
    key.WriteString("Emplacement8", "ancien");
  }
  Make();
  TStrings& items = *form_->Emplacement->Items();
  for (int i = 1; i < 12; ++i) items.Add("e:\\d" + std::to_string(i));
  ASSERT_EQ(items.Count(), 12);
  Close();
  Stored s = ReadStored();
  EXPECT_EQ(s.count, 9);
  std::vector<std::string> want{"c:\\windows\\temp"};
  for (int i = 1; i < 9; ++i) want.push_back("e:\\d" + std::to_string(i));
  EXPECT_EQ(s.entries, want);
  // A shorter history later leaves the values beyond it in place.
  Make();
  form_->Emplacement->Items()->Clear();
  form_->Emplacement->Items()->Add("f:\\seul");
  Close();
  s = ReadStored();
  EXPECT_EQ(s.count, 1);
  ASSERT_EQ(s.entries.size(), 9u);
  EXPECT_EQ(s.entries[0], "f:\\seul");
  EXPECT_EQ(s.entries[8], "e:\\d8");
}

TEST_F(KelvaneFormTest, StoredValuesThisProgramNeverWrites) {
  struct Case {
    const char* name;
    void (*write)(kv::RegKey&);
    std::vector<std::string> items;
  } cases[] = {
      {"count above nine reads nine",
       [](kv::RegKey& k) {
         k.WriteInteger("TailleHistorique", 12);
         for (int i = 0; i < 9; ++i) k.WriteString(history::EntryName(i).c_str(), ("h" + std::to_string(i)).c_str());
       },
       {"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "c:\\windows\\temp"}},
      {"missing and non-string entries are skipped",
       [](kv::RegKey& k) {
         k.WriteInteger("TailleHistorique", 4);
         k.WriteString("Emplacement0", "a:\\");
         k.WriteInteger("Emplacement2", 5);
         k.WriteString("Emplacement3", "d:\\");
       },
       {"a:\\", "d:\\", "c:\\windows\\temp"}},
      {"a count that is a string reads nothing",
       [](kv::RegKey& k) {
         k.WriteString("TailleHistorique", "2");
         k.WriteString("Emplacement0", "a:\\");
       },
       {"c:\\windows\\temp"}},
      {"a negative count reads nothing",
       [](kv::RegKey& k) {
         k.WriteInteger("TailleHistorique", -3);
         k.WriteString("Emplacement0", "a:\\");
       },
       {"c:\\windows\\temp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kKey);
    {
      kv::RegKey key;
      ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, true));
      c.write(key);
    }
    Make();
    EXPECT_EQ(ListOf(*form_->Emplacement->Items()), c.items);
    Close();
  }
}

TEST_F(KelvaneFormTest, LeavingTheBoxPutsItsTextAtTheHead) {
  Make();
  form_->Show();
  TStrings& items = *form_->Emplacement->Items();
  items.Add("d:\\docs");
  struct Step {
    const char* typed;
    std::vector<std::string> items;
  } steps[] = {
      {"D:\\DOCS", {"d:\\docs", "c:\\windows\\temp"}},              // other case: moved, not added
      {"d:\\Docs", {"d:\\docs", "c:\\windows\\temp"}},              // already first: unchanged
      {"e:\\neuf", {"e:\\neuf", "d:\\docs", "c:\\windows\\temp"}},  // new: inserted first
      {"C:\\Windows\\Temp", {"c:\\windows\\temp", "e:\\neuf", "d:\\docs"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    form_->Emplacement->SetFocus();
    PumpMessages();
    form_->Emplacement->SetCaption(s.typed);
    form_->ModeRemplacement->SetFocus();  // the box loses the focus
    PumpMessages();
    EXPECT_EQ(ListOf(items), s.items);
    EXPECT_EQ(form_->Emplacement->Caption(), s.typed);
  }
  Close();
  EXPECT_EQ(ReadStored().entries, (std::vector<std::string>{"c:\\windows\\temp", "e:\\neuf", "d:\\docs"}));
}

TEST_F(KelvaneFormTest, TheCheckBoxSwitchesTheMode) {
  Make();
  form_->Show();
  PumpMessages();
  EXPECT_TRUE(form_->MemoKelvane->Visible());
  EXPECT_FALSE(form_->MemoRemplacement->Visible());
  EXPECT_TRUE(form_->LireKelvane->Enabled());
  for (int round = 0; round < 2; ++round) {
    SendMessageA(form_->ModeRemplacement->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form_->ModeRemplacement->Checked());
    EXPECT_TRUE(form_->MemoRemplacement->Visible());
    EXPECT_FALSE(form_->MemoKelvane->Visible());
    EXPECT_FALSE(form_->LireKelvane->Enabled());
    SendMessageA(form_->ModeRemplacement->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(form_->ModeRemplacement->Checked());
    EXPECT_FALSE(form_->MemoRemplacement->Visible());
    EXPECT_TRUE(form_->MemoKelvane->Visible());
    EXPECT_TRUE(form_->LireKelvane->Enabled());
  }
}

TEST_F(KelvaneFormTest, WorkArchivePathFromTemp) {
  std::string saved;
  char buf[1024] = "";
  bool had = GetEnvironmentVariableA("TEMP", buf, sizeof buf) > 0;
  saved = buf;
  SetEnvironmentVariableA("TEMP", "C:\\dossier\\");
  Make();
  EXPECT_EQ(form_->WorkArchive(), "C:\\dossier\\\\kelvane.gz");
  SetEnvironmentVariableA("TEMP", had ? saved.c_str() : nullptr);
}

TEST_F(KelvaneFormTest, ShowingAttachesTheDropReceiverToThePanel) {
  Make();
  EXPECT_EQ(form_->FilesDrop()->DropControl(), nullptr);
  form_->Show();
  PumpMessages();
  EXPECT_EQ(form_->FilesDrop()->DropControl(), form_->VoletKelvane);
  EXPECT_TRUE(form_->FilesDrop()->EnableDrop());
  EXPECT_TRUE(GetWindowLongA(form_->VoletKelvane->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Shown again: the same attachment.
  form_->Hide();
  form_->Show();
  EXPECT_EQ(form_->FilesDrop()->DropControl(), form_->VoletKelvane);
  // A drop on the panel reaches the floppy work, which reports into Sortie.
  std::string missing = "C:\\kv_absent_" + std::to_string(GetCurrentProcessId()) + ".txt";
  SendMessageA(form_->VoletKelvane->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({missing}, POINT{5, 5})),
               0);
  EXPECT_EQ(ListOf(*form_->FilesDrop()->Files()), (std::vector<std::string>{missing}));
  ASSERT_GT(form_->Sortie->Lines()->Count(), 0);
  EXPECT_EQ(form_->Sortie->Lines()->Get(0).rfind(missing, 0), 0u) << form_->Sortie->Lines()->Get(0);
}

// Files given on the command line: a path that does not exist is reported on
// the console and asks nothing; the others take the road of a drop on the
// panel, in the mode of the check box.
TEST_F(KelvaneFormTest, FilesGivenToTheProgramAreHandledAsADrop) {
  namespace fs = std::filesystem;
  const std::string tag = std::to_string(GetCurrentProcessId());
  fs::path dir = fs::temp_directory_path() / ("kv_args_" + tag);
  fs::create_directories(dir);
  const std::string real = (dir / "lettre.txt").string();
  std::ofstream(real) << "bonjour";
  const std::string missing = (dir / "absent.txt").string();
  const std::string missingSeries = "a:\\kv_absent_" + tag + ".gz.1";
  Make();
  form_->Show();
  PumpMessages();

  // Only paths that do not exist: one console line each, no box, no drop.
  form_->OpenFiles({missing, missingSeries});
  EXPECT_TRUE(boxes_.empty());
  ASSERT_GE(form_->Sortie->Lines()->Count(), 2);
  EXPECT_EQ(form_->Sortie->Lines()->Get(0), CannotOpenLine(missing));
  EXPECT_EQ(form_->Sortie->Lines()->Get(1), CannotOpenLine(missingSeries));
  EXPECT_EQ(form_->FilesDrop()->Files()->Count(), 0);

  // A real file among them: compressed and written as a dropped one.
  form_->Sortie->Lines()->Clear();
  form_->OpenFiles({missing, real});
  EXPECT_EQ(ListOf(*form_->FilesDrop()->Files()), (std::vector<std::string>{real}));
  ASSERT_GE(form_->Sortie->Lines()->Count(), 2);
  EXPECT_EQ(form_->Sortie->Lines()->Get(0), CannotOpenLine(missing));
  EXPECT_EQ(form_->Sortie->Lines()->Get(1).rfind(real + " Compression Ecriture ", 0), 0u)
      << form_->Sortie->Lines()->Get(1);

  // Replacement mode: a replacement drop, which starts with its question.
  SendMessageA(form_->ModeRemplacement->Handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(form_->ModeRemplacement->Checked());
  boxes_.clear();
  form_->OpenFiles({real});
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], texts::kReplaceFirstQuestion);

  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Names in Greek, Cyrillic, Japanese and with emoji: the console shows each
// one whole beside the program's own French words (its window text, as the
// screen shows it, in UTF-16), and the destination box and its history keep
// a folder so named; the program's words keep their Windows-1252 bytes.
TEST_F(KelvaneFormTest, NamesInAnyScriptShowWholeInTheConsoleAndTheDestinationBox) {
  namespace fs = std::filesystem;
  const std::wstring dir =
      (fs::temp_directory_path() / (L"kv_unicode_" + std::to_wstring(GetCurrentProcessId()))).wstring();
  const std::vector<std::wstring> names = {L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin",
                                           L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430.doc",
                                           L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt",
                                           L"photo \U0001F41F\U0001F389.jpg", L"R\u00e9pertoire \u00e9t\u00e9.txt"};
  Make();
  form_->Show();
  PumpMessages();
  std::vector<std::string> missing;
  std::wstring expected;
  for (const std::wstring& n : names) {
    std::wstring path = dir + L"\\" + n;
    missing.push_back(kv::TextFromWide(path));
    expected +=
        path + L" " + kv::WideFromText(Prefix(texts::kCodecCannotOpenForReading)) + path +
        kv::WideFromText(
            ConsoleLine(texts::kCodecCannotOpenForReading).substr(Prefix(texts::kCodecCannotOpenForReading).size())) +
        L"\r\n";
  }
  form_->OpenFiles(missing);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(form_->Sortie->Lines()->Count(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(form_->Sortie->Lines()->Get(static_cast<int>(i)), CannotOpenLine(missing[i]));
  std::wstring shown(static_cast<size_t>(GetWindowTextLengthW(form_->Sortie->Handle())) + 1, L'\0');
  shown.resize(static_cast<size_t>(GetWindowTextW(form_->Sortie->Handle(), &shown[0], static_cast<int>(shown.size()))));
  EXPECT_TRUE(shown == expected) << kv::Utf8FromText(kv::TextFromWide(shown));
  // The program's own words beside a name: the French text as it always showed, the name whole.
  form_->Sortie->Lines()->Clear();
  form_->Sortie->Lines()->Add(Prefix(texts::kVerifySetIntact) + kv::TextFromWide(names[3]));
  shown.assign(64, L'\0');
  shown.resize(static_cast<size_t>(GetWindowTextW(form_->Sortie->Handle(), &shown[0], 64)));
  EXPECT_TRUE(shown == L"S\u00e9rie intacte : " + names[3] + L"\r\n");

  // A destination folder named in Greek: in the box, in its list, in the history, at the next start.
  const std::string greek = kv::TextFromWide(L"d:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F41F");
  form_->Emplacement->SetCaption(greek);
  form_->UpdateHistory();
  Close();
  Make();
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), (std::vector<std::string>{greek, "c:\\windows\\temp"}));
  EXPECT_EQ(form_->Emplacement->Caption(), greek);
  wchar_t box[64] = L"";
  GetWindowTextW(form_->Emplacement->Handle(), box, 64);
  EXPECT_TRUE(std::wstring(box) == L"d:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F41F");
  EXPECT_EQ(ReadStored().entries, (std::vector<std::string>{greek, "c:\\windows\\temp"}));
}

// What another run hands over: paths, each ended by NUL, and one more NUL.
LRESULT HandOver(HWND window, const std::string& data, unsigned long tag = kHandOverTag) {
  COPYDATASTRUCT message{tag, static_cast<DWORD>(data.size()), const_cast<char*>(data.data())};
  return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
}

// Files sent to the running window are queued and run as a drop once its
// flow is over, never inside it; what is not a list of paths is refused.
TEST_F(KelvaneFormTest, FilesHandedOverRunAfterTheCurrentFlow) {
  kvtest::SpanRig rig;
  std::string lettre = rig.Source("lettre.txt", sim::MakeBytes(3000, 5, true));
  std::string autre = rig.Source("autre.txt", sim::MakeBytes(2000, 6, true));
  ThreeFloppies set;
  bool sent = false;
  ASSERT_NO_FATAL_FAILURE(WriteThreeFloppies(rig, 25, set, [&](const sim::BoxRecord&) {
    if (sent) return;
    sent = true;
    // At the first prompt, while the write of plan.dwg waits: taken, not run.
    EXPECT_TRUE(form_->Busy());
    EXPECT_EQ(HandOver(form_->Handle(), lettre + '\0' + autre + '\0' + '\0'), TRUE);
    PumpMessages();  // the prompt's own loop hands the messages on
    EXPECT_EQ(form_->HandedOverWaiting(), 1u);
    EXPECT_TRUE(LineStarting(form_, lettre).empty());
  }));
  ASSERT_TRUE(sent);
  EXPECT_FALSE(form_->Busy());
  EXPECT_TRUE(LineStarting(form_, lettre).empty());
  PumpMessages();
  EXPECT_EQ(form_->HandedOverWaiting(), 0u);
  // After plan.dwg's line, both files of the hand-over, as one drop.
  const std::string plan = LineStarting(form_, set.source);
  const std::string first = LineStarting(form_, lettre), second = LineStarting(form_, autre);
  EXPECT_EQ(plan.substr(plan.size() - 2), "ok");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(first.substr(first.size() - 2), "ok");
  EXPECT_EQ(second.substr(second.size() - 2), "ok");
  int planLine = -1, firstLine = -1;
  for (int i = 0; i < form_->Sortie->Lines()->Count(); ++i) {
    if (form_->Sortie->Lines()->Get(i) == plan) planLine = i;
    if (form_->Sortie->Lines()->Get(i) == first) firstLine = i;
  }
  EXPECT_LT(planLine, firstLine);
  // Idle: run at once, once the answer has gone back.
  form_->Sortie->Lines()->Clear();
  EXPECT_EQ(HandOver(form_->Handle(), autre + '\0' + '\0'), TRUE);
  EXPECT_TRUE(LineStarting(form_, autre).empty());
  PumpMessages();
  EXPECT_FALSE(LineStarting(form_, autre).empty());
  // Refused: another tag, no final NUL, an empty list or an empty name inside it.
  struct Refused {
    const char* what;
    std::string data;
    unsigned long tag;
  } refused[] = {
      {"another tag", autre + '\0' + '\0', 0x1234},
      {"no final NUL", autre + '\0', kHandOverTag},
      {"no NUL at all", autre, kHandOverTag},
      {"an empty list", std::string(2, '\0'), kHandOverTag},
      {"an empty name", autre + '\0' + '\0' + autre + '\0' + '\0', kHandOverTag},
      {"nothing", std::string(), kHandOverTag},
  };
  form_->Sortie->Lines()->Clear();
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(HandOver(form_->Handle(), r.data, r.tag), FALSE);
    PumpMessages();
    EXPECT_EQ(form_->HandedOverWaiting(), 0u);
  }
  EXPECT_EQ(form_->Sortie->Lines()->Count(), 0);
}

TEST(CommandLine, ArgumentsBecomeFullPaths) {
  char saved[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
  char program[] = "Kelvane.exe", relative[] = "lettre.txt", absolute[] = "D:\\docs\\plan.bin", up[] = "..\\autre.doc",
       spaced[] = "Z:\\mes fichiers\\a b.txt";
  char* argv[] = {program, relative, absolute, up, spaced, nullptr};
  EXPECT_EQ(CommandLineFiles(5, argv), (std::vector<std::string>{"C:\\windows\\lettre.txt", "D:\\docs\\plan.bin",
                                                                 "C:\\autre.doc", "Z:\\mes fichiers\\a b.txt"}));
  EXPECT_TRUE(CommandLineFiles(1, argv).empty());
  SetCurrentDirectoryA(saved);
}

TEST_F(KelvaneFormTest, BlankTextsAndOtherLetterCasesAreNeverStored) {
  {
    // A history written by an earlier version: blank entries, one folder in two cases.
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, true));
    key.WriteInteger("TailleHistorique", 5);
    key.WriteString("Emplacement0", "");
    key.WriteString("Emplacement1", "D:\\Docs");
    key.WriteString("Emplacement2", "  ");
    key.WriteString("Emplacement3", "d:\\docs");
    key.WriteString("Emplacement4", "C:\\Windows\\Temp");
  }
  Make();
  form_->Show();
  PumpMessages();
  TStrings& items = *form_->Emplacement->Items();
  // Each folder once, where it came first; the form's own folder is among them.
  EXPECT_EQ(ListOf(items), (std::vector<std::string>{"D:\\Docs", "C:\\Windows\\Temp"}));
  // Leaving the box empty, or blank, adds nothing.
  for (const char* typed : {"", "   "}) {
    SCOPED_TRACE(std::string("[") + typed + "]");
    form_->Emplacement->SetCaption(typed);
    form_->UpdateHistory();
    EXPECT_EQ(ListOf(items).size(), 2u);
    EXPECT_EQ(form_->Emplacement->Caption(), typed);
  }
  form_->Emplacement->SetCaption("E:\\Neuf");
  form_->UpdateHistory();
  form_->Emplacement->SetCaption("");
  form_->UpdateHistory();
  Close();
  // Each folder once, where it came first, and no blank entry.
  Stored s = ReadStored();
  EXPECT_EQ(s.count, 3);
  ASSERT_GE(s.entries.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(s.entries.begin(), s.entries.begin() + 3),
            (std::vector<std::string>{"E:\\Neuf", "D:\\Docs", "C:\\Windows\\Temp"}));
}

// Presses Tab (Shift+Tab with `shift`) in the control that has the focus, as
// the message loop hands it to the form.
void PressTab(bool shift) {
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved = keys[VK_SHIFT];
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
  MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  TApplication::Dispatch(msg);
  PumpMessages();
  keys[VK_SHIFT] = saved;
  SetKeyboardState(keys);
}

TEST_F(KelvaneFormTest, TabAndShiftTabLeaveTheMemos) {
  Make();
  form_->Show();
  PumpMessages();
  struct Case {
    TMemo* memo;
    bool shift;
    TWinControl* next;
  } cases[] = {
      {form_->Sortie, false, form_->ButtonParcourir},
      // The recovery floppies' choice, below the mode check box, comes last in the band.
      {form_->Sortie, true, form_->Secours},
      {form_->MemoKelvane, false, form_->ButtonParcourir},
      {form_->MemoKelvane, true, form_->Sortie},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memo == form_->Sortie ? "Sortie" : "MemoKelvane") + (c.shift ? " Shift+Tab" : " Tab"));
    c.memo->SetFocus();
    PumpMessages();
    if (GetFocus() != c.memo->Handle()) GTEST_SKIP() << "another program's window holds the activation";
    PressTab(c.shift);
    if (!GetFocus()) GTEST_SKIP() << "another program's window took the activation";
    // A combo box has the focus in its edit field.
    HWND focus = GetFocus();
    if (GetParent(focus) == c.next->Handle()) focus = c.next->Handle();
    EXPECT_EQ(focus, c.next->Handle()) << WindowTextOf(GetFocus());
  }
  // The memos themselves still take what they are sent (no Tab is typed: they are read-only).
  EXPECT_TRUE(form_->Sortie->ReadOnly());
}

// Confirms, in the folder dialog that opens on this thread, the shell's
// "My Computer", which is no file-system folder.
struct ChooseMyComputer {
  static inline bool chosen = false;
  static inline HHOOK hook = nullptr;
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_INITDIALOG) {
      HWND tree = FindWindowExA(m->hwnd, nullptr, WC_TREEVIEWA, nullptr);
      if (tree) Choose(m->hwnd, tree);
    }
    return CallNextHookEx(hook, code, wParam, lParam);
  }
  static void Choose(HWND dialog, HWND tree) {
    char wanted[MAX_PATH] = "";
    LPITEMIDLIST drives = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives))) {
      SHFILEINFOA info{};
      if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(drives), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
        lstrcpynA(wanted, info.szDisplayName, sizeof wanted);
      CoTaskMemFree(drives);
    }
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    for (auto item = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
         item && wanted[0]; item = reinterpret_cast<HTREEITEM>(
                                SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      char text[MAX_PATH] = "";
      TVITEMA tv{};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = text;
      tv.cchTextMax = sizeof text;
      SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
      if (lstrcmpA(text, wanted) == 0) {
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        chosen = true;
        break;
      }
    }
    // Found or not, the dialog ends at once: OK on the item, or Cancel.
    PostMessageA(dialog, WM_COMMAND, chosen ? IDOK : IDCANCEL, 0);
  }
  ChooseMyComputer() {
    chosen = false;
    hook = SetWindowsHookExA(WH_CALLWNDPROCRET, Proc, nullptr, GetCurrentThreadId());
  }
  ~ChooseMyComputer() { UnhookWindowsHookEx(hook); }
};

TEST_F(KelvaneFormTest, ConfirmingAnItemThatIsNoFolderKeepsTheDestination) {
  Make();
  form_->Show();
  PumpMessages();
  form_->Emplacement->SetCaption("d:\\docs");
  form_->UpdateHistory();
  const std::vector<std::string> before = ListOf(*form_->Emplacement->Items());
  {
    ChooseMyComputer choose;
    ASSERT_NE(choose.hook, nullptr);
    form_->ButtonParcourirClick(form_->ButtonParcourir);
    ASSERT_TRUE(choose.chosen) << "no \"My Computer\" in the folder dialog";
  }
  EXPECT_EQ(form_->Emplacement->Caption(), "d:\\docs");
  EXPECT_EQ(ListOf(*form_->Emplacement->Items()), before);
}

std::string MenuText(HMENU menu, int position) {
  char text[256] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST_F(KelvaneFormTest, DisquettesMenuComesBeforeAide) {
  Make();
  form_->Show();
  PumpMessages();
  HMENU bar = GetMenu(form_->Handle());
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(MenuText(bar, 0), texts::kAppMenuFloppies);
  EXPECT_EQ(MenuText(bar, 1), texts::kAppMenuHelp);
  HMENU disks = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(disks), 6);
  EXPECT_EQ(MenuText(disks, 0), texts::kAppMenuVerifySet);
  EXPECT_EQ(MenuText(disks, 1), texts::kAppMenuVerifyWithOriginal);
  EXPECT_EQ(MenuText(disks, 2), texts::kAppMenuReadBack);
  EXPECT_EQ(MenuText(disks, 3), texts::kAppMenuRebuild);
  EXPECT_EQ(MenuText(disks, 4), texts::kAppMenuUseImages);
  EXPECT_EQ(MenuText(disks, 5), texts::kAppMenuUseDriveA);
  EXPECT_EQ(MenuText(GetSubMenu(bar, 1), 0), texts::kAppMenuHelpIndex);
}

// A folder of images kept in the registry is drive A: from the start; "Utiliser le lecteur A:" goes back to the
// drive and forgets it, and a kept folder that is gone leaves drive A: with a red line.
TEST_F(KelvaneFormTest, FolderOfImagesKeptInTheRegistryIsTakenUpAtStartAndDriveAGoesBack) {
  sim::TempFolder images;
  {
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, true));
    key.WriteString(imagechoice::kValueName, images.Path().c_str());
  }
  Make();
  EXPECT_EQ(LineStarting(form_, Prefix(texts::kAppUsingImages)), ConsoleLine(texts::kAppUsingImages, images.Path()));
  ASSERT_NE(kv::CurrentDriveAProvider(), nullptr);
  EXPECT_EQ(imagechoice::Folder(), images.Path());
  // "Utiliser le lecteur A:": the console says so, the registry forgets the folder.
  HMENU disks = GetSubMenu(GetMenu(form_->Handle()), 0);
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(disks, 5), 0), 0);
  EXPECT_EQ(kv::CurrentDriveAProvider(), nullptr);
  EXPECT_EQ(form_->Sortie->Lines()->Get(form_->Sortie->Lines()->Count() - 1), ConsoleLine(texts::kAppUsingDriveA));
  kv::RegKey key;
  ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, false));
  std::string kept;
  EXPECT_FALSE(key.ReadString(imagechoice::kValueName, kept));
  Close();
  // A kept folder that is gone: drive A:, in red.
  {
    kv::RegKey gone;
    ASSERT_TRUE(gone.Open(kv::RegRoot::kCurrentUser, kKey, true));
    gone.WriteString(imagechoice::kValueName, (images.Path() + "\\absent").c_str());
  }
  Make();
  EXPECT_EQ(kv::CurrentDriveAProvider(), nullptr);
  EXPECT_EQ(LineStarting(form_, Prefix(texts::kAppImagesFolderMissing)),
            ConsoleLine(texts::kAppImagesFolderMissing, images.Path() + "\\absent"));
}

// Every mnemonic of the window is one letter of its own, and Alt with the
// check box's letter ticks it as a click does.
TEST_F(KelvaneFormTest, MnemonicsAreDistinctAndWork) {
  Make();
  form_->Show();
  PumpMessages();
  std::string letters;
  auto letterOf = [](const std::string& text) {
    size_t at = text.find('&');
    return at != std::string::npos && at + 1 < text.size() ? static_cast<char>(std::tolower(text[at + 1])) : '\0';
  };
  HMENU bar = GetMenu(form_->Handle());
  for (int i = 0; i < GetMenuItemCount(bar); ++i) letters += letterOf(MenuText(bar, i));
  for (TWinControl* c :
       {static_cast<TWinControl*>(form_->ButtonParcourir), static_cast<TWinControl*>(form_->LireKelvane),
        static_cast<TWinControl*>(form_->ModeRemplacement)})
    letters += letterOf(c->Caption());
  EXPECT_EQ(letters, "daplr");
  HMENU disks = GetSubMenu(bar, 0);
  std::string items;
  for (int i = 0; i < GetMenuItemCount(disks); ++i) items += letterOf(MenuText(disks, i));
  EXPECT_EQ(items, "vorcil");
  // Alt+R, as the message loop hands it to the form.
  form_->LireKelvane->SetFocus();
  MSG alt{form_->LireKelvane->Handle(), WM_SYSCHAR, 'r', 0x20000000, 0, {0, 0}};
  TApplication::Dispatch(alt);
  PumpMessages();
  EXPECT_TRUE(form_->ModeRemplacement->Checked());
  EXPECT_TRUE(form_->MemoRemplacement->Visible());
  EXPECT_FALSE(form_->LireKelvane->Enabled());
}

// The read-back is ticked at the first start; a click unticks it, the
// writer follows, and the choice is found again at the next start.
TEST_F(KelvaneFormTest, ReadBackItemIsTickedByDefaultAndKeptInTheRegistry) {
  auto ticked = [this] {
    return (GetMenuState(form_->MainMenu1->Handle(), static_cast<UINT>(form_->RelireDisquettes->Command()),
                         MF_BYCOMMAND) &
            MF_CHECKED) != 0;
  };
  Make();
  form_->Show();
  PumpMessages();
  EXPECT_TRUE(ticked());
  EXPECT_TRUE(ReadBackAfterWrite());
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(form_->RelireDisquettes->Command(), 0), 0);
  EXPECT_FALSE(ticked());
  EXPECT_FALSE(ReadBackAfterWrite());
  Close();
  Make();
  EXPECT_FALSE(ticked());
  EXPECT_FALSE(ReadBackAfterWrite());
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(form_->RelireDisquettes->Command(), 0), 0);
  EXPECT_TRUE(ticked());
  Close();
  Make();
  EXPECT_TRUE(ticked());
  EXPECT_TRUE(ReadBackAfterWrite());
}

// The recovery floppies' choice: 0 at the first start, a choice in the list
// is the writer's at once and is found again at the next start; the
// control lies clear of the band's other controls.
TEST_F(KelvaneFormTest, RecoveryFloppiesChoiceIsKeptInTheRegistry) {
  auto choose = [this](int index) {
    HWND box = form_->Secours->Handle();
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
  };
  Make();
  form_->Show();
  PumpMessages();
  EXPECT_EQ(RecoveryFloppies(), 0);
  EXPECT_EQ(form_->Secours->ItemIndex(), 0);
  RECT secours, other, overlap;
  GetWindowRect(form_->Secours->Handle(), &secours);
  for (TWinControl* c :
       std::vector<TWinControl*>{form_->ModeRemplacement, form_->EmplacementBox, form_->VoletKelvane}) {
    GetWindowRect(c->Handle(), &other);
    EXPECT_FALSE(IntersectRect(&overlap, &secours, &other));
  }
  choose(2);
  EXPECT_EQ(RecoveryFloppies(), 2);
  Close();
  SetRecoveryFloppies(0);
  Make();
  EXPECT_EQ(RecoveryFloppies(), 2);
  EXPECT_EQ(form_->Secours->ItemIndex(), 2);
  choose(0);
  Close();
  Make();
  EXPECT_EQ(RecoveryFloppies(), 0);
  Close();
}

TEST_F(KelvaneFormTest, StatusBarShowsEachFloppyWrittenAndIsClearedAtTheEnd) {
  kvtest::SpanRig rig;  // simulated floppies and a careful user
  struct Seen {
    std::string text;
    std::string step;
    bool barVisible;
    int position;
  };
  std::vector<Seen> seen;
  ThreeFloppies set;
  ASSERT_NO_FATAL_FAILURE(WriteThreeFloppies(rig, 21, set, [&](const sim::BoxRecord& b) {
    // The scripted answer stands for the box, a window of the thread: what
    // the bar shows is what a window opening there would see.
    HWND box = CreateWindowExA(0, "STATIC", "box", WS_POPUP, 0, 0, 10, 10, form_->Handle(), nullptr, nullptr, nullptr);
    seen.push_back(
        {b.text, form_->BarreEtat->PartText(0), form_->Progression->Visible(), form_->Progression->Position()});
    DestroyWindow(box);
  }));
  ASSERT_EQ(seen.size(), 2u);
  // Each prompt for the next floppy comes once the floppy before is full
  // and has been read back.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(seen[i].text);
    EXPECT_EQ(seen[i].text, kvtest::DiskPrompt(texts::kReasonNextDisk, i + 2));
    EXPECT_EQ(seen[i].step, "Disquette " + std::to_string(i + 1) + " : relecture");
    EXPECT_TRUE(seen[i].barVisible);
    EXPECT_EQ(seen[i].position, TStatusProgress::kSteps);
  }
  EXPECT_EQ(form_->BarreEtat->PartText(0), "");
  EXPECT_FALSE(form_->Progression->Visible());
  // The progress bar lies on the bar's second part, inside the window.
  RECT part = form_->BarreEtat->PartRect(1);
  EXPECT_GE(form_->Progression->Left(), part.left);
  EXPECT_LE(form_->Progression->Left() + form_->Progression->Width(), part.right);
  EXPECT_LE(form_->BarreEtat->Top() + form_->BarreEtat->Height(), form_->ClientHeight());
}

TEST_F(KelvaneFormTest, VerifyingThroughTheMenuNamesTheDamagedFloppy) {
  kvtest::SpanRig rig;
  ThreeFloppies set;
  ASSERT_NO_FATAL_FAILURE(WriteThreeFloppies(rig, 22, set));
  // 4 KB of the second floppy's slice overwritten.
  std::string bytes = sim::ReadBytes(set.piece2);
  for (size_t i = 0; i < 4096; ++i) bytes[100000 + i] = static_cast<char>(i);
  sim::WriteBytes(set.piece2, bytes);
  auto before = rig.Snapshot();

  BackToTheFirstFloppy(rig, set);
  form_->VerifyWithOriginal(set.source);
  ExpectTheSecondFloppyDamaged();

  // The menu's own check of drive A:, with the second floppy gone.
  std::remove(set.piece2.c_str());
  BackToTheFirstFloppy(rig, set);
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(form_->VerifierSerie->Command(), 0), 0);
  PumpMessages();
  EXPECT_EQ(LineStarting(form_, "disquette 2 : "), PieceLine(2, texts::kVerdictMissing));
  ExpectTheSecondFloppyToBeReplaced();
  before.erase(rig.shelf.Name(set.second) + "/plan.dwg.gz.2");
  EXPECT_EQ(rig.Snapshot(), before);  // nothing written on any floppy
  EXPECT_EQ(form_->BarreEtat->PartText(0), "");
}

// Answers the file-open dialog of this thread when it comes up: the file
// name typed into its name field, then Open. A CBT hook sees the dialog
// being activated, inside the dialog's own message loop.
struct OpenDialogAnswer {
  static OpenDialogAnswer* current;
  std::string path;
  std::string title;  // the caption the dialog had
  HHOOK hook = nullptr;
  explicit OpenDialogAnswer(std::string file) : path(std::move(file)) {
    current = this;
    hook = SetWindowsHookExA(WH_CBT, Proc, nullptr, GetCurrentThreadId());
  }
  ~OpenDialogAnswer() {
    if (hook) UnhookWindowsHookEx(hook);
    current = nullptr;
  }
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && current && current->title.empty()) {
      HWND dlg = reinterpret_cast<HWND>(wParam);
      char cls[64] = "";
      GetClassNameA(dlg, cls, sizeof cls);
      if (std::string(cls) == "#32770") {
        current->title = WindowTextOf(dlg);
        HWND name = GetDlgItem(dlg, 0x47C);  // the name field (cmb13), or the old dialog's edt1
        if (!name) name = GetDlgItem(dlg, 0x480);
        if (name) SetWindowTextA(name, current->path.c_str());
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};
OpenDialogAnswer* OpenDialogAnswer::current = nullptr;

TEST_F(KelvaneFormTest, VerifyingWithTheOriginalGoesThroughTheFileOpenDialog) {
  kvtest::SpanRig rig;
  ThreeFloppies set;
  ASSERT_NO_FATAL_FAILURE(WriteThreeFloppies(rig, 23, set));
  // One byte of the second floppy's slice flipped: only the original finds it.
  std::string bytes = sim::ReadBytes(set.piece2);
  bytes[5000] = static_cast<char>(bytes[5000] ^ 0x04);
  sim::WriteBytes(set.piece2, bytes);
  BackToTheFirstFloppy(rig, set);
  {
    OpenDialogAnswer answer(set.source);
    SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(form_->VerifierOrigine->Command(), 0), 0);
    EXPECT_EQ(answer.title, texts::kAppOriginalFileTitle);
  }
  PumpMessages();
  ExpectTheSecondFloppyDamaged();
}

TEST_F(KelvaneFormTest, TheWindowCannotBeMadeSmallerThanItsBand) {
  Make();
  form_->Show();
  PumpMessages();
  MINMAXINFO info{};
  SendMessageA(form_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT w, c;
  GetWindowRect(form_->Handle(), &w);
  GetClientRect(form_->Handle(), &c);
  int minClientWidth = info.ptMinTrackSize.x - ((w.right - w.left) - c.right);
  int minClientHeight = info.ptMinTrackSize.y - ((w.bottom - w.top) - c.bottom);
  // Every control of the band is whole, and Sortie keeps some lines.
  for (TWinControl* band :
       {static_cast<TWinControl*>(form_->EmplacementBox), static_cast<TWinControl*>(form_->ModeRemplacement)}) {
    EXPECT_GE(minClientWidth, band->Left() + band->Width());
  }
  EXPECT_GE(minClientWidth, form_->VoletKelvane->Width());
  EXPECT_GT(minClientHeight, form_->VoletSup->Height() + 40);
  // The designed size is above it.
  EXPECT_LE(minClientWidth, 527);
  EXPECT_LE(minClientHeight, 307);
  // Sized by the user to the smallest: the band as designed, every control whole.
  const int statusHeight = form_->BarreEtat->Height();
  SetWindowPos(form_->Handle(), nullptr, 0, 0, info.ptMinTrackSize.x, info.ptMinTrackSize.y,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
  EXPECT_EQ(form_->VoletSup->Height(), 153);
  EXPECT_GE(form_->VoletSup->Width(), form_->EmplacementBox->Left() + form_->EmplacementBox->Width());
  EXPECT_GT(form_->Sortie->Height(), 40);
  // The status bar stays whole below Sortie.
  EXPECT_EQ(form_->BarreEtat->Height(), statusHeight);
  EXPECT_EQ(form_->BarreEtat->Top(), form_->Sortie->Top() + form_->Sortie->Height());
  EXPECT_EQ(form_->BarreEtat->Top() + form_->BarreEtat->Height(), form_->ClientHeight());
  layout::ExpectWholeLayout(form_->Handle(), Design());
  EXPECT_TRUE(SaveWindowShot(form_->Handle(), "layout-main-smallest"));
}

// "Index" without an HTML engine: the start page is looked for beside the program.
TEST(HelpPages, TheStartPageIsTheOneBesideTheProgram) {
  char own[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, own, sizeof own);
  std::string page(own);
  page = page.substr(0, page.find_last_of('\\') + 1) + "index.htm";
  DeleteFileA(page.c_str());
  EXPECT_EQ(HelpStartPage(), "");
  EXPECT_FALSE(OpenHelpInBrowser(nullptr));  // no page: the help window is used
  std::ofstream(page) << "<html><title>Aide</title></html>";
  EXPECT_EQ(HelpStartPage(), page);
  DeleteFileA(page.c_str());
  // An engine that cannot be loaded cannot render.
  HMODULE engine = LoadLibraryA("mshtml.dll");
  if (!engine)
    EXPECT_FALSE(HelpWindowCanRender());
  else
    FreeLibrary(engine);
}

// Under Wine the help window renders only with the Gecko package's library:
// a prefix as wineboot makes it has a gecko\plugin folder and no engine.
// The library must be there and load; GeckoPath names where it is.
TEST(HelpPages, TheEngineIsALibraryThatLoadsNotAFolder) {
  const char kMshtml[] = "Software\\Wine\\MSHTML";
  EXPECT_FALSE(WineGeckoLoads());  // this prefix: wineboot's gecko\plugin only
  std::string folder = TempFolder("gecko");
  std::string library = folder + "\\xul.dll";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool loads;
  } cases[] = {
      {"an empty folder", [] {}, false},
      {"a file that is no library", [&] { std::ofstream(library) << "MZ pas une biblioth\xE8que"; }, false},
      {"a library of this processor",
       [&] {
         char system[MAX_PATH] = "";
         GetSystemDirectoryA(system, sizeof system);
         CopyFileA((std::string(system) + "\\version.dll").c_str(), library.c_str(), FALSE);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(library.c_str());
    c.make();
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kMshtml, true));
    ASSERT_TRUE(key.WriteString("GeckoPath", folder.c_str()));
    EXPECT_EQ(WineGeckoLoads(), c.loads);
  }
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kMshtml);
  DeleteFileA(library.c_str());
  RemoveDirectoryA(folder.c_str());
  EXPECT_FALSE(WineGeckoLoads());
}

// Help that no viewer can show (no engine, no page for the browser) says so
// in a box that names the folder of the help pages, for the menu and for F1.
TEST_F(KelvaneFormTest, HelpThatCannotBeShownSaysWhereThePagesAre) {
  std::string page = HelpFolder() + "\\index.htm";
  DeleteFileA(page.c_str());
  ASSERT_FALSE(HelpWindowCanRender());  // the test prefix has no engine
  Make();
  form_->Show();
  PumpMessages();
  const std::string expected = HelpUnavailableText(HelpFolder());
  EXPECT_NE(expected.find(HelpFolder()), std::string::npos);
  struct Case {
    const char* what;
    std::function<void()> ask;
  } cases[] = {
      {"Aide > Index", [&] { form_->AideIndex->Click(); }},
      {"F1",
       [&] {
         HELPINFO info{sizeof info, HELPINFO_WINDOW, 0, form_->Sortie->Handle(), 0, {0, 0}};
         SendMessageA(form_->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    c.ask();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], expected);
  }
}

// The status bar paints at the pace of the eye: a step's new text or a pixel
// gained once 100 ms of work went by since the last painting, the bar's first
// showing at once, and what is left before any window of the thread opens.
// The clock is the test's own.
TEST(StatusProgress, PaintsOnlyWhatTheEyeSeesAndAllOfItBeforeAPrompt) {
  TForm form(nullptr);
  form.SetClientSize(527, 60);
  auto* bar = new TStatusBar(&form);
  bar->SetBounds(0, 40, 527, 20);
  bar->SetAlign(alBottom);
  auto* progress = new TProgressBar(bar);
  uint32_t now = 5000;
  TStatusProgress view(bar, progress, [&] { return now; });
  form.Show();
  PumpMessages();
  const int64_t total = 20 * 1024 * 1024;
  const int width = progress->Width();
  ASSERT_GT(width, 100);
  const std::string disk1Write = console::FormatText(texts::kProgressDiskWrite, 1);
  const std::string disk2Write = console::FormatText(texts::kProgressDiskWrite, 2);
  view.ShowProgress(disk1Write.c_str(), 0, total);
  EXPECT_EQ(view.Paintings(), 1);
  EXPECT_EQ(bar->PartText(0), disk1Write.c_str());
  EXPECT_TRUE(progress->Visible());
  // Every 32 KB of 20 MB without the clock moving: nothing more is painted.
  int64_t done = 0;
  for (int i = 0; i < 300; ++i) view.ShowProgress(disk1Write.c_str(), done += 32768, total);
  EXPECT_EQ(view.Paintings(), 1);
  EXPECT_EQ(progress->Position(), 0);
  // 99 ms later still nothing; at 100 ms the bar's next pixel is painted, once.
  now += 99;
  view.ShowProgress(disk1Write.c_str(), done += 32768, total);
  EXPECT_EQ(view.Paintings(), 1);
  now += 1;
  int paintings = view.Paintings();
  for (int i = 0; i < 50; ++i) view.ShowProgress(disk1Write.c_str(), done += 32768, total);
  EXPECT_EQ(view.Paintings(), paintings + 1);
  // The pixels gained meanwhile are painted 100 ms later; within a pixel
  // nothing more is painted, however long it takes.
  now += 100;
  view.ShowProgress(disk1Write.c_str(), done, total);
  EXPECT_EQ(view.Paintings(), paintings + 2);
  now += 10000;
  view.ShowProgress(disk1Write.c_str(), done + 1, total);
  EXPECT_EQ(view.Paintings(), paintings + 2);
  // A new step's text long after the last painting is shown at once.
  view.ShowProgress(disk2Write.c_str(), 0, total);
  EXPECT_EQ(view.Paintings(), paintings + 3);
  EXPECT_EQ(bar->PartText(0), disk2Write.c_str());
  view.ShowProgress(disk2Write.c_str(), total / 3, total);
  EXPECT_EQ(view.Paintings(), paintings + 3);  // the clock did not move
  EXPECT_NE(progress->Position(), TStatusProgress::kSteps / 3);
  // A window that opens (a floppy prompt) sees the bar where the work is.
  HWND prompt =
      CreateWindowExA(0, "STATIC", "prompt", WS_POPUP, 0, 0, 10, 10, form.Handle(), nullptr, nullptr, nullptr);
  EXPECT_EQ(progress->Position(), TStatusProgress::kSteps / 3);
  EXPECT_EQ(view.Paintings(), paintings + 4);
  DestroyWindow(prompt);
  // A full bar and the next step's text within 100 ms of that painting wait
  // for the 100 ms, as a pixel does; then both are painted, once.
  view.ShowProgress(disk2Write.c_str(), total, total);
  now += 40;
  const std::string disk2Reread = console::FormatText(texts::kProgressDiskReread, 2);
  view.ShowProgress(disk2Reread.c_str(), 0, total);
  EXPECT_EQ(view.Paintings(), paintings + 4);
  EXPECT_EQ(bar->PartText(0), disk2Write.c_str());
  now += 60;
  view.ShowProgress(disk2Reread.c_str(), 0, total);
  EXPECT_EQ(view.Paintings(), paintings + 5);
  EXPECT_EQ(bar->PartText(0), disk2Reread.c_str());
  EXPECT_EQ(progress->Position(), 0);
  // A full bar left unpainted when a prompt opens is shown full in it.
  view.ShowProgress(disk2Reread.c_str(), total, total);
  EXPECT_EQ(view.Paintings(), paintings + 5);
  prompt = CreateWindowExA(0, "STATIC", "prompt", WS_POPUP, 0, 0, 10, 10, form.Handle(), nullptr, nullptr, nullptr);
  EXPECT_EQ(progress->Position(), TStatusProgress::kSteps);
  EXPECT_EQ(view.Paintings(), paintings + 6);
  DestroyWindow(prompt);
  // A whole 20 MB step reported every 32 KB while 10 ms go by between reports:
  // one painting a 100 ms at most, the start and the full bar besides.
  view.ClearProgress();
  EXPECT_FALSE(progress->Visible());
  paintings = view.Paintings();
  int reports = 0;
  for (done = 0; done <= total; done += 32768, now += 10, ++reports) view.ShowProgress("Lecture", done, total);
  int elapsedTenths = reports / 10;
  EXPECT_LE(view.Paintings() - paintings, elapsedTenths + 2);
  EXPECT_GE(view.Paintings() - paintings, elapsedTenths / 2);  // the bar still moves
  EXPECT_LE(view.Paintings() - paintings, width + 2);
}

}  // namespace
