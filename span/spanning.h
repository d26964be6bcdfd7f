// The spanning operations shared by the dispatcher, the reader and the replacement: pieces, prompts, flows.
#pragma once
#include <cstdint>
#include <string>

// Names, piece names and prompt texts live in buffers of this size
// (255 characters and the terminator).
constexpr int kSpanNameSize = 256;
// Chunk size of CopyBlock's buffer.
constexpr int kCopyChunk = 32768;
// A floppy with less room than this does not take a piece.
constexpr int64_t kMinPieceRoom = 1024;
// Lengths and offsets are signed 32-bit numbers.
constexpr int64_t kMaxArchiveLength = 2147483647;

// WriteSpanPiece results; the numbers are the program's own and stay as they are.
enum PieceResult : int {
  kPieceWritten = 0,
  kPieceGivenUp = 3,
  // The archive's length is no longer the set's: the file changed while it
  // was being written, and the pieces on the floppies no longer agree.
  kPieceSourceChanged = 4,
  // The piece needs bytes past those the archive file holds yet (see
  // WriteSpanPiece's `available`): nothing was written or removed.
  kPieceNeedsMore = 5,
};

// CopyBlock results.
enum CopyResult : int {
  kCopyDone = 0,
  kCopyReadFailed = 1,
  kCopyWriteFailed = 2,
};

// Free space of drive A: as the writer uses it: -1 when it cannot be
// measured, capped at 2147483647 so that a large drive never reads as a
// negative (failed) measure.
int64_t FloppyFreeSpace();

// Name of piece `pieceNumber` of the archive whose target name (or series
// base name) is `targetName`: the target name, ".", the number in decimal.
// The writer, the reader and the replacement all name pieces through it.
std::string SpanPieceName(const std::string& targetName, int pieceNumber);

// The piece number of a found name such as "lettre.txt.gz.3": the decimal
// number (from 1 on) that follows the first ".gz." of the name, in any letter
// case. False when there is none (for example "lettre.txt.gz.bak").
bool SpanPieceNumber(const std::string& name, int& pieceNumber);

// Writes one piece of the open archive onto the floppy in drive A:, from
// `offset` on, retrying through AskForDisk(diskNumber, reason) until it is
// written or the user cancels. Other files of the set's name on the floppy
// (the target name, or it with "." and a number, in any letter case) belong
// to an older set: they are removed (a note on the console names each one)
// and their room counts as free, unless one is a piece of this very set
// (header and bytes equal to the archive's). The file of exactly the
// piece's name is written over; nothing else on the floppy is touched. The
// piece is flushed onto the floppy and, while ReadBackAfterWrite holds,
// read back from it and compared before the call returns; a piece that
// could not be written whole, or that reads back otherwise, is removed and
// the floppy asked for again. Every piece of a set carries `setLength` as
// its total length (-1: the archive's length on entry). Returns
// kPieceWritten with `offset` advanced by the slice written; kPieceGivenUp
// (cancelled, archive unreadable, or a piece name too long for its buffer)
// with `offset` unchanged; kPieceSourceChanged, without a prompt, when the
// archive's length is found to differ from `setLength` before or after a
// piece is written (a piece written meanwhile stays on the floppy).
// With `recoveryCount` above 0 the set gets that many recovery floppies:
// each piece leaves free the room a recovery file needs beyond the longest
// piece (recovery::RecoveryRoomFor), and `reserved`, when given, is set to
// that room when it made the piece's slice shorter (0 otherwise).
// With `available` at 0 or more, the archive file holds only the first
// `available` bytes of the set's `setLength` (a replacement compresses no
// further than it needs): its length is checked against `available`, and
// a piece whose slice would reach past them, or a floppy holding other
// pieces of the set's name (which only the whole archive can tell apart),
// gives kPieceNeedsMore, without a prompt, before anything is printed,
// written or removed.
PieceResult WriteSpanPiece(int archive, const char* targetName, int diskNumber, int pieceNumber, int32_t& offset,
                           int64_t setLength = -1, int recoveryCount = 0, int64_t* reserved = nullptr,
                           int64_t available = -1);

// The red line of a source that changed while it was being written.
void ReportSourceChanged(const std::string& source);

