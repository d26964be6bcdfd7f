// Recovery floppies in the floppy flows: the writer's recovery floppies, the reader's rebuild of lost or damaged ones.
#include "span/recovery_span.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compress/gzcheck.h"
#include "console/console.h"
#include "platform/file.h"
#include "platform/medium.h"
#include "platform/msgbox.h"
#include "recovery/files.h"
#include "recovery/format.h"
#include "span/floppy.h"
#include "span/header.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/options.h"
#include "span/piece.h"
#include "span/prompts.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;

namespace span {

namespace {

// True when the floppy in drive A: holds a file of the set `targetName`
// other than `except`: the whole archive's name, one of its N piece names,
// or one of its K recovery files.
bool HoldsFileOfSet(const std::string& targetName, int pieceCount, int recoveryCount, const std::string& except) {
  auto there = [&](const std::string& name) {
    return LowerCase(name) != LowerCase(except) && kv::PathExists(name.c_str());
  };
  if (there(targetName)) return true;
  for (int j = 1; j <= pieceCount; ++j)
    if (there(SpanPieceName(targetName, j))) return true;
  for (int r = 1; r <= recoveryCount; ++r)
    if (there(recovery::RecoveryFileName(targetName, r))) return true;
  return false;
}

// Length of a file on the floppy, 0 when it is not there.
int64_t LengthOnFloppy(const std::string& path) {
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  int64_t length = f.IsOpen() ? kv::FileLength(f.Get()) : 0;
  return length > 0 ? length : 0;
}

// Writes recovery file r onto the floppy in drive A:; the reason to ask for
// another floppy, or nullptr when it is written (and read back when the
// writer reads back).
const char* WriteOneRecoveryFile(const recovery::RecoveryEncoder& encoder, const std::string& targetName, int r) {
  const std::string name = recovery::RecoveryFileName(targetName, r);
  const int n = encoder.DataCount();
  int64_t free = FloppyFreeSpace();
  if (free < 0) return texts::kReasonDiskAccessProblem;
  // Never onto a floppy of the same set: the recovery floppy is there for
  // the day one of those is lost.
  if (HoldsFileOfSet(targetName, n, encoder.RecoveryCount(), name)) return texts::kRecoveryFloppyOfSet;
  const recovery::RecoveryHeader header = encoder.Header(r);
  const int64_t need =
      static_cast<int64_t>(recovery::HeaderSize(n, encoder.RecoveryCount())) + static_cast<int64_t>(header.sliceLength);
  // The file of exactly this name is written over.
  if (free + LengthOnFloppy(name) < need) return texts::kReasonDiskTooSmall;
  kv::FileHandle file(kv::FileCreate(name.c_str()));
  if (!file.IsOpen()) return texts::kReasonCannotCreateFile;
  bool written = encoder.WriteTo(file.Get(), r) && kv::FileFlush(file.Get());
  if (kv::FileClose(file.Release()) != 0) written = false;
  if (written && ReadBackAfterWrite()) {
    if (recovery::CheckRecoveryFile(name.c_str(), header, r) != recovery::SliceState::kGood) {
      kv::RemoveFile(name.c_str());
      return texts::kReasonRereadDiffers;
    }
  }
  if (!written) {
    kv::RemoveFile(name.c_str());
    return texts::kReasonWriteError;
  }
  return nullptr;
}

// Reads a recovery header of the set `base` from one of its recovery
// floppies, asked for in turn (1 to 3, or to the K of a header already
// seen). `total`: the set's length when the pieces read told it (-1
// otherwise); a recovery file of another length is of another set.
bool LoadRecoveryHeader(const std::string& base, int lostPiece, int64_t total, recovery::RecoveryHeader& h) {
  int last = kMaxRecoveryFloppies;
  // A header of another length: the pieces' own header may be the damaged
  // one; every slice is checked by its CRC-32 before it is used anyway.
  bool fallback = false;
  recovery::RecoveryHeader other;
  for (int r = 1; r <= last; ++r) {
    const std::string name = recovery::RecoveryFileName(base, r);
    if (!FitsNameBuffer(name)) return false;
    for (;;) {
      if (kv::PathExists(name.c_str())) {
        kv::FileHandle file(kv::FileOpenRead(name.c_str()));
        recovery::RecoveryHeader read;
        recovery::HeaderStatus status =
            file.IsOpen() ? recovery::ReadRecoveryHeader(file.Get(), read) : recovery::HeaderStatus::kTooShort;
        if (status == recovery::HeaderStatus::kOk && (total < 0 || read.totalLength == total)) {
          h = read;
          return true;
        }
        if (status == recovery::HeaderStatus::kOk) {
          if (!fallback) other = read;
          fallback = true;
          if (read.recoveryCount < last) last = read.recoveryCount;
        } else {
          ConsoleOut.Print("(%s : %s) ", name.c_str(), recovery::HeaderStatusText(status));
        }
        break;
      }
      std::string reason = lostPiece > 0 ? FormatText(texts::kRecoveryAskOfSetToRebuild, r, lostPiece)
                                         : FormatText(texts::kRecoveryAskOfSet, r);
      if (!AskForPiece(name.c_str(), reason.c_str())) break;
    }
  }
  if (fallback) h = other;
  return fallback;
}

// True when data slice j lies in the archive as the header says.
bool SliceGood(int archive, const recovery::RecoveryHeader& h, int j) {
  const recovery::SliceEntry& s = h.slices[static_cast<size_t>(j)];
  if (kv::FileSeek(archive, s.offset) != s.offset) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyChunk]);
  if (!buffer) return false;
  uint32_t crc = 0, left = s.length;
  while (left > 0) {
    unsigned want = left < static_cast<uint32_t>(kCopyChunk) ? left : static_cast<unsigned>(kCopyChunk);
    int got = kv::FileRead(archive, buffer.get(), want);
    if (got <= 0) return false;
    crc = recovery::Crc32(crc, buffer.get(), static_cast<size_t>(got));
    left -= static_cast<uint32_t>(got);
  }
  return crc == s.crc;
}

