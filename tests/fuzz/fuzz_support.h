// What the fuzz targets share: a scratch folder for the run, whole-file helpers and the failure report.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvfuzz {

// Ends the run as a finding: libFuzzer keeps the input that led here and
// prints how to replay it.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "\n*** finding: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

inline void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (!holds) Fail(what, detail);
}

// A folder for the whole run, in memory when the machine has /dev/shm (every
// input writes and reads a few small files), removed at the end of the run.
class Scratch {
 public:
  Scratch() {
    const char* base =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    path_ = std::string(base) + "/kvfuzz-XXXXXX";
    if (!mkdtemp(&path_[0])) Fail("no scratch folder", path_);
  }
  ~Scratch() { RemoveTree(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  static void RemoveTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& name : Entries(path)) RemoveTree(path + "/" + name);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
  // Names in a folder, "." and ".." left out. Read straight from the
  // system into a local buffer: the targets list folders after every input,
  // and opendir's buffer from the heap costs more than the listing.
  static std::set<std::string> Entries(const std::string& path) {
    std::set<std::string> names;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    alignas(8) char buffer[4096];
    long n;
    while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        at += e->d_reclen;
      }
    }
    close(fd);
    return names;
  }

 private:
  std::string path_;
};

// Straight to the system, without a FILE from the heap: targets write a file or two per input.
inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* at = static_cast<const char*>(data);
  bool ok = true;
  while (ok && size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      at += n;
      size -= static_cast<size_t>(n);
    }
  }
  return close(fd) == 0 && ok;
}
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// The whole file; `exists` tells a missing file from an empty one.
inline std::string ReadFile(const std::string& path, bool* exists = nullptr) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (exists) *exists = f != nullptr;
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

inline int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Every change in a few folders (a name made, removed, moved, a file written
// or its attributes changed, the folder itself removed), as the system
// reports it: one read after an input tells what the run did there, where
// listing the folders would cost several calls each.
class FolderWatch {
 public:
  struct Change {
    std::string folder;
    std::string name;  // empty for the folder itself
    uint32_t what;     // IN_CREATE, IN_DELETE, ...
  };

  FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) Fail("the system cannot watch folders (inotify)");
  }
  ~FolderWatch() { close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  void Add(const std::string& folder) {
    int wd = inotify_add_watch(fd_, folder.c_str(),
                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) Fail("cannot watch the folder", folder);
    folders_[wd] = folder;
  }
  // What changed since the last call. A queue that overflowed is a finding:
  // the changes can no longer be told.
  std::vector<Change> Changes() {
    std::vector<Change> changes;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if (e->mask & IN_Q_OVERFLOW) Fail("too many changes in the watched folders to tell them");
        if (!(e->mask & IN_IGNORED)) {
          auto folder = folders_.find(e->wd);
          changes.push_back({folder == folders_.end() ? std::string("?") : folder->second,
                             e->len ? std::string(e->name) : std::string(), e->mask});
        }
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      }
    }
    return changes;
  }

 private:
  int fd_;
  std::map<int, std::string> folders_;
};

}  // namespace kvfuzz
