// Registry keys: values, sub-keys, tree removal (the real registry under Wine,
// the in-memory one natively).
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
  void SetUp() override {
    char name[128];
    std::snprintf(name, sizeof name, "Software\\KelvaneRegistryTest%d", static_cast<int>(KV_PID));
    base_ = name;
  }
  void TearDown() override { kv::RegDeleteTree(RegRoot::kCurrentUser, base_.c_str()); }
  std::string Path(const char* tail) const { return base_ + "\\" + tail; }
  std::string base_;
};

TEST_F(Registry, ValuesRoundTripWithTheirTypes) {
  RegKey key;
  ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path("a\\b\\c").c_str(), true));
  EXPECT_TRUE(key.WriteString("Program", "C:\\Program Files\\Kelvane"));
  EXPECT_TRUE(key.WriteString("Accents", "R\xE9pertoire \xE0 copier"));  // CP1252 bytes
  EXPECT_TRUE(key.WriteString("Empty", ""));
  EXPECT_TRUE(key.WriteInteger("French", 1));
  EXPECT_TRUE(key.WriteInteger("Negative", -5));
  key.Close();
  EXPECT_FALSE(key.IsOpen());

  RegKey again;
  ASSERT_TRUE(again.Open(RegRoot::kCurrentUser, Path("a\\b\\c").c_str(), false));
  std::string text;
  int32_t number = 0;
  EXPECT_TRUE(again.ReadString("Program", text));
  EXPECT_EQ(text, "C:\\Program Files\\Kelvane");
  EXPECT_TRUE(again.ReadString("Accents", text));
  EXPECT_EQ(text, "R\xE9pertoire \xE0 copier");
  EXPECT_TRUE(again.ReadString("Empty", text));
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
  EXPECT_FALSE(again.DeleteValue("Program"));
}

TEST_F(Registry, OpenWithoutCreateNeedsTheKey) {
  RegKey key;
  EXPECT_FALSE(key.Open(RegRoot::kCurrentUser, Path("missing").c_str(), false));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("missing").c_str()));
  std::string text;
  EXPECT_FALSE(key.ReadString("x", text));
  EXPECT_FALSE(key.WriteString("x", "y"));
  ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path("Made").c_str(), true));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("Made").c_str()));
  // Key names do not depend on letter case.
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("MADE").c_str()));
}

TEST_F(Registry, ListsDirectSubKeysAndTheRoot) {
  for (const char* k : {"list\\one", "list\\two\\deep", "list\\three"}) {
    RegKey key;
    ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path(k).c_str(), true)) << k;
  }
  RegKey list;
  ASSERT_TRUE(list.Open(RegRoot::kCurrentUser, Path("list").c_str(), false));
  std::vector<std::string> names;
  ASSERT_TRUE(list.SubKeyNames(names));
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
  for (const char* k : {"tree\\x\\y\\z", "tree\\x\\w", "tree\\v", "keep"}) {
    RegKey key;
    ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, Path(k).c_str(), true)) << k;
    EXPECT_TRUE(key.WriteString("v", k));
  }
  RegKey open;
  ASSERT_TRUE(open.Open(RegRoot::kCurrentUser, Path("tree\\x\\y").c_str(), false));

  EXPECT_TRUE(kv::RegDeleteTree(RegRoot::kCurrentUser, Path("tree").c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("tree").c_str()));
  EXPECT_FALSE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("tree\\x\\y\\z").c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, Path("keep").c_str()));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, base_.c_str()));
  // A handle opened before the removal no longer reaches the key.
  std::string text;
  EXPECT_FALSE(open.ReadString("v", text));

  EXPECT_FALSE(kv::RegDeleteTree(RegRoot::kCurrentUser, Path("tree").c_str()));
  EXPECT_FALSE(kv::RegDeleteTree(RegRoot::kCurrentUser, ""));
  EXPECT_TRUE(kv::RegKeyExists(RegRoot::kCurrentUser, "Software"));
}

TEST_F(Registry, MovedKeysKeepOneOwner) {
  RegKey a;
  ASSERT_TRUE(a.Open(RegRoot::kCurrentUser, Path("move").c_str(), true));
  RegKey b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  RegKey c;
  c = std::move(b);
  EXPECT_TRUE(c.IsOpen());
  EXPECT_TRUE(c.WriteInteger("n", 3));
}

}  // namespace
