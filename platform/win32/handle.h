// Owners of kernel handles (files, processes, mutexes, events), find handles, registry keys and icons: one template,
// a traits class for each kind saying what its empty value is and how it is let go.
#pragma once
#include <windows.h>

namespace kv {

// Holds one handle of the kind the traits describe: empty at start, released
// in the destructor, movable, never copied. Traits give `Handle`, `Empty()`
// (the value a failed open returns), `IsValid(h)` and `Release(h)`.
template <class Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle h) : h_(h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& o) noexcept : h_(o.Detach()) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) Attach(o.Detach());
    return *this;
  }

  // Releases the handle held, if any; empty afterwards.
  void Close() {
    if (Traits::IsValid(h_)) Traits::Release(h_);
    h_ = Traits::Empty();
  }
  // Takes `h` on (the handle held goes first).
  void Attach(Handle h) {
    Close();
    h_ = h;
  }
  // Gives the handle up to the caller, who releases it; empty afterwards.
  Handle Detach() {
    Handle h = h_;
    h_ = Traits::Empty();
    return h;
  }
  // Where a call that hands out a handle writes it (the one held goes first).
  Handle* Put() {
    Close();
    return &h_;
  }
  Handle Get() const { return h_; }
  explicit operator bool() const { return Traits::IsValid(h_); }

 private:
  Handle h_ = Traits::Empty();
};

// Processes, threads, mutexes, events: null when a call fails.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Release(Handle h) { CloseHandle(h); }
};

// Files opened with CreateFile: INVALID_HANDLE_VALUE when the call fails.
struct FileHandleTraits : KernelHandleTraits {
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
};

// Directory searches of FindFirstFile.
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Release(Handle h) { FindClose(h); }
};

// Registry keys opened or created (never the predefined roots, which are not closed).
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Release(Handle h) { RegCloseKey(h); }
};

// Icons loaded from the resources without LR_SHARED: the loader owns them.
struct IconTraits {
  using Handle = HICON;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Release(Handle h) { DestroyIcon(h); }
};

using KernelHandle = ScopedHandle<KernelHandleTraits>;
// (kv::FileHandle, platform/file.h, owns a C run-time descriptor.)
using SystemFileHandle = ScopedHandle<FileHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using KeyHandle = ScopedHandle<RegKeyTraits>;
using IconHandle = ScopedHandle<IconTraits>;

}  // namespace kv
