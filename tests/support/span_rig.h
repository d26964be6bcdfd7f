// The test bench of the spanning flows: a temporary folder, a shelf of floppies, a scripted user and the console memo.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "util/strings.h"

namespace kvtest {

constexpr int64_t kFloppy = 1457664;  // free space of a blank 1.44 MB floppy

struct SpanRig {
  sim::TempFolder tmp;
  sim::FloppyShelf shelf{tmp / "shelf"};
  sim::ScriptedUser user{shelf, kFloppy};
  TStringList memo;
  std::string work = tmp / "kelvane.gz";
  std::string dest = tmp / "dest";
  std::string sources = tmp / "src";

  SpanRig() {
    sim::MakeDirs(dest);
    sim::MakeDirs(sources);
    console::ConsoleOut.Bind(&memo);
  }
  ~SpanRig() { console::ConsoleOut.Bind(nullptr); }

  // A source file outside drive A:.
  std::string Source(const std::string& name, const std::string& bytes) {
    std::string path = sim::JoinPath(sources, name);
    sim::WriteBytes(path, bytes);
    return path;
  }
  // A blank floppy put into the drive.
  int InsertBlank(int64_t capacity = kFloppy) {
    int f = shelf.AddBlank(capacity);
    shelf.Insert(f);
    return f;
  }
  void Drop(const std::vector<std::string>& paths, bool replacement = false) {
    TStringList files;
    for (const std::string& p : paths) files.Add(p);
    span::FilesDropped(files, replacement, dest.c_str(), work.c_str());
  }
  void ReadButton() {
    TStringList files;
    span::LireKelvaneClick(files, false, dest.c_str(), work.c_str());
  }
  std::vector<std::string> Lines() const { return memo.Items(); }
  // The console text as printed: lines joined by "\n", the last one
  // closed unless it is still open.
  std::string AllText() const {
    std::string all;
    for (size_t i = 0; i < memo.Items().size(); ++i) all += (i ? "\n" : "") + memo.Items()[i];
    if (!memo.Items().empty() && !console::ConsoleOut.LineOpen()) all += "\n";
    return all;
  }
  // Every file of every floppy with its content, to show that nothing changed.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> all;
    for (int f = 0; f < shelf.Count(); ++f)
      for (const std::string& name : shelf.Files(f))
        all[shelf.Name(f) + "/" + name] = sim::ReadBytes(shelf.PathOn(f, name));
    return all;
  }
};

// The three-floppy set of a 3000000-byte gzip file written onto blank
// floppies of 1457664 bytes: `gz` is the dropped file, `original` what it
// expands to, `floppies` the shelf numbers of disk-1 to disk-3.
struct ExampleSet {
  std::string gz;
  std::string original;
  std::vector<int> floppies;
};
bool WriteExampleSet(SpanRig& rig, ExampleSet& set);

// A gzip file made by the program's own compressor of exactly `length`
// bytes; `original` receives the bytes it expands to.
bool MakeGzipOfLength(const std::string& path, int64_t length, std::string& original, const std::string& scratch);

// The 8-byte span header of a piece: total length, then slice offset, both little-endian.
inline std::string Header(int32_t total, int32_t offset) {
  std::string h(8, '\0');
  for (size_t i = 0; i < 4; ++i) {
    h[i] = static_cast<char>(static_cast<uint32_t>(total) >> (8 * i));
    h[4 + i] = static_cast<char>(static_cast<uint32_t>(offset) >> (8 * i));
  }
  return h;
}

}  // namespace kvtest
