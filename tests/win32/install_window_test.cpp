// The installer window: its controls, languages, the folders of the last
// installation, the presentation texts and reports, and a whole install and
// uninstall through its button, with the real registry and real files.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "install/install_form.h"
#include "install/procedures.h"
#include "install/reports.h"
#include "install/shortcuts.h"
#include "install_test_support.h"
#include "layout_invariants.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "res/resource.h"
#include "version/version.h"
#include "window_helpers.h"

using namespace console;
using namespace install;

namespace {

namespace fs = std::filesystem;
using kv::RegKey;
using kv::RegRoot;

// Copies the memo's lines, empty ones included, so that a test can compare the whole text at once
// and see the difference when it fails.
std::vector<std::string> Lines(TMemo* memo) {
  std::vector<std::string> out;
  for (int i = 0; i < memo->Lines()->Count(); ++i) out.push_back(memo->Lines()->Get(i));
  return out;
}

// The procedures of this window name another product, so that the test's
// keys never meet the program's own (the main window's history included).
class TestWindow : public TFormInstall {
 public:
  using TFormInstall::TFormInstall;
  // Empty means the real name. The tests set it after the window is made, so the constructor has
  // worked with the real product's key and the procedures started later use the test's name.
  std::string productOverride;
  std::string ProductNameText() const override {
    return productOverride.empty() ? TFormInstall::ProductNameText() : productOverride;
  }
};

// A value of a key kept aside and put back afterwards.
class SavedValue {
 public:
  // had_ becomes true only if the key opens and the value can be read. The `false` keeps Open from
  // creating a key just to look into it.
  SavedValue(RegRoot root, const char* key, const char* name) : root_(root), key_(key), name_(name) {
    RegKey k;
    had_ = k.Open(root, key, false) && k.ReadString(name, value_);
  }
  ~SavedValue() {
    RegKey k;
    if (!k.Open(root_, key_.c_str(), true)) return;
    // A value that was missing is deleted again and not written back as an empty one, because the
    // two differ: IsFrenchSystem takes a missing setting as French and an empty one as not French.
    if (had_)
      k.WriteString(name_.c_str(), value_.c_str());
    else
      k.DeleteValue(name_.c_str());
  }
  void Set(const char* value) {
    RegKey k;
    ASSERT_TRUE(k.Open(root_, key_.c_str(), true));
    ASSERT_TRUE(k.WriteString(name_.c_str(), value));
  }
  void Remove() {
    RegKey k;
    if (k.Open(root_, key_.c_str(), false)) k.DeleteValue(name_.c_str());
  }

