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

// The piece number written after ".gz." in a found name: a decimal number
// from 1 on, read as "%d" reads it. False when no such number is there.
static bool PieceNumberOf(const char* suffix, int& number) {
  char* end = nullptr;
  if (!(*suffix >= '0' && *suffix <= '9')) return false;
  long n = std::strtol(suffix, &end, 10);
  if (end == suffix || n < 1 || n >= 2147483647L) return false;
  number = static_cast<int>(n);
  return true;
}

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
    const char* gz = std::strstr(found.c_str(), ".gz.");
    int previous = 0;
    // A name such as lettre.txt.gz.bak carries no piece number: it is not
    // the piece that was asked for.
    if (!gz || !PieceNumberOf(gz + 4, previous)) {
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
  } else if (answer != kv::kIdYes) {
    return;
  }
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ErrorBox("Ouverture du Fichier temporaire impossible");
    return;
  }
  if (offset >= kv::FileLength(archive.Get())) {
    ErrorBox("Pas de disquette suivante");
    return;
  }
  if (!AskForDisk(pieceNumber, "Disquette de remplacement (vide s.v.p.)")) return;
  ConsoleOut.Print("Ecriture ");
  int32_t at = static_cast<int32_t>(offset);
  if (WriteSpanPiece(archive.Get(), targetName.c_str(), pieceNumber, pieceNumber, at) == kPieceWritten)
    ConsoleOut.Print("ok\n");
}
