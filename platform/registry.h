// Registry keys: open or create, value types, integers and strings, enumeration and removal.
// The posix implementation keeps one registry in memory for the life of the process.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

enum class RegRoot { kCurrentUser, kLocalMachine, kUsers, kClassesRoot };
enum class RegType { kNone, kString, kInteger, kOther };
// What a registry call does, as the fault hook sees it.
enum class RegOp { kOpenRead, kOpenWrite, kCreate, kWriteValue, kDeleteValue, kDeleteKey };

// An open key; closed when it goes out of scope.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  RegKey(RegKey&& o) noexcept;
  RegKey& operator=(RegKey&& o) noexcept;

  // Opens root\path; with `create`, missing keys along the path are made.
  // An empty path opens the root itself (to list its sub-keys).
  [[nodiscard]] bool Open(RegRoot root, const char* path, bool create);
  void Close();
  bool IsOpen() const;

  RegType ValueType(const char* name) const;  // kNone when the value is missing
  bool ReadInteger(const char* name, int32_t& value) const;
  bool ReadString(const char* name, std::string& value) const;
  bool WriteInteger(const char* name, int32_t value);
  bool WriteString(const char* name, const char* value);
  bool DeleteValue(const char* name);
  // Names of the direct sub-keys.
  bool SubKeyNames(std::vector<std::string>& names) const;
  // True when the key holds no value and no sub-key.
  bool IsEmpty() const;

 private:
  friend bool RegCanWrite(RegRoot root, const char* path);
  void* handle_ = nullptr;
  RegRoot root_ = RegRoot::kCurrentUser;
  std::string path_;
  bool writable_ = false;
};

// Deletes root\path with everything under it, sub-keys first (works where the
// system has no tree deletion of its own). An empty path is refused.
bool RegDeleteKeyTree(RegRoot root, const char* path);
// Deletes root\path only when it holds no value and no sub-key (a key made
// there meanwhile keeps it); false when it stays.
bool RegDeleteEmptyKey(RegRoot root, const char* path);
// True when root\path exists.
bool RegKeyExists(RegRoot root, const char* path);
// True when root\path, or else the nearest key above it that exists, opens
// for writing (values and sub-keys may be made there): whether the caller has
// the rights to write root\path, asked before anything is written.
bool RegCanWrite(RegRoot root, const char* path);

// Test hook: while set, every open, creation, value write, value deletion and
// key deletion asks it (the operation, the root, the key's path as given when
// it was opened, and the value's name, empty for keys); true makes that call
// fail as a refusal of the system would. An open for writing that fails
// falls back to reading, as it does without the rights. Unset, nothing changes.
using RegistryFaultHook =
    std::function<bool(RegOp op, RegRoot root, const std::string& path, const std::string& value)>;
void SetRegistryFaultHook(RegistryFaultHook hook);

}  // namespace kv
