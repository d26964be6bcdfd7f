// The installation and uninstallation procedures against real folders and the
// registry (the real one under Wine, the in-memory one natively).
#include <gtest/gtest.h>

#include <algorithm>

#include "install/procedures.h"
#include "install/shortcuts.h"
#include "install_fixture.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "sim/files.h"

namespace {

using namespace installtest;
using kv::RegKey;
using kv::RegRoot;

// The installer window as the procedures see it.
class FakeWindow : public TInstallerSide {
 public:
  std::string install, menu, sendTo, product, version = "Version=1.2.3.4";
  bool frenchSelected = true;
  TInstallIni ini;
  std::vector<uint32_t> colors;
  bool menuReadOnly = false;

  std::string InstallFolder() const override { return install; }
  std::string MenuFolder() const override { return menu; }
  std::string ProductNameText() const override { return product; }
  std::string VersionCaption() const override { return version; }
  bool FrenchSelected() const override { return frenchSelected; }
  TInstallIni* InstallIni() override { return ini.IsOpen() ? &ini : nullptr; }
  void SetMemosColor(uint32_t color) override { colors.push_back(color); }
  void MakeMenuReadOnly() override { menuReadOnly = true; }
  std::string SendToFolder() const override { return sendTo; }
};

// A path as the folder chain prints it: every separator a backslash.
std::string Bs(std::string p) {
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Procedures : public InstallTest {
 protected:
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
  void TearDown() override {
    w_.ini.Close();
    kv::RegDeleteTree(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str());
    kv::RegDeleteTree(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str());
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
  fs::path source_;
  FakeWindow w_;
};

TEST_F(Procedures, InstallsFilesKeysAndTheUninstallCommand) {
  Dist({Exe(), "install.ini", "kelvane.chm"}, Section({"Bienvenue"}) + Section({"Welcome"}) +
                                                  Section({Exe(), "", "install.ini", "kelvane.chm"}) + Section({}) +
                                                  Section({}));
  SkipSection(w_.ini);  // the window read the two presentation texts
  SkipSection(w_.ini);
  w_.frenchSelected = false;
  InstallationProcedure(w_);

  for (const std::string& f : {Exe(), std::string("install.ini"), std::string("kelvane.chm")})
    EXPECT_EQ(ReadFile(fs::path(w_.install) / f), ReadFile(source_ / f)) << f;
  EXPECT_TRUE(fs::is_directory(w_.menu));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});

  RegKey key;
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
  EXPECT_EQ(text, "\"" + w_.install + "\\" + w_.product + ".exe\" -uninstall");

  // The course of the installation, in order (the install folder's parent existed).
  const std::vector<std::string>& e = english_.Items();
  EXPECT_TRUE(Contains(e, "Folder " + Bs(w_.install) + " created"));
  EXPECT_FALSE(Contains(e, "Folder " + Bs(P(root_ / "Programs")) + " created"));
  auto at = [&](const std::string& line) { return std::find(e.begin(), e.end(), line) - e.begin(); };
  EXPECT_LT(at("Copy " + Exe() + " ok"), at("Copy install.ini ok"));
  EXPECT_LT(at("Copy install.ini ok"), at("Copy kelvane.chm ok"));
  EXPECT_LT(at("Copy kelvane.chm ok"), at("Create shortcuts"));
  EXPECT_LT(at("Create shortcuts"), at("records for desinstallation"));
  EXPECT_EQ(e.back(), "Installation finished");
  EXPECT_EQ(french_.Items().back(),
            "Installation termin\xE9"
            "e");
  EXPECT_TRUE(Contains(french_.Items(), "Copie " + Exe() + " ok"));
  EXPECT_TRUE(Contains(french_.Items(),
                       "Cr\xE9"
                       "ation des raccourcis"));
}

TEST_F(Procedures, FolderChainReportsOnlyTheFoldersItMade) {
  fs::create_directories(w_.install);
  CreateFolderChain(w_.install.c_str());
  EXPECT_TRUE(english_.Items().empty());
  // Forward slashes are separators too.
  std::string mixed = P(root_) + "/a/b\\c";
  CreateFolderChain(mixed.c_str());
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  std::string base = Bs(P(root_));
  EXPECT_EQ(english_.Items(),
            (std::vector<std::string>{"Folder " + base + "\\a created", "Folder " + base + "\\a\\b created",
                                      "Folder " + base + "\\a\\b\\c created"}));
  EXPECT_EQ(french_.Items()[0], "Repertoire " + base + "\\a cr\xE9\xE9");
}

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
  EXPECT_TRUE(Contains(e, "Copy missing.txt Unable to open for reading missing.txt"));
  EXPECT_TRUE(Contains(e, "error, protection or active program?"));
  EXPECT_TRUE(Contains(french_.Items(), "erreur, protection ou programme actif?"));
  EXPECT_FALSE(Contains(e, "Copy b.txt ok"));
  EXPECT_TRUE(Contains(e, "Create shortcuts"));
  EXPECT_NE(e.back(), "Installation finished");
  // The uninstaller is registered all the same.
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
}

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
    EXPECT_EQ(english_.Items()[0], "Copy " + c.name + " unable to opent for writting " + w_.install + "\\" + c.name);
    EXPECT_EQ(english_.Items()[1], "error, protection or active program?");
  }
  EXPECT_FALSE(fs::exists(root_ / "Programs" / "outside.txt"));
}

