// The install.ini maker: UTF-8 lists turned into sections that the installer
// reads back line for line, and the lines it refuses.
#include <gtest/gtest.h>

#include "install/description.h"
#include "install_fixture.h"
#include "tools/mkinstallini/sections.h"

using namespace console;
using namespace install;

namespace {

using namespace installtest;
using mkinstallini::ConvertSection;
using mkinstallini::EncodeSection;

// A failed conversion is reported through a non-fatal check, with the line number and reason that
// ConvertSection gave, and the lines are returned all the same, so the caller's comparison still
// runs.
std::vector<std::string> Convert(const std::string& text, int section) {
  std::vector<std::string> lines;
  size_t bad = 0;
  std::string why;
  EXPECT_TRUE(ConvertSection(text, section, lines, bad, why)) << why << " at " << bad;
  return lines;
}

TEST(MakeInstallIni, ConvertsUtf8ListsToWindows1252Lines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"accents", "R\xC3\xA9pertoire \xC3\xA0 copier\n", {"R\xE9pertoire \xE0 copier"}},
      {"euro and quotes", "\xE2\x82\xAC \xE2\x80\x99\xC5\x93\n", {"\x80 \x92\x9C"}},
      {"byte order mark and CR LF", "\xEF\xBB\xBFun\r\ndeux\r\n", {"un", "deux"}},
      {"no final line feed", "a\nb", {"a", "b"}},
      {"empty lines kept", "a\n\nb\n", {"a", "", "b"}},
      {"empty file", "", {}},
      {"one empty line", "\n", {""}},
  };
  // The expected strings hold one byte per character: the UTF-8 pair C3 A9 becomes E9, and the
  // three bytes E2 82 AC become the single byte 80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(c.text, 1), c.lines);
  }
}

TEST(MakeInstallIni, RefusesLinesTheInstallerWouldSplitOrRefuse) {
  struct Case {
    const char* what;
    int section;
    std::string text;
    size_t line;
  } cases[] = {
      {"299 bytes", 1, "ok\n" + std::string(299, 'x') + "\n", 2},
      {"accents count in Windows-1252 bytes, not UTF-8 ones", 2, std::string(297, 'x') + "\xC3\xA9\xC3\xA9", 1},
      {"outside Windows-1252", 1, "\xE4\xB8\xAD\n", 1},
      {"broken UTF-8", 1, "\xC3\n", 1},
      {"overlong UTF-8", 1, "\xC0\xAF\n", 1},
      {"carriage return inside", 1, "a\rb\n", 1},
      {"NUL", 1, std::string("a\0b\n", 4), 1},
      {"file outside the install folder", 3, "Kelvane.exe\n..\\evil.dll\n", 2},
      {"absolute file name", 3, "C:\\Windows\\x.dll\n", 1},
      {"shortcut without =", 4, "Kelvane\n", 1},
      {"shortcut name walking up", 5, "ok=a.exe\n..\\..\\x=a.exe\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    size_t bad = 0;
    std::string why;
    EXPECT_FALSE(ConvertSection(c.text, c.section, lines, bad, why));
    EXPECT_EQ(bad, c.line);
    EXPECT_FALSE(why.empty());
  }
  // 298 bytes is the longest line read in one turn.
  EXPECT_EQ(Convert(std::string(296, 'x') + "\xC3\xA9\xC3\xA9\n", 1).size(), 1u);
}

class MakeInstallIniFile : public InstallTest {};

// The round trip covers the awkward shapes: an empty line between two others, a line of exactly
// 298 bytes, and a fifth section without lines. Each section is read from where the previous one
// ended, so a wrong count or length in one would shift all that follow.
TEST_F(MakeInstallIniFile, TheInstallerReadsBackWhatWasWritten) {
  std::vector<std::vector<std::string>> sections = {
      Convert("Bienvenue dans l'installation de Kelvane\n\n" + std::string(298, 'f') + "\n", 1),
      Convert("Welcome\n", 2),
      Convert("Kelvane.exe\ninstall.ini\nkelvane.chm\n", 3),
      Convert("Kelvane=Kelvane.exe\n", 4),
      Convert("", 5),
  };
  std::string bytes;
  for (const auto& s : sections) bytes += EncodeSection(s);
  WriteFile(root_ / "install.ini", bytes);
  TInstallIni ini;
  ASSERT_TRUE(ini.Open(P(root_ / "install.ini").c_str()));
  for (const auto& s : sections) {
    TStringList memo;
    ReadSectionIntoMemo(memo, ini);
    EXPECT_EQ(memo.Items(), s);
  }
  char rest[8];
  EXPECT_EQ(ini.ReadRaw(rest, sizeof rest), 0);  // nothing after the five sections
}

}  // namespace
