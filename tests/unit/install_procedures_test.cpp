// The installation and uninstallation procedures against real folders and the
// registry (the real one under Wine, the in-memory one natively).
#ifdef _WIN32
#include <windows.h>  // the running program's mark, made as the program makes it
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include "install/procedures.h"
#include "install/shortcuts.h"
#include "install_fixture.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/filefault.h"
#include "platform/registry.h"
#include "platform/specialfolder.h"
#include "sim/files.h"

using namespace console;
using namespace install;

namespace {

using namespace installtest;
using kv::RegKey;
using kv::RegRoot;

// The installer window as the procedures see it.
class FakeWindow : public TInstallerSide {
 public:
  // The caption carries its "Version=" prefix. The product key stores it whole, while the
  // uninstall entry gets the bare number 1.2.3.4.
  std::string install, menu, sendTo, product, version = "Version=1.2.3.4";
  bool frenchSelected = true;
  // The procedures get this stream through InstallIni, which gives null while it is closed. A test
  // that opens nothing therefore plays the case of a missing install.ini.
  TInstallIni ini;
  // Colours are appended, not replaced, so comparing with a list of one element also proves that
  // the outcome was shown a single time.
  std::vector<uint32_t> colors;
  bool menuReadOnly = false;
  bool running = false;   // the floppy tool runs, as the test says
  bool realMark = false;  // ... or as the system's mark says

  std::string InstallFolder() const override { return install; }
  std::string MenuFolder() const override { return menu; }
  std::string ProductNameText() const override { return product; }
  std::string VersionCaption() const override { return version; }
  bool FrenchSelected() const override { return frenchSelected; }
  TInstallIni* InstallIni() override { return ini.IsOpen() ? &ini : nullptr; }
  void SetMemosColor(uint32_t color) override { colors.push_back(color); }
  void MakeMenuReadOnly() override { menuReadOnly = true; }
  std::string SendToFolder() const override { return sendTo; }
  // The system's mark is consulted just when realMark is set. Otherwise a floppy tool that happens
  // to run on the test machine would make unrelated uninstallations refuse.
  bool ProgramRunning() const override { return running || (realMark && TInstallerSide::ProgramRunning()); }
};

// A path as the folder chain prints it: every separator a backslash.
std::string Bs(std::string p) {
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

// The whole line must match, not a part of it, so the tests build the expected text in full, file
// name and outcome included.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The tests share one course: Dist or StandardDist lays out a distribution and opens its
// install.ini, a procedure runs against w_, and the outcome is read from the reports in english_
// and french_, the colours in w_, the disk and the registry.
class Procedures : public InstallTest {
 protected:
  // The base fixture goes first because root_ is needed for all that follows. The product name
  // contains the name of that folder, which keeps the registry keys of one test apart from
  // another's, since the registry lies outside the folder. Programs exists beforehand but Menu
  // does not, so an installation makes one folder for the program and a chain of two for the menu.
  void SetUp() override {
    InstallTest::SetUp();
    source_ = root_ / "dist";
    fs::create_directories(source_);
    w_.product = "KvTest" + root_.filename().string();
    w_.install = P(root_ / "Programs" / w_.product);
    w_.menu = P(root_ / "Menu" / w_.product);
    w_.sendTo = P(root_ / "SendTo");
    fs::create_directories(root_ / "Programs");
    fs::create_directories(root_ / "SendTo");  // the user's Send To folder is there
  }
  // The hooks are removed first: many capture locals of the test by reference, and those are gone
  // by now, also when a fatal check ended the test early. The keys are deleted here by name
  // because they do not live below root_.
  void TearDown() override {
    kv::SetRegistryFaultHook(nullptr);
    kv::SetFileFaultHook(nullptr);
    w_.ini.Close();
    kv::RegDeleteKeyTree(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str());
    kv::RegDeleteKeyTree(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str());
    InstallTest::TearDown();
  }
  // The distribution folder: the files and install.ini, made the current folder.
  void Dist(const std::vector<std::string>& files, const std::string& ini) {
    for (const std::string& f : files) WriteFile(source_ / f, "bytes of " + f);
    WriteFile(source_ / "install.ini", ini);
    fs::current_path(source_);
    ASSERT_TRUE(w_.ini.Open("install.ini"));
  }
  std::string Exe() const { return w_.product + ".exe"; }
  // The program and its description; the stream left at section 3, as the window leaves it.
  void StandardDist(const std::vector<std::string>& startup = {}) {
    Dist({Exe(), "install.ini"},
         Section({"fr"}) + Section({"en"}) + Section({Exe(), "install.ini"}) + Section({}) + Section(startup));
    SkipSection(w_.ini);
    SkipSection(w_.ini);
  }
  // An installation, then the uninstaller's start: its copy of install.ini
  // open from section 1 in a folder of its own, the reports cleared.
  void InstallForUninstall() {
    w_.ini.Close();
    w_.colors.clear();
    StandardDist();
    InstallationProcedure(w_);
    ASSERT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
    w_.ini.Close();
    fs::create_directories(root_ / "temp");
    fs::copy_file(source_ / "install.ini", root_ / "temp" / "install.ini", fs::copy_options::overwrite_existing);
    fs::current_path(root_ / "temp");
    ASSERT_TRUE(w_.ini.Open("install.ini"));
    french_.Clear();
    english_.Clear();
    w_.colors.clear();
  }
  bool ProductKey() const { return kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()); }
  bool UninstallKey() const { return kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()); }
  fs::path source_;
  FakeWindow w_;
};

