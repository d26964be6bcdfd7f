// kvtool add-recovery / rebuild / repair: recovery floppies of the sets on a shelf of simulated floppies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/recovery_shelf.h"

namespace fs = std::filesystem;

namespace {

const char kAddUsage[] = "add-recovery --shelf DIR --recovery K";
const char kRebuildUsage[] = "rebuild --shelf DIR --disk N";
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

// --shelf DIR and one more option with a value; false for anything else.
bool Parse(const std::vector<std::string>& args, const char* option, std::string& shelf, std::string& value) {
  if (args.size() != 4) return false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--shelf")
      shelf = args[i + 1];
    else if (args[i] == option)
      value = args[i + 1];
    else
      return false;
  }
  return !shelf.empty() && !value.empty();
}

int AddRecovery(const std::vector<std::string>& args) {
  std::string shelf, value;
  int k = 0;
  if (!Parse(args, "--recovery", shelf, value) || !Number(value, 1, 3, k)) return kvtool::Usage(kAddUsage);
  return kvtool::AddRecoveryFloppies(shelf, k) ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Rebuild(const std::vector<std::string>& args) {
  std::string shelf, value;
  int disk = 0;
  if (!Parse(args, "--disk", shelf, value) || !Number(value, 1, 1000000, disk)) return kvtool::Usage(kRebuildUsage);
  return kvtool::RebuildShelfDisk(shelf, disk) == 0 ? kvtool::kExitOk : kvtool::kExitFailed;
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
