// Status bar and progress bar: thin classes over the common controls' windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "vcl/win32/controls.h"

// A status bar placed by its alignment (usually alBottom) like any control,
// its parts holding a text each.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TWinControl* parent);
  // The parts, by the right edge of each in the bar's client area; -1
  // makes a part reach the bar's right edge.
  void SetParts(const std::vector<int>& rightEdges);
  int PartCount() const;
  void SetPartText(int part, const std::string& text);
  std::string PartText(int part) const;
  // A part's rectangle in the bar's client area.
  RECT PartRect(int part) const;
  // Paints what changed now, for work that keeps the message loop waiting.
  void Repaint();

  // The bar's size changed (its owner places what lies on its parts).
  TNotifyEvent OnResize;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// A progress bar from 0 to its maximum.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TWinControl* parent);
  void SetMax(int max);
  int Max() const;
  void SetPosition(int position);
  int Position() const;
  void Repaint();
};
