// The installer's path composition into fixed buffers and its guards.
#pragma once
#include <cstddef>
#include <string>

#include "install/reports.h"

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
