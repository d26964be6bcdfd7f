// Names on drive A:: target names, piece names and numbers, letter case, and names too long for their buffers.
#include "span/names.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/text.h"
#include "span/limits.h"
#include "texts/span.h"

using namespace console;

namespace span {

std::string TargetNameOf(const std::string& path) {
  return kFloppyRoot + FileNameOf(path) + (EndsWithNoCase(path, kGzSuffix) ? "" : kGzSuffix);
}

// Cuts the first three characters without looking at them, so the caller must pass a path that
// begins with the root.
std::string NameOnFloppy(const std::string& path) {
  return path.size() > kFloppyRootLength ? path.substr(kFloppyRootLength) : path;
}

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of('\\');
  // "/" counts only when the path has no "\" at all: "c:\x/y" gives "x/y". A path ending in its
  // separator gives an empty name.
  if (cut == std::string::npos) cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Works byte by byte on A to Z, so accented letters keep their case and still tell two names
// apart.
std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The refusal of a name longer than `most` characters: nothing is written.
static bool RefuseTooLong(int most, const std::string& text) {
  ConsoleOut.PrintColor(kColorRed, texts::kPathTooLongNothingWritten, most, text.c_str());
  return false;
}

bool FitsNameBuffer(const std::string& text) {
  // The size is in bytes, and the strict comparison leaves one for the terminator: 255 fit, 256
  // are refused.
  if (text.size() < static_cast<size_t>(kSpanNameSize)) return true;
  return RefuseTooLong(kSpanNameSize - 1, text);
}

bool FitsFloppyName(const std::string& path) {
  // Counts UTF-16 units of the name alone, since an accented letter can take more bytes than
  // units.
  if (kv::Utf16Length(FileNameOf(path)) <= kv::kLongNameMaxUnits) return true;
  return RefuseTooLong(static_cast<int>(kv::kLongNameMaxUnits), path);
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
    // strtol would skip blanks and take a sign; this refuses "x.gz. 3" and "x.gz.-3" first.
    if (!(*digits >= '0' && *digits <= '9')) return false;
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    // Where long has 32 bits, strtol gives 2147483647 for a number too large, so that value is
    // refused too. Text after the digits is ignored: "x.gz.3.bak" gives 3.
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
  // Rounds up: 3000 bytes in slices of 1016 give 4015 / 1016 = 3, so the longest name ends in
  // ".3".
  int64_t pieces = (archiveLength + slice - 1) / slice;
  // Caps the count at 2113666, which keeps the cast to int below in range for an oversized length.
  if (pieces > kMaxArchiveLength / slice + 1) pieces = kMaxArchiveLength / slice + 1;
  return SpanPieceName(targetName, static_cast<int>(pieces));
}

}  // namespace span
