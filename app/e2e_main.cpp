// Entry of the test build: the same program, plus a drop made inside the process for end-to-end tests.
//
// When the environment variable KELVANE_E2E_DROP holds paths separated by
// ';', the program, once its main window is shown and painted, builds a drop handle in its own memory (GlobalAlloc of a
// DROPFILES block with the ANSI paths) and sends WM_DROPFILES with it to the
// drop panel's window. The drop then takes the real road: the receiver's
// window procedure, DragQueryFileA, DragFinish, OnDrop and the floppy work.
// A drop handle cannot come from another process, which is why this entry exists.
// The drop waits for no clock: a timer of no delay, set just before the message
// loop, comes to the thread only when nothing else is queued, its windows' paints
// included, so the drop follows the main window's first painting.
//
// When KELVANE_E2E_DROP_WRITE names a file ("a:\donnees.bin.gz.2"), the first
// write to that file is one the medium drops: it says it stored the bytes and
// stores nothing, as a floppy pulled out too early does (platform/filefault.h).
//
// When KELVANE_E2E_FLOPPY_BYTES holds a number, drive A: is a floppy of that
// many bytes whatever folder stands for it: its free space (platform/diskfree.h)
// is that figure less the room its files take, each rounded up to whole blocks
// of 4096 bytes as on the floppy-sized mounts the tests make when they can. So
// a test whose floppies are plain folders still writes a piece that fills each
// floppy, and as many pieces as on real floppies.
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/kelvanedial.h"
#include "app/startup.h"
#include "platform/diskfree.h"
#include "platform/environment.h"
#include "platform/filefault.h"
#include "platform/process.h"

namespace {

HGLOBAL MakeDrop(const std::vector<std::string>& paths, POINT at) {
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!mem) return nullptr;
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  df->pFiles = sizeof(DROPFILES);
  df->pt = at;
  df->fNC = FALSE;
  df->fWide = FALSE;
  char* out = reinterpret_cast<char*>(df) + sizeof(DROPFILES);
  for (const std::string& p : paths) {
    std::memcpy(out, p.c_str(), p.size() + 1);
    out += p.size() + 1;
  }
  *out = '\0';
  GlobalUnlock(mem);
  return mem;
}

void CALLBACK DropNow(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  std::string list;
  if (!KelvaneForm || !kv::GetEnvironment("KELVANE_E2E_DROP", list)) return;
  std::vector<std::string> paths;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) paths.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (paths.empty()) return;
  HGLOBAL drop = MakeDrop(paths, POINT{20, 20});
  if (drop) SendMessageA(KelvaneForm->VoletKelvane->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

void ArmDrop() {
  std::string list;
  if (!kv::GetEnvironment("KELVANE_E2E_DROP", list) || list.empty()) return;
  SetTimer(nullptr, 0, 0, DropNow);
}

void ArmDroppedWrite() {
  std::string path;
  if (!kv::GetEnvironment("KELVANE_E2E_DROP_WRITE", path) || path.empty()) return;
  kv::SetFileFaultHook([path, done = false](const kv::FileCall& call) mutable {
    if (done || call.kind != kv::FileCallKind::kWrite || call.path != path) return kv::kFileGoOn;
    done = true;
    return static_cast<int>(call.count);
  });
}

// The room the files and folders of drive A:'s root take, in blocks of 4096
// bytes; -1 when the drive cannot be read (no folder stands for it).
int64_t RoomTakenOnDriveA() {
  const int64_t block = 4096;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("A:\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
  int64_t taken = 0;
  do {
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    int64_t size = (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) size = block;
    taken += (size + block - 1) / block * block;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return taken;
}

void ArmFloppySize() {
  std::string bytes;
  if (!kv::GetEnvironment("KELVANE_E2E_FLOPPY_BYTES", bytes) || bytes.empty()) return;
  char* end = nullptr;
  const long long capacity = std::strtoll(bytes.c_str(), &end, 10);
  if (*end != '\0' || capacity <= 0) return;
  kv::SetFreeSpaceHook([capacity]() -> int64_t {
    int64_t taken = RoomTakenOnDriveA();
    if (taken < 0) return -1;
    return taken >= capacity ? 0 : capacity - taken;
  });
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ArmDroppedWrite();
  ArmFloppySize();
  return KelvaneStart(ArmDrop, CommandLineFiles(kv::ProgramArguments()));
}
