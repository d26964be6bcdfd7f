// The texts of the compression front-end and the gzip codec: texts::kCodecWriteError and the others of codec.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/codec.def"
#undef KV_TEXT
}  // namespace texts
