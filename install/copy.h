// Copying one file with the installer's reports.
#pragma once

namespace install {

// Copies the bytes of `source` to `destination` (created, or truncated when
// it exists), 32768 bytes at a time. Every failure is reported through the
// report pair. True when the whole source was written.
bool CopyOneFile(const char* source, const char* destination);

}  // namespace install
