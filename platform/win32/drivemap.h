// Test hook of the win32 file layer: drive A: redirected to a folder named by KELVANE_DRIVE_A.
#pragma once
#include <cstdlib>
#include <string>

namespace kv::detail {

// Tests simulate floppies as folders. A process cannot remap its own drive
// A:, so while the environment variable KELVANE_DRIVE_A is set, a path that
// begins with "a:" or "A:" is taken inside that folder instead (file open
// and create, existence checks, folder search). Without the variable every
// path goes to the system unchanged.
inline std::string MapDriveA(const char* path) {
  if (!path) return std::string();
  const char* folder = std::getenv("KELVANE_DRIVE_A");
  if (!folder || !*folder || !((path[0] == 'a' || path[0] == 'A') && path[1] == ':')) return path;
  std::string mapped = folder;
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  if (!mapped.empty() && mapped.back() != '\\' && mapped.back() != '/') mapped += '\\';
  mapped += rest;
  return mapped;
}

}  // namespace kv::detail
