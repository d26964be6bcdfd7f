// File dates from packed DOS date and time on the posix platform.
#include "platform/filedate.h"

#include <sys/stat.h>

#include <ctime>

#include "pathmap.h"

namespace kv {

// Converts between the packed 32-bit DOS stamp, taken as local time, and the system's file time:
// one function sets the date of an open file, the other reads it by path. Both return false on
// failure.
bool SetFileDosDateTime(int fd, uint32_t dos) {
  struct tm t = {};
  t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
  t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  t.tm_mon = static_cast<int>(((dos >> 21) & 0x0F)) - 1;
  // DOS years count from 1980 and tm_year from 1900, hence 80: a field of 20 is the year 2000.
  t.tm_year = static_cast<int>(((dos >> 25) & 0x7F)) + 80;
  t.tm_isdst = -1;
  // mktime would quietly shift day 0 or month 13 into a neighbouring month.
  if (t.tm_mday < 1 || t.tm_mon < 0 || t.tm_mon > 11) return false;
  time_t when = mktime(&t);
  if (when == static_cast<time_t>(-1)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return ::futimens(fd, times) == 0;
}

bool GetFileDosDateTime(const char* path, uint32_t& dos) {
  struct stat st;
  if (::stat(MapPath(path).c_str(), &st) != 0) return false;
  struct tm t;
  time_t when = st.st_mtime;
  if (!localtime_r(&when, &t)) return false;
  // Seconds are stored in steps of two: 59 is packed as 29 and reads back as 58.
  dos = (static_cast<uint32_t>(t.tm_year - 80) << 25) | (static_cast<uint32_t>(t.tm_mon + 1) << 21) |
        (static_cast<uint32_t>(t.tm_mday) << 16) | (static_cast<uint32_t>(t.tm_hour) << 11) |
        (static_cast<uint32_t>(t.tm_min) << 5) | static_cast<uint32_t>(t.tm_sec / 2);
  return true;
}

}  // namespace kv
