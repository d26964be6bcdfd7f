// The system's LZ expansion library (lz32).
#include "platform/lzexpand.h"

#include <windows.h>

#include <lzexpand.h>

namespace kv {

int LzOpenRead(const char* path) {
  OFSTRUCT of = {};
  return LZOpenFileA(const_cast<char*>(path), &of, OF_READ);
}
int LzOpenCreate(const char* path) {
  OFSTRUCT of = {};
  return LZOpenFileA(const_cast<char*>(path), &of, OF_CREATE);
}
long LzCopy(int source, int destination) { return LZCopy(source, destination); }
void LzClose(int handle) { LZClose(handle); }

}  // namespace kv
