// Recovery floppies on a shelf of floppy folders: where each slice of a set lies, adding recovery floppies,
// rebuilding one floppy, repairing a copy of the shelf for reading.
#include "tools/kvtool/recovery_shelf.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "platform/file.h"
#include "recovery/encoder.h"
#include "recovery/files.h"
#include "span/limits.h"
#include "span/names.h"
#include "texts/kvtool.h"

using namespace console;
using namespace span;

namespace fs = std::filesystem;

namespace kvtool {

namespace {

// Maps the files of numbered floppy folders to the slices of sets, then adds, rebuilds or copies
// floppies from that map. LoadShelf takes a snapshot of the names, and SetsWithRecovery picks from
// it the sets that can be repaired. Survey then joins the floppy of each slice, from LocateSlices,
// to the state of its bytes. Adding floppies runs the other way: EncodeSet feeds a set's pieces in
// order to an encoder, which then writes each recovery file. Slices are numbered from 0, data
// first and recovery after; floppy number 0 means unknown throughout.
constexpr unsigned kRed = 255;

// Changes ASCII letters only, byte for byte, so a position found in the lowered name is also valid
// in the original.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Accepts "disk-" followed by one to six digits, so n stays at or below 999999 and cannot
// overflow. "disk-0" is refused because 0 stands for no floppy, and "disk-5.new" because of its
// dot, which keeps a half-made floppy out of the shelf.
bool DiskNumber(const std::string& folder, int& n) {
  if (folder.rfind("disk-", 0) != 0 || folder.size() == 5 || folder.size() > 11) return false;
  n = 0;
  for (size_t i = 5; i < folder.size(); ++i) {
    if (folder[i] < '0' || folder[i] > '9') return false;
    n = n * 10 + (folder[i] - '0');
  }
  return n > 0;
}

// The floppies of a shelf and the files on each.
struct Shelf {
  std::string dir;
  std::map<int, std::vector<std::string>> files;  // disk number -> file names
  std::map<std::string, int> where;               // lower-case file name -> first disk that holds it
  // The highest floppy number seen; new recovery floppies are numbered on from it.
  int last = 0;

