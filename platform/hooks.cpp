// Storage of the test hooks: scripted message-box answers, the free space of drive A:, its folder and the
// drive root, the medium's faults, the floppy's own problems, and the registry and process start faults.
#include <cerrno>
#include <map>

#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"

namespace kv {

namespace {
// Each hook lives in a static local, built on first use, so that a setter works whatever the order
// in which files are initialised.
FreeSpaceHook& FreeHook() {
  static FreeSpaceHook hook;
  return hook;
}
MessageBoxHook& BoxHook() {
  static MessageBoxHook hook;
  return hook;
}
DriveAHook& DriveHook() {
  static DriveAHook hook;
  return hook;
}
std::string& DriveRoot() {
  static std::string folder;
  return folder;
}
FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}
// Paths of the files opened while the fault hook is set, by descriptor.
std::map<int, std::string>& OpenPaths() {
  static std::map<int, std::string> paths;
  return paths;
}
}  // namespace

void SetFreeSpaceHook(FreeSpaceHook hook) { FreeHook() = std::move(hook); }
void SetMessageBoxHook(MessageBoxHook hook) { BoxHook() = std::move(hook); }
void SetDriveAHook(DriveAHook hook) { DriveHook() = std::move(hook); }
void SetDriveRoot(const std::string& folder) { DriveRoot() = folder; }
void SetFileFaultHook(FileFaultHook hook) {
  FaultHook() = std::move(hook);
  // Descriptor numbers are reused, so paths kept after the hook is gone could be reported for
  // other files once a new hook is set.
  if (!FaultHook()) OpenPaths().clear();
}

namespace detail {
const FreeSpaceHook& CurrentFreeSpaceHook() { return FreeHook(); }
const MessageBoxHook& CurrentMessageBoxHook() { return BoxHook(); }
// With the hook giving "/tmp/f" and '/' as separator, "a:\x.txt" becomes "/tmp/f/x.txt".
// Separators further inside the path stay as written.
std::string MapDriveA(const char* path, char separator) {
  if (!path) return std::string();
  if (!DriveHook() || !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return path;
  std::string mapped = DriveHook()();
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  // An empty folder gets no separator, since a leading one would turn the result into a path from
  // the root.
  if (!mapped.empty() && mapped.back() != '\\' && mapped.back() != '/') mapped += separator;
  mapped += rest;
  return mapped;
}
bool DriveAMapped() { return static_cast<bool>(DriveHook()); }
const std::string& DriveRootSet() { return DriveRoot(); }
int FileFault(FileCallKind kind, int fd, unsigned count) {
  if (!FaultHook()) return kFileGoOn;
  auto it = OpenPaths().find(fd);
  // Cleared first, so that a non-zero value afterwards is known to come from the hook and not from
  // an earlier call.
  errno = 0;
  int answer = FaultHook()(FileCall{kind, fd, it == OpenPaths().end() ? std::string() : it->second, count});
  if (answer == -1 && errno == 0) errno = EIO;
  return answer;
}
// A failed open (-1) is not recorded. A reused descriptor number simply takes the new path.
int FileOpened(int fd, const char* path) {
  if (fd >= 0 && FaultHook()) OpenPaths()[fd] = path ? path : "";
  return fd;
}
void FileClosed(int fd) {
  if (!OpenPaths().empty()) OpenPaths().erase(fd);
}
int PathFault(FileCallKind kind, const char* path) {
  if (!FaultHook()) return kFileGoOn;
  errno = 0;
  int answer = FaultHook()(FileCall{kind, -1, path ? path : "", 0});
  // Here any answer but kFileGoOn sets errno, while FileFault does so for -1 alone. A creation
  // defaults to EACCES, a removal to EIO.
  if (answer != kFileGoOn && errno == 0) errno = kind == FileCallKind::kCreate ? EACCES : EIO;
  return answer;
}
// Flags of 0x34 split into 0x30 and 0x04; bits above the low byte are dropped. Null texts become
// empty ones.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags) {
  return MessageBoxCall{text ? text : "", caption ? caption : "", flags & 0xF0u, flags & 0x0Fu};
}
}  // namespace detail

// ---- Registry and process start faults.
namespace {
RegistryFaultHook& RegFaultHook() {
  static RegistryFaultHook hook;
  return hook;
}
ProcessStartHook& StartHook() {
  static ProcessStartHook hook;
  return hook;
}
}  // namespace

void SetRegistryFaultHook(RegistryFaultHook hook) { RegFaultHook() = std::move(hook); }
void SetProcessStartHook(ProcessStartHook hook) { StartHook() = std::move(hook); }

namespace detail {
// The hook is called only when set, and a null value name reaches it as an empty text.
bool RegistryFault(RegOp op, RegRoot root, const std::string& path, const char* value) {
  return RegFaultHook() && RegFaultHook()(op, root, path, value ? value : "");
}
// The hook's answer is turned round: it returns true to let the start happen, whereas the registry
// hook returns true to make the call fail.
bool StartFault(const char* commandLine) { return StartHook() && !StartHook()(commandLine ? commandLine : ""); }
}  // namespace detail

// ---- The floppy fault hook (platform/driveproblem.h).
namespace {
DriveFaultHook& FloppyFaultHook() {
  static DriveFaultHook hook;
  return hook;
}
}  // namespace

void SetDriveFaultHook(DriveFaultHook hook) { FloppyFaultHook() = std::move(hook); }

namespace detail {
unsigned DriveFault(const char* path) {
  if (!FloppyFaultHook()) return 0;
  // A null path stands for drive A: itself and goes on to the hook, as DriveFreeSpaceKnown needs;
  // a path on another drive never does.
  if (path && !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return 0;
  return FloppyFaultHook()();
}
}  // namespace detail

}  // namespace kv
