// Names on a FAT12 floppy image: long names in UTF-16, their 8.3 aliases and checksum, the program's CP1252 texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace floppyimg {

// The 11 bytes of an 8.3 name as a directory entry holds them: the base
// padded with spaces to 8, then the extension padded to 3.
using ShortName = std::string;

// The program's 8-bit text (Windows-1252) in UTF-16, and back. A character
// that has no CP1252 byte comes back as '_'.
std::u16string FromCp1252(const std::string& text);
std::string ToCp1252(const std::u16string& text);

// True when `name` may be a long name on the floppy: 1 to 255 UTF-16 units,
// no control character, none of \ / : * ? " < > |, not "." or "..", and no
// space or period at its end (the system would drop them).
bool IsValidLongName(const std::u16string& name);

// True when `name` is already a plain 8.3 name in capitals ("LETTRE.TXT"):
// such a file needs no long-name entries.
bool IsPlainShortName(const std::u16string& name);

// The 11-byte form of a plain 8.3 name (IsPlainShortName holds).
ShortName PackShortName(const std::u16string& name);

// The 8.3 alias of a long name, with a "~N" tail, that is none of `taken`
// (11-byte forms); empty when no tail up to ~999999 is free.
ShortName MakeAlias(const std::u16string& longName, const std::vector<ShortName>& taken);

// "LETTRE~1.GZ" from the 11-byte form (a first byte 0x05 stands for 0xE5).
std::string ShortNameText(const ShortName& packed);

// The checksum of an 8.3 name that each of its long-name entries carries.
uint8_t AliasChecksum(const uint8_t packed[11]);

// Letter case left aside, as the floppy compares names (ASCII and the
// Latin letters of CP1252).
bool SameName(const std::u16string& a, const std::u16string& b);

}  // namespace floppyimg
