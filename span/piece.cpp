// Span pieces on drive A:: the piece writer with its retry loop, its read-back, the block copy and the slice compare.
#include "span/piece.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/progress.h"
#include "platform/driveproblem.h"
#include "platform/file.h"
#include "platform/medium.h"
#include "recovery/format.h"
#include "span/floppy.h"
#include "span/header.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/options.h"
#include "span/prompts.h"
#include "texts/span.h"

using namespace console;

namespace span {

void ReportSourceChanged(const std::string& source) {
  ConsoleOut.PrintColor(kColorRed, texts::kSourceChangedWhileWriting, source.c_str());
}

CopyResult CopyBlock(int source, int destination, int64_t count, int64_t destinationPosition) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]);
  if (!buffer) {
    ConsoleOut.Print(texts::kSpanBufferFailed);
    return kCopyReadFailed;  // nothing was copied: never a success
  }
  int64_t first = destinationPosition >= 0 ? kCopyChunk - destinationPosition % kCopyChunk : kCopyChunk;
  while (count > 0) {
    int64_t want = count < first ? count : first;
    first = kCopyChunk;
    unsigned chunk = static_cast<unsigned>(want);
    int got = kv::FileRead(source, buffer.get(), chunk);
    // A source that ends before the count would otherwise loop for ever.
    if (got <= 0) return kCopyReadFailed;
    // A write may store part of what it was given: the rest is written
    // again, and only a write that stores nothing fails (errno then says
    // why, for instance a full disk).
    for (int put = 0; put < got;) {
      int n = kv::FileWrite(destination, buffer.get() + put, static_cast<unsigned>(got - put));
      if (n <= 0) return kCopyWriteFailed;
      put += n;
    }
    count -= got;
    ProgressOut.Add(got);
  }
  return kCopyDone;
}

// ---- Older files of the piece's name on the floppy

namespace {

// A file of the root of drive A: that bears the set's name: the whole
// archive's name (piece 0) or a piece name (the name, ".", a number as the
// writer writes it, without leading zeros), in any letter case.
struct SameNameFile {
  std::string name;  // as found on the floppy, without "a:\"
  int piece;         // 0 for the whole archive's name
  int64_t length;
  bool ofThisSet;  // another piece of the set being written (PieceOfThisSet)
};

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && EndsWithNoCase(a, LowerCase(b).c_str());
}

// True when the open suffixed piece is a piece of this very set: its header
// gives the archive's length and its slice is the archive's bytes at its
// offset (a piece written earlier in this operation, on a floppy put in
// again, or an older copy of the same bytes).
bool PieceOfThisSet(int piece, int archive, int64_t total) {
  SpanHeader header;
  if (ReadSpanHeader(piece, header) != HeaderRead::kRead || header.total != total) return false;
  return SliceMatches(piece, archive, header.offset, header.slice, total);
}

// The files of the set's name on the floppy in drive A:; `base` is the
// target name without its "a:\". Folders are no files and never listed.
// Each is opened once: for its length and, when it is another piece than
// `pieceNumber`, to tell whether it is a piece of this set.
std::vector<SameNameFile> SameNameFiles(const std::string& base, int pieceNumber, int archive, int64_t total) {
  std::vector<SameNameFile> found;
  std::vector<std::string> names;
  if (!FloppyFiles(names)) return found;
  for (const std::string& name : names) {
    int piece = -1;
    if (SameNoCase(name, base)) {
      piece = 0;
    } else if (name.size() > base.size() + 1 && SameNoCase(name.substr(0, base.size()), base) &&
               name[base.size()] == '.') {
      std::string digits = name.substr(base.size() + 1);
      bool number = digits.size() <= 9 && digits[0] >= '1' && digits[0] <= '9';
      for (char c : digits) number = number && c >= '0' && c <= '9';
      if (number) piece = std::atoi(digits.c_str());
    }
    if (piece < 0) continue;
    kv::FileHandle f(kv::FileOpenRead(("a:\\" + name).c_str()));
    int64_t length = f.IsOpen() ? kv::FileLength(f.Get()) : -1;
    if (length < 0) continue;
    const bool ofThisSet = piece > 0 && piece != pieceNumber && PieceOfThisSet(f.Get(), archive, total);
    found.push_back(SameNameFile{name, piece, length, ofThisSet});
  }
  return found;
}

// ---- Reading a piece back from the floppy

enum class ReadBack { kSame, kDiffers, kUnreadable };

