// The installer's shared state and its report pair: every message goes in
// French to ConsoleOut and in English to ConsoleEnglish.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/console.h"

namespace install {

// True: install; false: uninstall. True at program start; set by InstallerCheck.
extern bool InstallMode;

// The English sink, bound to the installer window's English memo.
extern console::TConsole ConsoleEnglish;

// Size of the installer's path buffers, terminator included.
constexpr size_t kInstallPathSize = 300;

// Background colours of the memos at the end of a procedure.
constexpr uint32_t kColorLime = 65280;

// Plain progress, the French text to ConsoleOut, the English one to
// ConsoleEnglish, each formatted with the same arguments.
void ReportPlain(const char* french, const char* english, ...) KV_PRINTF(1, 3) KV_PRINTF(2, 3);
// The same with a colour (kColorRed for failures, kColorGreen for "ok").
void ReportColor(uint32_t color, const char* french, const char* english, ...) KV_PRINTF(2, 4) KV_PRINTF(3, 4);

}  // namespace install
