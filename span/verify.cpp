// Verifying a written set: headers, read errors, the stream through inflate, and the slices against the original.
#include "span/verify.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "compress/compress.h"
#include "compress/gzcheck.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/filehold.h"
#include "platform/msgbox.h"
#include "span/recovery_span.h"
#include "span/spanning.h"

namespace {

enum Verdict {
  kGood,        // everything checked and right
  kReadable,    // read without error, header right, data not confirmed
  kUnreadable,  // the floppy gave a read error
  kMissing,     // the piece was not found
  kBadHeader,   // the header disagrees with the set
  kIncomplete,  // the slice stops short of where the next one begins, or of the end
  kDamaged,     // damaged data on this floppy
  kSuspect,     // damaged data on this floppy or on a neighbour
};

struct Piece {
  int number = 0;
  std::string name;
  Verdict verdict = kReadable;
  std::string detail;
  int64_t offset = -1, slice = -1;  // what its header says (whole archive: 0, length)
  int64_t from = -1, to = -1;       // the archive bytes it gave to inflate
  int64_t firstDiff = -1;           // first byte that differs from the original
  bool compared = false;            // its slice was compared with the original
};

std::string Format(const char* format, long long a, long long b = 0) {
  char text[kSpanNameSize];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The fresh archive compared with the slices, read at any offset.
class Original {
 public:
  bool Open(const char* path) {
    fd_.Reset(kv::FileOpenRead(path));
    length_ = fd_.IsOpen() ? kv::FileLength(fd_.Get()) : -1;
    return length_ >= 0;
  }
  bool IsOpen() const { return length_ >= 0; }
  int64_t Length() const { return length_; }
  // Position of the first byte of `data` that differs from the original at
  // `at`, or -1 when they agree.
  int64_t FirstDifference(int64_t at, const unsigned char* data, unsigned count, unsigned char* scratch) {
    if (at + count > length_) return at < length_ ? at + (length_ - at) : at;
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

class SetCheck {
 public:
  SetCheck(std::string first, bool series) : first_(std::move(first)), series_(series) {}
  int Run(const char* original, const char* scratchPath);

 private:
  bool Open(Piece& p, kv::FileHandle& fd);
  void CheckPiece(Piece& p, kv::FileHandle& fd);
  void ReadSlice(Piece& p, int fd);
  void Attribute();
  int Report();
  int IndexHolding(int64_t position) const;

  std::string first_;
  std::string base_;
  bool series_;
  std::vector<Piece> pieces_;
  TGzipCheck check_;
  Original original_;
  bool useOriginal_ = false;
  bool originalChanged_ = false;
  int64_t total_ = -1;  // the set's total length, from the first sound header
  int64_t fed_ = 0;     // archive bytes given to inflate so far
  bool gap_ = false;    // inflate could not go on past a hole
  bool complete_ = false;
  bool stopped_ = false;
  std::unique_ptr<unsigned char[]> buffer_, scratch_;
};

bool SetCheck::Open(Piece& p, kv::FileHandle& fd) {
  for (;;) {
    fd.Reset(kv::FileOpenRead(p.name.c_str()));
    if (fd.IsOpen()) return true;
    if (!AskForPiece(p.name.c_str(), "Fichier non trouvé")) return false;
    if (series_) ConsoleOut.Print(".%d ", p.number);
  }
}

void SetCheck::ReadSlice(Piece& p, int fd) {
  int64_t at = p.offset;
  int64_t left = p.slice;
  bool sound = p.verdict == kReadable;
  if (sound && !gap_ && JoinOfPiece(total_, fed_, total_, at) == SpanJoin::kGap) {
    // A hole: no floppy seen so far holds the bytes from fed_ on. The one
    // before it stops short, unless it has already been named.
    gap_ = true;
    if (!pieces_.empty() && pieces_.size() >= 2) {
      Piece& before = pieces_[pieces_.size() - 2];
      if (before.verdict == kReadable) {
        before.verdict = kIncomplete;
        before.detail = Format("il manque les octets %lld à %lld de l'archive, qui ne sont sur aucune disquette",
                               static_cast<long long>(fed_), static_cast<long long>(at - 1));
      }
    }
  }
  while (left > 0) {
    unsigned want = static_cast<unsigned>(left < kCopyChunk ? left : kCopyChunk);
    int n = kv::FileRead(fd, buffer_.get(), want);
    if (n <= 0) {
      p.verdict = kUnreadable;
      p.detail = Format("erreur de lecture à l'octet %lld de l'archive", static_cast<long long>(at));
      return;
    }
    unsigned got = static_cast<unsigned>(n);
    if (useOriginal_ && sound) {
      p.compared = true;
      if (p.firstDiff < 0) p.firstDiff = original_.FirstDifference(at, buffer_.get(), got, scratch_.get());
    }
    if (sound && !gap_ && at + got > fed_ && check_.State() == TGzipCheck::kRunning) {
      unsigned skip = static_cast<unsigned>(fed_ - at);  // an overlap carries bytes already checked
      if (p.from < 0) p.from = fed_;
      check_.Feed(buffer_.get() + skip, got - skip);
      fed_ = at + got;
      p.to = fed_;
    }
    at += got;
    left -= got;
    ProgressOut.Set(at);
  }
}

void SetCheck::CheckPiece(Piece& p, kv::FileHandle& fd) {
  int64_t length = kv::FileLength(fd.Get());
  if (!series_) {
    p.offset = 0;
    p.slice = length;
    total_ = length;
  } else {
    unsigned char head[8];
    int n = kv::FileRead(fd.Get(), head, 8);
    if (n < 0) {
      p.verdict = kUnreadable;
      p.detail = "erreur de lecture de l'en-tête";
      return;
    }
    if (n < 8 || length < 8) {
      p.verdict = kBadHeader;
      p.detail = "pièce plus courte que son en-tête";
      return;
    }
    int64_t total = static_cast<int32_t>(static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                                         static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24);
    int64_t offset = static_cast<int32_t>(static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
                                          static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24);
    p.offset = offset;
    p.slice = length - 8;
    if (total <= 0 || offset < 0 || offset >= total || offset + p.slice > total) {
      p.verdict = kBadHeader;
      p.detail = Format("tranche hors de l'archive (début %lld, longueur totale %lld)", static_cast<long long>(offset),
                        static_cast<long long>(total));
      return;
    }
    bool first = total_ < 0;
    if (first) total_ = total;
    if (JoinOfPiece(first ? -1 : total_, fed_, total, offset) == SpanJoin::kOtherArchive) {
      p.verdict = kBadHeader;
      p.detail =
          Format("longueur totale %lld au lieu de %lld", static_cast<long long>(total), static_cast<long long>(total_));
      return;
    }
  }
  ProgressOut.Continue(total_, "Vérification");
  ProgressOut.Set(p.offset);
  ReadSlice(p, fd.Get());
  if (p.verdict == kReadable && p.offset + p.slice >= total_) complete_ = true;
}

int SetCheck::IndexHolding(int64_t position) const {
  for (size_t i = 0; i < pieces_.size(); ++i)
    if (pieces_[i].from >= 0 && position >= pieces_[i].from && position < pieces_[i].to) return static_cast<int>(i);
  return -1;
}

void SetCheck::Attribute() {
  TGzipCheck::Result result = check_.State();
  if (useOriginal_) {
    // A set that is sound in itself but differs from the original, or that
    // differs from it on every floppy, was written from another version.
    int compared = 0, differing = 0;
    for (const Piece& p : pieces_)
      if (p.compared) {
        ++compared;
        if (p.firstDiff >= 0) ++differing;
      }
    bool sound = result == TGzipCheck::kIntact && complete_;
    if (original_.Length() != total_ || (differing > 0 && sound) || (compared >= 2 && differing == compared))
      originalChanged_ = true;
  }
  if (useOriginal_ && !originalChanged_) {
    for (Piece& p : pieces_) {
      if (!p.compared || p.verdict != kReadable) continue;
      if (p.firstDiff >= 0) {
        p.verdict = kDamaged;
        p.detail = Format("données différentes du fichier d'origine à partir de l'octet %lld de l'archive",
                          static_cast<long long>(p.firstDiff));
      } else {
        p.verdict = kGood;
      }
    }
    return;
  }
  if (result == TGzipCheck::kFormatError) {
    // The damage lies between the start of the block the decoder was in and
    // the point where it stopped: one floppy when both are on it, else any
    // of the floppies between.
    int last = IndexHolding(check_.FailPosition() - 1);
    int firstIdx = IndexHolding(check_.BlockStart());
    if (last < 0) last = static_cast<int>(pieces_.size()) - 1;
    if (firstIdx < 0 || firstIdx > last) firstIdx = last;
    for (int i = firstIdx; i <= last; ++i) {
      Piece& p = pieces_[i];
      if (p.verdict != kReadable) continue;
      p.verdict = firstIdx == last ? kDamaged : kSuspect;
      p.detail = Format(firstIdx == last ? "données endommagées (décompression impossible à l'octet %lld de l'archive)"
                                         : "données peut-être endommagées (décompression impossible à l'octet %lld "
                                           "de l'archive)",
                        static_cast<long long>(check_.FailPosition()));
    }
    return;
  }
  if (result == TGzipCheck::kIntact && complete_ && !gap_) {
    for (Piece& p : pieces_)
      if (p.verdict == kReadable && p.from >= 0) p.verdict = kGood;
  } else if (pieces_.size() == 1 && pieces_[0].verdict == kReadable && complete_) {
    // A set of one floppy that fails in itself fails on that floppy.
    pieces_[0].verdict = kDamaged;
    pieces_[0].detail = "archive endommagée";
  }
}

const char* VerdictText(Verdict v) {
  switch (v) {
    case kGood:
      return "bonne";
    case kReadable:
      return "lisible, données non confirmées";
    case kUnreadable:
      return "illisible";
    case kMissing:
      return "pièce absente";
    case kBadHeader:
      return "en-tête incohérent";
    case kIncomplete:
      return "pièce incomplète";
    case kDamaged:
      return "données endommagées";
    case kSuspect:
      return "peut-être endommagée";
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

int SetCheck::Report() {
  std::vector<int> named, suspects;
  bool allGood = !pieces_.empty() && complete_ && !stopped_;
  for (const Piece& p : pieces_) {
    bool bad = p.verdict != kGood && p.verdict != kReadable;
    std::string line = "disquette " + std::to_string(p.number) + " : " + p.name + " " + VerdictText(p.verdict);
    if (!p.detail.empty() && p.verdict != kGood) line += " (" + p.detail + ")";
    line += "\n";
    if (bad)
      ConsoleOut.PrintColor(kColorRed, "%s", line.c_str());
    else
      ConsoleOut.Print("%s", line.c_str());
    if (p.verdict == kSuspect)
      suspects.push_back(p.number);
    else if (bad)
      named.push_back(p.number);
    if (p.verdict != kGood) allGood = false;
  }
  if (originalChanged_)
    ConsoleOut.PrintColor(kColorRed,
                          "Le fichier d'origine a changé depuis l'écriture de la série : il ne correspond à aucune "
                          "disquette et ne peut pas servir à la réparer\n");
  if (allGood && check_.State() == TGzipCheck::kIntact) {
    ConsoleOut.PrintColor(kColorGreen, "Série intacte : %d disquette%s, %lld octets\n",
                          static_cast<int>(pieces_.size()), pieces_.size() > 1 ? "s" : "",
                          static_cast<long long>(total_));
    return kSetIntact;
  }
  std::string how = "cocher \"Remplacer une disquette\" et lâcher le fichier d'origine";
  if (!named.empty()) {
    ConsoleOut.PrintColor(kColorRed, "Série endommagée : remplacer la disquette %s (%s)\n",
                          NumberList(named, " et la disquette ").c_str(), how.c_str());
  } else if (!suspects.empty()) {
    ConsoleOut.PrintColor(kColorRed,
                          "Série endommagée sur la disquette %s, sans savoir laquelle : vérifier avec le fichier "
                          "d'origine pour la nommer\n",
                          NumberList(suspects, " ou la disquette ").c_str());
  } else if (stopped_ || !complete_) {
    ConsoleOut.PrintColor(kColorRed, "Vérification interrompue : la fin de la série n'a pas été lue\n");
  } else if (!originalChanged_) {
    const char* why = check_.State() == TGzipCheck::kCrcError      ? "erreur de CRC"
                      : check_.State() == TGzipCheck::kLengthError ? "erreur de longueur"
                      : check_.State() == TGzipCheck::kOutOfMemory ? "mémoire insuffisante"
                                                                   : "archive tronquée";
    ConsoleOut.PrintColor(kColorRed,
                          "Série endommagée sur une disquette inconnue (%s) : vérifier avec le fichier d'origine pour "
                          "la nommer\n",
                          why);
  } else {
    ConsoleOut.PrintColor(kColorRed, "Série endommagée sur une disquette inconnue\n");
  }
  return kSetDamaged;
}

int SetCheck::Run(const char* original, const char* scratchPath) {
  base_ = series_ ? first_.substr(0, first_.size() - 2) : first_;
  ConsoleOut.Print("%s Vérification ", base_.c_str());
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
      ConsoleOut.Print("Compression ");
      fresh = CompressFile("gzip", original, scratchPath, nullptr) ? scratchPath : nullptr;
    }
    useOriginal_ = fresh && original_.Open(fresh);
    if (!useOriginal_) ConsoleOut.PrintColor(kColorRed, "fichier d'origine illisible, vérification sans lui ");
  }
  int number = 1;
  int cancels = 0;
  bool ask = false;
  while (!complete_) {
    const std::string name = series_ ? SpanPieceName(base_, number) : base_;
    if (!FitsNameBuffer(name)) {
      stopped_ = true;
      break;
    }
    Piece p;
    p.number = number;
    p.name = name;
    kv::FileHandle fd;
    bool given = !ask || AskForPiece(name.c_str(), "Prochain fichier");
    if (given && series_) ConsoleOut.Print(".%d ", number);
    if (given && Open(p, fd)) {
      cancels = 0;
      pieces_.push_back(p);
      CheckPiece(pieces_.back(), fd);
    } else {
      // The user does not have this piece; a second one in a row ends it.
      if (++cancels >= 2 || !series_) {
        if (!series_) {
          p.verdict = kMissing;
          pieces_.push_back(p);
        }
        stopped_ = true;
        break;
      }
      p.verdict = kMissing;
      pieces_.push_back(p);
      gap_ = true;
    }
    if (!series_) break;
    ++number;
    ask = true;
  }
  ConsoleOut.Print("\n");
  if (complete_ && !gap_ && check_.State() == TGzipCheck::kRunning) check_.Finish();
  Attribute();
  return Report();
}

}  // namespace

std::string VerifyScratchPath(const char* workArchive) { return std::string(workArchive) + ".verif"; }

int VerifySet(const std::string& firstPiece, const char* original, const char* workArchive) {
  if (!FitsNameBuffer(firstPiece)) return kSetDamaged;
  // Whole archives and first pieces in any letter case, as the reader takes them.
  bool series = EndsWithNoCase(firstPiece, ".gz.1");
  std::string scratch = VerifyScratchPath(workArchive);
  int result;
  {
    SetCheck check(firstPiece, series);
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
  if (hold.Take(workArchive) == kv::FileHold::kTakenElsewhere) {
    ConsoleOut.PrintColor(kColorRed,
                          "%s sert déjà à une autre opération de Kelvane (dans une autre fenêtre ou un autre "
                          "programme) : rien n'est fait, recommencez quand elle sera finie\n",
                          workArchive);
    return kSetDamaged;
  }
  std::vector<std::string> names;
  if (original && *original) {
    std::string target = "a:\\" + FileNameOf(original) + (EndsWithNoCase(original, ".gz") ? "" : ".gz");
    if (!FitsNameBuffer(target + ".1")) return kSetDamaged;
    std::string series = target + ".1";
    for (;;) {
      if (kv::PathExists(series.c_str())) return VerifySet(series, original, workArchive);
      if (kv::PathExists(target.c_str())) return VerifySet(target, original, workArchive);
      if (!AskForPiece(series.c_str(), "Fichier non trouvé")) return kSetDamaged;
    }
  }
  if (!kv::FindAllMatches("a:*.*", kv::kAttrReadOnly | kv::kAttrHidden | kv::kAttrSystem | kv::kAttrArchive, names)) {
    kv::ShowMessageBox("Aucun fichier trouvé", "Fin d'opération", kv::kMbIconWarning | kv::kMbOkCancel);
    return kSetDamaged;
  }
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
    kv::ShowMessageBox("Aucun fichier trouvé", "Fin d'opération", kv::kMbIconWarning | kv::kMbOkCancel);
    return kSetDamaged;
  }
  return result;
}
