// Reads the running executable's version texts through the system's version-information functions,
// and shows them in a window's labels.
#include "version/version.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/text.h"
#include "vcl/win32/stdctrls.h"

namespace {

// Full path of the running module as the system reports it, in the program's
// strings (platform/text.h: a folder named in any script comes whole); grows
// the buffer for paths longer than MAX_PATH.
std::wstring OwnModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

// Sets `field` to the value of `key` in the block when the key is found.
bool QueryText(std::vector<char>& block, const char* key, std::string& field) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), kv::WideFromText(key).c_str(), &value, &length) || !value) return false;
  field = kv::TextFromWide(static_cast<const wchar_t*>(value));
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

TVersion::TVersion() {
  const std::wstring wide = OwnModulePath();
  const std::string path = kv::TextFromWide(wide);
  DWORD handle = 0;
  DWORD size = wide.empty() ? 0 : GetFileVersionInfoSizeW(wide.c_str(), &handle);
  if (size) Data.resize(size);
  if (!Data.empty() && GetFileVersionInfoW(wide.c_str(), 0, size, Data.data())) {
    QueryText(Data, "\\StringFileInfo\\040C04E4\\ProductVersion", ProductVersion);
    if (!QueryText(Data, "\\StringFileInfo\\040C04E4\\FileVersion", FileVersion)) FileVersion = ProductVersion;
    QueryText(Data, "\\StringFileInfo\\040C04E4\\ProductName", ProductName);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\FileDescription", FileDescription);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\CompanyName", CompanyName);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\LegalCopyright", LegalCopyright);
    QueryText(Data, "\\StringFileInfo\\040C04E4\\LegalTrademarks", LegalTrademarks);
  }
  std::vector<char> base(path.size() + 1);
  VersionBaseName(path.c_str(), base.data(), static_cast<unsigned>(base.size()));
  BaseName = base.data();
  if (ProductName.empty()) ProductName = BaseName;
}

std::string VersionCaption(const TVersion& version) { return "Version=" + version.FileVersion; }

void ShowVersionTexts(const TVersion& version, const TVersionLabels& labels) {
  labels.Version->SetCaption(VersionCaption(version));
  labels.ProductName->SetCaption(version.ProductName);
  labels.Description->SetCaption(version.FileDescription);
  labels.Societe->SetCaption(version.CompanyName);
  labels.Copyright->SetCaption(version.LegalCopyright);
  labels.TradeMark->SetCaption(version.LegalTrademarks);
}

const char* const KelvaneWebAddress = KELVANE_WEB_ADDRESS;

std::string WebAddressHost(const std::string& address) {
  size_t start = address.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = address.find_first_of("/?#", start);
  return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
