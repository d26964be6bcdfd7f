// Shared by the floppy flows: whether a piece's header continues the pieces before it, and closing a line left open.
#include "console/console.h"
#include "span/spanning.h"

SpanJoin JoinOfPiece(int64_t setTotal, int64_t covered, int64_t total, int64_t offset) {
  if (setTotal >= 0 && total != setTotal) return SpanJoin::kOtherArchive;
  // A slice may start inside what was already read (a larger replacement
  // floppy carries the same bytes again), never behind its end.
  if (offset > covered) return SpanJoin::kGap;
  return SpanJoin::kJoins;
}

void CloseOpenLine(const char* word) {
  if (ConsoleOut.LineOpen()) ConsoleOut.Print("%s\n", word);
}
