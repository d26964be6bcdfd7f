// Compression front-end: one whole file compressed or expanded by a named method.
#pragma once
#include <cstdint>

namespace codec {

// Optional date for the output file; only the second word, a packed DOS date
// (high 16 bits) and time (low 16 bits) read as local time, is used.
struct TDateStamp {
  uint32_t Reserved;
  uint32_t DosDateTime;
};

// Method names, compared with case:
//   "compress"           external command (compress) / the system's LZ expansion (expand)
//   begins with "gzip"   the built-in codec; level 1 for "gzip -1", 9 for "gzip -9", else 6
//   anything else        an external command: METHOD "src" "dst" / expand "src" "dst"
// Both return true on success; every failure has been printed on ConsoleOut
// before they return: in red, closing with "erreur écriture %s\n" when the
// destination could not be made or written; a source that cannot be read to
// its end, or an archive that is damaged or no gzip stream, is said by the
// codec's line naming it, and no write error is claimed. A failed expansion
// ends with "rien n'a été restauré : %s est resté tel quel\n".
bool CompressFile(const char* method, const char* source, const char* destination, const TDateStamp* date);
// CompressFile for a "gzip" method that may stop early: the destination
// then holds at least the first `want` bytes of the stream that CompressFile
// writes, byte for byte, and `whole` is false (true when the stream is
// complete: a negative `want`, a shorter stream, or another method).
bool CompressFilePrefix(const char* method, const char* source, const char* destination, const TDateStamp* date,
                        int64_t want, bool& whole);
bool DecompressFile(const char* method, const char* source, const char* destination, const TDateStamp* date);

// Runs a command line hidden and waits for it: true when it started, was
// waited for and ended with exit code 0.
bool RunProcess(const char* commandLine);

// Gives the file the stamp's date as its last-write time.
bool SetFileDate(const char* path, const TDateStamp* date);

// The deflate level that CompressFile uses for a "gzip" method name.
int GzipLevelOf(const char* method);

}  // namespace codec
