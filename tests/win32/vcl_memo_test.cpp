// The memo's line list over a real edit control (with and without word wrap) and over a rich edit, the console sink
// writing into each, and the rich edit's colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/text.h"
#include "vcl/win32/comctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/stdctrls.h"
#include "window_helpers.h"

using namespace console;

namespace {

std::vector<std::string> LinesOf(TStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

enum MemoKind { kEditUnwrapped, kEditWrapped, kRichEdit };

// A visible form holding one memo, as wide as a real output memo.
class MemoTest : public ::testing::TestWithParam<MemoKind> {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetClientSize(400, 200);
    memo_ = GetParam() == kRichEdit ? new TRichEdit(form_) : new TMemo(form_);
    memo_->SetBounds(0, 0, 120, 200);  // narrow: long lines wrap when wrapping is on
    memo_->SetReadOnly(true);
    bool wrap = GetParam() == kEditWrapped;
    memo_->SetWordWrap(wrap);
    memo_->SetScrollBars(wrap ? ssVertical : ssBoth);
    form_->Show();
    PumpMessages();
  }
  // The memo's text, each line ended by CR LF whatever mark the control keeps.
  std::string TextOf() {
    std::string t;
    for (int i = 0; i < memo_->Lines()->Count(); ++i) t += memo_->Lines()->Get(i) + "\r\n";
    return t;
  }
  // A rich edit over the system's control (without its library, the rich edit is a plain memo).
  bool Rich() const { return GetParam() == kRichEdit && TRichEdit::Rich(); }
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
  l.Insert(0, "t\352te");
  l.Insert(2, "milieu");
  EXPECT_EQ(LinesOf(l),
            (std::vector<std::string>{"t\352te", "premier", "milieu", "",
                                      "une ligne assez longue pour passer la largeur du memo sans aucun doute"}));
  l.Put(4, "courte");
  l.Put(3, "plus vide");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"t\352te", "premier", "milieu", "plus vide", "courte"}));
  l.Delete(0);
  l.Delete(3);
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"premier", "milieu", "plus vide"}));
  l.Delete(7);  // out of range: nothing
  l.Put(-1, "x");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(TextOf(), "premier\r\nmilieu\r\nplus vide\r\n");
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(memo_->Caption(), "");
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
  memo_->SetCaption("un\r\ndeux");
  TStrings& l = *memo_->Lines();
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"un", "deux"}));
  l.Add("trois");
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{"un", "deux", "trois"}));
  memo_->SetCaption("seul");
  l.Delete(0);
  EXPECT_EQ(l.Count(), 0);
}

TEST_P(MemoTest, AFullMemoTakesNothingRatherThanACutLine) {
  memo_->SetMaxLength(20);
  TStrings& l = *memo_->Lines();
  l.Add("0123456789");  // 12 characters with CR LF (11 with a rich edit's mark)
  int before = l.Count();
  l.Add("abcdefghij");  // would make 24 (22)
  EXPECT_EQ(l.Count(), before);
  EXPECT_EQ(TextOf(), "0123456789\r\n");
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
  console.Print("\rremplac\351");
  console.PrintColor(255, " erreur\n");
  console.Print("x\ry\n");
  EXPECT_EQ(LinesOf(*memo_->Lines()),
            (std::vector<std::string>{"Ecriture .1 .2 ok", "a", "", "remplac\351 erreur", "x\ry"}));
  EXPECT_FALSE(console.LineOpen());
}

TEST_P(MemoTest, AFullMemoWithTheConsoleDropsItsOldestLines) {
  memo_->SetMaxLength(40);
  TConsole console;
  console.Bind(memo_->Lines());
  // 9 characters a line with CR LF, 8 with a rich edit's mark: 40 characters hold 4 or 5 lines.
  for (int i = 0; i < 10; ++i) console.Print("ligne %d\n", i);
  std::vector<std::string> lines = LinesOf(*memo_->Lines());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ligne 9");
  EXPECT_EQ(lines.size(), Rich() ? 5u : 4u);
  EXPECT_EQ(lines.front(), Rich() ? "ligne 5" : "ligne 6");
  // A line longer than the whole memo can take leaves the memo empty and stops.
  console.Print("%s\n", std::string(60, 'z').c_str());
  EXPECT_EQ(memo_->Lines()->Count(), 0);
  console.Print("apr\350s\n");
  EXPECT_EQ(LinesOf(*memo_->Lines()), (std::vector<std::string>{"apr\350s"}));
}

