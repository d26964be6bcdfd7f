// Registry keys: values, sub-keys, tree removal, the fault hook and the rights
// check (the real registry under Wine, the in-memory one natively).
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <process.h>
#define KV_PID _getpid()
#else
#include <unistd.h>
#define KV_PID getpid()
#endif

namespace {

using kv::RegKey;
using kv::RegRoot;
using kv::RegType;

class Registry : public ::testing::Test {
 protected:
  // Only the name is built here; no key exists until a test opens one with the create flag. The
  // process id in the name keeps two test programs running at once from sharing, or removing, each
  // other's keys.
  void SetUp() override {
    char name[128];
    std::snprintf(name, sizeof name, "Software\\KelvaneRegistryTest%d", static_cast<int>(KV_PID));
    base_ = name;
  }
  // The order matters. The hook outlives the test body and the lambdas hold references to its
  // locals, so it has to go before any further registry call; a fault still in force could also
  // refuse the removal itself. The result of the removal is ignored, since a test may stop before
  // it has made a key.
  void TearDown() override {
    kv::SetRegistryFaultHook(nullptr);
    kv::RegDeleteKeyTree(RegRoot::kCurrentUser, base_.c_str());
  }
  std::string Path(const char* tail) const { return base_ + "\\" + tail; }
  std::string base_;
};

// The values are written through one handle and read through a second one opened after the first
// is closed, so what comes back must have been stored under the key and not merely kept in the
// writing object.
TEST_F(Registry, ValuesRoundTripWithTheirTypes) {
  RegKey key;
  // The create flag makes the whole chain: neither a nor b exists before this call.
  ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path("a\\b\\c").c_str(), true));
  EXPECT_TRUE(key.WriteString("Program", "C:\\Program Files\\Kelvane"));
  EXPECT_TRUE(key.WriteString("Accents", "R\xE9pertoire \xE0 copier"));  // CP1252 bytes
  EXPECT_TRUE(key.WriteString("Empty", ""));
  EXPECT_TRUE(key.WriteInteger("French", 1));
  EXPECT_TRUE(key.WriteInteger("Negative", -5));
  key.Close();
  EXPECT_FALSE(key.IsOpen());

  RegKey again;
  // Without the create flag the key must already be there, but the handle is not read-only: the
  // overwrite and the deletions further down go through it.
  ASSERT_TRUE(again.Open(RegRoot::kCurrentUser, Path("a\\b\\c").c_str(), false));
  std::string text;
  int32_t number = 0;
  EXPECT_TRUE(again.ReadString("Program", text));
  EXPECT_EQ(text, "C:\\Program Files\\Kelvane");
  EXPECT_TRUE(again.ReadString("Accents", text));
  EXPECT_EQ(text, "R\xE9pertoire \xE0 copier");
  EXPECT_TRUE(again.ReadString("Empty", text));
  // text still held the accented string before this read, so an empty result shows that the stored
  // empty value replaced it.
  EXPECT_EQ(text, "");
  EXPECT_TRUE(again.ReadInteger("French", number));
  EXPECT_EQ(number, 1);
  EXPECT_TRUE(again.ReadInteger("Negative", number));
  EXPECT_EQ(number, -5);

  EXPECT_EQ(again.ValueType("Program"), RegType::kString);
  EXPECT_EQ(again.ValueType("French"), RegType::kInteger);
  EXPECT_EQ(again.ValueType("Missing"), RegType::kNone);
  // A value of the other type is not read as this one.
  EXPECT_FALSE(again.ReadInteger("Program", number));
  EXPECT_FALSE(again.ReadString("French", text));
  EXPECT_FALSE(again.ReadString("Missing", text));

  // Overwriting changes the value and its type.
  EXPECT_TRUE(again.WriteInteger("Program", 7));
  EXPECT_EQ(again.ValueType("Program"), RegType::kInteger);
  EXPECT_TRUE(again.DeleteValue("Program"));
  EXPECT_EQ(again.ValueType("Program"), RegType::kNone);
  // The value went with the first deletion; deleting one that is not there reports failure.
  EXPECT_FALSE(again.DeleteValue("Program"));
}

TEST_F(Registry, OpenWithoutCreateNeedsTheKey) {
  RegKey key;
  EXPECT_FALSE(key.Open(RegRoot::kCurrentUser, Path("missing").c_str(), false));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("missing").c_str()));
  std::string text;
  // After a failed open the object stays closed, and reads and writes on it return false. The same
  // object can then be opened again, as the next lines do.
  EXPECT_FALSE(key.ReadString("x", text));
  EXPECT_FALSE(key.WriteString("x", "y"));
  ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path("Made").c_str(), true));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("Made").c_str()));
  // Key names do not depend on letter case.
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("MADE").c_str()));
}

