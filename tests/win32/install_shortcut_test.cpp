// Shortcuts made through the shell's real link object, read back through
// IShellLinkA; the special folders of the shell.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "install/description.h"
#include "install/reports.h"
#include "install/shortcuts.h"
#include "install_test_support.h"
#include "platform/specialfolder.h"

using namespace console;
using namespace install;

namespace {

namespace fs = std::filesystem;

// `loaded` stays false when any step up to the loading of the file fails, so the tests assert it
// before they compare the texts, which would merely be empty.
struct LinkInfo {
  bool loaded = false;
  std::string path, workingFolder, arguments, description;
};

// Reads a .lnk file back through COM, independently of the code that wrote it. Each interface is
// released before CoUninitialize, on the failing paths too.
LinkInfo ReadLink(const std::string& file) {
  LinkInfo info;
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* pf = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)))) {
      WCHAR wide[MAX_PATH];
      // IPersistFile takes a UTF-16 path. The length of -1 converts the terminating zero along
      // with the text.
      MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
      if (SUCCEEDED(pf->Load(wide, STGM_READ))) {
        char buf[1024];
        info.loaded = true;
        // Emptied before each getter: one that fails or writes nothing then gives an empty field,
        // not the text of the field before it.
        buf[0] = '\0';
        // SLGP_RAWPATH asks for the path as it is stored in the link, so the comparison is with
        // what was written.
        link->GetPath(buf, sizeof buf, nullptr, SLGP_RAWPATH);
        info.path = buf;
        buf[0] = '\0';
        link->GetWorkingDirectory(buf, sizeof buf);
        info.workingFolder = buf;
        buf[0] = '\0';
        link->GetArguments(buf, sizeof buf);
        info.arguments = buf;
        buf[0] = '\0';
        link->GetDescription(buf, sizeof buf);
        info.description = buf;
      }
      pf->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return info;
}

// Links go into a "Menu" folder of the test's own and point into an install folder below "Program
// Files", so paths containing a space pass through every test. Nothing is written to the user's
// real menus.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kvlnk" + std::to_string(rd() % 100000000u));
    menu_ = root_ / "Menu";
    install_ = root_ / "Program Files" / "Kelvane";
    fs::create_directories(menu_);
    fs::create_directories(install_);
    // The links' target really exists, as it does after an installation.
    std::ofstream(install_ / "Kelvane.exe") << "program";
    ConsoleOut.Bind(&french_);
    ConsoleEnglish.Bind(&english_);
  }
  void TearDown() override {
    ConsoleOut.Bind(nullptr);
    ConsoleEnglish.Bind(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The stream is a temporary that is flushed and closed at the end of its statement, so Open
  // finds the complete file.
  void OpenIni(const std::string& bytes) {
    std::ofstream(root_ / "install.ini", std::ios::binary) << bytes;
    ASSERT_TRUE(ini_.Open((root_ / "install.ini").string().c_str()));
  }
  fs::path root_, menu_, install_;
  TStringList french_, english_;
  TInstallIni ini_;
};

TEST_F(Shortcuts, TheSendToShortcutStartsTheProgramAndGoesWithTheOthers) {
  // The folder is the current user's Send To folder of the shell.
  char expected[300], got[300];
  // The expected folder is asked from the shell at run time, since it differs with the user and
  // the system.
  ASSERT_TRUE(GetSpecialFolderPath(expected, sizeof expected, CSIDL_SENDTO));
  GetSendToFolder(got, sizeof got);
  EXPECT_STREQ(got, expected);

  const std::string m = menu_.string(), i = install_.string();
  const std::string file = m + "\\Kelvane (disquette A:).lnk";
  // The test's own folder stands in for Send To here; the real one was only looked up above.
  ASSERT_TRUE(CreateSendToShortcut(m.c_str(), i.c_str(), "Kelvane"));
  EXPECT_TRUE(english_.Items().empty());  // a success is not reported
  LinkInfo link = ReadLink(file);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.path, i + "\\Kelvane.exe");
  EXPECT_EQ(link.workingFolder, i);
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.description, "Varnix");

  DeleteSendToShortcut(m.c_str());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(english_.Items(), std::vector<std::string>{"- " + file});
  EXPECT_EQ(french_.Items(), std::vector<std::string>{"- " + file});
  // Not there (an installation made without it): nothing to say.
  DeleteSendToShortcut(m.c_str());
  // Still the one line of the first deletion: the second call added nothing.
  EXPECT_EQ(english_.Items().size(), 1u);

  // A folder that cannot hold it: reported as a shortcut of a list.
  const std::string missing = (root_ / "absent").string();
  EXPECT_FALSE(CreateSendToShortcut(missing.c_str(), i.c_str(), "Kelvane"));
  // The list already holds the deletion line, so the failure is looked for at its end.
  EXPECT_EQ(english_.Items().back(),
            ReportLine(texts::kInstallCannotCreateShortcutEn, (missing + "\\Kelvane (disquette A:).lnk").c_str()));
}

