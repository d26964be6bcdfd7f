// Rebuilding slices of a set: the inverse of the rows of the slices at hand, applied to them as they pass.
#include "recovery/rebuild.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "platform/file.h"
#include "recovery/gf256.h"

namespace recovery {

// Rebuilds missing slices as weighted sums of N good ones, without holding the sources in memory.
// Prepare picks the sources and works out one weight per target and source. Each source then goes
// through BeginSource, Feed in as many pieces as wanted, and EndSource, and every piece is added
// to all target buffers at once. Finish checks the results against the header, and only then does
// Target hand them out. A misstep sets failed_, which stays set until a later Prepare succeeds.
uint32_t SliceLengthOf(const RecoveryHeader& h, int slice) {
  const int n = h.DataCount();
  if (slice < 0 || slice >= n + h.recoveryCount) return 0;
  return slice < n ? h.slices[static_cast<size_t>(slice)].length : h.sliceLength;
}

uint32_t SliceCrcOf(const RecoveryHeader& h, int slice) {
  const int n = h.DataCount();
  if (slice < 0 || slice >= n + h.recoveryCount) return 0;
  return slice < n ? h.slices[static_cast<size_t>(slice)].crc : h.recoveryCrcs[static_cast<size_t>(slice - n)];
}

// The row of the code's generator for a slice: data slice j is unit row j,
// recovery slice i its coefficients.
static void GeneratorRow(int n, int slice, uint8_t* row) {
  for (int j = 0; j < n; ++j) row[j] = slice < n ? (j == slice ? 1 : 0) : RecoveryCoefficient(slice - n, j);
}

RebuildStatus Rebuilder::Prepare(const RecoveryHeader& h, const std::vector<bool>& good,
                                 const std::vector<int>& targets) {
  // Set first, so that each early return below leaves an object that refuses to be fed; it is
  // cleared only at the very end.
  failed_ = true;
  finished_ = false;
  shortfall_ = 0;
  sources_.clear();
  targets_.clear();
  out_.clear();
  current_ = -1;
  header_ = h;
  const int n = h.DataCount();
  const int total = n + h.recoveryCount;
  if (static_cast<int>(good.size()) != total || static_cast<int>(h.recoveryCrcs.size()) != h.recoveryCount)
    return RebuildStatus::kBadRequest;
  for (int t : targets) {
    if (t < 0 || t >= total || good[static_cast<size_t>(t)] || std::count(targets.begin(), targets.end(), t) != 1)
      return RebuildStatus::kBadRequest;
  }
  // Data slices first: each one at hand is a unit row, which keeps the
  // arithmetic for the others small.
  for (int s = 0; s < total && static_cast<int>(sources_.size()) < n; ++s)
    if (good[static_cast<size_t>(s)]) sources_.push_back(s);
  if (static_cast<int>(sources_.size()) < n) {
    // With N = 10 and 8 good slices the shortfall is 2. The partial source list is dropped so that
    // Sources() never offers a set that cannot be used.
    shortfall_ = n - static_cast<int>(sources_.size());
    sources_.clear();
    return RebuildStatus::kTooFew;
  }
  Matrix m(n, n);
  for (int r = 0; r < n; ++r) GeneratorRow(n, sources_[static_cast<size_t>(r)], &m.At(r, 0));
  Matrix inverse;
  // Any N rows of the code are independent (matrix.h); a failure here is a fault of ours.
  if (!Invert(m, inverse)) return RebuildStatus::kBadRequest;
  Matrix wanted(static_cast<int>(targets.size()), n);
  for (size_t t = 0; t < targets.size(); ++t) GeneratorRow(n, targets[t], &wanted.At(static_cast<int>(t), 0));
  // The sources are m times the data, so the data are inverse times the sources, and the targets
  // are wanted times that. Multiplying the two matrices here lets a recovery slice be rebuilt
  // directly, without rebuilding data slices on the way.
  coefficients_ = Multiply(wanted, inverse);
  try {
    out_.resize(targets.size());
    for (std::vector<uint8_t>& o : out_) {
      o.reserve(h.sliceLength);
      // The buffers must start as zeros because Feed adds into them by XOR.
      o.resize(h.sliceLength, 0);
    }
  } catch (const std::bad_alloc&) {
    out_.clear();
    return RebuildStatus::kBadRequest;
  }
  targets_ = targets;
  fedSource_.assign(sources_.size(), false);
  failed_ = false;
  return RebuildStatus::kOk;
}

bool Rebuilder::BeginSource(int slice) {
  if (failed_ || finished_ || current_ >= 0) return Fail();
  auto at = std::find(sources_.begin(), sources_.end(), slice);
  if (at == sources_.end() || fedSource_[static_cast<size_t>(at - sources_.begin())]) return Fail();
  // current_ is a position in sources_, not a slice number; it also picks the column of
  // coefficients_.
  current_ = static_cast<int>(at - sources_.begin());
  fed_ = 0;
  crc_ = 0;
  return true;
}

bool Rebuilder::Feed(const uint8_t* bytes, size_t count) {
  // fed_ never passes the slice's length, so the unsigned subtraction cannot wrap. With a length
  // of 1000 and 900 bytes fed, a count of 101 is refused.
  if (failed_ || current_ < 0 || count > SliceLengthOf(header_, sources_[static_cast<size_t>(current_)]) - fed_)
    return Fail();
  // Byte k of a target depends only on byte k of each source, which is why pieces of any size
  // work. A data slice shorter than the buffers needs no padding fed: zeros would add nothing.
  for (size_t t = 0; t < targets_.size(); ++t)
    GfMulAddRegion(out_[t].data() + fed_, bytes, coefficients_.At(static_cast<int>(t), current_), count);
  crc_ = Crc32(crc_, bytes, count);
  fed_ += static_cast<uint32_t>(count);
  return true;
}

bool Rebuilder::EndSource() {
  if (failed_ || current_ < 0) return Fail();
  const int slice = sources_[static_cast<size_t>(current_)];
  // The bytes are already mixed into every target by now, so a mismatch cannot be undone by
  // feeding the slice again; the buffers have to be started afresh.
  if (fed_ != SliceLengthOf(header_, slice) || crc_ != SliceCrcOf(header_, slice)) return Fail();
  fedSource_[static_cast<size_t>(current_)] = true;
  current_ = -1;
  return true;
}

bool Rebuilder::FeedSourceFromFile(int slice, int fd) {
  if (!BeginSource(slice)) return false;
  const unsigned kChunk = 32768;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
  if (!buffer) return Fail();
  uint32_t left = SliceLengthOf(header_, slice);
  while (left > 0) {
    int got = kv::FileRead(fd, buffer.get(), left < kChunk ? left : kChunk);
    // A short read is fine and the loop goes on with the rest. An end of file before the slice's
    // full length counts as a failure, like a read error.
    if (got <= 0) return Fail();
    if (!Feed(buffer.get(), static_cast<size_t>(got))) return false;
    left -= static_cast<uint32_t>(got);
  }
  return EndSource();
}

bool Rebuilder::Finish() {
  // One source left out would leave its term missing from the sums, so all of them must have been
  // fed and ended.
  if (failed_ || finished_ || current_ >= 0 || std::count(fedSource_.begin(), fedSource_.end(), false) != 0)
    return Fail();
  for (size_t t = 0; t < targets_.size(); ++t) {
    const int slice = targets_[t];
    const uint32_t length = SliceLengthOf(header_, slice);
    const std::vector<uint8_t>& o = out_[t];
    if (Crc32(0, o.data(), length) != SliceCrcOf(header_, slice)) return Fail();
    // The buffer has the recovery slice length, and a shorter data slice fills only its start. The
    // rest must have cancelled to zero; the CRC above does not cover it.
    if (std::any_of(o.begin() + static_cast<std::ptrdiff_t>(length), o.end(), [](uint8_t b) { return b != 0; }))
      return Fail();
  }
  finished_ = true;
  return true;
}

int Rebuilder::TargetIndex(int slice) const {
  auto at = std::find(targets_.begin(), targets_.end(), slice);
  return at == targets_.end() ? -1 : static_cast<int>(at - targets_.begin());
}

const uint8_t* Rebuilder::Target(int slice) const {
  int t = TargetIndex(slice);
  // Null until Finish has succeeded, so unchecked bytes are not handed out. The pointer is into
  // out_ and lasts until the next Prepare or the object's end.
  if (!finished_ || t < 0) return nullptr;
  return out_[static_cast<size_t>(t)].data();
}

size_t Rebuilder::MemoryBytes() const {
  // Capacities are counted rather than sizes, as that is what the vectors occupy; the matrix takes
  // one byte per element.
  size_t bytes = sizeof *this + sources_.capacity() * sizeof(int) + targets_.capacity() * sizeof(int) +
                 static_cast<size_t>(coefficients_.Rows()) * static_cast<size_t>(coefficients_.Cols()) +
                 header_.slices.capacity() * sizeof(SliceEntry);
  for (const std::vector<uint8_t>& o : out_) bytes += o.capacity();
  return bytes;
}

}  // namespace recovery
