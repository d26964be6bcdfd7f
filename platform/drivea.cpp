// The provider of drive A: that the program sets, and the tests of a path or a descriptor that lead to it.
#include "platform/drivea.h"

#include <cctype>
#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/fileattr.h"
#include "platform/hooks_internal.h"

namespace kv {

namespace {
// A static local is built on first use, so a provider can be set even while other files' static
// objects are still being initialised.
std::shared_ptr<DriveAProvider>& Provider() {
  static std::shared_ptr<DriveAProvider> provider;
  return provider;
}
}  // namespace

// Setting drops this file's share of the previous provider. The raw pointers handed out below own
// nothing, so they must not be kept across a call of this.
void SetDriveAProvider(std::shared_ptr<DriveAProvider> provider) { Provider() = std::move(provider); }
DriveAProvider* CurrentDriveAProvider() { return Provider().get(); }

namespace detail {

DriveAProvider* DriveAProviderFor(const char* path, std::string& name) {
  DriveAProvider* provider = Provider().get();
  // The letter is tested before path[1] is read, so an empty path is never read past its end.
  if (!provider || !path || !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return nullptr;
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  // "a:\x.txt" and "A:x.txt" both give "x.txt", and "a:\" gives an empty name, the root. On a null
  // return `name` keeps its old value.
  name = rest;
  return provider;
}

DriveAProvider* DriveAProviderOf(int fd, int& handle) {
  DriveAProvider* provider = Provider().get();
  // Lower numbers are the system's own descriptors. 0x40000003 gives handle 3.
  if (!provider || fd < kDriveAHandleBase) return nullptr;
  handle = fd - kDriveAHandleBase;
  return provider;
}

bool DriveAHas(DriveAProvider* provider, const std::string& name, bool folder) {
  std::vector<DriveAEntry> entries;
  // The listing comes before the test of an empty name, so even the root exists only while a
  // floppy is in.
  if (!provider->List(entries)) return false;
  if (name.empty()) return true;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // The first entry of that name decides: a plain file answers false when a folder is asked for.
  for (const DriveAEntry& e : entries)
    if (lower(e.name) == lower(name)) return !folder || (e.attributes & kAttrDirectory);
  return false;
}

int DriveADescriptor(int handle) { return handle < 0 ? -1 : kDriveAHandleBase + handle; }

int DriveAReadBlock(int fd, char* buffer, unsigned size) {
  unsigned got = 0;
  // One read may give fewer bytes than asked, so reading goes on until the block is full or the
  // file ends.
  while (got < size) {
    int n = FileRead(fd, buffer + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<unsigned>(n);
  }
  return static_cast<int>(got);
}

bool OpenDecided(const char* path, bool create, bool readWrite, int& fd) {
  std::string onA;
  if (DriveAProvider* a = DriveAProviderFor(path, onA)) {
    // A floppy's file is read or written, not both.
    fd = create ? DriveADescriptor(a->Create(onA)) : readWrite ? -1 : DriveADescriptor(a->OpenRead(onA));
    return true;
  }
  // Set before the hooks are asked, so each later return of true carries a failed open.
  fd = -1;
  if (unsigned fault = DriveFault(path)) {
    NoteFailure(fault);
    errno = EACCES;
    return true;
  }
  return create && PathFault(FileCallKind::kCreate, path) != kFileGoOn;
}

bool DriveFreeSpaceKnown(char drive, int64_t& free) {
  if (std::toupper(static_cast<unsigned char>(drive)) != 'A') return false;
  if (DriveAProvider* a = CurrentDriveAProvider()) {
    free = a->FreeSpace();
    return true;
  }
  if (unsigned fault = DriveFault(nullptr)) {
    NoteFailure(fault);
    free = -1;
    return true;
  }
  if (!CurrentFreeSpaceHook()) return false;
  free = CurrentFreeSpaceHook()();
  // Code 0 replaces an earlier floppy problem with kNone, so a prompt does not give an outdated
  // reason.
  if (free < 0) NoteFailure(0);
  return true;
}

}  // namespace detail

}  // namespace kv
