// Components and their ownership, notify events, window messages and window-procedure instances.
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler taking the object that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component deletes the components it owns when it goes, the last made first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int index) const { return components_[static_cast<size_t>(index)]; }
  // Deletes every owned component, the last made first.
  void DestroyComponents();

 private:
  void Remove(TComponent* c);
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// One window message as a message method sees it.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

// A message method of an object: it reads the message and sets Result.
using TWndMethod = std::function<void(TMessage& Message)>;

// Makes a window procedure that calls `method` with each message it gets; the
// procedure can be installed on any window (subclassing). Release it with
// FreeObjectInstance once no window uses it any more.
WNDPROC MakeObjectInstance(TWndMethod method);
void FreeObjectInstance(WNDPROC instance);
