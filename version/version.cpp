// Reads the running executable's version texts through the system's version-information functions.
#include "version/version.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

namespace {

const char kEmpty[] = "";

// Full path of the running module as the system reports it; grows the buffer
// for paths longer than MAX_PATH.
std::string OwnModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

// Sets `field` to the value of `key` in the block when the key is found.
bool QueryText(void* block, const char* key, const char*& field) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block, key, &value, &length) || !value) return false;
  field = static_cast<const char*>(value);
  return true;
}

}  // namespace

void VersionBaseName(const char* path, char* out, unsigned outSize) {
  if (!outSize) return;
  const char* name = std::strrchr(path, '\\');
  if (name) {
    ++name;
  } else if ((name = std::strrchr(path, '/')) != nullptr) {
    ++name;
  } else {
    name = path;
  }
  size_t length = std::strcspn(name, ".");
  if (length >= outSize) length = outSize - 1;
  std::memcpy(out, name, length);
  out[length] = '\0';
}

TVersion::TVersion()
    : ProductVersion(kEmpty),
      FileVersion(kEmpty),
      ProductName(kEmpty),
      FileDescription(kEmpty),
      CompanyName(kEmpty),
      LegalCopyright(kEmpty),
      LegalTrademarks(kEmpty) {
  std::string path = OwnModulePath();
  DWORD handle = 0;
  DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size) Data = new (std::nothrow) char[size];
  if (Data && GetFileVersionInfoA(path.c_str(), 0, size, Data)) {
    QueryText(Data, "\\StringFileInfo\\040C04E4\\ProductVersion", ProductVersion);
    if (!QueryText(Data, "\\StringFileInfo\\040C04E4\\FileVersion", FileVersion)) FileVersion = ProductVersion;
    QueryText(Data, "\\StringFileInfo\\040C04E4\\ProductName", ProductName);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\FileDescription", FileDescription);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\CompanyName", CompanyName);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\LegalCopyright", LegalCopyright);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\LegalTrademarks", LegalTrademarks);
  }
  BaseName = new (std::nothrow) char[path.size() + 1];
  if (BaseName) VersionBaseName(path.c_str(), BaseName, static_cast<unsigned>(path.size() + 1));
  if (!*ProductName && BaseName) ProductName = BaseName;
}

TVersion::~TVersion() {
  delete[] Data;
  delete[] BaseName;
}