TEST_F(Shortcuts, EntriesBecomeLinksWithTheirTargetFolderAndArguments) {
  // Each line is split at "=" into the link's name and its command, and the command at its first
  // blanks. "Mon Kelvane Aide=Kelvane.exe  -a  -b" gives the target Kelvane.exe and the arguments
  // "-a  -b": the blanks before the arguments go, the two between them stay. Blanks at the end
  // alone give no arguments.
  struct Case {
    std::string line, file, target, arguments;
  } cases[] = {
      {"Kelvane=Kelvane.exe", "Kelvane.lnk", "Kelvane.exe", ""},
      {"Mon Kelvane Aide=Kelvane.exe  -a  -b", "Mon Kelvane Aide.lnk", "Kelvane.exe", "-a  -b"},
      {"Dossier=", "Dossier.lnk", "", ""},
      {"Espaces=Kelvane.exe   ", "Espaces.lnk", "Kelvane.exe", ""},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  // The two inserts put a line without "=" and an empty line between the first and second entries.
  // The entries after them must still become links.
  lines.insert(lines.begin() + 1, "no entry on this line");
  lines.insert(lines.begin() + 2, "");
  // The second section shows where reading stopped: it must come out whole once the list has been
  // worked through.
  OpenIni(Section(lines) + Section({"next"}));
  const std::string m = menu_.string(), i = install_.string();
  ASSERT_TRUE(CreateShortcutList(m.c_str(), i.c_str(), ini_));
  EXPECT_TRUE(english_.Items().empty());  // a success is not reported
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LinkInfo link = ReadLink((menu_ / c.file).string());
    ASSERT_TRUE(link.loaded);
    // For "Dossier=" the target is empty, so this is the install folder followed by a separator.
    std::string target = i + "\\" + c.target;
    if (c.target.empty()) {
      // The install folder followed by "\": the shell may keep or drop the separator.
      EXPECT_TRUE(link.path == target || link.path == i) << link.path;
    } else {
      EXPECT_EQ(link.path, target);
    }
    EXPECT_EQ(link.workingFolder, i);
    EXPECT_EQ(link.arguments, c.arguments);
    EXPECT_EQ(link.description, "Varnix");
  }
  // Only the entries made files.
  int count = 0;
  // The comparison adds one for each .lnk file. Six lines were listed and four are entries, so
  // four files are expected.
  for (const auto& e : fs::directory_iterator(menu_)) count += e.path().extension() == ".lnk";
  EXPECT_EQ(count, 4);
  TStringList next;
  ReadSectionIntoMemo(next, ini_);
  EXPECT_EQ(next.Items(), std::vector<std::string>{"next"});
}

TEST_F(Shortcuts, AnExistingLinkIsReplaced) {
  // The name is taken by a file that is no link. ReadLink succeeding below therefore shows that
  // its content was replaced.
  std::ofstream(menu_ / "Kelvane.lnk") << "not a link";
  const std::string m = menu_.string(), i = install_.string();
  std::string link = m + "\\Kelvane.lnk";
  EXPECT_TRUE(CreateShortcut(i.c_str(), (i + "\\Kelvane.exe").c_str(), link.c_str(), "-x", "Varnix"));
  LinkInfo info = ReadLink(link);
  ASSERT_TRUE(info.loaded);
  EXPECT_EQ(info.arguments, "-x");
}

