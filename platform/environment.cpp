// The temporary folder, one rule for the work archive and the uninstaller's copies.
#include "platform/environment.h"

namespace kv {

std::string TemporaryFolder() {
  std::string folder;
  if (GetEnvironment("TEMP", folder) && !folder.empty()) return folder;
  if (GetEnvironment("TMP", folder) && !folder.empty()) return folder;
  return "c:";
}

}  // namespace kv
