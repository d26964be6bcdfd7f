// Verifying a written set: headers, read errors, the stream through inflate, and the slices against the original.
#include "span/verify.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "compress/compress.h"
#include "compress/gzcheck.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/file.h"
#include "platform/filehold.h"
#include "span/floppy.h"
#include "span/header.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/prompts.h"
#include "span/recovery_span.h"
#include "span/recovery_verify.h"
#include "span/workarchive.h"
#include "texts/codec.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;

namespace span {

namespace {

enum Verdict {
  kGood,          // everything checked and right
  kReadable,      // read without error, header right, data not confirmed
  kEndsEarly,     // read without error, but the set's bytes stop at its end
  kOtherVersion,  // a sound piece of a sound set, but not of the original file
  kSameContent,   // bytes that differ from the fresh archive in a set that restores the original all the same
  kUnreadable,    // the floppy gave a read error
  kMissing,       // the piece was not found, though a later one was
  kBadHeader,     // its header disagrees with itself or with the set
  kIncomplete,    // shown short: the next piece, shown right, starts after its end
  kDamaged,       // its bytes are shown wrong
};

bool Named(Verdict v) { return v >= kUnreadable; }

struct Piece {
  int number = 0;
  std::string name;
  bool found = false;
  Verdict verdict = kReadable;
  std::string detail;
  bool sane = false;                // a header that agrees with itself and a slice that was read
  int64_t total = -1, offset = -1;  // what its header says (whole archive: length, 0)
  int64_t slice = -1;               // its slice's length (up to a read error)
  int64_t from = -1, to = -1;       // the archive bytes it gave to inflate
  int64_t used = -1;                // the end of its bytes that the set uses (a later slice covers the rest)
  int64_t firstDiff = -1;           // first byte that differs from the original
  bool compared = false;            // its slice was compared with the original
};

// The fresh archive compared with the slices, read at any offset.
class Original {
 public:
  bool Open(const char* path) {
    fd_.Reset(kv::FileOpenRead(path));
    length_ = fd_.IsOpen() ? kv::FileLength(fd_.Get()) : -1;
    return length_ >= 0;
  }
  int64_t Length() const { return length_; }
  // Reads `count` bytes at `at`; false when they are not all there.
  bool Read(int64_t at, unsigned char* out, unsigned count) {
    if (at < 0 || at + count > length_ || kv::FileSeek(fd_.Get(), at) != at) return false;
    unsigned got = 0;
    while (got < count) {
      int n = kv::FileRead(fd_.Get(), out + got, count - got);
      if (n <= 0) return false;
      got += static_cast<unsigned>(n);
    }
    return true;
  }
  // Position of the first byte of `data` that differs from the original at
  // `at`, or -1 when they agree.
  int64_t FirstDifference(int64_t at, const unsigned char* data, unsigned count, unsigned char* scratch) {
    if (at + count > length_) return at < length_ ? length_ : at;
    if (kv::FileSeek(fd_.Get(), at) != at) return at;
    unsigned got = 0;
    while (got < count) {
      int n = kv::FileRead(fd_.Get(), scratch + got, count - got);
      if (n <= 0) return at + got;
      got += static_cast<unsigned>(n);
    }
    for (unsigned i = 0; i < count; ++i)
      if (scratch[i] != data[i]) return at + i;
    return -1;
  }

 private:
  kv::FileHandle fd_;
  int64_t length_ = -1;
};

// What the check found at the end, for the summary.
struct Finding {
  GzipStatus stream = GzipStatus::kDone;
  int streamFloppy = 0;      // the floppy whose bytes inflate was reading when it failed
  bool streamAlone = false;  // and every byte inflate read came from that floppy
  int64_t streamAt = -1;
  int64_t gapFrom = -1, gapTo = -1;  // bytes on no floppy read
  int gapBefore = 0, gapAfter = 0;   // the floppies around them (0: none)
  bool gapExplained = false;         // by a floppy already named
  std::vector<int> totalsDisagree;   // floppies whose total lengths disagree, none shown wrong
};

class SetCheck {
 public:
  SetCheck(std::string first, bool series, std::string pendingPath)
      : first_(std::move(first)), series_(series), pendingPath_(std::move(pendingPath)) {}
  int Run(const char* original, const char* scratchPath);

