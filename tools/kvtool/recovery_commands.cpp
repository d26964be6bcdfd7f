// kvtool add-recovery / rebuild / repair: recovery floppies of the sets on a shelf of simulated floppies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/files.h"
#include "texts/kvtool.h"
#include "tools/kvtool/image_shelf.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/recovery_shelf.h"

namespace fs = std::filesystem;

namespace {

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
  sim::TempFolder scratch;
  kvtool::ImageShelf set;
  if (!kvtool::ShelfFromImages(dir, scratch.Path(), set)) return false;
  bool ok = work(scratch.Path());
  return kvtool::ImagesFromShelf(set) && ok;
}

int AddRecovery(const std::vector<std::string>& args) {
  std::string shelf, value;
  int k = 0;
  bool images = false;
  if (!Parse(args, "--recovery", shelf, value, &images) || !Number(value, 1, 3, k))
    return kvtool::Usage(texts::kKvtoolAddRecoveryUsage);
  bool ok = OnShelf(shelf, images, [k](const std::string& dir) { return kvtool::AddRecoveryFloppies(dir, k); });
  return ok ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Rebuild(const std::vector<std::string>& args) {
  std::string shelf, value;
  int disk = 0;
  bool images = false;
  if (!Parse(args, "--disk", shelf, value, &images) || !Number(value, 1, 1000000, disk))
    return kvtool::Usage(texts::kKvtoolRebuildUsage);
  bool ok = OnShelf(shelf, images, [disk](const std::string& dir) { return kvtool::RebuildShelfDisk(dir, disk) == 0; });
  return ok ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Repair(const std::vector<std::string>& args) {
  std::string shelf, into;
  if (!Parse(args, "--into", shelf, into)) return kvtool::Usage(texts::kKvtoolRepairUsage);
  std::error_code ec;
  fs::create_directories(into, ec);
  if (!fs::is_directory(into, ec) || !fs::is_empty(into, ec)) {
    std::fprintf(stderr, texts::kKvtoolNotAnEmptyFolder, into.c_str());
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

kvtool::KvRegister addRecoveryCommand({"add-recovery", texts::kKvtoolAddRecoveryUsage, texts::kKvtoolAddRecoveryHelp,
                                       AddRecovery});
kvtool::KvRegister rebuildCommand({"rebuild", texts::kKvtoolRebuildUsage, texts::kKvtoolRebuildHelp, Rebuild});
kvtool::KvRegister repairCommand({"repair", texts::kKvtoolRepairUsage, texts::kKvtoolRepairHelp, Repair});

}  // namespace
