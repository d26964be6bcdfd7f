// Writing onto removable media: a file flushed onto its medium, and read back from the medium past the system's cache.
#pragma once
#include <cstdint>

namespace kv {

// Hands what the system still holds of the open file to its medium
// (fsync, FlushFileBuffers). False when the medium did not take it (a floppy
// pulled out, a device gone); the file stays open either way.
bool FileFlush(int fd);

// Reads a file from its medium rather than from the system's cache (on
// Windows FILE_FLAG_NO_BUFFERING with sector-aligned reads into an aligned
// buffer; elsewhere the cached pages are dropped first), so that what is
// compared is what the floppy holds. One open file at a time; closed by
// Close or when the reader goes away.
class MediumReader {
 public:
  // Bytes of each block Read gives: a multiple of every sector size.
  static constexpr unsigned kBlock = 65536;

  MediumReader();
  ~MediumReader();
  MediumReader(const MediumReader&) = delete;
  MediumReader& operator=(const MediumReader&) = delete;

  // False when the file cannot be opened (or no buffer can be had).
  bool Open(const char* path);
  // The next block of the file, from its start: sets `data` to the reader's
  // buffer and returns its length (kBlock, fewer for the last), 0 at the
  // end, -1 when the medium cannot be read.
  int Read(const char*& data);
  void Close();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kv
