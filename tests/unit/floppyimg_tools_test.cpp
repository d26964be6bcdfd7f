// Floppy images beside the standard FAT tools: what the library writes passes fsck.fat and reads in mtools, and
// what mkfs.fat, mformat and mcopy make is read by the library.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "floppyimg/image.h"
#include "floppyimg/names.h"
#include "sim/files.h"

using floppyimg::Entry;
using floppyimg::Format;
using floppyimg::Image;
using floppyimg::Status;

namespace {

const floppyimg::DosStamp kStamp = floppyimg::MakeDosStamp(2026, 12, 21, 10, 5, 30);

// The status is the command's exit code, or -1 when the pipe could not be opened or the command
// did not exit normally, so 0 means that the command ran and succeeded.
struct ToolRun {
  int status;
  std::string output;
};

// Runs a shell command in the UTF-8 locale (mtools writes and takes names in
// the locale's characters), with its output and errors together.
ToolRun Shell(const std::string& command) {
  // Plain text joining: callers put paths and image names in single quotes themselves, since the
  // test names hold spaces and characters outside ASCII.
  std::string line = "LC_ALL=C.UTF-8 " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  // Starting at -1 keeps a popen that failed from looking like a command that succeeded with no
  // output.
  ToolRun run{-1, std::string()};
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // Closing comes after the read loop has met the end of the output. Closed earlier, a tool still
  // writing would be stopped by a broken pipe and its status would say nothing about the image.
  int status = pclose(pipe);
  // pclose gives a wait status, not an exit code: the code has to be taken out with WEXITSTATUS,
  // and only when WIFEXITED says that there is one.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The tool's path, also where a user's PATH leaves out the system folders; empty when it is not installed.
std::string ToolPath(const std::string& tool) {
  // The folders are listed only when the shell does not find the tool itself, so a tool in PATH
  // gives a single line.
  ToolRun run = Shell("command -v " + tool + " || ls /usr/sbin/" + tool + " /sbin/" + tool);
  if (run.status != 0 && run.output.find('/') == std::string::npos) return std::string();
  std::string path = run.output.substr(0, run.output.find('\n'));
  return path.find('/') == std::string::npos ? std::string() : path;
}

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body and before any work. In a helper it would leave the helper and the test would run on.
#define REQUIRE_TOOLS(...)               \
  for (const char* tool : {__VA_ARGS__}) \
    if (ToolPath(tool).empty())          \
  GTEST_SKIP() << tool << " is not installed (Debian packages dosfstools and mtools: tools/setup-deps.sh --test)"

// fsck.fat and mkfs.fat are run by the path found here, because they usually live in a system
// folder that a user's PATH may lack. The mtools programs are run by their bare names.
std::string Fsck() { return ToolPath("fsck.fat"); }

// fsck.fat -n reads and never repairs: clean is exit 0 and nothing but its
// version line and the summary ("img: N files, U/C clusters").
void ExpectClean(const std::string& image) {
  ToolRun run = Shell(Fsck() + " -n '" + image + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  // The exit code alone would let a remark pass that fsck.fat does not count as an error. Counting
  // the line ends catches it: one remark makes three lines instead of two.
  int lines = 0;
  for (char c : run.output) lines += c == '\n';
  EXPECT_EQ(lines, 2) << run.output;
}

// The library takes names in Windows-1252 while mtools, in the locale Shell sets, prints and takes
// UTF-8. Names pass through here before they are compared with a listing or put in a command; file
// contents never do. The three branches are enough, since every Windows-1252 character lies below
// U+10000 and outside the surrogates.
std::string Utf8(const std::string& cp1252) {
  std::string out;
  for (char16_t c : floppyimg::FromCp1252(cp1252)) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two bytes for U+0080 to U+07FF. Byte E9 is U+00E9: the top bits are 3, giving C3, and the
      // low six are 29, giving A9.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three bytes from U+0800 up. Byte 80 of Windows-1252 is the euro sign, U+20AC: 2 gives E2,
      // 02 gives 82 and 2C gives AC.
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The names of a folder as mdir -b gives them ("::/SUB/" for a folder).
std::vector<std::string> Mdir(const std::string& image, const std::string& folder = "") {
  ToolRun run = Shell("mdir -b -i '" + image + "' '::/" + folder + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> names;
  std::istringstream lines(run.output);
  std::string line;
  // The folder is given without slashes. For "SUB" the prefix is "::/SUB/", for the root just
  // "::/".
  const std::string prefix = "::/" + (folder.empty() ? "" : folder + "/");
  // Lines without the prefix, such as a message of the tool, are dropped. A folder keeps the slash
  // mdir puts after it, so "::/SUB/" in the root comes back as "SUB/".
  while (std::getline(lines, line))
    if (line.compare(0, prefix.size(), prefix) == 0) names.push_back(line.substr(prefix.size()));
  return names;
}

// Takes one file out of the image by way of a host file and returns its bytes. The name must
// already be UTF-8.
std::string Mcopy(sim::TempFolder& tmp, const std::string& image, const std::string& utf8Name) {
  std::string out = tmp / "mcopy.out";
  // Each call uses the same host file. Without this removal a failed mcopy could leave the
  // previous file's bytes to be returned as this one's.
  std::remove(out.c_str());
  // The -n keeps mcopy from asking before it overwrites; a question would wait for an answer on
  // the test's own input.
  ToolRun run = Shell("mcopy -n -i '" + image + "' '::/" + utf8Name + "' '" + out + "'");
  EXPECT_EQ(run.status, 0) << utf8Name << ": " << run.output;
  return sim::ReadBytes(out);
}

// Names come in the order List gives them, in Windows-1252, and a folder has no slash after it,
// unlike in Mdir. A failed List is recorded as a test failure but does not end the test.
std::vector<std::string> NamesOf(const Image& image, const std::string& folder = "") {
  std::vector<Entry> entries;
  EXPECT_EQ(image.List(folder, &entries), Status::kOk);
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  return names;
}

}  // namespace

TEST(FloppyImageTools, ImagesWrittenHerePassFsckAndCopyOutWithMtools) {
  REQUIRE_TOOLS("fsck.fat", "mdir", "mcopy");
  sim::TempFolder tmp;
  // The sizes and names are picked for their edges: 700000 bytes fill most of a 737280-byte
  // floppy, 513 is one byte past a sector, and one file is empty. The name of 205 characters needs
  // 16 long-name entries of 13 characters each, while README.TXT fits a plain 8.3 entry.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"lettre.txt.gz.1", sim::MakeBytes(700000, 1, false)},
      {"plan.dwg.gz.12", sim::MakeBytes(1, 2, false)},
      {"R\xE9sum\xE9 annuel \x80.pdf.gz.2", sim::MakeBytes(4097, 3, true)},
      {std::string(200, 'n') + ".gz.3", sim::MakeBytes(513, 4, false)},
      {"README.TXT", "lisez-moi\r\n"},
      {"vide.gz.1", ""},
  };
  for (Format format : {Format::k720, Format::k1440, Format::k2880}) {
    Image image = Image::Blank(format, 0x4B560001);
    for (const auto& f : files) ASSERT_EQ(image.WriteFile(f.first, f.second, kStamp), Status::kOk) << f.first;
    std::string path = tmp / "set-1.img";
    ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
    ExpectClean(path);
    std::vector<std::string> expected;
    for (const auto& f : files) expected.push_back(Utf8(f.first));
    // Comparing the vectors checks the order too: mdir must list the files in the order they were
    // written.
    EXPECT_EQ(Mdir(path), expected);
    for (const auto& f : files) EXPECT_EQ(Mcopy(tmp, path, Utf8(f.first)), f.second) << f.first;
    // Replaced and deleted pieces leave a clean floppy too.
    ASSERT_EQ(image.WriteFile("LETTRE.TXT.GZ.1", sim::MakeBytes(3000, 5, false), kStamp), Status::kOk);
    ASSERT_EQ(image.DeleteFile("plan.dwg.gz.12"), Status::kOk);
    // Written after a file has shrunk from 700000 to 3000 bytes and another is gone, so the
    // allocation now works on a disk with freed clusters and directory entries.
    ASSERT_EQ(image.WriteFile("lettre.txt.gz.2", sim::MakeBytes(9000, 6, false), kStamp), Status::kOk);
    ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
    ExpectClean(path);
    EXPECT_EQ(Mcopy(tmp, path, "LETTRE.TXT.GZ.1"), sim::MakeBytes(3000, 5, false));
    EXPECT_EQ(Mcopy(tmp, path, "lettre.txt.gz.2"), sim::MakeBytes(9000, 6, false));
    // mtools sees the date and time written.
    ToolRun dir = Shell("mdir -i '" + path + "' ::/README.TXT");
    EXPECT_NE(dir.output.find("2026-12-21  10:05"), std::string::npos) << dir.output;
    // The free space mtools counts is the library's.
    ToolRun info = Shell("mdir -i '" + path + "' ::/");
    // Taken after the Save above, so the image in memory and the one mdir reads hold the same
    // files.
    std::string free = std::to_string(image.FreeBytes());
    std::string spaced;
    for (size_t i = 0; i < free.size(); ++i) {
      // mtools groups digits by three with spaces. For "1457664" a space goes in at i = 1 and i =
      // 4, giving "1 457 664". The i > 0 test matters for lengths divisible by three: "730112"
      // would otherwise start with a space.
      if (i > 0 && (free.size() - i) % 3 == 0) spaced += ' ';
      spaced += free[i];
    }
    EXPECT_NE(info.output.find(spaced + " bytes free"), std::string::npos) << info.output << " / " << spaced;
  }
}

TEST(FloppyImageTools, ImagesMadeByMkfsAndMformatAndFilledByMcopyAreRead) {
  REQUIRE_TOOLS("fsck.fat", "mkfs.fat", "mformat", "mcopy", "mmd");
  sim::TempFolder tmp;
  const std::string pieces[] = {"lettre.txt.gz.1", "Un nom long avec espaces.gz.2", "R\xE9sum\xE9.gz.3", "ABC.TXT",
                                "vide"};
  const std::string path = tmp / "other.img";
  std::vector<std::string> makers;
  // Two makers for each size. Both tools take the size in kilobytes and create the image file
  // themselves because of -C.
  for (const char* kilobytes : {"1440", "720", "2880"}) {
    makers.push_back(ToolPath("mkfs.fat") + " -C '" + path + "' " + kilobytes);
    makers.push_back(std::string("mformat -C -f ") + kilobytes + " -i '" + path + "' ::");
  }
  for (const std::string& maker : makers) {
    // Each maker has to create the image afresh, with nothing left of the round before.
    std::remove(path.c_str());
    SCOPED_TRACE(maker);
    ToolRun made = Shell(maker);
    ASSERT_EQ(made.status, 0) << made.output;
    std::map<std::string, std::string> content;
    // Gives each piece its own size and content: 30010 bytes for the first, 33011 for the second
    // and so on. The non-empty pieces together make 138046 bytes, which fits the smallest format.
    uint32_t seed = 10;
    for (const std::string& name : pieces) {
      std::string bytes =
          name == "vide" ? std::string() : sim::MakeBytes(static_cast<size_t>(seed) * 3001, seed, seed % 2);
      ++seed;
      // This one host file is rewritten for each piece. The copy into the folder after the loop
      // takes whatever the last piece left in it, so it depends on the order of the pieces.
      std::string source = tmp / "source";
      sim::WriteBytes(source, bytes);
      ToolRun copied = Shell("mcopy -i '" + path + "' '" + source + "' '::/" + Utf8(name) + "'");
      ASSERT_EQ(copied.status, 0) << copied.output;
      content[name] = bytes;
    }
    ASSERT_EQ(Shell("mmd -i '" + path + "' '::/Dossier un' && mcopy -i '" + path + "' '" + (tmp / "source") +
                    "' '::/Dossier un/dans le dossier.txt'")
                  .status,
              0);

    Image image;
    ASSERT_EQ(image.Open(path.c_str()), Status::kOk);
    std::vector<std::string> names = NamesOf(image);
    // Built from the array and not from the content map, which sorts its keys: the library must
    // list in the order mcopy wrote, with the folder last.
    std::vector<std::string> expected(std::begin(pieces), std::end(pieces));
    expected.push_back("Dossier un");
    EXPECT_EQ(names, expected);
    for (const auto& c : content) {
      std::string bytes;
      EXPECT_EQ(image.ReadFile(c.first, &bytes), Status::kOk) << c.first;
      EXPECT_EQ(bytes, c.second) << c.first;
    }
    // The folder is asked for in lower case though it was made as "Dossier un", so the lookup must
    // ignore case. The exact match also shows that the "." and ".." entries are not listed.
    EXPECT_EQ(NamesOf(image, "dossier un"), std::vector<std::string>{"dans le dossier.txt"});
    std::string inside;
    EXPECT_EQ(image.ReadFile("Dossier un/dans le dossier.txt", &inside), Status::kOk);
    EXPECT_EQ(inside, sim::ReadBytes(tmp / "source"));
    // Written here in turn: the tools still find it clean and read the change.
    ASSERT_EQ(image.DeleteFile("lettre.txt.gz.1"), Status::kOk);
    // The name goes to mtools as UTF-8, but this content is raw bytes: the E9 must come back as
    // that single byte.
    ASSERT_EQ(image.WriteFile("Un nom long avec espaces.gz.2", "remplac\xE9", kStamp), Status::kOk);
    ASSERT_EQ(image.WriteFile("nouveau.gz.4", sim::MakeBytes(20000, 7, false), kStamp), Status::kOk);
    ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
    ExpectClean(path);
    EXPECT_EQ(Mcopy(tmp, path, "Un nom long avec espaces.gz.2"), "remplac\xE9");
    EXPECT_EQ(Mcopy(tmp, path, "nouveau.gz.4"), sim::MakeBytes(20000, 7, false));
    std::vector<std::string> listed = Mdir(path);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "lettre.txt.gz.1"), 0);
  }
}

// Random writes, replacements and deletions, judged by fsck.fat along the
// way and by mtools at the end against a model of the files.
TEST(FloppyImageTools, RandomSequencesStayCleanForFsckAndMtools) {
  REQUIRE_TOOLS("fsck.fat", "mdir", "mcopy");
  sim::TempFolder tmp;
  const std::vector<std::string> pool = {"lettre.txt.gz.1",
                                         "lettre.txt.gz.2",
                                         "LETTRE.TXT.GZ.3",
                                         "plan.dwg.gz.1",
                                         "A.BIN",
                                         "un nom avec espaces.gz.1",
                                         std::string(60, 'q') + ".gz.1",
                                         "R\xE9sum\xE9.gz.1",
                                         "x",
                                         "NOTES.TXT"};
  // The fixed seed makes a failure repeatable. The generator runs on from the first format into
  // the second, so removing or reordering formats changes the steps of those that follow.
  std::mt19937 rng(2026);
  for (Format format : {Format::k1440, Format::k720}) {
    Image image = Image::Blank(format, 77);
    std::map<std::string, std::pair<std::string, std::string>> model;  // upper-case ASCII key -> (name, bytes)
    // Models the library's view that names differing only in case are one file. Folding a to z is
    // enough, because the accented name in the pool has a single spelling.
    auto key = [](std::string name) {
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      return name;
    };
    std::string path = tmp / "random.img";
    for (int step = 1; step <= 120; ++step) {
      const std::string& name = pool[rng() % pool.size()];
      if (rng() % 4 == 0) {
        Status s = image.DeleteFile(name);
        // The erase updates the model and tells what the library must answer: 1 erased means kOk,
        // 0 means the file was not there and kNotFound is due.
        ASSERT_EQ(s, model.erase(key(name)) ? Status::kOk : Status::kNotFound);
      } else {
        std::string bytes = sim::MakeBytes(rng() % 120000, static_cast<uint32_t>(rng()), false);
        Status s = image.WriteFile(name, bytes, kStamp);
        // A full disk is a fair answer: ten names of up to 119999 bytes can ask for 1199990 bytes,
        // more than a 720 KB floppy holds.
        ASSERT_TRUE(s == Status::kOk || s == Status::kDiskFull) << floppyimg::StatusText(s);
        // The model changes only when the write succeeds. A write refused for lack of space must
        // therefore leave the file's former content in place, which the comparison at the end
        // would show.
        if (s == Status::kOk) model[key(name)] = {name, bytes};
      }
      // Saves at steps 20 to 120. As 120 is also the last step, the file on disk matches the model
      // when the loop ends; a step count that is no multiple of 20 would leave an older image to
      // be compared.
      if (step % 20 == 0) {
        ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
        SCOPED_TRACE(step);
        ExpectClean(path);
      }
    }
    std::vector<std::string> listed = Mdir(path), expected;
    // Both lists are sorted, since entries reused after deletions make the directory order differ
    // from that of the model.
    std::sort(listed.begin(), listed.end());
    for (const auto& m : model) expected.push_back(Utf8(m.second.first));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const auto& m : model) EXPECT_EQ(Mcopy(tmp, path, Utf8(m.second.first)), m.second.second) << m.first;
  }
}