// True when the gzip stream in the file at `path` decodes whole, with its CRC-32 and length.
bool ArchiveIntact(const char* path) {
  kv::FileHandle file(kv::FileOpenRead(path));
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyChunk]);
  if (!file.IsOpen() || !buffer) return false;
  TGzipCheck check;
  for (;;) {
    int got = kv::FileRead(file.Get(), buffer.get(), kCopyChunk);
    if (got < 0) return false;
    if (got == 0) return check.Finish() == GzipStatus::kDone;
    if (!check.Feed(buffer.get(), static_cast<unsigned>(got))) return false;
  }
}

// The name of data piece j (0-based) of the set as the writer named it.
std::string DataPieceName(const std::string& base, const recovery::RecoveryHeader& h, int j) {
  return h.DataCount() == 1 ? base : SpanPieceName(base, j + 1);
}

// Rebuilds the data slices that are not good into the open archive,
// asking for the recovery floppies; names each floppy rebuilt, or in red
// the floppies still needed. True when the archive is whole again.
bool RebuildMissing(const std::string& base, int archive, const recovery::RecoveryHeader& h,
                    const std::vector<bool>& present) {
  const int n = h.DataCount(), k = h.recoveryCount;
  std::vector<bool> good(present);
  for (int j = 0; j < n; ++j)
    if (good[static_cast<size_t>(j)]) good[static_cast<size_t>(j)] = SliceGood(archive, h, j);
  std::vector<bool> unavailable(static_cast<size_t>(k + 1), false);  // recovery floppies that could not be had
  auto openRecovery = [&](int r) {
    const std::string name = recovery::RecoveryFileName(base, r);
    std::string reason = FormatText(texts::kRecoveryAskOneOf, r, k);
    for (;;) {
      if (kv::PathExists(name.c_str())) {
        int fd = kv::FileOpenRead(name.c_str());
        recovery::RecoveryHeader own;
        if (fd >= 0 && recovery::ReadRecoveryHeader(fd, own) == recovery::HeaderStatus::kOk && own.SameSet(h) &&
            kv::FileSeek(fd, 0) == 0)
          return fd;
        if (fd >= 0) kv::FileClose(fd);
        ConsoleOut.Print(texts::kRecoveryNotOfThisSet, name.c_str());
        unavailable[static_cast<size_t>(r)] = true;
        return -1;
      }
      if (!AskForPiece(name.c_str(), reason.c_str())) {
        unavailable[static_cast<size_t>(r)] = true;
        return -1;
      }
    }
  };
  std::vector<int> rebuilt;
  recovery::RebuildOutcome outcome = recovery::RebuildIntoArchive(h, good, archive, openRecovery, rebuilt);
  if (outcome.status == recovery::RebuildStatus::kOk) {
    for (int j : rebuilt) ConsoleOut.Print(texts::kRecoveryFloppyRebuilt, j + 1);
    return true;
  }
  if (outcome.status == recovery::RebuildStatus::kTooFew) {
    std::string list;
    for (int j = 0; j < n; ++j)
      if (!good[static_cast<size_t>(j)])
        list += (list.empty() ? "" : ", ") + FormatText(texts::kRecoveryDataFloppy, j + 1) + " (" +
                DataPieceName(base, h, j) + ")";
    for (int r = 1; r <= k; ++r)
      if (unavailable[static_cast<size_t>(r)])
        list += (list.empty() ? "" : ", ") + FormatText(texts::kRecoveryRecoveryFloppy, r) + " (" +
                recovery::RecoveryFileName(base, r) + ")";
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryTooFew, k, k > 1 ? "s" : "", outcome.shortfall, list.c_str());
    return false;
  }
  ConsoleOut.PrintColor(kColorRed, texts::kRecoveryRebuildFailed);
  return false;
}

}  // namespace