  std::string Folder(int disk) const { return (fs::path(dir) / ("disk-" + std::to_string(disk))).string(); }
  std::string PathOn(int disk, const std::string& file) const { return (fs::path(Folder(disk)) / file).string(); }
  // Returns 0 when no floppy holds the file; letter case does not matter.
  int Where(const std::string& file) const {
    auto it = where.find(Lower(file));
    return it == where.end() ? 0 : it->second;
  }
};

Shelf LoadShelf(const std::string& dir) {
  Shelf shelf;
  shelf.dir = dir;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    int n = 0;
    if (!it->is_directory(ec) || !DiskNumber(it->path().filename().string(), n)) continue;
    // Makes the entry even when the folder turns out empty, so an empty floppy still counts as
    // present and is copied with the others.
    std::vector<std::string>& names = shelf.files[n];
    // A separate error code, so that a folder that cannot be listed ends its own loop and not the
    // walk over the shelf.
    std::error_code ec2;
    for (fs::directory_iterator f(it->path(), ec2), fend; !ec2 && f != fend; f.increment(ec2))
      if (f->is_regular_file(ec2)) names.push_back(f->path().filename().string());
    // Directory order is unspecified; sorting makes the order of the sets, and of the console
    // lines, the same on each run.
    std::sort(names.begin(), names.end());
    shelf.last = std::max(shelf.last, n);
  }
  // The map runs in rising floppy number and emplace keeps an existing entry, so a file present on
  // floppies 2 and 7 is located on 2.
  for (const auto& [disk, names] : shelf.files)
    for (const std::string& name : names) shelf.where.emplace(Lower(name), disk);
  return shelf;
}

// Names of the sets that have recovery files on the shelf.
std::vector<std::string> SetsWithRecovery(const Shelf& shelf) {
  std::vector<std::string> sets;
  for (const auto& [disk, names] : shelf.files)
    for (const std::string& name : names) {
      // Takes the last "-secours", since the set's own name may contain the word too.
      // RecoveryIndexOfName then decides whether the whole name really is a recovery file of that
      // set.
      size_t at = Lower(name).rfind("-secours");
      if (at == std::string::npos || at == 0) continue;
      std::string set = name.substr(0, at);
      if (recovery::RecoveryIndexOfName(set, name) == 0) continue;
      // A set has one recovery file per recovery floppy, so its name comes up several times; the
      // first spelling met is kept.
      if (std::none_of(sets.begin(), sets.end(), [&](const std::string& s) { return Lower(s) == Lower(set); }))
        sets.push_back(set);
    }
  return sets;
}

// With n = 3, slices 0 to 2 are pieces 1 to 3 and slice 3 is recovery file 1. With a single data
// slice the file bears the set's own name, without a piece number.
std::string SliceFileName(const std::string& set, int n, int slice) {
  if (slice < n) return n == 1 ? set : SpanPieceName(set, slice + 1);
  return recovery::RecoveryFileName(set, slice - n + 1);
}

// The floppy of every slice of a set of N data and K recovery slices: the
// one that holds its file, else the one the writer's order gives it (every
// piece on the floppy after the one before, the recovery floppies one after
// the other), counted from the nearest slice found; 0 when none is found.
std::vector<int> LocateSlices(const Shelf& shelf, const std::string& set, int n, int k) {
  const int all = n + k;
  std::vector<int> found, disk(static_cast<size_t>(all));
  for (int s = 0; s < all; ++s) found.push_back(shelf.Where(SliceFileName(set, n, s)));
  auto foundAt = [&](int s) { return found[static_cast<size_t>(s)]; };
  // Slice s's floppy counted from the nearest slice found among slices
  // [begin, end), the one before first; 0 when none gives one.
  auto nearest = [&](int s, int begin, int end) {
    // Searches outward by distance m. With slice 0 on floppy 1 and slice 2 on floppy 3, slice 1
    // gets 1 + 1 = 2. The last test passes over a neighbour that would give floppy 0, which would
    // read as not found, and lets a farther slice answer.
    for (int m = 1; m < all; ++m) {
      if (s - m >= begin && foundAt(s - m)) return foundAt(s - m) + m;
      if (s + m < end && foundAt(s + m) && foundAt(s + m) != m) return foundAt(s + m) - m;
    }
    return 0;
  };
  for (int s = 0; s < all; ++s) {
    int& d = disk[static_cast<size_t>(s)];
    d = foundAt(s);
    // Data and recovery slices are counted apart because recovery floppies go after the shelf's
    // last one, so floppies of other sets may lie between the two groups.
    if (!d) d = s < n ? nearest(s, 0, n) : nearest(s, n, all);
    // No slice of its kind found: count from the other kind.
    if (!d) d = nearest(s, 0, all);
    // Counting back from a low floppy can give a negative number; it becomes 0, unknown.
    if (d < 1) d = 0;
  }
  return disk;
}

struct SetOnShelf {
  std::string name;
  recovery::SetSurvey survey;
  std::vector<int> disks;  // per slice
  int n = 0;
  int Disk(int slice) const { return disks[static_cast<size_t>(slice)]; }
  recovery::SliceState State(int slice) const { return survey.states[static_cast<size_t>(slice)]; }
  std::string Path(const Shelf& shelf, int slice) const {
    std::string file = SliceFileName(name, n, slice);
    // A slice without a floppy still needs a path to hand to the survey. DiskNumber refuses the
    // name "(aucune)", so this path never points into a floppy of the shelf.
    return Disk(slice) ? shelf.PathOn(Disk(slice), file) : (fs::path(shelf.dir) / "(aucune)" / file).string();
  }
};

// Surveys a set: its recovery files, the header they agree on, every slice's state.
SetOnShelf Survey(const Shelf& shelf, const std::string& name) {
  SetOnShelf set;
  set.name = name;
  std::vector<std::string> candidates;
  for (int r = 1; r <= recovery::kMaxRecoveryCount; ++r) {
    std::string file = recovery::RecoveryFileName(name, r);
    if (int d = shelf.Where(file)) candidates.push_back(shelf.PathOn(d, file));
  }
  // The slices' places depend on N: take the N of the first header that reads,
  // and again the survey's if it chose another.
  int n = 0, k = 0;
  // When no header reads, n stays 0, the passes below are skipped and the set goes back without
  // slices; callers must test survey.found before using it.
  for (const std::string& path : candidates) {
    recovery::RecoveryHeader h;
    if (recovery::ReadRecoveryFile(path.c_str(), h) == recovery::HeaderStatus::kOk) {
      n = h.DataCount();
      k = h.recoveryCount;
      break;
    }
  }
  // The places depend on N and K, and the survey reads the slices at those places. If it settles
  // on a header with other counts, one more pass locates and surveys again with them; there is no
  // third.
  for (int pass = 0; pass < 2 && n > 0; ++pass) {
    set.n = n;
    set.disks = LocateSlices(shelf, name, n, k);
    recovery::SurveySet(
        candidates, [&](int slice) { return set.Path(shelf, slice); }, set.survey);
    if (!set.survey.found || (set.survey.header.DataCount() == n && set.survey.header.recoveryCount == k)) break;
    n = set.survey.header.DataCount();
    k = set.survey.header.recoveryCount;
  }
  return set;
}

// Keeps the order of the slices and shows an unknown floppy as "?": floppies 2, 0 and 5 give "2,
// ?, 5".
std::string DiskList(const SetOnShelf& set, const std::vector<int>& slices) {
  std::string list;
  for (int s : slices) {
    if (!list.empty()) list += ", ";
    list += set.Disk(s) ? std::to_string(set.Disk(s)) : "?";
  }
  return list;
}

// The red line of a set that cannot be repaired: which floppies are lost or
// damaged, and how many of them are still needed.
void ReportTooFew(const SetOnShelf& set, int shortfall) {
  std::vector<int> bad = set.survey.Bad();
  ConsoleOut.PrintColor(kRed, texts::kKvtoolSetBeyondRepair, set.name.c_str(), static_cast<int>(bad.size()),
                        set.survey.header.recoveryCount, shortfall, DiskList(set, bad).c_str());
}

void ReportNoHeader(const SetOnShelf& set) {
  if (set.survey.otherSet > 0)
    ConsoleOut.PrintColor(kRed, texts::kKvtoolRecoveryOfAnotherSet, set.name.c_str());
  else
    ConsoleOut.PrintColor(kRed, texts::kKvtoolNoReadableRecovery, set.name.c_str());
}

// Gives -1 for a file that does not open, which callers reject by the same test as a file that is
// too short.
int64_t SizeOf(const std::string& path) {
  kv::FileHandle file(kv::FileOpenRead(path.c_str()));
  return file.IsOpen() ? kv::FileLength(file.Get()) : -1;
}

// Feeds one piece file's slice to the encoder: the slice starts `start` bytes into the file.
bool FeedPiece(recovery::RecoveryEncoder& encoder, const std::string& path, int64_t start, uint32_t offset,
               uint32_t length) {
  kv::FileHandle file(kv::FileOpenRead(path.c_str()));
  if (!file.IsOpen() || kv::FileSeek(file.Get(), start) != start || !encoder.BeginSlice(offset, length)) return false;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[32768]);
  uint32_t left = length;
  while (left > 0) {
    // Never asks for more than is left, so bytes after the slice are not fed. A read that returns
    // nothing while bytes are still due means the file is shorter than announced, and the slice
    // fails.
    int got = kv::FileRead(file.Get(), buffer.get(), left < 32768 ? left : 32768);
    if (got <= 0 || !encoder.Feed(buffer.get(), static_cast<size_t>(got))) return false;
    left -= static_cast<uint32_t>(got);
  }
  return encoder.EndSlice();
}

