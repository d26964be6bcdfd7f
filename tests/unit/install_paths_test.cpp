// The installer's folder guards: which folder texts it may write into and empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/paths.h"
#include "platform/environment.h"

using namespace console;
using namespace install;

namespace {

// The system's folders as the shell of a French Windows would name them.
const std::vector<std::string> kSystem = {
    "C:\\WINDOWS",
    "C:\\WINDOWS\\system32",
    "C:\\Program Files",
    "C:\\Program Files (x86)",
    "C:\\Users\\marie",
    "C:\\Users\\*",
    "C:\\Users\\marie\\Desktop",
    "C:\\Users\\marie\\Documents",
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu",
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
    "\\\\serveur\\partage\\profils\\*",
};

TEST(FolderGuards, ATableOfFolders) {
  struct Case {
    const char* folder;
    bool removable;    // IsRemovableFolder: absolute, below a root, no dot part
    bool aboveSystem;  // IsAboveSystemFolder with kSystem
  } cases[] = {
      // Empty, roots and drives.
      {"", false, true},  // no named part: the root of the current drive
      {"C:", false, true},
      {"C:\\", false, true},
      {"c:/", false, true},
      {"\\", false, true},
      {"/", false, true},
      {"D:\\", false, false},
      {"\\\\serveur\\partage", false, true},
      {"\\\\serveur\\partage\\", false, true},
      // Relative, dotted and device names.
      {"Kelvane", false, false},
      {"C:Kelvane", false, false},
      {".", false, true},
      {"..\\Kelvane", false, false},
      {"C:\\Program Files\\..\\WINDOWS", false, false},
      {"C:\\Kelvane\\. .", false, false},
      {"\\\\?\\C:\\WINDOWS", false, false},
      {"C:\\Kelvane\\*", false, false},
      {"C:\\Kelvane:flux", false, false},
      // The system's folders, and the folders that hold them.
      {"C:\\WINDOWS", true, true},
      {"c:\\windows", true, true},
      {"C:/Windows/", true, true},
      {"C:\\\\WINDOWS\\\\", true, true},
      {"C:\\WINDOWS.", true, true},
      {"C:\\WINDOWS \\", true, true},
      {"C:\\WINDOWS\\System32", true, true},
      {"C:\\Program Files", true, true},
      {"C:\\PROGRAM FILES (X86)", true, true},
      {"C:\\Users", true, true},
      {"C:\\Users\\marie", true, true},
      {"C:\\Users\\paul", true, true},  // another profile
      {"C:\\Users\\marie\\Desktop", true, true},
      {"C:\\Users\\marie\\Documents", true, true},
      {"C:\\ProgramData", true, true},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu", true, true},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true, true},
      {"\\\\serveur\\partage\\profils", true, true},
      {"\\\\serveur\\partage\\profils\\paul", true, true},
      // Folders of their own, below the system's.
      {"C:\\Program Files\\Kelvane", true, false},
      {"C:\\Program Files (x86)\\Kelvane", true, false},
      {"C:\\WINDOWS\\Kelvane", true, false},
      {"C:\\Users\\paul\\Kelvane", true, false},
      {"C:\\Users\\marie\\Desktop\\Kelvane", true, false},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Kelvane", true, false},
      {"C:\\Kelvane", true, false},
      {"C:\\WINDOWSX", true, false},
      {"D:\\WINDOWS", true, false},
      {"\\Kelvane", true, false},
      {"\\\\serveur\\partage\\Kelvane", true, false},
      {"\\\\serveur\\partage\\profils\\paul\\Kelvane", true, false},
      // Texts without a drive, as Wine would take them from its own root: a
      // leading "/" is no drive either.
      {"/windows", true, false},
      {"/windows/system32", true, false},
      {"/users/marie/Desktop", true, false},
      {"/Program Files", true, false},
      {"/Kelvane", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(IsRemovableFolder(c.folder), c.removable);
    EXPECT_EQ(IsAboveSystemFolder(c.folder, kSystem), c.aboveSystem);
    // A folder of its own is also one with a drive letter, made absolute on
    // it: every text without one is refused as relative.
    const std::string f = c.folder;
    bool own = c.removable && !c.aboveSystem && f.size() > 2 && f[1] == ':';
#ifndef _WIN32
    // This platform maps every drive into its one drive root, where
    // "D:\\WINDOWS" is "C:\\WINDOWS"; a path from the machine's own root is
    // a folder outside that drive root, absolute as it is.
    if (f == "D:\\WINDOWS") own = false;
    if (f[0] == '/') own = c.removable && !c.aboveSystem;
#endif
    EXPECT_EQ(IsOwnFolder(c.folder, kSystem), own);
    std::string normalized;
    EXPECT_EQ(OwnFolder(c.folder, kSystem, normalized), own);
    EXPECT_EQ(normalized.empty(), !own);
  }
}

TEST(FolderGuards, TheFolderUsedIsTheOneTheGuardSaw) {
  std::string folder;
#ifdef _WIN32
  // Made absolute once, on the drive of the text.
  ASSERT_TRUE(OwnFolder("C:/Kelvane/Programme/", kSystem, folder));
  EXPECT_EQ(folder, "C:\\Kelvane\\Programme");
  EXPECT_FALSE(OwnFolder("C:\\Kelvane\\..\\WINDOWS", kSystem, folder));
  EXPECT_EQ(folder, "");
#else
  // Made absolute once, inside the drive root of the run.
  ASSERT_TRUE(OwnFolder("c:\\Kelvane\\Programme\\", kSystem, folder));
  const std::string tail = "/Kelvane/Programme";
  ASSERT_GT(folder.size(), tail.size());
  EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
  EXPECT_EQ(folder[0], '/');
  ASSERT_TRUE(OwnFolder("/tmp//Kelvane/", {}, folder));
  EXPECT_EQ(folder, "/tmp/Kelvane");
#endif
}

TEST(FolderGuards, WithoutSystemFoldersOnlyTheShapeCounts) {
  EXPECT_TRUE(IsOwnFolder("C:\\WINDOWS", {}));
  EXPECT_FALSE(IsOwnFolder("C:\\", {}));
  EXPECT_FALSE(IsOwnFolder("", {}));
  // An empty entry protects nothing, and nothing is above it.
  EXPECT_TRUE(IsOwnFolder("C:\\Kelvane", {"", "\\"}));
}

TEST(FolderGuards, TheFoldersOfThisSystemAreNeverTheProgramsOwn) {
  const std::vector<std::string> system = SystemFolders();
  for (const std::string& folder : system) {
    if (folder.back() == '*') continue;
    SCOPED_TRACE(folder);
    EXPECT_FALSE(IsOwnFolder(folder.c_str(), system));
    EXPECT_FALSE(IsOwnFolder((folder + "\\").c_str(), system));
  }
  std::string windows, profile;
  if (kv::GetEnvironment("SystemRoot", windows) && !windows.empty()) {
    // A Windows system: its folder and the user's profile are among them, and so is every profile.
    ASSERT_TRUE(kv::GetEnvironment("USERPROFILE", profile));
    EXPECT_FALSE(IsOwnFolder(windows.c_str(), system));
    EXPECT_FALSE(IsOwnFolder(profile.c_str(), system));
    const std::string other = profile.substr(0, profile.find_last_of('\\')) + "\\quelqu'un d'autre";
    EXPECT_FALSE(IsOwnFolder(other.c_str(), system)) << other;
    EXPECT_TRUE(IsOwnFolder((windows + "\\Kelvane").c_str(), system));
    EXPECT_TRUE(IsOwnFolder((profile + "\\Kelvane").c_str(), system));
  }
}

TEST(FolderGuards, NamesInsideTheFolder) {
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {{"Kelvane.exe", true},   {"doc\\aide.txt", true}, {"", false},      {"..\\x", false},
               {"a\\..\\..\\x", false}, {"\\x", false},          {"C:x", false},   {"C:\\x", false},
               {"...", false},          {"a\\. .\\x", false},    {"a:flux", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsNameInsideFolder(c.name), c.inside);
  }
}

}  // namespace