TEST_F(Procedures, InstallsFilesKeysAndTheUninstallCommand) {
  // The file section holds an empty name between two real ones. It must neither end the list nor
  // count as a failed copy: the files after it are installed and the colour is still green.
  Dist({Exe(), "install.ini", "kelvane.chm"}, Section({"Bienvenue"}) + Section({"Welcome"}) +
                                                  Section({Exe(), "", "install.ini", "kelvane.chm"}) + Section({}) +
                                                  Section({}));
  SkipSection(w_.ini);  // the window read the two presentation texts
  SkipSection(w_.ini);
  // The other language is chosen here so that the key must hold French as 0, a value that differs
  // from both the fixture's default choice and the -1 put in the variable before reading.
  w_.frenchSelected = false;
  InstallationProcedure(w_);

  for (const std::string& f : {Exe(), std::string("install.ini"), std::string("kelvane.chm")})
    EXPECT_EQ(ReadFile(fs::path(w_.install) / f), ReadFile(source_ / f)) << f;
  EXPECT_TRUE(fs::is_directory(w_.menu));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});

  RegKey key;
  // The key is spelled out instead of being taken from ProductKeyPath, so a change in that
  // function that moved the key would show here. The uninstall key below is spelled out for the
  // same reason.
  ASSERT_TRUE(key.Open(RegRoot::kLocalMachine, ("Software\\Varnix\\" + w_.product).c_str(), false));
  std::string text;
  int32_t frenchValue = -1;
  EXPECT_TRUE(key.ReadString("Program", text));
  EXPECT_EQ(text, w_.install);
  EXPECT_TRUE(key.ReadString("Menu", text));
  EXPECT_EQ(text, w_.menu);
  EXPECT_TRUE(key.ReadString("Version", text));
  EXPECT_EQ(text, "Version=1.2.3.4");
  EXPECT_TRUE(key.ReadInteger("French", frenchValue));
  EXPECT_EQ(frenchValue, 0);
  RegKey un;
  ASSERT_TRUE(un.Open(RegRoot::kLocalMachine,
                      ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnix" + w_.product).c_str(), false));
  EXPECT_TRUE(un.ReadString("DisplayName", text));
  EXPECT_EQ(text, w_.product + " - Varnix");
  EXPECT_TRUE(un.ReadString("UninstallString", text));
  // The path stands in quotes because an install folder may contain spaces, as "C:\\Program Files"
  // does. Without them the command would be cut at the first space.
  EXPECT_EQ(text, "\"" + w_.install + "\\" + w_.product + ".exe\" -uninstall");

  // The course of the installation, in order (the install folder's parent existed).
  const std::vector<std::string>& e = english_.Items();
  EXPECT_TRUE(Contains(e, ReportLine(texts::kInstallFolderCreatedEn, Bs(w_.install).c_str())));
  EXPECT_FALSE(Contains(e, ReportLine(texts::kInstallFolderCreatedEn, Bs(P(root_ / "Programs")).c_str())));
  // A line that is missing gets the index e.size(), which is less than no other index, so a
  // comparison with it on the left fails.
  auto at = [&](const std::string& line) { return std::find(e.begin(), e.end(), line) - e.begin(); };
  // The announcement of a copy and its result share one line of the memo. The expected item is
  // therefore both texts joined, each without its line feed.
  auto copied = [](const char* copying, const char* ok, const std::string& name) {
    return installtest::WithoutLineFeed(installtest::WithName(copying, name)) + installtest::WithoutLineFeed(ok);
  };
  const char* const copy = texts::kInstallCopyingEn;
  const char* const ok = texts::kInstallCopyOkEn;
  EXPECT_LT(at(copied(copy, ok, Exe())), at(copied(copy, ok, "install.ini")));
  EXPECT_LT(at(copied(copy, ok, "install.ini")), at(copied(copy, ok, "kelvane.chm")));
  EXPECT_LT(at(copied(copy, ok, "kelvane.chm")), at(ReportLine(texts::kInstallCreatingShortcutsEn)));
  EXPECT_LT(at(ReportLine(texts::kInstallCreatingShortcutsEn)), at(ReportLine(texts::kInstallRecordingUninstallEn)));
  // The finishing message must be the last one, not merely present: a step that reported something
  // after it would contradict it.
  EXPECT_EQ(e.back(), ReportLine(texts::kInstallFinishedEn));
  EXPECT_EQ(french_.Items().back(), ReportLine(texts::kInstallFinishedFr));
  EXPECT_TRUE(Contains(french_.Items(), copied(texts::kInstallCopyingFr, texts::kInstallCopyOkFr, Exe())));
  EXPECT_TRUE(Contains(french_.Items(), ReportLine(texts::kInstallCreatingShortcutsFr)));
}

// The first call meets a chain that exists in full and must stay silent. For the second, root_
// exists and a, b and c do not, which gives three lines from the top down, each with the path made
// so far.
TEST_F(Procedures, FolderChainReportsOnlyTheFoldersItMade) {
  fs::create_directories(w_.install);
  CreateFolderChain(w_.install.c_str());
  EXPECT_TRUE(english_.Items().empty());
  // Forward slashes are separators too.
  std::string mixed = P(root_) + "/a/b\\c";
  CreateFolderChain(mixed.c_str());
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  // The reports show backslashes whatever the caller typed, so the base is converted before it is
  // joined to the expected tails.
  std::string base = Bs(P(root_));
  auto created = [&](const char* text, const char* below) {
    return installtest::WithoutLineFeed(installtest::WithName(text, base + below));
  };
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{created(texts::kInstallFolderCreatedEn, "\\a"),
                                                        created(texts::kInstallFolderCreatedEn, "\\a\\b"),
                                                        created(texts::kInstallFolderCreatedEn, "\\a\\b\\c")}));
  EXPECT_EQ(french_.Items()[0], created(texts::kInstallFolderCreatedFr, "\\a"));
}

// The list has a good file, one that is not in the distribution, and another good one. The first
// stays installed, the second stops the list, and b.txt is not tried although it could be read.
// The shortcut heading is still printed but no link is made, and the uninstall key is written, so
// that what did get copied can be removed.
TEST_F(Procedures, AFailedCopyStopsTheListAndTheShortcuts) {
  Dist({Exe(), "b.txt"}, Section({}) + Section({}) + Section({Exe(), "missing.txt", "b.txt"}) +
                             Section({"Kelvane=" + Exe()}) + Section({}));
  SkipSection(w_.ini);
  SkipSection(w_.ini);
  InstallationProcedure(w_);
  EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));
  EXPECT_FALSE(fs::exists(fs::path(w_.install) / "b.txt"));
  EXPECT_FALSE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  const std::vector<std::string>& e = english_.Items();
  // The message names the source, which could not be read. Refused destinations have a different
  // text, as the next test shows.
  EXPECT_TRUE(Contains(
      e, ReportLine(texts::kInstallCopyingEn, "missing.txt") + ReportLine(texts::kInstallCannotReadEn, "missing.txt")));
  EXPECT_TRUE(Contains(e, ReportLine(texts::kInstallCopyFailedEn)));
  EXPECT_TRUE(Contains(french_.Items(), ReportLine(texts::kInstallCopyFailedFr)));
  EXPECT_FALSE(Contains(e, ReportLine(texts::kInstallCopyingEn, "b.txt") + ReportLine(texts::kInstallCopyOkEn)));
  EXPECT_TRUE(Contains(e, ReportLine(texts::kInstallCreatingShortcutsEn)));
  EXPECT_NE(e.back(), ReportLine(texts::kInstallFinishedEn));
  // The uninstaller is registered all the same.
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
}

