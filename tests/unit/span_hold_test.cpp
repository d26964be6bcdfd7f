// Two runs at once: while one flow holds the work archive, a flow of another window or program is refused.
#include <gtest/gtest.h>

#include "platform/filehold.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::SpanRig;

namespace {

std::string Refusal(const std::string& work) { return console::FormatText(texts::kWorkArchiveBusy, work.c_str()); }

TEST(WorkArchiveHold, OneHoldAtATime) {
  sim::TempFolder tmp;
  std::string work = tmp / "kelvane.gz";
  kv::FileHold first, second;
  EXPECT_EQ(first.Take(work.c_str()), kv::FileHold::kTaken);
  EXPECT_TRUE(sim::FileExists(work));  // made when missing
  EXPECT_EQ(second.Take(work.c_str()), kv::FileHold::kTakenElsewhere);
  EXPECT_FALSE(second.Held());
  // The held file is still read, written and replaced by the flow that holds it.
  EXPECT_TRUE(sim::WriteBytes(work, "contenu"));
  EXPECT_EQ(sim::ReadBytes(work), "contenu");
  first.Release();
  EXPECT_EQ(second.Take(work.c_str()), kv::FileHold::kTaken);
  // Taking it never changes what is in it.
  EXPECT_EQ(sim::ReadBytes(work), "contenu");
  kv::FileHold nowhere;
  EXPECT_EQ(nowhere.Take((tmp / "missing-folder/kelvane.gz").c_str()), kv::FileHold::kUnavailable);
}

// Every flow started while another holds the work archive is refused with
// one red line: nothing is compressed, asked, written or restored.
TEST(WorkArchiveHold, SecondFlowIsRefused) {
  struct Case {
    const char* what;
    bool replacement;
    bool readButton;
  } cases[] = {{"drop_to_write", false, false}, {"read_button", false, true}, {"replacement", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    std::string path = rig.Source("lettre.txt", sim::MakeBytes(5000, 91, true));
    int f = rig.InsertBlank();
    sim::WriteBytes(rig.shelf.PathOn(f, "autre.gz"), "not read");
    sim::WriteBytes(rig.work, "the other flow's archive");
    rig.user.replaceFirst = kv::kIdYes;
    auto before = rig.Snapshot();
    {
      kv::FileHold other;
      ASSERT_EQ(other.Take(rig.work.c_str()), kv::FileHold::kTaken);
      if (c.readButton)
        rig.ReadButton();
      else
        rig.Drop({path}, c.replacement);
    }
    EXPECT_EQ(rig.AllText(), Refusal(rig.work));
    EXPECT_TRUE(rig.user.Boxes().empty());
    EXPECT_EQ(rig.Snapshot(), before);
    EXPECT_EQ(sim::ReadBytes(rig.work), "the other flow's archive");
    EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "autre")));
    // Once the other flow is done, the same drop goes through.
    rig.memo.Clear();
    rig.Drop({path});
    EXPECT_EQ(rig.AllText(), kvtest::WrittenLine(path, true, "") + "\n");
  }
}

// The hold lasts for the whole flow, prompts included, and ends with it.
TEST(WorkArchiveHold, HeldWhileTheFlowAsksAndReleasedAfter) {
  SpanRig rig;
  std::string path = rig.Source("gros.bin", sim::MakeBytes(30000, 92, false));
  rig.InsertBlank(20000);
  kv::FileHold::Result duringPrompt = kv::FileHold::kUnavailable;
  rig.user.At(1, kv::kIdOk, [&] {
    kv::FileHold probe;
    duringPrompt = probe.Take(rig.work.c_str());
    rig.InsertBlank(20000);
  });
  rig.Drop({path});
  EXPECT_EQ(duringPrompt, kv::FileHold::kTakenElsewhere);
  EXPECT_EQ(rig.AllText(), kvtest::WrittenLine(path, true, kvtest::Pieces(1, 2)) + "\n");
  kv::FileHold after;
  EXPECT_EQ(after.Take(rig.work.c_str()), kv::FileHold::kTaken);
}

}  // namespace