TEST_F(Procedures, SubFoldersOfTheListAreNotCreated) {
  fs::create_directories(source_ / "doc");
  Dist({"doc/a.txt"}, Section({"doc\\a.txt"}) + Section({"doc\\a.txt"}));
  fs::create_directories(w_.install);
  EXPECT_FALSE(CopyFileList(w_.install.c_str(), w_.ini));
  fs::create_directories(fs::path(w_.install) / "doc");
  EXPECT_TRUE(CopyFileList(w_.install.c_str(), w_.ini));
  EXPECT_EQ(ReadFile(fs::path(w_.install) / "doc" / "a.txt"), "bytes of doc/a.txt");
}

TEST_F(Procedures, AnEmptyFileSectionStillMakesTheShortcuts) {
  Dist({}, Section({}) + Section({}) + Section({}) + Section({"Kelvane=Kelvane.exe"}) + Section({}));
  SkipSection(w_.ini);
  SkipSection(w_.ini);
  InstallationProcedure(w_);
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  EXPECT_TRUE(fs::exists(fs::path(w_.sendTo) / "Kelvane (disquette A:).lnk"));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
#else
  // No link object on this platform: the shortcut fails in red.
  EXPECT_TRUE(Contains(english_.Items(), "unable to create the shortcut " + w_.menu + "\\Kelvane.lnk"));
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
#endif
}

TEST_F(Procedures, WithoutTheDescriptionFileNothingIsInstalled) {
  InstallationProcedure(w_);
  EXPECT_EQ(english_.Items(), std::vector<std::string>{"Installation file not found"});
  EXPECT_EQ(french_.Items(), std::vector<std::string>{"Fichier d'installation introuvable"});
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
}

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
  std::vector<std::string> users;
  {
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

  EXPECT_TRUE(w_.menuReadOnly);
  EXPECT_FALSE(fs::exists(w_.install));
  EXPECT_FALSE(fs::exists(w_.menu));
  EXPECT_TRUE(fs::exists(source_ / Exe()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kLocalMachine, "Software\\Varnix"));  // the maker's key stays
  for (const std::string& u : users) {
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kUsers, (u + "\\Software\\Varnix\\" + w_.product).c_str())) << u;
#ifndef _WIN32
    EXPECT_TRUE(kv::RegKeyExists(RegRoot::kUsers, (u + "\\Software\\Varnix").c_str())) << u;
