// Components and their ownership; window-procedure instances as small executable thunks.
#include "vcl/win32/classes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // removes itself from components_
  }
}

void TComponent::Remove(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

// A window-procedure instance is a slot in an executable page: a few bytes of
// code that put the slot's target in place of the window handle and jump to
// StdWndProc, followed by the target itself.
namespace {

struct Target {
  TWndMethod method;
};

constexpr size_t kSlotSize = 32;
constexpr size_t kPageSize = 4096;

struct Slot {
  unsigned char code[24];
  Target* target;
};
static_assert(sizeof(Slot) <= kSlotSize, "slot too large");

std::mutex g_lock;
std::vector<Slot*> g_free;

LRESULT CALLBACK StdWndProc(HWND fake, UINT msg, WPARAM wParam, LPARAM lParam) {
  Target* target = reinterpret_cast<Target*>(fake);
  TMessage m{msg, wParam, lParam, 0};
  target->method(m);
  return m.Result;
}

Slot* NewSlot() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_free.empty()) {
    void* page = VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (!page) return nullptr;
    for (size_t off = 0; off + kSlotSize <= kPageSize; off += kSlotSize)
      g_free.push_back(reinterpret_cast<Slot*>(static_cast<unsigned char*>(page) + off));
  }
  Slot* s = g_free.back();
  g_free.pop_back();
  return s;
}

void WriteThunk(Slot* s) {
  unsigned char* p = s->code;
  std::memset(p, 0xCC, sizeof s->code);
#if defined(__i386__)
  // mov dword ptr [esp+4], target ; jmp StdWndProc
  uint32_t target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s->target));
  p[0] = 0xC7;
  p[1] = 0x44;
  p[2] = 0x24;
  p[3] = 0x04;
  std::memcpy(p + 4, &target, 4);
  p[8] = 0xE9;
  int32_t rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&StdWndProc) - reinterpret_cast<uintptr_t>(p + 13));
  std::memcpy(p + 9, &rel, 4);
#elif defined(__x86_64__)
  // mov rcx, target ; mov rax, StdWndProc ; jmp rax
  uint64_t target = reinterpret_cast<uintptr_t>(s->target);
  uint64_t proc = reinterpret_cast<uintptr_t>(&StdWndProc);
  p[0] = 0x48;
  p[1] = 0xB9;
  std::memcpy(p + 2, &target, 8);
  p[10] = 0x48;
  p[11] = 0xB8;
  std::memcpy(p + 12, &proc, 8);
  p[20] = 0xFF;
  p[21] = 0xE0;
#else
#error "window-procedure instances are written for x86 and x86-64"
#endif
  FlushInstructionCache(GetCurrentProcess(), s, sizeof *s);
}

}  // namespace

WNDPROC MakeObjectInstance(TWndMethod method) {
  Slot* s = NewSlot();
  if (!s) return nullptr;
  s->target = new Target{std::move(method)};
  WriteThunk(s);
  return reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(s->code));
}

void FreeObjectInstance(WNDPROC instance) {
  if (!instance) return;
  Slot* s = reinterpret_cast<Slot*>(reinterpret_cast<void*>(instance));
  delete s->target;
  s->target = nullptr;
  std::memset(s->code, 0xCC, sizeof s->code);
  std::lock_guard<std::mutex> hold(g_lock);
  g_free.push_back(s);
}