// Many lines: the last one is in view, as the memo scrolls to the text it adds.
TEST_P(MemoTest, TheLastLineAddedIsInView) {
  for (int i = 0; i < 60; ++i) memo_->Lines()->Add("ligne " + std::to_string(i));
  PumpMessages();
  HWND h = memo_->Handle();
  int first = static_cast<int>(SendMessageA(h, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, 40);
  // The caret (after the last line) lies inside the client area.
  int count = static_cast<int>(SendMessageA(h, EM_GETLINECOUNT, 0, 0));
  LRESULT at = SendMessageA(h, EM_POSFROMCHAR,
                            static_cast<WPARAM>(SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(count - 2), 0)), 0);
  RECT client;
  GetClientRect(h, &client);
  int y = static_cast<short>(HIWORD(at));
  if (Rich()) {
    POINTL p{};
    SendMessageA(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p),
                 SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(count - 2), 0));
    y = static_cast<int>(p.y);
  }
  EXPECT_GE(y, 0);
  EXPECT_LT(y, client.bottom);
}

// A rich edit whose window is gone, as when the control could not be made, counts no line; the console that
// writes into it goes on.
TEST(RichEdit, WithoutItsWindowItCountsNoLineAndHoldsNoWriter) {
  TForm form(nullptr);
  TRichEdit* edit = new TRichEdit(&form);
  ASSERT_TRUE(DestroyWindow(edit->Handle()));
  EXPECT_EQ(edit->Lines()->Count(), 0);
  TConsole console;
  console.Bind(edit->Lines());
  console.Print("a.gz Ecriture .1 ok\n");
  console.Print("b.gz ");
  console.Print("Ecriture .1 ok\n");
  EXPECT_EQ(edit->Lines()->Count(), 0);
}

// Names in any script: the memo holds them in UTF-16 (an emoji takes two
// units), gives them back as they were written, and its window text is what
// the screen shows; the program's own words keep their Windows-1252 bytes.
TEST_P(MemoTest, NamesInAnyScriptAreShownAndReadBackWhole) {
  const std::vector<std::wstring> wide = {L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin",
                                          L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430.doc",
                                          L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt",
                                          L"photo \U0001F41F\U0001F389.jpg"};
  std::vector<std::string> names;
  for (const std::wstring& w : wide) names.push_back(kv::TextFromWide(w));
  TConsole console;
  console.Bind(memo_->Lines());
  for (const std::string& n : names) {
    console.Print("%s ", n.c_str());
    console.Print("Compression ");
    console.Print("Ecriture .%d ", 1);
    console.Print("ok\n");
  }
  console.Print("S\xE9rie intacte : %s", names[3].c_str());
  console.Print(" termin\xE9\n");
  std::vector<std::string> expected;
  std::wstring shown;
  for (size_t i = 0; i < names.size(); ++i) {
    expected.push_back(names[i] + " Compression Ecriture .1 ok");
    shown += wide[i] + L" Compression Ecriture .1 ok\r\n";
  }
  // A line joining the program's words and a name is read back in UTF-8 alone (see platform/text.h).
  const std::wstring joined = L"S\u00e9rie intacte : " + wide[3] + L" termin\u00e9";
  expected.push_back(kv::TextFromWide(joined));
  shown += joined + L"\r\n";
  EXPECT_EQ(LinesOf(*memo_->Lines()), expected);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(memo_->Handle())) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(memo_->Handle(), &text[0], static_cast<int>(text.size()))));
  EXPECT_TRUE(text == shown) << kv::Utf8FromText(kv::TextFromWide(text));
  // Lines after an emoji are reached at their own places: put, insert, delete.
  TStrings& l = *memo_->Lines();
  l.Put(3, names[2]);
  l.Insert(4, names[0] + names[3]);
  l.Delete(0);
  EXPECT_EQ(LinesOf(l),
            (std::vector<std::string>{expected[1], expected[2], names[2], names[0] + names[3], expected[4]}));
  memo_->SetCaption(names[1] + "\r\n" + names[3]);
  EXPECT_EQ(LinesOf(l), (std::vector<std::string>{names[1], names[3]}));
  EXPECT_EQ(memo_->Caption(), names[1] + "\r\n" + names[3]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoTest, ::testing::Values(kEditUnwrapped, kEditWrapped, kRichEdit),
                         [](const ::testing::TestParamInfo<MemoKind>& i) {
                           return i.param == kRichEdit ? "RichEdit" : i.param == kEditWrapped ? "Wrapped" : "Unwrapped";
                         });

