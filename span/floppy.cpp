// The floppy in drive A:: its free space as the writer measures it, and the listing of its root.
#include "span/floppy.h"

#include "platform/dirsearch.h"
#include "platform/diskfree.h"
#include "platform/msgbox.h"
#include "span/limits.h"
#include "texts/span.h"

namespace span {

int64_t FloppyFreeSpace() {
  int64_t free = kv::DriveFreeSpace('A');
  if (free < 0) return -1;
  // Lengths are 32-bit on the floppy: a drive with more room than that is
  // simply "large enough", never a failed measure.
  return free > kMaxArchiveLength ? kMaxArchiveLength : free;
}

bool FloppyFiles(std::vector<std::string>& names) {
  return kv::FindAllMatches("a:*.*", kv::kAttrReadOnly | kv::kAttrHidden | kv::kAttrSystem | kv::kAttrArchive, names);
}

bool FloppyFilesOrSayNone(std::vector<std::string>& names) {
  if (FloppyFiles(names)) return true;
  SayNoFileFound();
  return false;
}

void SayNoFileFound() {
  kv::ShowMessageBox(texts::kNoFileFound, texts::kEndOfOperation, kv::kMbIconWarning | kv::kMbOkCancel);
}

}  // namespace span
