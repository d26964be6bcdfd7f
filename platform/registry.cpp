// What both registry implementations share: the key handle's ownership (Open and Close are each platform's).
#include "platform/registry.h"

#include <utility>

namespace kv {

// Passes a key handle between owners so that one object closes it, and tests write access on the
// nearest existing key.
RegKey::~RegKey() { Close(); }

RegKey::RegKey(RegKey&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)),
      root_(o.root_),
      path_(std::move(o.path_)),
      writable_(std::exchange(o.writable_, false)) {}

RegKey& RegKey::operator=(RegKey&& o) noexcept {
  if (this != &o) {
    // The key held so far must be closed before its handle is overwritten, or it would leak.
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
    root_ = o.root_;
    path_ = std::move(o.path_);
    writable_ = std::exchange(o.writable_, false);
  }
  return *this;
}

bool RegKey::IsOpen() const { return handle_ != nullptr; }

bool RegCanWrite(RegRoot root, const char* path) {
  std::string key = path ? path : "";
  for (;;) {
    if (key.empty() || RegKeyExists(root, key.c_str())) {
      RegKey k;
      // Open can succeed for reading only, so writable_ decides.
      return k.Open(root, key.c_str(), false) && k.writable_;
    }
    // With A\B\C missing, tries A\B, then A, then the empty path (the root), which ends the loop.
    size_t cut = key.find_last_of('\\');
    key = cut == std::string::npos ? std::string() : key.substr(0, cut);
  }
}

}  // namespace kv
