// The console sink: printf-style reports turned into lines of an output memo.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "util/strings.h"

namespace console {

#if defined(__GNUC__)
#define KV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KV_PRINTF(fmt, args)
#endif

// A text of the program with its names and numbers put in as printf puts
// them, whole whatever its length.
std::string FormatText(const char* format, ...) KV_PRINTF(1, 2);

class TConsole {
 public:
  // Size of the buffer that one message is formatted into, terminator included.
  static constexpr int kMessageSize = 2000;

  // Unbound; the calling thread becomes the owner.
  TConsole();
  // Teardown: forgets the memo.
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // The colour of a message printed without one: the memo's own text colour.
  static constexpr uint32_t kPlain = 0xFFFFFFFFu;
  // Tells a memo that shows colours the colour of the text written next.
  using ColorSetter = std::function<void(uint32_t color)>;

  // Binds the sink to a memo through its line list; LineOpen keeps its value.
  // A memo that shows colours gives `setColor`: before the sink writes a
  // message's text, it is called with the message's colour (kPlain for
  // Print). The text itself is the same with or without colours.
  TConsole& Bind(TStrings* memoLines, ColorSetter setColor = {});
  // Formats the message and writes it; returns the number of characters in
  // the formatted text (at most kMessageSize - 1: a longer one is cut).
  int Print(const char* format, ...) KV_PRINTF(2, 3);
  // The same, in that colour (0x00BBGGRR) where the memo shows colours; the
  // text written is exactly Print's.
  int PrintColor(uint32_t color, const char* format, ...) KV_PRINTF(3, 4);

  TStrings* Memo() const { return memo_; }
  bool LineOpen() const { return lineOpen_; }

  // Milliseconds from any fixed start.
  using Clock = std::function<uint32_t()>;
  static constexpr uint32_t kWriteEvery = 100;
  // While a flow of the window runs, a memo that costs much per write (a
  // rich edit repaints itself at each) is written at the pace of the eye:
  // text added to the open line without ending it (a floppy's ".2 ") waits
  // until kWriteEvery milliseconds went by since the memo was last written,
  // and goes with the next text then, in one write. Whatever ends a line,
  // or begins one, is written at once with what waited before it. `clock`
  // defaults to a steady clock. Off: every message is written as it comes.
  void DeferAppends(bool on, Clock clock = {});
  // Writes into the memo what waits (before a window opens, at a flow's end).
  void Flush();

 private:
  int PrintV(uint32_t color, const char* format, __builtin_va_list args) KV_PRINTF(3, 0);
  void Write(const char* text);
  void AddLine(const char* text, int length);

  TStrings* memo_ = nullptr;
  ColorSetter setColor_;
  bool lineOpen_ = false;
  uint32_t ownerThreadId_;
  bool defer_ = false;
  Clock clock_;
  uint32_t writtenAt_ = 0;
  // The text that waits, in runs of one colour.
  std::vector<std::pair<uint32_t, std::string>> pending_;
};

// The sink of the whole program: bound to the main window's output memo, or
// to the installer's French memo.
extern TConsole ConsoleOut;

// Colour values passed by callers.
constexpr uint32_t kColorRed = 255;
constexpr uint32_t kColorGreen = 32768;

}  // namespace console
