// What both registry implementations share: the key handle's ownership (Open and Close are each platform's).
#include "platform/registry.h"

#include <utility>

namespace kv {

RegKey::~RegKey() { Close(); }

RegKey::RegKey(RegKey&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

RegKey& RegKey::operator=(RegKey&& o) noexcept {
  if (this != &o) {
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

bool RegKey::IsOpen() const { return handle_ != nullptr; }

}  // namespace kv
