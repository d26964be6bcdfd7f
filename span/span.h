// Floppy spanning flows as the main window calls them: a drop, the read button and the work archive path.
#pragma once
#include <string>

#include "util/strings.h"

// The work archive: the temporary folder (kv::TemporaryFolder: "TEMP", else "TMP", else "c:"), then "\kelvane.gz".
std::string WorkArchivePath();

// Handles a drop: `files` is the drop receiver's list of paths,
// `replacementMode` the state of the mode check box, `destination` the text
// of the destination combo box, `workArchive` the path formed by
// WorkArchivePath when the window was made.
void FilesDropped(TStrings& files, bool replacementMode, const char* destination, const char* workArchive);

// The read button: lists drive A: into `files` (cleared first) and hands the
// list to FilesDropped, or shows "Aucun fichier trouvé".
void LireKelvaneClick(TStrings& files, bool replacementMode, const char* destination, const char* workArchive);

// Whether the writer reads each piece back from the floppy after writing it
// (the "Disquettes" menu's "Relire chaque disquette après l'écriture"); on
// until it is set otherwise.
void SetReadBackAfterWrite(bool on);
bool ReadBackAfterWrite();
