// Status bar and progress bar: each method one message to the common control.
#include "vcl/win32/comctrls.h"

#include <commctrl.h>

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent, parent) {
  // The widget layer places it (its alignment): the bar neither moves nor
  // sizes itself when the parent changes size.
  CreateHandle(STATUSCLASSNAMEA, WS_VISIBLE | WS_CLIPCHILDREN | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
               false);
}

void TStatusBar::SetParts(const std::vector<int>& rightEdges) {
  std::vector<int> edges(rightEdges);
  if (edges.empty()) edges.push_back(-1);
  SendMessageA(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

int TStatusBar::PartCount() const { return static_cast<int>(SendMessageA(Handle(), SB_GETPARTS, 0, 0)); }

void TStatusBar::SetPartText(int part, const std::string& text) {
  SendMessageA(Handle(), SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
}

std::string TStatusBar::PartText(int part) const {
  LRESULT info = SendMessageA(Handle(), SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0);
  std::string text(LOWORD(info) + 1, '\0');
  SendMessageA(Handle(), SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(LOWORD(info));
  return text;
}

RECT TStatusBar::PartRect(int part) const {
  RECT r{};
  SendMessageA(Handle(), SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TStatusBar::Repaint() { UpdateWindow(Handle()); }

LRESULT TStatusBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
  if (msg == WM_SIZE && OnResize) OnResize(this);
  return r;
}

TProgressBar::TProgressBar(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle(PROGRESS_CLASSA, WS_VISIBLE | PBS_SMOOTH, 0, false);
  SetMax(100);
}

void TProgressBar::SetMax(int max) { SendMessageA(Handle(), PBM_SETRANGE32, 0, max); }

int TProgressBar::Max() const { return static_cast<int>(SendMessageA(Handle(), PBM_GETRANGE, FALSE, 0)); }

void TProgressBar::SetPosition(int position) { SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }

int TProgressBar::Position() const { return static_cast<int>(SendMessageA(Handle(), PBM_GETPOS, 0, 0)); }

void TProgressBar::Repaint() { UpdateWindow(Handle()); }
