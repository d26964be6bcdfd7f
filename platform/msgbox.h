// Modal message boxes (caption, text, icon, buttons -> button pressed), with a test hook.
#pragma once
#include <functional>
#include <string>

namespace kv {

// Button sets and icons carry the values of the system's message box flags.
enum MsgButtons : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
};
enum MsgIcon : unsigned {
  kMbIconNone = 0x00,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
// An icon or-ed with a button set: the flags of ShowMessageBox.
constexpr unsigned operator|(MsgIcon icon, MsgButtons buttons) {
  return static_cast<unsigned>(icon) | static_cast<unsigned>(buttons);
}
// Answers carry the values of the system's button identifiers.
enum MsgAnswer : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdYes = 6,
  kIdNo = 7,
};

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned icon;     // one of MsgIcon
  unsigned buttons;  // one of MsgButtons
};

// Shows a modal box owned by the active window of the program and returns the
// button pressed. `flags` is an icon or-ed with a button set.
int ShowMessageBox(const char* text, const char* caption, unsigned flags);

// Test hook: while set, every box goes to the hook instead of the screen and
// the hook's answer is returned.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace kv
