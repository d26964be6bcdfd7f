// The history of destination folders kept in the registry under the current user.
#pragma once
#include <string>

#include "util/registry.h"
#include "util/strings.h"

namespace history {

constexpr const char* kKey = "Software\\varnix\\Kelvane";
constexpr const char* kCountName = "TailleHistorique";
constexpr int kMaxEntries = 9;

// "Emplacement0" with its last character replaced by the digit of `index` (0 to 8).
std::string EntryName(int index);

// Appends the stored entries to `items`, most recent first, each as
// Normalized gives it and each folder once (the first place it has). The key
// is opened with creation. Nothing is read when the count is missing or not
// an integer. A count above 9 reads 9 entries; a negative count none; an
// entry that is missing, not a string or blank is skipped.
void Load(TRegistry& registry, TStrings& items);

// True when `text` names no folder: empty, or only blanks.
bool IsBlank(const std::string& text);

// The folder text as the history keeps it: without the blanks around it and
// without separators at its end ("C:\x\ " is "C:\x"), a drive's root keeping
// its one ("C:\").
std::string Normalized(const std::string& text);
// True when both texts name the same folder: equal once normalized, without
// regard to letter case.
bool SameFolder(const std::string& a, const std::string& b);
// The index of the item that names the same folder as `text`, or -1.
int Find(const TStrings& items, const std::string& text);

// Stores at most the first 9 of `items` and their number, each normalized;
// entries of an earlier, longer history are left in place. A blank item, and
// an item that names the same folder as one before it, is not stored.
// Nothing when the key cannot be opened.
void Save(TRegistry& registry, const TStrings& items);

// Puts `text` at the head of `items`: inserted when no item names the same
// folder, moved there when one further down does, unchanged when the first
// one does.
void MoveToHead(TStrings& items, const std::string& text);

}  // namespace history
