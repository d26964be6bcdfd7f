// Writes the seed corpora of the fuzz targets: gzip streams of the program's own compressor, a real set of
// three span pieces written by its own writer, the distribution's install.ini, console messages, small floppy images.
//   fuzz_make_seeds SOURCE-TREE CORPUS-FOLDER
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "floppyimg/image.h"
#include "floppyimg/names.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "tests/fuzz/recovery_set.h"
#include "tests/unit/floppyimg_craft.h"
#include "util/strings.h"

using namespace codec;
using namespace console;
using namespace span;

namespace {

std::string g_out;
int g_written = 0;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::string folder = g_out + "/" + target;
  sim::MakeDirs(folder);
  if (!sim::WriteBytes(folder + "/" + name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
    std::exit(1);
  }
  ++g_written;
}

// `data` compressed by the program's compressor with a "gzip" method.
std::string Gzip(sim::TempFolder& tmp, const std::string& data, const char* method = "gzip") {
  std::string raw = tmp / "raw", gz = tmp / "raw.gz";
  sim::WriteBytes(raw, data);
  if (!CompressFile(method, raw.c_str(), gz.c_str(), nullptr)) {
    std::fprintf(stderr, "the compressor failed\n");
    std::exit(1);
  }
  return sim::ReadBytes(gz);
}

void GzipSeeds(sim::TempFolder& tmp) {
  const std::string text = sim::MakeBytes(6000, 3, true);
  const std::string letter = Gzip(tmp, text);
  Seed("fuzz_gzip_expand", "empty.gz", Gzip(tmp, ""));
  Seed("fuzz_gzip_expand", "abc.gz", Gzip(tmp, "abc"));
  Seed("fuzz_gzip_expand", "text-6.gz", letter);
  Seed("fuzz_gzip_expand", "text-1.gz", Gzip(tmp, text, "gzip -1"));
  Seed("fuzz_gzip_expand", "text-9.gz", Gzip(tmp, text, "gzip -9"));
  // Past the expander's 32768-byte read-ahead: the trailer comes with a refill.
  Seed("fuzz_gzip_expand", "noise-40k.gz", Gzip(tmp, sim::MakeBytes(40000, 4, false)));
  Seed("fuzz_gzip_expand", "two-members.gz", Gzip(tmp, "first\n") + Gzip(tmp, "second\n"));
  Seed("fuzz_gzip_expand", "cut.gz", letter.substr(0, letter.size() / 2));
  std::string crc = letter;
  crc[crc.size() - 8] ^= 1;
  Seed("fuzz_gzip_expand", "crc.gz", crc);
  // The header fields another writer sets: a stored name and a comment.
  std::string named =
      letter.substr(0, 10) + "lettre.txt" + std::string(1, '\0') + "note" + std::string(1, '\0') + letter.substr(10);
  named[3] = 0x18;
  Seed("fuzz_gzip_expand", "name-comment.gz", named);
}

std::string Piece(const std::string& path) { return sim::ReadBytes(path); }

void SpanSeeds(sim::TempFolder& tmp) {
  // A real set: a 2900-byte file that does not compress, dropped as a ".gz"
  // and written by the program onto floppies that each take 1192 bytes of
  // slice: three pieces.
  std::string gz = Gzip(tmp, sim::MakeBytes(2900, 5, false));
  std::string sources = tmp / "src";
  sim::MakeDirs(sources);
  std::string dropped = sim::JoinPath(sources, "lettre.txt.gz");
  sim::WriteBytes(dropped, gz);
  sim::FloppyShelf shelf(tmp / "shelf");
  sim::ScriptedUser user(shelf, 1200);
  TStringList memo;
  ConsoleOut.Bind(&memo);
  shelf.Insert(shelf.AddBlank(1200));
  TStringList files;
  files.Add(dropped);
  std::string work = tmp / "kelvane.gz";
  FilesDropped(files, false, (tmp / "dest").c_str(), work.c_str());
  ConsoleOut.Bind(nullptr);
  std::vector<std::string> pieces;
  for (int n = 1; n <= 3; ++n) {
    std::string name = "lettre.txt.gz." + std::to_string(n);
    int floppy = shelf.Holding(name);
    if (floppy < 0) {
      std::fprintf(stderr, "the writer made no piece %d\n", n);
      std::exit(1);
    }
    pieces.push_back(Piece(shelf.PathOn(floppy, name)));
  }
  if (shelf.Holding("lettre.txt.gz.4") >= 0) {
    std::fprintf(stderr, "the writer made more than three pieces\n");
    std::exit(1);
  }
  const std::string sep = "#KVPIECE#";
  const std::string set = pieces[0] + sep + pieces[1] + sep + pieces[2];
  struct {
    int mode;
    const char* name;
  } modes[] = {{0x00, "read-button"}, {0x01, "drop-first"}, {0x02, "replace-first"}, {0x0B, "replace-after-2"},
               {0x04, "one-floppy"},  {0xA0, "bak-suffix"}, {0xC1, "in-a-folder"},   {0xE0, "upper-case"}};
  for (const auto& m : modes) Seed("fuzz_span", m.name, std::string(1, static_cast<char>(m.mode)) + set);
  // A whole archive on one floppy, read by the button.
  Seed("fuzz_span", "whole-archive", std::string(1, static_cast<char>(0x80)) + gz);
}

std::string Le32(int32_t v) {
  std::string s(4, '\0');
  for (size_t i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}

std::string Section(const std::vector<std::string>& lines) {
  std::string s = Le32(static_cast<int32_t>(lines.size()));
  for (const std::string& line : lines) s += line + "\n";
  return s;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = sim::ReadBytes(path), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void InstallIniSeeds(const std::string& tree) {
  // The distribution's description file, from the texts it is made of (in
  // the fuzz build's tree they are already Windows-1252).
  std::string dist = tree + "/install/dist/";
  std::string real = Section(Lines(dist + "presentation_fr.txt")) + Section(Lines(dist + "presentation_en.txt")) +
                     Section({"kelvane.exe", "install.ini"}) + Section(Lines(dist + "menu.txt")) +
                     Section(Lines(dist + "startup.txt"));
  Seed("fuzz_install_ini", "dist.ini", real);
  Seed("fuzz_install_ini", "shortcuts.ini",
       Section({"Bonjour"}) + Section({"Hello"}) + Section({"kelvane.exe", ""}) +
           Section({"Kelvane=Kelvane.exe", "Lire la disquette=Kelvane.exe  -lire a:", "sans egal", "",
                    "vide=", "espaces=Kelvane.exe   ", "sub\\keep=x", "..\\keep=x"}) +
           Section({"Kelvane=Kelvane.exe -demarrage"}));
  Seed("fuzz_install_ini", "long-line.ini",
       Section({std::string(400, 'x'), "court"}) + Section({}) + Section({}) + Section({std::string(298, 'k') + "=a"}) +
           Section({}));
  Seed("fuzz_install_ini", "short-count.ini", Le32(5) + "un\ndeux\n" + Le32(-1));
  // Past the reader's 4096-byte buffer: a line and a count across its refill.
  std::vector<std::string> many(60, std::string(79, 'p'));
  Seed("fuzz_install_ini", "past-buffer.ini",
       Section(many) + Section({"Hello"}) + Section({"kelvane.exe"}) + Section({"Kelvane=Kelvane.exe"}) + Section({}));
}

void HistorySeeds() {
  // Structured by the target's reader of its bytes: the texts come first,
  // the numbers from the end.
  Seed("fuzz_history", "folders",
       std::string("c:\\docs\\\\d:\\archives\\\\C:\\DOCS\\\\e:\\\\") + std::string(24, '\1'));
  Seed("fuzz_history", "long", std::string(600, 'a') + std::string(40, '\2'));
  Seed("fuzz_history", "mixed", std::string("x\\y\\z\\") + "\x05\x01\x02\x00\x01\x02\x00\x01\x09\x00\x01");
}

void ConsoleSeeds() {
  auto msg = [](int control, const std::string& text) {
    return std::string(1, static_cast<char>(control)) + text + '\0';
  };
  Seed("fuzz_console", "write-line",
       std::string(1, '\1') + msg(0, "Ecriture ") + msg(3 | (1 << 3), "") + msg(3 | (2 << 3), "") + msg(0, "ok\n"));
  Seed("fuzz_console", "feeds",
       std::string(1, '\1') + msg(0, "a\n\nb") + msg(0, "\n") + msg(0, "") + msg(0, "\rmot") + msg(1, "x\ry\n"));
  Seed("fuzz_console", "long", std::string(1, '\1') + msg(5, std::string(300, 'L')) + msg(6 | (30 << 3), "fin"));
  Seed("fuzz_console", "full-memo",
       std::string(1, '\x08') + msg(0, "une ligne\n") + msg(0, "deux\ntrois\n") + msg(2, "a:\\lettre.txt.gz") +
           msg(7, "perdu\n") + msg(0, "\rquatre\n"));
}

std::string ImageBytes(const floppyimg::Image& image) {
  return std::string(image.Bytes().begin(), image.Bytes().end());
}

void FloppyImageSeeds() {
  using floppyimg::Image;
  const floppyimg::DosStamp stamp = floppyimg::MakeDosStamp(2026, 12, 21, 9, 0, 0);
  const floppyimg::Geometry small = kvimg::SmallGeometry();
  const kvimg::Layout l(small);
  Image blank = Image::Blank(small, 1);
  Seed("fuzz_floppyimg", "blank.img", ImageBytes(blank));

  // Pieces with long names (one of four entries), an empty file, a deleted one.
  Image files = Image::Blank(small, 2);
  files.WriteFile("lettre.txt.gz.1", sim::MakeBytes(1500, 1, false), stamp);
  files.WriteFile("R\xE9sum\xE9.gz.2", "abc", stamp);
  files.WriteFile("VIDE.TXT", "", stamp);
  files.WriteFile("efface.gz.3", "gone", stamp);
  files.WriteFile(std::string(40, 'n') + ".gz.4", sim::MakeBytes(700, 2, true), stamp);
  files.DeleteFile("efface.gz.3");
  Seed("fuzz_floppyimg", "files.img", ImageBytes(files));
  // Only the tables: the rest of the floppy reads as blank.
  Seed("fuzz_floppyimg", "tables-only.img", ImageBytes(files).substr(0, l.dataStart));
  // A chain that comes back on itself.
  std::vector<uint8_t> loop = files.Bytes();
  kvimg::SetFat(loop, l, 4, 2);
  Seed("fuzz_floppyimg", "loop.img", std::string(loop.begin(), loop.end()));

  // A sub-folder holding a long-named file and a folder inside it.
  std::vector<uint8_t> b = blank.Bytes();
  uint32_t at = kvimg::AddFolder(b, l, 0, "SUB        ", 2);
  kvimg::PutEntry(b, at, "INNER      ", 0x10, 3, 0);
  const char* alias = "UNFICH~1TXT";
  uint8_t sum = floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(alias));
  kvimg::PutLongEntry(b, at + 32, 0x42, sum, u"Un fichier au nom long.txt", 13);
  kvimg::PutLongEntry(b, at + 64, 0x01, sum, u"Un fichier au nom long.txt", 0);
  kvimg::PutEntry(b, at + 96, alias, 0x20, 5, 4);
  kvimg::SetFat(b, l, 5, 0xFFF);
  uint32_t inner = l.Cluster(3);
  kvimg::PutEntry(b, inner, ".          ", 0x10, 3, 0);
  kvimg::PutEntry(b, inner + 32, "..         ", 0x10, 2, 0);
  kvimg::PutEntry(b, inner + 64, "DEEP    TXT", 0x20, 6, 2);
  kvimg::SetFat(b, l, 3, 0xFFF);
  kvimg::SetFat(b, l, 6, 0xFFF);
  kvimg::PutEntry(b, l.RootSlot(1), "PIECE   GZ1", 0x20, 7, 600);
  kvimg::SetFat(b, l, 7, 8);
  kvimg::SetFat(b, l, 8, 0xFFF);
  Seed("fuzz_floppyimg", "folders.img", std::string(b.begin(), b.end()));

  // Two sectors a cluster, as on 720 KB and 2.88 MB floppies.
  Image pairs = Image::Blank(floppyimg::Geometry{512, 2, 1, 2, 16, 32, 0xF9, 1, 8, 2}, 3);
  pairs.WriteFile("plan.dwg.gz.1", sim::MakeBytes(2100, 3, false), stamp);
  pairs.WriteFile("PLAN.TXT", "x", stamp);
  Seed("fuzz_floppyimg", "two-per-cluster.img", ImageBytes(pairs));
}

}  // namespace

void RecoverySeeds() {
  // Recovery files of the small set of recovery_set.h: whole, cut, with a
  // damaged header, with a damaged slice, and a header alone.
  const std::string one = kvfuzz::RecoveryFile(1, 1);
  Seed("fuzz_recovery", "k1-r1.rec", one);
  Seed("fuzz_recovery", "k2-r2.rec", kvfuzz::RecoveryFile(2, 2));
  Seed("fuzz_recovery", "k3-r3.rec", kvfuzz::RecoveryFile(3, 3));
  Seed("fuzz_recovery", "cut.rec", one.substr(0, one.size() - 50));
  std::string header = one;
  header[40] ^= 1;
  Seed("fuzz_recovery", "damaged-header.rec", header);
  std::string slice = one;
  slice[slice.size() - 1] ^= 1;
  Seed("fuzz_recovery", "damaged-slice.rec", slice);
  Seed("fuzz_recovery", "header-only.rec", one.substr(0, recovery::HeaderSize(3, 1)));
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE-TREE CORPUS-FOLDER\n");
    return 2;
  }
  g_out = argv[2];
  sim::TempFolder tmp;
  GzipSeeds(tmp);
  SpanSeeds(tmp);
  InstallIniSeeds(argv[1]);
  HistorySeeds();
  ConsoleSeeds();
  RecoverySeeds();
  FloppyImageSeeds();
  std::printf("fuzz seeds: %d files in %s\n", g_written, g_out.c_str());
  return 0;
}
