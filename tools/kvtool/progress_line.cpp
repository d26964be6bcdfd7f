// kvtool's progress line on a terminal: the step and its share, rewritten in place on standard error.
#include "tools/kvtool/progress_line.h"

#include <cstdio>
#include <string>

#include "tools/kvtool/kvtool.h"

namespace kvtool {

namespace {
constexpr int kWidth = 60;  // the line is padded to this, so that a shorter one covers a longer one
}

void ProgressLine::ShowProgress(const char* step, int64_t done, int64_t total) {
  int percent = total > 0 ? static_cast<int>(done * 100 / total) : -1;
  if (percent > 100) percent = 100;
  if (step == step_ && percent == percent_) return;  // nothing new to see
  step_ = step;
  percent_ = percent;
  char line[160];
  if (percent >= 0)
    std::snprintf(line, sizeof line, "%s %3d %%", step, percent);
  else
    std::snprintf(line, sizeof line, "%s", step);
  std::string text = ForTerminal(line);
  if (text.size() < static_cast<size_t>(kWidth)) text.append(kWidth - text.size(), ' ');
  std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::ClearProgress() {
  step_.clear();
  Hide();
}

void ProgressLine::Hide() {
  percent_ = -2;
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", kWidth, "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace kvtool