// Each name is refused for where its destination would lie: above the folder, at a root, relative
// to a drive, or in a path that is too long. The 290 letters are below the 298 bytes that a line
// may have, so the name is read whole and it is the joined path that does not fit.
TEST_F(Procedures, NamesThatLeaveTheInstallFolderOrOverflowAreRefused) {
  struct Case {
    std::string name;
  } cases[] = {
      {"..\\outside.txt"}, {"sub/../../outside.txt"}, {"\\outside.txt"}, {"C:outside.txt"}, {std::string(290, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    english_.Clear();
    w_.ini.Close();
    Dist({"outside.txt"}, Section({c.name}));
    EXPECT_FALSE(CopyFileList(w_.install.c_str(), w_.ini));
    ASSERT_EQ(english_.Items().size(), 2u);
    // The report speaks of writing and gives the joined destination. A source that is missing
    // would give the reading text instead, so this also shows which check refused the name.
    EXPECT_EQ(english_.Items()[0], ReportLine(texts::kInstallCopyingEn, c.name.c_str()) +
                                       ReportLine(texts::kInstallCannotWriteEn, (w_.install + "\\" + c.name).c_str()));
    EXPECT_EQ(english_.Items()[1], ReportLine(texts::kInstallCopyFailedEn));
  }
  // From the install folder, "..\\outside.txt" and "sub/../../outside.txt" both lead to this place
  // in Programs.
  EXPECT_FALSE(fs::exists(root_ / "Programs" / "outside.txt"));
}

// The description holds the same section twice because each call of CopyFileList reads one section
// from the stream. The first call fails for want of the folder doc, the second finds it made by
// hand and succeeds.
TEST_F(Procedures, SubFoldersOfTheListAreNotCreated) {
  fs::create_directories(source_ / "doc");
  Dist({"doc/a.txt"}, Section({"doc\\a.txt"}) + Section({"doc\\a.txt"}));
  fs::create_directories(w_.install);
  EXPECT_FALSE(CopyFileList(w_.install.c_str(), w_.ini));
  fs::create_directories(fs::path(w_.install) / "doc");
  EXPECT_TRUE(CopyFileList(w_.install.c_str(), w_.ini));
  EXPECT_EQ(ReadFile(fs::path(w_.install) / "doc" / "a.txt"), "bytes of doc/a.txt");
}

// A count of zero is a valid file list, not a failure, so the shortcut step runs. Kelvane.exe was
// not installed, yet the link to it is saved where the platform has link objects: a missing target
// does not fail a shortcut.
TEST_F(Procedures, AnEmptyFileSectionStillMakesTheShortcuts) {
  Dist({}, Section({}) + Section({}) + Section({}) + Section({"Kelvane=Kelvane.exe"}) + Section({}));
  SkipSection(w_.ini);
  SkipSection(w_.ini);
  InstallationProcedure(w_);
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  // No section names this link. The installer adds it on its own, which is why uninstalling must
  // also account for it.
  EXPECT_TRUE(fs::exists(fs::path(w_.sendTo) / "Kelvane (disquette A:).lnk"));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
#else
  // No link object on this platform: the shortcut fails in red.
  EXPECT_TRUE(Contains(english_.Items(),
                       ReportLine(texts::kInstallCannotCreateShortcutEn, (w_.menu + "\\Kelvane.lnk").c_str())));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
#endif
}

// The stream was not opened, so InstallIni gives null. The procedure has to notice that before its
// first write: one line in each language, red, and neither folders nor keys.
TEST_F(Procedures, WithoutTheDescriptionFileNothingIsInstalled) {
  InstallationProcedure(w_);
  EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kInstallFileNotFoundEn)});
  EXPECT_EQ(french_.Items(), std::vector<std::string>{ReportLine(texts::kInstallFileNotFoundFr)});
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
}

// A full round trip whose report is checked line by line. The two file lines are compared without
// regard to order and the rest in exact order, since shortcuts follow their section and users
// follow the order of the registry.
TEST_F(Procedures, UninstallRemovesFilesShortcutsAndKeys) {
  Dist({Exe(), "install.ini"}, Section({"fr"}) + Section({"en"}) + Section({Exe(), "install.ini"}) +
                                   Section({"Kelvane=" + Exe(), "Aide=kelvane.chm"}) + Section({}));
  SkipSection(w_.ini);
  SkipSection(w_.ini);
  InstallationProcedure(w_);
  // The shortcuts as files (natively the link object is missing).
  WriteFile(fs::path(w_.menu) / "Kelvane.lnk", "l");
  WriteFile(fs::path(w_.menu) / "Aide.lnk", "l");
#ifndef _WIN32
  // Users loaded in the registry, each with the program's preferences.
  for (const char* user : {"S-1-5-18", "S-1-5-21-1", ".DEFAULT"}) {
    RegKey k;
    ASSERT_TRUE(k.Open(RegRoot::kUsers, (std::string(user) + "\\Software\\Varnix\\" + w_.product).c_str(), true));
    ASSERT_TRUE(k.WriteString("Destination0", "c:\\x"));
  }
#endif
  // The users are listed before the uninstallation, in the order that the registry gives, and the
  // same list later serves both for the key checks and for the expected report.
  std::vector<std::string> users;
  {
    // The inner block closes the root key before the uninstaller starts, so the test holds no
    // handle on the branch that is about to change.
    RegKey root;
    ASSERT_TRUE(root.Open(RegRoot::kUsers, "", false));
    ASSERT_TRUE(root.SubKeyNames(users));
  }
  ASSERT_FALSE(users.empty());

  // The uninstaller: a temp copy of install.ini, read from section 1.
  w_.ini.Close();
  fs::create_directories(root_ / "temp");
  fs::copy_file(source_ / "install.ini", root_ / "temp" / "install.ini");
  fs::current_path(root_ / "temp");
  ASSERT_TRUE(w_.ini.Open("install.ini"));
  french_.Clear();
  english_.Clear();
  w_.colors.clear();
  UninstallationProcedure(w_);

  // The menu folder field is made read-only by the uninstaller, so the folder on display stays the
  // one it works on.
  EXPECT_TRUE(w_.menuReadOnly);
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(fs::exists(w_.menu));
  // The distribution still has its files. The uninstaller works in the install folder, not on the
  // current folder or on the place the files came from.
  EXPECT_TRUE(fs::exists(source_ / Exe()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
#ifndef _WIN32
  // The maker's key held nothing else: it goes too (under Wine other tests may have keys there).
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, "Software\\Varnix"));
#endif
  // For each user the product's own key goes but the maker's key above it stays, even where the
  // product was its one subkey. This differs from the machine's branch, where the emptied maker's
  // key is removed.
  for (const std::string& u : users) {
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kUsers, (u + "\\Software\\Varnix\\" + w_.product).c_str())) << u;
#ifndef _WIN32
    EXPECT_TRUE(kv::RegKeyExists(RegRoot::kUsers, (u + "\\Software\\Varnix").c_str())) << u;
#endif
  }

  // The first element is the heading and the other two are the files. Sorting starts after the
  // heading on both sides, so its place at the front is still checked.
  std::vector<std::string> en = {ReportLine(texts::kUninstallRemovingFilesEn), "- " + w_.install + "\\" + Exe(),
                                 "- " + w_.install + "\\install.ini"};
  const std::vector<std::string>& e = english_.Items();
  ASSERT_GE(e.size(), 3u);
  // The search order of the files is the system's: compare them as a set.
  std::vector<std::string> removed(e.begin() + 1, e.begin() + 3);
  std::sort(removed.begin(), removed.end());
  std::sort(en.begin() + 1, en.end());
  EXPECT_EQ(e[0], en[0]);
  EXPECT_EQ(removed, std::vector<std::string>(en.begin() + 1, en.end()));
  // With the heading and two file lines taken off, what remains begins at index 3 and is compared
  // as a whole, so an unexpected extra line fails too.
  std::vector<std::string> rest(e.begin() + 3, e.end());
  std::vector<std::string> tail = {ReportLine(texts::kUninstallRemovingMenusEn), "- " + w_.menu + "\\Kelvane.lnk",
                                   "- " + w_.menu + "\\Aide.lnk"};
#ifdef _WIN32
  // The Send To shortcut that the installation made goes with the others.
  tail.push_back("- " + w_.sendTo + "\\Kelvane (disquette A:).lnk");
