// Rewriting the piece of one defective floppy from the source file, found from the piece before it.
#include "span/replace.h"

#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/filedate.h"
#include "platform/msgbox.h"
#include "span/header.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/options.h"
#include "span/piece.h"
#include "span/prepare.h"
#include "span/prompts.h"
#include "texts/read.h"
#include "texts/span.h"

static void ErrorBox(const char* text) {
  kv::ShowMessageBox(text, texts::kReplaceErrorCaption, kv::kMbIconError | kv::kMbOk);
}

using namespace codec;
using namespace console;

namespace span {

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive);

// Whatever ends the replacement (a Cancel, a piece not found, a floppy that
// cannot be written), the console line it opened is closed.
void ReplaceDefectiveDisk(const std::string& droppedPath, const char* workArchive) {
  ReplaceOneDisk(droppedPath, workArchive);
  CloseOpenLine(texts::kSpanCancelled);
}

// What the preceding floppy holds of the set: the piece whose header and
// bytes are the fresh archive's. A floppy re-used week after week can hold
// older pieces of the same name beside it; the one that matches is the
// preceding piece, and the one that reaches furthest when several do.
enum class Preceding { kFound, kNone, kUnopenable, kUnreadable, kOtherBytes };

// With `total` at -1 the archive file holds only the first `made` bytes of
// the fresh archive, which goes on past them: a piece matches when its
// slice lies within them and its total length reaches past them; the set's
// length is then the matching piece's own, given in `setTotal`.
static Preceding FindPrecedingPiece(const std::string& pattern, int archive, int64_t total, int64_t made,
                                    int& pieceNumber, int64_t& end, int64_t& slice, int64_t& setTotal,
                                    std::string& pieceName) {
  std::vector<std::string> names;
  kv::FindAllMatches(pattern.c_str(), kv::kAttrAnyEntry, names);
  Preceding result = Preceding::kNone;
  auto worse = [&](Preceding seen) {
    // What the box says when nothing matches: the most telling failure.
    if (result != Preceding::kFound && static_cast<int>(seen) > static_cast<int>(result)) result = seen;
  };
  for (const std::string& found : names) {
    int number = 0;
    // A name such as lettre.txt.gz.bak carries no piece number: it is not
    // the piece that was asked for. ".GZ." is a piece name as well.
    if (!SpanPieceNumber(found, number)) continue;
    std::string path = "a:\\" + found;
    if (!FitsNameBuffer(path)) continue;
    kv::FileHandle piece(kv::FileOpenRead(path.c_str()));
    if (!piece.IsOpen()) {
      worse(Preceding::kUnopenable);
      continue;
    }
    SpanHeader header;
    const bool headerRead = ReadSpanHeader(piece.Get(), header) == HeaderRead::kRead;
    const int64_t pieceTotal = header.total, offset = header.offset, pieceSlice = header.slice;
    // Numbers that no writer can have stored are as unreadable as a short header.
    if (!headerRead || pieceTotal < 0 || offset < 0 || pieceSlice < 0) {
      worse(Preceding::kUnreadable);
      continue;
    }
    bool sameTotal = total >= 0 ? pieceTotal == total : pieceTotal > made;
    if (!sameTotal || !SliceMatches(piece.Get(), archive, offset, pieceSlice, total >= 0 ? total : made)) {
      worse(Preceding::kOtherBytes);
      continue;
    }
    if (result == Preceding::kFound && offset + pieceSlice <= end) continue;
    result = Preceding::kFound;
    pieceNumber = number + 1;
    end = offset + pieceSlice;
    slice = pieceSlice;
    setTotal = pieceTotal;
    pieceName = path;
  }
  return result;
}

// How far the fresh archive must go to tell the preceding piece among the
// pieces the floppy holds (`pattern`), and to give the lost piece after it,
// taken to carry as much as its neighbour: the end of the furthest slice
// and as many bytes again. 0 when no piece gives a usable header (nothing
// to compare: the whole archive is made, and the search says why).
static int64_t PrefixWanted(const std::string& pattern) {
  std::vector<std::string> names;
  kv::FindAllMatches(pattern.c_str(), kv::kAttrAnyEntry, names);
  int64_t wanted = 0;
  for (const std::string& found : names) {
    int number = 0;
    std::string path = "a:\\" + found;
    if (!SpanPieceNumber(found, number) || !FitsNameBuffer(path)) continue;
    kv::FileHandle piece(kv::FileOpenRead(path.c_str()));
    SpanHeader header;
    if (!piece.IsOpen() || ReadSpanHeader(piece.Get(), header) != HeaderRead::kRead) continue;
    if (header.total < 0 || header.offset < 0 || header.slice < 0) continue;
    int64_t reach = header.offset + 2 * header.slice + kSpanHeaderSize;
    if (reach > wanted) wanted = reach;
  }
  return wanted > kMaxArchiveLength ? kMaxArchiveLength : wanted;
}

