// The system's LZ expansion library (lz32).
#include "platform/lzexpand.h"

#include <windows.h>

#include <lzexpand.h>

#include <string>

#include "platform/text.h"

namespace kv {

// Hands opening, copying and closing straight to lz32: the two open functions return an lz32
// handle, or a negative error code, and LzCopy and LzClose take those handles.
int LzOpenRead(const char* path) {
  OFSTRUCT of = {};
  std::wstring wide = WideFromText(path ? path : "");
  return LZOpenFileW(&wide[0], &of, OF_READ);
}
int LzOpenCreate(const char* path) {
  OFSTRUCT of = {};
  std::wstring wide = WideFromText(path ? path : "");
  return LZOpenFileW(&wide[0], &of, OF_CREATE);
}
long LzCopy(int source, int destination) { return LZCopy(source, destination); }
void LzClose(int handle) { LZClose(handle); }

}  // namespace kv
