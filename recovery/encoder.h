// The streaming recovery encoder: fed a set's slices in piece order, it builds the K recovery slices and headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/format.h"

namespace recovery {

// Memory: K buffers as long as the longest slice fed, plus a constant; the
// slices themselves pass through in chunks of the caller's choosing. Every
// call after a failure fails again.
class RecoveryEncoder {
 public:
  // K, from 1 to kMaxRecoveryCount.
  explicit RecoveryEncoder(int recoveryCount);

  // Starts the next data slice: `offset` must be where the previous slice
  // ended (0 for the first), `length` at least 1. False when out of order,
  // past kMaxSlices - K slices, or the buffers cannot be obtained.
  bool BeginSlice(uint32_t offset, uint32_t length);
  // The next bytes of the current slice; false when they run past its length.
  bool Feed(const uint8_t* bytes, size_t count);
  // Ends the current slice; false unless all its bytes were fed.
  bool EndSlice();
  // One whole slice read from an open file (the archive), `length` bytes
  // from `offset` on, through a 32768-byte buffer; false when a read fails
  // or comes short.
  bool AddSliceFromFile(int fd, uint32_t offset, uint32_t length);

  // After the last slice: the set is `totalLength` bytes long, which must be
  // where the last slice ended. Builds the headers.
  bool Finish(uint32_t totalLength);

  bool Failed() const { return failed_; }
  int RecoveryCount() const { return k_; }
  int DataCount() const { return static_cast<int>(header_.slices.size()); }
  // After Finish: the header of recovery file r (1..K), its bytes, and its
  // recovery slice (header().sliceLength bytes).
  RecoveryHeader Header(int index) const;
  std::string HeaderBytes(int index) const;
  const std::vector<uint8_t>& Data(int index) const { return parity_[static_cast<size_t>(index - 1)]; }
  // Writes recovery file r (header, then slice) into an open file from its
  // current position; false on a failed or short write.
  bool WriteTo(int fd, int index) const;
  // The bytes the encoder holds (its buffers' capacity).
  size_t MemoryBytes() const;

 private:
  int k_;
  bool failed_ = false;
  bool inSlice_ = false;
  bool finished_ = false;
  uint32_t next_ = 0;  // where the next slice starts
  uint32_t fed_ = 0;   // bytes of the current slice fed so far
  uint32_t crc_ = 0;
  uint8_t tail_[8] = {};  // the last bytes fed, for the set's identity
  size_t tailLength_ = 0;
  std::vector<uint8_t> coefficients_;  // K coefficients of the current slice
  std::vector<std::vector<uint8_t>> parity_;
  RecoveryHeader header_;
};

}  // namespace recovery
