// The installer's mode flag, its English sink and the report pair.
#include "install/reports.h"

#include <cstdarg>
#include <cstdio>

using namespace console;

namespace install {

bool InstallMode = true;
TConsole ConsoleEnglish;

namespace {

// Formats one text as the sink would (a message of at most 1999 characters)
// and hands it over whole.
KV_PRINTF(4, 0) void Send(TConsole& console, bool colored, uint32_t color, const char* format, va_list args) {
  char message[TConsole::kMessageSize];
  std::vsnprintf(message, sizeof message, format, args);
  if (colored)
    console.PrintColor(color, "%s", message);
  else
    console.Print("%s", message);
}

}  // namespace

void ReportPlain(const char* french, const char* english, ...) {
  va_list args;
  va_start(args, english);
  va_list copy;
  va_copy(copy, args);
  Send(ConsoleOut, false, 0, french, args);
  Send(ConsoleEnglish, false, 0, english, copy);
  va_end(copy);
  va_end(args);
}

void ReportColor(uint32_t color, const char* french, const char* english, ...) {
  va_list args;
  va_start(args, english);
  va_list copy;
  va_copy(copy, args);
  Send(ConsoleOut, true, color, french, args);
  Send(ConsoleEnglish, true, color, english, copy);
  va_end(copy);
  va_end(args);
}

}  // namespace install
