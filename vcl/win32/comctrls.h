// Status bar, progress bar and rich edit: thin classes over the common controls' windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "vcl/win32/controls.h"
#include "vcl/win32/stdctrls.h"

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

class TRichEdit;

// The lines of a rich edit. The control never wraps its lines (a long line
// scrolls sideways), so its own lines are the text's lines. Lines end with
// the control's paragraph mark; every text added takes the colour set last.
class TRichEditStrings : public TStrings {
 public:
  // The colour of text that shows in the window's own text colour.
  static constexpr uint32_t kPlain = 0xFFFFFFFFu;

  explicit TRichEditStrings(TRichEdit* edit) : edit_(edit) {}
  int Count() const override;
  std::string Get(int index) const override;
  // A line that only grows keeps the colours of what it held: just the new
  // characters are added, in the current colour.
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  // The colour (0x00BBGGRR, or kPlain) of the text added from now on.
  void SetTextColor(uint32_t color) { color_ = color; }
  uint32_t TextColor() const { return color_; }

 private:
  struct Span {
    int start;   // first character of the line
    int length;  // its characters, without the paragraph mark
  };
  bool LineSpan(int index, Span& span) const;
  int TextLength() const;
  bool EndsOpen() const;
  // Replaces [from, to) by `text` unless the control's limit would be passed.
  bool Replace(int from, int to, const std::wstring& text);
  // The characters of the line at `span`, as the control holds them.
  std::wstring LineWide(const Span& span) const;
  TRichEdit* edit_;
  uint32_t color_ = kPlain;
};

// A memo that shows each text in its own colour: the same styles, font,
// scroll bars and read-only state as a memo, over the system's rich edit.
// Word wrap stays off. Without the rich edit's library it is a plain memo:
// the same lines, in one colour.
class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TWinControl* parent);
  TStrings* Lines() override { return Rich() ? &richLines_ : TMemo::Lines(); }
  TRichEditStrings* RichLines() { return &richLines_; }
  // Over the system's rich edit (false: its library is missing, a plain memo).
  static bool Rich();
  // The colour of characters [from, from + 1): 0x00BBGGRR, or kPlain.
  uint32_t ColorAt(int from) const;

 protected:
  void HandleMade() override;

 private:
  TRichEditStrings richLines_;
};
