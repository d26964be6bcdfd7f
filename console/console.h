// The console sink: printf-style reports turned into lines of an output memo.
#pragma once
#include <cstdint>

#include "util/strings.h"

#if defined(__GNUC__)
#define KV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KV_PRINTF(fmt, args)
#endif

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

  // Binds the sink to a memo through its line list; LineOpen keeps its value.
  TConsole& Bind(TStrings* memoLines);
  // Formats the message and writes it; returns the number of characters in
  // the formatted text (at most kMessageSize - 1: a longer one is cut).
  int Print(const char* format, ...) KV_PRINTF(2, 3);
  // The same; the memo shows plain text, so the colour changes nothing in it.
  int PrintColor(uint32_t color, const char* format, ...) KV_PRINTF(3, 4);

  TStrings* Memo() const { return memo_; }
  bool LineOpen() const { return lineOpen_; }

 private:
  int PrintV(const char* format, __builtin_va_list args);
  void Write(const char* text);
  void AddLine(const char* text, int length);

  TStrings* memo_ = nullptr;
  bool lineOpen_ = false;
  uint32_t ownerThreadId_;
};

// The sink of the whole program: bound to the main window's output memo, or
// to the installer's French memo.
extern TConsole ConsoleOut;

// Colour values passed by callers.
constexpr uint32_t kColorRed = 255;
constexpr uint32_t kColorGreen = 32768;
