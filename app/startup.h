// The program's start-up: the application object, the installer's check, the main window and the message loop.
#pragma once

// Runs the program and returns 0. `beforeRun`, when given, is called once the
// main window and the About box exist, just before the message loop (the
// test build uses it).
int KelvaneStart(void (*beforeRun)() = nullptr);
