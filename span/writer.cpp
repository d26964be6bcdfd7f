// Writing one archive as span pieces, a floppy after the other, then its recovery floppies.
#include "span/writer.h"

#include <memory>

#include "console/console.h"
#include "platform/file.h"
#include "recovery/encoder.h"
#include "span/options.h"
#include "span/piece.h"
#include "span/prompts.h"
#include "span/recovery_span.h"
#include "texts/span.h"

using namespace console;

namespace span {

bool WriteSpannedArchive(const std::string& source, const std::string& targetName, int& diskNumber, bool* written) {
  if (written) *written = false;
  ConsoleOut.Print(texts::kSpanWriting);
  kv::FileHandle archive(kv::FileOpenRead(source.c_str()));
  if (!archive.IsOpen()) {
    ConsoleOut.Print(texts::kCannotOpenFile);
    return true;
  }
  int64_t total = kv::FileLength(archive.Get());
  if (total == 0) {
    // No byte is no archive: a set of nothing would read back as nothing
    // restored.
    ConsoleOut.PrintColor(kColorRed, texts::kEmptyFileNotWritten, source.c_str());
    return true;
  }
  int pieceNumber = 1;
  int32_t offset = 0;
  // With recovery floppies, each slice goes through the encoder once written.
  const int recoveryCount = RecoveryFloppies();
  std::unique_ptr<recovery::RecoveryEncoder> encoder;
  if (recoveryCount > 0) encoder.reset(new recovery::RecoveryEncoder(recoveryCount));
  bool reserveSaid = false;
  while (offset < total) {
    // Every piece carries the length measured when the file was opened.
    const int32_t start = offset;
    int64_t reserved = 0;
    int result = WriteSpanPiece(archive.Get(), targetName.c_str(), diskNumber, pieceNumber, offset, total,
                                recoveryCount, &reserved);
    if (result == kPieceSourceChanged) {
      ReportSourceChanged(source);
      return false;
    }
    if (result != kPieceWritten) {
      CloseOpenLine(texts::kSpanCancelled);
      return false;
    }
    if (encoder) {
      if (reserved > 0 && !reserveSaid) {
        ConsoleOut.Print(texts::kRecoveryRoomLeft, static_cast<long long>(reserved));
        reserveSaid = true;
      }
      if (!encoder->AddSliceFromFile(archive.Get(), static_cast<uint32_t>(start),
                                     static_cast<uint32_t>(offset - start))) {
        ConsoleOut.Print(texts::kSpanReadFailed);
        return false;
      }
    }
    ++pieceNumber;
    ++diskNumber;
    if (offset < total && !AskForDisk(diskNumber, texts::kReasonNextDisk)) {
      CloseOpenLine(texts::kSpanCancelled);
      return false;
    }
  }
  if (encoder) {
    if (!encoder->Finish(static_cast<uint32_t>(total))) {
      ConsoleOut.Print(texts::kSpanReadFailed);
      return false;
    }
    if (!WriteRecoveryFloppies(*encoder, targetName, diskNumber)) {
      CloseOpenLine(texts::kSpanCancelled);
      return false;
    }
  }
  // A file that changed after its last piece was written is caught too.
  if (kv::FileLength(archive.Get()) != total) {
    ReportSourceChanged(source);
    return false;
  }
  ConsoleOut.Print(texts::kSpanOk);
  if (written) *written = true;
  return true;
}

}  // namespace span
