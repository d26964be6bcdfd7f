// Reading a series of span pieces back into the work archive, and the read button's listing of drive A:.
#include <cstdio>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/dirsearch.h"
#include "platform/driveproblem.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "span/span.h"
#include "span/spanning.h"

void ReadSpannedArchive(const std::string& firstPiece, const char* destination, const char* workArchive) {
  if (!FitsNameBuffer(firstPiece) || firstPiece.size() < 2) return;
  const std::string base = firstPiece.substr(0, firstPiece.size() - 2);
  ConsoleOut.Print("%s Lecture ", base.c_str());
  if (!FitsNameBuffer(workArchive)) return;
  kv::FileHandle work(kv::FileCreate(workArchive));
  if (!work.IsOpen()) {
    ConsoleOut.Print("impossible de créer le fichier temporaire\n");
    return;
  }
  int pieceNumber = 1;
  int64_t setTotal = -1, covered = 0;
  for (;;) {
    std::string name = SpanPieceName(base, pieceNumber);
    if (!FitsNameBuffer(name)) return;
    ConsoleOut.Print(".%d ", pieceNumber);
    kv::FileHandle piece(kv::FileOpenRead(name.c_str()));
    if (!piece.IsOpen()) {
      if (AskForPiece(name.c_str(), kv::DriveProblemReasonOr("Fichier non trouvé"))) continue;
      CloseOpenLine("annulé");
      return;
    }
    int64_t total = 0, offset = 0;
    bool headerRead = ReadSpanHeader(piece.Get(), total, offset);
    int64_t slice = kv::FileLength(piece.Get()) - 8;
    // A header that no writer can have made (negative numbers, a slice that
    // starts or ends outside its own archive) is refused like an unreadable
    // one: nothing is copied outside the archive's range.
    if (!headerRead || total <= 0 || offset < 0 || offset >= total || slice < 0 || offset + slice > total) {
      piece.Close();
      ConsoleOut.Print("impossible de lire le fichier %s\n", name.c_str());
      return;
    }
    // Every byte of the archive must come from some piece: a slice that
    // starts behind what the pieces before it gave leaves a hole, which
    // would otherwise be read as zeros.
    switch (JoinOfPiece(setTotal, covered, total, offset)) {
      case SpanJoin::kJoins:
        break;
      case SpanJoin::kGap:
        piece.Close();
        ConsoleOut.PrintColor(kColorRed,
                              "il manque une partie de l'archive : %s (disquette %d de la série) commence à l'octet "
                              "%lld, les morceaux précédents s'arrêtent à l'octet %lld ; rien n'a été restauré\n",
                              name.c_str(), pieceNumber, static_cast<long long>(offset),
                              static_cast<long long>(covered));
        return;
      case SpanJoin::kOtherArchive:
        piece.Close();
        ConsoleOut.PrintColor(kColorRed,
                              "%s (disquette %d de la série) n'est pas de la même archive : longueur totale %lld au "
                              "lieu de %lld ; rien n'a été restauré\n",
                              name.c_str(), pieceNumber, static_cast<long long>(total),
                              static_cast<long long>(setTotal));
        return;
    }
    int copied = kCopyWriteFailed;
    ProgressOut.Continue(total, "Lecture");
    ProgressOut.Set(offset);
    if (kv::FileSeek(work.Get(), offset) == offset) copied = CopyBlock(piece.Get(), work.Get(), slice, offset);
    piece.Close();
    if (copied == kCopyReadFailed) {
      ConsoleOut.Print("erreur de lecture sur %s\n", name.c_str());
      return;
    }
    if (copied == kCopyWriteFailed) {
      ConsoleOut.Print("erreur d'écriture\n");
      return;
    }
    setTotal = total;
    if (offset + slice > covered) covered = offset + slice;
    if (covered >= total) break;
    ++pieceNumber;
    name = SpanPieceName(base, pieceNumber);
    if (!FitsNameBuffer(name)) return;
    if (!AskForPiece(name.c_str(), "Prochain fichier")) {
      CloseOpenLine("annulé");
      return;
    }
  }
  work.Close();
  // The base name without its drive prefix ("a:\") and without ".gz".
  std::string middle = base.size() > 6 ? base.substr(3, base.size() - 6) : std::string();
  std::string target = std::string(destination) + "\\" + middle;
  if (!FitsNameBuffer(target)) return;
  ConsoleOut.Print("Décompression ");
  if (DecompressFile("gzip", workArchive, target.c_str(), nullptr)) ConsoleOut.Print("ok\n");
}

void LireKelvaneClick(TStrings& files, bool replacementMode, const char* destination, const char* workArchive) {
  files.Clear();
  std::vector<std::string> names;
  if (!kv::FindAllMatches("a:*.*", kv::kAttrReadOnly | kv::kAttrHidden | kv::kAttrSystem | kv::kAttrArchive, names)) {
    kv::ShowMessageBox("Aucun fichier trouvé", "Fin d'opération", kv::kMbIconWarning | kv::kMbOkCancel);
    return;
  }
  for (const std::string& name : names) files.Add("a:\\" + name);
  FilesDropped(files, replacementMode, destination, workArchive);
}