// Encodes the set `name` from its pieces on the shelf; false (after a red line) when they do not form a set.
bool EncodeSet(const Shelf& shelf, const std::string& name, bool whole, recovery::RecoveryEncoder& encoder) {
  if (whole) {
    std::string path = shelf.PathOn(shelf.Where(name), name);
    int64_t length = SizeOf(path);
    // The first test covers both an unreadable file (-1) and an empty one; the upper limit comes
    // before the narrowing to 32 bits. The whole archive is fed as one slice at offset 0, with no
    // piece header to skip.
    if (length <= 0 || length > kMaxArchiveLength || !FeedPiece(encoder, path, 0, 0, static_cast<uint32_t>(length)) ||
        !encoder.Finish(static_cast<uint32_t>(length))) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolCannotReadFile, name.c_str());
      return false;
    }
    return true;
  }
  int64_t setTotal = -1, next = 0;
  for (int piece = 1;; ++piece) {
    std::string file = SpanPieceName(name, piece);
    int d = shelf.Where(file);
    std::string path = d ? shelf.PathOn(d, file) : std::string();
    int64_t total = 0, offset = 0;
    int64_t size = d ? SizeOf(path) : -1;
    // A piece is an 8-byte header and then its data. For a total of 100, a first piece of 68 bytes
    // covers 0 to 60, so the second must state offset 60 and the same total, and may hold at most
    // 48 bytes. Requiring more than 8 bytes makes each piece advance, so the loop ends.
    if (!d || size <= 8 || !recovery::ReadPieceHeader(path.c_str(), total, offset) ||
        (setTotal >= 0 && total != setTotal) || offset != next || total <= 0 || offset + size - 8 > total) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolPieceMissing, name.c_str(), piece);
      return false;
    }
    setTotal = total;
    if (!FeedPiece(encoder, path, 8, static_cast<uint32_t>(offset), static_cast<uint32_t>(size - 8))) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolTooManyPieces, name.c_str());
      return false;
    }
    next = offset + size - 8;
    if (next >= total) break;
  }
  return encoder.Finish(static_cast<uint32_t>(setTotal));
}

}  // namespace

