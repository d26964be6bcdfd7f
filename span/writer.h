// Writing one archive as span pieces over as many floppies as it needs, and its recovery floppies after them.
#pragma once
#include <string>

namespace span {

// Writes one archive as span pieces, asking for each next floppy. True
// (done): written, or the source cannot be opened; false (stop): the user
// cancelled, the archive cannot be read, or it changed while it was being
// written (reported in red, and never "ok"). `written`, when given, tells
// whether the whole archive went onto the floppies.
bool WriteSpannedArchive(const std::string& source, const std::string& targetName, int& diskNumber,
                         bool* written = nullptr);

}  // namespace span
