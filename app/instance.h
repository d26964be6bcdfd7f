// One window of the floppy tool per session: a second start shows the first one's window, or hands it its files.
#pragma once
#include <string>
#include <vector>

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

// The tag of the WM_COPYDATA message that carries files to the running
// window: its data are the paths, each ended by NUL, and one more NUL.
constexpr unsigned long kHandOverTag = 0x4B564631;  // "KVF1"
// The most bytes such a message may carry.
constexpr unsigned long kHandOverMost = 1u << 20;

// Called at start-up with the files of the command line, when the program
// starts as the floppy tool. When another run shows the main window, the
// paths are handed to it (WM_COPYDATA to the window found by its class and
// caption, which queues them as a drop after its current flow), its window
// comes to the front and the answer is true: the caller then ends. False
// when no other run shows the window, or it did not take the files.
bool HandFilesToRunningInstance(const std::vector<std::string>& files);

// The paths of a hand-over message's data, or false when the data are not
// such a list (no final NUL, an empty list, too large).
bool ReadHandOver(const void* data, unsigned long size, std::vector<std::string>& files);