#endif
  tail.push_back(ReportLine(texts::kUninstallRemovingRegistryEn));
  // A line is expected for each key found below the users' root, including those that hold no
  // preferences of the program: under Wine this test creates none, and the lines are expected all
  // the same.
  for (const std::string& u : users)
    tail.push_back(ReportLine(texts::kUninstallUserEntryEn, (u + "\\Software\\Varnix\\").c_str()));
  tail.push_back(ReportLine(texts::kUninstallFinishedEn));
  EXPECT_EQ(rest, tail);
  EXPECT_EQ(french_.Items().back(), ReportLine(texts::kUninstallFinishedFr));
  EXPECT_TRUE(
      Contains(french_.Items(), ReportLine(texts::kUninstallUserEntryFr, (users[0] + "\\Software\\Varnix\\").c_str())));
  EXPECT_TRUE(Contains(french_.Items(), ReportLine(texts::kUninstallRemovingFilesFr)));
  EXPECT_TRUE(ConsoleOut.LineOpen());  // the last message has no line feed
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
}

// The folders are made by hand, without an installation, to mix listed files with others. "*.txt"
// is taken as a plain name that matches nothing: as a pattern it would have removed the notes.
// "..\\outside.txt" points into Programs, and a file named outside.txt one level higher also has
// to survive.
TEST_F(Procedures, UninstallDeletesOnlyWhatWasInstalledAndSaysWhatStays) {
  fs::create_directories(fs::path(w_.install) / "sub");
  fs::create_directories(fs::path(w_.install) / "doc");
  for (const char* f : {"a.txt", "install.ini", "notes de marie.txt", "doc/aide.txt", "sub/inner.txt"})
    WriteFile(fs::path(w_.install) / f, f);
  WriteFile(fs::path(w_.install) / Exe(), "exe");
  fs::create_directories(w_.menu);
  WriteFile(fs::path(w_.menu) / "Kelvane.lnk", "l");
  WriteFile(fs::path(w_.menu) / "Other.lnk", "not ours");
  // Listed: a.txt, doc\aide.txt, a missing file, and names that would leave the folder.
  WriteFile(root_ / "outside.txt", "o");
  Dist({}, Section({}) + Section({}) + Section({"a.txt", "doc\\aide.txt", "absent.txt", "..\\outside.txt", "*.txt"}) +
               Section({"Kelvane=Kelvane.exe"}) + Section({}));
  UninstallationProcedure(w_);
  // install.ini is not in the list of this description, and neither is the program checked below.
  // Both are deleted anyway, as files that belong to each installation.
  for (const char* gone : {"a.txt", "install.ini", "doc/aide.txt"})
    EXPECT_FALSE(fs::exists(fs::path(w_.install) / gone)) << gone;
  EXPECT_FALSE(fs::exists(fs::path(w_.install) / Exe()));
  EXPECT_EQ(ReadFile(fs::path(w_.install) / "notes de marie.txt"), "notes de marie.txt");
  EXPECT_TRUE(fs::exists(fs::path(w_.install) / "sub" / "inner.txt"));
  EXPECT_TRUE(fs::exists(root_ / "outside.txt"));
  EXPECT_FALSE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  EXPECT_TRUE(fs::exists(fs::path(w_.menu) / "Other.lnk"));

  const std::string i = w_.install;
  const std::vector<std::string>& e = english_.Items();
  // Listed files in a subfolder are deleted but the subfolder is not. doc is empty once aide.txt
  // is gone, and it is reported as kept just like sub, which still holds a file.
  for (const std::string& line :
       {"- " + i + "\\a.txt", "- " + i + "\\doc\\aide.txt", "- " + i + "\\install.ini", "- " + i + "\\" + Exe(),
        ReportLine(texts::kUninstallKeptNotInstalledEn, (i + "\\notes de marie.txt").c_str()),
        ReportLine(texts::kUninstallKeptFolderEn, (i + "\\sub").c_str()),
        ReportLine(texts::kUninstallKeptFolderEn, (i + "\\doc").c_str())})
    EXPECT_TRUE(Contains(e, line)) << line;
  EXPECT_TRUE(
      Contains(french_.Items(), ReportLine(texts::kUninstallKeptNotInstalledFr, (i + "\\notes de marie.txt").c_str())));
  EXPECT_TRUE(Contains(french_.Items(), ReportLine(texts::kUninstallKeptFolderFr, (i + "\\sub").c_str())));
  // Nothing is said of the missing file; no line is red but the failures'.
  for (const std::string& line : e) EXPECT_EQ(line.find("absent"), std::string::npos) << line;
  // Files and folders that were left on purpose are not failures, so the report still ends with
  // the finishing message and the colour is green.
  EXPECT_EQ(e.back(), ReportLine(texts::kUninstallFinishedEn));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
}

// The list names the system folder's own files, and one file even bears the program's name.
// Nothing but the folder guard stands between them and deletion, so a guard that let one spelling
// through would show as a missing file.
TEST_F(Procedures, UninstallRefusesASystemFolderOrOneAboveIt) {
  // A folder of the system, as the environment names it here.
  fs::path system = root_ / "Public";
  fs::create_directories(system / "Kelvane");
  for (const char* f : {"explorer.exe", "notepad.exe", "install.ini"}) WriteFile(system / f, std::string("sys ") + f);
  WriteFile(system / Exe(), "not the program's");
  std::string saved;
  // Whether the variable existed is remembered apart from its value, so the end of the test can
  // tell a variable to restore from one to remove.
  const bool had = kv::GetEnvironment("PUBLIC", saved);
  sim::SetEnv("PUBLIC", P(system));
  Dist({}, Section({}) + Section({}) + Section({"explorer.exe", "notepad.exe", "install.ini", Exe()}) +
               Section({"Kelvane=Kelvane.exe"}) + Section({}));
  kv::RegKey key;
  // The key is created and closed at once. It has to exist so that its survival after each refusal
  // means something.
  ASSERT_TRUE(key.Open(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str(), true));
  key.Close();
  // The four texts are the folder itself, its parent, the folder with a trailing separator, and
  // the folder with a trailing dot, which Windows drops from a name and which therefore means the
  // same folder.
  for (const std::string& folder : {P(system), P(root_), P(system) + "\\", P(system) + "."}) {
    SCOPED_TRACE(folder);
    w_.install = folder;
    w_.colors.clear();
    english_.Clear();
    w_.ini.Close();
    ASSERT_TRUE(w_.ini.Open("install.ini"));
    UninstallationProcedure(w_);
    // The refusal repeats the text as it was given, trailing separator or dot included, not the
    // form that the guard made of it. The heading comes first and nothing follows.
    EXPECT_EQ(english_.Items(),
              (std::vector<std::string>{ReportLine(texts::kUninstallRemovingFilesEn),
                                        ReportLine(texts::kUninstallCannotDeleteEn, folder.c_str())}));
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    for (const char* f : {"explorer.exe", "notepad.exe", "install.ini"})
      EXPECT_EQ(ReadFile(system / f), std::string("sys ") + f);
    EXPECT_EQ(ReadFile(system / Exe()), "not the program's");
    // Nothing else is done: the key that names the folder stays to be mended.
    EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
  }
  // A folder of its own below it is emptied as usual.
  w_.install = P(system / "Kelvane");
  WriteFile(system / "Kelvane" / Exe(), "exe");
  w_.ini.Close();
  // Opening the file again puts the stream back at section 1, where the uninstaller begins.
  ASSERT_TRUE(w_.ini.Open("install.ini"));
  UninstallationProcedure(w_);
  EXPECT_FALSE(fs::exists(system / "Kelvane"));
  if (had)
    sim::SetEnv("PUBLIC", saved);
  else
    sim::UnsetEnv("PUBLIC");
}

