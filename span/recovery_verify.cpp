// Verifying a set from its recovery floppy: every slice checked by the CRC-32 of the recovery header, every floppy
// named good or damaged, and whether the set can be repaired.
#include "span/recovery_verify.h"

#include "console/console.h"
#include "platform/file.h"
#include "recovery/files.h"
#include "recovery/format.h"
#include "span/names.h"
#include "span/prompts.h"
#include "span/recovery_span.h"
#include "texts/read.h"

using namespace console;

namespace span {

// Takes the header of one recovery file as the reference, then walks the data floppies and the
// recovery floppies in a single loop, asking for each file not found in the drive and checking it
// against that header. Bad floppies are only counted and reported; nothing is rebuilt here. A set
// that can still be repaired returns kSetDamaged too, as does an unreadable header.
int VerifyRecoverySet(const std::string& recoveryFile) {
  const std::string base = SetOfRecoveryFile(recoveryFile);
  recovery::RecoveryHeader h;
  recovery::HeaderStatus status =
      base.empty() ? recovery::HeaderStatus::kBadMagic : recovery::ReadRecoveryFile(recoveryFile.c_str(), h);
  ConsoleOut.Print(texts::kRecoveryVerifyOpening, base.empty() ? recoveryFile.c_str() : base.c_str());
  if (status != recovery::HeaderStatus::kOk) {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryVerifyImpossible, recoveryFile.c_str(),
                          recovery::HeaderStatusText(status));
    return kSetDamaged;
  }
  // The longest piece name depends on the total length, so this test has to wait for the header.
  if (!FitsNameBuffer(LongestSpanPieceName(base, h.totalLength))) return kSetDamaged;
  const int n = h.DataCount(), k = h.recoveryCount;
  int bad = 0;
  for (int slice = 0; slice < n + k; ++slice) {
    const bool data = slice < n;
    // Only meaningful from slice n on: with n = 3 and k = 2, slices 3 and 4 give r = 1 and 2.
    const int r = slice - n + 1;
    const std::string name =
        data ? (n == 1 ? base : SpanPieceName(base, slice + 1)) : recovery::RecoveryFileName(base, r);
    const std::string what =
        data ? FormatText(texts::kRecoveryDataFloppy, slice + 1) : FormatText(texts::kRecoveryRecoveryFloppy, r);
    // Stays kMissing when the user cancels, so a floppy not supplied counts as bad.
    recovery::SliceState state = recovery::SliceState::kMissing;
    const std::string reason = FormatText(texts::kRecoveryVerifyAsk, what.c_str());
    for (;;) {
      if (kv::PathExists(name.c_str())) {
        state = data ? recovery::CheckPiece(name.c_str(), h, slice) : recovery::CheckRecoveryFile(name.c_str(), h, r);
        break;
      }
      // Cancel: the user does not have that floppy.
      if (!AskForPiece(name.c_str(), reason.c_str())) break;
    }
    if (state == recovery::SliceState::kGood) {
      ConsoleOut.PrintColor(kColorGreen, texts::kRecoveryVerifyGood, what.c_str(), name.c_str());
      continue;
    }
    ConsoleOut.PrintColor(
        kColorRed, "%s (%s) : %s\n", what.c_str(), name.c_str(),
        state == recovery::SliceState::kMissing ? texts::kRecoveryVerifyMissing : texts::kRecoveryVerifyDamaged);
    ++bad;
  }
  if (bad == 0) {
    ConsoleOut.PrintColor(kColorGreen, texts::kRecoveryVerifyIntact, n, n > 1 ? "s" : "", k, k > 1 ? "s" : "",
                          static_cast<long long>(h.totalLength));
    return kSetIntact;
  }
  // Bad recovery floppies count as well: with k = 2, one bad data and one bad recovery floppy
  // leave one good recovery floppy for one lost slice, just enough.
  if (bad <= k) {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryVerifyRepairable, bad, bad > 1 ? "s" : "", bad > 1 ? "s" : "", k,
                          k > 1 ? "s" : "");
  } else {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryVerifyNotRepairable, bad, k, k > 1 ? "s" : "", bad - k);
  }
  return kSetDamaged;
}

}  // namespace span
