// Recovery files and pieces on disk: reading, checking, choosing the set's header, rebuilding.
#include "recovery/files.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/file.h"

namespace recovery {

namespace {

// Bounds each single read or write, so a slice of any length is checked through one buffer of this
// size instead of being held whole.
constexpr unsigned kChunk = 32768;

// Reads up to `count` bytes; the number read (short at the end of the file), -1 on failure.
int64_t ReadFully(int fd, uint8_t* buffer, size_t count) {
  // A read may deliver fewer bytes than asked, so the loop goes on until the count is reached or a
  // read returns 0. Callers compare the result with what they need: 5 bytes left in the file give
  // 5, not an error.
  size_t done = 0;
  while (done < count) {
    unsigned want = static_cast<unsigned>(std::min<size_t>(count - done, kChunk));
    int got = kv::FileRead(fd, buffer + done, want);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// Writes in parts of at most kChunk bytes. A part written short counts as a failure and is not
// continued: 70000 bytes go out as 32768, 32768 and 4464.
bool WriteFully(int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    unsigned part = static_cast<unsigned>(std::min<size_t>(count - done, kChunk));
    if (kv::FileWrite(fd, bytes + done, part) != static_cast<int>(part)) return false;
    done += part;
  }
  return true;
}

// CRC-32 of `length` bytes from the file's current position; false when they cannot all be read.
bool CrcOfFile(int fd, uint32_t length, uint32_t& crc) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
  if (!buffer) return false;
  // The running CRC starts from 0 and is carried from chunk to chunk, which gives the same value
  // as one pass over all the bytes. A length of 0 reads nothing and leaves 0.
  crc = 0;
  while (length > 0) {
    int got = kv::FileRead(fd, buffer.get(), length < kChunk ? length : kChunk);
    // The end of the file before `length` bytes is a failure here, unlike in ReadFully: a CRC over
    // fewer bytes would say nothing about the slice.
    if (got <= 0) return false;
    crc = Crc32(crc, buffer.get(), static_cast<size_t>(got));
    length -= static_cast<uint32_t>(got);
  }
  return true;
}

// Each byte is widened to unsigned before its shift; a plain int shifted by 24 could run into the
// sign bit. The bytes 10 27 00 00 (hex) give 10000.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

HeaderStatus ReadRecoveryHeader(int fd, RecoveryHeader& h) {
  if (fd < 0 || kv::FileSeek(fd, 0) != 0) return HeaderStatus::kTooShort;
  // The real size is known only once the counts are parsed, so the largest possible header is
  // asked for: 32 + 12 * 255 + 4 * 32 + 4 = 3224 bytes. A smaller file just gives a short count,
  // which ParseHeader judges.
  std::vector<uint8_t> head(kMaxHeaderSize);
  int64_t got = ReadFully(fd, head.data(), head.size());
  if (got < 0) return HeaderStatus::kTooShort;
  size_t headerSize = 0;
  RecoveryHeader parsed;
  HeaderStatus status = ParseHeader(head.data(), static_cast<size_t>(got), parsed, &headerSize);
  if (status != HeaderStatus::kOk) return status;
  // The length must match exactly, so a file cut short or with bytes appended is refused without
  // reading its slice.
  if (kv::FileLength(fd) != static_cast<int64_t>(headerSize) + parsed.sliceLength) return HeaderStatus::kBadLength;
  // The caller's header is replaced only here, after the last check; on any other status it keeps
  // its old contents.
  h = std::move(parsed);
  return HeaderStatus::kOk;
}

HeaderStatus ReadRecoveryFile(const char* path, RecoveryHeader& h) {
  kv::FileHandle file(kv::FileOpenRead(path));
  if (!file.IsOpen()) return HeaderStatus::kTooShort;
  return ReadRecoveryHeader(file.Get(), h);
}

int64_t SliceStartInPiece(const RecoveryHeader& h) { return h.DataCount() == 1 ? 0 : 8; }

// Only the 8 bytes are read, without judging them. They are taken as signed numbers, so FF FF FF
// FF comes out as -1, which can never equal the unsigned total JudgeGroup compares it with.
bool ReadPieceHeader(const char* path, int64_t& total, int64_t& offset) {
  kv::FileHandle file(kv::FileOpenRead(path));
  if (!file.IsOpen()) return false;
  uint8_t b[8];
  if (ReadFully(file.Get(), b, 8) != 8) return false;
  total = static_cast<int32_t>(Le32(b));
  offset = static_cast<int32_t>(Le32(b + 4));
  return true;
}

// Cheap checks come first: the file's length, then the span header, and only then the CRC over the
// whole slice. The index is checked before the slice table is read with it.
SliceState CheckPiece(const char* path, const RecoveryHeader& h, int j) {
  if (j < 0 || j >= h.DataCount()) return SliceState::kDamaged;
  if (!kv::PathExists(path)) return SliceState::kMissing;
  kv::FileHandle file(kv::FileOpenRead(path));
  if (!file.IsOpen()) return SliceState::kDamaged;
  const SliceEntry& s = h.slices[static_cast<size_t>(j)];
  const int64_t start = SliceStartInPiece(h);
  // In a set of several pieces, a slice of 1000 bytes must lie in a file of exactly 1008.
  if (kv::FileLength(file.Get()) != start + s.length) return SliceState::kDamaged;
  // Reading the span header also moves the position to the slice's first byte, where CrcOfFile
  // must start. A set of one piece has no span header and is already at 0.
  if (start == 8) {
    uint8_t b[8];
    if (ReadFully(file.Get(), b, 8) != 8 || Le32(b) != h.totalLength || Le32(b + 4) != s.offset)
      return SliceState::kDamaged;
  }
  uint32_t crc = 0;
  if (!CrcOfFile(file.Get(), s.length, crc) || crc != s.crc) return SliceState::kDamaged;
  return SliceState::kGood;
}

// `index` counts from 1, while the CRC table counts from 0, hence the index - 1 below.
SliceState CheckRecoveryFile(const char* path, const RecoveryHeader& h, int index) {
  if (index < 1 || index > h.recoveryCount) return SliceState::kDamaged;
  if (!kv::PathExists(path)) return SliceState::kMissing;
  RecoveryHeader own;
  // SameSet leaves the index out, so it is compared separately: a valid file of recovery slice 2
  // found under the name of slice 1 is damaged for slice 1.
  if (ReadRecoveryFile(path, own) != HeaderStatus::kOk || !own.SameSet(h) || own.index != index)
    return SliceState::kDamaged;
  kv::FileHandle file(kv::FileOpenRead(path));
  // The size computed from `h` also holds for this file, because SameSet has just shown that both
  // have the same N and K.
  if (!file.IsOpen() || kv::FileSeek(file.Get(), static_cast<int64_t>(HeaderSize(h.DataCount(), h.recoveryCount))) < 0)
    return SliceState::kDamaged;
  uint32_t crc = 0;
  if (!CrcOfFile(file.Get(), h.sliceLength, crc) || crc != h.recoveryCrcs[static_cast<size_t>(index - 1)])
    return SliceState::kDamaged;
  return SliceState::kGood;
}

int SetSurvey::Good() const { return static_cast<int>(std::count(states.begin(), states.end(), SliceState::kGood)); }

// The numbers returned are positions in `states`: data slices from 0, then recovery slices from N
// on. They can be passed as rebuild targets as they are.
std::vector<int> SetSurvey::Bad() const {
  std::vector<int> bad;
  for (size_t s = 0; s < states.size(); ++s)
    if (states[s] != SliceState::kGood) bad.push_back(static_cast<int>(s));
  return bad;
}

namespace {

// The recovery files whose headers agree in everything but the index, gathered while SurveySet
// decides which set the pieces belong to.
struct Group {
  RecoveryHeader header;
  int members = 0;
  // States of the N data slices only; SurveySet adds the K recovery states for the chosen group
  // alone.
  std::vector<SliceState> data;
  int good = 0;
  bool otherSet = false;
};

// Whether the data pieces at hand belong to the set this header describes:
// their span headers give its total length, and when none of them is good,
// the last piece's final 8 bytes are its gzip trailer.
void JudgeGroup(Group& g, const SlicePath& slicePath) {
  const RecoveryHeader& h = g.header;
  const int n = h.DataCount();
  g.data.resize(static_cast<size_t>(n));
  // Counts the pieces whose span header could be read, and those among them that give this set's
  // total. One match is enough to keep the group, so a stray piece from another set does not rule
  // it out.
  int withHeader = 0, sameTotal = 0;
  for (int j = 0; j < n; ++j) {
    std::string path = slicePath(j);
    g.data[static_cast<size_t>(j)] = CheckPiece(path.c_str(), h, j);
    if (g.data[static_cast<size_t>(j)] == SliceState::kGood) ++g.good;
    int64_t total = 0, offset = 0;
    // A damaged piece still takes part, since its span header may be intact although its slice is
    // not. A set of one piece is left out because its first 8 bytes are archive data.
    if (n > 1 && g.data[static_cast<size_t>(j)] != SliceState::kMissing &&
        ReadPieceHeader(path.c_str(), total, offset)) {
      ++withHeader;
      if (total == h.totalLength) ++sameTotal;
    }
  }
  if (withHeader > 0 && sameTotal == 0) g.otherSet = true;
  // With no good piece, the trailer is the remaining evidence. It is read only if the last piece
  // has its full length and holds at least 8 slice bytes; otherwise its end would not be the whole
  // trailer. For a last slice of 500 bytes behind a span header, `end` is 508 and the trailer is
  // read at 500.
  if (g.good == 0 && h.totalLength >= 8 && g.data[static_cast<size_t>(n - 1)] != SliceState::kMissing) {
    std::string path = slicePath(n - 1);
    kv::FileHandle file(kv::FileOpenRead(path.c_str()));
    const int64_t end = SliceStartInPiece(h) + h.slices[static_cast<size_t>(n - 1)].length;
    uint8_t tail[8];
    if (file.IsOpen() && kv::FileLength(file.Get()) == end && h.slices[static_cast<size_t>(n - 1)].length >= 8 &&
        kv::FileSeek(file.Get(), end - 8) == end - 8 && ReadFully(file.Get(), tail, 8) == 8 &&
        (Le32(tail) != h.trailerCrc || Le32(tail + 4) != h.trailerLength))
      g.otherSet = true;
  }
}

}  // namespace

// Works in three steps: groups the readable recovery headers by set, judges each group against the
// data pieces, then checks the recovery slices of the winner. If no group remains, `found` stays
// false and `states` empty, but the two counters are still filled.
void SurveySet(const std::vector<std::string>& recoveryPaths, const SlicePath& slicePath, SetSurvey& survey) {
  survey = SetSurvey();
  std::vector<Group> groups;
  for (const std::string& path : recoveryPaths) {
    if (!kv::PathExists(path.c_str())) continue;
    RecoveryHeader h;
    if (ReadRecoveryFile(path.c_str(), h) != HeaderStatus::kOk) {
      ++survey.unreadable;
      continue;
    }
    auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.header.SameSet(h); });
    if (same == groups.end()) {
      groups.push_back(Group());
      groups.back().header = h;
      // The iterator is taken anew because push_back may have moved the groups.
      same = groups.end() - 1;
    }
    ++same->members;
  }
  // Pointing into the vector is sound from here on, as no group is added any more.
  Group* best = nullptr;
  for (Group& g : groups) {
    JudgeGroup(g, slicePath);
    if (g.otherSet) {
      survey.otherSet += g.members;
      continue;
    }
    // More good data pieces win, then more recovery files; on a full tie the group met first
    // stays.
    if (!best || g.good > best->good || (g.good == best->good && g.members > best->members)) best = &g;
  }
  // The groups left aside are other sets' files too, as far as this set is concerned.
  for (Group& g : groups)
    if (!g.otherSet && &g != best) survey.otherSet += g.members;
  if (!best) return;
  survey.found = true;
  survey.header = best->header;
  const RecoveryHeader& h = survey.header;
  const int n = h.DataCount();
  survey.states = best->data;
  for (int r = 1; r <= h.recoveryCount; ++r) {
    // Recovery slice r has the number N + r - 1 in the set: with N = 5, r = 1 is slice 5. The push
    // order keeps `states` indexed by that number.
    std::string path = slicePath(n + r - 1);
    survey.states.push_back(CheckRecoveryFile(path.c_str(), h, r));
  }
}

