// Fuzz target of install.ini: any bytes as the description file, read section by section as the uninstaller
// reads it, each shortcut line split, checked against the reading rules written out once more here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "install/description.h"
#include "install/reports.h"
#include "install/shortcuts.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/strings.h"

using namespace console;
using namespace install;

namespace {

// The sections as the reading rules make them: a 4-byte count, then as many
// turns, each reading at most 299 bytes up to and including a line feed and
// dropping the last byte. A line is a C string in the program: it ends at
// its first zero byte.
struct ModelStream {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  int32_t Count() {
    if (size - pos < 4) {
      pos = size;
      return 0;
    }
    uint32_t v = static_cast<uint32_t>(data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16)) |
                 (static_cast<uint32_t>(data[pos + 3]) << 24);
    pos += 4;
    return static_cast<int32_t>(v);
  }
  std::vector<std::string> Section() {
    std::vector<std::string> lines;
    int32_t n = Count();
    for (int32_t i = 0; i < n && pos < size; ++i) {
      size_t start = pos;
      while (pos < size && pos - start < kIniLineSize - 1) {
        if (data[pos++] == '\n') break;
      }
      std::string line(reinterpret_cast<const char*>(data + start), pos - start - 1);
      lines.push_back(line.c_str());
    }
    return lines;
  }
};

// A shortcut line split by the rules: the name before the first "=", the
// target up to the first space after it, the arguments after that space and
// the spaces that follow it.
bool ModelSplit(const std::string& line, ShortcutEntry& entry) {
  entry = ShortcutEntry();
  size_t equal = line.find('=');
  if (line.empty() || equal == std::string::npos) return false;
  entry.name = line.substr(0, equal);
  std::string rest = line.substr(equal + 1);
  size_t space = rest.find(' ');
  entry.target = rest.substr(0, space);
  if (space != std::string::npos) {
    size_t args = rest.find_first_not_of(' ', space);
    if (args != std::string::npos) {
      entry.arguments = rest.substr(args);
      entry.hasArguments = true;
    }
  }
  return true;
}

void CheckSplit(const std::string& line) {
  ShortcutEntry got, want;
  bool isEntry = SplitShortcutEntry(line.c_str(), got);
  kvfuzz::Check(isEntry == ModelSplit(line, want), "a line was taken for an entry, or not, against the rules", line);
  if (!isEntry) return;
  kvfuzz::Check(got.name == want.name && got.target == want.target && got.arguments == want.arguments &&
                    got.hasArguments == want.hasArguments,
                "the shortcut line was split against the rules", line);
}

int Entries(const std::vector<std::string>& lines) {
  int n = 0;
  ShortcutEntry e;
  for (const std::string& line : lines) n += ModelSplit(line, e) ? 1 : 0;
  return n;
}

