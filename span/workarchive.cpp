// The work archive's path and the refusal of a second flow over it.
#include "span/workarchive.h"

#include "console/console.h"
#include "platform/environment.h"
#include "texts/span.h"

using namespace console;

namespace span {

std::string WorkArchivePath() { return kv::TemporaryFolder() + "\\kelvane.gz"; }

bool TakeWorkArchive(kv::FileHold& hold, const char* workArchive) {
  if (hold.Take(workArchive) != kv::FileHold::kTakenElsewhere) return true;
  ConsoleOut.PrintColor(kColorRed, texts::kWorkArchiveBusy, workArchive);
  return false;
}

}  // namespace span
