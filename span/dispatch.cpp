// What a drop does: files on drive A: are read back, others compressed and written over as many floppies as needed.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/filehold.h"
#include "platform/msgbox.h"
#include "recovery/encoder.h"
#include "span/recovery_span.h"
#include "span/span.h"
#include "span/spanning.h"

std::string WorkArchivePath() { return kv::TemporaryFolder() + "\\kelvane.gz"; }

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

static bool OnDriveA(const std::string& path) { return !path.empty() && (path[0] == 'a' || path[0] == 'A'); }

// Length of a file by its path, or -1 when it cannot be opened.
static int64_t LengthOf(const std::string& path) {
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  return f.IsOpen() ? kv::FileLength(f.Get()) : -1;
}

bool PrepareArchive(const std::string& path, const char* workArchive, std::string& targetName, std::string& source,
                    bool compress) {
  bool compressed = !EndsWithNoCase(path, ".gz");
  targetName = "a:\\" + FileNameOf(path) + (compressed ? ".gz" : "");
  // Checked before anything is printed or compressed: a name that does not
  // fit is refused, never cut into the name of another file.
  if (!FitsNameBuffer(targetName)) return false;
  if (compressed && !FitsNameBuffer(workArchive)) return false;
  // So is a name whose later pieces would not fit: the refusal comes from
  // the longest piece name the set can need, before the first floppy. A
  // file that cannot be opened is reported by the step that opens it.
  int64_t length = LengthOf(path);
  if (length >= 0 && !FitsNameBuffer(LongestSpanPieceName(targetName, compressed ? GzipStreamBound(length) : length)))
    return false;
  ConsoleOut.Print("%s ", path.c_str());
  if (!compressed) {
    source = path;
    return true;
  }
  ConsoleOut.Print("Compression ");
  source = workArchive;
  if (compress && !CompressFile("gzip", path.c_str(), workArchive, nullptr)) return false;
  return true;
}

bool WriteSpannedArchive(const std::string& source, const std::string& targetName, int& diskNumber, bool* written) {
  if (written) *written = false;
  ConsoleOut.Print("Ecriture ");
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ConsoleOut.Print("Impossible d'ouvrir le fichier \n");
    return true;
  }
  int64_t total = kv::FileLength(archive.Get());
  if (total == 0) {
    // No byte is no archive: a set of nothing would read back as nothing
    // restored.
    ConsoleOut.PrintColor(kColorRed, "%s est vide (0 octet), ce n'est pas une archive : rien n'est écrit\n",
                          source.c_str());
    return true;
  }
  int pieceNumber = 1;
  int32_t offset = 0;
  // With recovery floppies, each slice goes through the encoder once written.
  const int recoveryCount = RecoveryFloppies();
  std::unique_ptr<recovery::RecoveryEncoder> encoder;
  if (recoveryCount > 0) encoder.reset(new recovery::RecoveryEncoder(recoveryCount));
  bool reserveSaid = false;
  while (offset < total) {
    // Every piece carries the length measured when the file was opened.
    const int32_t start = offset;
    int64_t reserved = 0;
    int result = WriteSpanPiece(archive.Get(), targetName.c_str(), diskNumber, pieceNumber, offset, total,
                                recoveryCount, &reserved);
    if (result == kPieceSourceChanged) {
      ReportSourceChanged(source);
      return false;
    }
    if (result != kPieceWritten) {
      CloseOpenLine("annulé");
      return false;
    }
    if (encoder) {
      if (reserved > 0 && !reserveSaid) {
        ConsoleOut.Print("(%lld octets laissés libres sur chaque disquette pour les disquettes de secours) ",
                         static_cast<long long>(reserved));
        reserveSaid = true;
      }
      if (!encoder->AddSliceFromFile(archive.Get(), static_cast<uint32_t>(start),
                                     static_cast<uint32_t>(offset - start))) {
        ConsoleOut.Print("erreur lecture\n");
        return false;
      }
    }
    ++pieceNumber;
    ++diskNumber;
    if (offset < total && !AskForDisk(diskNumber, "Prochaine disquette")) {
      CloseOpenLine("annulé");
      return false;
    }
  }
  if (encoder) {
    if (!encoder->Finish(static_cast<uint32_t>(total))) {
      ConsoleOut.Print("erreur lecture\n");
      return false;
    }
    if (!WriteRecoveryFloppies(*encoder, targetName, diskNumber)) {
      CloseOpenLine("annulé");
      return false;
    }
  }
  // A file that changed after its last piece was written is caught too.
  if (kv::FileLength(archive.Get()) != total) {
    ReportSourceChanged(source);
    return false;
  }
  ConsoleOut.Print("ok\n");
  if (written) *written = true;
  return true;
}

