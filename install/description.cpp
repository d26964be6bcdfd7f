// Reading the sections of install.ini.
#include "install/description.h"

#include <cstring>

namespace install {

bool TInstallIni::Open(const char* path) {
  // Position, length and end mark are reset first, so nothing buffered from an earlier file is
  // read as part of this one.
  Close();
  file_.Reset(kv::FileOpenRead(path));
  return file_.IsOpen();
}

void TInstallIni::Close() {
  file_.Close();
  pos_ = len_ = 0;
  end_ = false;
}

bool TInstallIni::Fill() {
  // Once set, the end mark stays until Close, so no further read is tried after an end or an
  // error.
  if (end_ || !file_.IsOpen()) {
    end_ = true;
    return false;
  }
  int n = kv::FileRead(file_.Get(), buffer_, sizeof buffer_);
  if (n <= 0) {
    end_ = true;
    return false;
  }
  pos_ = 0;
  len_ = n;
  return true;
}

int TInstallIni::Next() {
  if (pos_ >= len_ && !Fill()) return -1;
  // Without the unsigned cast a byte 0xFF could come back as -1 and pass for the end of the file.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

int32_t TInstallIni::ReadCount() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    int c = Next();
    if (c < 0) return 0;  // a cut count is no count
    // The lowest byte comes first: 2C 01 00 00 gives 0x2C + 0x100 = 300.
    value |= static_cast<uint32_t>(c) << (8 * i);
  }
  return static_cast<int32_t>(value);
}

bool TInstallIni::PeekCount(int32_t& count) {
  count = 0;
  // The four bytes may straddle two buffer loads. Calling Fill here would overwrite the unread
  // ones, so they are moved to the front and the file is read in behind them; memmove is used
  // because the two ranges may overlap.
  if (len_ - pos_ < 4) {
    // Keep what is left at the start of the buffer and add to it.
    std::memmove(buffer_, buffer_ + pos_, static_cast<size_t>(len_ - pos_));
    len_ -= pos_;
    pos_ = 0;
    while (len_ < 4 && !end_ && file_.IsOpen()) {
      int n =
          kv::FileRead(file_.Get(), buffer_ + len_, static_cast<unsigned>(sizeof buffer_ - static_cast<size_t>(len_)));
      if (n <= 0) break;
      len_ += n;
    }
    // The bytes that are left stay unread, and a later ReadCount still meets them.
    if (len_ - pos_ < 4) return false;
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(buffer_[pos_ + i])) << (8 * i);
  count = static_cast<int32_t>(value);
  return true;
}

int TInstallIni::ReadRaw(char* buffer, int size) {
  int n = 0;
  // One place is kept for the closing zero. A longer line is cut here and its rest comes with the
  // next call.
  while (n < size - 1) {
    int c = Next();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (size > 0) buffer[n] = '\0';
  return n;
}

bool ReadSectionLine(TInstallIni& stream, char (&line)[kIniLineSize]) {
  int n = stream.ReadRaw(line, kIniLineSize);
  if (n <= 0) return false;
  line[n - 1] = '\0';
  return true;
}

void ReadSectionIntoMemo(TStrings& memo, TInstallIni& stream) {
  int32_t count = stream.ReadCount();
  memo.Clear();
  char line[kIniLineSize];
  // Once the file has ended every further turn passes without a line.
  for (int32_t i = 0; i < count && !stream.AtEnd(); ++i)
    if (ReadSectionLine(stream, line)) memo.Add(line);
}

void SkipSection(TInstallIni& stream) {
  // Lines are skipped through the same ReadSectionLine that the memo uses, so an overlong line
  // takes as many turns in both: 350 bytes count as two. Skipping a section thus leaves the stream
  // where reading it would have.
  int32_t count = stream.ReadCount();
  char line[kIniLineSize];
  for (int32_t i = 0; i < count && !stream.AtEnd(); ++i) ReadSectionLine(stream, line);
}

}  // namespace install
