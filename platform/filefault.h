// Test hook for the faults of a medium: writes it drops, reads and writes that fail part way, a close that fails.
#pragma once
#include <functional>
#include <string>

namespace kv {

// The file calls a fault hook sees.
// kCreate (a creation for writing) and kRemove are calls on a path: their fd is -1.
enum class FileCallKind { kRead, kWrite, kFlush, kClose, kCreate, kRemove };

struct FileCall {
  FileCallKind kind;
  int fd;
  // The path the file was opened with, as the program gave it (for example
  // "a:\lettre.txt.gz.2"); empty for a file opened while no hook was set.
  std::string path;
  unsigned count;  // bytes asked for (reads and writes)
};

// Returned by a hook to let the call happen as usual.
constexpr int kFileGoOn = -1000;

// Test hook: while set, FileRead, FileWrite, FileFlush (platform/medium.h),
// the medium reader's reads, FileClose, the creations of a file for writing
// and RemoveFile ask it first. kFileGoOn lets the
// call happen; any other value is what the call returns at once, without
// touching the file: -1 a failure (errno is then what the hook set, else EIO), a count a call that
// seemed to work (a write that returns its count though nothing was stored
// is a write the medium dropped). A hook may also end the process, as a kill
// in the middle of the work would. Tests set it; the program never does.
using FileFaultHook = std::function<int(const FileCall&)>;
void SetFileFaultHook(FileFaultHook hook);

}  // namespace kv
