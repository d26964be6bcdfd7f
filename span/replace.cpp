// Rewriting the piece of one defective floppy from the source file, found from the piece before it.
#include "span/replace.h"

#include <vector>

#include "console/console.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "span/header.h"
#include "span/names.h"
#include "span/options.h"
#include "span/piece.h"
#include "span/prepare.h"
#include "span/prompts.h"

static void ErrorBox(const char* text) { kv::ShowMessageBox(text, "Erreur", kv::kMbIconError | kv::kMbOk); }

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive);

// Whatever ends the replacement (a Cancel, a piece not found, a floppy that
// cannot be written), the console line it opened is closed.
void ReplaceDefectiveDisk(const std::string& droppedPath, const char* workArchive) {
  ReplaceOneDisk(droppedPath, workArchive);
  CloseOpenLine("annulé");
}

// What the preceding floppy holds of the set: the piece whose header and
// bytes are the fresh archive's. A floppy re-used week after week can hold
// older pieces of the same name beside it; the one that matches is the
// preceding piece, and the one that reaches furthest when several do.
enum class Preceding { kFound, kNone, kUnopenable, kUnreadable, kOtherBytes };

static Preceding FindPrecedingPiece(const std::string& pattern, int archive, int64_t total, int& pieceNumber,
                                    int64_t& end, int64_t& slice) {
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
    if (pieceTotal != total || !SliceMatches(piece.Get(), archive, offset, pieceSlice, total)) {
      worse(Preceding::kOtherBytes);
      continue;
    }
    if (result == Preceding::kFound && offset + pieceSlice <= end) continue;
    result = Preceding::kFound;
    pieceNumber = number + 1;
    end = offset + pieceSlice;
    slice = pieceSlice;
  }
  return result;
}

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive) {
  std::string targetName, source;
  if (!PrepareArchive(droppedPath, workArchive, targetName, source)) return;
  int answer = kv::ShowMessageBox("Voulez-vous remplacer la première ?", "Remplacement de disquette défectueuse",
                                  kv::kMbIconQuestion | kv::kMbYesNoCancel);
  if (answer != kv::kIdYes && answer != kv::kIdNo) return;
  if (answer == kv::kIdNo &&
      kv::ShowMessageBox("Insérer la disquette précédante à celle défectueuse", "Insérer une disquette",
                         kv::kMbIconInformation | kv::kMbOkCancel) != kv::kIdOk)
    return;
  int pieceNumber = 1;
  int64_t offset = 0;
  int64_t previousSlice = -1;  // bytes the preceding floppy's piece carries
  std::string pattern = targetName + ".*";
  if (answer == kv::kIdNo && !FitsNameBuffer(pattern)) return;
  // The fresh archive is what the preceding piece is recognised by.
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ErrorBox("Ouverture du Fichier temporaire impossible");
    return;
  }
  const int64_t total = kv::FileLength(archive.Get());
  if (answer == kv::kIdNo) {
    switch (FindPrecedingPiece(pattern, archive.Get(), total, pieceNumber, offset, previousSlice)) {
      case Preceding::kFound:
        break;
      case Preceding::kNone:
        ErrorBox("Fichier non trouvé");
        return;
      case Preceding::kUnopenable:
        ErrorBox("Ouverture du Fichier impossible");
        return;
      case Preceding::kUnreadable:
        ErrorBox("Lecture du Fichier impossible");
        return;
      case Preceding::kOtherBytes:
        // Never a piece written after one of another version: the set
        // would not read, whatever the console said.
        ErrorBox(
            "Aucun morceau de cette disquette ne vient de ce fichier : c'est la disquette d'une autre série, ou le "
            "fichier a changé depuis l'écriture de la série");
        return;
    }
  }
  if (offset >= total) {
    ErrorBox("Pas de disquette suivante");
    return;
  }
  if (!AskForDisk(pieceNumber, "Disquette de remplacement (vide s.v.p.)")) return;
  ConsoleOut.Print("Ecriture ");
  int32_t at = static_cast<int32_t>(offset);
  // A set written with recovery floppies kept their room on each floppy: so
  // does its replacement, with the window's choice still as it was at the
  // writing, which is then byte-identical to the lost piece and leaves the
  // recovery floppies valid. (With another choice the piece comes out
  // shorter or longer: shorter is caught below as a likely hole.)
  int result =
      WriteSpanPiece(archive.Get(), targetName.c_str(), pieceNumber, pieceNumber, at, total, RecoveryFloppies());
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
    ConsoleOut.PrintColor(kColorRed,
                          "%d octets écrits, mais la disquette précédente en portait %d : la série risque "
                          "d'avoir un trou, recommencez avec une disquette vide plus grande\n",
                          static_cast<int>(slice), static_cast<int>(previousSlice));
    return;
  }
  ConsoleOut.Print("ok\n");
}
