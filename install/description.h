// The description file install.ini: five sections, each a 4-byte little-endian
// line count followed by that many lines ended by a bare line feed.
#pragma once
#include <cstdint>

#include "platform/file.h"
#include "util/strings.h"

namespace install {

// Size of one line buffer: a line, its line feed included, holds at most 299 bytes.
constexpr int kIniLineSize = 300;

// The stream of the description file, read strictly in order.
class TInstallIni {
 public:
  TInstallIni() = default;
  TInstallIni(const TInstallIni&) = delete;
  TInstallIni& operator=(const TInstallIni&) = delete;

  // Opens the file for reading, in binary mode (no newline translation).
  bool Open(const char* path);
  bool IsOpen() const { return file_.IsOpen(); }
  void Close();

  // A section's line count: 0 when the 4 bytes cannot all be read.
  int32_t ReadCount();
  // The next line count without consuming it: false (count 0) when fewer
  // than 4 bytes are left.
  bool PeekCount(int32_t& count);
  // Reads at most size - 1 bytes, up to and including a line feed, and ends
  // them with a zero. Returns the number of bytes read; 0 at the end of the file.
  int ReadRaw(char* buffer, int size);
  // True once a read has met the end of the file (or a read error).
  bool AtEnd() const { return end_; }

 private:
  bool Fill();
  int Next();

  kv::FileHandle file_;
  char buffer_[4096];
  int pos_ = 0;
  int len_ = 0;
  bool end_ = false;
};

// One turn of a section: reads a line of at most 299 bytes and removes its
// last byte (the line feed; a carriage return before it stays). False when no
// byte could be read.
bool ReadSectionLine(TInstallIni& stream, char (&line)[kIniLineSize]);

// Replaces the lines of `memo` with the next section.
void ReadSectionIntoMemo(TStrings& memo, TInstallIni& stream);
// Reads the next section and discards it.
void SkipSection(TInstallIni& stream);

}  // namespace install
