// Recovery floppies in the floppy flows: writing them after a set, and reading a set with lost or damaged floppies.
#pragma once
#include <cstdint>
#include <string>

#include "recovery/encoder.h"

namespace span {

// After the last piece of `targetName` (the encoder finished): asks for
// recovery floppy r of K for r = 1..K ("Disquette de secours r sur K de
// a:\x.gz ,insérer la disquette N"), checks that it has room for the
// recovery file and holds no piece of the set, and writes
// recovery::RecoveryFileName(targetName, r) there. `diskNumber` is the next
// floppy's number and moves on with each. False when the user cancelled or
// a floppy could not be written (the console line is left open).
bool WriteRecoveryFloppies(const recovery::RecoveryEncoder& encoder, const std::string& targetName, int& diskNumber);

// The set ("a:\x.gz") whose recovery file is `path` ("a:\x.gz-secours2",
// in any letter case), or "" when it is not a recovery file's name.
std::string SetOfRecoveryFile(const std::string& path);

// The reader's second question after a Cancel at a piece's prompt, or on a
// piece that cannot be read: true when the user says the floppy is lost.
bool ConfirmFloppyLost(const std::string& pieceName, int pieceNumber, const char* why);

// The series `base` ("a:\x.gz") is being read into the work archive (already
// closed by the caller) and piece `lostPiece` (1-based) is lost; the pieces
// before it were read into the archive, each giving `setTotal` as its total
// length (-1 when none was read). Reads the recovery header from a recovery
// floppy, the rest of the pieces, rebuilds the missing and damaged slices
// into the archive and names each floppy rebuilt on the console line. True
// when the work archive now holds the whole set; false after a red line
// (the floppies still needed named) or a cancel.
bool ReadRestWithRecovery(const std::string& base, const char* workArchive, int lostPiece, int64_t setTotal);

// After the expansion of a fully read series failed: asks whether the set has
// recovery floppies, and when it has, checks every slice of the work archive
// against the recovery header and rebuilds the damaged ones. True when some
// slice was rebuilt (the archive is to be expanded again).
bool RepairWithRecovery(const std::string& base, const char* workArchive);

// The same for an archive written whole, `path` on drive A:: it is copied
// into the work archive first, where it is mended.
bool RepairWholeArchive(const std::string& path, const char* workArchive);

// The "Disquettes" menu's "Reconstruire une disquette…": asks for a recovery
// floppy of the set (its header tells the set), then for each floppy of the
// set in turn, Cancel naming the one to rebuild (a damaged one is found by
// its CRC-32); rebuilds it from the others through the work archive and
// writes it anew, byte-identical, on a blank floppy that holds no piece of
// the set. Says on the console which floppy was written, or why not.
void RebuildFloppyOfSet(const char* workArchive);

}  // namespace span