// Copies `count` bytes between two open files from their current positions,
// in chunks of at most kCopyChunk bytes through one buffer obtained for the
// call. kCopyDone when all were copied; kCopyReadFailed when a read failed,
// the source ended early, or the buffer could not be obtained (after
// "erreur reservation buffer\n"); kCopyWriteFailed when a write stored
// nothing (a write that stores part of its bytes is followed by one for the
// rest; errno then tells why, for instance a full disk). When the destination's current position is given,
// the first chunk is cut short so that every later write starts at a
// multiple of kCopyChunk in the destination (a piece's slice starts 8 bytes
// in, behind its header; unaligned writes cost the file system dearly).
CopyResult CopyBlock(int source, int destination, int64_t count, int64_t destinationPosition = -1);

// Reads the 8-byte span header at the file's current position: the total
// length, then the slice offset. False when either read is short.
bool ReadSpanHeader(int fd, int64_t& total, int64_t& offset);

// True when the `length` bytes at the current position of the open piece
// are the bytes of the open archive (of `total` bytes) from `offset` on,
// all of them inside it. Both files' positions move.
bool SliceMatches(int piece, int archive, int64_t offset, int64_t length, int64_t total);

// How a piece's header stands to the pieces read before it. `setTotal` is
// the total length that the first piece gave (-1 for the first piece
// itself), `covered` the number of bytes of the archive, from its start,
// that the earlier pieces gave (0 before the first one); `total` and
// `offset` are the piece's own header. kJoins: the slice starts at or
// before `covered` (an overlap is the same bytes written again); kGap: it
// starts after it, so some bytes of the archive are on no piece read;
// kOtherArchive: the piece gives another total length, it belongs to
// another archive.
enum class SpanJoin { kJoins, kGap, kOtherArchive };
SpanJoin JoinOfPiece(int64_t setTotal, int64_t covered, int64_t total, int64_t offset);

// Ends the console line when it was left open (a flow ended by Cancel or by
// a failure that printed no line of its own): `word` and a line feed.
void CloseOpenLine(const char* word);

// The floppy prompts: true for OK, false for Cancel.
bool AskForDisk(int diskNumber, const char* reason);
bool AskForPiece(const char* pieceName, const char* reason);

// True when `text` fits a kSpanNameSize buffer; otherwise prints the refusal
// line for that path (saying that nothing is written) and returns false.
bool FitsNameBuffer(const std::string& text);

// The name of the last piece that an archive of `archiveLength` bytes can
// need, on floppies that each take at least kMinPieceRoom bytes.
std::string LongestSpanPieceName(const std::string& targetName, int64_t archiveLength);

// The most bytes the gzip stream of an input of `inputLength` bytes can
// take (deflate's worst case on data that does not compress, with the gzip
// header and trailer).
int64_t GzipStreamBound(int64_t inputLength);

// Whole names and piece names on drive A: are recognised in any letter case:
// true when `text` ends with `tail` (given in lower case) without regard to case.
bool EndsWithNoCase(const std::string& text, const char* tail);

// The text with its letters A to Z in lower case (names on a floppy are the
// same file whatever their case).
std::string LowerCase(std::string text);

// The part of a path after its last "\", else after its last "/", else the
// whole path.
std::string FileNameOf(const std::string& path);

// Target name and source of one dropped file, compressing it into the work
// archive unless it is already ".gz" (without regard to case). False when
// the compression failed or the target name is too long (reported). With
// `compress` false the line is begun the same ("Compression " and all) but
// nothing is compressed: the caller compresses into the work archive.
bool PrepareArchive(const std::string& path, const char* workArchive, std::string& targetName, std::string& source,
                    bool compress = true);

// Writes one archive as span pieces, asking for each next floppy. True
// (done): written, or the source cannot be opened; false (stop): the user
// cancelled, the archive cannot be read, or it changed while it was being
// written (reported in red, and never "ok"). `written`, when given, tells
// whether the whole archive went onto the floppies.
bool WriteSpannedArchive(const std::string& source, const std::string& targetName, int& diskNumber,
                         bool* written = nullptr);

// Reads the series whose first piece is `firstPiece` (a name ending in
// ".gz.1") into the work archive and decompresses it into `destination`.
// True when the file was restored (its line ended in "ok"). Whatever ends a
// reading otherwise says so on the console, naming the floppy at fault.
bool ReadSpannedArchive(const std::string& firstPiece, const char* destination, const char* workArchive);

// The file that the series whose first piece is `firstPiece` restores into
// `destination`: the folder, "\", the base name without its "a:\" and its ".gz".
std::string SeriesDestination(const std::string& firstPiece, const char* destination);

// Rewrites the piece of one defective floppy from the dropped file.
void ReplaceDefectiveDisk(const std::string& droppedPath, const char* workArchive);
