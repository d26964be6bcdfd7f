// Registry keys: open or create, value types, integers and strings, enumeration and removal.
// The posix implementation keeps one registry in memory for the life of the process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// <windows.h> maps RegDeleteTree onto its own A/W names; ours is kv::RegDeleteTree.
#ifdef RegDeleteTree
#undef RegDeleteTree
#endif

namespace kv {

enum class RegRoot { kCurrentUser, kLocalMachine, kUsers, kClassesRoot };
enum class RegType { kNone, kString, kInteger, kOther };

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

 private:
  void* handle_ = nullptr;
};

// Deletes root\path with everything under it, sub-keys first (works where the
// system has no tree deletion of its own). An empty path is refused.
bool RegDeleteTree(RegRoot root, const char* path);
// True when root\path exists.
bool RegKeyExists(RegRoot root, const char* path);

}  // namespace kv