// Compares the piece `name` as the floppy holds it (read past the cache)
// with what was written: the header when `suffixed`, then `slice` bytes of
// the archive from `offset`.
ReadBack ReadPieceBack(const std::string& name, int archive, int64_t total, int64_t offset, int64_t slice,
                       bool suffixed, int diskNumber) {
  kv::MediumReader medium;
  if (!medium.Open(name.c_str())) return ReadBack::kUnreadable;
  if (kv::FileSeek(archive, offset) != offset) return ReadBack::kUnreadable;
  std::unique_ptr<char[]> expected(new (std::nothrow) char[kv::MediumReader::kBlock]);
  if (!expected) return ReadBack::kUnreadable;
  unsigned char header[kSpanHeaderSize];
  EncodeSpanHeader(total, offset, header);
  int64_t headerLeft = suffixed ? kSpanHeaderSize : 0, sliceLeft = slice;
  ProgressOut.Begin(slice + headerLeft, texts::kProgressDiskReread, diskNumber);
  for (;;) {
    const char* data = nullptr;
    int got = medium.Read(data);
    if (got < 0) return ReadBack::kUnreadable;
    if (got == 0) return headerLeft == 0 && sliceLeft == 0 ? ReadBack::kSame : ReadBack::kDiffers;
    // What was written at the same place of the piece.
    int filled = 0;
    while (filled < got && headerLeft > 0) {
      expected[static_cast<size_t>(filled++)] = static_cast<char>(header[kSpanHeaderSize - headerLeft]);
      --headerLeft;
    }
    while (filled < got && sliceLeft > 0) {
      unsigned want = static_cast<unsigned>(got - filled);
      if (want > sliceLeft) want = static_cast<unsigned>(sliceLeft);
      int n = kv::FileRead(archive, expected.get() + filled, want);
      if (n <= 0) return ReadBack::kUnreadable;
      filled += n;
      sliceLeft -= n;
    }
    if (filled < got || std::memcmp(expected.get(), data, static_cast<size_t>(got)) != 0) return ReadBack::kDiffers;
    ProgressOut.Add(got);
  }
}

}  // namespace

bool SliceMatches(int piece, int archive, int64_t offset, int64_t length, int64_t total) {
  if (offset < 0 || length < 0 || offset + length > total || kv::FileSeek(archive, offset) != offset) return false;
  std::unique_ptr<char[]> a(new (std::nothrow) char[kCopyChunk]), b(new (std::nothrow) char[kCopyChunk]);
  if (!a || !b) return false;
  while (length > 0) {
    unsigned want = static_cast<unsigned>(length < kCopyChunk ? length : kCopyChunk);
    if (kv::FileRead(piece, a.get(), want) != static_cast<int>(want) ||
        kv::FileRead(archive, b.get(), want) != static_cast<int>(want) || std::memcmp(a.get(), b.get(), want) != 0)
      return false;
    length -= want;
  }
  return true;
}

// Removes a piece the writer itself left incomplete under its real name;
// where that cannot be done (the floppy is gone), says which floppy holds it.
static void RemovePartialPiece(const std::string& name, int diskNumber) {
  if (kv::RemoveFile(name.c_str())) return;
  // Not there on a floppy still in the drive: nothing was left.
  if (!kv::PathExists(name.c_str()) && FloppyFreeSpace() >= 0) return;
  ConsoleOut.PrintColor(kColorRed, texts::kPartialPieceLeft, diskNumber, name.c_str());
}

