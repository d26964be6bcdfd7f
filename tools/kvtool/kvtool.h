// kvtool: the developers' command-line driver of the portable flows.
#pragma once
#include <string>
#include <vector>

#include "console/console.h"

namespace kvtool {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A command gets its arguments after the command word and returns the exit
// status: kExitOk, kExitFailed, or kExitUsage (after Usage has printed why).
using Command = int (*)(const std::vector<std::string>& args);

struct CommandEntry {
  const char* name;
  const char* usage;  // the command's synopsis, after "kvtool "
  const char* help;   // what it does and its options: lines indented by four spaces
  Command run;
};

// Each commands file registers its entries with one static KvRegister.
struct KvRegister {
  explicit KvRegister(CommandEntry entry);
};

// The whole usage text: every command with its options, the --method values,
// the defaults and the exit statuses, in the terminal's character set.
std::string UsageText();

// A wrong call of a command: prints "kvtool: <what>" (when `what` is not
// empty), "usage: kvtool <its synopsis>", then the whole usage, on stderr,
// and returns kExitUsage.
int Usage(const char* usage, const std::string& what = std::string());

// Prints a line of its own on standard output (a message box's line), after
// the console text printed so far: an open console line is ended first, and
// goes on, after this line, on a line of its own.
void PrintOwnLine(const std::string& line);

// Text of the program (its own Windows-1252 bytes) as the terminal's
// character set wants it: unchanged, or UTF-8.
std::string ForTerminal(const std::string& text);

}  // namespace kvtool
