// The work archive's path and the refusal of a second flow over it.
#include "span/workarchive.h"

#include "console/console.h"
#include "platform/environment.h"

using namespace console;

namespace span {

std::string WorkArchivePath() { return kv::TemporaryFolder() + "\\kelvane.gz"; }

bool TakeWorkArchive(kv::FileHold& hold, const char* workArchive) {
  if (hold.Take(workArchive) != kv::FileHold::kTakenElsewhere) return true;
  ConsoleOut.PrintColor(kColorRed,
                        "%s sert déjà à une autre opération de Kelvane (dans une autre fenêtre ou un autre "
                        "programme) : rien n'est fait, recommencez quand elle sera finie\n",
                        workArchive);
  return false;
}

}  // namespace span
