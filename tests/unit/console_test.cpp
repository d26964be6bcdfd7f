// The console sink's line building, owner-thread rule and full-memo behaviour.
#include "console/console.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<std::string> Lines(const TStringList& l) { return l.Items(); }

struct Step {
  bool open;                        // state of the last line before the text
  const char* text;                 // printed with "%s"
  std::vector<std::string> before;  // memo lines before
  std::vector<std::string> after;   // memo lines after
  bool openAfter;
};

class ConsoleLines : public ::testing::TestWithParam<Step> {};

TEST_P(ConsoleLines, BuildsLines) {
  const Step& s = GetParam();
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  // Reach the wanted starting state through the sink itself.
  for (size_t i = 0; i < s.before.size(); ++i) {
    bool last = i + 1 == s.before.size();
    console.Print(last && s.open ? "%s" : "%s\n", s.before[i].c_str());
  }
  ASSERT_EQ(console.LineOpen(), s.open && !s.before.empty());
  console.Print("%s", s.text);
  EXPECT_EQ(Lines(memo), s.after);
  EXPECT_EQ(console.LineOpen(), s.openAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, ConsoleLines,
    ::testing::Values(Step{false, "a\n\nb", {}, {"a", "", "b"}, true},
                      Step{true, "\n", {"x", "open"}, {"x", "open"}, false}, Step{false, "\n", {"x"}, {"x", ""}, false},
                      Step{false, "", {"x"}, {"x", ""}, true}, Step{true, "", {"open"}, {"open"}, true},
                      Step{true, "\rword", {"x", "open"}, {"x", "word"}, true},
                      Step{false, "\rword", {"x"}, {"x", "word"}, true}, Step{false, "a\rb\n", {}, {"a\rb"}, false},
                      Step{true, "\r\n", {"old"}, {""}, false}));

TEST(Console, PiecesOfOneLineJoin) {
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  console.Print("Ecriture ");
  console.Print(".%d ", 1);
  console.Print(".%d ", 2);
  console.Print("ok\n");
  EXPECT_EQ(Lines(memo), std::vector<std::string>{"Ecriture .1 .2 ok"});
  EXPECT_FALSE(console.LineOpen());
}

TEST(Console, UnboundDropsAndKeepsState) {
  TConsole console;
  EXPECT_EQ(console.Print("lost %d", 12), 7);
  EXPECT_FALSE(console.LineOpen());
  TStringList memo;
  console.Bind(&memo);
  console.Print("first");
  EXPECT_EQ(Lines(memo), std::vector<std::string>{"first"});
}

TEST(Console, OtherThreadIsDropped) {
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  int result = -1;
  std::thread worker([&] { result = console.Print("from worker\n"); });
  worker.join();
  EXPECT_EQ(result, 12);
  EXPECT_EQ(memo.Count(), 0);
}

TEST(Console, ColourChangesNothing) {
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  console.PrintColor(kColorRed, "erreur\n");
  console.Print("erreur\n");
  EXPECT_EQ(Lines(memo), (std::vector<std::string>{"erreur", "erreur"}));
}

TEST(Console, FullMemoDropsOldestLines) {
  TConsole console;
  TStringList memo(20);  // room for a few short lines only
  console.Bind(&memo);
  console.Print("one\ntwo\nthree\n");  // 5 + 5 + 7 = 17 characters
  console.Print("four\n");
  EXPECT_EQ(Lines(memo), (std::vector<std::string>{"two", "three", "four"}));
  // A line that cannot fit even alone is not added and does not loop.
  console.Print("%s\n", std::string(40, 'x').c_str());
  EXPECT_EQ(memo.Count(), 0);
}

TEST(Console, LongMessageIsCutToTheBuffer) {
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  std::string big(5000, 'y');
  EXPECT_EQ(console.Print("%s", big.c_str()), TConsole::kMessageSize - 1);
  ASSERT_EQ(memo.Count(), 1);
  EXPECT_EQ(memo.Get(0).size(), static_cast<size_t>(TConsole::kMessageSize - 1));
}

TEST(Console, TextIsCp1252) {
  TConsole console;
  TStringList memo;
  console.Bind(&memo);
  console.Print("é\n");
  EXPECT_EQ(memo.Get(0), std::string("\xE9"));
}

}  // namespace