bool WriteRecoveryFloppies(const recovery::RecoveryEncoder& encoder, const std::string& targetName, int& diskNumber) {
  const int k = encoder.RecoveryCount();
  for (int r = 1; r <= k; ++r) {
    const std::string reason = FormatText(texts::kRecoveryAskToWrite, r, k, targetName.c_str());
    if (!AskForDisk(diskNumber, reason.c_str())) return false;
    for (;;) {
      const char* problem = WriteOneRecoveryFile(encoder, targetName, r);
      if (!problem) break;
      if (!AskForDisk(diskNumber, problem)) return false;
    }
    ConsoleOut.Print(texts::kRecoveryWritten, r);
    ++diskNumber;
  }
  return true;
}

std::string SetOfRecoveryFile(const std::string& path) {
  size_t at = LowerCase(path).rfind(".gz-secours");
  if (at == std::string::npos) return "";
  std::string set = path.substr(0, at + 3);
  return recovery::RecoveryIndexOfName(set, path) > 0 ? set : "";
}

bool ConfirmFloppyLost(const std::string& pieceName, int pieceNumber, const char* why) {
  std::string text = FormatText(texts::kRecoveryLostQuestion, pieceName.c_str(), pieceNumber, why);
  return kv::ShowMessageBox(text.c_str(), texts::kLostFloppyCaption, kv::kMbIconQuestion | kv::kMbYesNo) == kv::kIdYes;
}

