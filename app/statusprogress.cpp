// The main window's status bar as the view of the progress sink, painted at the pace of the eye, not of the work.
#include "app/statusprogress.h"

#include <utility>

#include "vcl/win32/boundary.h"

using namespace console;

namespace {
// The views of this thread whose work may leave something unpainted (one: the main window's).
TStatusProgress* g_view = nullptr;
}  // namespace

TStatusProgress::TStatusProgress(TStatusBar* bar, TProgressBar* progress, Clock clock)
    : bar_(bar), progress_(progress), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<uint32_t>(GetTickCount()); };
  progress_->SetMax(kSteps);
  progress_->Hide();
  Place();
  if (!g_view) {
    g_view = this;
    hook_ = SetWindowsHookExA(WH_CBT, WindowOpens, nullptr, GetCurrentThreadId());
  }
}

TStatusProgress::~TStatusProgress() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (g_view == this) g_view = nullptr;
}

// A window about to be made on the thread (a floppy prompt, a dialog): the
// bar and the console first show what the work has reached.
LRESULT CALLBACK TStatusProgress::WindowOpens(int code, WPARAM wParam, LPARAM lParam) {
  // A hook procedure is an edge of the system's frames too: nothing thrown goes past it.
  CatchAtBoundary([&] {
    if (code == HCBT_CREATEWND && g_view) {
      const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
      if (create && create->lpcs && !(create->lpcs->style & WS_CHILD)) {
        // The console's waiting text too: the prompt shows the line it is asked on.
        ConsoleOut.Flush();
        g_view->Flush();
      }
    }
    return LRESULT{0};
  });
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TStatusProgress::Place() {
  int width = bar_->ClientWidth();
  int split = width - kBarPartWidth;
  if (split < width / 2) split = width / 2;
  bar_->SetParts({split, -1});
  RECT r = bar_->PartRect(1);
  progress_->SetBounds(r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4);
}

int TStatusProgress::Pixel(int position) const {
  int width = progress_->Width();
  if (width < 1) width = 1;
  return position < 0 ? -1 : static_cast<int>(static_cast<int64_t>(position) * width / kSteps);
}

void TStatusProgress::ShowProgress(const char* step, int64_t done, int64_t total) {
  int position = total > 0 ? static_cast<int>((done > total ? total : done) * kSteps / total) : 0;
  if (step_ != step) step_ = step;
  bool first = false;
  if (!progress_->Visible()) {
    progress_->Show();
    first = true;
  }
  position_ = position;
  // The exact values go to the bar at the next painting, or before a prompt.
  if (first || (EyeWouldSee() && clock_() - paintedAt_ >= kPaintEvery)) Paint();
}

bool TStatusProgress::Unpainted() const { return step_ != shownStep_ || position_ != shownPosition_; }

bool TStatusProgress::EyeWouldSee() const { return step_ != shownStep_ || Pixel(position_) != Pixel(shownPosition_); }

void TStatusProgress::Flush() {
  if (Unpainted()) Paint();
}

void TStatusProgress::Paint() {
  if (shownStep_ != step_) {
    shownStep_ = step_;
    bar_->SetPartText(0, step_);
  }
  if (position_ != shownPosition_) {
    shownPosition_ = position_;
    progress_->SetPosition(position_ < 0 ? 0 : position_);
  }
  paintedAt_ = clock_();
  ++paintings_;
  bar_->Repaint();
  progress_->Repaint();
}

void TStatusProgress::ClearProgress() {
  step_.clear();
  shownStep_.clear();
  position_ = shownPosition_ = -1;
  bar_->SetPartText(0, "");
  progress_->SetPosition(0);
  progress_->Hide();
  bar_->Repaint();
}
