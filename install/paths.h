// The installer's path composition into fixed buffers and its guards.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "install/reports.h"

namespace install {

// A path in the installer's buffer size.
using InstallPath = char[kInstallPathSize];

// Writes the parts one after the other into `out`. False, with `out` left
// empty, when the whole would not fit: a path is never cut into another one.
bool ComposePath(InstallPath& out, const char* a, const char* b, const char* c = "", const char* d = "");
// The same parts joined without a size limit, for naming a refused path in a report.
std::string JoinText(const char* a, const char* b, const char* c = "", const char* d = "");

// True when `name` stays below the folder it is joined to: not empty, no
// drive, no leading separator, no "." or ".." part (nor a part made only of
// dots and spaces, which the system reads as one of those).
bool IsNameInsideFolder(const char* name);

// True when the uninstaller may empty `folder`: an absolute path (a drive and
// a separator, a leading separator, or a network share) naming at least one
// folder below the root (below the share), with no "." or ".." part. An
// empty text, a relative path and a bare drive or root are refused.
bool IsRemovableFolder(const char* folder);

// The folders of the system and of its users that the installer never
// installs into and the uninstaller never empties: the Windows and system
// folders, the program-files folders themselves, the profiles (an entry
// ending in "\\*" stands for every folder directly in it) and the shell's
// special folders (desktop, documents, Start menu roots and the like), as the
// shell and the environment name them. Empty where neither knows any.
std::vector<std::string> SystemFolders();

// True when `folder` is one of `systemFolders` or lies above one of them.
// Letter case, "/" for "\\", repeated and trailing separators and the dots
// and spaces that the system drops from the end of a name make no difference.
bool IsAboveSystemFolder(const char* folder, const std::vector<std::string>& systemFolders);

// True when the installer may write into `text` and the uninstaller empty
// it, with `folder` the one path that every later step uses: the text is
// made absolute once by the system (kv::AbsolutePath: on Windows it must
// begin with a drive letter, a text without one is refused as relative, "/x"
// and "\\x" included), without a trailing separator; that path must pass
// IsRemovableFolder and lie neither on nor above a system folder, also once
// the system has given it its full long name (no short 8.3 names). `folder`
// is empty when the result is false.
bool OwnFolder(const char* text, const std::vector<std::string>& systemFolders, std::string& folder);
// OwnFolder without the path.
bool IsOwnFolder(const char* folder, const std::vector<std::string>& systemFolders);

}  // namespace install
