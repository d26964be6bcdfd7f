// kvtool: the developers' command-line driver of the portable flows.
#pragma once
#include <string>
#include <vector>

namespace kvtool {

// A command gets its arguments after the command word and returns the exit
// status: 0 success, 1 failure, 2 bad usage (after a usage line on stderr).
using Command = int (*)(const std::vector<std::string>& args);

struct CommandEntry {
  const char* name;
  const char* usage;
  Command run;
};

// Each commands file registers its entries with one static KvRegister.
struct KvRegister {
  explicit KvRegister(CommandEntry entry);
};

// Prints "usage: kvtool <usage>" on stderr and returns 2.
int Usage(const char* usage);

}  // namespace kvtool