// Makes the folder and the folders above it that are missing.
static bool MakeFolders(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  for (size_t at = 0; at != std::string::npos;) {
    at = path.find_first_of("\\/", at + 1);
    std::string upTo = path.substr(0, at);
    // "c:" and "\\server" are no folders to make.
    if (upTo.empty() || (upTo.size() == 2 && upTo[1] == ':') || kv::IsDirectory(upTo.c_str())) continue;
    if (!kv::MakeFolder(upTo.c_str()) && !kv::IsDirectory(upTo.c_str())) return false;
  }
  return kv::IsDirectory(path.c_str());
}

// The destination folder is checked before anything is read from a floppy:
// one that does not exist is made when the user says so (OK), and Cancel
// reads nothing. False when nothing is to be read.
static bool DestinationReady(const char* destination) {
  if (!destination[0] || kv::IsDirectory(destination)) return true;
  std::string text = std::string("Le dossier ") + destination + " n'existe pas. Voulez-vous le créer ?";
  if (kv::ShowMessageBox(text.c_str(), "Dossier où ranger les fichiers lus", kv::kMbIconQuestion | kv::kMbOkCancel) !=
      kv::kIdOk) {
    ConsoleOut.PrintColor(kColorRed, "le dossier %s n'existe pas : rien n'est lu\n", destination);
    return false;
  }
  if (MakeFolders(destination)) return true;
  ConsoleOut.PrintColor(kColorRed, "impossible de créer le dossier %s : rien n'est lu\n", destination);
  return false;
}

namespace {
// The files restored by one drop (lower case, as the system compares them),
// each with the piece it came from: a later piece of the same name never
// replaces a file that the same reading has just restored.
class RestoredFiles {
 public:
  // False (after a red line that names both pieces) when `target` was
  // restored in this drop already; a series' line begins with its name.
  bool MayRestore(const std::string& target, const std::string& piece, const std::string& series = "") const {
    auto it = from_.find(LowerCase(target));
    if (it == from_.end()) return true;
    if (!series.empty()) ConsoleOut.Print("%s Lecture ", series.c_str());
    ConsoleOut.PrintColor(kColorRed,
                          "%s vient d'être restauré depuis %s dans cette même lecture : %s ne le remplace pas, "
                          "rien n'en a été restauré\n",
                          target.c_str(), it->second.c_str(), piece.c_str());
    return false;
  }
  void Restored(const std::string& target, const std::string& piece) { from_[LowerCase(target)] = piece; }