 private:
  bool Open(Piece& p, kv::FileHandle& fd);
  void CheckPiece(Piece& p, kv::FileHandle& fd);
  bool ReadHeader(Piece& p, int fd);
  void Place(Piece& p);
  void ReadSlice(Piece& p, int fd);
  void FeedPending(int64_t upTo);
  int64_t Consensus() const;
  bool Complete() const;
  void Attribute();
  void AttributeWithOriginal();
  void AttributeByStream();
  int Report();
  int IndexHolding(int64_t position) const;
  void ReadContent(const char* original);

  std::string first_;
  std::string base_;
  bool series_;
  std::string pendingPath_;
  std::vector<Piece> pieces_;
  TGzipCheck check_;
  Original original_;
  bool useOriginal_ = false;
  bool originalChanged_ = false;
  // What the original file decodes to: its length and zlib's CRC-32 (known
  // for a file compressed afresh; -1 for a ".gz" taken as it is).
  int64_t contentLength_ = -1;
  uint32_t contentCrc_ = 0;
  bool sameContent_ = false;  // the set is sound and restores exactly the original
  // The archive's bytes as the reader rebuilds them: a later slice takes
  // the place of what an earlier one gave for the same range. The last
  // slice read waits in the pending file until the next header says where
  // the next slice begins; what lies before goes to inflate.
  kv::FileHandle pending_;
  int pendingPiece_ = -1;    // index of the piece in the pending file
  int64_t pendingFrom_ = 0;  // archive offset of its first byte
  int64_t pendingTo_ = 0;    // archive offset after its last byte
  int64_t fed_ = 0;          // archive bytes given to inflate so far
  bool gap_ = false;         // inflate cannot go on: some bytes are on no floppy read
  bool stopped_ = false;     // the user had no more floppies
  Finding found_;
  std::unique_ptr<unsigned char[]> buffer_, scratch_;
};

bool SetCheck::Open(Piece& p, kv::FileHandle& fd) {
  for (;;) {
    fd.Reset(kv::FileOpenRead(p.name.c_str()));
    if (fd.IsOpen()) return true;
    if (!AskForPiece(p.name.c_str(), texts::kReasonFileNotFound)) return false;
    if (series_) ConsoleOut.Print(texts::kSpanPieceNumber, p.number);
  }
}

// The total length that the headers agree on: the one most sound headers
// give (the original's length when one of them gives it), the earliest
// piece's on a tie.
int64_t SetCheck::Consensus() const {
  int64_t best = -1;
  int bestVotes = 0;
  for (const Piece& p : pieces_) {
    if (!p.sane) continue;
    int votes = 0;
    for (const Piece& q : pieces_)
      if (q.sane && q.total == p.total) ++votes;
    if (useOriginal_ && !originalChanged_ && p.total == original_.Length()) votes += 1000;
    if (votes > bestVotes) {
      best = p.total;
      bestVotes = votes;
    }
  }
  return best;
}

// Every byte up to the agreed total is on some sound piece read.
bool SetCheck::Complete() const {
  int64_t total = Consensus();
  if (total < 0) return false;
  int64_t reach = 0;
  for (const Piece& p : pieces_)
    if (p.sane && p.total == total && p.offset + p.slice > reach) reach = p.offset + p.slice;
  return reach >= total;
}

int SetCheck::IndexHolding(int64_t position) const {
  for (size_t i = 0; i < pieces_.size(); ++i)
    if (pieces_[i].from >= 0 && position >= pieces_[i].from && position < pieces_[i].to) return static_cast<int>(i);
  return -1;
}

// Gives inflate the pending bytes up to `upTo` (the rest is covered by the
// next slice).
void SetCheck::FeedPending(int64_t upTo) {
  if (pendingPiece_ < 0) return;
  Piece& p = pieces_[static_cast<size_t>(pendingPiece_)];
  if (upTo > pendingTo_) upTo = pendingTo_;
  p.used = upTo;
  if (!gap_ && upTo > pendingFrom_ && kv::FileSeek(pending_.Get(), 0) == 0) {
    int64_t at = pendingFrom_;
    p.from = at;
    while (at < upTo && check_.Running()) {
      int64_t left = upTo - at;
      unsigned want = static_cast<unsigned>(left < kCopyChunk ? left : kCopyChunk);
      int n = kv::FileRead(pending_.Get(), buffer_.get(), want);
      if (n <= 0) break;
      check_.Feed(buffer_.get(), static_cast<unsigned>(n));
      at += n;
    }
    p.to = at;
    fed_ = at;
  }
  pendingPiece_ = -1;
}

bool SetCheck::ReadHeader(Piece& p, int fd) {
  if (!series_) {
    const int64_t length = kv::FileLength(fd);
    p.offset = 0;
    p.total = length;
    p.slice = length;
    return true;
  }
  SpanHeader header;
  switch (ReadSpanHeader(fd, header)) {
    case HeaderRead::kRead:
      break;
    case HeaderRead::kReadError:
      p.verdict = kUnreadable;
      p.detail = texts::kVerifyHeaderReadError;
      return false;
    case HeaderRead::kShort:
      p.verdict = kBadHeader;
      p.detail = texts::kVerifyPieceShorterThanHeader;
      return false;
  }
  p.total = header.total;
  p.offset = header.offset;
  p.slice = header.slice;
  if (!InsideItsArchive(header)) {
    // A header that no writer can have made, shown wrong by itself.
    p.verdict = kBadHeader;
    p.detail = FormatText(texts::kVerifySliceOutside, static_cast<long long>(p.offset), static_cast<long long>(p.slice),
                          static_cast<long long>(p.total));
    return false;
  }
  if (p.number == 1 && p.offset != 0) {
    // The first piece of a set begins the archive.
    p.verdict = kBadHeader;
    p.detail = FormatText(texts::kVerifyFirstPieceOffset, static_cast<long long>(p.offset));
    return false;
  }
  return true;
}

// Decides where the piece's slice goes among the bytes read so far: the
// slice before it gives inflate what lies before this one's start.
void SetCheck::Place(Piece& p) {
  if (gap_) return;
  int64_t end = pendingPiece_ >= 0 ? pendingTo_ : fed_;
  if (p.offset > end || (pendingPiece_ >= 0 ? p.offset < pendingFrom_ : p.offset < fed_)) {
    // Bytes on no floppy read, or a slice reaching back over one already
    // checked: inflate cannot follow the reader from here.
    FeedPending(pendingTo_);
    gap_ = true;
    found_.gapFrom = end;
    found_.gapTo = p.offset;
    found_.gapBefore = 0;
    for (size_t i = pieces_.size() - 1; i-- > 0 && found_.gapBefore == 0;)
      if (pieces_[i].found) found_.gapBefore = pieces_[i].number;
    found_.gapAfter = p.number;
    return;
  }
  FeedPending(p.offset);
}

void SetCheck::ReadSlice(Piece& p, int fd) {
  int64_t at = p.offset;
  int64_t left = p.slice;
  bool keep = !gap_;
  if (keep) {
    pending_.Reset(kv::FileCreateReadWrite(pendingPath_.c_str()));
    keep = pending_.IsOpen();
    if (!keep) {
      ConsoleOut.PrintColor(kColorRed, texts::kVerifyNoPendingFile, pendingPath_.c_str());
      gap_ = true;
    }
  }
  while (left > 0) {
    unsigned want = static_cast<unsigned>(left < kCopyChunk ? left : kCopyChunk);
    int n = kv::FileRead(fd, buffer_.get(), want);
    if (n <= 0) {
      p.verdict = kUnreadable;
      p.detail = FormatText(texts::kVerifyReadErrorAt, static_cast<long long>(at));
      break;
    }
    unsigned got = static_cast<unsigned>(n);
    if (useOriginal_) {
      p.compared = true;
      if (p.firstDiff < 0) p.firstDiff = original_.FirstDifference(at, buffer_.get(), got, scratch_.get());
    }
    if (keep && kv::FileWrite(pending_.Get(), buffer_.get(), got) != n) {
      ConsoleOut.PrintColor(kColorRed, texts::kVerifyWriteError, pendingPath_.c_str());
      keep = false;
      gap_ = true;
    }
    at += got;
    left -= got;
    ProgressOut.Set(at);
  }
  if (keep) {
    pendingPiece_ = static_cast<int>(pieces_.size()) - 1;
    pendingFrom_ = p.offset;
    pendingTo_ = at;
  }
  // The slice stops at a read error: what follows it is on no floppy read.
  if (p.verdict == kUnreadable) p.slice = at - p.offset;
}

void SetCheck::CheckPiece(Piece& p, kv::FileHandle& fd) {
  if (!ReadHeader(p, fd.Get())) return;
  p.sane = true;
  int64_t total = Consensus();
  // A piece of another total length goes no further than its header: the
  // reader refuses it.
  if (total >= 0 && p.total != total) return;
  ProgressOut.Continue(p.total, texts::kVerifyProgress);
  ProgressOut.Set(p.offset);
  Place(p);
  ReadSlice(p, fd.Get());
  if (p.verdict == kUnreadable) p.sane = p.slice > 0;
}

// The original's length, and its CRC-32 from the trailer of the archive
// just made of it.
void SetCheck::ReadContent(const char* original) {
  kv::FileHandle file(kv::FileOpenRead(original));
  int64_t length = file.IsOpen() ? kv::FileLength(file.Get()) : -1;
  unsigned char trailer[8];
  if (length < 0 || !original_.Read(original_.Length() - 8, trailer, sizeof trailer)) return;
  uint32_t crc = static_cast<uint32_t>(trailer[0]) | static_cast<uint32_t>(trailer[1]) << 8 |
                 static_cast<uint32_t>(trailer[2]) << 16 | static_cast<uint32_t>(trailer[3]) << 24;
  uint32_t size = static_cast<uint32_t>(trailer[4]) | static_cast<uint32_t>(trailer[5]) << 8 |
                  static_cast<uint32_t>(trailer[6]) << 16 | static_cast<uint32_t>(trailer[7]) << 24;
  if (size != static_cast<uint32_t>(length)) return;
  contentLength_ = length;
  contentCrc_ = crc;
}

// With the original, every slice was compared with the fresh archive.
void SetCheck::AttributeWithOriginal() {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    if (!p.found || Named(p.verdict) || !p.compared) continue;
    int64_t used = p.used >= 0 ? p.used : p.offset + p.slice;
    if (p.firstDiff >= 0 && p.firstDiff < used && sameContent_) {
      p.verdict = kSameContent;
    } else if (p.firstDiff >= 0 && p.firstDiff < used) {
      p.verdict = kDamaged;
      p.detail = FormatText(texts::kVerifyDiffersFrom, static_cast<long long>(p.firstDiff));
    } else {
      p.verdict = kGood;
    }
  }
  // A slice shown right that starts after the end of the one before it:
  // that one is short.
  if (found_.gapFrom >= 0) {
    for (size_t i = 1; i < pieces_.size(); ++i) {
      Piece& before = pieces_[i - 1];
      const Piece& after = pieces_[i];
      if (after.number != found_.gapAfter || before.number != found_.gapBefore) continue;
      if (after.verdict == kGood && before.verdict == kGood) {
        before.verdict = kIncomplete;
        before.detail = FormatText(texts::kVerifyMissingBytes, static_cast<long long>(found_.gapFrom),
                                   static_cast<long long>(found_.gapTo - 1));
      }
      if (Named(after.verdict) || Named(before.verdict)) found_.gapExplained = true;
    }
  }
}

// Without the original (or with one that changed): only what the headers
// and the stream show.
void SetCheck::AttributeByStream() {
  GzipStatus status = check_.Status();
  found_.stream = status;
  if (status != GzipStatus::kDone) {
    found_.streamAt = check_.FailPosition();
    int holding = IndexHolding(found_.streamAt > 0 ? found_.streamAt - 1 : 0);
    if (holding < 0) {
      for (size_t i = 0; i < pieces_.size(); ++i)
        if (pieces_[i].from >= 0) holding = static_cast<int>(i);
    }
    if (holding >= 0) {
      found_.streamFloppy = pieces_[static_cast<size_t>(holding)].number;
      // The damage lies at or before the byte where inflate failed. When
      // every byte inflate read came from one floppy, it is that one's.
      int firstFed = -1;
      for (size_t i = 0; i < pieces_.size() && firstFed < 0; ++i)
        if (pieces_[i].from >= 0) firstFed = static_cast<int>(i);
      found_.streamAlone = firstFed == holding;
      if (found_.streamAlone && !Named(pieces_[static_cast<size_t>(holding)].verdict)) {
        pieces_[static_cast<size_t>(holding)].verdict = kDamaged;
        pieces_[static_cast<size_t>(holding)].detail =
            FormatText(texts::kVerifyStreamDamaged, static_cast<long long>(found_.streamAt));
      }
    }
  }
  bool sound = status == GzipStatus::kDone && !gap_ && !check_.Running() && Complete();
  for (Piece& p : pieces_)
    if (p.found && p.verdict == kReadable && p.from >= 0 && sound) p.verdict = originalChanged_ ? kOtherVersion : kGood;
}

void SetCheck::Attribute() {
  // Headers that disagree on the total length: the one the others agree on
  // names the odd floppy out; without a majority none is named.
  int64_t total = Consensus();
  int agreeing = 0;
  for (const Piece& p : pieces_)
    if (p.sane && p.total == total) ++agreeing;
  bool decided = agreeing >= 2 || (useOriginal_ && total == original_.Length());
  for (Piece& p : pieces_) {
    if (!p.sane || p.total == total) continue;
    if (decided) {
      p.verdict = kBadHeader;
      p.detail =
          FormatText(texts::kVerifyTotalMismatch, static_cast<long long>(p.total), static_cast<long long>(total));
    } else {
      found_.totalsDisagree.push_back(p.number);
    }
  }
  if (!found_.totalsDisagree.empty())
    for (const Piece& p : pieces_)
      if (p.sane && p.total == total) found_.totalsDisagree.insert(found_.totalsDisagree.begin(), p.number);

  if (useOriginal_) {
    // Floppies that all differ from the original, or a sound set that
    // differs from it, hold another version: the original cannot say which
    // floppy is damaged.
    int differing = 0;
    for (const Piece& p : pieces_) {
      int64_t used = p.used >= 0 ? p.used : p.offset + p.slice;
      if (p.compared && !Named(p.verdict) && p.firstDiff >= 0 && p.firstDiff < used) ++differing;
    }
    bool sound = check_.Status() == GzipStatus::kDone && !gap_ && !check_.Running() && Complete();
    // A sound set that decodes to exactly the original's bytes restores it,
    // whatever its compressed bytes are (another header time, another
    // compressor).
    sameContent_ =
        sound && contentLength_ >= 0 && check_.Decoded() == contentLength_ && check_.DecodedCrc() == contentCrc_;
    if (!sameContent_ && ((total >= 0 && total != original_.Length()) || (sound && differing > 0) || differing >= 2))
      originalChanged_ = true;
  }
  if (useOriginal_ && !originalChanged_)
    AttributeWithOriginal();
  else
    AttributeByStream();
  // A piece missing between two that were found did exist.
  for (Piece& p : pieces_)
    if (!p.found) p.verdict = kMissing;
  // The last slice read stops before the set's end and no later floppy came.
  if (stopped_ && !pieces_.empty()) {
    Piece& last = pieces_.back();
    if (last.found && !Named(last.verdict)) last.verdict = kEndsEarly;
  }
  if (found_.gapFrom >= 0)
    for (const Piece& p : pieces_)
      if ((p.number == found_.gapBefore || p.number == found_.gapAfter) && Named(p.verdict)) found_.gapExplained = true;
}

const char* VerdictText(Verdict v) {
  switch (v) {
    case kGood:
      return texts::kVerdictGood;
    case kReadable:
      return texts::kVerdictReadable;
    case kEndsEarly:
      return texts::kVerdictEndsEarly;
    case kOtherVersion:
      return texts::kVerdictOtherVersion;
    case kSameContent:
      return texts::kVerdictSameContent;
    case kUnreadable:
      return texts::kReadWhyUnreadable;
    case kMissing:
      return texts::kVerdictMissing;
    case kBadHeader:
      return texts::kVerdictBadHeader;
    case kIncomplete:
      return texts::kVerdictIncomplete;
    case kDamaged:
      return texts::kVerdictDamaged;
  }
  return "";
}

std::string NumberList(const std::vector<int>& numbers, const char* joiner) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i) text += i + 1 == numbers.size() ? joiner : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

