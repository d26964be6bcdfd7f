// The gzip codec's failures turned into their console lines.
#include "compress/gzreport.h"

#include "console/console.h"
#include "texts/codec.h"

using namespace console;

namespace codec {

// Turns the way a gzip codec call ended into at most one console line. GzipReport handles success
// and the read, write and early-end failures in its own cases, the failures in red; the remaining
// statuses print plain, with their text taken from GzipFailureMessage. Neither function keeps
// state, so the names come from the TGzipState passed in.
const char* GzipFailureMessage(GzipStatus status) {
  switch (status) {
    case GzipStatus::kNotGzip:
      return texts::kCodecNotGzip;
    case GzipStatus::kReservedFlags:
      return texts::kCodecReservedFlags;
    case GzipStatus::kHeaderCrc:
      return texts::kCodecHeaderCrc;
    case GzipStatus::kFormat:
      return texts::kCodecFormatViolated;
    case GzipStatus::kCrcError:
      return texts::kCodecCrcError;
    case GzipStatus::kLengthError:
      return texts::kCodecLengthError;
    case GzipStatus::kTrailingData:
      return texts::kCodecTrailingData;
    case GzipStatus::kOutOfMemory:
      return texts::kCodecOutOfMemory;
    case GzipStatus::kDone:
    case GzipStatus::kReadError:
    case GzipStatus::kEndOfInput:
    case GzipStatus::kWriteError:
      break;
  }
  return nullptr;
}

void GzipReport(const TGzipResult& result, const TGzipState& state) {
  switch (result.status) {
    case GzipStatus::kDone:
      return;
    case GzipStatus::kReadError:
      // The text constant is itself the printf format here, and the name fills its one
      // placeholder.
      ConsoleOut.PrintColor(kColorRed, texts::kCodecFileError, state.InputName);
      return;
    case GzipStatus::kEndOfInput:
      ConsoleOut.PrintColor(kColorRed, "%s: %s\n", state.InputName, texts::kCodecUnexpectedEnd);
      return;
    case GzipStatus::kWriteError:
      ConsoleOut.PrintColor(kColorRed, texts::kCodecFileError, state.OutputName);
      return;
    default:
      // The four statuses for which GzipFailureMessage returns null have cases above, so each
      // enumerator that arrives here gives %s a real string.
      ConsoleOut.Print("%s: %s\n", state.InputName, GzipFailureMessage(result.status));
      return;
  }
}

}  // namespace codec
