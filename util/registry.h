// The registry accessor: one open key under a chosen root, typed reads and writes of its values.
#pragma once
#include <cstdint>
#include <string>

#include "platform/registry.h"

enum TRegDataType { rdUnknown, rdString, rdInteger, rdOther };

class TRegistry {
 public:
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // The root of the keys opened afterwards; the current user's by default.
  void SetRootKey(kv::RegRoot root) { root_ = root; }
  kv::RegRoot RootKey() const { return root_; }
  // Opens `path` under the root, making missing keys when `canCreate`; any key
  // open before is closed first. True when the key is open.
  bool OpenKey(const char* path, bool canCreate);
  void CloseKey() { key_.Close(); }
  bool HasKey() const { return key_.IsOpen(); }

  // rdUnknown when the value is missing.
  TRegDataType GetDataType(const char* name) const;
  // The value, or `fallback` when it is missing or of another type (then `ok`, when given, is false).
  int32_t ReadInteger(const char* name, int32_t fallback = 0, bool* ok = nullptr) const;
  std::string ReadString(const char* name, bool* ok = nullptr) const;
  bool WriteInteger(const char* name, int32_t value) { return key_.WriteInteger(name, value); }
  bool WriteString(const char* name, const std::string& value) { return key_.WriteString(name, value.c_str()); }
  bool DeleteValue(const char* name) { return key_.DeleteValue(name); }

 private:
  kv::RegRoot root_ = kv::RegRoot::kCurrentUser;
  kv::RegKey key_;
};
