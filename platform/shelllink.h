// Shell shortcut files (".lnk") written through the shell's link object.
#pragma once

namespace kv {

// Saves a shortcut file at `linkPath` (replacing one of the same name) that
// starts `targetPath` in `workingFolder`, with `arguments` when not null, and
// `description`. Sets nothing else (no icon, hot key or show command). The
// link's folder must exist. COM is initialised and uninitialised around the
// call. True when the file was saved; always false where the shell has no
// link object (posix).
bool SaveShellLink(const char* workingFolder, const char* targetPath, const char* linkPath, const char* arguments,
                   const char* description);

}  // namespace kv
