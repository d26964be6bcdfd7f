// An exclusive hold on a file that several runs of the program share (the work archive).
#pragma once
#include <cstdint>

namespace kv {

// While one FileHold holds a file, every other FileHold on the same file is
// refused, in this process as in any other. The hold does not keep the
// file from being opened, read, written, truncated or replaced by name:
// it only marks the file as in use. It ends with Release, the object's
// end, or the end of the process.
class FileHold {
 public:
  enum Result {
    kTaken,           // this object holds the file now
    kTakenElsewhere,  // another hold has it; nothing changed
    kUnavailable,     // the file can be neither opened nor created; no hold
  };
  FileHold() = default;
  ~FileHold() { Release(); }
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  // Opens the file (creating it empty when it is missing, never truncating
  // it) and takes the hold at once, without waiting.
  Result Take(const char* path);
  void Release();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
};

}  // namespace kv
