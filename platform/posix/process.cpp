// Starting a command line on the posix platform, without a shell.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/hooks_internal.h"

extern char** environ;

namespace kv {

// Splits a command line the way the system's program start does: blanks
// separate words, double quotes group blanks into a word and are removed.
static std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = commandLine; *p; ++p) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

static bool Spawn(const char* commandLine, pid_t& pid) {
  std::vector<std::string> words = SplitCommandLine(commandLine ? commandLine : "");
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

ProcessResult RunAndWait(const char* commandLine, int& exitCode) {
  exitCode = -1;
  pid_t pid;
  if (!Spawn(commandLine, pid)) return ProcessResult::kNotStarted;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return ProcessResult::kWaitFailed;
  // A program that the system could not run exits with 127 from the child.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ProcessResult::kExited;
}

bool StartDetached(const char* commandLine) {
  if (detail::StartFault(commandLine)) return false;
  pid_t pid;
  return Spawn(commandLine, pid);
}

bool NamedMarkExists(const char*) { return false; }
std::vector<std::string> ProgramArguments() { return {}; }

}  // namespace kv
