// What a drop does: files on drive A: are read back, others compressed and written over as many floppies as needed;
// the read button drops the files of drive A:.
#include "span/dispatch.h"

#include <map>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/file.h"
#include "platform/filehold.h"
#include "platform/msgbox.h"
#include "span/floppy.h"
#include "span/names.h"
#include "span/prepare.h"
#include "span/prompts.h"
#include "span/reader.h"
#include "span/recovery_span.h"
#include "span/replace.h"
#include "span/workarchive.h"
#include "span/writer.h"
#include "texts/span.h"

using namespace codec;
using namespace console;

namespace span {

static bool OnDriveA(const std::string& path) { return !path.empty() && (path[0] == 'a' || path[0] == 'A'); }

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
  std::string text = std::string(texts::kCreateFolderAskStart) + destination + texts::kCreateFolderAskEnd;
  if (kv::ShowMessageBox(text.c_str(), texts::kReadFolderCaption, kv::kMbIconQuestion | kv::kMbOkCancel) != kv::kIdOk) {
    ConsoleOut.PrintColor(kColorRed, texts::kFolderMissingNothingRead, destination);
    return false;
  }
  if (MakeFolders(destination)) return true;
  ConsoleOut.PrintColor(kColorRed, texts::kCannotCreateFolderNothingRead, destination);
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
    if (!series.empty()) ConsoleOut.Print(texts::kSpanReading, series.c_str());
    ConsoleOut.PrintColor(kColorRed, texts::kAlreadyRestoredInThisRead, target.c_str(), it->second.c_str(),
                          piece.c_str());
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
  if (!TakeWorkArchive(hold, workArchive)) return;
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
      std::string target = whole ? std::string(destination) + "\\" + name.substr(0, name.size() - kGzSuffixLength)
                                 : SeriesDestination(path, destination);
      if (!FitsNameBuffer(path) || !FitsNameBuffer(target)) continue;
      // Before anything is read from a floppy, and once per drop.
      if (destinationReady < 0) destinationReady = DestinationReady(destination) ? 1 : 0;
      if (destinationReady == 0) continue;
      if (whole) {
        ConsoleOut.Print(texts::kReadAndDecompress, path.c_str());
        if (!restored.MayRestore(target, path)) continue;
        bool done = DecompressFile("gzip", path.c_str(), target.c_str(), nullptr);
        // An archive that does not expand may be mended from its recovery
        // floppies, through the work archive.
        if (!done && RepairWholeArchive(path, workArchive)) {
          ConsoleOut.Print(texts::kSpanDecompression);
          done = DecompressFile("gzip", workArchive, target.c_str(), nullptr);
        }
        if (done) {
          ConsoleOut.Print(texts::kSpanOk);
          restored.Restored(target, path);
        }
      } else {
        series.push_back(path);
      }
      continue;
    }
    std::string key = LowerCase(TargetNameOf(path));
    auto same = written.find(key);
    if (same != written.end() && LowerCase(same->second) != LowerCase(path)) {
      ConsoleOut.PrintColor(kColorRed, texts::kSameNameInThisDrop, path.c_str());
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
    if (k > 0 && !kv::PathExists(first.c_str()) && !AskForPiece(first.c_str(), texts::kReasonNextSeries)) {
      for (size_t j = k; j < series.size(); ++j)
        ConsoleOut.PrintColor(kColorRed, texts::kSeriesReadCancelled,
                              series[j].substr(0, series[j].size() - 2).c_str());
      break;
    }
    std::string target = SeriesDestination(first, destination);
    if (!restored.MayRestore(target, first, first.substr(0, first.size() - 2))) continue;
    if (ReadSpannedArchive(first, destination, workArchive)) restored.Restored(target, first);
  }
  ProgressOut.End();
}

void LireKelvaneClick(TStrings& files, bool replacementMode, const char* destination, const char* workArchive) {
  files.Clear();
  std::vector<std::string> names;
  if (!FloppyFilesOrSayNone(names)) return;
  for (const std::string& name : names) files.Add("a:\\" + name);
  FilesDropped(files, replacementMode, destination, workArchive);
}

}  // namespace span