struct Bench {
  kvfuzz::Scratch scratch;
  std::string ini = scratch / "install.ini";
  std::string root = scratch / "root";
  std::string menu = root + "/menu";
  std::string install = root + "/app";
  TStringList french, english;
  // Folders that no name of the file may reach, and the shortcut folders,
  // where files may go but none may come or be written to.
  std::set<std::string> shortcutFolders{menu, menu + "/sub"};
  std::array<std::string, 3> shortcuts{menu + "/Kelvane.lnk", menu + "/keep.lnk", menu + "/sub/keep.lnk"};
  kvfuzz::FolderWatch watch;
  Bench() {
    mkdir(root.c_str(), 0700);
    mkdir(menu.c_str(), 0700);
    mkdir((menu + "/sub").c_str(), 0700);
    mkdir(install.c_str(), 0700);
    for (const std::string& path : {scratch / "keep.lnk", root + "/keep.lnk", root + "/Kelvane.lnk",
                                    install + "/Kelvane.exe", install + "/keep.lnk"})
      kvfuzz::WriteFile(path, "x");
    for (const std::string& path : shortcuts) kvfuzz::WriteFile(path, "x");
    kvfuzz::WriteFile(ini, "");
    for (const std::string& folder : {scratch.Path(), root, install}) watch.Add(folder);
    for (const std::string& folder : shortcutFolders) watch.Add(folder);
    ConsoleOut.Bind(&french);
    ConsoleEnglish.Bind(&english);
  }
  // The input as install.ini, the shortcut files that the last run deleted
  // put back, and the changes that this made forgotten.
  void Prepare(const uint8_t* data, size_t size) {
    if (!kvfuzz::WriteFile(ini, data, size)) kvfuzz::Fail("cannot write install.ini");
    for (size_t i = 0; i < shortcuts.size(); ++i)
      if (deleted[i]) kvfuzz::WriteFile(shortcuts[i], "x");
    deleted.fill(false);
    watch.Changes();
  }
  // What the run changed: only shortcut files of the shortcut folders deleted.
  void CheckChanges() {
    for (const kvfuzz::FolderWatch::Change& change : watch.Changes()) {
      std::string path = change.folder + "/" + change.name;
      size_t shortcut = static_cast<size_t>(std::find(shortcuts.begin(), shortcuts.end(), path) - shortcuts.begin());
      if (change.what == IN_DELETE && shortcut < shortcuts.size()) {
        deleted[shortcut] = true;
        continue;
      }
      if (shortcutFolders.count(change.folder) && (change.what & (IN_CREATE | IN_MOVED_TO)))
        kvfuzz::Fail("a file was created", path);
      kvfuzz::Fail(shortcutFolders.count(change.folder) ? "a file of the shortcut folder was changed"
                                                        : "a file outside the shortcut folder changed",
                   path);
    }
  }
  // Which shortcut files the last run deleted: flags, not names, so that a
  // run leaves nothing on the heap that the next one frees (libFuzzer would
  // take it for a leak and look for one after every such run).
  std::array<bool, 3> deleted{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench;
  bench.Prepare(data, size);

  ModelStream model{data, size};
  std::vector<std::vector<std::string>> sections;
  for (int i = 0; i < 5; ++i) sections.push_back(model.Section());
  for (size_t s = 3; s < 5; ++s)
    for (const std::string& line : sections[s]) CheckSplit(line);

  // The uninstaller's reading: both presentation texts, the file list, then
  // the two shortcut sections (the Start menu's deleted, the Startup
  // folder's created: this platform has no shortcut files, so the first
  // entry fails and the rest of the section is read past).
  TInstallIni ini;
  if (!ini.Open(bench.ini.c_str())) kvfuzz::Fail("cannot open install.ini");
  TStringList memo;
  ReadSectionIntoMemo(memo, ini);
  kvfuzz::Check(memo.Items() == sections[0], "section 1 differs from the reading rules");
  ReadSectionIntoMemo(memo, ini);
  kvfuzz::Check(memo.Items() == sections[1], "section 2 differs from the reading rules");
  SkipSection(ini);
  DeleteShortcutList(ini, bench.menu.c_str());
  int deleteReports = static_cast<int>(bench.french.Items().size());
  kvfuzz::Check(deleteReports == Entries(sections[3]), "not one report per shortcut entry of section 4");
  kvfuzz::Check(bench.english.Items().size() == bench.french.Items().size(), "the reports in both languages differ");
  bool created = CreateShortcutList(bench.menu.c_str(), bench.install.c_str(), ini);
  kvfuzz::Check(created == (Entries(sections[4]) == 0), "a shortcut list said it was created against the platform");
  // The stream is left where the five sections end.
  memo.Clear();
  ReadSectionIntoMemo(memo, ini);
  ModelStream after = model;
  kvfuzz::Check(memo.Items() == after.Section(), "the stream did not stop after the fifth section");

  // Nothing outside the shortcut folder was touched, nothing was created.
  bench.CheckChanges();
  // What a run keeps goes with it, so that libFuzzer sees no memory held from one run to the next.
  bench.french.Clear();
  bench.english.Clear();
  return 0;
}
