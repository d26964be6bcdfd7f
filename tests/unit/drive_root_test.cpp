// Drives other than A: on the posix platform: every path on them is taken inside the drive root, never the machine's
// root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "sim/files.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kPosix = false;
#else
constexpr bool kPosix = true;
#endif

// Creates `path` through the file layer; true when it could.
bool Create(const std::string& path) {
  kv::FileHandle f(kv::FileCreate(path.c_str()));
  return f.IsOpen();
}

// Restores an environment variable when the test ends.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) value_ = v;
  }
  ~SavedVariable() {
    if (had_)
      sim::SetEnv(name_, value_);
    else
      sim::UnsetEnv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string value_;
};

TEST(DriveRoot, EveryDriveButTheMappedAIsTakenInsideTheRoot) {
  if (!kPosix) GTEST_SKIP() << "Windows has real drives";
  sim::TempFolder root;
  kv::SetDriveRoot(root.Path());
  struct Case {
    const char* folder;  // made first, on the same drive
    const char* path;
    const char* inside;  // where it lands, relative to the root
  } cases[] = {
      {"C:\\WINDOWS", "C:\\WINDOWS\\f.txt", "WINDOWS/f.txt"},
      {"c:", "c:\\kelvane.gz", "kelvane.gz"},
      {"d:/dossier", "d:/dossier/\xE9t\xE9.txt", "dossier/\xE9t\xE9.txt"},
      {"z:\\", "z:g.txt", "g.txt"},
      {"a:\\", "a:\\h.txt", "h.txt"},  // drive A: while no floppy folder is mapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kv::MakeFolder(c.folder);
    ASSERT_TRUE(Create(c.path));
    EXPECT_TRUE(fs::is_regular_file(fs::path(root.Path()) / c.inside));
    EXPECT_TRUE(kv::PathExists(c.path));
    EXPECT_TRUE(kv::RemoveFile(c.path));
    EXPECT_FALSE(fs::exists(fs::path(root.Path()) / c.inside));
  }
  kv::SetDriveRoot("");
}

TEST(DriveRoot, UnsetItIsThePrivateFolderOfTheUserInTheTemporaryFolder) {
  if (!kPosix) GTEST_SKIP() << "Windows has real drives";
  SavedVariable tmpdir("TMPDIR"), user("USER");
  sim::TempFolder tmp;
  sim::SetEnv("TMPDIR", tmp.Path());
  sim::SetEnv("USER", "marie");
  kv::SetDriveRoot("");
  fs::path own = fs::path(tmp.Path()) / "kelvane-marie";

  ASSERT_TRUE(Create("c:\\kelvane.gz"));
  EXPECT_TRUE(fs::is_regular_file(own / "kelvane.gz"));
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

  // A name taken by something that is not the user's folder (here a link to
  // another folder) is never used: a fresh private folder stands in.
  sim::SetEnv("USER", "paul");
  fs::path other = fs::path(tmp.Path()) / "elsewhere";
  fs::create_directory(other);
  fs::create_directory_symlink(other, fs::path(tmp.Path()) / "kelvane-paul");
  ASSERT_TRUE(Create("c:\\kelvane.gz"));
  EXPECT_FALSE(fs::exists(other / "kelvane.gz"));
  int standIns = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(tmp.Path())) {
    std::string name = e.path().filename().string();
    if (name.rfind("kelvane-paul-", 0) == 0 && fs::is_regular_file(e.path() / "kelvane.gz")) ++standIns;
  }
  EXPECT_EQ(standIns, 1);
}

}  // namespace
