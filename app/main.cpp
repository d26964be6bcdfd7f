// The program's entry.
#include <windows.h>

#include "app/startup.h"
#include "platform/process.h"

// Files dropped on the program's icon, or sent to it, come as its arguments.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return KelvaneStart(nullptr, CommandLineFiles(kv::ProgramArguments()));
}
