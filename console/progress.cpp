// Progress of long work: the step, its share done, and how often the view hears of it.
#include "console/progress.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/thread.h"

namespace console {

// Keeps the current step's name, total and bytes done, and thins out what the bound view hears.
// Begin and End report at once, Set only after a large enough move; the counts change even when
// Speaks forbids a report.
TProgress ProgressOut;

TProgress::TProgress() : ownerThreadId_(kv::CurrentThreadId()) {}

bool TProgress::Speaks() const { return view_ && kv::CurrentThreadId() == ownerThreadId_; }

void TProgress::Begin(int64_t total, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(step_, sizeof step_, format, args);
  va_end(args);
  total_ = total > 0 ? total : 0;
  done_ = shown_ = 0;
  if (Speaks()) view_->ShowProgress(step_, done_, total_);
}

void TProgress::Continue(int64_t total, const char* step) {
  if (total == total_ && std::strcmp(step, step_) == 0) return;
  Begin(total, "%s", step);
}

void TProgress::Set(int64_t done) {
  done_ = done < 0 ? 0 : done;
  bool finished = total_ > 0 && done_ >= total_ && shown_ < total_;
  // After a report at 32768, the end of a 40000-byte step is only 7232 further: `finished` lets it
  // through, once, as shown_ then reaches the total.
  if (done_ - shown_ < kReportEvery && shown_ - done_ < kReportEvery && !finished) return;
  shown_ = done_;
  if (Speaks()) view_->ShowProgress(step_, done_, total_);
}

void TProgress::End() {
  step_[0] = '\0';
  done_ = total_ = shown_ = 0;
  if (Speaks()) view_->ClearProgress();
}

}  // namespace console
