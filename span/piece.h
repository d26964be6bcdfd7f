// Span pieces on drive A:: the piece writer with its retry loop, the block copy, and a slice compared with its archive.
#pragma once
#include <cstdint>
#include <string>

namespace span {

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

// True when the `length` bytes at the current position of the open piece
// are the bytes of the open archive (of `total` bytes) from `offset` on,
// all of them inside it. Both files' positions move.
bool SliceMatches(int piece, int archive, int64_t offset, int64_t length, int64_t total);

}  // namespace span
