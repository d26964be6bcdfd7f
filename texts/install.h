// The texts of the installer and the uninstaller: texts::kInstallFinishedFr and the others of install.def.
#pragma once

namespace texts {
#define KV_TEXT(name, value) inline constexpr char name[] = value;
#include "texts/install.def"
#undef KV_TEXT
}  // namespace texts
