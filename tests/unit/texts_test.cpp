// The program's texts (texts/*.def, Windows-1252 bytes as octal escapes) against the same texts in plain
// letters (tests/texts/*.txt, UTF-8): the same names in both, and each text the same letters. A wrong
// escape, a text changed on one side only or a name given twice fails here, naming the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Named {
  const char* list;
  const char* name;
  const char* text;
};

// Every list of texts/, with the name of its file (adding a list: a line here and its .txt).
const Named kTexts[] = {
#define KV_TEXT(name, value) {"span", #name, value},
#include "texts/span.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"install", #name, value},
#include "texts/install.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"app", #name, value},
#include "texts/app.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"read", #name, value},
#include "texts/read.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"codec", #name, value},
#include "texts/codec.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"floppyimg", #name, value},
#include "texts/floppyimg.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"platform", #name, value},
#include "texts/platform.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"kvtool", #name, value},
#include "texts/kvtool.def"
#undef KV_TEXT
#define KV_TEXT(name, value) {"mkinstallini", #name, value},
#include "texts/mkinstallini.def"
#undef KV_TEXT
    {nullptr, nullptr, nullptr},
};

// Windows-1252 to UTF-8: 0x80-0x9F are the code page's own letters, 0xA0-0xFF are U+00A0-U+00FF.
std::string Utf8FromCp1252(const std::string& bytes) {
  static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    uint32_t u = c < 0x80 ? c : c < 0xA0 ? k80[c - 0x80] : c;
    if (u == 0) return "<byte " + std::to_string(c) + " has no letter in Windows-1252>";
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// A line "kName = text": the text as in a C string, \n \t \\ and \" for what a line cannot show plainly.
bool ParseLine(const std::string& line, std::string* name, std::string* text) {
  size_t eq = line.find(" = ");
  if (eq == std::string::npos) return false;
  *name = line.substr(0, eq);
  text->clear();
  for (size_t i = eq + 3; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    *text += c;
  }
  return true;
}

std::string g_folder;

TEST(Texts, EveryTextHasTheLettersOfItsPlainList) {
  std::map<std::string, std::map<std::string, std::string>> constants;
  std::set<std::string> names;
  for (const Named* t = kTexts; t->list; ++t) {
    EXPECT_TRUE(names.insert(t->name).second) << t->name << " is named twice";
    constants[t->list][t->name] = t->text;
  }
  for (const auto& [list, texts] : constants) {
    std::ifstream in(g_folder + "/" + list + ".txt", std::ios::binary);
    ASSERT_TRUE(in) << "no " << g_folder << "/" << list << ".txt";
    std::map<std::string, std::string> plain;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::string name, text;
      ASSERT_TRUE(ParseLine(line, &name, &text)) << list << ".txt: not \"kName = text\": " << line;
      EXPECT_TRUE(plain.emplace(name, text).second) << list << ".txt names " << name << " twice";
    }
    for (const auto& [name, bytes] : texts) {
      auto it = plain.find(name);
      if (it == plain.end()) {
        ADD_FAILURE() << list << ".txt lacks " << name << " = " << Utf8FromCp1252(bytes);
        continue;
      }
      EXPECT_EQ(Utf8FromCp1252(bytes), it->second) << list << ": " << name;
    }
    for (const auto& [name, text] : plain)
      EXPECT_TRUE(texts.count(name)) << list << ".txt has " << name << ", which texts/" << list << ".def lacks";
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: texts_test FOLDER-OF-THE-PLAIN-LISTS\n");
    return 2;
  }
  g_folder = argv[1];
  return RUN_ALL_TESTS();
}