const char* StreamFault(GzipStatus status) {
  switch (status) {
    case GzipStatus::kCrcError:
      return texts::kStreamCrcError;
    case GzipStatus::kLengthError:
      return texts::kStreamLengthError;
    case GzipStatus::kTrailingData:
      return texts::kCodecTrailingData;
    case GzipStatus::kNotGzip:
      return texts::kStreamNotGzip;
    case GzipStatus::kEndOfInput:
      return texts::kStreamTruncated;
    default:
      return texts::kStreamUndecodable;
  }
}

int SetCheck::Report() {
  std::vector<int> named;
  bool allGood = !pieces_.empty();
  for (const Piece& p : pieces_) {
    bool bad = Named(p.verdict);
    std::string line = FormatText(texts::kVerifyPieceLine, p.number, p.name.c_str(), VerdictText(p.verdict));
    if (!p.detail.empty() && p.verdict != kGood) line += " (" + p.detail + ")";
    line += "\n";
    if (bad) {
      ConsoleOut.PrintColor(kColorRed, "%s", line.c_str());
      named.push_back(p.number);
    } else {
      ConsoleOut.Print("%s", line.c_str());
    }
    if (p.verdict != kGood && p.verdict != kSameContent) allGood = false;
  }
  if (originalChanged_) ConsoleOut.PrintColor(kColorRed, texts::kVerifyOriginalChanged);
  const long long total = static_cast<long long>(Consensus());
  const int count = static_cast<int>(pieces_.size());
  if (allGood && !gap_ && !stopped_ && check_.Status() == GzipStatus::kDone && !check_.Running()) {
    ConsoleOut.PrintColor(kColorGreen, texts::kVerifySetIntact, count, count > 1 ? "s" : "", total);
    return kSetIntact;
  }
  bool otherVersion = !pieces_.empty();
  for (const Piece& p : pieces_) otherVersion = otherVersion && p.verdict == kOtherVersion;
  if (otherVersion) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyOtherVersion, count, count > 1 ? "s" : "", total);
    return kSetDamaged;
  }
  const char* check = texts::kVerifyCheckWithOriginal;
  if (!named.empty()) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyReplaceFloppy, NumberList(named, texts::kVerifyAndTheFloppy).c_str(),
                          texts::kVerifyReplaceHint);
  } else if (!found_.totalsDisagree.empty()) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyTotalsDisagree,
                          NumberList(found_.totalsDisagree, texts::kVerifyAnd).c_str(), check);
  } else if (found_.stream != GzipStatus::kDone && found_.streamFloppy > 0) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyStreamFault, found_.streamFloppy, StreamFault(found_.stream),
                          static_cast<long long>(found_.streamAt), check);
  } else if (found_.gapFrom >= 0 && !found_.gapExplained) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyGap, static_cast<long long>(found_.gapFrom),
                          static_cast<long long>(found_.gapTo - 1), found_.gapBefore, found_.gapAfter, check);
  } else if (stopped_ && !pieces_.empty() && pieces_.back().found && total >= 0) {
    const Piece& last = pieces_.back();
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyIncomplete, static_cast<long long>(last.offset + last.slice),
                          total - 1, last.number, last.number + 1);
  } else {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyInterrupted);
  }
  return kSetDamaged;
}

