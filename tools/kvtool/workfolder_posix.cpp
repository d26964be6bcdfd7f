// kvtool's work folder on Linux: the user's private folder of the platform's drive root.
#include <cstdlib>

#include "platform/environment.h"
#include "platform/posix/pathmap.h"
#include "texts/kvtool.h"
#include "tools/kvtool/workfolder.h"

namespace kvtool {

bool UseWorkFolder(std::string& problem) {
  std::string value;
  if ((kv::GetEnvironment("TEMP", value) && !value.empty()) || (kv::GetEnvironment("TMP", value) && !value.empty()))
    return true;
  std::string folder = kv::DriveRoot();
  if (folder.empty()) {
    problem = texts::kKvtoolNoPrivateWorkFolder;
    return false;
  }
  ::setenv("TEMP", folder.c_str(), 1);
  return true;
}

}  // namespace kvtool
