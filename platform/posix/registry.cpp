// Registry keys on the posix platform: one tree in memory for the life of the process.
#include "platform/registry.h"

#include <strings.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/hooks_internal.h"

namespace kv {
namespace {

// Keeps a tree of nodes per registry root; key and value names are compared without regard to
// case. An open RegKey owns a heap copy of its node's shared pointer, so deleting a key only marks
// its nodes and detaches them: handles still open keep valid memory, but Live refuses them from
// then on. One mutex guards the trees. The calls that open, write or delete ask the fault hook
// before taking it.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct Value {
  RegType type = RegType::kNone;
  std::string text;
  int32_t number = 0;
};

struct Node {
  // Set once the key is deleted and never reset; creating the same path again makes a new node,
  // which old handles do not see.
  bool removed = false;
  std::map<std::string, std::shared_ptr<Node>, NoCase> children;  // keeps the names' own case
  std::map<std::string, Value, NoCase> values;
};

// The mutex is not recursive: a function that holds it must not call another that takes it.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Node>& Root(RegRoot root) {
  static std::shared_ptr<Node> roots[4] = {std::make_shared<Node>(), std::make_shared<Node>(), std::make_shared<Node>(),
                                           std::make_shared<Node>()};
  // The root's number is the index and is not checked, so it must lie between 0 and 3.
  return roots[static_cast<int>(root)];
}

