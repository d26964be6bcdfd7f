// kvtool's work folder: where the work archive goes when the environment names no temporary folder.
#pragma once
#include <string>

namespace kvtool {

// Makes sure the work archive has a folder of this user's: on Linux, where
// TEMP and TMP are usually unset, TEMP is set to the user's private folder
// that also stands for the drives other than A: ($TMPDIR/kelvane-$USER), so
// that the archive never lands in a folder shared with other users nor at
// the machine's root. On Windows TEMP is the user's already. False, and why
// in `problem`, when no such folder can be had.
bool UseWorkFolder(std::string& problem);

}  // namespace kvtool