 private:
  RegRoot root_;
  std::string key_, name_, value_;
  bool had_ = false;
};

// A test first prepares what the window reads when it is constructed (install.ini in the current
// folder, the product key, the system language, InstallMode) and then calls Make(). Changing these
// afterwards does not rebuild the window. The fixed registry places are shared between test runs,
// hence the lock held for the fixture's whole life.
class InstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kvwin" + std::to_string(rd() % 100000000u));
    dist_ = root_ / "dist";
    fs::create_directories(dist_);
    saved_ = fs::current_path();
    fs::current_path(dist_);
    TVersion v;
    product_ = v.ProductName;
    fileVersion_ = v.FileVersion;
    productKey_ = ProductKeyPath(product_);
    // Noted before any test writes the key: TearDown removes the tree only if it was not there at
    // the start.
    hadProductKey_ = kv::RegKeyExists(RegRoot::kLocalMachine, productKey_.c_str());
    // Every test begins on a French system, whatever the user's own setting is. The SavedValue
    // object remembers that setting and writes it back when it is destroyed.
    language_.reset(new SavedValue(RegRoot::kCurrentUser, "Control Panel\\International", "sLanguage"));
    language_->Set("FRA");
    // A global that outlives the test, so it is set here and put back in TearDown.
    InstallMode = true;
  }
  void TearDown() override {
    // The window goes first, so that its destructor unbinds the report consoles before the
    // settings and folders of the test are taken away.
    window_.reset();
    // Writes the user's language back now, while lock_ is still held; the lock is a member and is
    // let go only when the fixture itself is destroyed.
    language_.reset();
    if (!hadProductKey_) kv::RegDeleteKeyTree(RegRoot::kLocalMachine, productKey_.c_str());
    InstallMode = true;
    // Windows does not remove a folder that is a process's current one, so the process leaves
    // dist_ before the tree is deleted.
    fs::current_path(saved_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Binary, so that single-byte accented letters such as \xE8 and the line ends reach the file as
  // the test wrote them.
  void WriteIni(const std::string& bytes) { std::ofstream(dist_ / "install.ini", std::ios::binary) << bytes; }
  void ExpectWholeLayouts(int dpi);
  // The whole tree is deleted first, so a null argument really means a missing value and nothing
  // is left from an earlier call.
  void SetProductKey(const char* program, const char* menu, const char* version) {
    kv::RegDeleteKeyTree(RegRoot::kLocalMachine, productKey_.c_str());
    RegKey k;
    ASSERT_TRUE(k.Open(RegRoot::kLocalMachine, productKey_.c_str(), true));
    if (program) k.WriteString("Program", program);
    if (menu) k.WriteString("Menu", menu);
    if (version) k.WriteString("Version", version);
  }
  // The new window is constructed before reset() destroys an old one. A test that makes several
  // windows therefore calls window_.reset() first; otherwise the old destructor would run when the
  // new window had already bound the consoles.
  void Make() {
    window_.reset(new TestWindow(nullptr));
    PumpMessages();
  }
  // Built from the same folder function as the installer's default, so the expected text follows
  // the system the test runs on.
  std::string DefaultProgram() {
    char f[300];
    GetProgramFilesFolder(f, sizeof f);
    return std::string(f) + "\\" + product_;
  }
  std::string DefaultMenu() {
    char f[300];
    GetProgramsMenuFolder(f, sizeof f);
    return std::string(f) + "\\" + product_;
  }

  // Taken first, let go last: a lock not had ends the test before its SetUp.
  InstallTestLock lock_;
  fs::path root_, dist_, saved_;
  std::string product_, fileVersion_, productKey_;
  bool hadProductKey_ = false;
  std::unique_ptr<SavedValue> language_;
  std::unique_ptr<TestWindow> window_;
};

TEST_F(InstallerWindow, ShowsTheIdentityThePresentationAndTheControls) {
  // The first section is the French presentation and the second the English one. The empty line
  // inside the first must survive as a line of the memo.
  WriteIni(Section({"Bienvenue", "", "Deuxi\xE8me ligne"}) + Section({"Welcome", "Second line"}) + Section({"x"}) +
           Section({}) + Section({}));
  kv::RegDeleteKeyTree(RegRoot::kLocalMachine, productKey_.c_str());
  Make();
  TestWindow& w = *window_;
  EXPECT_EQ(w.Caption(), texts::kInstallCaption);
  EXPECT_EQ(w.ClientWidth(), 544);
  EXPECT_EQ(w.ClientHeight(), 381);
  EXPECT_EQ(w.ProductName->Caption(), product_);
  EXPECT_EQ(w.Version->Caption(), "Version=" + fileVersion_);
  EXPECT_EQ(Lines(w.MemoFrench), (std::vector<std::string>{"Bienvenue", "", "Deuxi\xE8me ligne"}));
  EXPECT_EQ(Lines(w.MemoEnglish), (std::vector<std::string>{"Welcome", "Second line"}));
  // French system: the French memo is the one shown.
  EXPECT_TRUE(w.RadioFrench->Checked());
  EXPECT_TRUE(w.MemoFrench->Visible());
  EXPECT_FALSE(w.MemoEnglish->Visible());
  EXPECT_EQ(w.ButtonInstaller->Caption(), texts::kInstallButtonFr);
  EXPECT_EQ(w.ButtonCancel->Caption(), texts::kInstallCancelFr);
  EXPECT_EQ(w.GroupBox1->Caption(), texts::kInstallFoldersBoxFr);
  EXPECT_EQ(w.Label1->Caption(), texts::kInstallMenuLabel);
  // No installation yet: the default folders.
  EXPECT_EQ(w.Repertoire->Caption(), DefaultProgram());
  EXPECT_EQ(w.Menu->Caption(), DefaultMenu());
  // The install folder's edit takes no typing, while the menu folder's does.
  EXPECT_TRUE(w.Repertoire->ReadOnly());
  EXPECT_FALSE(w.Menu->ReadOnly());
  EXPECT_TRUE(w.ButtonParcourirRepertoire->Visible());
  EXPECT_EQ(w.ButtonParcourirMenu->Hint(), texts::kInstallBrowseHint);

  // The design's places in pixels at 96 per inch. The two memos have the same rectangle, since
  // just one of them is visible at a time.
  struct Place {
    TWinControl* c;
    int left, top, width, height;
  } places[] = {
      {w.ProgramIcon, 8, 8, 113, 137},
      {w.RadioFrench, 8, 176, 73, 17},
      {w.RadioEnglish, 8, 192, 65, 17},
      {w.MemoFrench, 128, 48, 377, 169},
      {w.MemoEnglish, 128, 48, 377, 169},
      {w.GroupBox1, 8, 216, 497, 89},
      {w.ButtonParcourirRepertoire, 425, 20, 23, 22},
      {w.Menu, 48, 52, 369, 21},
      {w.ButtonParcourirMenu, 425, 52, 23, 22},
      {w.Description, 8, 312, 217, 33},
      {w.ButtonCancel, 320, 320, 75, 25},
      {w.ButtonInstaller, 408, 320, 75, 25},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(WindowTextOf(p.c->Handle()));
    EXPECT_EQ(p.c->Left(), p.left);
    EXPECT_EQ(p.c->Top(), p.top);
    EXPECT_EQ(p.c->Width(), p.width);
    EXPECT_EQ(p.c->Height(), p.height);
  }
  EXPECT_TRUE(w.ButtonInstaller->Default());
  EXPECT_TRUE(w.ButtonCancel->Cancel());
  // The install folder's edit ends where it always does; it begins after its label.
  EXPECT_EQ(w.Repertoire->Top(), 20);
  EXPECT_EQ(w.Repertoire->Height(), 21);
  // 417 is also the right edge of the menu folder's edit (48 + 369), so the two edits end in line.
  // The left edge depends on the width of the label, so it is only given a lower bound.
  EXPECT_EQ(w.Repertoire->Left() + w.Repertoire->Width(), 417);
  EXPECT_GE(w.Repertoire->Left(), 136);
}

// In each language and each state of its button, at `dpi` pixels per inch (the window grows with the
// screen, as it does when first shown on it), the window keeps its layout: every control inside its
// parent, none over another but where the design puts it, every text whole in its control. The screen
// of each is kept as an artefact.
void InstallerWindow::ExpectWholeLayouts(int dpi) {
  // Called once for each resolution. Every state gets a fresh window, because InstallMode and the
  // product key are read when it is constructed.
  WriteIni(Section({"Bienvenue", "Deuxi\xE8me ligne"}) + Section({"Welcome", "Second line"}) + Section({}) +
           Section({}) + Section({}));
  struct Case {
    bool installing;
    bool french;
    bool done;  // the procedure has run: the button quits
    const char* name;
  } cases[] = {
      {true, true, false, "install-fr"},     {true, false, false, "install-en"}, {false, true, false, "uninstall-fr"},
      {false, false, false, "uninstall-en"}, {true, true, true, "done-fr"},      {true, false, true, "done-en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
    // Dropped before the mode and the key change, so that the old window is gone before the next
    // one binds the consoles.
    window_.reset();
    InstallMode = c.installing;
    // An installation is shown without a product key, hence with the default folders and no update
    // notice. An uninstallation needs the stored folders.
    if (c.installing)
      kv::RegDeleteKeyTree(RegRoot::kLocalMachine, productKey_.c_str());
    else
      SetProductKey("D:\\Apps\\Kelvane", "D:\\Menu\\Kelvane", "Version=1");
    Make();
    TestWindow& w = *window_;
    // The radio buttons are set and the handler is then called directly, so the texts change
    // without a simulated mouse click.
    w.RadioFrench->SetChecked(c.french);
    w.RadioEnglish->SetChecked(!c.french);
    if (c.french)
      w.RadioFrenchClick(nullptr);
    else
      w.RadioEnglishClick(nullptr);
    // The caption alone is set to bring the button into its last state, so no installation has to
    // run for a check of the layout.
    if (c.done) w.ButtonInstaller->SetCaption(c.french ? texts::kInstallQuitFr : texts::kInstallQuitEn);
    // Scales by dpi / 96: by 1 at 96, 1.25 at 120 and 1.5 at 144. The window is shown afterwards,
    // already at its final size.
    w.ScaleBy(dpi, 96);
    w.Show();
    PumpMessages();
    // The first index is the language (1 for French), the second the state: 0 install, 1
    // uninstall, 2 quit. `done` is looked at before `installing`, so "done-fr" takes button[1][2],
    // the French quit caption.
    const char* const button[2][3] = {{texts::kInstallButtonEn, texts::kUninstallButtonEn, texts::kInstallQuitEn},
                                      {texts::kInstallButtonFr, texts::kUninstallButtonFr, texts::kInstallQuitFr}};
    EXPECT_EQ(w.ButtonInstaller->Caption(), button[c.french][c.done ? 2 : c.installing ? 0 : 1]);
    EXPECT_EQ(w.MemoFrench->Visible(), c.french);
    const char kOverThePicture[] = "the maker's lines lie in front of the picture";
    layout::Design design;
    design.dpi = dpi;
    // Any overlap between controls that is not listed here counts against the layout. The shared
    // rows follow from the places: the French button covers 176 to 192 (height 17) and the English
    // one starts at 192; the memos cover 48 to 216 (height 169) and the folders' box starts at
    // 216.
    design.overlaps = {
        {w.ProgramIcon->Handle(), w.Copyright->Handle(), kOverThePicture},
        {w.ProgramIcon->Handle(), w.Societe->Handle(), kOverThePicture},
        {w.MemoFrench->Handle(), w.MemoEnglish->Handle(), "the two memos share one place, the language's own shown"},
        // The design's places of these share one row of pixels; what each draws stays clear of the other.
        {w.ProgramIcon->Handle(), w.TradeMark->Handle(), "the trademark's top row is the picture's last"},
        {w.RadioFrench->Handle(), w.RadioEnglish->Handle(), "the English button's top row is the French one's last"},
        {w.MemoFrench->Handle(), w.GroupBox1->Handle(), "the memo's last row is the top of the folders' box"},
        {w.MemoEnglish->Handle(), w.GroupBox1->Handle(), "the memo's last row is the top of the folders' box"},
    };
    layout::ExpectWholeLayout(w.Handle(), design);
    // Brought to the front first, so that no other window covers it in the picture. State and
    // resolution are part of the name, as in "layout-installer-done-fr-144", so the pictures do
    // not overwrite each other.
    SetForegroundWindow(w.Handle());
    EXPECT_TRUE(SaveWindowShot(w.Handle(), std::string("layout-installer-") + c.name + "-" + std::to_string(dpi)));
  }
}

TEST_F(InstallerWindow, TheLayoutHoldsInBothLanguagesAndEveryState) { ExpectWholeLayouts(96); }

// At the resolutions of larger screens, every label sized by its text still ends before its neighbour.
TEST_F(InstallerWindow, TheLayoutHoldsScaledTo120PixelsPerInch) { ExpectWholeLayouts(120); }
TEST_F(InstallerWindow, TheLayoutHoldsScaledTo144PixelsPerInch) { ExpectWholeLayouts(144); }

TEST_F(InstallerWindow, EachLabelEndsBeforeItsEditAndThePresentationShowsItsFirstLine) {
  std::vector<std::string> french, english;
  // Forty lines do not fit into a memo 169 pixels high. Together with the update notice appended
  // at the end, this gives the memo a reason to scroll away from its first line.
  for (int i = 0; i < 40; ++i) {
    french.push_back("Ligne " + std::to_string(i) + " de la pr\xE9sentation");
    english.push_back("Line " + std::to_string(i) + " of the presentation");
  }
  WriteIni(Section(french) + Section(english));
  SetProductKey("D:\\Apps\\Kelvane", "D:\\Menu\\Kelvane", "Version=1.0.0.9");  // the notice at the end
  Make();
  TestWindow& w = *window_;
  // French comes twice: the second time checks that the edit makes room again for the longer label
  // after the shorter English one.
  for (bool inFrench : {true, false, true}) {
    SCOPED_TRACE(inFrench ? "French" : "English");
    if (inFrench)
      w.RadioFrenchClick(nullptr);
    else
      w.RadioEnglishClick(nullptr);
    PumpMessages();
    EXPECT_LT(w.LabelRepertoire->Left() + w.LabelRepertoire->Width(), w.Repertoire->Left());
    EXPECT_LT(w.Label1->Left() + w.Label1->Width(), w.Menu->Left());
    // The right edge of both edits stays at 417 in either language. Only the left edge may move
    // with the label.
    EXPECT_EQ(w.Repertoire->Left() + w.Repertoire->Width(), 417);
    EXPECT_EQ(w.Menu->Left() + w.Menu->Width(), 417);
    EXPECT_LT(w.Repertoire->Left() + w.Repertoire->Width(), w.ButtonParcourirRepertoire->Left());
  }
  // The longer French caption, measured as the label shows it.
  EXPECT_GT(w.LabelRepertoire->Width(), 120);
  // Zero is the first line. The hidden memo is checked too, since a change of language would show
  // it as it stands.
  for (TMemo* memo : {w.MemoFrench, w.MemoEnglish})
    EXPECT_EQ(SendMessageA(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(InstallerWindow, TheUninstallerSpeaksTheLanguageChosenAtTheInstallation) {
  WriteIni(Section({"fr"}) + Section({"en"}) + Section({}) + Section({}) + Section({}));
  // A stored choice wins over the system: "FRA" with 0 gives English, "ENU" with 1 gives French.
  // Without a stored value (-1) the system decides.
  struct Case {
    const char* system;
    int stored;  // -1: no value
    bool french;
  } cases[] = {{"FRA", 0, false}, {"ENU", 1, true}, {"ENU", -1, false}, {"FRA", -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.stored));
    window_.reset();
    language_->Set(c.system);
    // Recreates the key for each case, so the "French" value of the case before is gone and -1
    // really means that there is none.
    SetProductKey("D:\\Apps\\Kelvane", "D:\\Menu\\Kelvane", "Version=1");
    if (c.stored >= 0) {
      RegKey k;
      ASSERT_TRUE(k.Open(RegRoot::kLocalMachine, productKey_.c_str(), false));
      ASSERT_TRUE(k.WriteInteger("French", c.stored));
    }
    InstallMode = false;
    Make();
    EXPECT_EQ(window_->RadioFrench->Checked(), c.french);
    EXPECT_EQ(window_->MemoFrench->Visible(), c.french);
    EXPECT_EQ(window_->ButtonInstaller->Caption(), c.french ? texts::kUninstallButtonFr : texts::kUninstallButtonEn);
  }
  // The installer itself follows the system, whatever was stored.
  window_.reset();
  language_->Set("FRA");
  InstallMode = true;
  Make();
  EXPECT_TRUE(window_->RadioFrench->Checked());
}

TEST_F(InstallerWindow, TheMakersLinesLieInFrontOfThePicture) {
  WriteIni(Section({}) + Section({}));
  Make();
  TestWindow& w = *window_;
  TVersion v;
  EXPECT_EQ(w.Societe->Caption(), v.CompanyName);
  EXPECT_FALSE(w.Societe->Caption().empty());
  for (TWinControl* label : {static_cast<TWinControl*>(w.Societe), static_cast<TWinControl*>(w.Copyright)}) {
    SCOPED_TRACE(WindowTextOf(label->Handle()));
    // Over the picture, and the window that a point of it shows is the label's.
    EXPECT_GE(label->Left(), w.ProgramIcon->Left());
    EXPECT_LE(label->Top() + label->Height(), w.ProgramIcon->Top() + w.ProgramIcon->Height());
    // The middle of the label in the window's client coordinates. The search goes through the
    // children from front to back, so the picture would be found here if it lay in front of the
    // label.
    POINT middle = {label->Left() + label->Width() / 2, label->Top() + label->Height() / 2};
    EXPECT_EQ(ChildWindowFromPointEx(w.Handle(), middle, CWP_SKIPINVISIBLE), label->Handle());
    EXPECT_EQ(label->Color(), static_cast<TColor>(KV_ABOUT_BAND_COLOR));
  }
}

TEST_F(InstallerWindow, TheLanguageSwitchChangesEveryLanguageText) {
  WriteIni(Section({"fr"}) + Section({"en"}));
  Make();
  TestWindow& w = *window_;
  w.RadioEnglish->SetChecked(true);
  w.RadioEnglishClick(w.RadioEnglish);
  EXPECT_FALSE(w.MemoFrench->Visible());
  EXPECT_TRUE(w.MemoEnglish->Visible());
  EXPECT_EQ(w.LabelRepertoire->Caption(), texts::kInstallFolderLabelEn);
  EXPECT_EQ(w.ButtonCancel->Caption(), texts::kInstallCancelEn);
  EXPECT_EQ(w.ButtonInstaller->Caption(), texts::kInstallButtonEn);
  EXPECT_EQ(w.GroupBox1->Caption(), texts::kInstallFoldersBoxEn);
  EXPECT_TRUE(w.RadioEnglish->Checked());
  EXPECT_FALSE(w.RadioFrench->Checked());
  EXPECT_EQ(w.Caption(), texts::kInstallCaption);  // the window caption and Label1 stay
  EXPECT_EQ(w.Label1->Caption(), texts::kInstallMenuLabel);

  // Each caption of the button has its translation; another one stays.
  struct Case {
    // The handlers translate whichever known caption the button carries, so each pair is tried in
    // both directions although this window was opened for installing.
    const char* french;
    const char* english;
  } cases[] = {{texts::kInstallButtonFr, texts::kInstallButtonEn},
               {texts::kUninstallButtonFr, texts::kUninstallButtonEn},
               {texts::kInstallQuitFr, texts::kInstallQuitEn}};
  for (const Case& c : cases) {
    w.ButtonInstaller->SetCaption(c.french);
    w.RadioEnglishClick(nullptr);
    EXPECT_EQ(w.ButtonInstaller->Caption(), c.english);
    w.RadioFrenchClick(nullptr);
    EXPECT_EQ(w.ButtonInstaller->Caption(), c.french);
  }
  // "Autre" belongs to none of the pairs, so a change of language must leave it alone.
  w.ButtonInstaller->SetCaption("Autre");
  w.RadioEnglishClick(nullptr);
  EXPECT_EQ(w.ButtonInstaller->Caption(), "Autre");
  w.RadioFrenchClick(nullptr);
  EXPECT_EQ(w.LabelRepertoire->Caption(), texts::kInstallFolderLabelFr);
  EXPECT_TRUE(w.MemoFrench->Visible());
  EXPECT_FALSE(w.MemoEnglish->Visible());
  // The memos keep their texts.
  EXPECT_EQ(Lines(w.MemoEnglish), std::vector<std::string>{"en"});
}

TEST_F(InstallerWindow, FrenchIsTheLanguageOfFiveCodesAndOfAnUnreadableSetting) {
  // The comparison is exact: "fra" fails on its case, "FR" is too short and "FRAX" too long. An
  // empty setting is not French, but a missing one is.
  struct Case {
    const char* value;  // null: no value
    bool french;
  } cases[] = {{"FRA", true},  {"FRC", true}, {"FRL", true},   {"FRM", true}, {"FRS", true},  {"fra", false},
               {"ENU", false}, {"FR", false}, {"FRAX", false}, {"", false},   {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    if (c.value)
      language_->Set(c.value);
    else
      language_->Remove();
    // The setting is read anew at each call, so no window has to be made for these cases.
    EXPECT_EQ(TFormInstall::IsFrenchSystem(), c.french);
  }
  // An English system opens the window in English.
  language_->Set("ENU");
  WriteIni(Section({"fr"}) + Section({"en"}));
  Make();
  EXPECT_TRUE(window_->RadioEnglish->Checked());
  EXPECT_TRUE(window_->MemoEnglish->Visible());
  EXPECT_EQ(window_->ButtonInstaller->Caption(), texts::kInstallButtonEn);
}

TEST_F(InstallerWindow, TheLastInstallationGivesTheFoldersAndTheUpdateNotice) {
  WriteIni(Section({"fr"}) + Section({"en"}));
  SetProductKey("D:\\Apps\\Kelvane", "D:\\Menu\\Kelvane", "Version=1.0.0.9");
  Make();
  EXPECT_EQ(window_->Repertoire->Caption(), "D:\\Apps\\Kelvane");
  EXPECT_EQ(window_->Menu->Caption(), "D:\\Menu\\Kelvane");
  // PreviousVersion() keeps the stored text with its "Version=" prefix, while the notice below
  // names the bare number 1.0.0.9.
  EXPECT_EQ(window_->PreviousVersion(), "Version=1.0.0.9");
  // The notice is one line made of two reports joined together, and it comes after the
  // presentation's own text.
  EXPECT_EQ(Lines(window_->MemoEnglish),
            (std::vector<std::string>{"en", ReportLine(texts::kInstallUpdateFromEn, "1.0.0.9") +
                                                ReportLine(texts::kInstallUpdateNotRunningEn, product_.c_str())}));
  EXPECT_EQ(Lines(window_->MemoFrench),
            (std::vector<std::string>{"fr", ReportLine(texts::kInstallUpdateFromFr, "1.0.0.9") +
                                                ReportLine(texts::kInstallUpdateNotRunningFr, product_.c_str())}));

  // "Program" without "Menu": both are the defaults; no version, no notice.
  window_.reset();
  // The two folders are used only as a pair: a key that lacks "Menu" must not mix a stored program
  // folder with a default menu folder.
  SetProductKey("D:\\Apps\\Kelvane", nullptr, nullptr);
  Make();
  EXPECT_EQ(window_->Repertoire->Caption(), DefaultProgram());
  EXPECT_EQ(window_->Menu->Caption(), DefaultMenu());
  EXPECT_EQ(Lines(window_->MemoEnglish), std::vector<std::string>{"en"});
}

// Folders of the last installation named in Greek and Japanese: the edits
// show them whole (their UTF-16 text) and give them back as they were stored.
TEST_F(InstallerWindow, FoldersNamedInAnyScriptShowWholeInTheEdits) {
  WriteIni(Section({"fr"}) + Section({"en"}));
  // The path mixes Greek with a character outside the basic plane, which takes two UTF-16 units.
  // The menu path mixes Japanese and Cyrillic, so no single code page covers them.
  const std::wstring program = L"D:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F41F\\Kelvane";
  const std::wstring menu = L"D:\\\u65e5\u672c\u8a9e\\\u041c\u0435\u043d\u044e\\Kelvane";
  SetProductKey(kv::TextFromWide(program).c_str(), kv::TextFromWide(menu).c_str(), "Version=1.0.0.9");
  Make();
  // These two checks look at the stored form of the text; those with GetWindowTextW look at what
  // the control itself holds.
  EXPECT_EQ(window_->InstallFolder(), kv::TextFromWide(program));
  EXPECT_EQ(window_->MenuFolder(), kv::TextFromWide(menu));
  wchar_t shown[128] = L"";
  GetWindowTextW(window_->Repertoire->Handle(), shown, 128);
  EXPECT_TRUE(std::wstring(shown) == program);
  GetWindowTextW(window_->Menu->Handle(), shown, 128);
  EXPECT_TRUE(std::wstring(shown) == menu);
  // The window's own French words beside them, as they always showed.
  GetWindowTextW(window_->LabelRepertoire->Handle(), shown, 128);
  EXPECT_TRUE(std::wstring(shown) == L"R\u00e9pertoire d'installation :");
  // The control shows the accented letter in Unicode, while Caption() still gives the constant
  // back unchanged.
  EXPECT_EQ(window_->LabelRepertoire->Caption(), texts::kInstallFolderLabelFr);
}

TEST_F(InstallerWindow, AMissingDescriptionFileIsReported) {
  // No install.ini was written and the current folder is the test's empty dist_, so the window
  // opens without a description.
  Make();
  EXPECT_EQ(Lines(window_->MemoEnglish), std::vector<std::string>{ReportLine(texts::kInstallFileNotFoundEn)});
  EXPECT_EQ(Lines(window_->MemoFrench), std::vector<std::string>{ReportLine(texts::kInstallFileNotFoundFr)});
  // A window without its description file still exists, but InstallIni() is null; callers have to
  // expect that.
  EXPECT_EQ(window_->InstallIni(), nullptr);
}

TEST_F(InstallerWindow, UninstallModeAnnouncesWhatGoesAndHidesTheBrowseButtons) {
  WriteIni(Section({"fr"}) + Section({"en"}) + Section({}) + Section({}) + Section({}));
  // The uninstaller takes its folders from here, and both edits must show them unchanged.
  SetProductKey("D:\\Apps\\Kelvane", "D:\\Menu\\Kelvane", "Version=1");
  InstallMode = false;
  Make();
  TestWindow& w = *window_;
  EXPECT_EQ(w.Caption(), texts::kUninstallCaption);
  EXPECT_EQ(w.ButtonInstaller->Caption(), texts::kUninstallButtonFr);
  EXPECT_FALSE(w.ButtonParcourirRepertoire->Visible());
  EXPECT_FALSE(w.ButtonParcourirMenu->Visible());
  EXPECT_EQ(w.Repertoire->Caption(), "D:\\Apps\\Kelvane");
  EXPECT_EQ(w.Menu->Caption(), "D:\\Menu\\Kelvane");
  EXPECT_EQ(
      Lines(w.MemoEnglish),
      (std::vector<std::string>{
          ReportLine(texts::kUninstallAboutToRemoveEn, product_.c_str()), ReportLine(texts::kUninstallRemovesFilesEn),
          ReportLine(texts::kUninstallRemovesMenusEn), ReportLine(texts::kUninstallKeepsOwnFilesEn)}));
  // The French memo has five lines and the English one four: the line about the registry is
  // expected in French alone.
  EXPECT_EQ(Lines(w.MemoFrench),
            (std::vector<std::string>{
                ReportLine(texts::kUninstallAboutToRemoveFr, product_.c_str()),
                ReportLine(texts::kUninstallRemovesFilesFr), ReportLine(texts::kUninstallRemovesMenusFr),
                ReportLine(texts::kUninstallRemovesRegistryFr), ReportLine(texts::kUninstallKeepsOwnFilesFr)}));
  // No section was read: the stream is still at the first one.
  ASSERT_NE(w.InstallIni(), nullptr);
  TStringList first;
  ReadSectionIntoMemo(first, *w.InstallIni());
  EXPECT_EQ(first.Items(), std::vector<std::string>{"fr"});
  w.RadioEnglishClick(nullptr);
  EXPECT_EQ(w.ButtonInstaller->Caption(), texts::kUninstallButtonEn);
}

TEST_F(InstallerWindow, InstallsAndUninstallsThroughItsButton) {
  // The random folder name becomes part of the product name, for example "KvWindowTestkvwin123".
  // The keys and folders of this test are thus its own.
  const std::string test = "KvWindowTest" + root_.filename().string();
  const std::string install = (root_ / "Programs" / test).string();
  const std::string menu = (root_ / "Menu" / test).string();
  std::ofstream(dist_ / (test + ".exe")) << "program";
  std::ofstream(dist_ / "readme.txt") << "readme";
  // The third section lists the files to copy and the fourth the shortcuts. install.ini lists
  // itself, so it ends up in the install folder, where the uninstallation further down fetches it.
  WriteIni(Section({"fr"}) + Section({"en"}) + Section({test + ".exe", "install.ini", "readme.txt"}) +
           Section({"Kelvane=" + test + ".exe"}) + Section({}));
  Make();
  // Set after construction and before the click: the procedure started by the button then writes
  // its registry keys under the test's name.
  window_->productOverride = test;
  window_->Repertoire->SetCaption(install);
  window_->Menu->SetCaption(menu);
  // Click() returns once the installation has run, so its results can be checked straight away.
  window_->ButtonInstaller->Click();
  PumpMessages();
  EXPECT_TRUE(fs::exists(fs::path(install) / (test + ".exe")));
  EXPECT_TRUE(fs::exists(fs::path(install) / "readme.txt"));
  EXPECT_TRUE(fs::exists(fs::path(menu) / "Kelvane.lnk"));
  EXPECT_EQ(window_->MemoFrench->Color(), 65280u);
  EXPECT_EQ(window_->MemoEnglish->Color(), 65280u);
  EXPECT_EQ(Lines(window_->MemoEnglish).back(), ReportLine(texts::kInstallFinishedEn));
  EXPECT_EQ(window_->ButtonInstaller->Caption(), texts::kInstallQuitFr);
  window_->RadioEnglishClick(nullptr);
  EXPECT_EQ(window_->ButtonInstaller->Caption(), texts::kInstallQuitEn);
  {
    // The block ends the life of both key objects before the uninstallation deletes these keys.
    RegKey k;
    ASSERT_TRUE(k.Open(RegRoot::kLocalMachine, ProductKeyPath(test).c_str(), false));
    std::string v;
    int32_t french = -1;
    EXPECT_TRUE(k.ReadString("Version", v));
    EXPECT_EQ(v, "Version=" + fileVersion_);
    EXPECT_TRUE(k.ReadInteger("French", french));
    EXPECT_EQ(french, 1);  // French was chosen when the button was pressed
    RegKey u;
    ASSERT_TRUE(u.Open(RegRoot::kLocalMachine, UninstallKeyPath(test).c_str(), false));
    EXPECT_TRUE(u.ReadString("UninstallString", v));
    // The program's path is in quotes, so a folder with spaces still works as one argument of the
    // command line.
    EXPECT_EQ(v, "\"" + install + "\\" + test + ".exe\" -uninstall");
  }
  // Quit: the window closes.
  window_->Show();
  window_->ButtonInstaller->Click();
  PumpMessages();
  EXPECT_FALSE(window_->Visible());
  window_.reset();

  // The uninstaller's window, with the temp copy of install.ini.
  fs::create_directories(root_ / "temp");
  // The uninstallation removes the install folder, so install.ini is read from a copy outside it
  // and the current folder lies outside it as well. Otherwise the folder could not go away.
  fs::copy_file(fs::path(install) / "install.ini", root_ / "temp" / "install.ini");
  fs::current_path(root_ / "temp");
  InstallMode = false;
  Make();
  // The new window starts with the real product's name and folders, so the name and both edits are
  // set again before the click. Without this the uninstallation would not be aimed at the test's
  // own folders.
  window_->productOverride = test;
  window_->Repertoire->SetCaption(install);
  window_->Menu->SetCaption(menu);
  window_->ButtonInstaller->Click();
  PumpMessages();
  // The folders themselves must be gone, not just the files in them: everything they held had been
  // listed in install.ini.
  EXPECT_FALSE(fs::exists(install));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(test).c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(test).c_str()));
  EXPECT_TRUE(window_->Menu->ReadOnly());
  EXPECT_EQ(Lines(window_->MemoFrench).back(), ReportLine(texts::kUninstallFinishedFr));
  EXPECT_EQ(Lines(window_->MemoEnglish).back(), ReportLine(texts::kUninstallFinishedEn));
  EXPECT_EQ(window_->MemoFrench->Color(), 65280u);
  EXPECT_EQ(window_->ButtonInstaller->Caption(), texts::kInstallQuitFr);
}

TEST_F(InstallerWindow, ClosingTheWindowStopsTheReportsReachingIt) {
  WriteIni(Section({"fr"}) + Section({"en"}));
  Make();
  // The consoles are global and point at the memos' own line lists, which die with the window. The
  // destructor has to set both back to null.
  EXPECT_EQ(ConsoleOut.Memo(), window_->MemoFrench->Lines());
  EXPECT_EQ(ConsoleEnglish.Memo(), window_->MemoEnglish->Lines());
  window_.reset();
  EXPECT_EQ(ConsoleOut.Memo(), nullptr);
  EXPECT_EQ(ConsoleEnglish.Memo(), nullptr);
  ReportPlain("perdu\n", "lost\n");  // goes nowhere, and must not reach a dead memo
}

struct TitleSearch {
  std::string wanted;
  bool seen = false;
};

// EnumChildWindows hands the TitleSearch pointer through as the LPARAM. Returning TRUE keeps the
// enumeration going after a match; `seen` is never set back, so the match is not lost.
BOOL CALLBACK FindBrowseTitle(HWND h, LPARAM p) {
  auto* t = reinterpret_cast<TitleSearch*>(p);
  if (WindowTextOf(h) == t->wanted) t->seen = true;
  return TRUE;
}

// Acts on this thread's folder dialog from a helper thread: checks its title,
// then confirms the root of its tree (`confirm`) or cancels.
class BrowseHelper {
 public:
  // The wanted title is stored before the thread starts, because the thread reads it without a
  // lock. The thread is started in the body, when all the other members already exist.
  BrowseHelper(const std::string& title, bool confirm) {
    search_.wanted = title;
    thread_ = std::thread([this, confirm] {
      HWND dlg = watch_.Wait();
      // No dialog appeared, so found_ stays false and the test fails at its check of Found().
      if (!dlg) return;
      found_ = true;
      EnumChildWindows(dlg, FindBrowseTitle, reinterpret_cast<LPARAM>(&search_));
      if (confirm) {
        if (HWND tree = FindWindowExA(dlg, nullptr, "SysTreeView32", nullptr)) {
          // SendMessage waits until the dialog's thread has handled the message, so the root item
          // is known before it is selected.
          LRESULT root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
          SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, root);
        }
        // The selection was sent, so it is done; whatever the dialog posted
        // to itself meanwhile comes before the command below.
      }
      // Posted and not sent, so the helper does not wait inside the dialog's own closing.
      PostMessageA(dlg, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
    });
  }
  // Covers a test that leaves early, before Join(): destroying a std::thread that is still
  // joinable would end the whole program. After Join() there is nothing left to wait for here.
  ~BrowseHelper() {
    watch_.Done();
    if (thread_.joinable()) thread_.join();
  }
  // Once the call that opens the dialog has returned.
  void Join() {
    watch_.Done();
    thread_.join();
  }
  bool Found() const { return found_; }
  // `seen` is a plain bool written by the helper thread, so it may be read only after Join().
  bool SawTitle() const { return search_.seen; }

 private:
  DialogWatch watch_;  // before the thread that waits on it
  TitleSearch search_;
  std::atomic<bool> found_{false};
  std::thread thread_;
};

TEST_F(InstallerWindow, BrowsingSetsTheFoldersUnderTheProductName) {
  WriteIni(Section({"fr"}) + Section({"en"}));
  kv::RegDeleteKeyTree(RegRoot::kLocalMachine, productKey_.c_str());
  Make();
  window_->Show();
  PumpMessages();
  const std::string menuBefore = window_->Menu->Caption(), folderBefore = window_->Repertoire->Caption();

  // Cancel: the edits keep their texts.
  {
    // The helper has to exist before the click: the dialog is modal, so the click handler returns
    // only when the helper has closed it.
    BrowseHelper helper(ReportLine(texts::kInstallChooseMenuFr, product_.c_str()), false);
    window_->ButtonParcourirMenuClick(window_->ButtonParcourirMenu);
    helper.Join();
    ASSERT_TRUE(helper.Found());
    EXPECT_TRUE(helper.SawTitle());
  }
  EXPECT_EQ(window_->Menu->Caption(), menuBefore);
  {
    BrowseHelper helper(ReportLine(texts::kInstallChooseFolderFr, product_.c_str()), false);
    window_->ButtonParcourirRepertoireClick(nullptr);
    helper.Join();
    ASSERT_TRUE(helper.Found());
    EXPECT_TRUE(helper.SawTitle());
  }
  EXPECT_EQ(window_->Repertoire->Caption(), folderBefore);

  // The menu tree starts at the programs menu: confirming its root gives that
  // folder, followed by the product name.
  window_->RadioEnglishClick(nullptr);
  {
    // The language was switched just before, so the title must now be the English one. This time
    // the dialog is confirmed.
    BrowseHelper helper(ReportLine(texts::kInstallChooseMenuEn, product_.c_str()), true);
    window_->ButtonParcourirMenuClick(nullptr);
    helper.Join();
    ASSERT_TRUE(helper.Found());
    EXPECT_TRUE(helper.SawTitle());
  }
  char menuRoot[300];
  GetProgramsMenuFolder(menuRoot, sizeof menuRoot);
  // Compared without regard to case, as Windows does with paths: the dialog may spell a folder
  // differently from the shell's folder function.
  EXPECT_EQ(lstrcmpiA(window_->Menu->Caption().c_str(), (std::string(menuRoot) + "\\" + product_).c_str()), 0)
      << window_->Menu->Caption();
  {
    BrowseHelper helper(ReportLine(texts::kInstallChooseFolderEn, product_.c_str()), false);
    window_->ButtonParcourirRepertoireClick(nullptr);
    helper.Join();
    ASSERT_TRUE(helper.Found());
    EXPECT_TRUE(helper.SawTitle());
  }
  EXPECT_EQ(window_->Repertoire->Caption(), folderBefore);
}

// The window's icon is the program's own, loaded for this window: it is
// destroyed with the window, and a second window loads its own.
TEST_F(InstallerWindow, DestroysTheIconItLoadedWithTheWindow) {
  WriteIni(Section({"x"}) + Section({"y"}) + Section({}) + Section({}) + Section({}));
  Make();
  HICON big = reinterpret_cast<HICON>(SendMessageW(window_->Handle(), WM_GETICON, ICON_BIG, 0));
  HICON small = reinterpret_cast<HICON>(SendMessageW(window_->Handle(), WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(big, nullptr);
  // The window gives the same icon handle for both sizes, so one handle is enough for the check
  // below.
  EXPECT_EQ(small, big);
  ICONINFO info{};
  // Succeeds only for a living icon, which makes the failure expected after the window is gone
  // mean something. The call also creates two bitmaps that belong to the caller, hence the two
  // DeleteObject calls.
  ASSERT_TRUE(GetIconInfo(big, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  window_.reset();
  EXPECT_FALSE(GetIconInfo(big, &info)) << "the installer window's icon outlived the window";
}

}  // namespace
