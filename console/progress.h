// Progress of long work: the step under way and its share done, passed to whatever view the program binds.
#pragma once
#include <cstdint>

#include "console/console.h"

namespace console {

// What shows the progress: the main window's status bar, kvtool's line on
// a terminal. Called on the thread that does the work, inside it.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  // The step (for instance "Disquette 2 : écriture") and how far it is:
  // `done` of `total` bytes; a total of 0 means the share is not known.
  virtual void ShowProgress(const char* step, int64_t done, int64_t total) = 0;
  // The flow has ended: nothing is under way any more.
  virtual void ClearProgress() = 0;
};

// The portable flows report here, as they report into the console sink; the
// sink passes a step's start at once and its advance whenever 32 KB more
// are done (and at its end), so that a view sees at least every 64 KB that
// goes to a floppy without being called for every small read. Unbound, it
// drops everything. Like the console sink, it only speaks on the thread
// that made it.
class TProgress {
 public:
  static constexpr int kStepSize = 80;
  static constexpr int64_t kReportEvery = 32768;

  TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  void Bind(TProgressView* view) { view_ = view; }
  TProgressView* View() const { return view_; }

  // Starts a step of `total` bytes, named by a printf-style format.
  void Begin(int64_t total, const char* format, ...) KV_PRINTF(3, 4);
  // Goes on with `step` when it is the step under way with that total (a
  // series read floppy by floppy is one step), else begins it.
  void Continue(int64_t total, const char* step);
  // Moves the current step to `done` bytes, or by `bytes` more.
  void Set(int64_t done);
  void Add(int64_t bytes) { Set(done_ + bytes); }
  // The flow has ended: the view is cleared.
  void End();

  const char* Step() const { return step_; }
  int64_t Done() const { return done_; }
  int64_t Total() const { return total_; }

 private:
  bool Speaks() const;

  TProgressView* view_ = nullptr;
  char step_[kStepSize] = {};
  int64_t done_ = 0, total_ = 0, shown_ = 0;
  uint32_t ownerThreadId_;
};

extern TProgress ProgressOut;

}  // namespace console
