// Fuzz target of the console sink: messages of any length and any bytes, formatted and cut into memo lines,
// checked against the line rules written out once more here.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/strings.h"

using namespace console;

namespace {

// The memo as the line rules make it, with no limit on its size.
struct Model {
  std::vector<std::string> lines;
  bool open = false;
  bool lastWasNew = false;  // the last segment written began a new line

  void Write(const std::string& text) {
    size_t start = 0;
    for (;;) {
      size_t end = text.find('\n', start);
      bool tail = end == std::string::npos;
      std::string segment = text.substr(start, tail ? std::string::npos : end - start);
      if (!segment.empty() && segment[0] == '\r') {
        segment.erase(0, 1);
        if (open) {
          lines.pop_back();
          open = false;
        }
      }
      lastWasNew = !open;
      if (open)
        lines.back() += segment;
      else
        lines.push_back(segment);
      open = tail;
      if (tail) break;
      start = end + 1;
      if (start == text.size()) break;  // a text ending with "\n" has no tail
    }
  }
};

// The message as the C run time formats it, cut to the sink's buffer.
std::string Format(const char* format, ...) KV_PRINTF(1, 2);
std::string Format(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return std::string();
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(n));
  if (text.size() > TConsole::kMessageSize - 1) text.resize(TConsole::kMessageSize - 1);
  return text;
}

size_t MemoSize(const TStringList& memo) {
  size_t n = 0;
  for (const std::string& s : memo.Items()) n += s.size() + 2;
  return n;
}

}  // namespace

// The input: one byte for the memo's capacity, then messages, each a control
// byte (the kind of call) followed by its text up to the next zero byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A quarter of the inputs write into a memo that can take only so much text.
  size_t capacity = data[0] % 4 == 0 ? static_cast<size_t>(data[0] / 4) * 40 : 0;
  TStringList memo(capacity);
  TConsole sink;
  sink.Bind(&memo);
  Model model;

  size_t pos = 1;
  while (pos < size) {
    uint8_t control = data[pos++];
    size_t end = pos;
    while (end < size && data[end] != 0) ++end;
    std::string text(reinterpret_cast<const char*>(data + pos), end - pos);
    pos = end + 1;
    const char* t = text.c_str();
    int number = control >> 3;

    std::string expected;
    int written = 0;
    bool bound = true;
    switch (control % 8) {
      case 0:
        expected = Format("%s", t);
        written = sink.Print("%s", t);
        break;
      case 1:
        expected = Format("%s", t);
        written = sink.PrintColor(kColorRed, "%s", t);
        break;
      case 2:
        expected = Format("%s Lecture ", t);
        written = sink.Print("%s Lecture ", t);
        break;
      case 3:
        expected = Format("%s.%d ", t, number);
        written = sink.Print("%s.%d ", t, number);
        break;
      case 4:
        expected = Format("%.*s", number, t);
        written = sink.Print("%.*s", number, t);
        break;
      case 5:  // long texts: eight times the text, past the buffer's end
        expected = Format("%s%s%s%s%s%s%s%s", t, t, t, t, t, t, t, t);
        written = sink.PrintColor(kColorGreen, "%s%s%s%s%s%s%s%s", t, t, t, t, t, t, t, t);
        break;
      case 6:
        expected = Format("%*s|\n", number * 80, t);
        written = sink.Print("%*s|\n", number * 80, t);
        break;
      default:  // unbound: nothing is shown and the open line stays as it is
        bound = false;
        sink.Bind(nullptr);
        expected = Format("%s", t);
        written = sink.Print("%s", t);
        sink.Bind(&memo);
        break;
    }
    kvfuzz::Check(written == static_cast<int>(expected.size()), "the count of characters formatted is wrong");
    if (bound) model.Write(expected);

    kvfuzz::Check(sink.LineOpen() == model.open, "the open line differs from the rules");
    if (capacity == 0) {
      // A message changes only the end of the memo: its last lines and the
      // count are compared after each one, the whole memo at the end.
      const std::vector<std::string>& lines = memo.Items();
      kvfuzz::Check(lines.size() == model.lines.size(), "the memo's line count differs from the rules");
      for (size_t i = lines.size() > 2 ? lines.size() - 2 : 0; i < lines.size(); ++i)
        kvfuzz::Check(lines[i] == model.lines[i], "the memo's lines differ from the rules");
    } else {
      kvfuzz::Check(MemoSize(memo) <= capacity, "the memo holds more than it can take");
      // A full memo drops its oldest lines: a new line that fits the memo on
      // its own is never lost.
      if (bound && model.lastWasNew && model.lines.back().size() + 2 <= capacity)
        kvfuzz::Check(memo.Count() > 0 && memo.Items().back() == model.lines.back(), "a new line was lost");
    }
  }
  if (capacity == 0) kvfuzz::Check(memo.Items() == model.lines, "the memo's lines differ from the rules");
  return 0;
}
