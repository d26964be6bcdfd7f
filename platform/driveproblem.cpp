// The floppy's problems by system error number, the latest one met, and their prompt reasons.
#include "platform/driveproblem.h"

#include "platform/hooks_internal.h"
#include "texts/platform.h"

namespace kv {

namespace {
// Written by NoteFailure alone: it tells of the last failure noted, not of the drive's present
// state.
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
      return texts::kDriveNoFloppy;
    case DriveProblem::kWriteProtected:
      return texts::kDriveWriteProtected;
    case DriveProblem::kNotFormatted:
      return texts::kDriveNotFormatted;
    case DriveProblem::kNone:
      // kNone leaves the switch for the null below, which DriveProblemReasonOr takes as its cue to
      // use the caller's text.
      break;
  }
  return nullptr;
}

DriveProblem LastDriveProblem() { return g_last; }

const char* DriveProblemReasonOr(const char* otherwise) {
  // After error 19 this is the write-protected text; after error 2, which maps to kNone, it is
  // `otherwise`.
  const char* reason = DriveProblemReason(g_last);
  return reason ? reason : otherwise;
}

namespace detail {
// An error not tied to the floppy is stored too, as kNone, and so clears the problem noted before
// it.
void NoteFailure(unsigned systemError) { g_last = DriveProblemOfSystemError(systemError); }
}  // namespace detail

}  // namespace kv
