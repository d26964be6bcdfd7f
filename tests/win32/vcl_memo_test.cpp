// The memo's line list over a real edit control (with and without word wrap), and the console sink writing into a real
// memo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/stdctrls.h"
#include "window_helpers.h"

namespace {

std::vector<std::string> LinesOf(TStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

// A visible form holding one memo, as wide as a real output memo.
class MemoTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetClientSize(400, 200);
    memo_ = new TMemo(form_);
    memo_->SetBounds(0, 0, 120, 200);  // narrow: long lines wrap when wrapping is on
    memo_->SetReadOnly(true);
    memo_->SetWordWrap(GetParam());
    memo_->SetScrollBars(GetParam() ? ssVertical : ssBoth);
    form_->Show();
    PumpMessages();
  }
  void TearDown() override { delete form_; }
  TForm* form_ = nullptr;
  TMemo* memo_ = nullptr;
};

TEST_P(MemoTest, StartsEmptyAndHasNoLengthLimitOfItsOwn) {
  EXPECT_EQ(memo_->Lines()->Count(), 0);
  // The edit control's own default (30000 characters) must not apply.
  std::string big(1000, 'x');
  for (int i = 0; i < 100; ++i) memo_->Lines()->Add(big);
  EXPECT_EQ(memo_->Lines()->Count(), 100);
  EXPECT_EQ(memo_->Lines()->Get(99), big);
}

TEST_P(MemoTest, AddInsertPutDeleteKeepTheTextsLines) {
  TStrings& l = *memo_->Lines();
  l.Add("premier");
  l.Add("");
  l.Add("une ligne assez longue pour passer la largeur du memo sans aucun doute");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{
                            "premier", "", "une ligne assez longue pour passer la largeur du memo sans aucun doute"}));
  l.Insert(0, "tête");
  l.Insert(2, "milieu");
  EXPECT_EQ(LinesOf(l),
            (std::vector<std::string>{"tête", "premier", "milieu", "",
                                      "une ligne assez longue pour passer la largeur du memo sans aucun doute"}));
  l.Put(4, "courte");
  l.Put(3, "plus vide");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"tête", "premier", "milieu", "plus vide", "courte"}));
  l.Delete(0);
  l.Delete(3);
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"premier", "milieu", "plus vide"}));
  l.Delete(7);  // out of range: nothing
  l.Put(-1, "x");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(memo_->Text(), "premier\r\nmilieu\r\nplus vide\r\n");
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(memo_->Text(), "");
}

TEST_P(MemoTest, AnEmptyLastLineCounts) {
  TStrings& l = *memo_->Lines();
  l.Add("a");
  l.Add("");
  EXPECT_EQ(l.Count(), 2);
  l.Add("");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"a", "", ""}));
  l.Delete(2);
  l.Delete(1);
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"a"}));
}

TEST_P(MemoTest, ATextWithoutFinalLineEndIsReadAndAppendedTo) {
  memo_->SetText("un\r\ndeux");
  TStrings& l = *memo_->Lines();
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"un", "deux"}));
  l.Add("trois");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"un", "deux", "trois"}));
  memo_->SetText("seul");
  l.Delete(0);
  EXPECT_EQ(l.Count(), 0);
}

TEST_P(MemoTest, AFullMemoTakesNothingRatherThanACutLine) {
  memo_->SetMaxLength(20);
  TStrings& l = *memo_->Lines();
  l.Add("0123456789");  // 12 characters with CR LF
  int before = l.Count();
  l.Add("abcdefghij");  // would make 24
  EXPECT_EQ(l.Count(), before);
  EXPECT_EQ(memo_->Text(), "0123456789\r\n");
  l.Put(0, "0123456789abcdefghijk");
  EXPECT_EQ(l.Get(0), "0123456789");
}

TEST_P(MemoTest, ConsoleSinkBuildsLinesInTheMemo) {
  TConsole console;
  console.Bind(memo_->Lines());
  console.Print("Ecriture ");
  console.Print(".%d ", 1);
  console.Print(".%d ", 2);
  console.Print("ok\n");
  console.Print("a\n\nb");
  console.Print("\rremplacé");
  console.PrintColor(255, " erreur\n");
  console.Print("x\ry\n");
  EXPECT_EQ(LinesOf(*memo_->Lines()),
            (std::vector<std::string>{"Ecriture .1 .2 ok", "a", "", "remplacé erreur", "x\ry"}));
  EXPECT_FALSE(console.LineOpen());
}

TEST_P(MemoTest, AFullMemoWithTheConsoleDropsItsOldestLines) {
  memo_->SetMaxLength(40);
  TConsole console;
  console.Bind(memo_->Lines());
  for (int i = 0; i < 10; ++i) console.Print("ligne %d\n", i);  // 9 characters a line with CR LF
  std::vector<std::string> lines = LinesOf(*memo_->Lines());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ligne 9");
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "ligne 6");
  // A line longer than the whole memo can take leaves the memo empty and stops.
  console.Print("%s\n", std::string(60, 'z').c_str());
  EXPECT_EQ(memo_->Lines()->Count(), 0);
  console.Print("après\n");
  EXPECT_EQ(LinesOf(*memo_->Lines()), (std::vector<std::string>{"après"}));
}

INSTANTIATE_TEST_SUITE_P(WrapOrNot, MemoTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Wrapped" : "Unwrapped"; });

TEST(Memo, StyleChangesKeepTheTextAndTheState) {
  TForm form(nullptr);
  TMemo* memo = new TMemo(&form);
  memo->SetBounds(5, 6, 100, 80);
  memo->Lines()->Add("garde");
  memo->SetReadOnly(true);
  memo->SetHint("astuce");
  memo->Hide();
  HWND before = memo->Handle();
  memo->SetAlignment(taCenter);
  memo->SetScrollBars(ssBoth);
  EXPECT_NE(memo->Handle(), before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(memo->Lines()->Get(0), "garde");
  EXPECT_TRUE(memo->ReadOnly());
  EXPECT_FALSE(memo->Visible());
  EXPECT_EQ(memo->Left(), 5);
  EXPECT_EQ(memo->Width(), 100);
  LONG style = GetWindowLongA(memo->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & ES_CENTER);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_EQ(TWinControl::FromHandle(memo->Handle()), memo);
  // Its text limit is still the system's, not the edit control's default.
  EXPECT_GT(static_cast<unsigned long>(SendMessageA(memo->Handle(), EM_GETLIMITTEXT, 0, 0)), 1000000ul);
}

}  // namespace
