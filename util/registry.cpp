// The registry accessor over the platform's registry keys.
#include "util/registry.h"

// Keeps one platform key open at a time and reads its values by name, turning a closed key or a
// failed read into a fallback, an empty string or rdUnknown.
bool TRegistry::OpenKey(const char* path, bool canCreate) {
  key_.Close();
  return key_.Open(root_, path, canCreate);
}

TRegDataType TRegistry::GetDataType(const char* name) const {
  if (!key_.IsOpen()) return rdUnknown;
  switch (key_.ValueType(name)) {
    case kv::RegType::kString:
      return rdString;
    case kv::RegType::kInteger:
      return rdInteger;
    case kv::RegType::kOther:
      return rdOther;
    default:
      return rdUnknown;
  }
}

int32_t TRegistry::ReadInteger(const char* name, int32_t fallback, bool* ok) const {
  int32_t v = 0;
  bool got = key_.IsOpen() && key_.ReadInteger(name, v);
  // `ok` tells a stored value that equals `fallback` from a failed read; both return the same
  // number.
  if (ok) *ok = got;
  return got ? v : fallback;
}

std::string TRegistry::ReadString(const char* name, bool* ok) const {
  std::string v;
  bool got = key_.IsOpen() && key_.ReadString(name, v);
  if (ok) *ok = got;
  return got ? v : std::string();
}
