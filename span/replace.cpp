// Rewriting the piece of one defective floppy from the source file, found from the piece before it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "span/spanning.h"

static void ErrorBox(const char* text) { kv::ShowMessageBox(text, "Erreur", kv::kMbIconError | kv::kMbOk); }

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive);

// Whatever ends the replacement (a Cancel, a piece not found, a floppy that
// cannot be written), the console line it opened is closed.
void ReplaceDefectiveDisk(const std::string& droppedPath, const char* workArchive) {
  ReplaceOneDisk(droppedPath, workArchive);
  CloseOpenLine("annulé");
}

static void ReplaceOneDisk(const std::string& droppedPath, const char* workArchive) {
  std::string targetName, source;
  if (!PrepareArchive(droppedPath, workArchive, targetName, source)) return;
  int answer = kv::ShowMessageBox("Voulez-vous remplacer la première ?", "Remplacement de disquette défectueuse",
                                  kv::kMbIconQuestion | kv::kMbYesNoCancel);
  int pieceNumber = 1;
  int64_t offset = 0;
  int64_t previousSlice = -1;  // bytes the preceding floppy's piece carries
  if (answer == kv::kIdNo) {
    if (kv::ShowMessageBox("Insérer la disquette précédante à celle défectueuse", "Insérer une disquette",
                           kv::kMbIconInformation | kv::kMbOkCancel) != kv::kIdOk)
      return;
    std::string pattern = targetName + ".*";
    if (!FitsNameBuffer(pattern)) return;
    std::string found;
    if (!kv::FindFirstMatch(pattern.c_str(), 511, found)) {
      ErrorBox("Fichier non trouvé");
      return;
    }
    int previous = 0;
    // A name such as lettre.txt.gz.bak carries no piece number: it is not
    // the piece that was asked for. ".GZ." is a piece name as well.
    if (!SpanPieceNumber(found, previous)) {
      ErrorBox("Fichier non trouvé");
      return;
    }
    pieceNumber = previous + 1;
    std::string previousPath = "a:\\" + found;
    if (!FitsNameBuffer(previousPath)) return;
    kv::FileHandle piece(kv::FileOpenRead(previousPath.c_str()));
    if (!piece.IsOpen()) {
      ErrorBox("Ouverture du Fichier impossible");
      return;
    }
    int64_t total = 0, sliceOffset = 0;
    bool headerRead = ReadSpanHeader(piece.Get(), total, sliceOffset);
    int64_t length = kv::FileLength(piece.Get());
    piece.Close();
    // Numbers that no writer can have stored are as unreadable as a short header.
    if (!headerRead || total < 0 || sliceOffset < 0 || length < 8) {
      ErrorBox("Lecture du Fichier impossible");
      return;
    }
    offset = sliceOffset + length - 8;
    previousSlice = length - 8;
  } else if (answer != kv::kIdYes) {
    return;
  }
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ErrorBox("Ouverture du Fichier temporaire impossible");
    return;
  }
  const int64_t total = kv::FileLength(archive.Get());
  if (offset >= total) {
    ErrorBox("Pas de disquette suivante");
    return;
  }
  if (!AskForDisk(pieceNumber, "Disquette de remplacement (vide s.v.p.)")) return;
  ConsoleOut.Print("Ecriture ");
  int32_t at = static_cast<int32_t>(offset);
  int result = WriteSpanPiece(archive.Get(), targetName.c_str(), pieceNumber, pieceNumber, at, total);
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
