// Fuzz target of the recovery file's reader: any bytes as a header and as recovery file 1 beside a small real set
// with one piece lost; damaged headers, wrong counts and lengths past the end must be refused without a crash or a
// read past the input, and whatever is accepted must read back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "recovery/files.h"
#include "recovery/format.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/recovery_set.h"

namespace {

kvfuzz::Scratch& Folder() {
  static kvfuzz::Scratch scratch;
  return scratch;
}

std::string SlicePath(int n, int slice) {
  if (slice < n) return Folder() / ("lettre.gz." + std::to_string(slice + 1));
  return Folder() / ("lettre.gz-secours" + std::to_string(slice - n + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes alone, as a header: in a buffer of exactly their size, so
  // that the sanitizer sees any read past them.
  std::vector<uint8_t> exact(data, data + size);
  recovery::RecoveryHeader h;
  size_t headerSize = 0;
  recovery::HeaderStatus status = recovery::ParseHeader(exact.data(), exact.size(), h, &headerSize);
  if (status == recovery::HeaderStatus::kOk) {
    kvfuzz::Check(headerSize <= size, "a header longer than its bytes was accepted");
    kvfuzz::Check(headerSize == recovery::HeaderSize(h.DataCount(), h.recoveryCount), "the header's size");
    kvfuzz::Check(h.DataCount() >= 1 && h.recoveryCount >= 1 && h.DataCount() + h.recoveryCount <= 256,
                  "counts out of bounds accepted");
    kvfuzz::Check(h.index >= 1 && h.index <= h.recoveryCount, "an index out of bounds accepted");
    uint32_t next = 0, longest = 0;
    for (const recovery::SliceEntry& s : h.slices) {
      kvfuzz::Check(s.offset == next && s.length > 0, "slices that do not tile the archive accepted");
      next += s.length;
      if (s.length > longest) longest = s.length;
    }
    kvfuzz::Check(next == h.totalLength && longest == h.sliceLength, "a table that disagrees accepted");
    kvfuzz::Check(recovery::SerializeHeader(h) == std::string(data, data + headerSize),
                  "an accepted header does not write back to its bytes");
  }

  // The bytes as recovery file 1 of the small set, piece 2 lost.
  static bool written = false;
  if (!written) {
    for (int j = 0; j < 3; ++j) kvfuzz::WriteFile(SlicePath(3, j), kvfuzz::RecoveryPiece(j));
    written = true;
  }
  std::remove(SlicePath(3, 1).c_str());
  const std::string recoveryPath = Folder() / "lettre.gz-secours1";
  kvfuzz::WriteFile(recoveryPath, data, size);
  recovery::RecoveryHeader fromFile;
  recovery::HeaderStatus fileStatus = recovery::ReadRecoveryFile(recoveryPath.c_str(), fromFile);
  kvfuzz::Check((fileStatus == recovery::HeaderStatus::kOk) ==
                    (status == recovery::HeaderStatus::kOk && size == headerSize + h.sliceLength),
                "the file reader and the header reader disagree");

  auto path = [&](int slice) { return SlicePath(3, slice); };
  recovery::SetSurvey survey;
  recovery::SurveySet({recoveryPath}, path, survey);
  if (survey.found) {
    kvfuzz::Check(fileStatus == recovery::HeaderStatus::kOk, "a set found from a file the reader refused");
    if (survey.header.DataCount() == 3) {
      std::vector<int> bad = survey.Bad();
      recovery::RebuildOutcome outcome = recovery::RebuildSlices(survey, path, bad);
      if (outcome.status == recovery::RebuildStatus::kOk) {
        // Only the slices found bad were written; the good ones are as they were.
        for (int j = 0; j < 3; ++j)
          if (std::find(bad.begin(), bad.end(), j) == bad.end())
            kvfuzz::Check(kvfuzz::ReadFile(SlicePath(3, j)) == kvfuzz::RecoveryPiece(j), "a good piece was changed");
      }
    }
  }
  // Every piece back as it was for the next input.
  for (int j = 0; j < 3; ++j) kvfuzz::WriteFile(SlicePath(3, j), kvfuzz::RecoveryPiece(j));
  return 0;
}
