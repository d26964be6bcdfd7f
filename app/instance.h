// One window of the floppy tool per session: a second start without arguments shows the first one's window.
#pragma once

// Marks this run as one that shows the floppy tool's main window, for as
// long as it runs (called when the main window is made, whatever the
// arguments).
void MarkRunningInstance();

// Called at start-up when the program was started without any argument.
// When another run holds the mark, its main window is brought to the front
// (restored when minimised) and the answer is true: the caller then ends
// without opening a window of its own. False when no other run holds the
// mark, or when its window cannot be found (still starting, or closing).
bool ShowRunningInstance();