// The kernel's own FAT driver, where the test may mount: as root, with loop
// devices and vfat in the kernel (a container often has neither).
TEST(FloppyImageTools, ImagesMountReadOnlyWithTheKernelsDriver) {
  if (geteuid() != 0) GTEST_SKIP() << "a loop mount needs root";
  sim::TempFolder tmp;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"lettre.txt.gz.1", sim::MakeBytes(300000, 21, false)},
      {"R\xE9sum\xE9 annuel.gz.2", sim::MakeBytes(777, 22, true)},
      {"README.TXT", "lisez-moi"}};
  Image image = Image::Blank(Format::k1440, 5);
  for (const auto& f : files) ASSERT_EQ(image.WriteFile(f.first, f.second, kStamp), Status::kOk);
  std::string path = tmp / "set-1.img", point = tmp / "mnt";
  ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
  ASSERT_TRUE(sim::MakeDirs(point));
  // Mounted read-only, so the driver cannot alter the image. The utf8 option makes it hand out
  // names in the form Utf8 builds.
  ToolRun mount = Shell("mount -o loop,ro,utf8 -t vfat '" + path + "' '" + point + "'");
  if (mount.status != 0) GTEST_SKIP() << "this system cannot loop-mount a FAT image: " << mount.output;
  // Declared only once the mount has succeeded, and after tmp, so that its destructor runs first:
  // the image is unmounted before the temporary folder goes, even when a check ends the test
  // early.
  struct Unmount {
    std::string point;
    ~Unmount() { Shell("umount '" + point + "'"); }
  } unmount{point};
  std::vector<std::string> listed, expected;
  for (const auto& e : std::filesystem::directory_iterator(point)) listed.push_back(e.path().filename().string());
  for (const auto& f : files) expected.push_back(f.first == "README.TXT" ? "README.TXT" : Utf8(f.first));
  // A directory iterator promises no order.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (const auto& f : files) EXPECT_EQ(sim::ReadBytes(point + "/" + Utf8(f.first)), f.second) << f.first;
}