PieceResult WriteSpanPiece(int archive, const char* targetName, int diskNumber, int pieceNumber, int32_t& offset,
                           int64_t setLength, int recoveryCount, int64_t* reserved, int64_t available) {
  if (reserved) *reserved = 0;
  const int64_t total = setLength >= 0 ? setLength : kv::FileLength(archive);
  if (total < 0 || total > kMaxArchiveLength || offset < 0 || offset > total) {
    ConsoleOut.Print(texts::kSpanReadFailed);
    return kPieceGivenUp;
  }
  // What the archive file holds: the whole archive, or its first bytes.
  const bool partial = available >= 0 && available < total;
  const int64_t present = partial ? available : total;
  const std::string target = targetName;
  const std::string base = NameOnFloppy(target);
  for (;;) {
    // The archive is checked at every attempt: a prompt is a moment at
    // which the file can change, and a piece must never carry another
    // length than the pieces before it.
    if (kv::FileLength(archive) != present) return kPieceSourceChanged;
    const char* reason = nullptr;
    int64_t free = FloppyFreeSpace();
    if (free < 0) {
      reason = kv::DriveProblemReasonOr(texts::kReasonDiskAccessProblem);
    } else {
      // The other files of the set's name on this floppy are pieces of an
      // older set, which a later read would take for this one's: they go,
      // and their room is the new piece's. Pieces of this very set (a
      // floppy put in again) stay. Nothing else on the floppy is touched.
      std::vector<SameNameFile> same = SameNameFiles(base, pieceNumber, archive, total);
      int64_t older = 0;
      for (const SameNameFile& file : same) {
        // Pieces of the name are told apart by the whole archive only.
        if (partial && file.piece > 0 && file.piece != pieceNumber) return kPieceNeedsMore;
        if (!file.ofThisSet) older += file.length;
      }
      // Piece 1 is whole when the floppy holds the whole archive, counting
      // the room of the older files of the set's name.
      // With recovery floppies, a set of one piece is whole only when its
      // recovery file (header and the whole archive) fits on such a floppy.
      const int64_t wholeReserve = recoveryCount > 0 ? static_cast<int64_t>(recovery::HeaderSize(1, recoveryCount)) : 0;
      bool suffixed = pieceNumber != 1 ||
                      (free + older > kMaxArchiveLength ? kMaxArchiveLength : free + older) - wholeReserve < total;
      std::string name = suffixed ? SpanPieceName(target, pieceNumber) : target;
      if (name.size() >= static_cast<size_t>(kSpanNameSize)) {
        // Reached only by a name the caller did not check: earlier pieces
        // of the set may already be on their floppies.
        ConsoleOut.PrintColor(kColorRed, texts::kPathTooLongPieceNotWritten, kSpanNameSize - 1, name.c_str());
        return kPieceGivenUp;
      }
      const std::string own = NameOnFloppy(name);
      int64_t room = free + older;
      if (room > kMaxArchiveLength) room = kMaxArchiveLength;
      if (partial && room >= kMinPieceRoom) {
        // The slice this floppy takes, as below: within what the file holds?
        int64_t reserve = 0;
        if (recoveryCount > 0)
          reserve = suffixed ? recovery::RecoveryRoomFor(total, room, recoveryCount) : wholeReserve;
        int64_t slice = room - (suffixed ? 8 + (reserve > 0 ? reserve : 0) : 0);
        if (slice > total - offset) slice = total - offset;
        if (offset + slice > present) return kPieceNeedsMore;
      }
      if (room < kMinPieceRoom) {
        reason = texts::kReasonDiskTooSmall;
      } else {
        for (size_t i = 0; i < same.size() && !reason; ++i) {
          // The file of exactly the piece's name is written over.
          if (same[i].ofThisSet || same[i].name == own) continue;
          std::string path = "a:\\" + same[i].name;
          if (kv::RemoveFile(path.c_str()))
            ConsoleOut.Print(texts::kOldPieceErased, path.c_str());
          else
            reason = texts::kReasonCannotEraseOldPiece;
        }
      }
      int64_t reserve = 0;
      if (!reason && recoveryCount > 0) {
        reserve = suffixed ? recovery::RecoveryRoomFor(total, room, recoveryCount) : wholeReserve;
        // A floppy so small that the set would need more pieces than
        // recovery floppies can cover.
        if (reserve < 0 || (suffixed && room - 8 - reserve < 1)) reason = texts::kReasonDiskTooSmall;
      }
      if (!reason) {
        if (suffixed) {
          room -= 8;
          ConsoleOut.Print(texts::kSpanPieceNumber, pieceNumber);
        }
        if (suffixed) {
          room -= reserve;
          if (reserved && total - offset > room) *reserved = reserve;
        }
        kv::FileHandle piece(kv::FileCreate(name.c_str()));
        if (!piece.IsOpen()) {
          reason = kv::DriveProblemReasonOr(texts::kReasonCannotCreateFile);
        } else {
          int64_t slice = total - offset;
          if (slice > room) slice = room;
          // Every suffixed piece carries the header, even in the one case where
          // its slice would be the whole archive (a replacement after an
          // empty piece): a suffixed piece without one would be misread.
          int copied = kCopyWriteFailed;
          bool headerWritten = !suffixed || WriteSpanHeader(piece.Get(), total, offset);
          if (headerWritten) {
            copied = kCopyReadFailed;
            ProgressOut.Begin(slice, texts::kProgressDiskWrite, diskNumber);
            if (kv::FileSeek(archive, offset) == offset)
              copied = CopyBlock(archive, piece.Get(), slice, suffixed ? 8 : 0);
            // The piece is on the floppy before anything else is asked:
            // what the system still holds goes to the medium, and a close
            // that fails is a piece that was not written.
            if (copied == kCopyDone && !kv::FileFlush(piece.Get())) copied = kCopyWriteFailed;
          }
          if (kv::FileClose(piece.Release()) != 0 && copied == kCopyDone) copied = kCopyWriteFailed;
          // A read that came up short, or a piece copied while the file
          // grew, belongs to no set.
          if (kv::FileLength(archive) != present) return kPieceSourceChanged;
          if (copied == kCopyReadFailed) {
            RemovePartialPiece(name, diskNumber);
            ConsoleOut.Print(texts::kSpanReadFailed);
            return kPieceGivenUp;
          }
          if (copied == kCopyDone && ReadBackAfterWrite()) {
            // Read back from the floppy itself: a floppy that took the
            // bytes without keeping them (pulled out early, a bad spot)
            // is found now, while the piece can still be written again.
            switch (ReadPieceBack(name, archive, total, offset, slice, suffixed, diskNumber)) {
              case ReadBack::kSame:
                break;
              case ReadBack::kDiffers:
                reason = texts::kReasonRereadDiffers;
                break;
              case ReadBack::kUnreadable:
                reason = texts::kReasonRereadFailed;
                break;
            }
            if (kv::FileLength(archive) != present) return kPieceSourceChanged;
          } else if (copied != kCopyDone) {
            reason = headerWritten ? texts::kReasonWriteErrorAfterHeader : texts::kReasonWriteError;
          }
          if (!reason) {
            offset = static_cast<int32_t>(offset + slice);
            return kPieceWritten;
          }
          // No piece of the real name is left incomplete on a floppy.
          RemovePartialPiece(name, diskNumber);
        }
      }
    }
    if (!AskForDisk(diskNumber, reason)) return kPieceGivenUp;
  }
}

}  // namespace span
