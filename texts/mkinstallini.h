// The texts of mkinstallini: texts::kMkinstalliniUsage and the others of mkinstallini.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/mkinstallini.def"
#undef KV_TEXT
}  // namespace texts
