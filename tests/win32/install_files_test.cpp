// Files in use and read-only files during the installation and the
// uninstallation, with the system's own sharing and attribute rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "install/description.h"
#include "install/procedures.h"
#include "install/reports.h"
#include "install_test_support.h"

using namespace console;
using namespace install;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, without line-end translation. A file that
// cannot be opened reads as an empty string, so a comparison with the expected text then fails.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A file held open as a running program holds its executable: no writing, no deleting.
class HeldOpen {
 public:
  // Sharing for reading alone refuses any later open for writing or deletion until the handle is
  // closed. OPEN_EXISTING makes a missing file fail instead of creating it, which is why the tests
  // check Ok() before going on.
  explicit HeldOpen(const fs::path& p)
      : h_(CreateFileA(p.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Each test gets its own tree below the temp folder, with "dist" as the source and "Kelvane" as
// the target. Both report consoles are bound to plain lists, so the tests compare reports as lines
// of text without a window.
class InstallFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kvfiles" + std::to_string(rd() % 100000000u));
    dist_ = root_ / "dist";
    install_ = root_ / "Kelvane";
    fs::create_directories(dist_);
    fs::create_directories(install_);
    // Kept before the move: install.ini is opened by its bare name, so the process must stand in
    // dist_ during the test and leave it before the tree is removed.
    saved_ = fs::current_path();
    fs::current_path(dist_);
    ConsoleOut.Bind(&french_);
    ConsoleEnglish.Bind(&english_);
  }
  void TearDown() override {
    // The lists are members of the fixture and die with it, so the global consoles let go of them
    // first.
    ConsoleOut.Bind(nullptr);
    ConsoleEnglish.Bind(nullptr);
    fs::current_path(saved_);
    // A read-only attribute set by a test could keep a file from being deleted, so every entry
    // goes back to normal before the tree is removed.
    for (const auto& e : fs::recursive_directory_iterator(root_))
      SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Compares whole lines, not parts of them: an expected line has to be built complete, with its
  // name and its result.
  bool Has(const std::string& line) const {
    for (const std::string& l : english_.Items())
      if (l == line) return true;
    return false;
  }
  fs::path root_, dist_, install_, saved_;
  TStringList french_, english_;
};

TEST_F(InstallFiles, AnEarlierInstallationIsOverwrittenUnlessAFileIsInUse) {
  for (const char* f : {"Kelvane.exe", "b.txt", "c.txt"}) {
    std::ofstream(dist_ / f) << "new " << f;
    // The old text is longer on purpose. A copy that wrote over it without cutting the file would
    // leave the old tail, and the comparison of the contents would fail.
    std::ofstream(install_ / f) << "old, and longer than the new one " << f;
  }
  // The same list stands twice because CopyFileList is called twice on this one reader, and each
  // call takes the next section.
  std::ofstream(dist_ / "install.ini", std::ios::binary)
      << Section({"Kelvane.exe", "b.txt", "c.txt"}) << Section({"Kelvane.exe", "b.txt", "c.txt"});
  TInstallIni ini;
  ASSERT_TRUE(ini.Open("install.ini"));
  const std::string folder = install_.string();
  EXPECT_TRUE(CopyFileList(folder.c_str(), ini));
  for (const char* f : {"Kelvane.exe", "b.txt", "c.txt"}) EXPECT_EQ(ReadAll(install_ / f), std::string("new ") + f);

  // The program still runs: its file cannot be written.
  english_.Clear();
  HeldOpen running(install_ / "b.txt");
  ASSERT_TRUE(running.Ok());
  EXPECT_FALSE(CopyFileList(folder.c_str(), ini));
  const std::string ok = ReportLine(texts::kInstallCopyOkEn);
  EXPECT_TRUE(Has(ReportLine(texts::kInstallCopyingEn, "Kelvane.exe") + ok));
  EXPECT_TRUE(Has(ReportLine(texts::kInstallCopyingEn, "b.txt") +
                  ReportLine(texts::kInstallCannotWriteEn, (folder + "\\b.txt").c_str())));
  EXPECT_TRUE(Has(ReportLine(texts::kInstallCopyFailedEn)));
  // c.txt comes after the refused b.txt in the list, so no success may be reported for it.
  EXPECT_FALSE(Has(ReportLine(texts::kInstallCopyingEn, "c.txt") + ok));
}

TEST_F(InstallFiles, FilesThatCannotBeDeletedKeepTheFolder) {
  for (const char* f : {"Kelvane.exe", "install.ini", "lecture.txt", "cache.dat", "systeme.dat"})
    std::ofstream(install_ / f) << f;
  SetFileAttributesA((install_ / "lecture.txt").string().c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA((install_ / "cache.dat").string().c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((install_ / "systeme.dat").string().c_str(), FILE_ATTRIBUTE_SYSTEM);
  const std::string folder = install_.string();
  {
    // The uninstaller started from the install folder itself: its executable is in use.
    HeldOpen running(install_ / "Kelvane.exe");
    // Without the hold the executable could be deleted, and the checks below would prove nothing.
    ASSERT_TRUE(running.Ok());
    EXPECT_FALSE(
        DeleteFolderFiles(folder.c_str(), {"Kelvane.exe", "install.ini", "lecture.txt", "cache.dat", "systeme.dat"}));
  }
  EXPECT_TRUE(Has(ReportLine(texts::kUninstallCannotDeleteEn, (folder + "\\Kelvane.exe").c_str())));
  EXPECT_TRUE(Has("- " + folder + "\\install.ini"));
  // A read-only file is taken, and the system refuses to delete it.
  EXPECT_TRUE(Has(ReportLine(texts::kUninstallCannotDeleteEn, (folder + "\\lecture.txt").c_str())));
  EXPECT_EQ(french_.Items().size(), english_.Items().size());
  // Hidden and system files are not taken, even when listed: they are said to stay.
  EXPECT_TRUE(Has(ReportLine(texts::kUninstallKeptHiddenEn, (folder + "\\cache.dat").c_str())));
  EXPECT_TRUE(Has(ReportLine(texts::kUninstallKeptHiddenEn, (folder + "\\systeme.dat").c_str())));
  // Five listed files give five lines: two refusals (Kelvane.exe, lecture.txt), one deletion
  // (install.ini) and two files said to stay (cache.dat, systeme.dat).
  EXPECT_EQ(english_.Items().size(), 5u);
  EXPECT_TRUE(fs::exists(install_ / "cache.dat"));
  EXPECT_TRUE(fs::exists(install_ / "systeme.dat"));
  EXPECT_TRUE(fs::exists(install_));
}

}  // namespace
