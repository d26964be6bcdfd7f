// Version texts of the running executable: its own resource, and copies of it
// whose version resource was removed or replaced (run as child processes).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kelvane_version.h"
#include "test_paths.h"
#include "version/version.h"

namespace {

// ---- child mode: print the fields of TVersion into a file ------------------

const char kPrintSwitch[] = "--kv-print-version";

// The child half of the copy tests: it runs inside a copied executable, so TVersion reads that
// copy. Each field becomes one `key=value` line, the form RunCopy splits again. If the file can't
// be opened, the result 2 becomes the exit code and RunCopy finds no fields.
int PrintVersion(const char* outPath) {
  TVersion v;
  // Binary mode keeps the line ends as bare `\n`; RunCopy reads in binary too, so no `\r` sticks
  // to the end of a value.
  FILE* f = std::fopen(outPath, "wb");
  if (!f) return 2;
  std::fprintf(f, "Data=%s\n", v.Data.empty() ? "no" : "yes");
  std::fprintf(f, "BaseName=%s\n", v.BaseName.c_str());
  std::fprintf(f, "ProductVersion=%s\n", v.ProductVersion.c_str());
  std::fprintf(f, "FileVersion=%s\n", v.FileVersion.c_str());
  std::fprintf(f, "ProductName=%s\n", v.ProductName.c_str());
  std::fprintf(f, "FileDescription=%s\n", v.FileDescription.c_str());
  std::fprintf(f, "CompanyName=%s\n", v.CompanyName.c_str());
  std::fprintf(f, "LegalCopyright=%s\n", v.LegalCopyright.c_str());
  std::fprintf(f, "LegalTrademarks=%s\n", v.LegalTrademarks.c_str());
  std::fclose(f);
  return 0;
}

// ---- a version block built by hand, in the 32-bit layout -------------------

struct Node {
  std::string key;
  int type;               // 1 text, 0 binary
  std::string textValue;  // for type 1 leaves
  // Tells a leaf with an empty text from a node with no value: when true, Emit writes at least the
  // terminator and a length of 1; when false it writes neither.
  bool hasText = false;
  std::string binaryValue;  // for type 0
  std::vector<Node> children;
};

// Overwrites two bytes that must already exist in `b`, low byte first: 0x0409 is stored as 09 04.
// Bits above the lower 16 are dropped.
void PutWord(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Widens by adding a zero high byte, which is right for ASCII only. The two closing zeros are the
// wide terminator, so "TM" takes six bytes.
void AppendWide(std::string& b, const std::string& ascii) {
  for (char c : ascii) {
    b.push_back(c);
    b.push_back('\0');
  }
  b.append(2, '\0');
}
// Pads to a multiple of 4 counted from the start of the whole buffer, which is also where the root
// node starts.
void Align(std::string& b) {
  while (b.size() % 4) b.push_back('\0');
}

// Appends one node: three header words (total length, value length, type), the key, the value,
// then the children by recursion. Each node aligns its own start, so the padding between two
// siblings counts in the parent's length but not in that of the sibling before it.
void Emit(std::string& b, const Node& n) {
  Align(b);
  size_t start = b.size();
  // Room for the three header words. They are filled in last, since the total length is known only
  // once the children are written.
  b.append(6, '\0');
  AppendWide(b, n.key);
  // The value starts on a 4-byte boundary. For "Translation", 6 header bytes and 24 key bytes make
  // 30, padded to 32; its 4 value bytes then give a total length of 36.
  Align(b);
  unsigned valueLength = 0;
  if (n.type == 0 && !n.binaryValue.empty()) {
    b += n.binaryValue;
    valueLength = static_cast<unsigned>(n.binaryValue.size());
  } else if (n.type == 1 && n.hasText) {
    AppendWide(b, n.textValue);
    // A text's length counts characters with the terminator, whereas a binary value's counts
    // bytes: "TM" gives 3, not 6.
    valueLength = static_cast<unsigned>(n.textValue.size() + 1);
  }
  for (const Node& c : n.children) Emit(b, c);
  PutWord(b, start, static_cast<unsigned>(b.size() - start));
  PutWord(b, start + 2, valueLength);
  PutWord(b, start + 4, static_cast<unsigned>(n.type));
}

// Sets hasText even for an empty value, so the key is present with an empty string instead of
// having no value.
Node Text(const std::string& key, const std::string& value) {
  Node n{key, 1, value, true, {}, {}};
  return n;
}

// A whole VS_VERSION_INFO with one string block `lang` holding `texts`.
std::string VersionBlock(const std::string& lang, const std::vector<Node>& texts) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  // Major number in the high word, minor in the low one: 2.5. These numbers are the same for all
  // blocks, whatever the texts say.
  fixed.dwFileVersionMS = 0x00020005;
  fixed.dwProductVersionMS = 0x00020005;
  fixed.dwFileOS = VOS__WINDOWS32;
  fixed.dwFileType = VFT_APP;
  Node root{"VS_VERSION_INFO", 0, "", false, std::string(reinterpret_cast<const char*>(&fixed), sizeof fixed), {}};
  Node table{lang, 1, "", false, "", texts};
  Node sfi{"StringFileInfo", 1, "", false, "", {table}};
  // `lang` must be eight hex digits, language then code page: "040904E4" gives 0x0409 and 0x04E4
  // (1252). std::stoul throws on an empty string, so a case without a block must not come here.
  unsigned langId = static_cast<unsigned>(std::stoul(lang.substr(0, 4), nullptr, 16));
  unsigned cp = static_cast<unsigned>(std::stoul(lang.substr(4, 4), nullptr, 16));
  std::string translation;
  // The same pair as two little-endian words; "040904E4" becomes the bytes 09 04 E4 04.
  translation.push_back(static_cast<char>(langId & 0xFF));
  translation.push_back(static_cast<char>(langId >> 8));
  translation.push_back(static_cast<char>(cp & 0xFF));
  translation.push_back(static_cast<char>(cp >> 8));
  Node tr{"Translation", 0, "", false, translation, {}};
  Node vfi{"VarFileInfo", 1, "", false, "", {tr}};
  // Nodes hold their children by value, so both subtrees must be complete before they are copied
  // into the root.
  root.children = {sfi, vfi};
  std::string b;
  Emit(b, root);
  return b;
}

// ---- helpers of the parent side --------------------------------------------

// Copies the running test program to `name` in a temporary folder, drops all
// its resources and, when `block` is not empty, gives it that version block
// (resource 1, language `langId`).
std::string MakeCopy(const std::string& folder, const std::string& name, const std::string& block, WORD langId) {
  std::string copy = folder + "\\" + name;
  if (!CopyFileA(OwnPath().c_str(), copy.c_str(), FALSE)) return std::string();
  HANDLE h = BeginUpdateResourceA(copy.c_str(), TRUE);
  if (!h) return std::string();
  if (!block.empty() && !UpdateResourceA(h, RT_VERSION, MAKEINTRESOURCEA(1), langId, const_cast<char*>(block.data()),
                                         static_cast<DWORD>(block.size()))) {
    // TRUE discards the pending update and releases the handle; the FALSE below is what writes the
    // changes into the copy.
    EndUpdateResourceA(h, TRUE);
    return std::string();
  }
  if (!EndUpdateResourceA(h, FALSE)) return std::string();
  return copy;
}

// Runs `exe` in child mode and returns the fields it printed.
std::map<std::string, std::string> RunCopy(const std::string& exe) {
  std::map<std::string, std::string> fields;
  std::string out = exe + ".txt";
  // Removes an output left by an earlier run; otherwise a child that fails to start or write would
  // seem to have printed those old fields.
  DeleteFileA(out.c_str());
  std::string cmd = "\"" + exe + "\" " + kPrintSwitch + " \"" + out + "\"";
  // CreateProcessA takes the command line as a writable buffer, hence a vector with its own
  // terminator instead of c_str().
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return fields;
  // The child must have closed its file before it is read. The limit of 60 seconds keeps a stuck
  // child from blocking the tests forever.
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(out, std::ios::binary);
  std::string l;
  while (std::getline(in, l)) {
    // Splits at the first `=` only, so a value may itself contain one.
    size_t eq = l.find('=');
    if (eq != std::string::npos) fields[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return fields;
}

const WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

// ---- the program's own resource ---------------------------------------------

TEST(VersionReader, ReadsTheProgramsOwnFrenchBlock) {
  TVersion v;
  ASSERT_FALSE(v.Data.empty());
  EXPECT_EQ(v.ProductName, "Kelvane");
  // Both texts carry the one version of the build, as the fixed numbers do.
  EXPECT_EQ(v.ProductVersion, KV_PRODUCTVERSION_STR);
  EXPECT_EQ(v.FileVersion, KV_FILEVERSION_STR);
  EXPECT_EQ(v.FileDescription, "Compression multi-disquettes");
  EXPECT_EQ(v.CompanyName, "VARNIX");
  EXPECT_EQ(v.LegalTrademarks, "VARNIX");
  EXPECT_EQ(v.LegalCopyright, "");
  // Comes from the executable's file name, so renaming the test program breaks this line.
  EXPECT_EQ(v.BaseName, "version_reader_test");
  EXPECT_EQ(VersionCaption(v), std::string("Version=") + KV_FILEVERSION_STR);
}

TEST(VersionReader, OwnResourceHasTheFixedNumbersTypeAndTranslation) {
  // The resource is number 1 in French.
  EXPECT_NE(FindResourceExA(nullptr, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), kFrench), nullptr);
  TVersion v;
  ASSERT_FALSE(v.Data.empty());
  // VerQueryValueA hands out pointers into `v.Data`, so `v` must outlive their use.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(v.Data.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  ASSERT_GE(len, sizeof(VS_FIXEDFILEINFO));
  // The build's four numbers, two to a word.
  const DWORD file[4] = {KV_FILEVERSION_BIN}, product[4] = {KV_PRODUCTVERSION_BIN};
  // For 2 and 5 this gives 0x00020005.
  EXPECT_EQ(fixed->dwFileVersionMS, file[0] << 16 | file[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, file[2] << 16 | file[3]);
  EXPECT_EQ(fixed->dwProductVersionMS, product[0] << 16 | product[1]);
  EXPECT_EQ(fixed->dwProductVersionLS, product[2] << 16 | product[3]);
  // The texts are the same numbers.
  EXPECT_EQ(std::to_string(file[0]) + "." + std::to_string(file[1]) + "." + std::to_string(file[2]) + "." +
                std::to_string(file[3]),
            KV_FILEVERSION_STR);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // A flag counts only where the mask has its bit set.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
  WORD* translation = nullptr;
  ASSERT_TRUE(
      VerQueryValueA(v.Data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
  // One translation is two WORDs, 4 bytes, so both indexes below are valid.
  ASSERT_GE(len, 4u);
  EXPECT_EQ(translation[0], 0x040C);
  EXPECT_EQ(translation[1], 1252);
  // The keys that stay empty are there, empty.
  for (const char* key : {"\\StringFileInfo\\040C04E4\\InternalName", "\\StringFileInfo\\040C04E4\\OriginalFilename",
                          "\\StringFileInfo\\040C04E4\\Comments"}) {
    char* text = nullptr;
    // Success of the query is what tells an empty key from an absent one.
    ASSERT_TRUE(VerQueryValueA(v.Data.data(), key, reinterpret_cast<void**>(&text), &len)) << key;
    EXPECT_STREQ(text, "") << key;
  }
}

TEST(VersionReader, TwoObjectsAndACopyGiveTheSameTextsInTheirOwnStorage) {
  TVersion a;
  TVersion b;
  EXPECT_EQ(a.ProductName, b.ProductName);
  EXPECT_EQ(a.FileVersion, b.FileVersion);
  EXPECT_NE(a.Data.data(), b.Data.data());
  // A copy is a value of its own: it outlives the original, unchanged.
  TVersion* original = new TVersion();
  TVersion copy = *original;
  delete original;
  EXPECT_EQ(copy.FileVersion, a.FileVersion);
  EXPECT_EQ(copy.ProductName, a.ProductName);
  EXPECT_EQ(copy.Data, a.Data);
}

// ---- copies of the program with other resources -----------------------------

struct CopyCase {
  const char* what;
  const char* name;  // file name of the copy
  bool withBlock;
  WORD langId;
  const char* lang;
  std::vector<std::pair<std::string, std::string>> texts;
  // Only the fields listed here are compared; a case may leave out the others.
  std::map<std::string, std::string> expected;
};

TEST(VersionReader, CopiesWithOtherResources) {
  // Between them the cases pin down the fallbacks: without a French block the texts are empty even
  // when Data is not; a missing FileVersion takes ProductVersion; a missing or empty ProductName
  // takes the base name, cut at the first dot ("vide.nom.exe" gives "vide").
  const std::vector<CopyCase> cases = {
      {"no version resource, two dots in the name",
       "sans.version.exe",
       false,
       0,
       "",
       {},
       {{"Data", "no"},
        {"BaseName", "sans"},
        {"ProductName", "sans"},
        {"ProductVersion", ""},
        {"FileVersion", ""},
        {"FileDescription", ""},
        {"CompanyName", ""},
        {"LegalCopyright", ""},
        {"LegalTrademarks", ""}}},
      {"English block only",
       "anglais.exe",
       true,
       kEnglish,
       "040904E4",
       {{"ProductVersion", "2.5.0.0"},
        {"FileVersion", "2.5.0.1"},
        {"ProductName", "Other"},
        {"FileDescription", "Described"},
        {"CompanyName", "ACME"},
        {"LegalCopyright", "(c) ACME"},
        {"LegalTrademarks", "TM"}},
       {{"Data", "yes"},
        {"ProductName", "anglais"},
        {"ProductVersion", ""},
        {"FileVersion", ""},
        {"FileDescription", ""},
        {"CompanyName", ""},
        {"LegalCopyright", ""},
        {"LegalTrademarks", ""}}},
      {"French block without FileVersion",
       "sansfv.exe",
       true,
       kFrench,
       "040C04E4",
       {{"ProductVersion", "2.5.0.0"}, {"ProductName", "Autre"}},
       {{"ProductVersion", "2.5.0.0"}, {"FileVersion", "2.5.0.0"}, {"ProductName", "Autre"}, {"FileDescription", ""}}},
      {"French block with an empty ProductName",
       "vide.nom.exe",
       true,
       kFrench,
       "040C04E4",
       {{"ProductVersion", "3.0.0.0"}, {"FileVersion", "3.0.0.7"}, {"ProductName", ""}},
       {{"ProductName", "vide"}, {"BaseName", "vide"}, {"FileVersion", "3.0.0.7"}}},
      {"French block with all seven keys",
       "complet.exe",
       true,
       kFrench,
       "040C04E4",
       {{"ProductVersion", "4.1.0.0"},
        {"FileVersion", "4.1.2.3"},
        {"ProductName", "Produit"},
        {"FileDescription", "Une description"},
        {"CompanyName", "SOCIETE"},
        {"LegalCopyright", "Copyright 1999"},
        {"LegalTrademarks", "MARQUE"}},
       {{"ProductVersion", "4.1.0.0"},
        {"FileVersion", "4.1.2.3"},
        {"ProductName", "Produit"},
        {"FileDescription", "Une description"},
        {"CompanyName", "SOCIETE"},
        {"LegalCopyright", "Copyright 1999"},
        {"LegalTrademarks", "MARQUE"},
        {"BaseName", "complet"}}},
  };
  std::string folder = TempFolder("kv-version");
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string block;
    if (c.withBlock) {
      std::vector<Node> texts;
      for (const auto& t : c.texts) texts.push_back(Text(t.first, t.second));
      block = VersionBlock(c.lang, texts);
    }
    std::string copy = MakeCopy(folder, c.name, block, c.langId);
    ASSERT_FALSE(copy.empty()) << "could not make " << c.name << ": " << GetLastError();
    auto fields = RunCopy(copy);
    ASSERT_FALSE(fields.empty()) << "the copy printed nothing";
    for (const auto& e : c.expected) EXPECT_EQ(fields[e.first], e.second) << e.first;
    DeleteFileA(copy.c_str());
    DeleteFileA((copy + ".txt").c_str());
  }
  // Succeeds only on an empty folder, which is why each case deletes its copy and the output file.
  RemoveDirectoryA(folder.c_str());
}

TEST(VersionReader, BaseNameRule) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\Program Files\\Kelvane\\kelvane.exe", "kelvane"},
      {"C:\\dossier\\nom.mot.exe", "nom"},
      {"C:\\dossier.ext\\programme", "programme"},
      {"/usr/local/bin/outil.exe", "outil"},
      {"dir\\sub/x.exe", "sub/x"},  // the last backslash wins over a later slash
      {"seul", "seul"},
      {"", ""},
      {"C:\\fin\\", ""},
  };
  for (const auto& c : cases) {
    char out[64];
    // Leaves no zero byte in the buffer, so the comparison holds only if VersionBaseName writes
    // the terminator itself, even for an empty path.
    std::memset(out, 'x', sizeof out);
    VersionBaseName(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.base) << c.path;
  }
  // Four bytes hold three characters and the terminator, so "longname" is cut to "lon".
  char tiny[4];
  VersionBaseName("C:\\longname.exe", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "lon");
}

int main(int argc, char** argv) {
  // Has to come before the tests start: a copy launched by RunCopy must print and exit, or it
  // would run the whole suite and launch copies in turn.
  if (argc == 3 && std::strcmp(argv[1], kPrintSwitch) == 0) return PrintVersion(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