// Each case spoils the program folder, the menu folder or both. The first is refused with the
// writing text, the second with the shortcut text. When both are bad, both lines appear, so the
// check of the menu does not depend on the other one passing.
TEST_F(Procedures, InstallRefusesFoldersThatAreNotItsOwn) {
  struct Case {
    std::string install, menu;
    std::vector<std::string> english;
  };
  const std::string i = w_.install, m = w_.menu;
  const std::vector<Case> cases = {
      {"", m, {ReportLine(texts::kInstallCannotWriteEn, "")}},
      {"C:", m, {ReportLine(texts::kInstallCannotWriteEn, "C:")}},
      {"C:\\", m, {ReportLine(texts::kInstallCannotWriteEn, "C:\\")}},
      {"\\", m, {ReportLine(texts::kInstallCannotWriteEn, "\\")}},
      {"Kelvane", m, {ReportLine(texts::kInstallCannotWriteEn, "Kelvane")}},
      {i, "", {ReportLine(texts::kInstallCannotCreateShortcutEn, "")}},
      {i, "C:\\", {ReportLine(texts::kInstallCannotCreateShortcutEn, "C:\\")}},
      {i, "Menu\\Kelvane", {ReportLine(texts::kInstallCannotCreateShortcutEn, "Menu\\Kelvane")}},
      {"", "", {ReportLine(texts::kInstallCannotWriteEn, ""), ReportLine(texts::kInstallCannotCreateShortcutEn, "")}},
  };
  fs::create_directories(root_ / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install + " | " + c.menu);
    w_.ini.Close();
    // Dist makes source_ the current folder, so a relative text such as "Kelvane" would be made
    // right there if it were accepted. That is why the checks at the end of the loop look into
    // source_.
    Dist({Exe()}, Section({}) + Section({}) + Section({Exe()}) + Section({"Kelvane=" + Exe()}) + Section({}));
    SkipSection(w_.ini);
    SkipSection(w_.ini);
    w_.install = c.install;
    w_.menu = c.menu;
    w_.colors.clear();
    english_.Clear();
    french_.Clear();
    InstallationProcedure(w_);
    EXPECT_EQ(english_.Items(), c.english);
    EXPECT_EQ(french_.Items().size(), c.english.size());
    // One red is expected even in the case that reports two folders.
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    // Nothing written: no key, no folder, no file, no shortcut.
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
    EXPECT_FALSE(fs::exists(i));
    EXPECT_FALSE(fs::exists(m));
    EXPECT_FALSE(fs::exists(source_ / "Kelvane.lnk"));
    EXPECT_FALSE(fs::exists(source_ / "Kelvane"));
  }
  // The reports still hold the last case, where both folders are empty, so the menu's refusal in
  // French comes last and carries an empty name.
  EXPECT_EQ(french_.Items().back(), ReportLine(texts::kInstallCannotCreateShortcutFr, ""));
}

// Without the description the names of the shortcuts are unknown, so the link has to stay. The
// install folder is empty and can go. The three headings follow each other directly, which shows
// that no failure was reported between them.
TEST_F(Procedures, UninstallWithoutTheDescriptionFileKeepsTheMenu) {
  fs::create_directories(w_.menu);
  WriteFile(fs::path(w_.menu) / "Kelvane.lnk", "l");
  fs::create_directories(w_.install);
  UninstallationProcedure(w_);
  EXPECT_TRUE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  EXPECT_FALSE(fs::exists(w_.install));
  const std::vector<std::string>& e = english_.Items();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0], ReportLine(texts::kUninstallRemovingFilesEn));
  EXPECT_EQ(e[1], ReportLine(texts::kUninstallRemovingMenusEn));
  EXPECT_EQ(e[2], ReportLine(texts::kUninstallRemovingRegistryEn));
}

// The second argument of DeleteFolderFiles is the list of names that may go. The current folder is
// set to the guarded one, so that "", "." and a bare drive, if taken as relative, would reach
// keep.txt, and so would the paths that go down to inner and up again.
TEST_F(Procedures, FolderRemovalRefusesRootsAndPathsThatWalkUp) {
  fs::path guarded = root_ / "guarded";
  fs::create_directories(guarded / "inner");
  WriteFile(guarded / "keep.txt", "k");
  fs::current_path(guarded);
  const std::string g = P(guarded);
  for (std::string folder :
       {std::string(""), std::string("C:"), std::string("C:\\"), std::string("c:/"), std::string("\\"),
        std::string("/"), std::string("\\\\server\\share"), std::string("\\\\server\\share\\"), std::string("relative"),
        std::string("."), g + "\\inner\\..", g + "/inner/../", g + "\\inner\\. .", std::string("C:guarded")}) {
    SCOPED_TRACE(folder);
    english_.Clear();
    // The list names a file that does exist in the guarded folder, so a refusal that came too late
    // would be seen in the check after the loop.
    EXPECT_FALSE(DeleteFolderFiles(folder.c_str(), {"keep.txt"}));
    EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kUninstallCannotDeleteEn, folder.c_str())});
  }
  EXPECT_TRUE(fs::exists(guarded / "keep.txt"));
  // A folder of a proper path is emptied of its plain files only.
  english_.Clear();
  // The result is false although the one listed file was deleted: the call succeeds when the
  // folder itself is gone, and here inner keeps it in place.
  EXPECT_FALSE(DeleteFolderFiles(g.c_str(), {"keep.txt"}));
  EXPECT_FALSE(fs::exists(guarded / "keep.txt"));
  EXPECT_TRUE(fs::is_directory(guarded / "inner"));
  EXPECT_EQ(english_.Items(),
            (std::vector<std::string>{"- " + g + "\\keep.txt",
                                      ReportLine(texts::kUninstallKeptFolderEn, (g + "\\inner").c_str())}));
  // The current folder is left first, because Windows does not remove a folder that a process is
  // working in.
  fs::current_path(root_);
  fs::remove(guarded / "inner");
  // An empty list is enough for an empty folder: nothing needs deleting, the folder is removed and
  // the call succeeds.
  EXPECT_TRUE(DeleteFolderFiles(g.c_str(), {}));
  EXPECT_FALSE(fs::exists(guarded));
}

// ---- the folder that the guard sees is the one every step uses

