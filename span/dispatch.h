// The floppy flows as the main window calls them: a drop, and the read button.
#pragma once
#include <string>

#include "util/strings.h"

namespace span {

// Handles a drop: `files` is the drop receiver's list of paths,
// `replacementMode` the state of the mode check box, `destination` the text
// of the destination combo box, `workArchive` the path formed by
// WorkArchivePath (span/workarchive.h) when the window was made.
void FilesDropped(TStrings& files, bool replacementMode, const char* destination, const char* workArchive);

// The read button: lists drive A: into `files` (cleared first) and hands the
// list to FilesDropped, or shows "Aucun fichier trouvé".
void LireKelvaneClick(TStrings& files, bool replacementMode, const char* destination, const char* workArchive);

}  // namespace span
