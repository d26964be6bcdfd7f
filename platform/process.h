// Starting a command line as a hidden process and waiting for it.
#pragma once

namespace kv {

enum class ProcessResult { kNotStarted, kWaitFailed, kExited };

// Starts the command line (the program is its first word, quoted or not),
// hidden, in a new process group, inheriting no handles, with the caller's
// environment and folder, and waits for it without a limit.
// On kExited, exitCode holds its exit code (or -1 when it cannot be read).
ProcessResult RunAndWait(const char* commandLine, int& exitCode);

// Starts a program without waiting (used to hand over to a copy of the
// executable). True when it started.
bool StartDetached(const char* commandLine);

}  // namespace kv