bool ReadRestWithRecovery(const std::string& base, const char* workArchive, int lostPiece, int64_t setTotal) {
  recovery::RecoveryHeader h;
  if (!LoadRecoveryHeader(base, lostPiece, setTotal, h)) {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryLostWithoutRecovery, lostPiece);
    return false;
  }
  const int n = h.DataCount();
  // A piece asked for past the set's last: the pieces read are all there
  // is, one of them is damaged (its CRC-32 tells which).
  if (lostPiece > n + 1) lostPiece = n + 1;
  kv::FileHandle work(kv::FileOpenReadWrite(workArchive));
  if (!work.IsOpen()) {
    ConsoleOut.Print(texts::kReadNoTempFile);
    return false;
  }
  std::vector<bool> present(static_cast<size_t>(n), false);
  for (int j = 0; j < lostPiece - 1 && j < n; ++j)
    present[static_cast<size_t>(j)] = true;  // checked by their CRC-32 before use
  for (int q = lostPiece + 1; q <= n; ++q) {
    const std::string name = SpanPieceName(base, q);
    const recovery::SliceEntry& s = h.slices[static_cast<size_t>(q - 1)];
    ConsoleOut.Print(texts::kSpanPieceNumber, q);
    for (;;) {
      if (!kv::PathExists(name.c_str())) {
        if (AskForPiece(name.c_str(), texts::kReasonNextFile)) continue;
        if (ConfirmFloppyLost(name, q, texts::kReadWhyNotFound)) break;
        CloseOpenLine(texts::kSpanCancelled);
        return false;
      }
      kv::FileHandle piece(kv::FileOpenRead(name.c_str()));
      SpanHeader header;
      if (!piece.IsOpen() || ReadSpanHeader(piece.Get(), header) != HeaderRead::kRead ||
          header.total != h.totalLength || header.offset != s.offset || header.slice != s.length) {
        ConsoleOut.Print(texts::kRecoveryFloppyDamaged, q);
        break;
      }
      int copied = kCopyWriteFailed;
      if (kv::FileSeek(work.Get(), header.offset) == header.offset)
        copied = CopyBlock(piece.Get(), work.Get(), s.length, header.offset);
      if (copied == kCopyDone) {
        present[static_cast<size_t>(q - 1)] = true;
        break;
      }
      if (copied == kCopyWriteFailed) {
        ConsoleOut.PrintColor(kColorRed, texts::kRecoveryTempFolderError);
        return false;
      }
      piece.Close();
      if (AskForPiece(name.c_str(), texts::kReasonReadError)) continue;
      if (ConfirmFloppyLost(name, q, texts::kReadWhyUnreadable)) break;
      CloseOpenLine(texts::kSpanCancelled);
      return false;
    }
  }
  return RebuildMissing(base, work.Get(), h, present);
}

bool RepairWithRecovery(const std::string& base, const char* workArchive) {
  // An archive that reads whole was not harmed by a floppy (the destination
  // could not take the file): no recovery floppy can help.
  if (ArchiveIntact(workArchive)) return false;
  std::string text = FormatText(texts::kRecoveryQuestion, base.c_str());
  if (kv::ShowMessageBox(text.c_str(), texts::kRecoveryQuestionCaption, kv::kMbIconQuestion | kv::kMbYesNo) !=
      kv::kIdYes)
    return false;
  kv::FileHandle work(kv::FileOpenReadWrite(workArchive));
  if (!work.IsOpen()) return false;
  ConsoleOut.Print(texts::kRecoveryRebuilding, base.c_str());
  recovery::RecoveryHeader h;
  if (!LoadRecoveryHeader(base, 0, kv::FileLength(work.Get()), h)) {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryNoneOfSet);
    return false;
  }
  std::vector<bool> present(static_cast<size_t>(h.DataCount()), true);
  bool anyBad = false;
  for (int j = 0; j < h.DataCount(); ++j) {
    present[static_cast<size_t>(j)] = SliceGood(work.Get(), h, j);
    if (!present[static_cast<size_t>(j)]) {
      ConsoleOut.Print(texts::kRecoveryFloppyDamaged, j + 1);
      anyBad = true;
    }
  }
  if (!anyBad) {
    ConsoleOut.PrintColor(kColorRed, texts::kRecoveryNoneDamaged);
    return false;
  }
  return RebuildMissing(base, work.Get(), h, present);
}

