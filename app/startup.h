// The program's start-up: the application object, the installer's check, the main window and the message loop.
#pragma once

#include <string>
#include <vector>

// The files named on the command line (every argument after the program's
// name), each made a full path against the current folder: what the shell
// passes for files dropped on the program's icon or sent to it.
std::vector<std::string> CommandLineFiles(int argc, char** argv);
// The same from the program's arguments, its name first (kv::ProgramArguments:
// the Unicode command line, so that any file name comes whole).
std::vector<std::string> CommandLineFiles(const std::vector<std::string>& arguments);

// Runs the program and returns 0. `beforeRun`, when given, is called once the
// main window and the About box exist, just before the message loop (the
// test build uses it). When the program starts as the floppy tool, `files`
// are handled as a drop on the left panel once the main window is shown.
int KelvaneStart(void (*beforeRun)() = nullptr, std::vector<std::string> files = {});
