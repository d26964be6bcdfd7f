// kvtool's output character set on Linux: the locale's (LC_ALL, LC_CTYPE, LANG).
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "tools/kvtool/charset.h"

namespace kvtool {

Charset SystemCharset() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");  // the program's own formatting stays byte-for-byte
  return utf8 ? Charset::Utf8 : Charset::Cp1252;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// The names are this system's: UTF-8 file names.
std::string ProgramTextToUtf8(const std::string& text) { return MixedToUtf8(text); }

}  // namespace kvtool
