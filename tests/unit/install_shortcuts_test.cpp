// Shortcut entries, shortcut lists and the default folders.
#include <gtest/gtest.h>

#include "install/shortcuts.h"
#include "install_fixture.h"

using namespace console;
using namespace install;

namespace {

using namespace installtest;

// The first '=' ends the name and the next space ends the target; what follows, less its leading
// spaces, is the arguments. So "a=b=c d" gives "a", "b=c" and "d". Spaces before the '=' stay in
// the name, and trailing spaces alone do not count as arguments.
TEST(ShortcutEntry, SplitsNameTargetAndArguments) {
  struct Case {
    const char* line;
    bool entry;
    const char* name;
    const char* target;
    bool hasArguments;
    const char* arguments;
  } cases[] = {
      {"Kelvane=Kelvane.exe", true, "Kelvane", "Kelvane.exe", false, ""},
      {"Mon Kelvane =Kelvane.exe  -a  -b", true, "Mon Kelvane ", "Kelvane.exe", true, "-a  -b"},
      {"Aide=kelvane.chm -x", true, "Aide", "kelvane.chm", true, "-x"},
      {"Vide=", true, "Vide", "", false, ""},
      {"Espaces=prog.exe    ", true, "Espaces", "prog.exe", false, ""},
      {"a=b=c d", true, "a", "b=c", true, "d"},
      {"=x.exe", true, "", "x.exe", false, ""},
      {"=", true, "", "", false, ""},
      {"no equal sign", false, "", "", false, ""},
      {"", false, "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ShortcutEntry e;
    ASSERT_EQ(SplitShortcutEntry(c.line, e), c.entry);
    // Without an '=' the split reports false, and what it leaves in the entry is not checked.
    if (!c.entry) continue;
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.target, c.target);
    EXPECT_EQ(e.hasArguments, c.hasArguments);
    EXPECT_EQ(e.arguments, c.arguments);
  }
}

TEST(DefaultFolders, AlwaysGiveAPathWithoutTrailingSeparator) {
  char buffer[300];
  using Getter = void (*)(char*, size_t);
  struct Case {
    Getter get;
    // Expected text where no shell is asked. \xE9 is a single Latin-1 byte; a hex escape swallows
    // every hex digit after it, so it works here only because an 'm' follows.
    const char* fallback;
  } cases[] = {
      {GetProgramFilesFolder, "C:\\Program Files"},
      {GetProgramsMenuFolder, "C:\\WINDOWS\\Menu D\xE9marrer\\Programmes"},
      {GetStartupFolder, "C:\\WINDOWS\\Menu D\xE9marrer\\Programmes\\D\xE9marrage"},
      {GetSendToFolder, "C:\\WINDOWS\\SendTo"},
  };
  for (const Case& c : cases) {
    // Resets the buffer to one character, so a getter that writes nothing fails the length check
    // instead of passing on the previous folder's path.
    buffer[0] = 'x';
    buffer[1] = '\0';
    c.get(buffer, sizeof buffer);
    std::string path = buffer;
    // More than three characters rules out a bare drive root such as "C:\". It has to be an
    // ASSERT, since back() on an empty string is undefined.
    ASSERT_GT(path.size(), 3u);
    EXPECT_NE(path.back(), '\\');
#ifdef _WIN32
    // The shell resolves them: a drive path that exists.
    EXPECT_EQ(path[1], ':') << path;
#else
    EXPECT_EQ(path, c.fallback);
#endif
  }
#ifndef _WIN32
  // The buffer still holds the last folder of the loop, so the empty string below proves that a
  // failed lookup clears it.
  EXPECT_FALSE(GetSpecialFolderPath(buffer, sizeof buffer, 38));
  EXPECT_STREQ(buffer, "");
#endif
}

// Each test writes its sections into one install.ini and reads them forward through ini_. A list
// call uses up one section, so the order of the sections must match the order of the calls.
class ShortcutLists : public InstallTest {
 protected:
  void Open(const std::string& bytes) {
    WriteFile(root_ / "install.ini", bytes);
    // A failed ASSERT leaves only this helper; the test that called it runs on with an unopened
    // ini_.
    ASSERT_TRUE(ini_.Open(P(root_ / "install.ini").c_str()));
  }
  // Consumes a section as well, so it serves as the last step of a test, to show where the stream
  // stands.
  std::vector<std::string> Next() {
    TStringList memo;
    ReadSectionIntoMemo(memo, ini_);
    return memo.Items();
  }
  TInstallIni ini_;
};

TEST_F(ShortcutLists, DeletesEveryListedShortcutAndReportsEach) {
  fs::path menu = root_ / "Menu";
  fs::create_directories(menu);
  WriteFile(menu / "Kelvane.lnk", "link");
  WriteFile(menu / "Mon aide.lnk", "link");
  WriteFile(menu / "Autre.lnk", "not listed");
  WriteFile(root_ / "Kelvane.exe", "target");
  // Five lines but three entries: the blank and the junk line are passed over without a report,
  // while "Absent" has no file to delete and gets the failure text.
  std::string section = Section({"Kelvane=Kelvane.exe", "", "junk line", "Mon aide=kelvane.chm -x", "Absent=a.exe"});
  // The section appears twice because the list is deleted twice, and each pass reads its own copy.
  Open(section + section + Section({"after"}));
  const std::string m = P(menu);
  DeleteShortcutList(ini_, m.c_str());
  EXPECT_FALSE(fs::exists(menu / "Kelvane.lnk"));
  EXPECT_FALSE(fs::exists(menu / "Mon aide.lnk"));
  EXPECT_TRUE(fs::exists(menu / "Autre.lnk"));
  EXPECT_TRUE(fs::exists(root_ / "Kelvane.exe"));  // targets are not touched
  auto notDeleted = [&](const char* text, const char* name) {
    return installtest::WithoutLineFeed(installtest::WithName(text, m + name));
  };
  // Reports follow the order of the list: "- " and the path for a deleted link, the failure text
  // for a missing one. One failure does not stop the rest.
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{"- " + m + "\\Kelvane.lnk", "- " + m + "\\Mon aide.lnk",
                                                        notDeleted(texts::kUninstallCannotDeleteEn, "\\Absent.lnk")}));
  EXPECT_EQ(french_.Items(), (std::vector<std::string>{"- " + m + "\\Kelvane.lnk", "- " + m + "\\Mon aide.lnk",
                                                       notDeleted(texts::kUninstallCannotDeleteFr, "\\Absent.lnk")}));
  // A second pass finds none of them.
  english_.Clear();
  DeleteShortcutList(ini_, m.c_str());
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{notDeleted(texts::kUninstallCannotDeleteEn, "\\Kelvane.lnk"),
                                                        notDeleted(texts::kUninstallCannotDeleteEn, "\\Mon aide.lnk"),
                                                        notDeleted(texts::kUninstallCannotDeleteEn, "\\Absent.lnk")}));
  EXPECT_EQ(Next(), std::vector<std::string>{"after"});
}

