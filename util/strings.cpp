// Line lists: the shared operations and the in-memory list.
#include "util/strings.h"

#include <cctype>

// Builds searching and moving on the virtual list calls, so they work for any TStrings, and keeps
// the in-memory list within its capacity. An index out of range gives an empty string or changes
// nothing.
static bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (SameText(Get(i), s)) return i;
  return -1;
}

void TStrings::Move(int from, int to) {
  if (from == to || from < 0 || from >= Count() || to < 0 || to >= Count()) return;
  std::string s = Get(from);
  // `to` counts positions after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  Delete(from);
  Insert(to, s);
}

std::string TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) return std::string();
  return items_[static_cast<size_t>(index)];
}

size_t TStringList::Size() const {
  size_t n = 0;
  // The 2 stands for CR LF: "abc" and an empty line take 5 + 2 = 7.
  for (const std::string& s : items_) n += s.size() + 2;
  return n;
}

void TStringList::Put(int index, const std::string& s) {
  if (index < 0 || index >= Count()) return;
  std::string& slot = items_[static_cast<size_t>(index)];
  // The old text's room counts as free; its CR LF stays counted.
  if (capacity_ && Size() - slot.size() + s.size() > capacity_) return;
  slot = s;
}

void TStringList::Insert(int index, const std::string& s) {
  // An index equal to Count() is valid and appends, as Add needs.
  if (index < 0 || index > Count()) return;
  if (capacity_ && Size() + s.size() + 2 > capacity_) return;
  items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}
