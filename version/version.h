// Texts of the running executable's version resource (French block, code page 1252).
#pragma once
#include <string>
#include <vector>

class TLabel;

// Reads "\StringFileInfo\040C04E4\..." of the running executable once, at
// construction. A plain value: it owns its block and its texts, and copies
// are independent. Nothing is reported: a missing resource or block gives
// empty texts, with ProductName falling back to BaseName and FileVersion to
// ProductVersion.
class TVersion {
 public:
  TVersion();

  std::vector<char> Data;  // whole version-information block; empty when there is none
  std::string BaseName;    // file name of the executable without folder and extension

  std::string ProductVersion;
  std::string FileVersion;
  std::string ProductName;
  std::string FileDescription;
  std::string CompanyName;
  std::string LegalCopyright;
  std::string LegalTrademarks;
};

// The base name rule on its own: what follows the last '\' (or else the last
// '/', or else the whole path), cut before its first '.'.
void VersionBaseName(const char* path, char* out, unsigned outSize);

// The labels of a window that show the program's identity: the About box and
// the installer window have the same six.
struct TVersionLabels {
  TLabel* ProductName;
  TLabel* Version;
  TLabel* Description;
  TLabel* Societe;
  TLabel* Copyright;
  TLabel* TradeMark;
};
// "Version=" joined directly with FileVersion.
std::string VersionCaption(const TVersion& version);
// Fills the six labels: the version caption, ProductName, FileDescription,
// CompanyName, LegalCopyright and LegalTrademarks.
void ShowVersionTexts(const TVersion& version, const TVersionLabels& labels);

// The maker's web address, a build setting defined in one place.
extern const char* const KelvaneWebAddress;
// The host part of a web address: without its scheme ("http://") and without
// any path, query or fragment after the host.
std::string WebAddressHost(const std::string& address);
