// The codec's results said on the console: the one line each failure of the gzip codec prints.
#pragma once
#include "compress/gzip.h"

namespace codec {

// The message of a decoding failure, as it follows the input name
// ("invalid compressed data--crc error", "n'est pas un fichier gzip", ...);
// null for kDone, kReadError, kEndOfInput and kWriteError, which have lines
// of their own.
const char* GzipFailureMessage(GzipStatus status);

// Prints the line of a failed codec call on ConsoleOut, naming the input or
// the output from `state` (nothing for kDone):
//   decoding failures   "%s: %s\n", input name and GzipFailureMessage (plain)
//   kEndOfInput         "%s: fin de fichier inattendue\n", input name (red)
//   kReadError          "%s : erreur\n", input name (red)
//   kWriteError         "%s : erreur\n", output name (red)
void GzipReport(const TGzipResult& result, const TGzipState& state = GzipState);

}  // namespace codec