RebuildOutcome RebuildSlicesInto(const SetSurvey& survey, const SlicePath& slicePath, const std::vector<int>& targets,
                                 const SliceSink& sink) {
  RebuildOutcome outcome;
  if (!survey.found) return outcome;
  const RecoveryHeader& h = survey.header;
  const int n = h.DataCount();
  std::vector<bool> good(survey.states.size());
  for (size_t s = 0; s < good.size(); ++s) good[s] = survey.states[s] == SliceState::kGood;
  Rebuilder rebuilder;
  outcome.status = rebuilder.Prepare(h, good, targets);
  if (outcome.status == RebuildStatus::kTooFew) outcome.shortfall = rebuilder.Shortfall();
  if (outcome.status != RebuildStatus::kOk) return outcome;
  // Set in advance, so that each early return below reports a failure; kOk is restored only after
  // the last target has been accepted.
  outcome.status = RebuildStatus::kBadRequest;
  for (int s : rebuilder.Sources()) {
    std::string path = slicePath(s);
    kv::FileHandle file(kv::FileOpenRead(path.c_str()));
    // The handle must stand on the slice's first byte: behind the span header of a piece, or
    // behind the full header of a recovery file.
    int64_t start = s < n ? SliceStartInPiece(h) : static_cast<int64_t>(HeaderSize(n, h.recoveryCount));
    if (!file.IsOpen() || kv::FileSeek(file.Get(), start) != start || !rebuilder.FeedSourceFromFile(s, file.Get())) {
      outcome.failedSlice = s;
      return outcome;
    }
  }
  if (!rebuilder.Finish()) return outcome;
  // The sink sees nothing until every source has been fed and Finish has succeeded. If it refuses
  // a target, those before it have already been handed over.
  for (int t : targets) {
    if (!sink(t, rebuilder.Target(t), rebuilder.TargetLength(t))) {
      outcome.failedSlice = t;
      return outcome;
    }
  }
  outcome.status = RebuildStatus::kOk;
  return outcome;
}

