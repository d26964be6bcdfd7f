// The floppy prompts of the main window under Wine, as real message boxes: a long piece name reaches the user
// whole, and the floppy the box names is the one that lets the reading go on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/kelvanedial.h"
#include "compress/compress.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "window_helpers.h"

using namespace codec;
using namespace console;
using namespace span;

namespace {

// Every message box the thread shows is read when it is activated and
// answered by `answer`, which sees its text (the box's static, id 0xFFFF).
struct BoxSeen {
  std::string caption;
  std::string text;
};
HHOOK g_hook = nullptr;
std::vector<BoxSeen>* g_seen = nullptr;
int (*g_answer)(const std::string& text) = nullptr;

LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[16] = "";
    GetClassNameA(box, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) {
      std::string text = WindowTextOf(GetDlgItem(box, 0xFFFF));
      g_seen->push_back(BoxSeen{WindowTextOf(box), text});
      // Never more than a few boxes in these tests: a flow that keeps asking is cancelled.
      int answer = g_seen->size() > 5 ? IDCANCEL : g_answer(text);
      PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

std::string TempVariable() {
  char buf[1024] = "";
  return GetEnvironmentVariableA("TEMP", buf, sizeof buf) > 0 ? buf : "";
}

class KelvanePromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, "Software\\varnix\\Kelvane");
    savedTemp = TempVariable();
    // A work archive of this test's own, apart from other test programs.
    SetEnvironmentVariableA("TEMP", tmp.Path().c_str());
    kv::SetMessageBoxHook(nullptr);  // real boxes
    g_seen = &seen;
    g_hook = SetWindowsHookExA(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_hook);
  }
  void TearDown() override {
    delete form;
    UnhookWindowsHookEx(g_hook);
    SetEnvironmentVariableA("TEMP", savedTemp.empty() ? nullptr : savedTemp.c_str());
    kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, "Software\\varnix\\Kelvane");
  }
  HistoryKeyLock lock;
  sim::TempFolder tmp;
  std::string savedTemp;
  std::vector<BoxSeen> seen;
  TKelvaneForm* form = nullptr;
};

sim::FloppyShelf* g_shelf = nullptr;
int g_second = -1;

// A series of two pieces whose name is long enough for the prompt that
// names piece 2 to pass 255 characters: the user is asked for it by its
// whole name, puts in the floppy that holds it, and the file is restored.
TEST_F(KelvanePromptsTest, ALongPieceNameIsShownWholeAndTheReadingGoesOn) {
  sim::FloppyShelf shelf(tmp / "shelf");
  int first = shelf.Add("disk-1", 1457664);
  int second = shelf.Add("disk-2", 1457664);
  // The longest name whose piece still has a path that Windows takes.
  size_t stem = 259 - shelf.Folder(first).size() - 1 - std::strlen(".gz.2");
  std::string name(stem, 'r');
  std::string piece2 = "a:\\" + name + ".gz.2";
  ASSERT_GT(kvtest::PiecePrompt(texts::kReasonNextFile, piece2).size(), 255u);

  std::string data = sim::MakeBytes(20000, 7, false);
  std::string raw = tmp / "raw", gz = tmp / "raw.gz";
  ASSERT_TRUE(sim::WriteBytes(raw, data));
  ASSERT_TRUE(CompressFile("gzip", raw.c_str(), gz.c_str(), nullptr));
  std::string stream = sim::ReadBytes(gz);
  int32_t total = static_cast<int32_t>(stream.size());
  ASSERT_TRUE(sim::WriteBytes(shelf.PathOn(first, name + ".gz.1"), kvtest::Header(total, 0) + stream.substr(0, 9000)));
  ASSERT_TRUE(sim::WriteBytes(shelf.PathOn(second, name + ".gz.2"), kvtest::Header(total, 9000) + stream.substr(9000)));
  shelf.Insert(first);
  std::string dest = tmp / "d";
  sim::MakeDirs(dest);

  g_shelf = &shelf;
  g_second = second;
  g_answer = [](const std::string& text) {
    // The careful user reads the piece's name at the end of the text.
    if (text.size() > 5 && text.substr(text.size() - 5) == ".gz.2") {
      g_shelf->Insert(g_second);
      return IDOK;
    }
    return IDCANCEL;
  };
  form = new TKelvaneForm(nullptr);
  form->Show();
  PumpMessages();
  form->Emplacement->SetCaption(dest);
  SendMessageA(form->LireKelvane->Handle(), BM_CLICK, 0, 0);

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, texts::kInsertAnotherDiskCaption);
  EXPECT_EQ(seen[0].text, kvtest::PiecePrompt(texts::kReasonNextFile, piece2));
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(dest, name)), data);
  ASSERT_GT(form->Sortie->Lines()->Count(), 0);
  EXPECT_EQ(form->Sortie->Lines()->Get(form->Sortie->Lines()->Count() - 1),
            kvtest::ReadLine("a:\\" + name + ".gz", kvtest::Pieces(1, 2)));
}

}  // namespace