// Splits "a\b\\c" into its non-empty parts.
std::vector<std::string> Parts(const char* path) {
  std::vector<std::string> parts;
  std::string part;
  // A null path gives no parts, like an empty one, and Find then returns the root itself.
  for (const char* p = path; p && *p; ++p) {
    if (*p == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Walks down from the root one part at a time; the caller holds the lock. With `create`, missing
// levels are added on the way, so "a\b" can add two nodes.
std::shared_ptr<Node> Find(RegRoot root, const char* path, bool create) {
  std::shared_ptr<Node> node = Root(root);
  for (const std::string& part : Parts(path)) {
    auto it = node->children.find(part);
    if (it == node->children.end()) {
      if (!create) return nullptr;
      it = node->children.emplace(part, std::make_shared<Node>()).first;
    }
    node = it->second;
  }
  return node;
}

// Goes through the whole subtree, because handles may be open on keys below the deleted one.
void MarkRemoved(Node& node) {
  node.removed = true;
  for (auto& child : node.children) MarkRemoved(*child.second);
}

// The handle is a heap copy of the node's shared pointer.
std::shared_ptr<Node>* Slot(void* handle) { return static_cast<std::shared_ptr<Node>*>(handle); }

// Gives null for a closed handle and for a deleted key alike. The caller holds the lock, since the
// mark is written under it.
Node* Live(void* handle) {
  if (!handle) return nullptr;
  Node* node = Slot(handle)->get();
  return node->removed ? nullptr : node;
}

// The value of that name in the open key when it has the type asked, or null; the caller holds the lock.
const Value* Find(void* handle, const char* name, RegType type) {
  Node* node = Live(handle);
  if (!node) return nullptr;
  // A null name addresses the same value as an empty one.
  auto it = node->values.find(name ? name : "");
  return it == node->values.end() || it->second.type != type ? nullptr : &it->second;
}

}  // namespace

// The old key is closed first, so after a failed open the object is closed and not left on its
// former key.
bool RegKey::Open(RegRoot root, const char* path, bool create) {
  Close();
  const std::string name = path ? path : "";
  bool writable = true;
  if (create) {
    if (detail::RegistryFault(RegOp::kCreate, root, name, nullptr)) return false;
  } else if (detail::RegistryFault(RegOp::kOpenWrite, root, name, nullptr)) {
    // A refused write access falls back to a read-only key; the open fails only if reading is
    // refused too. Creation has no such fallback.
    writable = false;
    if (detail::RegistryFault(RegOp::kOpenRead, root, name, nullptr)) return false;
  }
  std::lock_guard<std::mutex> guard(Lock());
  std::shared_ptr<Node> node = Find(root, path, create);
  if (!node) return false;
  // This copy keeps the node alive even after its parent has dropped it.
  handle_ = new std::shared_ptr<Node>(node);
  root_ = root;
  path_ = name;
  writable_ = writable;
  return true;
}

void RegKey::Close() {
  // Deleting null does nothing, so closing twice is harmless.
  delete Slot(handle_);
  handle_ = nullptr;
  path_.clear();
  writable_ = false;
}

RegType RegKey::ValueType(const char* name) const {
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  if (!node) return RegType::kNone;
  auto it = node->values.find(name ? name : "");
  return it == node->values.end() ? RegType::kNone : it->second.type;
}

bool RegKey::ReadInteger(const char* name, int32_t& value) const {
  std::lock_guard<std::mutex> guard(Lock());
  const Value* found = Find(handle_, name, RegType::kInteger);
  // A missing value or one of another type leaves the caller's variable untouched.
  if (found) value = found->number;
  return found != nullptr;
}

bool RegKey::ReadString(const char* name, std::string& value) const {
  std::lock_guard<std::mutex> guard(Lock());
  const Value* found = Find(handle_, name, RegType::kString);
  if (found) value = found->text;
  return found != nullptr;
}

bool RegKey::WriteInteger(const char* name, int32_t value) {
  // writable_ is false after Close, so a closed key is refused before the hook is asked.
  if (!writable_ || detail::RegistryFault(RegOp::kWriteValue, root_, path_, name)) return false;
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  if (!node) return false;
  // Creates the value or overwrites one of either type; the field of the other type is reset
  // below.
  Value& v = node->values[name ? name : ""];
  v.type = RegType::kInteger;
  v.number = value;
  v.text.clear();
  return true;
}

bool RegKey::WriteString(const char* name, const char* value) {
  if (!writable_ || detail::RegistryFault(RegOp::kWriteValue, root_, path_, name)) return false;
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  // A null text is refused before the lookup, which would otherwise create an empty entry.
  if (!node || !value) return false;
  Value& v = node->values[name ? name : ""];
  v.type = RegType::kString;
  v.text = value;
  v.number = 0;
  return true;
}

bool RegKey::DeleteValue(const char* name) {
  if (!writable_ || detail::RegistryFault(RegOp::kDeleteValue, root_, path_, name)) return false;
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  if (!node) return false;
  // Deleting a value that does not exist returns false.
  return node->values.erase(name ? name : "") == 1;
}

bool RegKey::SubKeyNames(std::vector<std::string>& names) const {
  names.clear();
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  if (!node) return false;
  // Names come in the map's order, ignoring case, and spelled as when the key was created.
  for (const auto& child : node->children) names.push_back(child.first);
  return true;
}

bool RegKey::IsEmpty() const {
  std::lock_guard<std::mutex> guard(Lock());
  Node* node = Live(handle_);
  // False also stands for a closed or deleted key, so it does not prove that the key has content.
  return node && node->children.empty() && node->values.empty();
}

bool RegDeleteKeyTree(RegRoot root, const char* path) {
  if (detail::RegistryFault(RegOp::kDeleteKey, root, path ? path : "", nullptr)) return false;
  std::lock_guard<std::mutex> guard(Lock());
  std::vector<std::string> parts = Parts(path);
  if (parts.empty()) return false;  // never the whole root
  std::string last = parts.back();
  parts.pop_back();
  // The walk stops at the parent, because the entry has to be erased from the parent's map.
  std::shared_ptr<Node> parent = Root(root);
  for (const std::string& part : parts) {
    auto it = parent->children.find(part);
    if (it == parent->children.end()) return false;
    parent = it->second;
  }
  auto it = parent->children.find(last);
  if (it == parent->children.end()) return false;
  // Must come before the erase, which invalidates the iterator and may destroy the node.
  MarkRemoved(*it->second);
  parent->children.erase(it);
  return true;
}

bool RegDeleteEmptyKey(RegRoot root, const char* path) {
  if (detail::RegistryFault(RegOp::kDeleteKey, root, path ? path : "", nullptr)) return false;
  {
    // The inner block releases the lock before RegDeleteKeyTree takes it again; holding it across
    // that call would deadlock. The hook is asked a second time there.
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<Node> node = Find(root, path, false);
    if (!node || !node->children.empty() || !node->values.empty()) return false;
  }
  return RegDeleteKeyTree(root, path);
}

bool RegKeyExists(RegRoot root, const char* path) {
  std::lock_guard<std::mutex> guard(Lock());
  return Find(root, path, false) != nullptr;
}

}  // namespace kv
