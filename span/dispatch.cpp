// What a drop does: files on drive A: are read back, others compressed and written over as many floppies as needed.
#include <cstring>

#include "compress/compress.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/filehold.h"
#include "span/span.h"
#include "span/spanning.h"

std::string WorkArchivePath() { return kv::TemporaryFolder() + "\\kelvane.gz"; }

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

static bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

static bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(s[s.size() - n + i]);
    unsigned char b = static_cast<unsigned char>(tail[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

static bool OnDriveA(const std::string& path) { return !path.empty() && (path[0] == 'a' || path[0] == 'A'); }

bool PrepareArchive(const std::string& path, const char* workArchive, std::string& targetName, std::string& source) {
  bool compressed = !EndsWithNoCase(path, ".gz");
  targetName = "a:\\" + FileNameOf(path) + (compressed ? ".gz" : "");
  // Checked before anything is printed or compressed: a name that does not
  // fit is refused, never cut into the name of another file.
  if (!FitsNameBuffer(targetName)) return false;
  if (compressed && !FitsNameBuffer(workArchive)) return false;
  ConsoleOut.Print("%s ", path.c_str());
  if (!compressed) {
    source = path;
    return true;
  }
  ConsoleOut.Print("Compression ");
  if (!CompressFile("gzip", path.c_str(), workArchive, nullptr)) return false;
  source = workArchive;
  return true;
}

bool WriteSpannedArchive(const std::string& source, const std::string& targetName, int& diskNumber) {
  ConsoleOut.Print("Ecriture ");
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ConsoleOut.Print("Impossible d'ouvrir le fichier \n");
    return true;
  }
  int64_t total = kv::FileLength(archive.Get());
  int pieceNumber = 1;
  int32_t offset = 0;
  while (offset < total) {
    if (WriteSpanPiece(archive.Get(), targetName.c_str(), diskNumber, pieceNumber, offset) == kPieceGivenUp) {
      CloseOpenLine("annulé");
      return false;
    }
    ++pieceNumber;
    ++diskNumber;
    if (offset < total && !AskForDisk(diskNumber, "Prochaine disquette")) {
      CloseOpenLine("annulé");
      return false;
    }
  }
  ConsoleOut.Print("ok\n");
  return true;
}

void FilesDropped(TStrings& files, bool replacementMode, const char* destination, const char* workArchive) {
  // One flow at a time over the work archive, whichever window or program
  // runs the other: two flows in one work archive would each write over the
  // other's archive. The second is refused, not kept waiting.
  kv::FileHold hold;
  if (hold.Take(workArchive) == kv::FileHold::kTakenElsewhere) {
    ConsoleOut.PrintColor(kColorRed,
                          "%s sert déjà à une autre opération de Kelvane (dans une autre fenêtre ou un autre "
                          "programme) : rien n'est fait, recommencez quand elle sera finie\n",
                          workArchive);
    return;
  }
  if (replacementMode) {
    if (files.Count() > 0) ReplaceDefectiveDisk(files.Get(0), workArchive);
    ProgressOut.End();
    return;
  }
  int diskNumber = 1;
  std::string series;
  for (int i = 0; i < files.Count(); ++i) {
    std::string path = files.Get(i);
    std::string name = FileNameOf(path);
    if (OnDriveA(path)) {
      if (EndsWith(path, ".gz")) {
        std::string target = std::string(destination) + "\\" + name.substr(0, name.size() - 3);
        if (!FitsNameBuffer(path) || !FitsNameBuffer(target)) continue;
        ConsoleOut.Print("%s Lecture+décompression ", path.c_str());
        if (DecompressFile("gzip", path.c_str(), target.c_str(), nullptr)) ConsoleOut.Print("ok\n");
      } else if (EndsWith(path, ".gz.1")) {
        if (FitsNameBuffer(path)) series = path;
      }
      continue;
    }
    std::string target, source;
    if (!PrepareArchive(path, workArchive, target, source)) continue;
    if (!WriteSpannedArchive(source, target, diskNumber)) break;
  }
  if (!series.empty()) ReadSpannedArchive(series, destination, workArchive);
  ProgressOut.End();
}