 private:
  std::map<std::string, std::string> from_;
};
}  // namespace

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
  // The first pieces of every series found, in the order of the list: each
  // is read after the loop, none is left aside without a word.
  std::vector<std::string> series;
  RestoredFiles restored;
  int destinationReady = -1;  // not asked yet
  // Target names written in this drop, in lower case (the floppy does not
  // tell names apart by case), with the path that was written under each: a
  // second file of the same name would replace the first. The same path
  // dropped twice writes the same bytes again.
  std::map<std::string, std::string> written;
  for (int i = 0; i < files.Count(); ++i) {
    std::string path = files.Get(i);
    std::string name = FileNameOf(path);
    if (OnDriveA(path)) {
      // ".gz" and ".gz.1" in any letter case: a dropped rapport.GZ is
      // written as a:\rapport.GZ.1, .2, ... and must read back.
      bool whole = EndsWithNoCase(path, ".gz"), first = EndsWithNoCase(path, ".gz.1");
      if (!whole && !first) {
        // A recovery floppy of a set whose first floppy is not there: the
        // set is read from its first piece, which the reader asks for (and
        // rebuilds when the user says it is lost).
        std::string set = SetOfRecoveryFile(path);
        if (set.empty() || !FitsNameBuffer(set + ".1")) continue;
        bool listed = false;
        for (int j = 0; j < files.Count() && !listed; ++j)
          listed = LowerCase(files.Get(j)) == LowerCase(set) || LowerCase(files.Get(j)) == LowerCase(set + ".1");
        for (const std::string& queued : series) listed = listed || LowerCase(queued) == LowerCase(set + ".1");
        if (listed) continue;
        if (destinationReady < 0) destinationReady = DestinationReady(destination) ? 1 : 0;
        if (destinationReady == 0) continue;
        series.push_back(set + ".1");
        continue;
      }
      std::string target = whole ? std::string(destination) + "\\" + name.substr(0, name.size() - 3)
                                 : SeriesDestination(path, destination);
      if (!FitsNameBuffer(path) || !FitsNameBuffer(target)) continue;
      // Before anything is read from a floppy, and once per drop.
      if (destinationReady < 0) destinationReady = DestinationReady(destination) ? 1 : 0;
      if (destinationReady == 0) continue;
      if (whole) {
        ConsoleOut.Print("%s Lecture+décompression ", path.c_str());
        if (!restored.MayRestore(target, path)) continue;
        bool done = DecompressFile("gzip", path.c_str(), target.c_str(), nullptr);
        // An archive that does not expand may be mended from its recovery
        // floppies, through the work archive.
        if (!done && RepairWholeArchive(path, workArchive)) {
          ConsoleOut.Print("Décompression ");
          done = DecompressFile("gzip", workArchive, target.c_str(), nullptr);
        }
        if (done) {
          ConsoleOut.Print("ok\n");
          restored.Restored(target, path);
        }
      } else {
        series.push_back(path);
      }
      continue;
    }
    std::string key = LowerCase("a:\\" + name + (EndsWithNoCase(path, ".gz") ? "" : ".gz"));
    auto same = written.find(key);
    if (same != written.end() && LowerCase(same->second) != LowerCase(path)) {
      ConsoleOut.PrintColor(kColorRed,
                            "%s : un fichier du même nom a déjà été écrit dans ce dépôt, celui-ci n'est pas écrit\n",
                            path.c_str());
      continue;
    }
    std::string target, source;
    if (!PrepareArchive(path, workArchive, target, source)) continue;
    bool done = false;
    if (!WriteSpannedArchive(source, target, diskNumber, &done)) break;
    if (done) written[key] = path;
  }
  for (size_t k = 0; k < series.size(); ++k) {
    const std::string& first = series[k];
    // After a series, the floppy in the drive is its last one: the first
    // floppy of the next series is asked for by its first piece.
    if (k > 0 && !kv::PathExists(first.c_str()) && !AskForPiece(first.c_str(), "Série suivante")) {
      for (size_t j = k; j < series.size(); ++j)
        ConsoleOut.PrintColor(kColorRed, "%s Lecture annulée : rien n'a été restauré\n",
                              series[j].substr(0, series[j].size() - 2).c_str());
      break;
    }
    std::string target = SeriesDestination(first, destination);
    if (!restored.MayRestore(target, first, first.substr(0, first.size() - 2))) continue;
    if (ReadSpannedArchive(first, destination, workArchive)) restored.Restored(target, first);
  }
  ProgressOut.End();
}
