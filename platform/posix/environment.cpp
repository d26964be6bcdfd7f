// Environment, current folder and own path on the posix platform.
#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>

#include "pathmap.h"

namespace kv {

// Answers from the C library and /proc; a failure is false or an empty string, and GetEnvironment
// leaves `value` untouched when the variable is not set.
bool GetEnvironment(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  value = v;
  return true;
}

std::string CurrentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool ChangeDirectory(const char* path) { return ::chdir(MapPath(path).c_str()) == 0; }

std::string ModulePath() {
  char buffer[4096];
  // readlink writes no terminating zero, so the string below is built from the length it returns.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace kv
