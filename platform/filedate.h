// Last-write dates of files from packed DOS date and time.
#pragma once
#include <cstdint>

namespace kv {

// Sets the last-write time of an open file from a packed DOS date and time
// (high word the date, low word the time), read as local time.
bool SetFileDosDateTime(int fd, uint32_t dosDateTime);

}  // namespace kv
