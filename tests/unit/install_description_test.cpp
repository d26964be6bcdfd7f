// The installer's description file (section reading), its file copy and its report pair.
#include <gtest/gtest.h>

#include "install/copy.h"
#include "install/description.h"
#include "install/reports.h"
#include "install_fixture.h"

using namespace console;
using namespace install;

namespace {

using namespace installtest;

class Description : public InstallTest {
 protected:
  // Writes the bytes as install.ini and opens it.
  void Open(const std::string& bytes) {
    path_ = root_ / "install.ini";
    WriteFile(path_, bytes);
    ASSERT_TRUE(ini_.Open(P(path_).c_str()));
  }
  std::vector<std::string> ReadMemo() {
    TStringList memo;
    memo.Add("left over");
    ReadSectionIntoMemo(memo, ini_);
    return memo.Items();
  }
  fs::path path_;
  TInstallIni ini_;
};

TEST_F(Description, ReadsSectionsInOrderKeepingCarriageReturns) {
  Open(Section({"Bonjour \xE9t\xE9", "", "ligne\r"}) + Section({}) + Section({"one", "two"}) + Section({"x"}) +
       Section({"y"}));
  EXPECT_EQ(ReadMemo(), (std::vector<std::string>{"Bonjour \xE9t\xE9", "", "ligne\r"}));
  // A count of 0 clears the memo and adds nothing; the next count follows at once.
  EXPECT_EQ(ReadMemo(), std::vector<std::string>{});
  EXPECT_EQ(ReadMemo(), (std::vector<std::string>{"one", "two"}));
  SkipSection(ini_);
  EXPECT_EQ(ReadMemo(), std::vector<std::string>{"y"});
  // After the last section every further section counts as empty.
  EXPECT_EQ(ReadMemo(), std::vector<std::string>{});
  EXPECT_TRUE(ini_.AtEnd());
}

TEST_F(Description, CountsThatDoNotMatchTheLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> first, second;
  } cases[] = {
      {"count beyond the file", Section({"a", "b"}, 1000), {"a", "b"}, {}},
      {"negative count", Section({}, -3) + Section({"c"}), {}, {"c"}},
      {"count cut short", std::string("\x02\x00", 2), {}, {}},
      {"no file content", "", {}, {}},
      // The lines beyond the count are read as the next count ("b\nc\n"), far beyond the file.
      {"count smaller than lines", Section({"a", "b", "c"}, 1), {"a"}, {}},
      // The last line without its line feed loses its last byte all the same.
      {"last line without line feed", Section({"a"}, 2) + "xyz", {"a", "xy"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ini_.Close();
    Open(c.bytes);
    EXPECT_EQ(ReadMemo(), c.first);
    EXPECT_EQ(ReadMemo(), c.second);
  }
}

TEST_F(Description, LongLinesAreReadInTurnsOf299Bytes) {
  struct Case {
    size_t length;               // text bytes before the line feed
    std::vector<size_t> pieces;  // lengths of the memo lines the turns give
  } cases[] = {
      {297, {297}},
      {298, {298}},          // 298 + line feed = 299 bytes: one turn
      {299, {298, 0}},       // the 299th byte is lost, the lone line feed makes an empty line
      {600, {298, 298, 2}},  // 299 + 299 + (2 bytes and the line feed)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ini_.Close();
    std::string text(c.length, 'k');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    // Each piece uses up one of the section's turns; the next section follows.
    Open(Section({text}, static_cast<int32_t>(c.pieces.size())) + Section({"next"}));
    std::vector<std::string> lines = ReadMemo();
    ASSERT_EQ(lines.size(), c.pieces.size());
    size_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), c.pieces[i]);
      EXPECT_EQ(lines[i], text.substr(offset, c.pieces[i]));
      offset += 299;
    }
    EXPECT_EQ(ReadMemo(), std::vector<std::string>{"next"});
  }
}

TEST_F(Description, MissingFileDoesNotOpen) {
  TInstallIni ini;
  EXPECT_FALSE(ini.Open(P(root_ / "absent.ini").c_str()));
  EXPECT_FALSE(ini.IsOpen());
}

class Copy : public InstallTest {};

TEST_F(Copy, CopiesEveryByteWhateverTheSize) {
  std::mt19937 gen(7);
  for (size_t size :
       {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769), size_t(65536), size_t(100000)}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(gen());
    fs::path src = root_ / "src.bin", dst = root_ / "dst.bin";
    WriteFile(src, bytes);
    WriteFile(dst, std::string(200000, 'x'));  // an existing longer file is truncated
    EXPECT_TRUE(CopyOneFile(P(src).c_str(), P(dst).c_str()));
    EXPECT_EQ(ReadFile(dst), bytes);
  }
  EXPECT_TRUE(french_.Items().empty());  // success reports nothing
  EXPECT_TRUE(english_.Items().empty());
}

TEST_F(Copy, ReportsAFailureToOpenInBothLanguages) {
  fs::path src = root_ / "missing.exe", dst = root_ / "copy.exe";
  EXPECT_FALSE(CopyOneFile(P(src).c_str(), P(dst).c_str()));
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_EQ(french_.Items(), std::vector<std::string>{ReportLine(texts::kInstallCannotReadFr, P(src).c_str())});
  EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kInstallCannotReadEn, P(src).c_str())});

  french_.Clear();
  english_.Clear();
  WriteFile(src, "data");
  fs::path bad = root_ / "no such folder" / "copy.exe";
  EXPECT_FALSE(CopyOneFile(P(src).c_str(), P(bad).c_str()));
  EXPECT_EQ(french_.Items(), std::vector<std::string>{ReportLine(texts::kInstallCannotWriteFr, P(bad).c_str())});
  EXPECT_EQ(english_.Items(), std::vector<std::string>{ReportLine(texts::kInstallCannotWriteEn, P(bad).c_str())});
}

TEST_F(Copy, ReportsMadeBeforeTheSinksAreBoundAreLost) {
  ConsoleOut.Bind(nullptr);
  ConsoleEnglish.Bind(nullptr);
  EXPECT_FALSE(CopyOneFile(P(root_ / "missing").c_str(), P(root_ / "x").c_str()));
  ConsoleOut.Bind(&french_);
  ConsoleEnglish.Bind(&english_);
  EXPECT_TRUE(french_.Items().empty());
  EXPECT_TRUE(english_.Items().empty());
}

TEST_F(Copy, ReportPairSendsEachLanguageToItsMemo) {
  ReportPlain(texts::kInstallCopyingFr, texts::kInstallCopyingEn, "a.txt");
  ReportColor(kColorGreen, texts::kInstallCopyOkFr, texts::kInstallCopyOkEn);
  ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, "b");
  EXPECT_EQ(french_.Items(), (std::vector<std::string>{
                                 ReportLine(texts::kInstallCopyingFr, "a.txt") + ReportLine(texts::kInstallCopyOkFr),
                                 ReportLine(texts::kUninstallCannotDeleteFr, "b")}));
  EXPECT_EQ(english_.Items(), (std::vector<std::string>{
                                  ReportLine(texts::kInstallCopyingEn, "a.txt") + ReportLine(texts::kInstallCopyOkEn),
                                  ReportLine(texts::kUninstallCannotDeleteEn, "b")}));
}

}  // namespace
