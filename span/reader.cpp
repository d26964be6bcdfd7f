// Reading a series of span pieces back into the work archive, and the read button's listing of drive A:.
#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::string SeriesDestination(const std::string& firstPiece, const char* destination) {
  const std::string base = firstPiece.size() >= 2 ? firstPiece.substr(0, firstPiece.size() - 2) : firstPiece;
  // The base name without its drive prefix ("a:\") and without ".gz".
  std::string middle = base.size() > 6 ? base.substr(3, base.size() - 6) : std::string();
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
  ConsoleOut.Print("%s Lecture ", base.c_str());
  if (!FitsNameBuffer(workArchive)) return false;
  kv::FileHandle work(kv::FileCreate(workArchive));
  if (!work.IsOpen()) {
    ConsoleOut.Print("impossible de créer le fichier temporaire\n");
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
      ConsoleOut.PrintColor(kColorRed,
                            "%s (disquette %d) est incomplet : il s'arrête à l'octet %lld sur %lld ; rien n'a été "
                            "restauré\n",
                            previous.c_str(), pieceNumber - 1, static_cast<long long>(previousEnd),
                            static_cast<long long>(setTotal));
    } else {
      CloseOpenLine("annulé");
    }
    return false;
  };
  for (;;) {
    std::string name = SpanPieceName(base, pieceNumber);
    if (!FitsNameBuffer(name)) return false;
    ConsoleOut.Print(".%d ", pieceNumber);
    kv::FileHandle piece(kv::FileOpenRead(name.c_str()));
    if (!piece.IsOpen()) {
      if (AskForPiece(name.c_str(), kv::DriveProblemReasonOr("Fichier non trouvé"))) continue;
      return cancelled();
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
        if (pieceNumber == 1) {
          ConsoleOut.PrintColor(kColorRed,
                                "il manque une partie de l'archive : %s (disquette 1 de la série) ne commence pas au "
                                "début de l'archive mais à l'octet %lld ; rien n'a été restauré\n",
                                name.c_str(), static_cast<long long>(offset));
          return false;
        }
        ConsoleOut.PrintColor(kColorRed,
                              "il manque une partie de l'archive : %s (disquette %d de la série) est incomplet, il "
                              "s'arrête à l'octet %lld et %s (disquette %d) commence à l'octet %lld ; rien n'a été "
                              "restauré\n",
                              previous.c_str(), pieceNumber - 1, static_cast<long long>(covered), name.c_str(),
                              pieceNumber, static_cast<long long>(offset));
        return false;
      case SpanJoin::kOtherArchive:
        piece.Close();
        ConsoleOut.PrintColor(kColorRed,
                              "%s (disquette %d de la série) n'est pas de la même archive : longueur totale %lld au "
                              "lieu de %lld ; rien n'a été restauré\n",
                              name.c_str(), pieceNumber, static_cast<long long>(total),
                              static_cast<long long>(setTotal));
        return false;
    }
    int copied = kCopyWriteFailed;
    ProgressOut.Continue(total, "Lecture");
    ProgressOut.Set(offset);
    errno = 0;
    if (kv::FileSeek(work.Get(), offset) == offset) copied = CopyBlock(piece.Get(), work.Get(), slice, offset);
    int cause = errno;
    piece.Close();
    if (copied == kCopyReadFailed) {
      // The same floppy again, or another copy of it.
      if (AskForPiece(name.c_str(), "Erreur de lecture")) continue;
      ConsoleOut.PrintColor(kColorRed, "erreur de lecture sur %s (disquette %d) ; rien n'a été restauré\n",
                            name.c_str(), pieceNumber);
      return false;
    }
    if (copied == kCopyWriteFailed) {
      // The floppy is not at fault: the temporary folder is. The archive
      // begun there goes, to leave the folder its room.
      work.Close();
      kv::RemoveFile(workArchive);
      std::string folder = FolderOf(workArchive);
      if (cause == ENOSPC)
        ConsoleOut.PrintColor(kColorRed,
                              "erreur d'écriture : le dossier temporaire %s est plein ; rien n'a été restauré\n",
                              folder.c_str());
      else
        ConsoleOut.PrintColor(kColorRed,
                              "erreur d'écriture dans le dossier temporaire %s (%s) ; rien n'a été restauré\n",
                              folder.c_str(), std::strerror(cause));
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
    std::string reason = "Prochain fichier";
    if (previousShort) reason = previous + " (disquette " + std::to_string(pieceNumber - 1) + ") semble incomplet";
    if (!AskForPiece(name.c_str(), reason.c_str())) return cancelled();
  }
  work.Close();
  std::string target = SeriesDestination(firstPiece, destination);
  if (!FitsNameBuffer(target)) return false;
  ConsoleOut.Print("Décompression ");
  if (!DecompressFile("gzip", workArchive, target.c_str(), nullptr)) return false;
  ConsoleOut.Print("ok\n");
  return true;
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
