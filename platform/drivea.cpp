// The provider of drive A: that the program sets, and the tests of a path or a descriptor that lead to it.
#include "platform/drivea.h"

#include <utility>

#include "platform/fileattr.h"

namespace kv {

namespace {
std::shared_ptr<DriveAProvider>& Provider() {
  static std::shared_ptr<DriveAProvider> provider;
  return provider;
}
}  // namespace

void SetDriveAProvider(std::shared_ptr<DriveAProvider> provider) { Provider() = std::move(provider); }
DriveAProvider* CurrentDriveAProvider() { return Provider().get(); }

namespace detail {

DriveAProvider* DriveAProviderFor(const char* path, std::string& name) {
  DriveAProvider* provider = Provider().get();
  if (!provider || !path || !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return nullptr;
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  name = rest;
  return provider;
}

DriveAProvider* DriveAProviderOf(int fd, int& handle) {
  DriveAProvider* provider = Provider().get();
  if (!provider || fd < kDriveAHandleBase) return nullptr;
  handle = fd - kDriveAHandleBase;
  return provider;
}

bool DriveAHas(DriveAProvider* provider, const std::string& name, bool folder) {
  std::vector<DriveAEntry> entries;
  if (!provider->List(entries)) return false;
  if (name.empty()) return true;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  for (const DriveAEntry& e : entries)
    if (lower(e.name) == lower(name)) return !folder || (e.attributes & kAttrDirectory);
  return false;
}

int DriveADescriptor(int handle) { return handle < 0 ? -1 : kDriveAHandleBase + handle; }

}  // namespace detail

}  // namespace kv
