// The floppy prompts of every flow, and the end of a console line a flow left open.
#pragma once

namespace span {

// The floppy prompts: true for OK, false for Cancel.
bool AskForDisk(int diskNumber, const char* reason);
bool AskForPiece(const char* pieceName, const char* reason);

// Ends the console line when it was left open (a flow ended by Cancel or by
// a failure that printed no line of its own): `word` and a line feed.
void CloseOpenLine(const char* word);

}  // namespace span
