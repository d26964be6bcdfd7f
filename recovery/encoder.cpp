// The recovery encoder: every data slice multiplied into the K recovery slices as it passes.
#include "recovery/encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/file.h"
#include "recovery/gf256.h"
#include "recovery/matrix.h"

namespace recovery {

// Builds k_ recovery slices from data slices that arrive in file order, without keeping the data:
// each piece is multiplied by one coefficient per recovery slice and added into that slice's
// parity buffer. A slice is BeginSlice, Feed until its full length has come, then EndSlice;
// AddSliceFromFile does all three. Finish follows the last slice and completes the header, after
// which WriteTo can write the results. A refused building call sets failed_, which is not cleared,
// so the building calls after it fail too.
RecoveryEncoder::RecoveryEncoder(int recoveryCount) : k_(recoveryCount) {
  // A count out of range leaves no buffers and a failed encoder, so BeginSlice refuses.
  if (k_ < 1 || k_ > kMaxRecoveryCount) {
    failed_ = true;
    k_ = 0;
  }
  parity_.resize(static_cast<size_t>(k_));
  coefficients_.resize(static_cast<size_t>(k_));
  header_.recoveryCount = k_;
}

bool RecoveryEncoder::BeginSlice(uint32_t offset, uint32_t length) {
  // Slices must join without gap or overlap. The length is compared with the room left below 2^31,
  // so the sum cannot overflow: at offset 2147483000 at most 647 bytes are accepted.
  if (failed_ || inSlice_ || finished_ || offset != next_ || length == 0 || length > 2147483647u - offset ||
      DataCount() + k_ >= kMaxSlices) {
    failed_ = true;
    return false;
  }
  // The recovery slices are as long as the longest data slice: a longer one
  // extends them with zeros, which is what the shorter slices before it
  // contributed there.
  if (length > header_.sliceLength) {
    for (std::vector<uint8_t>& p : parity_) {
      // The buffer is obtained at its final size, never grown by doubling.
      try {
        p.reserve(length);
        p.resize(length, 0);
      } catch (const std::bad_alloc&) {
        failed_ = true;
        return false;
      }
    }
    header_.sliceLength = length;
  }
  const int j = DataCount();
  for (int i = 0; i < k_; ++i) coefficients_[static_cast<size_t>(i)] = RecoveryCoefficient(i, j);
  SliceEntry entry;
  entry.offset = offset;
  entry.length = length;
  header_.slices.push_back(entry);
  inSlice_ = true;
  fed_ = 0;
  crc_ = Crc32(0, nullptr, 0);
  return true;
}

// Pieces may have any size, but together must not exceed the announced length: with 60 of 100
// bytes fed, 41 more are refused.
bool RecoveryEncoder::Feed(const uint8_t* bytes, size_t count) {
  if (failed_ || !inSlice_ || count > header_.slices.back().length - fed_) {
    failed_ = true;
    return false;
  }
  if (count == 0) return true;
  // Writing at fed_ keeps every byte at its position within the slice, however the data is cut
  // into pieces.
  for (int i = 0; i < k_; ++i)
    GfMulAddRegion(parity_[static_cast<size_t>(i)].data() + fed_, bytes, coefficients_[static_cast<size_t>(i)], count);
  crc_ = Crc32(crc_, bytes, count);
  // tail_ holds the last 8 bytes of all data so far and carries over between slices, so a short
  // final slice still leaves a full tail. With 8 held and 3 arriving, the newest 5 move to the
  // front and the 3 follow.
  if (count >= 8) {
    std::memcpy(tail_, bytes + count - 8, 8);
    tailLength_ = 8;
  } else {
    size_t keep = std::min<size_t>(tailLength_, 8 - count);
    std::memmove(tail_, tail_ + tailLength_ - keep, keep);
    std::memcpy(tail_ + keep, bytes, count);
    tailLength_ = keep + count;
  }
  fed_ += static_cast<uint32_t>(count);
  return true;
}

bool RecoveryEncoder::EndSlice() {
  if (failed_ || !inSlice_ || fed_ != header_.slices.back().length) {
    failed_ = true;
    return false;
  }
  header_.slices.back().crc = crc_;
  // Advances only for a complete slice, so the next one must start where this one ended.
  next_ += fed_;
  inSlice_ = false;
  return true;
}

bool RecoveryEncoder::AddSliceFromFile(int fd, uint32_t offset, uint32_t length) {
  if (!BeginSlice(offset, length)) return false;
  if (kv::FileSeek(fd, offset) != static_cast<int64_t>(offset)) {
    failed_ = true;
    return false;
  }
  const unsigned kChunk = 32768;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
  if (!buffer) {
    failed_ = true;
    return false;
  }
  uint32_t left = length;
  while (left > 0) {
    unsigned want = left < kChunk ? left : kChunk;
    int got = kv::FileRead(fd, buffer.get(), want);
    // A short read just loops again; the end of the file before `length` bytes is a failure.
    if (got <= 0) {
      failed_ = true;
      return false;
    }
    if (!Feed(buffer.get(), static_cast<size_t>(got))) return false;
    left -= static_cast<uint32_t>(got);
  }
  return EndSlice();
}

bool RecoveryEncoder::Finish(uint32_t totalLength) {
  // The slices must cover exactly totalLength bytes.
  if (failed_ || inSlice_ || finished_ || DataCount() == 0 || totalLength != next_) {
    failed_ = true;
    return false;
  }
  SetIdentity(header_, totalLength, tail_, tailLength_);
  header_.recoveryCrcs.resize(static_cast<size_t>(k_));
  // These checksums have to wait until here, since every data slice changes the parity buffers.
  for (int i = 0; i < k_; ++i)
    header_.recoveryCrcs[static_cast<size_t>(i)] =
        Crc32(0, parity_[static_cast<size_t>(i)].data(), parity_[static_cast<size_t>(i)].size());
  finished_ = true;
  return true;
}

// Only the index differs between the headers of the recovery slices. Before Finish the copy lacks
// the identity and the recovery checksums.
RecoveryHeader RecoveryEncoder::Header(int index) const {
  RecoveryHeader h = header_;
  h.index = index;
  return h;
}

std::string RecoveryEncoder::HeaderBytes(int index) const { return SerializeHeader(Header(index)); }

bool RecoveryEncoder::WriteTo(int fd, int index) const {
  // `index` counts from 1, the buffers from 0.
  if (!finished_ || index < 1 || index > k_) return false;
  std::string head = HeaderBytes(index);
  if (kv::FileWrite(fd, head.data(), static_cast<unsigned>(head.size())) != static_cast<int>(head.size())) return false;
  const std::vector<uint8_t>& data = parity_[static_cast<size_t>(index - 1)];
  size_t done = 0;
  while (done < data.size()) {
    // 70000 bytes go out as 32768, 32768 and 4464. A failed write leaves the earlier parts in the
    // file.
    unsigned part = static_cast<unsigned>(std::min<size_t>(data.size() - done, 32768));
    if (kv::FileWrite(fd, data.data() + done, part) != static_cast<int>(part)) return false;
    done += part;
  }
  return true;
}

size_t RecoveryEncoder::MemoryBytes() const {
  // Capacities are summed, not sizes, because reserved space is occupied too.
  size_t bytes = sizeof *this + coefficients_.capacity() + header_.slices.capacity() * sizeof(SliceEntry);
  for (const std::vector<uint8_t>& p : parity_) bytes += p.capacity();
  return bytes;
}

}  // namespace recovery
