// The floppy prompts ("..., insérer la disquette N"), served by drive A:'s own provider when it can, and open lines.
#include "span/prompts.h"

#include <string>

#include "console/console.h"
#include "platform/drivea.h"
#include "platform/msgbox.h"
#include "texts/span.h"

using namespace console;

namespace span {

static bool Ask(const std::string& text) {
  return kv::ShowMessageBox(text.c_str(), texts::kInsertAnotherDiskCaption, kv::kMbIconInformation | kv::kMbOkCancel) ==
         kv::kIdOk;
}

// The prompt texts are built to their full length: a long piece name must
// reach the user whole, or the user cannot tell which floppy to insert.
// A drive A: that the program serves itself (a folder of images) puts in the
// floppy asked for when it can: the user is asked only when that failed.
bool AskForDisk(int diskNumber, const char* reason) {
  kv::DriveAProvider* images = kv::CurrentDriveAProvider();
  if (images && images->InsertDisk(diskNumber, reason)) return true;
  return Ask(std::string(reason) + texts::kInsertDiskPrompt + std::to_string(diskNumber));
}

bool AskForPiece(const char* pieceName, const char* reason) {
  kv::DriveAProvider* images = kv::CurrentDriveAProvider();
  if (images && images->InsertHolding(pieceName, reason)) return true;
  return Ask(std::string(reason) + texts::kInsertDiskHoldingPrompt + pieceName);
}

void CloseOpenLine(const char* word) {
  if (ConsoleOut.LineOpen()) ConsoleOut.Print("%s\n", word);
}

}  // namespace span