TEST_F(Procedures, FoldersWithoutADriveOrOfTheSystemAreRefusedForTheMenuAsForTheProgram) {
  const std::string i = w_.install, m = w_.menu;
  struct Case {
    std::string install, menu;
  };
  // Each pair has one bad folder and one good one, so the menu is shown to be held to the same
  // rule as the program folder. "\\Kelvane" has no drive, and the other texts are relative.
  std::vector<Case> cases = {{"\\Kelvane", m}, {i, "\\Kelvane"}, {"Programs\\Kelvane", m}, {i, "Menu\\Kelvane"}};
#ifdef _WIN32
  // Wine takes a leading "/" from its own root; the system's folders, as the
  // shell names them, are no menu either.
  for (const char* f : {"/windows", "/windows/system32", "/Program Files", "/users"}) {
    cases.push_back({f, m});
    cases.push_back({i, f});
  }
  char folder[kInstallPathSize];
  // A special folder that this system does not have is left out, since the call then gives no path
  // to try.
  for (int csidl : {kv::kCsidlWindows, kv::kCsidlDesktopDirectory, kv::kCsidlCommonPrograms, kv::kCsidlProfile})
    if (kv::SpecialFolderPath(folder, sizeof folder, csidl)) cases.push_back({i, folder});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install + " | " + c.menu);
    w_.ini.Close();
    StandardDist();
    w_.install = c.install;
    w_.menu = c.menu;
    w_.colors.clear();
    english_.Clear();
    InstallationProcedure(w_);
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    ASSERT_EQ(english_.Items().size(), 1u);
    // The folder that differs from the fixture's is the bad one, and this decides the expected
    // text. For {"\\Kelvane", m} it is the writing text, for {i, "\\Kelvane"} the shortcut text.
    EXPECT_EQ(english_.Items()[0], c.install != i ? ReportLine(texts::kInstallCannotWriteEn, c.install.c_str())
                                                  : ReportLine(texts::kInstallCannotCreateShortcutEn, c.menu.c_str()));
    EXPECT_FALSE(ProductKey());
    EXPECT_FALSE(UninstallKey());
    // The good folder of the pair must not have been made either, so both are judged before one of
    // them is created.
    EXPECT_FALSE(fs::exists(i));
    EXPECT_FALSE(fs::exists(m));
  }
}

// The folder is made absolute and tidy once, and that result is what gets stored. If the key kept
// the typed text, the uninstaller would later work from another spelling than the one that was
// checked.
TEST_F(Procedures, EveryStepUsesTheFolderAsTheGuardMadeIt) {
  // Written with "/" and a trailing separator: the key, the copies and the
  // uninstall command all name the one absolute folder.
  const std::string plain = w_.install;
  std::string typed = plain + "/";
#ifdef _WIN32
  std::replace(typed.begin(), typed.end(), '\\', '/');
#endif
  w_.install = typed;
  StandardDist();
  InstallationProcedure(w_);
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
  EXPECT_TRUE(fs::exists(fs::path(plain) / Exe()));
  RegKey key;
  std::string text;
  ASSERT_TRUE(key.Open(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str(), false));
  ASSERT_TRUE(key.ReadString("Program", text));
  // The trailing separator is gone. With it left in, the uninstall command, which adds a backslash
  // and the program's name, would have a doubled separator.
  EXPECT_EQ(text, plain);
  RegKey un;
  ASSERT_TRUE(un.Open(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str(), false));
  ASSERT_TRUE(un.ReadString("UninstallString", text));
  EXPECT_EQ(text, "\"" + plain + "\\" + Exe() + "\" -uninstall");
}

// The values stand for what the uninstaller would have read from the product key. A bad menu value
// stops it just as a bad program folder does, and before the files are touched: the program is
// still there after each case.
TEST_F(Procedures, TheUninstallerRefusesAProgramOrMenuValueWithoutADrive) {
  InstallForUninstall();
  WriteFile(root_ / "temp" / Exe(), "the uninstaller's copy");
  std::vector<std::pair<std::string, std::string>> cases = {{"\\Kelvane", w_.menu}, {w_.install, "\\Kelvane"}};
#ifdef _WIN32
  for (const char* f : {"/windows", "/windows/system32", "/users"}) {
    cases.push_back({f, w_.menu});
    cases.push_back({w_.install, f});
  }
#endif
  // The proper folders are kept aside because the loop overwrites those in w_. They serve to tell
  // which of the pair is refused and to find the installed program again.
  const std::string i = w_.install, m = w_.menu;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    w_.install = c.first;
    w_.menu = c.second;
    english_.Clear();
    w_.colors.clear();
    UninstallationProcedure(w_);
    const std::string refused = c.first != i ? c.first : c.second;
    EXPECT_EQ(english_.Items(),
              (std::vector<std::string>{ReportLine(texts::kUninstallRemovingFilesEn),
                                        ReportLine(texts::kUninstallCannotDeleteEn, refused.c_str())}));
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    EXPECT_TRUE(fs::exists(fs::path(i) / Exe()));
    EXPECT_TRUE(ProductKey());
    EXPECT_TRUE(UninstallKey());
  }
}

// ---- no green uninstallation that leaves the program behind

TEST_F(Procedures, TheUninstallerRefusesWhileTheProgramRuns) {
  InstallForUninstall();
  w_.running = true;
  UninstallationProcedure(w_);
  EXPECT_EQ(english_.Items(),
            std::vector<std::string>{ReportLine(texts::kUninstallProgramRunningEn, w_.product.c_str())});
  EXPECT_EQ(french_.Items(),
            std::vector<std::string>{ReportLine(texts::kUninstallProgramRunningFr, w_.product.c_str())});
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));
  EXPECT_TRUE(ProductKey());
  EXPECT_TRUE(UninstallKey());
#ifdef _WIN32
  // The mark that the running floppy tool holds.
  w_.running = false;
  w_.realMark = true;
  // The base class finds this named mutex through the system, as it would find the running tool's.
  // Closing its one handle makes the mark vanish, so it must stay open until the procedure has
  // returned.
  HANDLE mark = CreateMutexA(nullptr, FALSE, kRunningMark);
  ASSERT_NE(mark, nullptr);
  english_.Clear();
  UninstallationProcedure(w_);
  CloseHandle(mark);
  EXPECT_EQ(english_.Items(),
            std::vector<std::string>{ReportLine(texts::kUninstallProgramRunningEn, w_.product.c_str())});
  EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));
#endif
}

// The keys and menus have to outlive a failed deletion, because without the uninstall entry the
// user would have no way to try again. The second half proves that the state left behind is enough
// for a complete retry.
TEST_F(Procedures, AFileThatCannotBeDeletedKeepsTheEntryMenusAndKeys) {
  InstallForUninstall();
  fs::create_directories(w_.menu);
  const std::string exe = w_.install + "\\" + Exe();
  // The hook makes the removal of the installed program fail with -1 and lets other calls go on.
  // Paths with "temp" are exempt, which keeps the fault away from the uninstaller's own folder.
  kv::SetFileFaultHook([&](const kv::FileCall& call) {
    const std::string& path = call.path;
    return call.kind == kv::FileCallKind::kRemove && path.find(Exe()) != std::string::npos &&
                   path.find("temp") == std::string::npos
               ? -1
               : kv::kFileGoOn;
  });
  UninstallationProcedure(w_);
  const std::vector<std::string>& e = english_.Items();
  EXPECT_TRUE(Contains(e, ReportLine(texts::kUninstallCannotDeleteEn, exe.c_str())));
  // One failure does not stop the deletion of the other files: install.ini goes while the program
  // stays. The menus are not begun, so their heading must be absent.
  EXPECT_TRUE(Contains(e, "- " + w_.install + "\\install.ini"));
  EXPECT_EQ(e.back(), ReportLine(texts::kUninstallUnfinishedEn));
  EXPECT_FALSE(Contains(e, ReportLine(texts::kUninstallFinishedEn)));
  EXPECT_FALSE(Contains(e, ReportLine(texts::kUninstallRemovingMenusEn)));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));
  EXPECT_TRUE(fs::is_directory(w_.menu));
  EXPECT_TRUE(ProductKey());
  EXPECT_TRUE(UninstallKey());

  // Tried again once the file can go: the whole uninstallation.
  kv::SetFileFaultHook(nullptr);
  // The first attempt has read part of the description, so the stream is opened again to start
  // from section 1. The installed install.ini is already gone this time, and that is no failure.
  w_.ini.Close();
  ASSERT_TRUE(w_.ini.Open("install.ini"));
  english_.Clear();
  w_.colors.clear();
  UninstallationProcedure(w_);
  EXPECT_EQ(english_.Items().back(), ReportLine(texts::kUninstallFinishedEn));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(ProductKey());
  EXPECT_FALSE(UninstallKey());
}

