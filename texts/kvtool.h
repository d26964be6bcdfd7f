// The texts of kvtool: texts::kKvtoolUsageHead and the others of kvtool.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/kvtool.def"
#undef KV_TEXT
}  // namespace texts
