// Fuzz target of the destination history: any count, any types and any texts in the registry key, read,
// stored and read again over the in-memory registry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "history/history.h"
#include "platform/registry.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/registry.h"
#include "util/strings.h"

namespace {

const char* const kOwnItem = "c:\\windows\\temp";

// `texts` as the history keeps them after `before`: each non-blank one
// normalized, and only when no folder before it is the same.
std::vector<std::string> Distinct(const std::vector<std::string>& before, const std::vector<std::string>& texts,
                                  size_t most) {
  TStringList kept;
  for (const std::string& b : before) kept.Add(b);
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    if (out.size() >= most) break;
    if (history::IsBlank(t) || history::Find(kept, t) >= 0) continue;
    kept.Add(history::Normalized(t));
    out.push_back(history::Normalized(t));
  }
  return out;
}

// The list after the form's own item.
std::vector<std::string> Loaded(const TStringList& items) {
  return std::vector<std::string>(items.Items().begin() + 1, items.Items().end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  TRegistry registry;
  if (!registry.OpenKey(history::kKey, true)) kvfuzz::Fail("the key cannot be made");

  // The count: missing, an integer (mostly near the limit) or a string.
  int countKind = in.ConsumeIntegralInRange(0, 2);
  int32_t count = 0;
  if (countKind == 1) {
    count = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 12) : in.ConsumeIntegral<int32_t>();
    registry.WriteInteger(history::kCountName, count);
  } else if (countKind == 2) {
    registry.WriteString(history::kCountName, in.ConsumeRandomLengthString(12));
  }
  // The entries 0 to 9: missing, a string (a registry string ends at its
  // first zero byte) or an integer.
  std::vector<std::string> stored(10);
  std::vector<bool> isString(10, false);
  for (size_t i = 0; i < 10; ++i) {
    int kind = in.ConsumeIntegralInRange(0, 2);
    std::string name = history::EntryName(static_cast<int>(i));
    if (kind == 1) {
      std::string text = in.ConsumeRandomLengthString(300);
      stored[i] = text.c_str();
      isString[i] = true;
      registry.WriteString(name.c_str(), text);
    } else if (kind == 2) {
      registry.WriteInteger(name.c_str(), in.ConsumeIntegral<int32_t>());
    }
  }
  registry.CloseKey();

  TStringList items;
  items.Add(kOwnItem);
  history::Load(registry, items);
  kvfuzz::Check(items.Count() >= 1 && items.Get(0) == kOwnItem, "the form's own item was changed");
  std::vector<std::string> loaded = Loaded(items);
  kvfuzz::Check(loaded.size() <= static_cast<size_t>(history::kMaxEntries), "more than 9 entries were read");
  if (countKind != 1 || count <= 0) kvfuzz::Check(loaded.empty(), "entries were read without a count");
  // Only string entries below the count, in their order, each folder once
  // (the form's own among them) and normalized.
  std::vector<std::string> readable;
  for (int i = 0; i < history::kMaxEntries && i < count; ++i)
    if (isString[static_cast<size_t>(i)]) readable.push_back(stored[static_cast<size_t>(i)]);
  kvfuzz::Check(loaded == Distinct({kOwnItem}, readable, history::kMaxEntries),
                "the entries read are not the stored strings below the count, each folder once");

  // A folder typed into the box goes to the head, once.
  std::string typed = in.ConsumeRandomLengthString(300).c_str();
  if (!typed.empty()) {
    int before = items.Count();
    bool known = false;
    for (const std::string& item : items.Items()) known = known || history::SameFolder(item, typed);
    history::MoveToHead(items, typed);
    kvfuzz::Check(history::SameFolder(items.Get(0), typed), "the typed folder is not at the head");
    kvfuzz::Check(items.Count() == before + (known ? 0 : 1), "the typed folder was added twice or lost an item");
  }

  // Stored at exit, read at the next start: at most 9 of the items, in
  // their order (a folder that comes twice is kept once).
  std::vector<std::string> all = items.Items();
  history::Save(registry, items);
  if (!registry.OpenKey(history::kKey, false)) kvfuzz::Fail("the key is gone");
  bool ok = false;
  int32_t storedCount = registry.ReadInteger(history::kCountName, -1, &ok);
  registry.CloseKey();
  kvfuzz::Check(ok && storedCount >= 0 && storedCount <= history::kMaxEntries && storedCount <= items.Count(),
                "the stored count is out of range");
  TStringList next;
  next.Add(kOwnItem);
  history::Load(registry, next);
  // Each folder once (spelling aside) and no blank one: the first 9 such items, exactly, normalized.
  std::vector<std::string> first = Distinct({}, all, history::kMaxEntries);
  kvfuzz::Check(storedCount == static_cast<int32_t>(first.size()),
                "the stored count is not the number of distinct folders");
  kvfuzz::Check(Loaded(next) == Distinct({kOwnItem}, first, history::kMaxEntries),
                "the next start reads other entries than were stored");
  // The key goes with the run, so that libFuzzer sees no memory held from one run to the next.
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, history::kKey);
  return 0;
}
