// kvtool add-recovery / rebuild / repair: recovery floppies of the sets on a shelf of simulated floppies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/files.h"
#include "tools/kvtool/image_shelf.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/recovery_shelf.h"

namespace fs = std::filesystem;

namespace {

const char kAddUsage[] = "add-recovery (--shelf DIR | --images DIR) --recovery K";
const char kRebuildUsage[] = "rebuild (--shelf DIR | --images DIR) --disk N";
const char kRepairUsage[] = "repair --shelf DIR --into FOLDER";
const char kAddHelp[] =
    "    adds K recovery floppies (1 to 3) to every set on the shelf that has\n"
    "    none: recovery file r of a:\\NAME.gz is NAME.gz-secoursR, each on a new\n"
    "    floppy after the shelf's last; any K floppies of the set, lost or\n"
    "    damaged, can then be rebuilt\n";
const char kRebuildHelp[] =
    "    writes DIR/disk-N anew from the other floppies of its sets, without the\n"
    "    original file: every data piece or recovery file that lay on it, lost\n"
    "    or damaged, rebuilt byte-identical (disk-N may be a recovery floppy);\n"
    "    the floppies that are still needed are named when too many are lost\n";
const char kRepairHelp[] =
    "    copies the shelf into FOLDER (empty or new) with every lost or damaged\n"
    "    data floppy of a set with recovery floppies rebuilt there; the shelf is\n"
    "    only read. kvtool read --shelf FOLDER then reads the sets back\n";

bool Number(const std::string& text, int least, int most, int& value) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || v < least || v > most) return false;
  value = static_cast<int>(v);
  return true;
}

// --shelf DIR (or, with `images`, --images DIR in its place) and one more
// option with a value; false for anything else.
bool Parse(const std::vector<std::string>& args, const char* option, std::string& shelf, std::string& value,
           bool* images = nullptr) {
  if (args.size() != 4) return false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--shelf" || (images && args[i] == "--images")) {
      if (images) *images = args[i] == "--images";
      shelf = args[i + 1];
    } else if (args[i] == option) {
      value = args[i + 1];
    } else {
      return false;
    }
  }
  return !shelf.empty() && !value.empty();
}

// Runs `work` on a shelf: DIR itself, or, for a folder of images, a copy of
// its set as floppy folders whose changed floppies are written back as images.
template <typename Work>
bool OnShelf(const std::string& dir, bool images, Work work) {
  if (!images) return work(dir);
  kvtest::TempFolder scratch;
  kvtool::ImageShelf set;
  if (!kvtool::ShelfFromImages(dir, scratch.Path(), set)) return false;
  bool ok = work(scratch.Path());
  return kvtool::ImagesFromShelf(set) && ok;
}

int AddRecovery(const std::vector<std::string>& args) {
  std::string shelf, value;
  int k = 0;
  bool images = false;
  if (!Parse(args, "--recovery", shelf, value, &images) || !Number(value, 1, 3, k)) return kvtool::Usage(kAddUsage);
  bool ok = OnShelf(shelf, images, [k](const std::string& dir) { return kvtool::AddRecoveryFloppies(dir, k); });
  return ok ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Rebuild(const std::vector<std::string>& args) {
  std::string shelf, value;
  int disk = 0;
  bool images = false;
  if (!Parse(args, "--disk", shelf, value, &images) || !Number(value, 1, 1000000, disk))
    return kvtool::Usage(kRebuildUsage);
  bool ok = OnShelf(shelf, images, [disk](const std::string& dir) { return kvtool::RebuildShelfDisk(dir, disk) == 0; });
  return ok ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Repair(const std::vector<std::string>& args) {
  std::string shelf, into;
  if (!Parse(args, "--into", shelf, into)) return kvtool::Usage(kRepairUsage);
  std::error_code ec;
  fs::create_directories(into, ec);
  if (!fs::is_directory(into, ec) || !fs::is_empty(into, ec)) {
    std::fprintf(stderr, "kvtool: %s must be an empty or new folder\n", into.c_str());
    return kvtool::kExitFailed;
  }
  std::string from;
  if (!kvtool::ShelfForRead(shelf, into, from)) return kvtool::kExitFailed;
  if (from != into) {
    // Nothing lost: the copy is the shelf as it stands.
    for (fs::directory_iterator it(shelf, ec), end; !ec && it != end; it.increment(ec))
      fs::copy(it->path(), fs::path(into) / it->path().filename(), fs::copy_options::recursive, ec);
  }
  return kvtool::kExitOk;
}

kvtool::KvRegister addRecoveryCommand({"add-recovery", kAddUsage, kAddHelp, AddRecovery});
kvtool::KvRegister rebuildCommand({"rebuild", kRebuildUsage, kRebuildHelp, Rebuild});
kvtool::KvRegister repairCommand({"repair", kRepairUsage, kRepairHelp, Repair});

}  // namespace