int SetCheck::Run(const char* original, const char* scratchPath) {
  base_ = series_ ? first_.substr(0, first_.size() - 2) : first_;
  ConsoleOut.Print(texts::kVerifyOpening, base_.c_str());
  buffer_.reset(new (std::nothrow) unsigned char[kCopyChunk]);
  scratch_.reset(new (std::nothrow) unsigned char[kCopyChunk]);
  if (!buffer_ || !scratch_) {
    ConsoleOut.Print("erreur reservation buffer\n");
    return kSetDamaged;
  }
  if (original && *original) {
    // Made again exactly as writing makes it: a ".gz" is taken unchanged.
    const char* fresh = original;
    if (!EndsWithNoCase(original, ".gz")) {
      ConsoleOut.Print(texts::kSpanCompression);
      fresh = CompressFile("gzip", original, scratchPath, nullptr) ? scratchPath : nullptr;
    }
    useOriginal_ = fresh && original_.Open(fresh);
    if (useOriginal_ && fresh == scratchPath) ReadContent(original);
    if (!useOriginal_) ConsoleOut.PrintColor(kColorRed, texts::kVerifyOriginalUnreadable);
  }
  int number = 1;
  bool ask = false;
  for (;;) {
    const std::string name = series_ ? SpanPieceName(base_, number) : base_;
    if (!FitsNameBuffer(name)) {
      stopped_ = true;
      break;
    }
    Piece p;
    p.number = number;
    p.name = name;
    kv::FileHandle fd;
    bool given = !ask || AskForPiece(name.c_str(), texts::kReasonNextFile);
    if (given && series_) ConsoleOut.Print(texts::kSpanPieceNumber, number);
    if (given && Open(p, fd)) {
      p.found = true;
      pieces_.push_back(p);
      CheckPiece(pieces_.back(), fd);
      if (!series_ || Complete()) break;
    } else {
      // The user does not have this piece; a second one in a row ends the
      // check. The pieces the user had none of after the last one found
      // are no part of the report: nothing says they exist.
      if (!series_ || (!pieces_.empty() && !pieces_.back().found)) {
        stopped_ = true;
        break;
      }
      pieces_.push_back(p);
    }
    ++number;
    ask = true;
  }
  while (!pieces_.empty() && !pieces_.back().found) pieces_.pop_back();
  if (!series_ && (pieces_.empty() || !pieces_.back().found)) stopped_ = true;
  ConsoleOut.Print("\n");
  FeedPending(pendingTo_);
  pending_.Close();
  kv::RemoveFile(pendingPath_.c_str());
  if (!stopped_ && !gap_ && check_.Running() && fed_ >= Consensus()) check_.Finish();
  if (pieces_.empty()) {
    ConsoleOut.PrintColor(kColorRed, texts::kVerifyInterrupted);
    return kSetDamaged;
  }
  Attribute();
  return Report();
}

}  // namespace