TEST_F(Registry, ListsDirectSubKeysAndTheRoot) {
  // The key two is never opened by itself: it comes into being as the parent of deep. The listing
  // must therefore give it once, and leave out deep, which lies a level lower.
  for (const char* k : {"list\\one", "list\\two\\deep", "list\\three"}) {
    RegKey key;
    ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path(k).c_str(), true)) << k;
  }
  RegKey list;
  ASSERT_TRUE(list.Open(RegRoot::kCurrentUser, Path("list").c_str(), false));
  std::vector<std::string> names;
  ASSERT_TRUE(list.SubKeyNames(names));
  // The test does not count on any order of enumeration. Sorted, "three" comes before "two"
  // because h precedes w.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "two"}));

  // An empty path opens the root itself.
  RegKey root;
  ASSERT_TRUE(root.Open(RegRoot::kCurrentUser, "", false));
  ASSERT_TRUE(root.SubKeyNames(names));
  EXPECT_NE(
      std::find_if(names.begin(), names.end(), [](const std::string& n) { return n == "Software" || n == "SOFTWARE"; }),
      names.end());
}

TEST_F(Registry, DeleteTreeRemovesEverythingBelowAndNothingAbove) {
  // The branches have different depths and each leaf holds a value, so the removal has to go down
  // through x and y to z and cope with keys that are not empty. keep is a sibling of tree and must
  // survive.
  for (const char* k : {"tree\\x\\y\\z", "tree\\x\\w", "tree\\v", "keep"}) {
    RegKey key;
    ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path(k).c_str(), true)) << k;
    EXPECT_TRUE(key.WriteString("v", k));
  }
  RegKey open;
  ASSERT_TRUE(open.Open(RegRoot::kCurrentUser, Path("tree\\x\\y").c_str(), false));

  EXPECT_TRUE(kv::RegDeleteKeyTree(RegRoot::kCurrentUser, Path("tree").c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("tree").c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("tree\\x\\y\\z").c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("keep").c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, base_.c_str()));
  // A handle opened before the removal no longer reaches the key.
  std::string text;
  EXPECT_FALSE(open.ReadString("v", text));

  EXPECT_FALSE(kv::RegDeleteKeyTree(RegRoot::kCurrentUser, Path("tree").c_str()));
  // An empty path means the root itself when opening, but removal refuses it; otherwise this call
  // would take the user's whole tree with it.
  EXPECT_FALSE(kv::RegDeleteKeyTree(RegRoot::kCurrentUser, ""));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, "Software"));
}

TEST_F(Registry, MovedKeysKeepOneOwner) {
  RegKey a;
  ASSERT_TRUE(a.Open(RegRoot::kCurrentUser, Path("move").c_str(), true));
  RegKey b(std::move(a));
  // A moved-from RegKey is required to be closed, so reading its state here is intended.
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  RegKey c;
  c = std::move(b);
  EXPECT_TRUE(c.IsOpen());
  // The write shows that the handle still works after two moves, not just that c reports itself
  // open.
  EXPECT_TRUE(c.WriteInteger("n", 3));
}

// ---- the fault hook, the rights check and the removal of an empty key

