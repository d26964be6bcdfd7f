// Registry keys on Windows, over the advapi32 Unicode ("W") functions: key names and strings as platform/text.h says.
#include "platform/registry.h"

#include <windows.h>
// <windows.h> maps RegDeleteTree onto its A/W names; ours is kv::RegDeleteTree.
#undef RegDeleteTree

#include <utility>

#include "platform/hooks_internal.h"
#include "platform/text.h"

namespace kv {
namespace {

// Wraps registry keys for the rest of the program: RegKey::Open obtains a handle and remembers
// root and path, the reading and writing methods work on that handle, and the free functions at
// the end address keys by root and path. Names and strings turn into UTF-16 on the way in and back
// on the way out. The remembered root and path serve detail::RegistryFault, which is asked before
// creating, opening through RegKey, writing and deleting, and can make the operation fail. On a
// closed key the methods report failure or RegType::kNone.
HKEY RootHandle(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegRoot::kUsers:
      return HKEY_USERS;
    case RegRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
  }
  // Reached only by a value outside the enumeration.
  return HKEY_CURRENT_USER;
}

HKEY H(void* handle) { return static_cast<HKEY>(handle); }

// Removes every sub-key of an open key, depth first, then the key itself from its parent.
std::wstring W(const char* text) { return WideFromText(text ? text : ""); }

// A value's name: null stays null (the key's default value).
struct ValueName {
  // Used as a temporary inside a call's arguments, it lives until that call has returned, so the
  // pointer from Get() stays valid long enough.
  explicit ValueName(const char* name) : given(name != nullptr), wide(W(name)) {}
  const wchar_t* Get() const { return given ? wide.c_str() : nullptr; }
  bool given;
  std::wstring wide;
};

// RegDeleteKeyW refuses a key that has sub-keys, hence the recursion before it. A failure at any
// depth ends the walk and returns false up the chain; sub-keys removed by then stay removed.
bool DeleteSubTree(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  // A key name has at most 255 characters, so 256 leaves room for the terminator.
  wchar_t child[256];
  for (;;) {
    // Set anew on each pass, because the call overwrites it with the length of the name found.
    DWORD length = 256;
    // Always take index 0: each pass removes it, so the next one moves up.
    LONG r = RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || !DeleteSubTree(key, child)) {
      ok = false;
      break;
    }
  }
  RegCloseKey(key);
  if (!ok) return false;
  return RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
}

}  // namespace

