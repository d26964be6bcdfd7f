// The texts of the floppy images: texts::kFloppyBootMessage and the others of floppyimg.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/floppyimg.def"
#undef KV_TEXT
}  // namespace texts
