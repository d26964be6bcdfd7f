// The floppy's problems by system error number, the latest one met, and their prompt reasons.
#include "platform/driveproblem.h"

#include "platform/hooks_internal.h"

namespace kv {

namespace {
DriveProblem g_last = DriveProblem::kNone;
}  // namespace

DriveProblem DriveProblemOfSystemError(unsigned code) {
  switch (code) {
    case kSystemErrorNotReady:
      return DriveProblem::kNoFloppy;
    case kSystemErrorWriteProtect:
      return DriveProblem::kWriteProtected;
    case kSystemErrorUnrecognizedMedia:
    case kSystemErrorNotDosDisk:
    case kSystemErrorUnrecognizedVolume:
      return DriveProblem::kNotFormatted;
    default:
      return DriveProblem::kNone;
  }
}

const char* DriveProblemReason(DriveProblem problem) {
  switch (problem) {
    case DriveProblem::kNoFloppy:
      return "Pas de disquette dans le lecteur";
    case DriveProblem::kWriteProtected:
      return "La disquette est protégée en écriture";
    case DriveProblem::kNotFormatted:
      return "La disquette n'est pas formatée";
    case DriveProblem::kNone:
      break;
  }
  return nullptr;
}

DriveProblem LastDriveProblem() { return g_last; }

const char* DriveProblemReasonOr(const char* otherwise) {
  const char* reason = DriveProblemReason(g_last);
  return reason ? reason : otherwise;
}

namespace detail {
void NoteFailure(unsigned systemError) { g_last = DriveProblemOfSystemError(systemError); }
}  // namespace detail

}  // namespace kv
