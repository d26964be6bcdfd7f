// Drive-letter mapping for the posix platform: drive A: to its hook's folder, other drives into the drive root.
#include "pathmap.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/hooks_internal.h"

namespace kv {

namespace {

bool IsDriveA(char drive) { return drive == 'a' || drive == 'A'; }

// The user's name for the folder: $USER, else the password entry's, else the number.
std::string UserName() {
  const char* user = std::getenv("USER");
  std::string name = user ? user : "";
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    const passwd* pw = ::getpwuid(::geteuid());
    name =
        pw && pw->pw_name && *pw->pw_name && !std::strchr(pw->pw_name, '/') ? pw->pw_name : std::to_string(::geteuid());
  }
  return name;
}

// The system's temporary folder: $TMPDIR when it names a folder, else /tmp.
std::string SystemTemporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat st {};
  if (tmpdir && *tmpdir == '/' && ::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string folder = tmpdir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return "/tmp";
}

// True when `folder` is a folder (not a link) of this user that nobody else may write into.
bool OwnPrivateFolder(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string MakeDefaultRoot(const std::string& base) {
  ::mkdir(base.c_str(), 0700);
  if (OwnPrivateFolder(base)) return base;
  std::vector<char> name(base.begin(), base.end());
  const char suffix[] = "-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

}  // namespace

std::string DriveRoot() {
  const std::string& set = detail::DriveRootSet();
  if (!set.empty()) return set;
  // Made once per temporary folder and user: a stand-in made for a taken
  // name serves the whole process.
  static std::mutex mutex;
  static std::string madeFor, folder;
  std::string key = SystemTemporaryFolder() + "/kelvane-" + UserName();
  std::lock_guard<std::mutex> lock(mutex);
  if (key != madeFor || !OwnPrivateFolder(folder)) {
    folder = MakeDefaultRoot(key);
    madeFor = key;
  }
  return folder;
}

bool DriveMapped(char drive) { return IsDriveA(drive) && detail::DriveAMapped(); }

std::string MapPath(const char* path) {
  std::string rest = path ? path : "";
  std::string result;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    if (IsDriveA(rest[0]) && DriveMapped('A')) {
      result = detail::MapDriveA(rest.c_str(), '/');
      rest.clear();
    } else {
      rest = rest.substr(2);
      while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
      // Without a drive root nothing stands for the drive: the empty path
      // names nothing, rather than a file of the machine's root.
      result = DriveRoot();
      if (result.empty()) return result;
      if (result.back() != '/') result += '/';
    }
  }
  result += rest;
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

}  // namespace kv
