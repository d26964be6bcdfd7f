// The rebuilder: from any N good slices of a set (data or recovery), the missing ones, exactly, or a refusal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recovery/format.h"
#include "recovery/matrix.h"

namespace recovery {

// Slices of a set are numbered 0..N-1 (the data slices, in piece order) and
// N..N+K-1 (recovery slice r is N + r - 1).
uint32_t SliceLengthOf(const RecoveryHeader& h, int slice);
uint32_t SliceCrcOf(const RecoveryHeader& h, int slice);

enum class RebuildStatus {
  kOk,
  kTooFew,      // fewer than N good slices: Shortfall() more are needed
  kBadRequest,  // a target that is good, twice, or out of range; or no memory
};

// Memory: one buffer of the recovery slice length per target, plus a
// constant; the sources pass through in chunks. Every call after a failure
// fails again.
class Rebuilder {
 public:
  // `good` holds N + K flags: the slices present whose CRC-32 is the
  // header's. `targets` are slices to rebuild, none of them good.
  RebuildStatus Prepare(const RecoveryHeader& h, const std::vector<bool>& good, const std::vector<int>& targets);
  // After kTooFew: how many more good slices the rebuild needs (any of the
  // slices that are not good).
  int Shortfall() const { return shortfall_; }
  // The N slices to feed, each once, in any order.
  const std::vector<int>& Sources() const { return sources_; }

  bool BeginSource(int slice);
  bool Feed(const uint8_t* bytes, size_t count);
  // False when the bytes fed are not the slice's length or their CRC-32 is
  // not the header's: the rebuild cannot go on (Prepare again without it).
  bool EndSource();
  // One whole source read from an open file from its current position.
  bool FeedSourceFromFile(int slice, int fd);

  // After every source: false unless each rebuilt slice has the header's
  // CRC-32 (and a data slice's padding came out as zeros).
  bool Finish();
  // A rebuilt slice (its own length: a data slice's, or the recovery length).
  const uint8_t* Target(int slice) const;
  uint32_t TargetLength(int slice) const { return SliceLengthOf(header_, slice); }
  bool Failed() const { return failed_; }
  size_t MemoryBytes() const;

 private:
  int TargetIndex(int slice) const;
  bool Fail() {
    failed_ = true;
    return false;
  }

  RecoveryHeader header_;
  bool failed_ = true;
  bool finished_ = false;
  int shortfall_ = 0;
  std::vector<int> sources_;
  std::vector<bool> fedSource_;
  std::vector<int> targets_;
  Matrix coefficients_;  // targets x sources
  std::vector<std::vector<uint8_t>> out_;
  int current_ = -1;  // index in sources_ of the source being fed
  uint32_t fed_ = 0;
  uint32_t crc_ = 0;
};

}  // namespace recovery
