// Fuzz target of the floppy reading side: the reader, the read button's listing and the replacement, over a
// shelf of simulated floppies whose span pieces are the fuzzer's bytes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/strings.h"

using namespace console;
using namespace span;

namespace {

// Between two pieces of the input.
const std::string kSeparator = "#KVPIECE#";
constexpr int kPieceFloppies = 3;
// Small floppies keep every run short; a replacement piece is at most this.
constexpr int64_t kCapacity = 8192;

struct Bench {
  kvfuzz::Scratch scratch;
  sim::FloppyShelf shelf{scratch / "shelf"};
  std::string dest = scratch / "dest";
  std::string sources = scratch / "src";
  std::string work = scratch / "kelvane.gz";
  std::vector<int> floppies;
  int blank;
  TStringList memo;
  Bench() {
    mkdir(dest.c_str(), 0700);
    mkdir(sources.c_str(), 0700);
    for (int i = 0; i < kPieceFloppies; ++i) floppies.push_back(shelf.Add("disk-" + std::to_string(i + 1), kCapacity));
    blank = shelf.Add("blank", kCapacity);
    ConsoleOut.Bind(&memo);
  }
  // Every file of the piece floppies with its content.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> all;
    for (int f : floppies) AddTree(shelf.Folder(f), shelf.Name(f) + "/", all);
    return all;
  }
  void AddTree(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& all) {
    for (const std::string& name : kvfuzz::Scratch::Entries(folder)) {
      std::string path = folder + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        AddTree(path, prefix + name + "/", all);
      else
        all[prefix + name] = kvfuzz::ReadFile(path);
    }
  }
};

int64_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