TEST_F(Registry, EachFaultMakesItsOwnCallFailAndNoOther) {
  const std::string key = Path("k");
  {
    RegKey k;
    ASSERT_TRUE(k.Open(RegRoot::kCurrentUser, key.c_str(), true));
    ASSERT_TRUE(k.WriteString("v", "1"));
  }
  struct Case {
    kv::RegOp op;
    // The value name the hook receives; it is empty for operations on the key itself.
    const char* value;
  } cases[] = {{kv::RegOp::kCreate, ""},      {kv::RegOp::kOpenWrite, ""},    {kv::RegOp::kOpenRead, ""},
               {kv::RegOp::kWriteValue, "v"}, {kv::RegOp::kDeleteValue, "v"}, {kv::RegOp::kDeleteKey, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    // Returning true makes the call fail. The test on path and value keeps the fault narrow: with
    // kWriteValue, writing "v" fails while writing "w" through the same handle succeeds.
    kv::SetRegistryFaultHook([&](kv::RegOp op, RegRoot root, const std::string& path, const std::string& value) {
      return op == c.op && root == RegRoot::kCurrentUser && path == key && value == c.value;
    });
    RegKey created;
    EXPECT_EQ(created.Open(RegRoot::kCurrentUser, key.c_str(), true), c.op != kv::RegOp::kCreate);
    RegKey opened;
    // An open for writing that is refused falls back to reading, as without the rights.
    EXPECT_TRUE(opened.Open(RegRoot::kCurrentUser, key.c_str(), false));
    std::string text;
    EXPECT_TRUE(opened.ReadString("v", text));
    const bool writable = c.op != kv::RegOp::kOpenWrite && c.op != kv::RegOp::kWriteValue;
    // With kOpenWrite refused, the handle has fallen back to reading, so all four changes below
    // fail. With kWriteValue or kDeleteValue, only the matching call on "v" does.
    EXPECT_EQ(opened.WriteString("v", "2"), writable);
    EXPECT_EQ(opened.WriteString("w", "2"), c.op != kv::RegOp::kOpenWrite);
    EXPECT_EQ(opened.DeleteValue("w"), c.op != kv::RegOp::kOpenWrite);
    EXPECT_EQ(opened.DeleteValue("v"), c.op != kv::RegOp::kOpenWrite && c.op != kv::RegOp::kDeleteValue);
    opened.Close();
    created.Close();
    EXPECT_EQ(kv::RegDeleteKeyTree(RegRoot::kCurrentUser, key.c_str()), c.op != kv::RegOp::kDeleteKey);
    // The hook goes first, so that the existence check and the rebuilding below see the registry
    // without the fault.
    kv::SetRegistryFaultHook(nullptr);
    EXPECT_EQ(kv::RegKeyExists(RegRoot::kCurrentUser, key.c_str()), c.op == kv::RegOp::kDeleteKey);
    RegKey again;
    // Each case starts from a key holding "v". The key is made anew where the removal worked, and
    // merely reopened after kDeleteKey, where it survived without its value.
    ASSERT_TRUE(again.Open(RegRoot::kCurrentUser, key.c_str(), true));
    ASSERT_TRUE(again.WriteString("v", "1"));
  }
  // Both opens refused: the key does not open at all.
  kv::SetRegistryFaultHook([&](kv::RegOp op, RegRoot, const std::string& path, const std::string&) {
    return path == key && (op == kv::RegOp::kOpenWrite || op == kv::RegOp::kOpenRead);
  });
  RegKey none;
  EXPECT_FALSE(none.Open(RegRoot::kCurrentUser, key.c_str(), false));
}

TEST_F(Registry, RightsAreThoseOfTheNearestKeyThatExists) {
  ASSERT_TRUE(RegKey().Open(RegRoot::kCurrentUser, Path("here").c_str(), true));
  // Two levels are missing, so the nearest existing key is here.
  const std::string missing = Path("here\\not\\yet");
  EXPECT_TRUE(kv::RegCanWrite(RegRoot::kCurrentUser, missing.c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("here\\not").c_str()));  // nothing made
  const std::string here = Path("here");
  // Refusing write access to here alone must also deny the missing path below it. base_ stays
  // writable, which shows that the search stops at the nearest existing key and does not go on to
  // a writable one higher up.
  kv::SetRegistryFaultHook([&](kv::RegOp op, RegRoot, const std::string& path, const std::string&) {
    return op == kv::RegOp::kOpenWrite && path == here;
  });
  EXPECT_FALSE(kv::RegCanWrite(RegRoot::kCurrentUser, missing.c_str()));
  EXPECT_FALSE(kv::RegCanWrite(RegRoot::kCurrentUser, here.c_str()));
  EXPECT_TRUE(kv::RegCanWrite(RegRoot::kCurrentUser, base_.c_str()));
}

// maker goes through three states: a sub-key and no value, a value and no sub-key, then neither.
// Only the last may be deleted as empty.
TEST_F(Registry, OnlyAnEmptyKeyIsDeletedAsEmpty) {
  const std::string maker = Path("maker");
  {
    RegKey k;
    ASSERT_TRUE(k.Open(RegRoot::kCurrentUser, (maker + "\\product").c_str(), true));
    RegKey m;
    ASSERT_TRUE(m.Open(RegRoot::kCurrentUser, maker.c_str(), false));
    EXPECT_FALSE(m.IsEmpty());
  }
  EXPECT_FALSE(kv::RegDeleteEmptyKey(RegRoot::kCurrentUser, maker.c_str()));  // a sub-key
  ASSERT_TRUE(kv::RegDeleteKeyTree(RegRoot::kCurrentUser, (maker + "\\product").c_str()));
  {
    RegKey m;
    ASSERT_TRUE(m.Open(RegRoot::kCurrentUser, maker.c_str(), false));
    ASSERT_TRUE(m.WriteInteger("n", 1));
    EXPECT_FALSE(m.IsEmpty());
  }
  EXPECT_FALSE(kv::RegDeleteEmptyKey(RegRoot::kCurrentUser, maker.c_str()));  // a value
  {
    RegKey m;
    ASSERT_TRUE(m.Open(RegRoot::kCurrentUser, maker.c_str(), false));
    ASSERT_TRUE(m.DeleteValue("n"));
    EXPECT_TRUE(m.IsEmpty());
  }
  // Losing its last value does not remove the key; that takes the explicit call below, which
  // leaves the parent base_ in place although nothing is left under it.
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, maker.c_str()));
  EXPECT_TRUE(kv::RegDeleteEmptyKey(RegRoot::kCurrentUser, maker.c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, maker.c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, base_.c_str()));
  EXPECT_FALSE(kv::RegDeleteEmptyKey(RegRoot::kCurrentUser, ""));
}

}  // namespace
