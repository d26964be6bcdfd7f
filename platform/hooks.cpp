// Storage of the test hooks: scripted message-box answers, the free space of drive A: and its folder.
#include "platform/driveproblem.h"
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
}  // namespace

void SetFreeSpaceHook(FreeSpaceHook hook) { FreeHook() = std::move(hook); }
void SetMessageBoxHook(MessageBoxHook hook) { BoxHook() = std::move(hook); }
void SetDriveAHook(DriveAHook hook) { DriveHook() = std::move(hook); }

namespace detail {
const FreeSpaceHook& CurrentFreeSpaceHook() { return FreeHook(); }
const MessageBoxHook& CurrentMessageBoxHook() { return BoxHook(); }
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
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags) {
  return MessageBoxCall{text ? text : "", caption ? caption : "", flags & 0xF0u, flags & 0x0Fu};
}
}  // namespace detail

// The floppy fault hook (platform/driveproblem.h).
namespace {
DriveFaultHook& FaultHook() {
  static DriveFaultHook hook;
  return hook;
}
}  // namespace

void SetDriveFaultHook(DriveFaultHook hook) { FaultHook() = std::move(hook); }

namespace detail {
unsigned DriveFault(const char* path) {
  if (!FaultHook()) return 0;
  if (path && !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return 0;
  return FaultHook()();
}
}  // namespace detail

}  // namespace kv