// The input: one byte that chooses the flow and the layout, then the pieces
// 1, 2, ... separated by kSeparator, each the whole file of a piece (span
// header and slice).
//   bits 0-1  0 the read button, 1 a drop of the first piece,
//             2 a replacement of the first floppy, 3 a replacement after a preceding floppy
//   bit 2     every piece on the first floppy instead of one floppy each
//   bits 3-4  the preceding floppy of a replacement
//   bits 5-7  the names: 4 the first piece is a whole archive (no suffix),
//             5 piece 2 is named ".gz.bak", 6 the pieces are in a folder, 7 upper case
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench;
  if (size == 0) return 0;
  const int mode = data[0];
  const int flow = mode & 3;
  const bool oneFloppy = (mode >> 2) & 1;
  const int preceding = (mode >> 3) & 3;
  const int naming = (mode >> 5) & 7;

  std::vector<std::string> pieces;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at; pieces.size() + 1 < kPieceFloppies && (at = rest.find(kSeparator)) != std::string::npos;) {
    pieces.push_back(rest.substr(0, at));
    rest.erase(0, at + kSeparator.size());
  }
  pieces.push_back(rest);

  const std::string base = naming == 7 ? "LETTRE.TXT.GZ" : "lettre.txt.gz";
  const std::string folder = naming == 6 ? "archives/" : "";
  const std::string drivePath = naming == 6 ? "a:\\archives\\" : "a:\\";
  std::string source;  // the archive that the pieces' slices make, dropped for a replacement
  int64_t claimed = 0, existing = 0;
  std::map<std::string, std::string> before;  // the piece floppies' files
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string name = base + "." + std::to_string(i + 1);
    if (naming == 4 && i == 0) name = base;
    if (naming == 5 && i == 1) name = base + ".bak";
    int f = bench.floppies[oneFloppy ? 0 : i];
    if (!folder.empty()) mkdir((bench.shelf.Folder(f) + "/archives").c_str(), 0700);
    kvfuzz::WriteFile(bench.shelf.Folder(f) + "/" + folder + name, pieces[i]);
    before[bench.shelf.Name(f) + "/" + folder + name] = pieces[i];
    if (naming == 4 && i == 0) {
      // A whole archive: no span header, all of it may be copied (a one-floppy set rebuilt with its
      // recovery floppies is read through the work archive).
      claimed = std::max(claimed, static_cast<int64_t>(pieces[i].size()));
      existing += static_cast<int64_t>(pieces[i].size());
      if (pieces[i].size() >= 8) source += pieces[i].substr(8);
    } else if (pieces[i].size() >= 8) {
      claimed = std::max(claimed, Le32(pieces[i], 0));
      existing += static_cast<int64_t>(pieces[i].size()) - 8;
      source += pieces[i].substr(8);
    }
  }

  {
    sim::ScriptedUser user(bench.shelf, kCapacity);
    // One blank floppy for the whole run: a second request is cancelled.
    bool blankGiven = false;
    user.makeBlank = [&](int64_t) {
      if (blankGiven) return -1;
      blankGiven = true;
      return bench.blank;
    };
    user.replacementFloppy = bench.blank;
    user.precedingFloppy = bench.floppies[static_cast<size_t>(oneFloppy ? 0 : preceding % kPieceFloppies)];
    user.replaceFirst = flow == 2 ? kv::kIdYes : kv::kIdNo;
    bench.shelf.Insert(bench.floppies[0]);
    TStringList files;
    if (flow == 0) {
      LireKelvaneClick(files, false, bench.dest.c_str(), bench.work.c_str());
    } else if (flow == 1) {
      files.Add(drivePath + (naming == 4 ? base : base + ".1"));
      FilesDropped(files, false, bench.dest.c_str(), bench.work.c_str());
    } else {
      std::string dropped = bench.sources + "/" + base;
      kvfuzz::WriteFile(dropped, source);
      files.Add(dropped);
      FilesDropped(files, true, bench.dest.c_str(), bench.work.c_str());
    }
  }

  // The floppies of the set are only read.
  kvfuzz::Check(bench.Snapshot() == before, "a floppy of the set was changed");

  // The blank floppy takes one replacement piece at most, cut from the
  // dropped archive at its own offset.
  std::vector<std::string> written;
  for (const std::string& name : kvfuzz::Scratch::Entries(bench.shelf.Folder(bench.blank))) written.push_back(name);
  kvfuzz::Check(written.empty() || (flow >= 2 && written.size() == 1), "the blank floppy was written on");
  if (!written.empty()) {
    const std::string& name = written[0];
    std::string piece = kvfuzz::ReadFile(bench.shelf.Folder(bench.blank) + "/" + name);
    kvfuzz::Check(name.compare(0, base.size(), base) == 0, "the replacement piece has another name", name);
    if (name == base) {
      kvfuzz::Check(piece == source, "a whole replacement archive differs from the dropped one");
    } else {
      kvfuzz::Check(piece.size() >= 8, "a replacement piece without its header", name);
      int64_t offset = Le32(piece, 4);
      kvfuzz::Check(Le32(piece, 0) == static_cast<int64_t>(source.size()), "the replacement piece's total is wrong");
      kvfuzz::Check(offset >= 0 &&
                        offset + static_cast<int64_t>(piece.size()) - 8 <= static_cast<int64_t>(source.size()) &&
                        source.compare(static_cast<size_t>(offset), piece.size() - 8, piece, 8, std::string::npos) == 0,
                    "the replacement slice is not the archive's bytes at its offset");
    }
  }

  // The work archive holds no more than the pieces' bytes can fill (a slice
  // never starts behind the end of those before it), and no more than their
  // headers say the archive has.
  int64_t workSize = kvfuzz::FileSize(bench.work);
  // A replacement of a dropped ".gz" only holds the work archive (an empty file) against other runs.
  if (flow >= 2) kvfuzz::Check(workSize <= 0, "a replacement of a dropped .gz wrote into the work archive");
  kvfuzz::Check(workSize <= std::min(claimed, existing), "the work archive is larger than the pieces can fill",
                std::to_string(workSize) + " > min(" + std::to_string(claimed) + ", " + std::to_string(existing) + ")");

  // Nothing else in the destination folder than the file read back, nothing
  // new in the run's folder.
  std::set<std::string> restored = kvfuzz::Scratch::Entries(bench.dest);
  for (const std::string& name : restored)
    kvfuzz::Check(name == (naming == 7 ? "LETTRE.TXT" : "lettre.txt"), "a stray file in the destination", name);
  for (const std::string& name : kvfuzz::Scratch::Entries(bench.scratch.Path()))
    kvfuzz::Check(name == "shelf" || name == "dest" || name == "src" || name == "kelvane.gz", "a stray file", name);

  // What the run made goes; the checks above say there is nothing else.
  for (const auto& file : before) std::remove((bench.scratch / "shelf/" + file.first).c_str());
  if (!folder.empty())
    for (int f : bench.floppies) rmdir((bench.shelf.Folder(f) + "/archives").c_str());
  for (const std::string& name : written) std::remove((bench.shelf.Folder(bench.blank) + "/" + name).c_str());
  for (const std::string& name : restored) std::remove((bench.dest + "/" + name).c_str());
  std::remove((bench.sources + "/" + base).c_str());
  std::remove(bench.work.c_str());
  bench.memo.Clear();
  return 0;
}
