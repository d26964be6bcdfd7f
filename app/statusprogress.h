// The main window's status bar as the view of the progress sink: the step on the left, a progress bar on the right.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "console/progress.h"
#include "vcl/win32/comctrls.h"

// Shows the step under way in the bar's first part and its share done in
// the progress bar that lies on the second part. The work runs on the
// window's thread and its message loop waits meanwhile, so what changed is
// painted by the view itself, and as seldom as the eye needs: when the
// step's text changed or the bar gained a pixel, and at least kPaintEvery
// milliseconds of work went by since the last painting (the bar's first
// showing in a flow is painted at once). What is left unpainted is painted
// before any window of the thread opens (a floppy prompt shows the state it
// is asked in). The step's text and the progress bar's position are set
// only when painting: under Wine the bar's own position message paints the
// bar at once. Cleared
// (text empty, progress bar hidden) when the flow ends.
class TStatusProgress : public console::TProgressView {
 public:
  // Width of the part that holds the progress bar.
  static constexpr int kBarPartWidth = 180;
  static constexpr int kSteps = 1000;
  static constexpr uint32_t kPaintEvery = 100;
  // Milliseconds from any fixed start.
  using Clock = std::function<uint32_t()>;

  // `clock` defaults to the system's tick count.
  TStatusProgress(TStatusBar* bar, TProgressBar* progress, Clock clock = {});
  ~TStatusProgress() override;
  TStatusProgress(const TStatusProgress&) = delete;
  TStatusProgress& operator=(const TStatusProgress&) = delete;

  void ShowProgress(const char* step, int64_t done, int64_t total) override;
  void ClearProgress() override;
  // Lays the parts out again for the bar's width.
  void Place();
  // Paints what is not painted yet.
  void Flush();
  // How many times the view painted (the bar and its progress bar once each time).
  int Paintings() const { return paintings_; }

 private:
  static LRESULT CALLBACK WindowOpens(int code, WPARAM wParam, LPARAM lParam);
  int Pixel(int position) const;
  // The bar does not show step_ or position_ yet.
  bool Unpainted() const;
  // ... and the eye would see the difference: another text, another pixel.
  bool EyeWouldSee() const;
  void Paint();

  TStatusBar* bar_;
  TProgressBar* progress_;
  Clock clock_;
  std::string step_;        // the step to show
  std::string shownStep_;   // the step the bar shows
  int position_ = -1;       // the position to show
  int shownPosition_ = -1;  // the position the progress bar has
  uint32_t paintedAt_ = 0;
  int paintings_ = 0;
  HHOOK hook_ = nullptr;
};
