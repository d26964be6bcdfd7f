// Recovery floppies on a shelf of floppy folders DIR/disk-N: adding them to the sets, rebuilding a lost or damaged
// floppy, and a repaired view of the shelf for reading.
#pragma once
#include <cstdint>
#include <string>

namespace kvtool {

// Adds `k` recovery floppies to every set on the shelf that has none yet
// (a series "X.gz.1", "X.gz.2", ... read in order, or an archive written
// whole): recovery file r goes onto a new floppy DIR/disk-M, M after the
// shelf's last. Prints one console line per set. False when a set's pieces
// do not join up, cannot be read, or are too many for recovery floppies.
bool AddRecoveryFloppies(const std::string& dir, int k);

// Writes DIR/disk-N anew: every file of a set with recovery floppies that
// lay on it (a data piece or a recovery file, lost with the folder or
// damaged on it) is rebuilt from the set's other floppies, byte-identical;
// the good files of the floppy are kept. The new floppy is made in
// DIR/disk-N.new and takes disk-N's place only when everything was rebuilt.
// 0: rebuilt (or nothing to rebuild on an intact floppy), 1: not possible
// (the console lines say why and name the floppies still needed).
int RebuildShelfDisk(const std::string& dir, int disk);

// For reading: when a set with recovery floppies has lost or damaged data
// floppies, the shelf is copied into `scratch` (an empty folder) with those
// pieces rebuilt there, and `readFrom` is the copy; otherwise `readFrom` is
// `dir`. The shelf itself is never written. False (after a red line naming
// the floppies still needed) when a set cannot be repaired.
bool ShelfForRead(const std::string& dir, const std::string& scratch, std::string& readFrom);

}  // namespace kvtool
