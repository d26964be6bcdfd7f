// The console sink: formatting, the owner-thread rule and the line building over the memo's lines.
#include "console/console.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/thread.h"
#include "util/synchronize.h"

namespace console {

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

TConsole ConsoleOut;

TConsole::TConsole() : ownerThreadId_(kv::CurrentThreadId()) {}

TConsole::~TConsole() { memo_ = nullptr; }

TConsole& TConsole::Bind(TStrings* memoLines, ColorSetter setColor) {
  Flush();
  memo_ = memoLines;
  setColor_ = memoLines ? std::move(setColor) : ColorSetter();
  return *this;
}

int TConsole::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = PrintV(kPlain, format, args);
  va_end(args);
  return n;
}

int TConsole::PrintColor(uint32_t color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = PrintV(color, format, args);
  va_end(args);
  return n;
}

int TConsole::PrintV(uint32_t color, const char* format, va_list args) {
  char message[kMessageSize];
  int n = std::vsnprintf(message, sizeof message, format, args);
  if (n < 0) {
    message[0] = '\0';
    n = 0;
  } else if (n >= kMessageSize) {
    n = kMessageSize - 1;  // cut: vsnprintf wrote no more than the buffer
  }
  if (kv::CurrentThreadId() != ownerThreadId_) return n;
  CheckSynchronize(0);
  if (defer_ && memo_ && lineOpen_ && message[0] != '\r' && std::strchr(message, '\n') == nullptr &&
      clock_() - writtenAt_ < kWriteEvery) {
    if (!pending_.empty() && pending_.back().first == color)
      pending_.back().second += message;
    else
      pending_.emplace_back(color, message);
    return n;
  }
  if (message[0] != '\r' && !pending_.empty() && pending_.back().first == color) {
    // One write for what waited and this message.
    pending_.back().second += message;
  } else {
    // A message that begins with "\r" takes the place of the open line as it
    // stands with what waited on it.
    Flush();
    pending_.emplace_back(color, message);
  }
  Flush();
  return n;
}

void TConsole::DeferAppends(bool on, Clock clock) {
  Flush();
  defer_ = on;
  clock_ = std::move(clock);
  if (!clock_) {
    clock_ = [] {
      return static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
    };
  }
  writtenAt_ = clock_();
}

void TConsole::Flush() {
  if (pending_.empty()) return;
  std::vector<std::pair<uint32_t, std::string>> runs;
  runs.swap(pending_);
  for (const auto& run : runs) {
    if (memo_ && setColor_) setColor_(run.first);
    Write(run.second.c_str());
  }
  if (defer_) writtenAt_ = clock_();
}

void TConsole::Write(const char* text) {
  if (!memo_) return;
  const char* segment = text;
  for (;;) {
    const char* end = std::strchr(segment, '\n');
    bool tail = (end == nullptr);
    int length = tail ? static_cast<int>(std::strlen(segment)) : static_cast<int>(end - segment);
    if (length > 0 && segment[0] == '\r') {
      ++segment;
      --length;
      if (lineOpen_) {
        if (memo_->Count() > 0) memo_->Delete(memo_->Count() - 1);
        lineOpen_ = false;
      }
    }
    if (lineOpen_ && memo_->Count() > 0) {
      int last = memo_->Count() - 1;
      memo_->Put(last, memo_->Get(last) + std::string(segment, static_cast<size_t>(length)));
    } else {
      AddLine(segment, length);
    }
    lineOpen_ = tail;
    if (tail) break;
    segment = end + 1;
    if (*segment == '\0') break;  // a text ending with "\n" has no tail
  }
}

void TConsole::AddLine(const char* text, int length) {
  std::string line(text, static_cast<size_t>(length));
  for (;;) {
    int before = memo_->Count();
    memo_->Add(line);
    if (memo_->Count() != before) return;
    // The memo is full: make room by dropping its oldest line. A memo that
    // cannot take the line even when empty, or that lets no line go (a
    // control that is not there), keeps nothing of it.
    if (before <= 0) return;
    memo_->Delete(0);
    if (memo_->Count() >= before) return;
  }
}

}  // namespace console