// The rich edit shows each text the console writes in the colour it was
// printed with; the text is the same as without colours.
TEST(RichEdit, TheConsoleColoursEachTextAndKeepsItsCharacters) {
  TForm form(nullptr);
  form.SetClientSize(400, 200);
  auto* rich = new TRichEdit(&form);
  rich->SetBounds(0, 0, 400, 200);
  rich->SetReadOnly(true);
  rich->SetScrollBars(ssBoth);
  form.Show();
  TConsole console;
  console.Bind(rich->Lines(), [rich](uint32_t c) { rich->RichLines()->SetTextColor(c); });
  console.Print("plan.dwg ");
  console.PrintColor(255, "impossible d'ouvrir %s en lecture\n", "plan.dwg");
  console.Print("Ecriture ");
  console.Print(".%d ", 1);
  console.PrintColor(32768, "ok\n");
  console.PrintColor(32768, "S\351rie intacte : %d disquettes, %d octets\n", 3, 500000);
  console.Print("fin");
  console.PrintColor(255, "\rremplac\351e\n");
  EXPECT_EQ(LinesOf(*rich->Lines()),
            (std::vector<std::string>{"plan.dwg impossible d'ouvrir plan.dwg en lecture", "Ecriture .1 ok",
                                      "S\351rie intacte : 3 disquettes, 500000 octets", "remplac\351e"}));
  // Each stretch in its colour: (line, first character, colour).
  struct Stretch {
    int line, from, to;
    uint32_t color;
  } stretches[] = {
      {0, 0, 9, TRichEditStrings::kPlain},
      {0, 9, 48, 255},
      {1, 0, 12, TRichEditStrings::kPlain},
      {1, 12, 14, 32768},
      {2, 0, 44, 32768},
      {3, 0, 8, 255},
  };
  HWND h = rich->Handle();
  for (const Stretch& s : stretches) {
    int start = static_cast<int>(SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(s.line), 0));
    for (int i = s.from; i < s.to; ++i) EXPECT_EQ(rich->ColorAt(start + i), s.color) << s.line << ":" << i;
  }
  // The same lines printed without colours: byte for byte the same text.
  TForm plainForm(nullptr);
  auto* plain = new TMemo(&plainForm);
  plain->SetWordWrap(false);
  TConsole other;
  other.Bind(plain->Lines());
  other.Print("plan.dwg ");
  other.PrintColor(255, "impossible d'ouvrir %s en lecture\n", "plan.dwg");
  other.Print("Ecriture ");
  other.Print(".%d ", 1);
  other.PrintColor(32768, "ok\n");
  other.PrintColor(32768, "S\351rie intacte : %d disquettes, %d octets\n", 3, 500000);
  other.Print("fin");
  other.PrintColor(255, "\rremplac\351e\n");
  EXPECT_EQ(LinesOf(*plain->Lines()), LinesOf(*rich->Lines()));
  // Its window text, as another program reads it, has the lines ended by CR LF.
  EXPECT_EQ(rich->Caption(), plain->Caption());
}

// Colours fall on the right characters after a name whose characters take
// two UTF-16 units each (emoji), and a line that grows keeps its colours.
TEST(RichEdit, ColoursStayOnTheirCharactersAfterAnEmoji) {
  TForm form(nullptr);
  auto* rich = new TRichEdit(&form);
  rich->SetBounds(0, 0, 400, 200);
  TConsole console;
  console.Bind(rich->Lines(), [rich](uint32_t c) { rich->RichLines()->SetTextColor(c); });
  const std::string name = kv::TextFromWide(L"\U0001F41F\U0001F389\u65e5.bin");
  console.Print("%s ", name.c_str());
  console.PrintColor(255, "impossible");
  console.Print(" fin\n");
  EXPECT_EQ(rich->Lines()->Get(0), name + " impossible fin");
  const int nameUnits = 9;  // two surrogate pairs, one ideograph, ".bin"
  for (int i = 0; i <= nameUnits; ++i) EXPECT_EQ(rich->ColorAt(i), TRichEditStrings::kPlain) << i;
  for (int i = nameUnits + 1; i < nameUnits + 11; ++i) EXPECT_EQ(rich->ColorAt(i), 255u) << i;
  for (int i = nameUnits + 11; i < nameUnits + 15; ++i) EXPECT_EQ(rich->ColorAt(i), TRichEditStrings::kPlain) << i;
}

// A line far wider than the memo is kept whole and reached by the horizontal scroll bar.
TEST(RichEdit, ALongLineIsNotCut) {
  TForm form(nullptr);
  form.SetClientSize(300, 150);
  auto* rich = new TRichEdit(&form);
  rich->SetAlign(alClient);
  rich->SetReadOnly(true);
  rich->SetScrollBars(ssBoth);
  form.Show();
  PumpMessages();
  std::string longLine;
  for (int i = 0; i < 40; ++i) longLine += "a:\\dossier" + std::to_string(i) + "\\";
  rich->Lines()->Add(longLine);
  rich->Lines()->Add("court");
  PumpMessages();
  EXPECT_EQ(rich->Lines()->Count(), 2);
  EXPECT_EQ(rich->Lines()->Get(0), longLine);
  EXPECT_EQ(static_cast<int>(SendMessageA(rich->Handle(), EM_GETLINECOUNT, 0, 0)), 3);  // not wrapped
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(rich->Handle(), SB_HORZ, &si));
  EXPECT_GT(si.nMax - si.nMin + 1, static_cast<int>(si.nPage));
  // A wider window gives the memo its width.
  form.SetClientSize(500, 150);
  EXPECT_EQ(rich->Width(), 500);
}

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
