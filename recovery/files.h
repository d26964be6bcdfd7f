// A set on files: reading recovery files, checking pieces against a recovery header, choosing the set's header,
// rebuilding lost pieces and recovery files byte-identical.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recovery/format.h"
#include "recovery/rebuild.h"

namespace recovery {

// Reads and checks the header of a recovery file (at most kMaxHeaderSize
// bytes are read); kBadLength when the file is not header + slice long.
// The recovery slice itself is not read.
HeaderStatus ReadRecoveryFile(const char* path, RecoveryHeader& h);

enum class SliceState {
  kGood,     // present, laid out as the header says, CRC-32 as the header's
  kMissing,  // no such file
  kDamaged,  // present but unreadable, of another length or offset, or another CRC-32
};

// Where slice j's bytes start in its piece file: after the 8-byte span
// header, or at 0 for a set of one piece (the archive written whole, under
// the target name itself, without header).
int64_t SliceStartInPiece(const RecoveryHeader& h);
// The span header's total length and slice offset of a piece file, when it
// has one; false otherwise.
bool ReadPieceHeader(const char* path, int64_t& total, int64_t& offset);

// Data piece j (0-based) on a file, against the header.
SliceState CheckPiece(const char* path, const RecoveryHeader& h, int j);
// Recovery file `path` for recovery slice r = index (its own header must be
// valid and of the same set, its slice the header's CRC-32).
SliceState CheckRecoveryFile(const char* path, const RecoveryHeader& h, int index);

// The file that slice `slice` of the set lives in.
using SlicePath = std::function<std::string(int slice)>;

// What the files of a set say. `recoveryPaths` are every candidate recovery
// file (any that cannot be read, is damaged or is of another set is left
// out); `slicePath` names the files of the N + K slices once N is known.
struct SetSurvey {
  bool found = false;              // a header of this set was found
  RecoveryHeader header;           // the set's (index: of one valid recovery file)
  std::vector<SliceState> states;  // N + K
  int otherSet = 0;                // recovery files refused: another set's identity
  int unreadable = 0;              // recovery files whose header is damaged or missing
  int Good() const;
  // The slices that are not good, in order.
  std::vector<int> Bad() const;
};
void SurveySet(const std::vector<std::string>& recoveryPaths, const SlicePath& slicePath, SetSurvey& survey);

// Rebuilds the slices `targets` of a surveyed set and writes each anew at
// slicePath(slice): a data piece with its span header exactly as the writer
// wrote it, a recovery file with its header. kTooFew when more than the
// recovery slices can give are bad (`shortfall` says how many more good
// slices it needs); kBadRequest when a read, a check or a write fails
// (`failedSlice` says which slice, -1 for none).
struct RebuildOutcome {
  RebuildStatus status = RebuildStatus::kBadRequest;
  int shortfall = 0;
  int failedSlice = -1;
};
RebuildOutcome RebuildSlices(const SetSurvey& survey, const SlicePath& slicePath, const std::vector<int>& targets);

// Rebuilds the slices `targets` of a surveyed set and hands each to `sink`
// (slice, bytes, length) instead of writing it: the reader puts a data
// slice straight into the work archive at its offset.
using SliceSink = std::function<bool(int slice, const uint8_t* bytes, uint32_t length)>;
RebuildOutcome RebuildSlicesInto(const SetSurvey& survey, const SlicePath& slicePath, const std::vector<int>& targets,
                                 const SliceSink& sink);

// The same check on an open file (from its start; the position is left anywhere).
HeaderStatus ReadRecoveryHeader(int fd, RecoveryHeader& h);

// The reader's rebuild, into the work archive. The data slices marked
// `present` (N flags) lie in `archive` (open for reading and writing) at
// their offsets; each is checked by its CRC-32 first, and a damaged one
// counts as missing. `openRecovery(r)` gives an open handle on recovery file
// r (1..K; the reader asks for its floppy there), or -1 when it cannot be
// had; the caller's handle is closed by the rebuild. Only as many recovery
// files as there are missing slices are asked for, in order; one that is
// missing, damaged or of another set is passed over for the next. The
// missing slices are written into the archive at their offsets; `rebuilt`
// lists them (0-based). kTooFew (with the shortfall) when the recovery
// files at hand cannot cover them; kBadRequest when a read or a write fails
// (`failedSlice`: which).
RebuildOutcome RebuildIntoArchive(const RecoveryHeader& h, const std::vector<bool>& present, int archive,
                                  const std::function<int(int index)>& openRecovery, std::vector<int>& rebuilt);

// Writes a data piece or a recovery file anew from its bytes.
bool WritePieceFile(const char* path, const RecoveryHeader& h, int j, const uint8_t* slice);
bool WriteRecoveryFile(const char* path, const RecoveryHeader& h, int index, const uint8_t* data);

}  // namespace recovery
