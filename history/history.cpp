// The destination history: reading and writing its registry values, and the most-recent-first order.
#include "history/history.h"

namespace history {

std::string EntryName(int index) {
  // The digit is one character computed from '0', so index 3 gives "Emplacement3" and an index of
  // 10 or more would give no digit at all.
  std::string name = "Emplacement0";
  name.back() = static_cast<char>('0' + index);
  return name;
}

void Load(TRegistry& registry, TStrings& items) {
  if (!registry.OpenKey(kKey, true)) return;
  if (registry.GetDataType(kCountName) == rdInteger) {
    int count = registry.ReadInteger(kCountName);
    // The stored count may be any integer; the cap keeps every index passed to EntryName a single
    // digit.
    if (count > kMaxEntries) count = kMaxEntries;
    for (int i = 0; i < count; ++i) {
      std::string name = EntryName(i);
      // A gap does not end the list: the entries after it are still read and keep their order.
      if (registry.GetDataType(name.c_str()) != rdString) continue;
      bool ok = false;
      std::string entry = registry.ReadString(name.c_str(), &ok);
      // Find looks through all of `items`, so a folder the caller already had there is not added
      // again either.
      if (ok && !IsBlank(entry) && Find(items, entry) < 0) items.Add(Normalized(entry));
    }
  }
  registry.CloseKey();
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string Normalized(const std::string& text) {
  const char kBlanks[] = " \t";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  std::string s = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  // Stopping at one character keeps a lone "\" from becoming an empty text.
  while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) {
    if (s.size() == 3 && s[1] == ':') break;  // "C:\", the drive's root
    s.pop_back();
    // Taking a separator off can uncover blanks, which could hide another separator: "C:\x \"
    // becomes "C:\x " and then "C:\x". The first character is never blank, so the search always
    // finds one to keep.
    s.erase(s.find_last_not_of(kBlanks) + 1);
  }
  return s;
}

namespace {
// A letter of Windows-1252 as its small letter, as the file system compares names.
unsigned char Small(unsigned char c) {
  // 0xD7 is the multiplication sign, not a letter; adding 0x20 would make it equal to the division
  // sign, 0xF7. É (0xC9) becomes é (0xE9).
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);  // Š Œ Ž
  if (c == 0x9F) return 0xFF;                                                            // Ÿ
  return c;
}
}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
  std::string x = Normalized(a), y = Normalized(b);
  // Small turns one byte into one byte, so texts of different lengths cannot match.
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (Small(static_cast<unsigned char>(x[i])) != Small(static_cast<unsigned char>(y[i]))) return false;
  return true;
}

int Find(const TStrings& items, const std::string& text) {
  for (int i = 0, n = items.Count(); i < n; ++i)
    if (SameFolder(items.Get(i), text)) return i;
  return -1;
}

void Save(TRegistry& registry, const TStrings& items) {
  if (!registry.OpenKey(kKey, true)) return;
  // Each folder once, at its most recent place.
  TStringList kept;
  // The limit counts the entries kept, not those looked at: with 12 items of which 4 repeat
  // earlier ones, all 12 are examined and 8 are stored.
  for (int i = 0, n = items.Count(); i < n && kept.Count() < kMaxEntries; ++i) {
    std::string item = items.Get(i);
    if (!IsBlank(item) && Find(kept, item) < 0) kept.Add(Normalized(item));
  }
  // Load goes by this count, so values left over beyond it are not read back.
  registry.WriteInteger(kCountName, kept.Count());
  for (int i = 0; i < kept.Count(); ++i) registry.WriteString(EntryName(i).c_str(), kept.Get(i));
  registry.CloseKey();
}

void MoveToHead(TStrings& items, const std::string& text) {
  // A folder already listed keeps the spelling it has there; a new one goes in as given, and Save
  // normalizes it and applies the limit.
  int found = Find(items, text);
  if (found < 0)
    items.Insert(0, text);
  else if (found > 0)
    items.Move(found, 0);
}

}  // namespace history
