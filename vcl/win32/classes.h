// Components and their ownership, notify events.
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
