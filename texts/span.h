// The texts of the floppy writer, reader, replacement and verify: texts::kNoFileFound and the others of span.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/span.def"
#undef KV_TEXT
}  // namespace texts
