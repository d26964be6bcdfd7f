// What the fuzz targets share: a scratch folder for the run, whole-file helpers and the failure report.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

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

inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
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

}  // namespace kvfuzz
