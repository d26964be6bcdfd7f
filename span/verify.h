// Verifying a set of floppies without changing anything: one console line per floppy naming the damaged ones.
#pragma once
#include <string>

#include "span/check_result.h"

namespace span {

// Checks the set whose first piece is `firstPiece` (a name ending in
// ".gz.1", or a whole ".gz" archive), asking for each floppy as the reader
// does ("Prochain fichier", "Fichier non trouvé"; Cancel for a piece means
// the user does not have it, a second Cancel in a row ends the check).
// Every piece's header must agree with the others (the same total length,
// each slice starting where the earlier ones ended or before, the last one
// reaching the total); the whole stream goes through inflate with its
// CRC-32 and length, nothing of it written; read errors are caught. With
// `original` (the file that was written, or the ".gz" itself) the file is
// compressed again as writing does and every slice is compared with the
// same range of the fresh archive, which names every damaged floppy.
// Prints the opening line, one line per floppy and a summary line (green
// when intact, red otherwise). Nothing is written on the floppies, in the
// destination folder or in the work archive: the fresh archive goes to a
// file of its own beside the work archive (VerifyScratchPath), removed
// before the call returns. kSetIntact or kSetDamaged (a check that could
// not be finished is not intact).
int VerifySet(const std::string& firstPiece, const char* original, const char* workArchive);

// The menu's check of drive A:: every set whose first piece is on the
// floppy in the drive (a ".gz.1", or a whole ".gz"), or, when `original` is
// given, the set written from it (asked for by name when it is not on the
// floppy in the drive). "Aucun fichier trouvé" when there is none.
int VerifyDriveA(const char* original, const char* workArchive);

// Where the fresh archive of a check against the original is made.
std::string VerifyScratchPath(const char* workArchive);
// Where the last slice read waits until the next floppy's header says how
// much of it the set uses (removed before the check returns).
std::string VerifyPendingPath(const char* workArchive);

}  // namespace span
