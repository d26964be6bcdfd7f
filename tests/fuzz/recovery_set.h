// The small set that the recovery fuzz target and its seeds share: a 600-byte archive in three pieces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/encoder.h"

namespace kvfuzz {

constexpr uint32_t kRecoverySliceLengths[3] = {250, 250, 100};

inline std::string RecoveryArchive() {
  std::string bytes(600, '\0');
  uint32_t x = 22;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Piece j (0-based) as the writer writes it: span header, then the slice.
inline std::string RecoveryPiece(int j) {
  std::string archive = RecoveryArchive();
  uint32_t offset = 0;
  for (int i = 0; i < j; ++i) offset += kRecoverySliceLengths[i];
  std::string piece(8, '\0');
  for (size_t i = 0; i < 4; ++i) {
    piece[i] = static_cast<char>(600u >> (8 * i));
    piece[4 + i] = static_cast<char>(offset >> (8 * i));
  }
  return piece + archive.substr(offset, kRecoverySliceLengths[j]);
}

// Recovery file r of K of the set, as the encoder makes it.
inline std::string RecoveryFile(int k, int r) {
  std::string archive = RecoveryArchive();
  recovery::RecoveryEncoder encoder(k);
  uint32_t offset = 0;
  for (uint32_t length : kRecoverySliceLengths) {
    encoder.BeginSlice(offset, length);
    encoder.Feed(reinterpret_cast<const uint8_t*>(archive.data()) + offset, length);
    encoder.EndSlice();
    offset += length;
  }
  encoder.Finish(offset);
  const std::vector<uint8_t>& data = encoder.Data(r);
  return encoder.HeaderBytes(r) + std::string(data.begin(), data.end());
}

}  // namespace kvfuzz
