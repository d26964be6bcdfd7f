// kvtool's output character set on Windows: the console's code page, or the system's when the output is a file.
#include <windows.h>

#include "tools/kvtool/charset.h"

namespace kvtool {

Charset SystemCharset() {
  DWORD mode = 0;
  UINT cp = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? GetConsoleOutputCP() : GetACP();
  return cp == CP_UTF8 ? Charset::Utf8 : Charset::Cp1252;
}

bool StderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The names are this system's: the ANSI code page, as the program's words.
std::string ProgramTextToUtf8(const std::string& text) { return Cp1252ToUtf8(text); }

}  // namespace kvtool