RebuildOutcome RebuildSlices(const SetSurvey& survey, const SlicePath& slicePath, const std::vector<int>& targets) {
  const RecoveryHeader& h = survey.header;
  return RebuildSlicesInto(survey, slicePath, targets, [&](int slice, const uint8_t* bytes, uint32_t) {
    std::string path = slicePath(slice);
    const int n = h.DataCount();
    // Turns the slice number back into a recovery index: with N = 5, slice 6 is recovery file 2.
    // The length is not needed, since both writers take it from the header.
    return slice < n ? WritePieceFile(path.c_str(), h, slice, bytes)
                     : WriteRecoveryFile(path.c_str(), h, slice - n + 1, bytes);
  });
}

RebuildOutcome RebuildIntoArchive(const RecoveryHeader& h, const std::vector<bool>& present, int archive,
                                  const std::function<int(int index)>& openRecovery, std::vector<int>& rebuilt) {
  RebuildOutcome outcome;
  rebuilt.clear();
  const int n = h.DataCount();
  const int k = h.recoveryCount;
  if (static_cast<int>(present.size()) != n) return outcome;
  // One flag per slice, data first. `missing` is fixed after the check below, while the recovery
  // flags may still be cleared on each new attempt.
  std::vector<bool> good(static_cast<size_t>(n + k), true);
  std::vector<int> missing;
  for (int j = 0; j < n; ++j) {
    uint32_t crc = 0;
    const SliceEntry& entry = h.slices[static_cast<size_t>(j)];
    // The tests run in this order, so a slice not marked present is never read, and the CRC is
    // computed from the slice's own offset.
    good[static_cast<size_t>(j)] = present[static_cast<size_t>(j)] &&
                                   kv::FileSeek(archive, entry.offset) == entry.offset &&
                                   CrcOfFile(archive, entry.length, crc) && crc == entry.crc;
    if (!good[static_cast<size_t>(j)]) missing.push_back(j);
  }
  if (missing.empty()) {
    outcome.status = RebuildStatus::kOk;
    return outcome;
  }
  // Recovery files are taken as good until one of them is read: one that
  // fails is passed over, and the rebuild starts again without it (the data
  // slices are read again from the archive, the recovery floppies used so
  // far are asked for again).
  for (;;) {
    Rebuilder rebuilder;
    outcome.status = rebuilder.Prepare(h, good, missing);
    if (outcome.status == RebuildStatus::kTooFew) outcome.shortfall = rebuilder.Shortfall();
    if (outcome.status != RebuildStatus::kOk) return outcome;
    outcome.status = RebuildStatus::kBadRequest;
    bool again = false;
    for (int s : rebuilder.Sources()) {
      if (s < n) {
        // This slice passed its CRC check above, so a failure now ends the rebuild instead of
        // starting another attempt without it.
        if (kv::FileSeek(archive, h.slices[static_cast<size_t>(s)].offset) != h.slices[static_cast<size_t>(s)].offset ||
            !rebuilder.FeedSourceFromFile(s, archive)) {
          outcome.failedSlice = s;
          return outcome;
        }
        continue;
      }
      kv::FileHandle file(openRecovery(s - n + 1));
      RecoveryHeader own;
      const int64_t start = static_cast<int64_t>(HeaderSize(n, k));
      if (!file.IsOpen() || ReadRecoveryHeader(file.Get(), own) != HeaderStatus::kOk || !own.SameSet(h) ||
          own.index != s - n + 1 || kv::FileSeek(file.Get(), start) != start ||
          !rebuilder.FeedSourceFromFile(s, file.Get())) {
        // Clearing the flag makes the next Prepare choose without this file. Each new attempt has
        // one recovery slice fewer, until Prepare succeeds or reports kTooFew.
        good[static_cast<size_t>(s)] = false;
        again = true;
        break;
      }
    }
    if (again) continue;
    if (!rebuilder.Finish()) return outcome;
    // The archive is first written to here, after Finish, so an abandoned attempt leaves it
    // untouched.
    for (int j : missing) {
      const uint8_t* bytes = rebuilder.Target(j);
      if (kv::FileSeek(archive, h.slices[static_cast<size_t>(j)].offset) != h.slices[static_cast<size_t>(j)].offset ||
          !WriteFully(archive, bytes, h.slices[static_cast<size_t>(j)].length)) {
        outcome.failedSlice = j;
        return outcome;
      }
      // Listed only once fully written; after a failure, `rebuilt` names the slices already in
      // place.
      rebuilt.push_back(j);
    }
    outcome.status = RebuildStatus::kOk;
    return outcome;
  }
}