TEST_F(ShortcutLists, DeletionNeverLeavesTheShortcutFolder) {
  fs::path menu = root_ / "Menu";
  fs::create_directories(menu);
  WriteFile(root_ / "Outside.lnk", "must stay");
  Open(Section({"..\\Outside=x.exe", "../Outside=x.exe"}) + Section({"Outside=x.exe"}));
  DeleteShortcutList(ini_, P(menu).c_str());
  // A folder text that is no real folder (empty: the drive root) deletes nothing.
  fs::current_path(root_);
  // With root_ as the current directory, a bare "Outside.lnk" would resolve to the file that must
  // stay.
  DeleteShortcutList(ini_, "");
  EXPECT_TRUE(fs::exists(root_ / "Outside.lnk"));
  // Two refusals from the first section and one from the second.
  ASSERT_EQ(english_.Items().size(), 3u);
  const std::string refused = ReportLine(texts::kUninstallCannotDeleteEn, "");
  // rfind from position 0 is a starts-with test, so only the message is compared and not how the
  // refused path is spelled.
  for (const std::string& line : english_.Items()) EXPECT_EQ(line.rfind(refused, 0), 0u) << line;
}

TEST_F(ShortcutLists, CreationStopsAtTheFirstFailureAndKeepsTheStreamInStep) {
  fs::path menu = root_ / "Menu", install = root_ / "Install";
  fs::create_directories(menu);
  fs::create_directories(install);
  const std::string m = P(menu), i = P(install);
  // The second entry names a file outside the folder: refused.
  Open(Section({"Kelvane=Kelvane.exe", "..\\Escape=Kelvane.exe", "Third=Kelvane.exe"}) + Section({"next"}));
  // Unlike deletion, creation gives up at the first failure, so "Third" is never made.
  EXPECT_FALSE(CreateShortcutList(m.c_str(), i.c_str(), ini_));
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(menu / "Kelvane.lnk"));
  // The report shows the path as it was joined, with the ".." left in.
  std::string failed = m + "\\..\\Escape.lnk";
#else
  // No link object here: the first entry already fails.
  EXPECT_FALSE(fs::exists(menu / "Kelvane.lnk"));
  std::string failed = m + "\\Kelvane.lnk";
#endif
  // Menu\..\Escape.lnk would land here.
  EXPECT_FALSE(fs::exists(root_ / "Escape.lnk"));
  EXPECT_FALSE(fs::exists(menu / "Third.lnk"));
  // Only the failure is reported: a link that was created adds no line.
  EXPECT_EQ(english_.Items(),
            std::vector<std::string>{ReportLine(texts::kInstallCannotCreateShortcutEn, failed.c_str())});
  EXPECT_EQ(french_.Items(),
            std::vector<std::string>{ReportLine(texts::kInstallCannotCreateShortcutFr, failed.c_str())});
  // The unread "Third" must have been skipped too, or it would turn up here as the next section.
  EXPECT_EQ(Next(), std::vector<std::string>{"next"});
}

TEST_F(ShortcutLists, EmptySectionsAndNonEntriesCreateNothing) {
  Open(Section({}) + Section({"", "no entry here"}) + Section({"next"}));
  // The first call takes the empty section and the second the one without entries. Having nothing
  // to create counts as success.
  EXPECT_TRUE(CreateShortcutList(P(root_).c_str(), P(root_).c_str(), ini_));
  EXPECT_TRUE(CreateShortcutList(P(root_).c_str(), P(root_).c_str(), ini_));
  EXPECT_TRUE(english_.Items().empty());
  EXPECT_EQ(Next(), std::vector<std::string>{"next"});
}

// A name of 290 characters plus ".lnk" is refused rather than cut, since a cut path would name a
// different file.
TEST_F(ShortcutLists, APathTooLongForItsBufferIsRefusedWhole) {
  std::string longName(290, 'n');
  Open(Section({longName + "=Kelvane.exe"}));
  EXPECT_FALSE(CreateShortcutList(P(root_).c_str(), P(root_).c_str(), ini_));
  ASSERT_EQ(english_.Items().size(), 1u);
  // The report carries the full path, so the message is not shortened either.
  EXPECT_EQ(english_.Items()[0],
            ReportLine(texts::kInstallCannotCreateShortcutEn, (P(root_) + "\\" + longName + ".lnk").c_str()));
  // A link made under a cut name would show up here next to install.ini.
  for (const auto& e : fs::directory_iterator(root_)) EXPECT_EQ(e.path().extension(), ".ini");
}

}  // namespace