// The folder has a proper form and passes the guard, but it does not exist. Finding nothing to
// delete must not pass for success, or the keys would be reported as cleaned up while the program
// remains elsewhere.
TEST_F(Procedures, AProgramValueNamingNoFolderDeletesNothingAndIsNoSuccess) {
  InstallForUninstall();
  const std::string real = w_.install;
  w_.install = P(root_ / "Programs" / "nowhere");
  UninstallationProcedure(w_);
  const std::vector<std::string>& e = english_.Items();
  ASSERT_GE(e.size(), 2u);
  // The message directly follows the heading, with no file line between them.
  EXPECT_EQ(e[1], ReportLine(texts::kUninstallNoFolderEn, w_.install.c_str()));
  EXPECT_FALSE(Contains(e, ReportLine(texts::kUninstallFinishedEn)));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_TRUE(fs::exists(fs::path(real) / Exe()));
}

// ---- a malformed description installs nothing

TEST_F(Procedures, ANegativeFileCountIsAMalformedDescription) {
  // A count of -2 (little-endian), then one line all the same.
  Dist({Exe()},
       Section({}) + Section({}) + std::string("\xFE\xFF\xFF\xFF", 4) + Exe() + "\n" + Section({}) + Section({}));
  SkipSection(w_.ini);
  SkipSection(w_.ini);
  InstallationProcedure(w_);
  EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kInstallNegativeFileCountEn, -2)});
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(fs::exists(w_.menu));
  EXPECT_FALSE(ProductKey());
  EXPECT_FALSE(UninstallKey());
}

// ---- every step's result reaches the outcome

TEST_F(Procedures, AFailedRegistryStepIsARedLineAndAFailedInstallation) {
  struct Case {
    const char* what;
    kv::RegOp op;
    bool uninstallKey;  // else the product key
    const char* value;  // for a value write
  } cases[] = {
      {"product key", kv::RegOp::kCreate, false, ""},
      {"Version", kv::RegOp::kWriteValue, false, "Version"},
      {"French", kv::RegOp::kWriteValue, false, "French"},
      {"uninstall key", kv::RegOp::kCreate, true, ""},
      {"UninstallString", kv::RegOp::kWriteValue, true, "UninstallString"},
      {"DisplayVersion", kv::RegOp::kWriteValue, true, "DisplayVersion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = c.uninstallKey ? UninstallKeyPath(w_.product) : ProductKeyPath(w_.product);
    // An empty value name in the table matches any value, as needed for the creation of a key.
    // With "Version" just that one write fails. The hook refers to c and key, which end with the
    // turn of the loop, so it is removed right after the procedure.
    kv::SetRegistryFaultHook([&](kv::RegOp op, RegRoot root, const std::string& path, const std::string& value) {
      return op == c.op && root == RegRoot::kLocalMachine && path == key && (!*c.value || value == c.value);
    });
    w_.ini.Close();
    StandardDist();
    english_.Clear();
    french_.Clear();
    w_.colors.clear();
    InstallationProcedure(w_);
    kv::SetRegistryFaultHook(nullptr);
    const std::vector<std::string>& e = english_.Items();
    EXPECT_TRUE(Contains(e, ReportLine(texts::kInstallRegistryProblemEn)));
    EXPECT_TRUE(Contains(french_.Items(), ReportLine(texts::kInstallRegistryProblemFr)));
    EXPECT_FALSE(Contains(e, ReportLine(texts::kInstallFinishedEn)));
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));  // the other steps still ran
    // Both keys are removed so that the next case starts without them and has to create and fill
    // them again.
    kv::RegDeleteKeyTree(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str());
    kv::RegDeleteKeyTree(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str());
  }
}

// One key refuses to be deleted, and that alone must keep the report from saying finished. The
// text for the problem is the same one that the installer uses.
TEST_F(Procedures, AFailedRegistryRemovalIsNoFinishedUninstallation) {
  InstallForUninstall();
  kv::SetRegistryFaultHook([&](kv::RegOp op, RegRoot, const std::string& path, const std::string&) {
    return op == kv::RegOp::kDeleteKey && path == UninstallKeyPath(w_.product);
  });
  UninstallationProcedure(w_);
  EXPECT_TRUE(Contains(english_.Items(), ReportLine(texts::kInstallRegistryProblemEn)));
  EXPECT_FALSE(Contains(english_.Items(), ReportLine(texts::kUninstallFinishedEn)));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_TRUE(UninstallKey());
}

TEST_F(Procedures, AFailedStartupShortcutIsAFailedInstallation) {
  // A name that would leave the Startup folder is refused, as a failed save is.
  StandardDist({"..\\Kelvane=" + Exe()});
  InstallationProcedure(w_);
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_FALSE(Contains(english_.Items(), ReportLine(texts::kInstallFinishedEn)));
  const std::vector<std::string>& e = english_.Items();
  // The path of the Startup folder differs between systems, so the line is recognised by how it
  // begins, the message with an empty name, and by the refused name with its ".lnk" ending.
  EXPECT_TRUE(std::any_of(e.begin(), e.end(), [](const std::string& l) {
    return l.rfind(ReportLine(texts::kInstallCannotCreateShortcutEn, ""), 0) == 0 &&
           l.find("..\\Kelvane.lnk") != std::string::npos;
  }));
}

// The failed folder must be named in the report, with the path in full. The direct calls at the
// end show the rule of CreateFolderChain: false when the last folder cannot be made, true when it
// is already there.
TEST_F(Procedures, AnInstallFolderThatCannotBeMadeIsAFailedInstallation) {
  // Its parent is a plain file: no folder can be made there.
  WriteFile(root_ / "Programs" / "plain", "not a folder");
  w_.install = P(root_ / "Programs" / "plain" / "Kelvane");
  StandardDist();
  InstallationProcedure(w_);
  EXPECT_TRUE(Contains(english_.Items(), ReportLine(texts::kInstallCannotCreateFolderEn, w_.install.c_str())));
  EXPECT_FALSE(Contains(english_.Items(), ReportLine(texts::kInstallFinishedEn)));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_FALSE(CreateFolderChain(w_.install.c_str()));
  EXPECT_TRUE(CreateFolderChain(P(root_ / "Programs").c_str()));
}

