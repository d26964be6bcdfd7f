// Files named in any script go through the file layer, the folder search, the registry and the floppy flows:
// Greek, Cyrillic, Japanese and emoji names (in UTF-8), and a Windows-1252 name that keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/span_rig.h"

using namespace codec;
using namespace console;
using namespace span;

#ifdef _WIN32
#include <process.h>
#define KV_PID _getpid()
#else
#include <unistd.h>

#define KV_PID getpid()
#endif

using kvtest::SpanRig;

namespace {

struct Name {
  const char* what;
  const wchar_t* wide;  // the name as the system has it
};

const Name kNames[] = {
    {"greek", L"Ελληνικά.bin"}, {"cyrillic", L"Кириллица.doc"},    {"japanese", L"日本語のファイル.txt"},
    {"emoji", L"photo 🐟🎉.jpg"}, {"cp1252", L"Répertoire été.txt"},
};

class AnyName : public ::testing::TestWithParam<Name> {
 protected:
  // The program's string for the name (UTF-8, or the 8-bit code page for the Windows-1252 one).
  std::string name_ = kv::TextFromWide(GetParam().wide);
};

// A name in a folder, joined byte for byte (std::filesystem would convert the name's bytes on Windows).
std::string Join(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

// The file's path as the system names it: UTF-16 on Windows; on posix, where names are bytes, the program's own.
std::filesystem::path SystemPath(const std::string& folder, const std::wstring& name) {
#ifdef _WIN32
  return std::filesystem::path(kv::WideFromText(folder)) / std::filesystem::path(name);
#else
  return std::filesystem::path(folder) / std::filesystem::path(kv::TextFromWide(name));
#endif
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  kv::FileHandle f(kv::FileCreate(path.c_str()));
  return f.IsOpen() &&
         kv::FileWrite(f.Get(), bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
}

std::string ReadWhole(const std::string& path) {
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  std::string bytes;
  if (!f.IsOpen()) return "<cannot open>";
  char buffer[4096];
  int n;
  while ((n = kv::FileRead(f.Get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// The file the layer makes has the name the user sees, and every call of the layer reaches it by that name.
TEST_P(AnyName, TheFileLayerAndTheSearchCarryTheName) {
  sim::TempFolder tmp;
  const std::string folder = tmp.Path();
  const std::string path = Join(folder, name_);
  ASSERT_TRUE(WriteWhole(path, "contenu"));
  EXPECT_TRUE(std::filesystem::exists(SystemPath(folder, GetParam().wide)));
  EXPECT_TRUE(kv::PathExists(path.c_str()));
  EXPECT_FALSE(kv::IsDirectory(path.c_str()));
  EXPECT_EQ(ReadWhole(path), "contenu");
  std::vector<std::string> found;
  ASSERT_TRUE(kv::FindAllMatches(Join(folder, "*").c_str(), 0, found));
  EXPECT_EQ(found, std::vector<std::string>{name_});
  EXPECT_EQ(kv::LongPathName(path.c_str()), path);

  const std::string renamed = Join(folder, "copie " + name_);
  EXPECT_TRUE(kv::RenameReplacing(path.c_str(), renamed.c_str()));
  EXPECT_FALSE(kv::PathExists(path.c_str()));
  EXPECT_EQ(ReadWhole(renamed), "contenu");
  EXPECT_TRUE(kv::RemoveFile(renamed.c_str()));

  const std::string sub = Join(folder, name_ + ".d");
  EXPECT_TRUE(kv::MakeFolder(sub.c_str()));
  EXPECT_TRUE(kv::IsDirectory(sub.c_str()));
  EXPECT_TRUE(kv::RemoveFolder(sub.c_str()));
  EXPECT_FALSE(kv::PathExists(sub.c_str()));
}

// Written over floppies and read back from drive A:: the pieces carry the name, the file comes back whole.
TEST_P(AnyName, AFileOfThatNameIsWrittenAndReadBack) {
  SpanRig rig;
  const std::string source = Join(rig.sources, name_);
  const std::string bytes = sim::MakeBytes(2000000, 7, false);
  ASSERT_TRUE(WriteWhole(source, bytes));
  int first = rig.InsertBlank();
  rig.Drop({source});
  EXPECT_NE(rig.AllText().find(" ok"), std::string::npos) << rig.AllText();
  EXPECT_TRUE(std::filesystem::exists(SystemPath(rig.shelf.Folder(first), std::wstring(GetParam().wide) + L".gz.1")));
  // The user puts each floppy in when asked (by its number: the set's names
  // are the program's, whatever the test's own path helpers make of them).
  std::vector<int> floppies{first};
  for (int blank : rig.user.Blanks()) floppies.push_back(blank);
  ASSERT_GE(floppies.size(), 2u);
  int box = static_cast<int>(rig.user.Boxes().size());
  for (size_t k = 1; k < floppies.size(); ++k)
    rig.user.At(box + static_cast<int>(k), kv::kIdOk, [&rig, &floppies, k] { rig.shelf.Insert(floppies[k]); });
  rig.shelf.Insert(first);
  rig.memo.Clear();
  rig.ReadButton();
  EXPECT_TRUE(ReadWhole(Join(rig.dest, name_)) == bytes) << rig.AllText();
}

// A destination folder of that name is kept in the registry and read back as it was written.
TEST_P(AnyName, TheRegistryKeepsTheName) {
  const std::string base = "Software\\KelvaneUnicodeTest" + std::to_string(static_cast<int>(KV_PID));
  const std::string folder = "C:\\" + name_;
  {
    kv::RegKey key;
    ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, (base + "\\" + name_).c_str(), true));
    EXPECT_TRUE(key.WriteString("Dossier", folder.c_str()));
  }
  kv::RegKey parent;
  ASSERT_TRUE(parent.Open(kv::RegRoot::kCurrentUser, base.c_str(), false));
  std::vector<std::string> subKeys;
  EXPECT_TRUE(parent.SubKeyNames(subKeys));
  EXPECT_EQ(subKeys, std::vector<std::string>{name_});
  kv::RegKey key;
  ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, (base + "\\" + name_).c_str(), false));
  std::string value;
  EXPECT_TRUE(key.ReadString("Dossier", value));
  EXPECT_EQ(value, folder);
  key.Close();
  parent.Close();
  EXPECT_TRUE(kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, base.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, AnyName, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<Name>& p) { return std::string(p.param.what); });

}  // namespace
