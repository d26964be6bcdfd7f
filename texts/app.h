// The texts of the application, its main window, menus and help: texts::kAppTitle and the others of app.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/app.def"
#undef KV_TEXT
}  // namespace texts
