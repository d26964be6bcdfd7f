// Floppy errors in the user's words: no floppy, a write-protected floppy and one not formatted each give their own
// prompt reason when a set is written or read back; other errors keep the prompts' usual reasons.
#include <gtest/gtest.h>

#include "platform/diskfree.h"
#include "platform/driveproblem.h"
#include "platform/file.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "texts/platform.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::SpanRig;

namespace {

struct ProblemCase {
  unsigned systemError;
  kv::DriveProblem problem;
  const char* reason;
};

const ProblemCase kProblems[] = {
    {kv::kSystemErrorNotReady, kv::DriveProblem::kNoFloppy, texts::kDriveNoFloppy},
    {kv::kSystemErrorWriteProtect, kv::DriveProblem::kWriteProtected, texts::kDriveWriteProtected},
    {kv::kSystemErrorUnrecognizedMedia, kv::DriveProblem::kNotFormatted, texts::kDriveNotFormatted},
    {kv::kSystemErrorNotDosDisk, kv::DriveProblem::kNotFormatted, texts::kDriveNotFormatted},
    {kv::kSystemErrorUnrecognizedVolume, kv::DriveProblem::kNotFormatted, texts::kDriveNotFormatted},
};

// Clears the fault hook whatever the test's end.
struct FaultHook {
  explicit FaultHook(unsigned* error) {
    kv::SetDriveFaultHook([error] { return *error; });
  }
  ~FaultHook() { kv::SetDriveFaultHook(nullptr); }
};

class DriveProblems : public ::testing::TestWithParam<ProblemCase> {};
class DriveProblemsReading : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(DriveProblems, TheSystemErrorNamesTheProblemAndItsReason) {
  const ProblemCase& c = GetParam();
  EXPECT_EQ(kv::DriveProblemOfSystemError(c.systemError), c.problem);
  EXPECT_STREQ(kv::DriveProblemReason(c.problem), c.reason);
}

// The drive fails as the system would; the user sees the reason, puts a good
// floppy in (the fault ends) and presses OK: the file is written whole.
TEST_P(DriveProblems, WritingPromptsWithTheReasonAndGoesOnOnceTheFloppyIsGood) {
  const ProblemCase& c = GetParam();
  SpanRig rig;
  std::string path = rig.Source("plan.gz", sim::MakeBytes(5000, 3, false));
  rig.InsertBlank();
  unsigned error = c.systemError;
  FaultHook hook(&error);
  rig.user.At(1, kv::kIdOk, [&] { error = 0; });
  rig.Drop({path});
  ASSERT_EQ(rig.user.Boxes().size(), 1u) << rig.AllText();
  EXPECT_EQ(rig.user.Boxes()[0].text, kvtest::DiskPrompt(c.reason, 1));
  EXPECT_EQ(rig.user.Boxes()[0].caption, texts::kInsertAnotherDiskCaption);
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(rig.shelf.InDrive(), "plan.gz")), sim::ReadBytes(path));
}

// Reading back: the floppy of the second piece is bad when it is put in; the
// prompt says why, the user puts a good one in and the file comes back whole.
TEST_P(DriveProblemsReading, PromptsWithTheReasonAndGoesOnOnceTheFloppyIsGood) {
  const ProblemCase& c = GetParam();
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  rig.shelf.Insert(set.floppies[0]);
  size_t boxes = rig.user.Boxes().size();
  unsigned error = 0;
  FaultHook hook(&error);
  rig.user.At(static_cast<int>(boxes) + 1, kv::kIdOk, [&] {
    rig.shelf.Insert(set.floppies[1]);
    error = c.systemError;
  });
  rig.user.At(static_cast<int>(boxes) + 2, kv::kIdOk, [&] { error = 0; });
  rig.ReadButton();
  std::vector<std::string> all = rig.user.Texts();
  ASSERT_GE(all.size(), boxes + 2);
  EXPECT_EQ(all[boxes + 1], kvtest::PiecePrompt(c.reason, "a:\\lettre.txt.gz.2"));
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "lettre.txt")), set.original);
}

INSTANTIATE_TEST_SUITE_P(Floppy, DriveProblems, ::testing::ValuesIn(kProblems));
// The three problems a user meets (the other numbers name the same one as the last).
INSTANTIATE_TEST_SUITE_P(Floppy, DriveProblemsReading, ::testing::ValuesIn(kProblems, kProblems + 3));

// An error that is not the floppy's (a missing file, a full floppy) keeps the usual reasons.
TEST(DriveProblemsOther, OtherErrorsKeepTheUsualReasons) {
  for (unsigned code : {0u, 2u, 3u, 5u, 32u, 112u}) {
    EXPECT_EQ(kv::DriveProblemOfSystemError(code), kv::DriveProblem::kNone) << code;
  }
  EXPECT_EQ(kv::DriveProblemReason(kv::DriveProblem::kNone), nullptr);
  SpanRig rig;
  EXPECT_LT(kv::FileOpenRead((rig.tmp / "none.bin").c_str()), 0);
  EXPECT_EQ(kv::LastDriveProblem(), kv::DriveProblem::kNone);
  EXPECT_STREQ(kv::DriveProblemReasonOr(texts::kReasonFileNotFound), texts::kReasonFileNotFound);
}

// A full floppy, not a faulty one: the prompt keeps its own reason even after a fault was met before.
TEST(DriveProblemsOther, AFullFloppyAfterAFaultSaysSo) {
  SpanRig rig;
  std::string path = rig.Source("plan.gz", sim::MakeBytes(5000, 3, false));
  rig.InsertBlank(100);
  unsigned error = kv::kSystemErrorWriteProtect;
  {
    FaultHook hook(&error);
    EXPECT_LT(kv::DriveFreeSpace('A'), 0);
  }
  rig.user.At(1, kv::kIdCancel);
  rig.Drop({path});
  ASSERT_FALSE(rig.user.Boxes().empty());
  EXPECT_EQ(rig.user.Boxes()[0].text, kvtest::DiskPrompt(texts::kReasonDiskTooSmall, 1));
}

// Paths off drive A: never meet the fault.
TEST(DriveProblemsOther, OnlyDriveAFails) {
  SpanRig rig;
  std::string path = rig.Source("plan.gz", "x");
  unsigned error = kv::kSystemErrorNotReady;
  FaultHook hook(&error);
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  EXPECT_TRUE(f.IsOpen());
}

// The program asks the system never to show its own "insert a disk" box.
TEST(DriveProblemsOther, TheSystemShowsNoBoxOfItsOwn) {
  kv::FailDriveErrorsQuietly();
  unsigned mode = kv::FailDriveErrorsQuietly();
#ifdef _WIN32
  EXPECT_NE(mode & 0x0001u, 0u);  // SEM_FAILCRITICALERRORS
#else
  EXPECT_EQ(mode, 0u);
#endif
}

}  // namespace