bool AddRecoveryFloppies(const std::string& dir, int k) {
  Shelf shelf = LoadShelf(dir);
  std::vector<std::string> protectedSets = SetsWithRecovery(shelf);
  auto hasRecovery = [&](const std::string& set) {
    return std::any_of(protectedSets.begin(), protectedSets.end(),
                       [&](const std::string& s) { return Lower(s) == Lower(set); });
  };
  // The sets: every first piece ".gz.1", every archive written whole ".gz", in the order of the floppies.
  std::vector<std::pair<std::string, bool>> sets;
  for (const auto& [disk, names] : shelf.files)
    for (const std::string& name : names) {
      if (EndsWithNoCase(name, ".gz.1"))
        sets.emplace_back(name.substr(0, name.size() - 2), false);
      else if (EndsWithNoCase(name, ".gz"))
        sets.emplace_back(name, true);
    }
  bool ok = true;
  for (const auto& [name, whole] : sets) {
    if (hasRecovery(name)) continue;
    ConsoleOut.Print(texts::kKvtoolWritingRecovery, name.c_str());
    recovery::RecoveryEncoder encoder(k);
    // The set is read to its end before any floppy is made, so pieces that do not join up use no
    // floppy number. The other sets are still tried, and the result is false.
    if (!EncodeSet(shelf, name, whole, encoder)) {
      ok = false;
      continue;
    }
    bool setOk = true;
    for (int r = 1; r <= k; ++r) {
      // The counter runs on across sets: with last = 5 and k = 2, the first set takes floppies 6
      // and 7 and the next one 8 and 9.
      int disk = ++shelf.last;
      std::error_code ec;
      fs::create_directories(shelf.Folder(disk), ec);
      std::string path = shelf.PathOn(disk, recovery::RecoveryFileName(name, r));
      kv::FileHandle out(kv::FileCreate(path.c_str()));
      // The close is part of the test because buffered bytes may fail only then; Release hands the
      // file over so that the handle does not close it a second time.
      if (!out.IsOpen() || !encoder.WriteTo(out.Get(), r) || kv::FileClose(out.Release()) != 0) {
        ConsoleOut.PrintColor(kRed, texts::kKvtoolWriteErrorOn, path.c_str());
        setOk = false;
        break;
      }
      ConsoleOut.Print("%d ", disk);
    }
    if (setOk) ConsoleOut.Print(texts::kKvtoolRecoveryWritten);
    ok = ok && setOk;
  }
  return ok;
}

