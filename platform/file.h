// Binary files by C run-time handle: open, create, read, write, seek, length, close.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// Every call takes 8-bit paths in the system code page. Handles are C run-time
// descriptors in binary mode; -1 means failure (errno tells why).
int FileOpenRead(const char* path);
int FileOpenReadWrite(const char* path);
// Creates the file or truncates one of the same name, opened for writing.
int FileCreate(const char* path);
// Creates the file or truncates it, opened for reading and writing.
int FileCreateReadWrite(const char* path);
// Creates the file only when no file or folder of that name exists, opened
// for writing; -1 otherwise (errno EEXIST when the name is taken).
int FileCreateNew(const char* path);
// Returns the bytes read, 0 at the end of the file, -1 on failure.
int FileRead(int fd, void* buffer, unsigned count);
// Returns the bytes written (possibly fewer than count), -1 on failure.
int FileWrite(int fd, const void* buffer, unsigned count);
// Seeks from the start; returns the new position or -1.
int64_t FileSeek(int fd, int64_t offset);
// Length of an open file, or -1.
int64_t FileLength(int fd);
int FileClose(int fd);
// True when a file or folder of that name exists.
bool PathExists(const char* path);
bool IsDirectory(const char* path);
bool RemoveFile(const char* path);
// Gives the file `from` the name `to` in the same folder, in place of a file
// of that name if there is one; false (nothing changed) when it cannot.
bool RenameReplacing(const char* from, const char* to);
bool MakeFolder(const char* path);
// Has the system delete the file when it next starts (a running program's
// own file, which cannot go while it runs). False when that cannot be
// arranged (the posix platform never can).
bool RemoveFileAtRestart(const char* path);
bool RemoveFolder(const char* path);
// The full path of an existing file or folder in its long form (no short
// 8.3 names), as the system names it; the text unchanged when the system
// cannot give one (always on posix, where names have no second form).
std::string LongPathName(const char* path);
// The absolute form of a path, made once by the system so that every later
// call names the same place: on Windows the text must begin with a drive
// letter and a separator ("C:\\x", "c:/x"), and the result is the system's
// full path on that drive ("\\" separators, "." and ".." parts resolved);
// a text without a drive (relative, "\\x", "/x", a network name) gives
// false. On posix a path mapped from a drive ("C:\\x" is "/x") or one
// beginning with "/" gives that path with "." and ".." resolved.
bool AbsolutePath(const char* text, std::string& full);

// Test hook: while set, a path on drive A: ("a:\\x", "A:x") is taken inside the
// folder that the hook returns, by every call of this header and by the folder
// search; other paths are never changed. Tests simulate floppies as folders,
// since a process cannot remap its own drive A:. Unset, drive A: is the
// system's (on the posix platform: no drive at all).
using DriveAHook = std::function<std::string()>;
void SetDriveAHook(DriveAHook hook);


// The posix platform has no drives: a path on any other drive ("c:\\x",
// and drive A: while the hook above is unset) is taken inside one folder,
// the drive root ("c:\\x" is ROOT/x), never the machine's root. Tests set it
// to a temporary folder of their own; an empty text gives back the default,
// a private folder of the user's in the system's temporary folder
// ($TMPDIR/kelvane-$USER). Windows has real drives and never uses it.
void SetDriveRoot(const std::string& folder);


// Owns one descriptor; closes it when it goes out of scope.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept {
    if (this != &o) {
      Close();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close() {
    if (fd_ >= 0) FileClose(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace kv
