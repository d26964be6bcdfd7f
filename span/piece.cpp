// Span pieces on drive A:: the piece writer with its retry loop, the block copy and the floppy prompts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "console/console.h"
#include "console/progress.h"
#include "platform/diskfree.h"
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

static bool Ask(const char* text) {
  return kv::ShowMessageBox(text, kPromptCaption, kv::kMbIconInformation | kv::kMbOkCancel) == kv::kIdOk;
}

bool AskForDisk(int diskNumber, const char* reason) {
  char text[kSpanNameSize];
  std::snprintf(text, sizeof text, "%s ,insérer la disquette %d", reason, diskNumber);
  return Ask(text);
}

bool AskForPiece(const char* pieceName, const char* reason) {
  char text[kSpanNameSize];
  std::snprintf(text, sizeof text, "%s ,insérer la disquette contenant %s", reason, pieceName);
  return Ask(text);
}

int CopyBlock(int source, int destination, int64_t count, int64_t destinationPosition) {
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

int WriteSpanPiece(int archive, const char* targetName, int diskNumber, int pieceNumber, int32_t& offset) {
  const int64_t total = kv::FileLength(archive);
  if (total < 0 || total > kMaxArchiveLength || offset < 0 || offset > total) {
    ConsoleOut.Print("erreur lecture\n");
    return kPieceGivenUp;
  }
  for (;;) {
    const char* reason = nullptr;
    int64_t free = FloppyFreeSpace();
    char name[kSpanNameSize];
    kv::FileHandle piece;
    if (free < 0) {
      reason = "Problème d'accès à la disquette";
    } else if (free < kMinPieceRoom) {
      reason = "Taille insuffisante de la disquette";
    } else {
      bool suffixed = pieceNumber != 1 || free < total;
      int n = suffixed ? std::snprintf(name, sizeof name, "%s.%d", targetName, pieceNumber)
                       : std::snprintf(name, sizeof name, "%s", targetName);
      if (n < 0 || n >= kSpanNameSize) {
        FitsNameBuffer(std::string(targetName) + "." + std::to_string(pieceNumber));
        return kPieceGivenUp;
      }
      if (suffixed) {
        free -= 8;
        ConsoleOut.Print(".%d ", pieceNumber);
      }
      piece.Reset(kv::FileCreate(name));
      if (!piece.IsOpen()) {
        reason = "Impossible de créer le fichier";
      } else {
        int64_t slice = total - offset;
        if (slice > free) slice = free;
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
    piece.Close();
    if (!AskForDisk(diskNumber, reason)) return kPieceGivenUp;
  }
}
