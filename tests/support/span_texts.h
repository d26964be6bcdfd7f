// The floppy prompts and console lines as the tests expect them, built from the program's own texts
// (texts/span.def): a test never retypes a text the program shows.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "texts/span.h"

namespace kvtest {

// "<reason> ,insérer la disquette N": the prompt for a new floppy.
inline std::string DiskPrompt(const std::string& reason, long long disk) {
  return reason + texts::kInsertDiskPrompt + std::to_string(disk);
}

// "<reason> ,insérer la disquette contenant <piece>": the prompt for the floppy that holds a piece.
inline std::string PiecePrompt(const std::string& reason, const std::string& piece) {
  return reason + texts::kInsertDiskHoldingPrompt + piece;
}

// A console line without its line feed (the tests' Lines() have none).
inline std::string WithoutLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The piece numbers a flow prints, ".1 .2 .3 " for 1 to 3.
inline std::string Pieces(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += console::FormatText(texts::kSpanPieceNumber, i);
  return out;
}

// The last word of a line that went well, "ok", without its line feed.
inline std::string Ok() { return WithoutLineFeed(texts::kSpanOk); }

// "<name> Compression Ecriture .1 .2 ok": the line of a file written well ("Compression " when it was compressed).
inline std::string WrittenLine(const std::string& name, bool compressed, const std::string& pieces) {
  return name + " " + (compressed ? texts::kSpanCompression : "") + texts::kSpanWriting + pieces + Ok();
}

// "<name> Lecture .1 .2 Décompression ok": the line of a series read well.
inline std::string ReadLine(const std::string& name, const std::string& pieces) {
  return console::FormatText(texts::kSpanReading, name.c_str()) + pieces + texts::kSpanDecompression + Ok();
}

}  // namespace kvtest
