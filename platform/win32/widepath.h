// A path of the program as the Unicode ("W") calls of Windows take it: drive A: mapped as a test sets it, UTF-16.
#pragma once
#include <string>

#include "platform/hooks_internal.h"
#include "platform/text.h"

namespace kv::detail {

inline std::wstring WidePath(const char* path) { return WideFromText(MapDriveA(path, '\\')); }

}  // namespace kv::detail
