// The progress of long work: how often the view hears of it, and the steps that the floppy flows report.
#include "console/progress.h"

#include <gtest/gtest.h>

#include <thread>

#include "span/verify.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "texts/codec.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

namespace {

// One call to the view, kept in order of arrival.
struct Report {
  std::string step;  // empty for a clear
  int64_t done, total;
};

class RecordingView : public TProgressView {
 public:
  // The step is copied into a std::string, so a report stays valid after the caller's text is
  // gone.
  void ShowProgress(const char* step, int64_t done, int64_t total) override { reports.push_back({step, done, total}); }
  void ClearProgress() override { reports.push_back({"", 0, 0}); }
  std::vector<Report> reports;
  // Steps in the order they were first seen.
  std::vector<std::string> Steps() const {
    // Only neighbours are merged: a step that comes back after another is listed again, while a
    // clear between two reports of the same step does not split it.
    std::vector<std::string> steps;
    for (const Report& r : reports)
      if (!r.step.empty() && (steps.empty() || steps.back() != r.step)) steps.push_back(r.step);
    return steps;
  }
};

// ProgressOut is shared by all tests. The destructor body runs before view is destroyed, so
// ProgressOut never keeps a pointer to a dead view.
struct Bound {
  RecordingView view;
  Bound() { ProgressOut.Bind(&view); }
  ~Bound() { ProgressOut.Bind(nullptr); }
};

// 32 KB is 32768 bytes. Adding 100 at a time, the first sum to reach that is 32800, and the next
// reports come at 65600 and 98400. With the start, the end and the clear that makes six.
TEST(Progress, ViewHearsOfEvery32KBAndOfTheEnd) {
  Bound b;
  ProgressOut.Begin(100000, texts::kProgressDiskWrite, 2);
  for (int i = 0; i < 1000; ++i) ProgressOut.Add(100);
  ProgressOut.End();
  std::vector<Report>& r = b.view.reports;
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].step, console::FormatText(texts::kProgressDiskWrite, 2));
  EXPECT_EQ(r[0].done, 0);
  EXPECT_EQ(r[1].done, 32800);
  EXPECT_EQ(r[2].done, 65600);
  EXPECT_EQ(r[3].done, 98400);
  EXPECT_EQ(r[4].done, 100000);  // the end of the step is always shown
  EXPECT_EQ(r[4].total, 100000);
  EXPECT_EQ(r[5].step, "");
}

TEST(Progress, UnboundAndOtherThreadsSayNothing) {
  ProgressOut.Bind(nullptr);
  ProgressOut.Begin(10, "Lecture");
  ProgressOut.End();
  Bound b;
  // The view is bound on the test's thread while the work runs on another. The join comes before
  // reports is read, so the two threads never touch it at once.
  std::thread([] {
    ProgressOut.Begin(10, "Lecture");
    ProgressOut.Set(10);
    ProgressOut.End();
  }).join();
  EXPECT_TRUE(b.view.reports.empty());
}

// Between two reports of one step, never more than 64 KB of work.
void ExpectSteady(const std::vector<Report>& reports) {
  // Starts at 1 to compare each report with the one before; clears and changes of step are
  // skipped, because done starts afresh there.
  for (size_t i = 1; i < reports.size(); ++i) {
    if (reports[i].step.empty() || reports[i].step != reports[i - 1].step) continue;
    EXPECT_LE(reports[i].done - reports[i - 1].done, 65536) << reports[i].step;
    EXPECT_LE(reports[i].done, reports[i].total) << reports[i].step;
  }
}

TEST(Progress, WriteReadAndVerifyReportTheirSteps) {
  kvtest::SpanRig rig;
  std::string data = sim::MakeBytes(400000, 3, false);
  std::string path = rig.Source("plan.dwg", data);
  rig.InsertBlank(200000);
  rig.user.blankCapacity = 200000;
  // Taken before the drop, which leaves a later floppy in the drive; reading and verifying both
  // start again from this one.
  int first = rig.shelf.InDrive();
  {
    // Each phase binds a fresh view in its own block, so its list holds no steps from the phase
    // before.
    Bound b;
    rig.Drop({path});
    // Each piece is read back from its floppy before the next one is asked for.
    EXPECT_EQ(b.view.Steps(),
              (std::vector<std::string>{
                  texts::kCodecCompressionStep, console::FormatText(texts::kProgressDiskWrite, 1),
                  console::FormatText(texts::kProgressDiskReread, 1), console::FormatText(texts::kProgressDiskWrite, 2),
                  console::FormatText(texts::kProgressDiskReread, 2), console::FormatText(texts::kProgressDiskWrite, 3),
                  console::FormatText(texts::kProgressDiskReread, 3)}));
    EXPECT_EQ(b.view.reports.back().step, "");  // cleared when the drop ends
    ExpectSteady(b.view.reports);
  }
  {
    Bound b;
    rig.shelf.Insert(first);
    rig.ReadButton();
    // The read text carries no floppy number, so its reports merge into one step, unlike the
    // numbered write and reread steps.
    EXPECT_EQ(b.view.Steps(), (std::vector<std::string>{texts::kReadProgress, texts::kCodecDecompressionStep}));
    EXPECT_EQ(b.view.reports.back().step, "");
    ExpectSteady(b.view.reports);
    EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), data);
  }
  {
    Bound b;
    rig.shelf.Insert(first);
    EXPECT_EQ(VerifyDriveA(path.c_str(), rig.work.c_str()), kSetIntact);
    // Verifying goes through a compression step as well, before it reports on the floppies.
    EXPECT_EQ(b.view.Steps(), (std::vector<std::string>{texts::kCodecCompressionStep, texts::kVerifyProgress}));
    EXPECT_EQ(b.view.reports.back().step, "");
    ExpectSteady(b.view.reports);
  }
}

}  // namespace
