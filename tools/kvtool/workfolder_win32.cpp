// kvtool's work folder on Windows: the user's TEMP, which Windows always sets.
#include "tools/kvtool/workfolder.h"

namespace kvtool {

bool UseWorkFolder(std::string&) { return true; }

}  // namespace kvtool
