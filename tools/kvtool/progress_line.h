// kvtool's progress line on a terminal: one line of standard error, rewritten as the work goes on.
#pragma once
#include <string>

#include "console/progress.h"

namespace kvtool {

// Shows "<step> NN %" on standard error, rewriting the same line whenever
// the step or its whole percent changes, and blanks it when the flow ends.
// kvtool binds it only when standard error is a terminal.
class ProgressLine : public console::TProgressView {
 public:
  void ShowProgress(const char* step, int64_t done, int64_t total) override;
  void ClearProgress() override;
  // Blanks the line before other text goes to the terminal; the next report
  // shows it again.
  void Hide();

 private:
  std::string step_;
  int percent_ = -2;
  bool shown_ = false;
};

}  // namespace kvtool