TEST_F(Shortcuts, AMissingFolderFailsTheListAndTheRestIsPassedOver) {
  OpenIni(Section({"Kelvane=Kelvane.exe", "Second=Kelvane.exe", "Third=Kelvane.exe"}) + Section({"next"}));
  const std::string missing = (root_ / "no menu").string(), i = install_.string();
  // The first entry already fails, as its folder does not exist. One report is expected, not
  // three, and the rest of the section must still be consumed so that the next reader starts at
  // "next".
  EXPECT_FALSE(CreateShortcutList(missing.c_str(), i.c_str(), ini_));
  const std::string failed = missing + "\\Kelvane.lnk";
  EXPECT_EQ(english_.Items(),
            std::vector<std::string>{ReportLine(texts::kInstallCannotCreateShortcutEn, failed.c_str())});
  EXPECT_EQ(french_.Items(),
            std::vector<std::string>{ReportLine(texts::kInstallCannotCreateShortcutFr, failed.c_str())});
  TStringList next;
  ReadSectionIntoMemo(next, ini_);
  EXPECT_EQ(next.Items(), std::vector<std::string>{"next"});
}

TEST_F(Shortcuts, CreatedLinksAreDeletedByTheSameSection) {
  std::string section = Section({"Kelvane=Kelvane.exe", "Aide=Kelvane.exe -h"});
  // One copy of the section for each pass over it: the creation, the deletion that finds the links
  // and the deletion that no longer does.
  OpenIni(section + section + section);
  const std::string m = menu_.string(), i = install_.string();
  ASSERT_TRUE(CreateShortcutList(m.c_str(), i.c_str(), ini_));
  DeleteShortcutList(ini_, m.c_str());
  EXPECT_FALSE(fs::exists(menu_ / "Kelvane.lnk"));
  EXPECT_FALSE(fs::exists(menu_ / "Aide.lnk"));
  // Deleting a shortcut leaves the program it points to.
  EXPECT_TRUE(fs::exists(install_ / "Kelvane.exe"));
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{"- " + m + "\\Kelvane.lnk", "- " + m + "\\Aide.lnk"}));
  english_.Clear();
  // The links are already gone. Unlike the Send To shortcut, a missing one from a list is
  // reported, with one line for each entry.
  DeleteShortcutList(ini_, m.c_str());
  EXPECT_EQ(english_.Items(),
            (std::vector<std::string>{ReportLine(texts::kUninstallCannotDeleteEn, (m + "\\Kelvane.lnk").c_str()),
                                      ReportLine(texts::kUninstallCannotDeleteEn, (m + "\\Aide.lnk").c_str())}));
}

TEST(SpecialFolders, TheShellResolvesTheInstallersFolders) {
  // The numbers are shell folder identifiers. Three of them come back below: 38, 23 and 24 are
  // compared with what the installer's own default functions return.
  struct Case {
    int csidl;
  } cases[] = {{38}, {23}, {2}, {24}, {7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csidl);
    char buffer[300];
    ASSERT_TRUE(GetSpecialFolderPath(buffer, sizeof buffer, c.csidl));
    std::string path = buffer;
    // More than three characters means more than a bare root such as "C:\". The path must not end
    // in a separator, because callers append "\" and a name themselves.
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path[1], ':');
    EXPECT_NE(path.back(), '\\');
  }
  // A folder that lives only in the shell's namespace (the control panel) has no path.
  char buffer[300] = "x";
  EXPECT_FALSE(GetSpecialFolderPath(buffer, sizeof buffer, CSIDL_CONTROLS));
  // The defaults are the first folder that resolves.
  char expected[300], got[300];
  // Each default is compared with the shell's answer for its identifier, asked for just before, so
  // no fixed path is assumed.
  ASSERT_TRUE(GetSpecialFolderPath(expected, sizeof expected, 38));
  GetProgramFilesFolder(got, sizeof got);
  EXPECT_STREQ(got, expected);
  ASSERT_TRUE(GetSpecialFolderPath(expected, sizeof expected, 23));
  GetProgramsMenuFolder(got, sizeof got);
  EXPECT_STREQ(got, expected);
  ASSERT_TRUE(GetSpecialFolderPath(expected, sizeof expected, 24));
  GetStartupFolder(got, sizeof got);
  EXPECT_STREQ(got, expected);
}

}  // namespace
