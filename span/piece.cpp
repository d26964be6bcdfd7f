// Span pieces on drive A:: the piece writer with its retry loop, the block copy and the floppy prompts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "platform/diskfree.h"
#include "platform/drivea.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "span/spanning.h"

static const char kPromptCaption[] = "Insérer une autre disquette S.V.P.";

int64_t FloppyFreeSpace() {
  int64_t free = kv::DriveFreeSpace('A');
  if (free < 0) return -1;
  // Lengths are 32-bit on the floppy: a drive with more room than that is
  // simply "large enough", never a failed measure.
  return free > kMaxArchiveLength ? kMaxArchiveLength : free;
}

bool FitsNameBuffer(const std::string& text) {
  if (text.size() < static_cast<size_t>(kSpanNameSize)) return true;
  ConsoleOut.PrintColor(kColorRed, "chemin trop long (plus de %d caractères), rien n'est écrit : %s\n",
                        kSpanNameSize - 1, text.c_str());
  return false;
}

std::string SpanPieceName(const std::string& targetName, int pieceNumber) {
  return targetName + "." + std::to_string(pieceNumber);
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(text[text.size() - n + i]);
    unsigned char b = static_cast<unsigned char>(tail[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool SpanPieceNumber(const std::string& name, int& pieceNumber) {
  for (size_t at = 0; at + 4 <= name.size(); ++at) {
    if (!EndsWithNoCase(name.substr(0, at + 4), ".gz.")) continue;
    // The first ".gz." decides, as "%d" after strstr reads it.
    const char* digits = name.c_str() + at + 4;
    if (!(*digits >= '0' && *digits <= '9')) return false;
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    if (end == digits || n < 1 || n >= 2147483647L) return false;
    pieceNumber = static_cast<int>(n);
    return true;
  }
  return false;
}

std::string LongestSpanPieceName(const std::string& targetName, int64_t archiveLength) {
  // Every piece but the last carries at least kMinPieceRoom - 8 bytes.
  if (archiveLength <= 0) return targetName;  // nothing is written
  const int64_t slice = kMinPieceRoom - 8;
  int64_t pieces = (archiveLength + slice - 1) / slice;
  if (pieces > kMaxArchiveLength / slice + 1) pieces = kMaxArchiveLength / slice + 1;
  return SpanPieceName(targetName, static_cast<int>(pieces));
}

int64_t GzipStreamBound(int64_t inputLength) {
  if (inputLength < 0) inputLength = 0;
  // Deflate's own bound for its default settings (stored blocks on data that
  // does not compress), then the 10-byte header and the 8-byte trailer.
  return inputLength + (inputLength >> 12) + (inputLength >> 14) + (inputLength >> 25) + 7 + 18;
}

void ReportSourceChanged(const std::string& source) {
  ConsoleOut.PrintColor(kColorRed,
                        "le fichier %s a changé pendant son écriture : les disquettes écrites ne sont pas "
                        "lisibles, recommencez l'écriture\n",
                        source.c_str());
}

static bool Ask(const std::string& text) {
  return kv::ShowMessageBox(text.c_str(), kPromptCaption, kv::kMbIconInformation | kv::kMbOkCancel) == kv::kIdOk;
}

// The prompt texts are built to their full length: a long piece name must
// reach the user whole, or the user cannot tell which floppy to insert.
// A drive A: that the program serves itself (a folder of images) puts in the
// floppy asked for when it can: the user is asked only when that failed.
bool AskForDisk(int diskNumber, const char* reason) {
  kv::DriveAProvider* images = kv::CurrentDriveAProvider();
  if (images && images->InsertDisk(diskNumber, reason)) return true;
  return Ask(std::string(reason) + " ,insérer la disquette " + std::to_string(diskNumber));
}

bool AskForPiece(const char* pieceName, const char* reason) {
  kv::DriveAProvider* images = kv::CurrentDriveAProvider();
  if (images && images->InsertHolding(pieceName, reason)) return true;
  return Ask(std::string(reason) + " ,insérer la disquette contenant " + pieceName);
}

CopyResult CopyBlock(int source, int destination, int64_t count, int64_t destinationPosition) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]);
  if (!buffer) {
    ConsoleOut.Print("erreur reservation buffer\n");
    return kCopyReadFailed;  // nothing was copied: never a success
  }
  int64_t first = destinationPosition >= 0 ? kCopyChunk - destinationPosition % kCopyChunk : kCopyChunk;
  while (count > 0) {
    int64_t want = count < first ? count : first;
    first = kCopyChunk;
    unsigned chunk = static_cast<unsigned>(want);
    int got = kv::FileRead(source, buffer.get(), chunk);
    // A source that ends before the count would otherwise loop for ever.
    if (got <= 0) return kCopyReadFailed;
    int put = kv::FileWrite(destination, buffer.get(), static_cast<unsigned>(got));
    if (put < got) return kCopyWriteFailed;
    count -= got;
    ProgressOut.Add(got);
  }
  return kCopyDone;
}

