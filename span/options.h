// The writer's options that the window and kvtool set: reading each piece back, and how many recovery floppies.
#pragma once

namespace span {

// The most recovery floppies the program writes or looks for in a set.
constexpr int kMaxRecoveryFloppies = 3;

// Whether the writer reads each piece back from the floppy after writing it
// (the "Disquettes" menu's "Relire chaque disquette après l'écriture"); on
// until it is set otherwise.
void SetReadBackAfterWrite(bool on);
bool ReadBackAfterWrite();

// How many recovery floppies the writer adds to every set it writes (the
// window's "Disquettes de secours" choice, kvtool write --recovery): 0, as
// until it is set otherwise, or 1 to kMaxRecoveryFloppies.
void SetRecoveryFloppies(int count);
int RecoveryFloppies();

}  // namespace span