bool RepairWholeArchive(const std::string& path, const char* workArchive) {
  {
    kv::FileHandle in(kv::FileOpenRead(path.c_str()));
    kv::FileHandle out(kv::FileCreate(workArchive));
    if (!in.IsOpen() || !out.IsOpen()) return false;
    // A copy that fails leaves a shorter archive: its slice is then damaged.
    CopyBlock(in.Get(), out.Get(), kv::FileLength(in.Get()));
  }
  return RepairWithRecovery(path, workArchive);
}

void RebuildFloppyOfSet(const char* workArchive) {
  if (kv::ShowMessageBox(texts::kRebuildInsertRecovery, texts::kRebuildCaption,
                         kv::kMbIconInformation | kv::kMbOkCancel) != kv::kIdOk)
    return;
  std::vector<std::string> names;
  FloppyFiles(names);
  std::string base;
  recovery::RecoveryHeader h;
  for (const std::string& name : names) {
    std::string set = SetOfRecoveryFile("a:\\" + name);
    if (!set.empty() && FitsNameBuffer("a:\\" + name) &&
        recovery::ReadRecoveryFile(("a:\\" + name).c_str(), h) == recovery::HeaderStatus::kOk) {
      base = set;
      break;
    }
  }
  if (base.empty()) {
    ConsoleOut.PrintColor(kColorRed, texts::kRebuildNoRecoveryInA);
    return;
  }
  if (!FitsNameBuffer(LongestSpanPieceName(base, h.totalLength)) || !FitsNameBuffer(workArchive)) return;
  ConsoleOut.Print(texts::kRecoveryRebuilding, base.c_str());
  const int n = h.DataCount(), k = h.recoveryCount;
  kv::FileHandle work(kv::FileCreateReadWrite(workArchive));
  if (!work.IsOpen()) {
    ConsoleOut.Print(texts::kReadNoTempFile);
    return;
  }
  // Each floppy of the set in turn: the user cancels at the one to rebuild;
  // a damaged one is found by its CRC-32. The good data slices go into the
  // work archive.
  std::vector<bool> present(static_cast<size_t>(n), false), recoveryGood(static_cast<size_t>(k + 1), false);
  int targets = 0;
  for (int j = 0; j < n; ++j) {
    const std::string name = DataPieceName(base, h, j);
    const std::string reason = FormatText(texts::kRebuildAskDataFloppy, j + 1);
    for (;;) {
      if (kv::PathExists(name.c_str())) {
        if (recovery::CheckPiece(name.c_str(), h, j) == recovery::SliceState::kGood) {
          kv::FileHandle piece(kv::FileOpenRead(name.c_str()));
          const int64_t start = recovery::SliceStartInPiece(h);
          const recovery::SliceEntry& entry = h.slices[static_cast<size_t>(j)];
          present[static_cast<size_t>(j)] = piece.IsOpen() && kv::FileSeek(piece.Get(), start) == start &&
                                            kv::FileSeek(work.Get(), entry.offset) == entry.offset &&
                                            CopyBlock(piece.Get(), work.Get(), entry.length, entry.offset) == kCopyDone;
        }
        if (!present[static_cast<size_t>(j)]) ConsoleOut.Print(texts::kRecoveryFloppyDamaged, j + 1);
        break;
      }
      if (!AskForPiece(name.c_str(), reason.c_str())) break;
    }
    if (!present[static_cast<size_t>(j)]) ++targets;
  }
  for (int r = 1; r <= k; ++r) {
    const std::string name = recovery::RecoveryFileName(base, r);
    const std::string reason = FormatText(texts::kRebuildAskRecoveryFloppy, r);
    for (;;) {
      if (kv::PathExists(name.c_str())) {
        recoveryGood[static_cast<size_t>(r)] =
            recovery::CheckRecoveryFile(name.c_str(), h, r) == recovery::SliceState::kGood;
        if (!recoveryGood[static_cast<size_t>(r)]) ConsoleOut.Print(texts::kRebuildRecoveryDamaged, r);
        break;
      }
      if (!AskForPiece(name.c_str(), reason.c_str())) break;
    }
    if (!recoveryGood[static_cast<size_t>(r)]) ++targets;
  }
  if (targets == 0) {
    ConsoleOut.Print(texts::kRebuildNothingToDo);
    return;
  }
  bool dataMissing = false;
  for (int j = 0; j < n; ++j) dataMissing = dataMissing || !present[static_cast<size_t>(j)];
  if (dataMissing && !RebuildMissing(base, work.Get(), h, present)) return;
  // Every data slice is in the work archive now: each floppy to rebuild is
  // written from it on a blank floppy.
  for (int slice = 0; slice < n + k; ++slice) {
    const bool data = slice < n;
    const int r = slice - n + 1;
    if (data ? present[static_cast<size_t>(slice)] : recoveryGood[static_cast<size_t>(r)]) continue;
    std::vector<uint8_t> bytes;
    recovery::RecoveryEncoder encoder(k);
    if (data) {
      const recovery::SliceEntry& entry = h.slices[static_cast<size_t>(slice)];
      bytes.resize(entry.length);
      if (kv::FileSeek(work.Get(), entry.offset) != entry.offset ||
          kv::FileRead(work.Get(), bytes.data(), static_cast<unsigned>(bytes.size())) !=
              static_cast<int>(bytes.size())) {
        ConsoleOut.PrintColor(kColorRed, texts::kRebuildTempUnreadable);
        return;
      }
    } else {
      for (const recovery::SliceEntry& entry : h.slices)
        encoder.AddSliceFromFile(work.Get(), entry.offset, entry.length);
      if (!encoder.Finish(h.totalLength) || !encoder.Header(r).SameSet(h)) {
        ConsoleOut.PrintColor(kColorRed, texts::kRebuildNoRecompute, r);
        return;
      }
    }
    const std::string name = data ? DataPieceName(base, h, slice) : recovery::RecoveryFileName(base, r);
    const int64_t need = data ? recovery::SliceStartInPiece(h) + h.slices[static_cast<size_t>(slice)].length
                              : static_cast<int64_t>(recovery::HeaderSize(n, k)) + h.sliceLength;
    const std::string what =
        data ? FormatText(texts::kRebuildTheDataFloppy, slice + 1) : FormatText(texts::kRebuildTheRecoveryFloppy, r);
    std::string reason = FormatText(texts::kRebuildAskBlank, what.c_str(), base.c_str());
    for (;;) {
      if (!AskForDisk(slice + 1, reason.c_str())) {
        CloseOpenLine(texts::kSpanCancelled);
        return;
      }
      int64_t free = FloppyFreeSpace();
      if (free < 0) {
        reason = texts::kReasonDiskAccessProblem;
      } else if (HoldsFileOfSet(base, n, k, name)) {
        // Never over a floppy of the same set.
        reason = texts::kRecoveryFloppyOfSet;
      } else if (free + LengthOnFloppy(name) < need) {
        reason = texts::kReasonDiskTooSmall;
      } else {
        bool written = data ? recovery::WritePieceFile(name.c_str(), h, slice, bytes.data())
                            : recovery::WriteRecoveryFile(name.c_str(), h, r, encoder.Data(r).data());
        bool good = written && (data ? recovery::CheckPiece(name.c_str(), h, slice)
                                     : recovery::CheckRecoveryFile(name.c_str(), h, r)) == recovery::SliceState::kGood;
        if (good) break;
        kv::RemoveFile(name.c_str());
        reason = texts::kReasonWriteError;
      }
    }
    ConsoleOut.Print(texts::kRebuildWritten, what.c_str());
  }
  ConsoleOut.Print(texts::kSpanOk);
}

}  // namespace span
