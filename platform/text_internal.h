// The system's 8-bit code page for platform/text.cpp, one implementation per platform.
#pragma once
#include <cstddef>
#include <string>

namespace kv::detail {

// Appends the UTF-16 of `n` bytes in the 8-bit code page (the system's on
// Windows, Windows-1252 on posix).
void AppendNarrow(std::wstring& out, const char* bytes, size_t n);
// The text in the 8-bit code page when every character of it has a byte
// sequence there that reads back to it; false otherwise.
bool NarrowExact(const std::wstring& wide, std::string& narrow);

}  // namespace kv::detail
