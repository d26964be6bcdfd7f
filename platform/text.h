// The program's strings at the system's boundary: names in the system's 8-bit code page or in UTF-8, and UTF-16.
#pragma once
#include <string>

namespace kv {

// A string of the program holds its own texts in the system's 8-bit code page
// (Windows-1252: the texts are compiled so), and a name (a file, a folder, a
// key's value) in one of two forms:
//  - the 8-bit code page, when the name is written in it alone (every name of
//    a French system's files today): such a name keeps its bytes, and with
//    them the pieces named after it, the history and what the window shows;
//  - UTF-8, for any other name (Greek, Cyrillic, Japanese, emoji...), and for
//    one whose 8-bit bytes would read as UTF-8.
// A string may join both forms (a folder named in UTF-8 and a program text).
// WideFromText reads each run of bytes that is well-formed UTF-8 with a byte
// above 127 as UTF-8, and every other run in the 8-bit code page; a Windows
// call then takes the UTF-16 text. TextFromWide gives a name back in the form
// above, so that WideFromText(TextFromWide(w)) == w for every name.
std::wstring WideFromText(const std::string& text);
std::string TextFromWide(const std::wstring& wide);
std::string TextFromWide(const wchar_t* wide);
// The same text in UTF-8 only (the program's texts converted too).
std::string Utf8FromText(const std::string& text);

}  // namespace kv
