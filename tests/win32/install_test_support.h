// What the installer's window tests share: the lock on fixed places of the prefix, counted sections.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "test_lock.h"

// Tests of the installer that use fixed places of the prefix (the product key,
// the user's language setting, C:\) take this lock, so that two test runs
// sharing one Wine prefix do not meet there.
struct InstallTestLock : NamedTestLock {
  InstallTestLock() : NamedTestLock("Local\\KelvaneInstallerTests") {}
};

// One section of install.ini: its line count (4 bytes, little-endian), then
// each line ended by a line feed.
inline std::string Section(const std::vector<std::string>& lines) {
  std::string out;
  uint32_t n = static_cast<uint32_t>(lines.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  for (const std::string& l : lines) out += l + "\n";
  return out;
}
