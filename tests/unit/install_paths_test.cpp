// The installer's folder guards: which folder texts it may write into and empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/paths.h"
#include "platform/environment.h"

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(IsRemovableFolder(c.folder), c.removable);
    EXPECT_EQ(IsAboveSystemFolder(c.folder, kSystem), c.aboveSystem);
    EXPECT_EQ(IsOwnFolder(c.folder, kSystem), c.removable && !c.aboveSystem);
  }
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
