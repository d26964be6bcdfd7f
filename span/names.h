// Names on drive A:: the target name of a dropped file, piece names and numbers, and the checks on their length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace span {

// Names on drive A: start with its root, and an archive's name ends with
// ".gz".
constexpr char kFloppyRoot[] = "a:\\";
constexpr size_t kFloppyRootLength = sizeof kFloppyRoot - 1;
constexpr char kGzSuffix[] = ".gz";
constexpr size_t kGzSuffixLength = sizeof kGzSuffix - 1;

// The name on the floppy of `path` on drive A: (after its kFloppyRoot); a
// text too short to hold more than the root is given whole.
std::string NameOnFloppy(const std::string& path);

// The target name of a dropped file on drive A:: "a:\", the file's name and
// ".gz", which a name already ending in ".gz" (in any letter case) does not
// get twice. Writing, the drop's check of names written twice, and the check
// of the set written from a file all name it so.
std::string TargetNameOf(const std::string& path);

// Name of piece `pieceNumber` of the archive whose target name (or series
// base name) is `targetName`: the target name, ".", the number in decimal.
// The writer, the reader and the replacement all name pieces through it.
std::string SpanPieceName(const std::string& targetName, int pieceNumber);

// The piece number of a found name such as "lettre.txt.gz.3": the decimal
// number (from 1 on) that follows the first ".gz." of the name, in any letter
// case. False when there is none (for example "lettre.txt.gz.bak").
bool SpanPieceNumber(const std::string& name, int& pieceNumber);

// True when `text` fits a kSpanNameSize buffer; otherwise prints the refusal
// line for that path (saying that nothing is written) and returns false.
bool FitsNameBuffer(const std::string& text);

// True when the name of `path` on the floppy (after its "a:\") holds no
// more UTF-16 units than a long file name on a FAT floppy takes
// (kv::kLongNameMaxUnits); otherwise prints the same refusal line as
// FitsNameBuffer and returns false.
bool FitsFloppyName(const std::string& path);

// The name of the last piece that an archive of `archiveLength` bytes can
// need, on floppies that each take at least kMinPieceRoom bytes.
std::string LongestSpanPieceName(const std::string& targetName, int64_t archiveLength);

// Whole names and piece names on drive A: are recognised in any letter case:
// true when `text` ends with `tail` (given in lower case) without regard to case.
bool EndsWithNoCase(const std::string& text, const char* tail);

// The text with its letters A to Z in lower case (names on a floppy are the
// same file whatever their case).
std::string LowerCase(std::string text);

// The part of a path after its last "\", else after its last "/", else the
// whole path.
std::string FileNameOf(const std::string& path);

}  // namespace span
