// The floppy flows on a folder of floppy images: the same pieces as on floppies, reading back, replacing, no prompt.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "floppyimg/image.h"
#include "floppyimg/provider.h"
#include "platform/drivea.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "tests/support/span_rig.h"
#include "texts/read.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::kFloppy;
using kvtest::SpanRig;

namespace {

// Every file of every floppy: "N/name" and its bytes.
using Pieces = std::map<std::string, std::string>;

// Drive A: is the folder of images while it lives; every box is recorded
// and answered as a careful user answers the replacement's questions
// (`disk` is the floppy replaced); a floppy prompt is cancelled, since with
// images it means that something failed.
struct ImageRig {
  sim::TempFolder tmp;
  std::string folder = tmp / "images";
  std::shared_ptr<floppyimg::ImageFolderProvider> images;
  TStringList memo;
  std::vector<std::string> boxes;
  std::string work = tmp / "kelvane.gz";
  std::string dest = tmp / "dest";
  int disk = 1;

  explicit ImageRig(floppyimg::Format format = floppyimg::Format::k1440) {
    sim::MakeDirs(folder);
    sim::MakeDirs(dest);
    images = std::make_shared<floppyimg::ImageFolderProvider>(folder, format);
    kv::SetDriveAProvider(images);
    ConsoleOut.Bind(&memo);
    kv::SetMessageBoxHook([this](const kv::MessageBoxCall& call) {
      boxes.push_back(call.text);
      if (call.text == texts::kReplaceFirstQuestion) return disk == 1 ? kv::kIdYes : kv::kIdNo;
      if (call.text == texts::kReplaceInsertPrevious) {
        images->Insert(images->SetName().empty() ? setName : images->SetName(), disk - 1);
        return kv::kIdOk;
      }
      return call.buttons == kv::kMbOk ? kv::kIdOk : kv::kIdCancel;
    });
  }
  ~ImageRig() {
    kv::SetMessageBoxHook(nullptr);
    kv::SetDriveAProvider(nullptr);
    ConsoleOut.Bind(nullptr);
  }
  void Drop(const std::vector<std::string>& paths, bool replacement = false) {
    images->NewFlow();
    TStringList files;
    for (const std::string& p : paths) files.Add(p);
    FilesDropped(files, replacement, dest.c_str(), work.c_str());
  }
  void ReadButton() {
    images->NewFlow();
    TStringList files;
    LireKelvaneClick(files, false, dest.c_str(), work.c_str());
  }
  std::string Image(const std::string& name, int n) const {
    return sim::ReadBytes(tmp / ("images/" + floppyimg::ImageFileName(name, n)));
  }
  // The files of images NAME-1.img, NAME-2.img... as a FAT reader sees them.
  Pieces Files(const std::string& name) const {
    Pieces all;
    for (int n = 1;; ++n) {
      std::string path = tmp / ("images/" + floppyimg::ImageFileName(name, n));
      if (!sim::FileExists(path)) break;
      floppyimg::Image image;
      EXPECT_EQ(image.Open(path.c_str()), floppyimg::Status::kOk) << path;
      std::vector<floppyimg::Entry> entries;
      EXPECT_EQ(image.List("", &entries), floppyimg::Status::kOk);
      for (const floppyimg::Entry& e : entries) {
        std::string bytes;
        EXPECT_EQ(image.ReadFile(e.name, &bytes), floppyimg::Status::kOk);
        all[std::to_string(n) + "/" + e.name] = bytes;
      }
    }
    return all;
  }
  std::string setName;
};

Pieces ShelfFiles(const SpanRig& rig) {
  Pieces all;
  for (int f = 0; f < rig.shelf.Count(); ++f)
    for (const std::string& name : rig.shelf.Files(f))
      all[std::to_string(f + 1) + "/" + name] = sim::ReadBytes(rig.shelf.PathOn(f, name));
  return all;
}

struct SetCase {
  const char* name;
  size_t length;
  bool compressible;
};
const SetCase kSets[] = {
    {"lettre.txt", 3000000, false},           // three floppies, the last one part full
    {"notes.doc", 400000, true},              // one floppy, the archive whole
    {"photo.bin", 1457600, false},            // the archive a little over a floppy: two pieces
    {"base de donnees.mdb", 6000000, false},  // a long name with spaces, five floppies
};

TEST(ImageSets, HoldTheSamePiecesAsFloppies) {
  for (const SetCase& c : kSets) {
    SCOPED_TRACE(c.name);
    const std::string bytes = sim::MakeBytes(c.length, static_cast<uint32_t>(c.length), c.compressible);
    Pieces onFloppies;
    {
      SpanRig rig;
      rig.InsertBlank();
      rig.Drop({rig.Source(c.name, bytes)});
      onFloppies = ShelfFiles(rig);
    }
    ImageRig img;
    std::string source = img.tmp / c.name;
    sim::WriteBytes(source, bytes);
    img.Drop({source});
    EXPECT_EQ(img.Files(c.name), onFloppies);
    EXPECT_TRUE(img.boxes.empty()) << img.boxes.front();
    ASSERT_FALSE(img.memo.Items().empty());
    EXPECT_EQ(img.memo.Items().back().substr(img.memo.Items().back().size() - 2), "ok");
    // Read back with the read button: no prompt, the same bytes.
    img.memo.Clear();
    img.ReadButton();
    EXPECT_TRUE(img.boxes.empty()) << img.boxes.front();
    EXPECT_TRUE(sim::ReadBytes(img.dest + "/" + c.name) == bytes) << "read back differs";
  }
}

TEST(ImageSets, SeveralFilesOfOneDropShareTheImagesAndReadBack) {
  ImageRig img;
  std::vector<std::string> sources;
  std::vector<std::string> contents;
  for (uint32_t i = 0; i < 3; ++i) {
    contents.push_back(sim::MakeBytes(900000 + 1000 * i, 7 + i, false));
    sources.push_back(img.tmp / ("part" + std::to_string(i) + ".bin"));
    sim::WriteBytes(sources.back(), contents.back());
  }
  img.Drop(sources);
  EXPECT_TRUE(img.boxes.empty());
  // The set is named by its first file; the others follow on its floppies,
  // as on floppies: part0 whole on floppy 1, part1 from floppy 1 on, part2
  // whole on floppy 2 after it.
  std::vector<std::string> names;
  for (const auto& f : img.Files("part0.bin")) names.push_back(f.first);
  EXPECT_EQ(names,
            (std::vector<std::string>{"1/part0.bin.gz", "1/part1.bin.gz.1", "2/part1.bin.gz.2", "2/part2.bin.gz"}));
  // The read button reads what floppy 1 holds.
  img.ReadButton();
  EXPECT_TRUE(img.boxes.empty());
  for (size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(sim::ReadBytes(img.dest + "/part" + std::to_string(i) + ".bin") == contents[i]) << i;
}

TEST(ImageSets, ReplacingAFloppyRewritesItsImageOnlyAndTheSetReadsAgain) {
  ImageRig img;
  const std::string bytes = sim::MakeBytes(4000000, 11, false);
  std::string source = img.tmp / "lettre.txt";
  sim::WriteBytes(source, bytes);
  img.Drop({source});
  ASSERT_EQ(img.Files("lettre.txt").size(), 3u);
  const std::string before[] = {img.Image("lettre.txt", 1), img.Image("lettre.txt", 2), img.Image("lettre.txt", 3)};
  // Another set in the folder is no part of any flow of lettre.txt.
  sim::WriteBytes(img.tmp / "images/autre-1.img", before[0]);
  for (int lost : {2, 1, 3}) {
    SCOPED_TRACE(lost);
    std::string damaged = before[lost - 1];
    damaged.replace(200000, 4000, 4000, '\0');
    sim::WriteBytes(img.tmp / ("images/" + floppyimg::ImageFileName("lettre.txt", lost)), damaged);
    img.disk = lost;
    img.setName = "lettre.txt";
    std::string untouched[3];
    for (int n = 1; n <= 3; ++n) untouched[n - 1] = img.Image("lettre.txt", n);
    img.boxes.clear();
    img.memo.Clear();
    img.Drop({source}, true);
    ASSERT_FALSE(img.memo.Items().empty());
    EXPECT_EQ(img.memo.Items().back().substr(img.memo.Items().back().size() - 2), "ok") << img.memo.Items().back();
    for (int n = 1; n <= 3; ++n) {
      floppyimg::Image was, is;
      ASSERT_EQ(was.Load(std::vector<uint8_t>(before[n - 1].begin(), before[n - 1].end())), floppyimg::Status::kOk);
      std::string now = img.Image("lettre.txt", n);
      ASSERT_EQ(is.Load(std::vector<uint8_t>(now.begin(), now.end())), floppyimg::Status::kOk);
      std::string a, b;
      std::string piece = "lettre.txt.gz." + std::to_string(n);
      EXPECT_EQ(was.ReadFile(piece, &a), floppyimg::Status::kOk);
      EXPECT_EQ(is.ReadFile(piece, &b), floppyimg::Status::kOk);
      EXPECT_TRUE(a == b) << "piece " << n;
      // The floppies that were not replaced are left byte for byte.
      if (n != lost) {
        EXPECT_TRUE(now == untouched[n - 1]) << "image " << n << " changed";
      }
    }
    EXPECT_EQ(img.Image("autre", 1), before[0]);
  }
  // The read button takes the first set of the folder by name: "autre" goes.
  kv::RemoveFile((img.tmp / "images/autre-1.img").c_str());
  img.boxes.clear();
  img.ReadButton();
  EXPECT_TRUE(img.boxes.empty());
  EXPECT_TRUE(sim::ReadBytes(img.dest + "/lettre.txt") == bytes) << "read back differs";
}

TEST(ImageSets, WritingNeverChangesTheImagesOfAnotherSet) {
  ImageRig img;
  floppyimg::Image foreign = floppyimg::Image::Blank(floppyimg::Format::k1440, 42);
  ASSERT_EQ(foreign.WriteFile("lettre.txt.gz.1", std::string(1000, 'x'), floppyimg::DosStamp()),
            floppyimg::Status::kOk);
  ASSERT_EQ(foreign.Save((img.tmp / "images/ancien-1.img").c_str()), floppyimg::Status::kOk);
  const std::string kept = img.Image("ancien", 1);
  std::string source = img.tmp / "lettre.txt";
  sim::WriteBytes(source, sim::MakeBytes(2000000, 3, false));
  img.Drop({source});
  EXPECT_EQ(img.Image("ancien", 1), kept);
  EXPECT_EQ(img.Files("lettre.txt").size(), 2u);
  EXPECT_TRUE(img.boxes.empty());
}

TEST(ImageSets, SmallerFormatsTakeMoreImages) {
  for (floppyimg::Format format : {floppyimg::Format::k720, floppyimg::Format::k2880}) {
    ImageRig img(format);
    const std::string bytes = sim::MakeBytes(2500000, 5, false);
    std::string source = img.tmp / "lettre.txt";
    sim::WriteBytes(source, bytes);
    img.Drop({source});
    EXPECT_EQ(img.Files("lettre.txt").size(), format == floppyimg::Format::k720 ? 4u : 1u);
    EXPECT_EQ(static_cast<int64_t>(img.Image("lettre.txt", 1).size()),
              format == floppyimg::Format::k720 ? 737280 : 2949120);
    img.ReadButton();
    EXPECT_TRUE(sim::ReadBytes(img.dest + "/lettre.txt") == bytes) << "read back differs";
    EXPECT_TRUE(img.boxes.empty());
  }
}

}  // namespace