int RebuildShelfDisk(const std::string& dir, int disk) {
  Shelf shelf = LoadShelf(dir);
  const std::string folder = shelf.Folder(disk);
  const std::string fresh = folder + ".new";
  std::error_code ec;
  // Clears what an interrupted run may have left, so that old files do not end up on the new
  // floppy.
  fs::remove_all(fresh, ec);
  bool claimed = false, failed = false;
  std::vector<std::string> rebuiltFiles;
  for (const std::string& name : SetsWithRecovery(shelf)) {
    SetOnShelf set = Survey(shelf, name);
    // Without a header nothing tells which floppies the set's slices lay on, so this floppy may be
    // one of them and the whole rebuild counts as failed.
    if (!set.survey.found) {
      ReportNoHeader(set);
      failed = true;
      continue;
    }
    std::vector<int> targets;
    const int all = static_cast<int>(set.survey.states.size());
    for (int s = 0; s < all; ++s)
      if (set.Disk(s) == disk) {
        // Set for good slices too: it tells an intact floppy, where there is nothing to rebuild,
        // from one that no set uses, which is an error.
        claimed = true;
        if (set.State(s) != recovery::SliceState::kGood) targets.push_back(s);
      }
    if (targets.empty()) continue;
    fs::create_directories(fresh, ec);
    recovery::RebuildOutcome outcome = recovery::RebuildSlicesInto(
        set.survey, [&](int slice) { return set.Path(shelf, slice); }, targets,
        [&](int slice, const uint8_t* bytes, uint32_t) {
          std::string file = SliceFileName(name, set.n, slice);
          std::string path = (fs::path(fresh) / file).string();
          const recovery::RecoveryHeader& h = set.survey.header;
          bool written = slice < set.n ? recovery::WritePieceFile(path.c_str(), h, slice, bytes)
                                       : recovery::WriteRecoveryFile(path.c_str(), h, slice - set.n + 1, bytes);
          // Lower-cased because the copy of the kept files below compares names without regard to
          // case.
          if (written) rebuiltFiles.push_back(Lower(file));
          return written;
        });
    if (outcome.status == recovery::RebuildStatus::kTooFew) {
      ReportTooFew(set, outcome.shortfall);
      failed = true;
    } else if (outcome.status != recovery::RebuildStatus::kOk) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolCannotRebuildDisk, name.c_str(),
                            outcome.failedSlice >= 0 ? DiskList(set, {outcome.failedSlice}).c_str() : "?");
      failed = true;
    } else {
      for (int s : targets) ConsoleOut.Print(texts::kKvtoolDiskRebuilt, SliceFileName(name, set.n, s).c_str(), disk);
    }
  }
  // One failed set discards the new floppy whole, even if other sets were rebuilt onto it; the old
  // folder has not been touched yet.
  if (failed || !claimed) {
    fs::remove_all(fresh, ec);
    if (!failed) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolNoSetOnDisk, disk);
    }
    return 1;
  }
  if (rebuiltFiles.empty()) {
    ConsoleOut.Print(texts::kKvtoolNothingToRebuild, disk);
    return 0;
  }
  // The floppy's other files (good pieces of other sets) come onto the new one as they are.
  auto kept = shelf.files.find(disk);
  // A floppy whose folder is lost has no entry and nothing to keep. Rebuilt names are skipped,
  // since overwrite_existing would put the damaged file back over the new one.
  if (kept != shelf.files.end())
    for (const std::string& file : kept->second)
      if (std::find(rebuiltFiles.begin(), rebuiltFiles.end(), Lower(file)) == rebuiltFiles.end())
        fs::copy_file(fs::path(folder) / file, fs::path(fresh) / file, fs::copy_options::overwrite_existing, ec);
  // The old folder goes first because a rename does not replace a folder that still holds files.
  // If the rename fails, the new floppy stays under its ".new" name, which the message gives.
  fs::remove_all(folder, ec);
  fs::rename(fresh, folder, ec);
  if (ec) {
    ConsoleOut.PrintColor(kRed, texts::kKvtoolCannotPutFloppyInPlace, fresh.c_str(), folder.c_str());
    return 1;
  }
  return 0;
}

