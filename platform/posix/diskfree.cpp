// Free space of a mapped drive on the posix platform.
#include <sys/statvfs.h>

#include <cctype>

#include "pathmap.h"
#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"

namespace kv {

// Takes the figure of DriveFreeSpaceKnown when there is one, else asks statvfs about the folder
// that a mapped drive stands for; -1 means failure.
int64_t DriveFreeSpace(char drive) {
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  int64_t known = -1;
  if (detail::DriveFreeSpaceKnown(drive, known)) return known;
  if (!DriveMapped(drive)) {
    detail::NoteFailure(0);
    return -1;
  }
  char root[] = "X:\\";
  root[0] = drive;
  struct statvfs st;
  if (::statvfs(MapPath(root).c_str(), &st) != 0) {
    detail::NoteFailure(0);
    return -1;
  }
  // Both factors are widened first, so the product is computed in 64 bits.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

unsigned FailDriveErrorsQuietly() { return 0; }

}  // namespace kv