std::string VerifyScratchPath(const char* workArchive) { return std::string(workArchive) + ".verif"; }
std::string VerifyPendingPath(const char* workArchive) { return std::string(workArchive) + ".tranche"; }

int VerifySet(const std::string& firstPiece, const char* original, const char* workArchive) {
  if (!FitsNameBuffer(firstPiece)) return kSetDamaged;
  // Whole archives and first pieces in any letter case, as the reader takes them.
  bool series = EndsWithNoCase(firstPiece, ".gz.1");
  std::string scratch = VerifyScratchPath(workArchive);
  int result;
  {
    SetCheck check(firstPiece, series, VerifyPendingPath(workArchive));
    result = check.Run(original, scratch.c_str());
  }
  kv::RemoveFile(scratch.c_str());
  ProgressOut.End();
  return result;
}

int VerifyDriveA(const char* original, const char* workArchive) {
  // The codec and the work archive's folder serve one flow at a time, as
  // for a drop: a check is refused while another flow runs.
  kv::FileHold hold;
  if (!TakeWorkArchive(hold, workArchive)) return kSetDamaged;
  std::vector<std::string> names;
  if (original && *original) {
    std::string target = TargetNameOf(original);
    if (!FitsNameBuffer(target + ".1")) return kSetDamaged;
    std::string series = target + ".1";
    for (;;) {
      if (kv::PathExists(series.c_str())) return VerifySet(series, original, workArchive);
      if (kv::PathExists(target.c_str())) return VerifySet(target, original, workArchive);
      if (!AskForPiece(series.c_str(), texts::kReasonFileNotFound)) return kSetDamaged;
    }
  }
  if (!FloppyFilesOrSayNone(names)) return kSetDamaged;
  int result = kSetIntact;
  int sets = 0;
  for (const std::string& name : names) {
    std::string path = "a:\\" + name;
    // A recovery floppy in the drive: its set is checked slice by slice.
    if (!SetOfRecoveryFile(path).empty()) {
      ++sets;
      if (VerifyRecoverySet(path) != kSetIntact) result = kSetDamaged;
      continue;
    }
    if (!EndsWithNoCase(path, ".gz.1") && !EndsWithNoCase(path, ".gz")) continue;
    ++sets;
    if (VerifySet(path, nullptr, workArchive) != kSetIntact) result = kSetDamaged;
  }
  if (sets == 0) {
    SayNoFileFound();
    return kSetDamaged;
  }
  return result;
}

}  // namespace span