bool WritePieceFile(const char* path, const RecoveryHeader& h, int j, const uint8_t* slice) {
  if (j < 0 || j >= h.DataCount()) return false;
  kv::FileHandle file(kv::FileCreate(path));
  if (!file.IsOpen()) return false;
  const SliceEntry& s = h.slices[static_cast<size_t>(j)];
  if (SliceStartInPiece(h) == 8) {
    uint8_t head[8];
    PutLe32(head, h.totalLength);
    PutLe32(head + 4, s.offset);
    if (!WriteFully(file.Get(), head, 8)) return false;
  }
  if (!WriteFully(file.Get(), slice, s.length)) return false;
  // The handle gives up the file so that its closing can be checked: a write error may show only
  // then.
  return kv::FileClose(file.Release()) == 0;
}

bool WriteRecoveryFile(const char* path, const RecoveryHeader& h, int index, const uint8_t* data) {
  if (index < 1 || index > h.recoveryCount) return false;
  // The set's header is copied and only the index changed; SerializeHeader then computes the CRC
  // that belongs to that index.
  RecoveryHeader own = h;
  own.index = index;
  std::string head = SerializeHeader(own);
  kv::FileHandle file(kv::FileCreate(path));
  if (!file.IsOpen()) return false;
  if (!WriteFully(file.Get(), reinterpret_cast<const uint8_t*>(head.data()), head.size()) ||
      !WriteFully(file.Get(), data, h.sliceLength))
    return false;
  return kv::FileClose(file.Release()) == 0;
}

}  // namespace recovery
