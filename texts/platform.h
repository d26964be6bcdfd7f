// The reasons of drive A:'s failures: texts::kDriveNoFloppy and the others of platform.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/platform.def"
#undef KV_TEXT
}  // namespace texts
