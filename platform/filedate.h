// Last-write dates of files from packed DOS date and time.
#pragma once
#include <cstdint>

namespace kv {

// Sets the last-write time of an open file from a packed DOS date and time
// (high word the date, low word the time), read as local time.
bool SetFileDosDateTime(int fd, uint32_t dosDateTime);
// Reads a file's last-write time as a packed DOS date and time, in local
// time (the replacement compares a source's date with its set's).
bool GetFileDosDateTime(const char* path, uint32_t& dosDateTime);

}  // namespace kv
