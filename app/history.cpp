// The destination history: reading and writing its registry values, and the most-recent-first order.
#include "app/history.h"

namespace history {

// Keeps the destination folders in the registry as a count and one numbered value per folder, most
// recent first. Load appends them in that order, MoveToHead reorders a list in memory, and Save
// writes it back. Only the name's last digit varies (3 gives "Emplacement3"), so an index must
// stay within 0 to 9.
std::string EntryName(int index) {
  std::string name = "Emplacement0";
  name.back() = static_cast<char>('0' + index);
  return name;
}

void Load(TRegistry& registry, TStrings& items) {
  if (!registry.OpenKey(kKey, true)) return;
  if (registry.GetDataType(kCountName) == rdInteger) {
    int count = registry.ReadInteger(kCountName);
    // Caps a stored count that is too large; a negative one reads nothing.
    if (count > kMaxEntries) count = kMaxEntries;
    for (int i = 0; i < count; ++i) {
      std::string name = EntryName(i);
      if (registry.GetDataType(name.c_str()) != rdString) continue;
      bool ok = false;
      std::string entry = registry.ReadString(name.c_str(), &ok);
      if (ok && !IsBlank(entry)) items.Add(entry);
    }
  }
  registry.CloseKey();
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

void Save(TRegistry& registry, const TStrings& items) {
  if (!registry.OpenKey(kKey, true)) return;
  // Each folder once, at its most recent place.
  TStringList kept;
  // The limit counts kept folders, so blanks and repeats take no place: A, blank, A, B is saved as
  // A, B.
  for (int i = 0, n = items.Count(); i < n && kept.Count() < kMaxEntries; ++i) {
    std::string item = items.Get(i);
    if (!IsBlank(item) && kept.IndexOf(item) < 0) kept.Add(item);
  }
  registry.WriteInteger(kCountName, kept.Count());
  for (int i = 0; i < kept.Count(); ++i) registry.WriteString(EntryName(i).c_str(), kept.Get(i));
  registry.CloseKey();
}

void MoveToHead(TStrings& items, const std::string& text) {
  int found = items.IndexOf(text);
  if (found < 0)
    items.Insert(0, text);
  else if (found > 0)
    items.Move(found, 0);
}

}  // namespace history