// True when the source was last written before the piece: the set was
// written after the source's last change, and the part of the fresh
// archive past the preceding piece need not be made to compare lengths.
static bool WrittenBefore(const std::string& source, const std::string& piece) {
  uint32_t sourceDate = 0, pieceDate = 0;
  return kv::GetFileDosDateTime(source.c_str(), sourceDate) && kv::GetFileDosDateTime(piece.c_str(), pieceDate) &&
         sourceDate < pieceDate;
}

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive) {
  // A file to compress is compressed once the questions are answered, and,
  // for a floppy after the first, only as far as the piece needs.
  const bool compress = !EndsWithNoCase(droppedPath, ".gz");
  std::string targetName, source;
  if (!PrepareArchive(droppedPath, workArchive, targetName, source, false)) return;
  if (compress) {
    // A source that cannot be read fails its compression before any question, as it always did.
    kv::FileHandle readable(kv::FileOpenRead(droppedPath.c_str()));
    if (!readable.IsOpen()) {
      CompressFile("gzip", droppedPath.c_str(), workArchive, nullptr);
      return;
    }
  }
  int answer = kv::ShowMessageBox(texts::kReplaceFirstQuestion, texts::kReplaceCaption,
                                  kv::kMbIconQuestion | kv::kMbYesNoCancel);
  if (answer != kv::kIdYes && answer != kv::kIdNo) return;
  if (answer == kv::kIdNo && kv::ShowMessageBox(texts::kReplaceInsertPrevious, texts::kReplaceInsertCaption,
                                                kv::kMbIconInformation | kv::kMbOkCancel) != kv::kIdOk)
    return;
  int pieceNumber = 1;
  int64_t offset = 0;
  int64_t previousSlice = -1;  // bytes the preceding floppy's piece carries
  std::string pattern = targetName + ".*";
  if (answer == kv::kIdNo && !FitsNameBuffer(pattern)) return;
  // The first floppy's header holds the archive's length: all of it is
  // made. After the first, the preceding piece tells how far to go.
  int64_t wanted = answer == kv::kIdNo && compress ? PrefixWanted(pattern) : 0;
  bool whole = true;
  if (compress &&
      !CompressFilePrefix("gzip", droppedPath.c_str(), workArchive, nullptr, wanted > 0 ? wanted : -1, whole))
    return;
  // The fresh archive is what the preceding piece is recognised by.
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ErrorBox(texts::kReplaceCannotOpenTemp);
    return;
  }
  int64_t made = kv::FileLength(archive.Get());
  int64_t total = made;
  // Makes the whole archive, when only its start was made.
  auto makeWhole = [&]() {
    archive.Close();
    if (!CompressFilePrefix("gzip", droppedPath.c_str(), workArchive, nullptr, -1, whole)) return false;
    archive.Reset(kv::FileOpenRead(source.c_str()));
    if (!archive.IsOpen()) {
      ErrorBox(texts::kReplaceCannotOpenTemp);
      return false;
    }
    made = kv::FileLength(archive.Get());
    return true;
  };
  if (answer == kv::kIdNo) {
    std::string pieceName;
    int64_t setTotal = -1;
    Preceding found = FindPrecedingPiece(pattern, archive.Get(), whole ? total : -1, made, pieceNumber, offset,
                                         previousSlice, setTotal, pieceName);
    // A source written since the set may differ past the preceding piece:
    // only the whole fresh archive's length can tell, as when nothing of
    // the start matched (the box then says why with the whole archive).
    if (!whole && (found != Preceding::kFound || !WrittenBefore(droppedPath, pieceName))) {
      if (!makeWhole()) return;
      total = made;
      found = FindPrecedingPiece(pattern, archive.Get(), total, made, pieceNumber, offset, previousSlice, setTotal,
                                 pieceName);
    }
    switch (found) {
      case Preceding::kFound:
        break;
      case Preceding::kNone:
        ErrorBox(texts::kReasonFileNotFound);
        return;
      case Preceding::kUnopenable:
        ErrorBox(texts::kReplaceCannotOpenPiece);
        return;
      case Preceding::kUnreadable:
        ErrorBox(texts::kReplaceCannotReadPiece);
        return;
      case Preceding::kOtherBytes:
        // Never a piece written after one of another version: the set
        // would not read, whatever the console said.
        ErrorBox(texts::kReplaceOtherSeries);
        return;
    }
    total = setTotal;
  } else if (!whole) {
    if (!makeWhole()) return;
    total = made;
  }
  if (offset >= total) {
    ErrorBox(texts::kReplaceNoNextFloppy);
    return;
  }
  if (!AskForDisk(pieceNumber, texts::kReplaceBlankFloppy)) return;
  ConsoleOut.Print(texts::kSpanWriting);
  int32_t at = static_cast<int32_t>(offset);
  // A set written with recovery floppies kept their room on each floppy: so
  // does its replacement, with the window's choice still as it was at the
  // writing, which is then byte-identical to the lost piece and leaves the
  // recovery floppies valid. (With another choice the piece comes out
  // shorter or longer: shorter is caught below as a likely hole.)
  int result = WriteSpanPiece(archive.Get(), targetName.c_str(), pieceNumber, pieceNumber, at, total,
                              RecoveryFloppies(), nullptr, whole ? -1 : made);
  if (result == kPieceNeedsMore) {
    // The floppy takes more than was made (it is larger, or holds pieces
    // of the name to tell apart): the whole archive, which must be the
    // set's length, as for a floppy before.
    if (!makeWhole()) return;
    if (total != made) {
      ErrorBox(texts::kReplaceOtherSeries);
      return;
    }
    result = WriteSpanPiece(archive.Get(), targetName.c_str(), pieceNumber, pieceNumber, at, total, RecoveryFloppies());
  }
  if (result == kPieceSourceChanged) {
    ReportSourceChanged(source);
    return;
  }
  if (result != kPieceWritten) return;
  // A slice shorter than the preceding piece's that does not reach the end
  // of the archive very likely leaves a hole before the next floppy: the
  // lost piece carried as much as its neighbour on a floppy of the same size.
  int64_t slice = at - offset;
  if (previousSlice >= 0 && slice < previousSlice && at < total) {
    ConsoleOut.PrintColor(kColorRed, texts::kReplaceShortPiece, static_cast<int>(slice),
                          static_cast<int>(previousSlice));
    return;
  }
  ConsoleOut.Print(texts::kSpanOk);
}

}  // namespace span
