// Reading a series of span pieces back into the work archive, then decompressing it into the destination folder.
#include "span/reader.h"

#include <cerrno>
#include <cstring>

#include "compress/compress.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/driveproblem.h"
#include "platform/file.h"
#include "span/floppy.h"
#include "span/header.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/piece.h"
#include "span/prompts.h"
#include "span/recovery_span.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;

namespace span {

std::string SeriesDestination(const std::string& firstPiece, const char* destination) {
  const std::string base = firstPiece.size() >= 2 ? firstPiece.substr(0, firstPiece.size() - 2) : firstPiece;
  // The base name without its floppy root ("a:\") and without ".gz".
  std::string middle = base.size() > kFloppyRootLength + kGzSuffixLength
                           ? base.substr(kFloppyRootLength, base.size() - kFloppyRootLength - kGzSuffixLength)
                           : std::string();
  return std::string(destination) + "\\" + middle;
}

// The folder of the work archive: what is named when it cannot take the archive.
static std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

bool ReadSpannedArchive(const std::string& firstPiece, const char* destination, const char* workArchive) {
  if (!FitsNameBuffer(firstPiece) || firstPiece.size() < 2) return false;
  const std::string base = firstPiece.substr(0, firstPiece.size() - 2);
  ConsoleOut.Print(texts::kSpanReading, base.c_str());
  if (!FitsNameBuffer(workArchive)) return false;
  kv::FileHandle work(kv::FileCreate(workArchive));
  if (!work.IsOpen()) {
    ConsoleOut.Print(texts::kReadNoTempFile);
    return false;
  }
  int pieceNumber = 1;
  int64_t setTotal = -1, covered = 0, longest = 0;
  // The piece read last, and whether it looked cut short: a piece that is
  // not the last one fills its floppy.
  std::string previous;
  int64_t previousEnd = 0;
  bool previousShort = false;
  // A cancel while the next piece is asked for, after a piece that looked
  // cut short, names that piece.
  auto cancelled = [&] {
    if (previousShort) {
      ConsoleOut.PrintColor(kColorRed, texts::kReadPieceCutShort, previous.c_str(), pieceNumber - 1,
                            static_cast<long long>(previousEnd), static_cast<long long>(setTotal));
    } else {
      CloseOpenLine(texts::kSpanCancelled);
    }
    return false;
  };
  // A piece confirmed lost: the rest of the set comes with its recovery
  // floppies, if it has them.
  bool recovered = false;
  auto lost = [&](int number) {
    work.Close();
    recovered = ReadRestWithRecovery(base, workArchive, number, setTotal);
    return recovered;
  };
  // The name of the piece read now, made once for each piece.
  std::string name = SpanPieceName(base, pieceNumber);
  if (!FitsNameBuffer(name)) return false;
  for (;;) {
    ConsoleOut.Print(texts::kSpanPieceNumber, pieceNumber);
    kv::FileHandle piece(kv::FileOpenRead(name.c_str()));
    if (!piece.IsOpen()) {
      if (AskForPiece(name.c_str(), kv::DriveProblemReasonOr(texts::kReasonFileNotFound))) continue;
      if (ConfirmFloppyLost(name, pieceNumber, texts::kReadWhyNotFound)) {
        if (lost(pieceNumber)) break;
        return false;
      }
      return cancelled();
    }
    SpanHeader header;
    const bool headerRead = ReadSpanHeader(piece.Get(), header) == HeaderRead::kRead;
    const int64_t total = header.total, offset = header.offset, slice = header.slice;
    // A header that no writer can have made (negative numbers, a slice that
    // starts or ends outside its own archive) is refused like an unreadable
    // one: nothing is copied outside the archive's range.
    if (!headerRead || !InsideItsArchive(header)) {
      piece.Close();
      if (ConfirmFloppyLost(name, pieceNumber, texts::kReadWhyUnreadable)) {
        if (lost(pieceNumber)) break;
        return false;
      }
      ConsoleOut.Print(texts::kReadCannotReadFile, name.c_str());
      return false;
    }
    // Every byte of the archive must come from some piece: a slice that
    // starts behind what the pieces before it gave leaves a hole, which
    // would otherwise be read as zeros. The piece before it is the short one.
    switch (JoinOfPiece(setTotal, covered, total, offset)) {
      case SpanJoin::kJoins:
        break;
      case SpanJoin::kGap:
        piece.Close();
        // The piece that does not reach this one is damaged (or this one,
        // when it is the first): with recovery floppies it is rebuilt.
        if (ConfirmFloppyLost(pieceNumber == 1 ? name : previous, pieceNumber == 1 ? 1 : pieceNumber - 1,
                              pieceNumber == 1 ? texts::kReadWhyNotAtStart : texts::kReadWhyIncomplete)) {
          if (!lost(pieceNumber == 1 ? 1 : pieceNumber - 1)) return false;
          break;
        }
        if (pieceNumber == 1) {
          ConsoleOut.PrintColor(kColorRed, texts::kReadFirstPieceNotAtStart, name.c_str(),
                                static_cast<long long>(offset));
          return false;
        }
        ConsoleOut.PrintColor(kColorRed, texts::kReadPieceGap, previous.c_str(), pieceNumber - 1,
                              static_cast<long long>(covered), name.c_str(), pieceNumber,
                              static_cast<long long>(offset));
        return false;
      case SpanJoin::kOtherArchive:
        piece.Close();
        if (ConfirmFloppyLost(name, pieceNumber, texts::kReadWhyOtherArchive)) {
          if (!lost(pieceNumber)) return false;
          break;
        }
        ConsoleOut.PrintColor(kColorRed, texts::kReadOtherArchive, name.c_str(), pieceNumber,
                              static_cast<long long>(total), static_cast<long long>(setTotal));
        return false;
    }
    if (recovered) break;
    int copied = kCopyWriteFailed;
    ProgressOut.Continue(total, texts::kReadProgress);
    ProgressOut.Set(offset);
    errno = 0;
    if (kv::FileSeek(work.Get(), offset) == offset) copied = CopyBlock(piece.Get(), work.Get(), slice, offset);
    int cause = errno;
    piece.Close();
    if (copied == kCopyReadFailed) {
      // The same floppy again, or another copy of it.
      if (AskForPiece(name.c_str(), texts::kReasonReadError)) continue;
      if (ConfirmFloppyLost(name, pieceNumber, texts::kReadWhyUnreadable)) {
        if (lost(pieceNumber)) break;
        return false;
      }
      ConsoleOut.PrintColor(kColorRed, texts::kReadErrorOnPiece, name.c_str(), pieceNumber);
      return false;
    }
    if (copied == kCopyWriteFailed) {
      // The floppy is not at fault: the temporary folder is. The archive
      // begun there goes, to leave the folder its room.
      work.Close();
      kv::RemoveFile(workArchive);
      std::string folder = FolderOf(workArchive);
      if (cause == ENOSPC)
        ConsoleOut.PrintColor(kColorRed, texts::kReadTempFolderFull, folder.c_str());
      else
        ConsoleOut.PrintColor(kColorRed, texts::kReadTempFolderError, folder.c_str(), std::strerror(cause));
      return false;
    }
    setTotal = total;
    if (offset + slice > covered) covered = offset + slice;
    if (covered >= total) break;
    previous = name;
    previousEnd = offset + slice;
    // A piece shorter than one before it, on a floppy that still has room,
    // was very likely cut: a piece that is not the last fills its floppy.
    previousShort = slice < longest && FloppyFreeSpace() >= kMinPieceRoom;
    if (slice > longest) longest = slice;
    ++pieceNumber;
    name = SpanPieceName(base, pieceNumber);
    if (!FitsNameBuffer(name)) return false;
    std::string reason = texts::kReasonNextFile;
    if (previousShort) reason = FormatText(texts::kReadLooksIncomplete, previous.c_str(), pieceNumber - 1);
    if (!AskForPiece(name.c_str(), reason.c_str())) {
      // After a piece that looks cut short, that piece is the one at fault.
      const int suspect = previousShort ? pieceNumber - 1 : pieceNumber;
      if (ConfirmFloppyLost(previousShort ? previous : name, suspect,
                            previousShort ? texts::kReadWhyLooksIncomplete : texts::kReadWhyNotFound)) {
        if (!previousShort) ConsoleOut.Print(texts::kSpanPieceNumber, pieceNumber);
        if (lost(suspect)) break;
        return false;
      }
      return cancelled();
    }
  }
  work.Close();
  std::string target = SeriesDestination(firstPiece, destination);
  if (!FitsNameBuffer(target)) return false;
  ConsoleOut.Print(texts::kSpanDecompression);
  if (!DecompressFile("gzip", workArchive, target.c_str(), nullptr)) {
    // A damaged piece shows here at the latest: with the set's recovery
    // floppies its slice is found by its CRC-32 and rebuilt. Not after a
    // rebuild, which checked every slice already.
    if (recovered || !RepairWithRecovery(base, workArchive)) return false;
    ConsoleOut.Print(texts::kSpanDecompression);
    if (!DecompressFile("gzip", workArchive, target.c_str(), nullptr)) return false;
  }
  ConsoleOut.Print(texts::kSpanOk);
  return true;
}

}  // namespace span
