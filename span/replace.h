// Rewriting the piece of one defective floppy of a set from the source file.
#pragma once
#include <string>

namespace span {

// Rewrites the piece of one defective floppy from the dropped file.
void ReplaceDefectiveDisk(const std::string& droppedPath, const char* workArchive);

}  // namespace span
