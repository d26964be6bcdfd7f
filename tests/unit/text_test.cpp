// Names at the system's boundary: a name the 8-bit code page holds keeps its bytes, any other travels as UTF-8,
// a string joining both forms reads back whole, and every name comes back from its bytes unchanged.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <random>

#include "texts/platform.h"
#include "texts/span.h"

namespace {

// The program's own texts are compiled in Windows-1252: these bytes are what "é" and "€" are in them.
const std::string kE = "\xE9";
const std::string kEuro = "\x80";

struct NameCase {
  const wchar_t* name;
  std::string bytes;  // the program's string for the name
};

const NameCase kNames[] = {
    {L"lettre.txt", "lettre.txt"},
    {L"café.txt", "caf" + kE + ".txt"},
    {L"prix 5€.xls", "prix 5" + kEuro + ".xls"},
    {L"Ελληνικά.bin", u8"Ελληνικά.bin"},
    {L"Кириллица.doc", u8"Кириллица.doc"},
    {L"日本語のファイル.txt", u8"日本語のファイル.txt"},
    {L"photo 🐟.jpg", u8"photo 🐟.jpg"},
    // Bytes of the 8-bit code page that would read as UTF-8 ("Ã©" is C3 A9): the name goes as UTF-8.
    {L"Ã©t.txt", u8"Ã©t.txt"},
    // One character outside the code page sends the whole name to UTF-8, "é" included.
    {L"été Ω.txt", u8"été Ω.txt"},
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, TheNameHasItsFormAndReadsBack) {
  const NameCase& c = GetParam();
  EXPECT_EQ(kv::TextFromWide(c.name), c.bytes);
  EXPECT_EQ(kv::WideFromText(c.bytes), std::wstring(c.name));
}

INSTANTIATE_TEST_SUITE_P(Boundary, Names, ::testing::ValuesIn(kNames));

// A path made of a folder named in UTF-8 and the program's own text in the 8-bit code page.
TEST(Texts, AStringJoiningBothFormsReadsBackWhole) {
  std::string path = std::string("C:\\") + u8"Ελληνικά" + "\\D" + kE + "marrer\\" + u8"日本" + " " + kEuro;
  // (The expected texts are outside the checks, whose own texts are in the 8-bit code page.)
  const std::wstring wide = L"C:\\Ελληνικά\\Démarrer\\日本 €";
  const std::string utf8 = u8"C:\\Ελληνικά\\Démarrer\\日本 €";
  EXPECT_EQ(kv::WideFromText(path), wide);
  EXPECT_EQ(kv::Utf8FromText(path), utf8);
  // The program's texts, byte for byte as compiled, are the characters it means.
  EXPECT_EQ(kv::WideFromText(texts::kInsertAnotherDiskCaption), L"Insérer une autre disquette S.V.P.");
  EXPECT_EQ(kv::WideFromText(texts::kDriveWriteProtected), L"La disquette est protégée en écriture");
}

// Bytes that are not well-formed UTF-8 (cut sequences, overlong forms, surrogates) are code-page bytes.
TEST(Texts, MalformedUtf8IsReadInTheCodePage) {
  EXPECT_EQ(kv::WideFromText("\xC3"), L"Ã");
  EXPECT_EQ(kv::WideFromText("\xC0\xAF"), L"À¯");
  EXPECT_EQ(kv::WideFromText("\xE2\x82"), L"â‚");
  EXPECT_EQ(kv::WideFromText(std::string("\xED\xA0\x80", 3)), L"í\u00A0€");
  EXPECT_EQ(kv::WideFromText(""), L"");
  EXPECT_EQ(kv::TextFromWide(L""), "");
}

// Random names over the scripts a user may have: every one comes back from its bytes unchanged.
TEST(Texts, EveryNameReadsBackFromItsBytes) {
  const char32_t ranges[][2] = {{0x20, 0x7E},   {0xA0, 0xFF},     {0x152, 0x153},   {0x20AC, 0x20AC},   {0x391, 0x3C9},
                                {0x410, 0x44F}, {0x3041, 0x30FF}, {0x4E00, 0x4FFF}, {0x1F300, 0x1F64F}, {0xC0, 0xC3}};
  std::mt19937 rng(21);
  for (int run = 0; run < 2000; ++run) {
    std::wstring name;
    int length = 1 + static_cast<int>(rng() % 12);
    // Half the names keep to one range, so that code-page names come up often.
    int only = run % 2 ? static_cast<int>(rng() % 3) : -1;
    for (int i = 0; i < length; ++i) {
      const auto& r = ranges[only >= 0 ? only : static_cast<int>(rng() % 10)];
      char32_t c = r[0] + static_cast<char32_t>(rng() % (r[1] - r[0] + 1));
      if (sizeof(wchar_t) < 4 && c >= 0x10000) {
        c -= 0x10000;
        name += static_cast<wchar_t>(0xD800 + (c >> 10));
        name += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      } else {
        name += static_cast<wchar_t>(c);
      }
    }
    std::string bytes = kv::TextFromWide(name);
    ASSERT_EQ(kv::WideFromText(bytes), name) << "run " << run;
  }
}

// A long name on a FAT floppy is counted in UTF-16 units: a program string in the code page or in UTF-8, or both,
// measures what the floppy would store, the limit of 255 units included.
TEST(Texts, ANameIsMeasuredInUtf16Units) {
  struct Case {
    std::string text;
    std::u16string stored;  // what the floppy's long name holds
  } cases[] = {
      {"", u""},
      {"lettre.txt", u"lettre.txt"},
      {"caf" + kE + ".txt", u"café.txt"},
      {"prix 5" + kEuro + ".xls", u"prix 5€.xls"},
      {u8"Ελληνικά.bin", u"Ελληνικά.bin"},
      {u8"日本語のファイル.txt", u"日本語のファイル.txt"},
      {u8"photo 🐟.jpg", u"photo 🐟.jpg"},
      {u8"🐟🐠🐡", u"🐟🐠🐡"},
      {u8"été Ω " + kE, u"été Ω é"},  // both forms in one string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kv::Utf16Length(c.text), c.stored.size());
  }
  // At the limit: 255 units fit, 256 do not, however the characters are written.
  const std::string fish = u8"🐟";
  std::string twoUnits;
  for (int i = 0; i < 127; ++i) twoUnits += fish;
  EXPECT_EQ(kv::Utf16Length(twoUnits + "a"), kv::kLongNameMaxUnits);
  EXPECT_EQ(kv::Utf16Length(twoUnits + fish), kv::kLongNameMaxUnits + 1);
  EXPECT_EQ(kv::Utf16Length(std::string(255, '\xE9')), kv::kLongNameMaxUnits);
}

}  // namespace