// Any key held is closed first, and the members are filled only after success, so a failed call
// leaves the object closed. Without `create`, a key that cannot be opened for writing is tried
// again for reading only.
bool RegKey::Open(RegRoot root, const char* path, bool create) {
  Close();
  const std::string name = path ? path : "";
  HKEY key = nullptr;
  LONG r;
  bool writable = true;
  if (create) {
    if (detail::RegistryFault(RegOp::kCreate, root, name, nullptr)) return false;
    DWORD disposition = 0;
    r = RegCreateKeyExW(RootHandle(root), W(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, &disposition);
  } else {
    // A fault from the hook is turned into an error code, so it takes the same read-only fallback
    // as a real refusal.
    r = detail::RegistryFault(RegOp::kOpenWrite, root, name, nullptr)
            ? ERROR_ACCESS_DENIED
            : RegOpenKeyExW(RootHandle(root), W(path).c_str(), 0, KEY_READ | KEY_WRITE, &key);
    // Any error leads here, not just denied access; a missing key simply fails again below.
    if (r != ERROR_SUCCESS) {
      writable = false;
      if (detail::RegistryFault(RegOp::kOpenRead, root, name, nullptr)) return false;
      r = RegOpenKeyExW(RootHandle(root), W(path).c_str(), 0, KEY_READ, &key);
    }
  }
  if (r != ERROR_SUCCESS) return false;
  handle_ = key;
  root_ = root;
  path_ = name;
  writable_ = writable;
  return true;
}

// May be called repeatedly. root_ keeps its old value, which is not used while handle_ is null.
void RegKey::Close() {
  if (handle_) RegCloseKey(H(handle_));
  handle_ = nullptr;
  path_.clear();
  writable_ = false;
}

RegType RegKey::ValueType(const char* name) const {
  if (!handle_) return RegType::kNone;
  DWORD type = 0;
  // With no data or size pointer the call yields just the type.
  if (RegQueryValueExW(H(handle_), ValueName(name).Get(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
    return RegType::kNone;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return RegType::kString;
    case REG_DWORD:
      return RegType::kInteger;
    default:
      return RegType::kOther;
  }
}

// `value` is left untouched unless a REG_DWORD of exactly four bytes was read.
bool RegKey::ReadInteger(const char* name, int32_t& value) const {
  if (!handle_) return false;
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExW(H(handle_), ValueName(name).Get(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return false;
  value = static_cast<int32_t>(data);
  return true;
}

bool RegKey::ReadString(const char* name, std::string& value) const {
  if (!handle_) return false;
  // A string written by an earlier build through the "A" functions reads back
  // the same: the system keeps every string in UTF-16.
  const ValueName wideName(name);
  DWORD type = 0, size = 0;
  // The first query asks only for type and size; the second fetches the data, and fails if the
  // value has meanwhile outgrown the buffer.
  if (RegQueryValueExW(H(handle_), wideName.Get(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // One character is added for strings stored without a terminator: "abc" as 6 bytes gives 6 / 2 +
  // 1 = 4 characters, the second query reports 6 bytes, and the text is cut to 3.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegQueryValueExW(H(handle_), wideName.Get(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &got) !=
      ERROR_SUCCESS)
    return false;
  size_t chars = got / sizeof(wchar_t);
  if (chars < data.size()) data.resize(chars);
  // The stored size counts the terminator when there is one; cut at the first zero.
  size_t zero = data.find(L'\0');
  if (zero != std::wstring::npos) data.resize(zero);
  value = TextFromWide(data);
  return true;
}

bool RegKey::WriteInteger(const char* name, int32_t value) {
  if (!handle_ || detail::RegistryFault(RegOp::kWriteValue, root_, path_, name)) return false;
  // The bit pattern is kept: -1 is stored as 0xFFFFFFFF, and ReadInteger casts it back to -1.
  DWORD data = static_cast<DWORD>(value);
  return RegSetValueExW(H(handle_), ValueName(name).Get(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof data) == ERROR_SUCCESS;
}

bool RegKey::WriteString(const char* name, const char* value) {
  if (!handle_ || detail::RegistryFault(RegOp::kWriteValue, root_, path_, name)) return false;
  const std::wstring wide = W(value);
  // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8. A null value is
  // written as an empty string.
  DWORD size = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(H(handle_), ValueName(name).Get(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                        size) == ERROR_SUCCESS;
}

bool RegKey::DeleteValue(const char* name) {
  if (!handle_ || detail::RegistryFault(RegOp::kDeleteValue, root_, path_, name)) return false;
  return RegDeleteValueW(H(handle_), ValueName(name).Get()) == ERROR_SUCCESS;
}

// Nothing is removed here, so the index advances, unlike in DeleteSubTree. On an error midway
// `names` keeps what was gathered so far.
bool RegKey::SubKeyNames(std::vector<std::string>& names) const {
  names.clear();
  if (!handle_) return false;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    LONG r = RegEnumKeyExW(H(handle_), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return true;
    if (r != ERROR_SUCCESS) return false;
    // `length` now excludes the terminator.
    names.push_back(TextFromWide(std::wstring(name, length)));
  }
}

// False also when the counts cannot be read, so RegDeleteEmptyKey does not delete a key whose
// contents are unknown.
bool RegKey::IsEmpty() const {
  if (!handle_) return false;
  DWORD keys = 0, values = 0;
  if (RegQueryInfoKeyW(H(handle_), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return keys == 0 && values == 0;
}

bool RegDeleteTree(RegRoot root, const char* path) {
  if (!path || !*path) return false;  // never the whole root
  if (detail::RegistryFault(RegOp::kDeleteKey, root, path, nullptr)) return false;
  // The hook was asked once, for the top key; the sub-keys go without further questions.
  return DeleteSubTree(RootHandle(root), W(path).c_str());
}

bool RegDeleteEmptyKey(RegRoot root, const char* path) {
  if (!path || !*path) return false;
  if (detail::RegistryFault(RegOp::kDeleteKey, root, path, nullptr)) return false;
  {
    // RegDeleteKeyW would delete a key that still holds values, so both counts are checked first.
    // Opening with `create` false keeps a missing key from being made.
    RegKey key;
    if (!key.Open(root, path, false) || !key.IsEmpty()) return false;
  }
  // The system refuses to delete a key that has sub-keys.
  return RegDeleteKeyW(RootHandle(root), W(path).c_str()) == ERROR_SUCCESS;
}

// True means the key can be opened for reading; one that denies reading counts as absent.
bool RegKeyExists(RegRoot root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootHandle(root), W(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace kv