// A close can fail as well as a write, since buffered data may not reach the disk until then.
// Either way the copy counts as failed.
TEST_F(Procedures, AFailedWriteOrCloseOfAnInstalledFileIsAFailedCopy) {
  for (kv::FileCallKind fault : {kv::FileCallKind::kWrite, kv::FileCallKind::kClose}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const std::string destination = w_.install + "\\install.ini";
    // The path is compared as a whole, so the source file of the same name and the program's copy
    // are left alone. The expected path must therefore join folder and name with a backslash, as
    // the installer does.
    kv::SetFileFaultHook(
        [&](const kv::FileCall& call) { return call.kind == fault && call.path == destination ? -1 : kv::kFileGoOn; });
    w_.ini.Close();
    StandardDist();
    english_.Clear();
    w_.colors.clear();
    InstallationProcedure(w_);
    kv::SetFileFaultHook(nullptr);
    EXPECT_TRUE(Contains(english_.Items(), ReportLine(texts::kInstallCopyingEn, "install.ini") +
                                               ReportLine(texts::kInstallWriteErrorEn, destination.c_str())));
    EXPECT_TRUE(Contains(english_.Items(), ReportLine(texts::kInstallCopyFailedEn)));
    EXPECT_FALSE(Contains(english_.Items(), ReportLine(texts::kInstallFinishedEn)));
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  }
}

// ---- the rights are checked before anything is written

TEST_F(Procedures, WithoutTheRightsNothingIsWrittenAndTheReportSaysSo) {
  struct Case {
    const char* what;
    bool registry;  // else the folder
  } cases[] = {{"HKEY_LOCAL_MACHINE", true}, {"install folder", false}};
  const std::string programs = P(root_ / "Programs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.registry)
      kv::SetRegistryFaultHook([](kv::RegOp op, RegRoot root, const std::string&, const std::string&) {
        // Opening a key to read still works and other operations on this root fail, which is how
        // the registry looks to a user without administrator rights.
        return root == RegRoot::kLocalMachine && op != kv::RegOp::kOpenRead;
      });
    else
      kv::SetFileFaultHook([&](const kv::FileCall& call) {
        // The prefix covers Programs and whatever lies below it, so a trial file is refused in the
        // parent folder as well as in the install folder.
        return call.kind == kv::FileCallKind::kCreate && call.path.rfind(programs, 0) == 0 ? -1 : kv::kFileGoOn;
      });
    w_.ini.Close();
    StandardDist();
    english_.Clear();
    french_.Clear();
    w_.colors.clear();
    InstallationProcedure(w_);
    kv::SetRegistryFaultHook(nullptr);
    kv::SetFileFaultHook(nullptr);
    EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kInstallRightsMissingEn)});
    EXPECT_EQ(french_.Items(), std::vector<std::string>{ReportLine(texts::kInstallRightsMissingFr)});
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    EXPECT_FALSE(fs::exists(w_.install));
    EXPECT_FALSE(fs::exists(w_.menu));
    EXPECT_FALSE(ProductKey());
    EXPECT_FALSE(UninstallKey());
    // Programs must be empty, so whatever the installer does to test its rights leaves no trace in
    // the folder, even when the right at fault is the registry's.
    EXPECT_EQ(std::distance(fs::directory_iterator(programs), fs::directory_iterator()), 0);
  }

  // The uninstaller checks the same before it deletes anything.
  InstallForUninstall();
  // The same two faults are set against a complete installation. Here the heading has already been
  // printed when the check fails, so two lines are expected, and the program and both keys are
  // untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("uninstall ") + c.what);
    if (c.registry)
      kv::SetRegistryFaultHook([](kv::RegOp op, RegRoot root, const std::string&, const std::string&) {
        return root == RegRoot::kLocalMachine && op != kv::RegOp::kOpenRead;
      });
    else
      kv::SetFileFaultHook([&](const kv::FileCall& call) {
        return call.kind == kv::FileCallKind::kCreate && call.path.rfind(programs, 0) == 0 ? -1 : kv::kFileGoOn;
      });
    english_.Clear();
    w_.colors.clear();
    w_.ini.Close();
    // Each attempt gets the description from its beginning, whatever the previous one had read of
    // it.
    ASSERT_TRUE(w_.ini.Open("install.ini"));
    UninstallationProcedure(w_);
    kv::SetRegistryFaultHook(nullptr);
    kv::SetFileFaultHook(nullptr);
    EXPECT_EQ(english_.Items(), (std::vector<std::string>{ReportLine(texts::kUninstallRemovingFilesEn),
                                                          ReportLine(texts::kInstallRightsMissingEn)}));
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    EXPECT_TRUE(fs::exists(fs::path(w_.install) / Exe()));
    EXPECT_TRUE(ProductKey());
    EXPECT_TRUE(UninstallKey());
  }
}

// ---- the uninstall entry as the control panel shows it, the maker's key

TEST_F(Procedures, TheUninstallEntryCarriesTheVersionMakerIconAndSize) {
  StandardDist();
  InstallationProcedure(w_);
  RegKey un;
  ASSERT_TRUE(un.Open(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str(), false));
  std::string text;
  int32_t number = -1;
  EXPECT_TRUE(un.ReadString("DisplayVersion", text));
  EXPECT_EQ(text, "1.2.3.4");
  EXPECT_TRUE(un.ReadString("Publisher", text));
  EXPECT_EQ(text, "Varnix");
  EXPECT_TRUE(un.ReadString("DisplayIcon", text));
  EXPECT_EQ(text, w_.install + "\\" + Exe());
  const int64_t bytes = static_cast<int64_t>(fs::file_size(source_ / Exe()) + fs::file_size(source_ / "install.ini"));
  EXPECT_TRUE(un.ReadInteger("EstimatedSize", number));
  // The size is in units of 1024 bytes, rounded up: 1024 bytes give 2047 / 1024 = 1, and 1025
  // bytes give 2048 / 1024 = 2. A small product is thus not listed with a size of 0.
  EXPECT_EQ(number, (bytes + 1023) / 1024);
  for (const char* flag : {"NoModify", "NoRepair"}) {
    // Set back before each read, so that the 1 of the first flag cannot stand in for a second one
    // that is missing.
    number = -1;
    EXPECT_TRUE(un.ReadInteger(flag, number)) << flag;
    EXPECT_EQ(number, 1) << flag;
  }
  // A text without the prefix is passed through unchanged, so both forms of a stored version give
  // the same result.
  EXPECT_EQ(StoredVersionText("Version=1.0.1.1"), "1.0.1.1");
  EXPECT_EQ(StoredVersionText("1.0.1.1"), "1.0.1.1");
}

// The second product's key lies beside the product's own, below the maker's key. Removing the
// maker's key as a tree would take it along, so the maker's key may go just when nothing is left
// in it.
TEST_F(Procedures, TheMakersKeyStaysWhileItHoldsAnotherProduct) {
  RegKey other;
  const std::string otherKey = "Software\\Varnix\\Autre" + w_.product;
  ASSERT_TRUE(other.Open(RegRoot::kLocalMachine, otherKey.c_str(), true));
  other.Close();
  InstallForUninstall();
  UninstallationProcedure(w_);
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
  EXPECT_FALSE(ProductKey());
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, otherKey.c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, "Software\\Varnix"));
  // TearDown deletes the keys of w_.product and would leave this one behind, in the real registry
  // when the test runs under Wine.
  kv::RegDeleteKeyTree(RegRoot::kLocalMachine, otherKey.c_str());
}

}  // namespace
