// kvtool's output character set: the program's own Windows-1252 bytes, or UTF-8 for a terminal that wants it.
#pragma once
#include <string>

namespace kvtool {

enum class Charset { Cp1252, Utf8 };

// The character set of the terminal or the system this run writes to:
// UTF-8 under a UTF-8 locale (or a UTF-8 code page on Windows), else
// Windows-1252.
Charset SystemCharset();

// True when standard error is a terminal (a console on Windows): only then
// does kvtool show its progress line there.
bool StderrIsTerminal();

// Windows-1252 bytes as UTF-8 (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(const std::string& text);

// The program's text as UTF-8. Its own words are Windows-1252, but the names
// it prints are this system's file names, as the command line and the
// folders gave them: on Windows those are Windows-1252 too, while on Linux
// they are UTF-8, so there a run of bytes that forms UTF-8 characters is a
// name and stays as it is, and every other byte is taken as Windows-1252.
std::string ProgramTextToUtf8(const std::string& text);
// Windows-1252 bytes as UTF-8, except runs that already are UTF-8 characters
// of two to four bytes, which are kept.
std::string MixedToUtf8(const std::string& text);

}  // namespace kvtool