#endif
  }

  std::vector<std::string> en = {"Remove files :", "- " + w_.install + "\\" + Exe(),
                                 "- " + w_.install + "\\install.ini"};
  const std::vector<std::string>& e = english_.Items();
  ASSERT_GE(e.size(), 3u);
  // The search order of the files is the system's: compare them as a set.
  std::vector<std::string> removed(e.begin() + 1, e.begin() + 3);
  std::sort(removed.begin(), removed.end());
  std::sort(en.begin() + 1, en.end());
  EXPECT_EQ(e[0], en[0]);
  EXPECT_EQ(removed, std::vector<std::string>(en.begin() + 1, en.end()));
  std::vector<std::string> rest(e.begin() + 3, e.end());
  std::vector<std::string> tail = {"Remove menus :", "- " + w_.menu + "\\Kelvane.lnk", "- " + w_.menu + "\\Aide.lnk"};
#ifdef _WIN32
  // The Send To shortcut that the installation made goes with the others.
  tail.push_back("- " + w_.sendTo + "\\Kelvane (disquette A:).lnk");
#endif
  tail.push_back("Remove registry entry");
  for (const std::string& u : users) tail.push_back("-entry " + u + "\\Software\\Varnix\\");
  tail.push_back("Uninstall finished");
  EXPECT_EQ(rest, tail);
  EXPECT_EQ(french_.Items().back(),
            "Desinstallation Termin\xE9"
            "e");
  EXPECT_TRUE(Contains(french_.Items(),
                       "-pr\xE9"
                       "f\xE9rences " +
                           users[0] + "\\Software\\Varnix\\"));
  EXPECT_TRUE(Contains(french_.Items(), "\xE9limination des fichiers :"));
  EXPECT_TRUE(ConsoleOut.LineOpen());  // the last message has no line feed
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
}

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
  for (const std::string& line : {"- " + i + "\\a.txt", "- " + i + "\\doc\\aide.txt", "- " + i + "\\install.ini",
                                  "- " + i + "\\" + Exe(), "kept " + i + "\\notes de marie.txt (not installed)",
                                  "kept " + i + "\\sub (folder)", "kept " + i + "\\doc (folder)"})
    EXPECT_TRUE(Contains(e, line)) << line;
  EXPECT_TRUE(Contains(french_.Items(), "conserv\xE9 " + i + "\\notes de marie.txt (pas install\xE9)"));
  EXPECT_TRUE(Contains(french_.Items(), "conserv\xE9 " + i + "\\sub (dossier)"));
  // Nothing is said of the missing file; no line is red but the failures'.
  for (const std::string& line : e) EXPECT_EQ(line.find("absent"), std::string::npos) << line;
  EXPECT_EQ(e.back(), "Uninstall finished");
  EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorLime});
}