static bool WriteInt32(int fd, int32_t value) {
  unsigned char bytes[4];
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  return kv::FileWrite(fd, bytes, 4) == 4;
}

// Reads one little-endian signed 32-bit number; false on a short read.
static bool ReadInt32(int fd, int64_t& value) {
  unsigned char bytes[4];
  if (kv::FileRead(fd, bytes, 4) != 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = static_cast<int32_t>(v);
  return true;
}

bool ReadSpanHeader(int fd, int64_t& total, int64_t& offset) { return ReadInt32(fd, total) && ReadInt32(fd, offset); }

// Length of the file of exactly that name on the floppy, which creating the
// piece replaces; 0 when there is none (or it is a folder, which stays).
static int64_t LengthReplaced(const char* name) {
  if (!kv::PathExists(name) || kv::IsDirectory(name)) return 0;
  kv::FileHandle old(kv::FileOpenRead(name));
  int64_t length = old.IsOpen() ? kv::FileLength(old.Get()) : 0;
  return length > 0 ? length : 0;
}

PieceResult WriteSpanPiece(int archive, const char* targetName, int diskNumber, int pieceNumber, int32_t& offset,
                           int64_t setLength) {
  const int64_t total = setLength >= 0 ? setLength : kv::FileLength(archive);
  if (total < 0 || total > kMaxArchiveLength || offset < 0 || offset > total) {
    ConsoleOut.Print("erreur lecture\n");
    return kPieceGivenUp;
  }
  for (;;) {
    // The archive is checked at every attempt: a prompt is a moment at
    // which the file can change, and a piece must never carry another
    // length than the pieces before it.
    if (kv::FileLength(archive) != total) return kPieceSourceChanged;
    const char* reason = nullptr;
    int64_t free = FloppyFreeSpace();
    std::string name;
    kv::FileHandle piece;
    if (free >= 0) {
      // Piece 1 is whole when the floppy holds the whole archive, counting
      // the room of an older file of the whole name that it would replace.
      bool suffixed = pieceNumber != 1;
      if (!suffixed) {
        int64_t room = free + LengthReplaced(targetName);
        suffixed = (room > kMaxArchiveLength ? kMaxArchiveLength : room) < total;
      }
      name = suffixed ? SpanPieceName(targetName, pieceNumber) : std::string(targetName);
      if (name.size() >= static_cast<size_t>(kSpanNameSize)) {
        // Reached only by a name the caller did not check: earlier pieces
        // of the set may already be on their floppies.
        ConsoleOut.PrintColor(kColorRed, "chemin trop long (plus de %d caractères), %s n'est pas écrit\n",
                              kSpanNameSize - 1, name.c_str());
        return kPieceGivenUp;
      }
      int64_t room = free + LengthReplaced(name.c_str());
      if (room > kMaxArchiveLength) room = kMaxArchiveLength;
      if (room < kMinPieceRoom) {
        reason = "Taille insuffisante de la disquette";
      } else {
        if (suffixed) {
          room -= 8;
          ConsoleOut.Print(".%d ", pieceNumber);
        }
        piece.Reset(kv::FileCreate(name.c_str()));
        if (!piece.IsOpen()) {
          reason = "Impossible de créer le fichier";
        } else {
          int64_t slice = total - offset;
          if (slice > room) slice = room;
          // Every suffixed piece carries the header, even in the one case where
          // its slice would be the whole archive (a replacement after an
          // empty piece): a suffixed piece without one would be misread.
          if (suffixed && (!WriteInt32(piece.Get(), static_cast<int32_t>(total)) || !WriteInt32(piece.Get(), offset))) {
            reason = "Erreur d'écriture";
          } else {
            int copied = kCopyReadFailed;
            ProgressOut.Begin(slice, "Disquette %d : écriture", diskNumber);
            if (kv::FileSeek(archive, offset) == offset)
              copied = CopyBlock(archive, piece.Get(), slice, suffixed ? 8 : 0);
            piece.Close();
            // A read that came up short, or a piece copied while the file
            // grew, belongs to no set.
            if (kv::FileLength(archive) != total) return kPieceSourceChanged;
            if (copied == kCopyDone) {
              offset = static_cast<int32_t>(offset + slice);
              return kPieceWritten;
            }
            if (copied == kCopyReadFailed) {
              ConsoleOut.Print("erreur lecture\n");
              return kPieceGivenUp;
            }
            reason = "érreur d'écriture";
          }
        }
      }
    } else {
      reason = "Problème d'accès à la disquette";
    }
    piece.Close();
    if (!AskForDisk(diskNumber, reason)) return kPieceGivenUp;
  }
}
