// The work archive: where it is, and the hold that lets one flow at a time use it.
#pragma once
#include <string>

#include "platform/filehold.h"

namespace span {

// The work archive: the temporary folder (kv::TemporaryFolder: "TEMP", else "TMP", else "c:"), then "\kelvane.gz".
std::string WorkArchivePath();

// Takes the work archive for one flow, whichever window or program runs the
// other: two flows in one work archive would each write over the other's
// archive. False, after the red line that says so, when another flow holds
// it: the second is refused, not kept waiting. The hold lasts as long as
// `hold`.
bool TakeWorkArchive(kv::FileHold& hold, const char* workArchive);

}  // namespace span
