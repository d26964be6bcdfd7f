// Binary files by descriptor on the posix platform.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "pathmap.h"
#include "platform/drivea.h"
#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"

namespace kv {

namespace {

// The system error number (Windows' numbering, platform/driveproblem.h) of a
// failure whose errno names the medium: a floppy mounted read-only, none in
// the drive, one the system cannot read. 0 for any other cause.
unsigned SystemErrorOfErrno(int e) {
  switch (e) {
    case EROFS:
      return kSystemErrorWriteProtect;
    case ENOMEDIUM:
      return kSystemErrorNotReady;
    case EMEDIUMTYPE:
      return kSystemErrorUnrecognizedMedia;
    default:
      return 0;
  }
}

// Opens through the path map; while the floppy fault hook sets an error for
// drive A:, a path there fails with it. Every open is noted for the file
// fault hook (platform/filefault.h), which every creation, read, write,
// close and removal asks first.
int Open(const char* path, int flags) {
  int decided = -1;
  // The hook may settle the open by itself, and then `decided` is the result. FileCreate reports
  // creation but not read-write, because O_WRONLY does not contain the O_RDWR bit.
  if (detail::OpenDecided(path, (flags & O_CREAT) != 0, (flags & O_RDWR) != 0, decided)) return decided;
  int fd = ::open(MapPath(path).c_str(), flags | O_CLOEXEC, 0666);
  // errno still belongs to ::open here; any call placed in between could overwrite it.
  if (fd < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  // A failed open passes through as well, with a negative descriptor.
  return detail::FileOpened(fd, path);
}

}  // namespace

int FileOpenRead(const char* path) { return Open(path, O_RDONLY); }
int FileOpenReadWrite(const char* path) { return Open(path, O_RDWR); }
int FileCreate(const char* path) { return Open(path, O_WRONLY | O_CREAT | O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Open(path, O_RDWR | O_CREAT | O_TRUNC); }
// O_EXCL makes the open fail when the name already exists, so an existing file is never emptied.
int FileCreateNew(const char* path) { return Open(path, O_WRONLY | O_CREAT | O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int h = 0;
  // For a descriptor of the drive A: provider, h receives the provider's own handle and the call
  // ends there: neither the fault hook nor the system sees it. The other descriptor calls begin
  // the same way.
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Read(h, buffer, count);
  int fault = detail::FileFault(FileCallKind::kRead, fd, count);
  // Any other answer of the hook becomes the result, and nothing is read.
  if (fault != kFileGoOn) return fault;
  // May be less than count, and 0 at the end of the file; callers must go by the returned number.
  int n = static_cast<int>(::read(fd, buffer, count));
  if (n < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  return n;
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Write(h, buffer, count);
  int fault = detail::FileFault(FileCallKind::kWrite, fd, count);
  if (fault != kFileGoOn) return fault;
  int n = static_cast<int>(::write(fd, buffer, count));
  if (n < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  return n;
}
int64_t FileSeek(int fd, int64_t offset) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Seek(h, offset);
  // The offset counts from the start of the file; the result is the new position, or -1 on
  // failure.
  return ::lseek(fd, offset, SEEK_SET);
}
int64_t FileLength(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Length(h);
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}
int FileClose(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Close(h);
  int fault = detail::FileFault(FileCallKind::kClose, fd, 0);
  // Told before ::close, because afterwards another thread's open may be given the same number.
  detail::FileClosed(fd);
  int closed = ::close(fd);
  // A fault changes only the answer: the descriptor has been closed either way and must not be
  // closed again.
  return fault != kFileGoOn ? fault : closed;
}
bool PathExists(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, false);
  struct stat st;
  // stat follows links, so a link whose target is gone counts as absent.
  return ::stat(MapPath(path).c_str(), &st) == 0;
}
bool IsDirectory(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, true);
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool RemoveFile(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return a->Remove(onA);
  if (detail::PathFault(FileCallKind::kRemove, path) != kFileGoOn) return false;
  return ::unlink(MapPath(path).c_str()) == 0;
}
bool RenameReplacing(const char* from, const char* to) {
  std::string onA;
  // Renaming is refused as soon as either end lies on the provider's drive A:; the name put into
  // onA is not used.
  if (detail::DriveAProviderFor(from, onA) || detail::DriveAProviderFor(to, onA)) return false;
  std::string target = MapPath(to);
  struct stat st;
  // rename() would put a file in place of an empty folder: only files are replaced.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  // The system swaps the name in one step within a file system; between two file systems the call
  // fails and nothing is copied.
  return ::rename(MapPath(from).c_str(), target.c_str()) == 0;
}
bool RemoveFileAtRestart(const char*) { return false; }
// The process's umask still takes bits away from 0777.
bool MakeFolder(const char* path) { return ::mkdir(MapPath(path).c_str(), 0777) == 0; }
bool RemoveFolder(const char* path) { return ::rmdir(MapPath(path).c_str()) == 0; }
// The path comes back unchanged; it must not be null, because a string is built from it.
std::string LongPathName(const char* path) { return path; }

// Works on the text alone: the file need not exist and links are not resolved. `full` is written
// only on success.
bool AbsolutePath(const char* text, std::string& full) {
  if (!text) return false;
  const bool drive = std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  // "c:x" and "c:" are refused, since they depend on a current folder; so is a path without a
  // drive that does not begin with a slash. An empty text fails here too.
  if (drive ? (text[2] != '\\' && text[2] != '/') : text[0] != '/') return false;
  const std::string mapped = MapPath(text);
  // The mapping can yield an empty path when there is no drive root, or a relative one when the
  // folder behind the drive is relative.
  if (mapped.empty() || mapped[0] != '/') return false;
  std::vector<std::string> parts;
  size_t at = 0;
  // "/a/./b/../c" gives the parts a, b, then drops b and adds c: the result is "/a/c". Empty parts
  // from doubled or trailing slashes vanish.
  while (at <= mapped.size()) {
    size_t next = mapped.find('/', at);
    if (next == std::string::npos) next = mapped.size();
    std::string part = mapped.substr(at, next - at);
    if (part == "..") {
      // At the top there is nothing to drop, so "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  full.clear();
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty()) full = "/";
  return true;
}

}  // namespace kv
