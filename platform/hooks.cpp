// Storage of the test hooks: scripted message-box answers, the free space of drive A:, its folder and the
// drive root, file writes, and the registry, file write and process start faults.
#include <map>
#include <mutex>

#include "platform/hooks_internal.h"

namespace kv {

namespace {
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
FileWriteHook& WriteHook() {
  static FileWriteHook hook;
  return hook;
}
}  // namespace

void SetFreeSpaceHook(FreeSpaceHook hook) { FreeHook() = std::move(hook); }
void SetMessageBoxHook(MessageBoxHook hook) { BoxHook() = std::move(hook); }
void SetDriveAHook(DriveAHook hook) { DriveHook() = std::move(hook); }
void SetDriveRoot(const std::string& folder) { DriveRoot() = folder; }
void SetFileWriteHook(FileWriteHook hook) { WriteHook() = std::move(hook); }

namespace detail {
const FreeSpaceHook& CurrentFreeSpaceHook() { return FreeHook(); }
const MessageBoxHook& CurrentMessageBoxHook() { return BoxHook(); }
bool WriteHooked(int fd, unsigned count, int& result) { return WriteHook() && WriteHook()(fd, count, result); }
std::string MapDriveA(const char* path, char separator) {
  if (!path) return std::string();
  if (!DriveHook() || !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return path;
  std::string mapped = DriveHook()();
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  if (!mapped.empty() && mapped.back() != '\\' && mapped.back() != '/') mapped += separator;
  mapped += rest;
  return mapped;
}
bool DriveAMapped() { return static_cast<bool>(DriveHook()); }
const std::string& DriveRootSet() { return DriveRoot(); }
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags) {
  return MessageBoxCall{text ? text : "", caption ? caption : "", flags & 0xF0u, flags & 0x0Fu};
}
}  // namespace detail

// ---- Registry, file write and process start faults.
namespace {
RegistryFaultHook& RegFaultHook() {
  static RegistryFaultHook hook;
  return hook;
}
FileFaultHook& FileHook() {
  static FileFaultHook hook;
  return hook;
}
ProcessStartHook& StartHook() {
  static ProcessStartHook hook;
  return hook;
}
// Descriptors created for writing while the file fault hook is set, and their paths.
std::mutex& WrittenLock() {
  static std::mutex m;
  return m;
}
std::map<int, std::string>& Written() {
  static std::map<int, std::string> files;
  return files;
}
}  // namespace

void SetRegistryFaultHook(RegistryFaultHook hook) { RegFaultHook() = std::move(hook); }
void SetFileFaultHook(FileFaultHook hook) {
  FileHook() = std::move(hook);
  if (!FileHook()) {
    std::lock_guard<std::mutex> guard(WrittenLock());
    Written().clear();
  }
}
void SetProcessStartHook(ProcessStartHook hook) { StartHook() = std::move(hook); }

namespace detail {
bool RegistryFault(RegOp op, RegRoot root, const std::string& path, const char* value) {
  return RegFaultHook() && RegFaultHook()(op, root, path, value ? value : "");
}
bool FilePathFault(FileOp op, const char* path) { return FileHook() && FileHook()(op, path ? path : ""); }
void FileCreated(int fd, const char* path) {
  if (!FileHook() || fd < 0) return;
  std::lock_guard<std::mutex> guard(WrittenLock());
  Written()[fd] = path ? path : "";
}
bool FileDescriptorFault(FileOp op, int fd) {
  if (!FileHook()) return false;
  std::string path;
  {
    std::lock_guard<std::mutex> guard(WrittenLock());
    auto it = Written().find(fd);
    if (it == Written().end()) return false;
    path = it->second;
    if (op == FileOp::kClose) Written().erase(it);
  }
  return FileHook()(op, path);
}
bool StartFault(const char* commandLine) { return StartHook() && !StartHook()(commandLine ? commandLine : ""); }
}  // namespace detail

}  // namespace kv
