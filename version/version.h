// Texts of the running executable's version resource (French block, code page 1252).
#pragma once

// Reads "\StringFileInfo\040C04E4\..." of the running executable once, at
// construction. The seven text fields are never null: they point into Data,
// into BaseName or to a constant empty text, and stay valid while the object
// lives. Nothing is reported: a missing resource or block gives empty texts,
// with ProductName falling back to BaseName and FileVersion to ProductVersion.
class TVersion {
 public:
  TVersion();
  ~TVersion();
  TVersion(const TVersion&) = delete;
  TVersion& operator=(const TVersion&) = delete;

  char* Data = nullptr;      // whole version-information block, owned; null when there is none
  char* BaseName = nullptr;  // file name of the executable without folder and extension, owned

  const char* ProductVersion;
  const char* FileVersion;
  const char* ProductName;
  const char* FileDescription;
  const char* CompanyName;
  const char* LegalCopyright;
  const char* LegalTrademarks;
};

// The base name rule on its own: what follows the last '\' (or else the last
// '/', or else the whole path), cut before its first '.'.
void VersionBaseName(const char* path, char* out, unsigned outSize);
