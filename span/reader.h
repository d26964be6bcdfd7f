// Reading a series of span pieces back into the work archive and restoring the file from it.
#pragma once
#include <string>

namespace span {

// Reads the series whose first piece is `firstPiece` (a name ending in
// ".gz.1") into the work archive and decompresses it into `destination`.
// True when the file was restored (its line ended in "ok"). Whatever ends a
// reading otherwise says so on the console, naming the floppy at fault.
bool ReadSpannedArchive(const std::string& firstPiece, const char* destination, const char* workArchive);

// The file that the series whose first piece is `firstPiece` restores into
// `destination`: the folder, "\", the base name without its "a:\" and its ".gz".
std::string SeriesDestination(const std::string& firstPiece, const char* destination);

}  // namespace span