bool ShelfForRead(const std::string& dir, const std::string& scratch, std::string& readFrom) {
  readFrom = dir;
  Shelf shelf = LoadShelf(dir);
  std::vector<SetOnShelf> damaged;
  for (const std::string& name : SetsWithRecovery(shelf)) {
    SetOnShelf set = Survey(shelf, name);
    if (!set.survey.found) continue;  // read as it stands: the reader says what is missing
    // Looks at data slices only: a lost recovery floppy does not hinder reading, so it causes no
    // copy.
    for (int s = 0; s < set.n; ++s)
      if (set.State(s) != recovery::SliceState::kGood) {
        damaged.push_back(set);
        break;
      }
  }
  if (damaged.empty()) return true;
  std::error_code ec;
  // The reader is given a single folder, so all the floppies are copied, not just those of damaged
  // sets. The scratch folder must start empty: without an overwrite option, the copy fails on a
  // file that already exists.
  for (const auto& [disk, names] : shelf.files) {
    fs::copy(shelf.Folder(disk), fs::path(scratch) / ("disk-" + std::to_string(disk)), fs::copy_options::recursive, ec);
    if (ec) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolCannotCopyDisk, disk);
      return false;
    }
  }
  // Same floppy numbers under another root: slices are read from the original shelf and written to
  // the copy, so the original stays as it was.
  Shelf copy = shelf;
  copy.dir = scratch;
  for (const SetOnShelf& set : damaged) {
    std::vector<int> targets;
    for (int s = 0; s < set.n; ++s)
      if (set.State(s) != recovery::SliceState::kGood) targets.push_back(s);
    recovery::RebuildOutcome outcome = recovery::RebuildSlicesInto(
        set.survey, [&](int slice) { return set.Path(shelf, slice); }, targets,
        [&](int slice, const uint8_t* bytes, uint32_t) {
          // With no known floppy there is no folder to put the piece in, so the slice is refused.
          if (set.Disk(slice) == 0) return false;
          // A lost floppy had no folder to copy, so its folder is made here.
          fs::create_directories(copy.Folder(set.Disk(slice)), ec);
          std::string path = copy.PathOn(set.Disk(slice), SliceFileName(set.name, set.n, slice));
          return recovery::WritePieceFile(path.c_str(), set.survey.header, slice, bytes);
        });
    if (outcome.status == recovery::RebuildStatus::kTooFew) {
      ReportTooFew(set, outcome.shortfall);
      return false;
    }
    if (outcome.status != recovery::RebuildStatus::kOk) {
      ConsoleOut.PrintColor(kRed, texts::kKvtoolCannotRebuild, set.name.c_str());
      return false;
    }
    for (int s : targets)
      ConsoleOut.Print(texts::kKvtoolDiskRebuilt, SliceFileName(set.name, set.n, s).c_str(), set.Disk(s));
  }
  // Set only once every damaged set is rebuilt; on each failure above, readFrom still names the
  // original shelf.
  readFrom = scratch;
  return true;
}

}  // namespace kvtool
