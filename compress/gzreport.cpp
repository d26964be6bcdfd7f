// The gzip codec's failures turned into their console lines.
#include "compress/gzreport.h"

#include "console/console.h"

using namespace console;

namespace codec {

const char* GzipFailureMessage(GzipStatus status) {
  switch (status) {
    case GzipStatus::kNotGzip:
      return "n'est pas un fichier gzip";
    case GzipStatus::kReservedFlags:
      return "invalid compressed data--reserved header flags set";
    case GzipStatus::kHeaderCrc:
      return "invalid compressed data--header crc error";
    case GzipStatus::kFormat:
      return "invalid compressed data--format violated";
    case GzipStatus::kCrcError:
      return "invalid compressed data--crc error";
    case GzipStatus::kLengthError:
      return "invalid compressed data--length error";
    case GzipStatus::kTrailingData:
      return "données inattendues après la fin de l'archive";
    case GzipStatus::kOutOfMemory:
      return "out of memory";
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
      ConsoleOut.PrintColor(kColorRed, "%s : %s\n", state.InputName, "erreur");
      return;
    case GzipStatus::kEndOfInput:
      ConsoleOut.PrintColor(kColorRed, "%s: fin de fichier inattendue\n", state.InputName);
      return;
    case GzipStatus::kWriteError:
      ConsoleOut.PrintColor(kColorRed, "%s : %s\n", state.OutputName, "erreur");
      return;
    default:
      ConsoleOut.Print("%s: %s\n", state.InputName, GzipFailureMessage(result.status));
      return;
  }
}

}  // namespace codec
