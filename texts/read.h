// The texts of the floppy reader, the replacement, the verify and the recovery floppies: texts::kReadPieceCutShort
// and the others of read.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/read.def"
#undef KV_TEXT
}  // namespace texts
