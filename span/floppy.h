// The floppy in drive A: as the flows see it: its free space and the files of its root.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace span {

// Free space of drive A: as the writer uses it: -1 when it cannot be
// measured, capped at 2147483647 so that a large drive never reads as a
// negative (failed) measure.
int64_t FloppyFreeSpace();

// The names (without "a:\") of the files of the floppy's root, hidden,
// system and read-only ones included, folders left out. False when there is
// none or the floppy cannot be read.
bool FloppyFiles(std::vector<std::string>& names);

// The same, and when there is none the box "Aucun fichier trouvé" says so.
bool FloppyFilesOrSayNone(std::vector<std::string>& names);

// The box of a floppy that holds nothing the flow can take: "Aucun fichier trouvé".
void SayNoFileFound();

}  // namespace span
