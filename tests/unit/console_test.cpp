// The console sink's line building, owner-thread rule and full-memo behaviour.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace console;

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

// A memo that takes no line and lets none go, as a window's output control
// does when it could not be made: the console goes on without it.
class StuckMemo : public TStrings {
 public:
  explicit StuckMemo(int count) : count_(count) {}
  int Count() const override { return count_; }
  std::string Get(int) const override { return std::string(); }
  void Put(int, const std::string&) override {}
  void Insert(int, const std::string&) override { ++tries; }
  void Delete(int) override { ++tries; }
  void Clear() override {}
  int tries = 0;

 private:
  int count_;
};

TEST(Console, AMemoThatTakesNothingDoesNotHoldTheProgram) {
  for (int count : {-1, 0, 3}) {
    SCOPED_TRACE(count);
    TConsole console;
    StuckMemo memo(count);
    console.Bind(&memo);
    const char* text = "a.gz Ecriture .1 ok\nb.gz\n";
    EXPECT_EQ(console.Print("%s", text), static_cast<int>(std::strlen(text)));
    EXPECT_LE(memo.tries, 4);  // each line: one try to add, at most one line dropped
  }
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
  console.Print("\351\n");
  EXPECT_EQ(memo.Get(0), std::string("\xE9"));
}

// A memo that counts the writes it takes (a rich edit repaints at each).
class CountingMemo : public TStringList {
 public:
  void Put(int index, const std::string& s) override {
    ++writes;
    TStringList::Put(index, s);
  }
  void Insert(int index, const std::string& s) override {
    ++writes;
    TStringList::Insert(index, s);
  }
  int writes = 0;
};

// Within a flow, appends to the open line wait for 100 ms of work and then
// go in one write; whatever ends or begins a line goes at once, with what
// waited before it. The memo ends the same as when every message is written.
TEST(Console, DeferredAppendsWaitForTheEyeAndLoseNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::string>> prints;  // ms after the start, text
    std::vector<std::string> shown;                        // memo lines once all is printed, before any flush
    int writes;                                            // memo writes by then
  } cases[] = {
      {"pieces_wait", {{0, "a.gz Ecriture "}, {10, ".1 "}, {20, ".2 "}, {30, ".3 "}}, {"a.gz Ecriture "}, 1},
      {"after_100_ms_in_one_write",
       {{0, "a.gz Ecriture "}, {10, ".1 "}, {20, ".2 "}, {100, ".3 "}},
       {"a.gz Ecriture .1 .2 .3 "},
       2},
      {"line_end_at_once", {{0, "a.gz Ecriture "}, {10, ".1 "}, {20, "ok\n"}}, {"a.gz Ecriture .1 ok"}, 2},
      {"new_line_at_once", {{0, "a.gz Ecriture "}, {10, ".1 "}, {20, "\nb.gz "}}, {"a.gz Ecriture .1 ", "b.gz "}, 3},
      {"carriage_return_replaces_the_whole_line", {{0, "a.gz "}, {10, "Lecture "}, {20, "\rb.gz "}}, {"b.gz "}, 3},
      {"closed_line_not_deferred", {{0, "x\n"}, {10, "y"}}, {"x", "y"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t now = 7000;
    TConsole console;
    CountingMemo memo;
    console.Bind(&memo);
    console.DeferAppends(true, [&] { return now; });
    std::string all;
    for (const auto& p : c.prints) {
      now = 7000 + p.first;
      console.Print("%s", p.second.c_str());
      all += p.second;
    }
    EXPECT_EQ(Lines(memo), c.shown);
    EXPECT_EQ(memo.writes, c.writes);
    EXPECT_TRUE(console.LineOpen() == (all.back() != '\n'));
    // The end of the flow writes what waits; the memo is as without waiting.
    console.DeferAppends(false);
    TConsole direct;
    TStringList expected;
    direct.Bind(&expected);
    for (const auto& p : c.prints) direct.Print("%s", p.second.c_str());
    EXPECT_EQ(Lines(memo), Lines(expected));
  }
}

TEST(Console, DeferredTextKeepsItsColoursAndFlushes) {
  uint32_t now = 0;
  TConsole console;
  TStringList memo;
  std::vector<uint32_t> colours;
  console.Bind(&memo, [&](uint32_t c) { colours.push_back(c); });
  console.DeferAppends(true, [&] { return now; });
  console.Print("a.gz ");
  console.Print(".1 ");
  console.Print(".2 ");
  console.PrintColor(kColorRed, "trou ");
  console.Print(".3 ");
  EXPECT_EQ(Lines(memo), std::vector<std::string>{"a.gz "});
  // Before a window opens: written, one colour run at a time.
  console.Flush();
  EXPECT_EQ(Lines(memo), std::vector<std::string>{"a.gz .1 .2 trou .3 "});
  EXPECT_EQ(colours, (std::vector<uint32_t>{TConsole::kPlain, TConsole::kPlain, kColorRed, TConsole::kPlain}));
  // Bound elsewhere: what waited goes to the memo it was printed for.
  console.Print(".4 ");
  TStringList other;
  console.Bind(&other);
  EXPECT_EQ(Lines(memo), std::vector<std::string>{"a.gz .1 .2 trou .3 .4 "});
  EXPECT_TRUE(other.Items().empty());
}

}  // namespace