TEST_F(Procedures, UninstallRefusesASystemFolderOrOneAboveIt) {
  // A folder of the system, as the environment names it here.
  fs::path system = root_ / "Public";
  fs::create_directories(system / "Kelvane");
  for (const char* f : {"explorer.exe", "notepad.exe", "install.ini"}) WriteFile(system / f, std::string("sys ") + f);
  WriteFile(system / Exe(), "not the program's");
  std::string saved;
  const bool had = kv::GetEnvironment("PUBLIC", saved);
  kvtest::SetEnv("PUBLIC", P(system));
  Dist({}, Section({}) + Section({}) + Section({"explorer.exe", "notepad.exe", "install.ini", Exe()}) +
               Section({"Kelvane=Kelvane.exe"}) + Section({}));
  kv::RegKey key;
  ASSERT_TRUE(key.Open(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str(), true));
  key.Close();
  for (const std::string& folder : {P(system), P(root_), P(system) + "\\", P(system) + "."}) {
    SCOPED_TRACE(folder);
    w_.install = folder;
    w_.colors.clear();
    english_.Clear();
    w_.ini.Close();
    ASSERT_TRUE(w_.ini.Open("install.ini"));
    UninstallationProcedure(w_);
    EXPECT_EQ(english_.Items(), (std::vector<std::string>{"Remove files :", "unable to delete " + folder}));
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
  ASSERT_TRUE(w_.ini.Open("install.ini"));
  UninstallationProcedure(w_);
  EXPECT_FALSE(fs::exists(system / "Kelvane"));
  if (had)
    kvtest::SetEnv("PUBLIC", saved);
  else
    kvtest::UnsetEnv("PUBLIC");
}

TEST_F(Procedures, InstallRefusesFoldersThatAreNotItsOwn) {
  struct Case {
    std::string install, menu;
    std::vector<std::string> english;
  };
  const std::string i = w_.install, m = w_.menu;
  const std::vector<Case> cases = {
      {"", m, {"unable to opent for writting "}},
      {"C:", m, {"unable to opent for writting C:"}},
      {"C:\\", m, {"unable to opent for writting C:\\"}},
      {"\\", m, {"unable to opent for writting \\"}},
      {"Kelvane", m, {"unable to opent for writting Kelvane"}},
      {i, "", {"unable to create the shortcut "}},
      {i, "C:\\", {"unable to create the shortcut C:\\"}},
      {i, "Menu\\Kelvane", {"unable to create the shortcut Menu\\Kelvane"}},
      {"", "", {"unable to opent for writting ", "unable to create the shortcut "}},
  };
  fs::create_directories(root_ / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install + " | " + c.menu);
    w_.ini.Close();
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
    EXPECT_EQ(w_.colors, std::vector<uint32_t>{kColorRed});
    // Nothing written: no key, no folder, no file, no shortcut.
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, ProductKeyPath(w_.product).c_str()));
    EXPECT_FALSE(kv::RegKeyExists(RegRoot::kLocalMachine, UninstallKeyPath(w_.product).c_str()));
    EXPECT_FALSE(fs::exists(i));
    EXPECT_FALSE(fs::exists(m));
    EXPECT_FALSE(fs::exists(source_ / "Kelvane.lnk"));
    EXPECT_FALSE(fs::exists(source_ / "Kelvane"));
  }
  EXPECT_EQ(french_.Items().back(),
            "impossible de cr\xE9"
            "er le raccourcis ");
}

TEST_F(Procedures, UninstallWithoutTheDescriptionFileKeepsTheMenu) {
  fs::create_directories(w_.menu);
  WriteFile(fs::path(w_.menu) / "Kelvane.lnk", "l");
  fs::create_directories(w_.install);
  UninstallationProcedure(w_);
  EXPECT_TRUE(fs::exists(fs::path(w_.menu) / "Kelvane.lnk"));
  EXPECT_FALSE(fs::exists(w_.install));
  const std::vector<std::string>& e = english_.Items();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0], "Remove files :");
  EXPECT_EQ(e[1], "Remove menus :");
  EXPECT_EQ(e[2], "Remove registry entry");
}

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
    EXPECT_FALSE(DeleteFolderFiles(folder.c_str(), {"keep.txt"}));
    EXPECT_EQ(english_.Items(), std::vector<std::string>{"unable to delete " + folder});
  }
  EXPECT_TRUE(fs::exists(guarded / "keep.txt"));
  // A folder of a proper path is emptied of its plain files only.
  english_.Clear();
  EXPECT_FALSE(DeleteFolderFiles(g.c_str(), {"keep.txt"}));
  EXPECT_FALSE(fs::exists(guarded / "keep.txt"));
  EXPECT_TRUE(fs::is_directory(guarded / "inner"));
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{"- " + g + "\\keep.txt", "kept " + g + "\\inner (folder)"}));
  fs::current_path(root_);
  fs::remove(guarded / "inner");
  EXPECT_TRUE(DeleteFolderFiles(g.c_str(), {}));
  EXPECT_FALSE(fs::exists(guarded));
}

}  // namespace
