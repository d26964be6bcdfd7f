// The main window's status bar as the view of the progress sink.
#include "app/statusprogress.h"

TStatusProgress::TStatusProgress(TStatusBar* bar, TProgressBar* progress) : bar_(bar), progress_(progress) {
  progress_->SetMax(kSteps);
  progress_->Hide();
  Place();
}

void TStatusProgress::Place() {
  int width = bar_->ClientWidth();
  int split = width - kBarPartWidth;
  if (split < width / 2) split = width / 2;
  bar_->SetParts({split, -1});
  RECT r = bar_->PartRect(1);
  progress_->SetBounds(r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4);
}

void TStatusProgress::ShowProgress(const char* step, int64_t done, int64_t total) {
  int position = total > 0 ? static_cast<int>((done > total ? total : done) * kSteps / total) : 0;
  bool changed = false;
  if (step_ != step) {
    step_ = step;
    bar_->SetPartText(0, step_);
    changed = true;
  }
  if (position != position_) {
    position_ = position;
    progress_->SetPosition(position);
    changed = true;
  }
  if (!progress_->Visible()) {
    progress_->Show();
    changed = true;
  }
  if (!changed) return;
  bar_->Repaint();
  progress_->Repaint();
}

void TStatusProgress::ClearProgress() {
  step_.clear();
  position_ = -1;
  bar_->SetPartText(0, "");
  progress_->SetPosition(0);
  progress_->Hide();
  bar_->Repaint();
}
