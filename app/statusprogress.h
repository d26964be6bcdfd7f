// The main window's status bar as the view of the progress sink: the step on the left, a progress bar on the right.
#pragma once
#include <string>

#include "console/progress.h"
#include "vcl/win32/comctrls.h"

// Shows the step under way in the bar's first part and its share done in
// the progress bar that lies on the second part; both are repainted at
// once, since the work runs on the window's thread and its message loop
// waits meanwhile. Cleared (text empty, progress bar hidden) when the flow
// ends.
class TStatusProgress : public TProgressView {
 public:
  // Width of the part that holds the progress bar.
  static constexpr int kBarPartWidth = 180;
  static constexpr int kSteps = 1000;

  TStatusProgress(TStatusBar* bar, TProgressBar* progress);
  void ShowProgress(const char* step, int64_t done, int64_t total) override;
  void ClearProgress() override;
  // Lays the parts out again for the bar's width.
  void Place();

 private:
  TStatusBar* bar_;
  TProgressBar* progress_;
  std::string step_;
  int position_ = -1;
};
