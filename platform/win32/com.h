// Owners of COM interfaces and of blocks from the COM task allocator (the shell's item lists): released in their
// destructors.
#pragma once
#include <objbase.h>

namespace kv {

// Holds one reference to a COM interface: null at start, released in the
// destructor, movable, never copied.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  // Releases the reference held, if any.
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // Where a call that hands out a reference writes it (the one held goes first).
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Holds a block of the COM task allocator (CoTaskMemFree in the destructor):
// null at start, movable, never copied.
template <class T>
class CoTaskPtr {
 public:
  CoTaskPtr() = default;
  explicit CoTaskPtr(T* p) : p_(p) {}
  ~CoTaskPtr() { Reset(); }
  CoTaskPtr(const CoTaskPtr&) = delete;
  CoTaskPtr& operator=(const CoTaskPtr&) = delete;
  CoTaskPtr(CoTaskPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  CoTaskPtr& operator=(CoTaskPtr&& o) noexcept {
    if (this != &o) {
      Reset(o.p_);
      o.p_ = nullptr;
    }
    return *this;
  }
  void Reset(T* p = nullptr) {
    if (p_) CoTaskMemFree(p_);
    p_ = p;
  }
  T** Put() {
    Reset();
    return &p_;
  }
  T* Get() const { return p_; }
  // Gives the block up to the caller, who frees it.
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace kv
