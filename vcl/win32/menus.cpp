// Menus: items with command numbers, sub-menus made on demand, and the lookup of a chosen item.
#include "vcl/win32/menus.h"

#include <map>

#include "platform/text.h"

namespace {
// Gives menu items command numbers and finds the item again when Windows reports one. All menus
// share this map: an item enters it on construction and leaves on destruction, so FromCommand
// returns null for a deleted item's number.
std::map<int, TMenuItem*>& Items() {
  static std::map<int, TMenuItem*> items;
  return items;
}
// Counts from 1000 to 0xEFFF, then starts again at 1000, skipping numbers still held by living
// items.
int NextCommand() {
  static int next = 1000;
  for (;;) {
    int id = next++;
    if (next > 0xEFFF) next = 1000;
    if (!Items().count(id)) return id;
  }
}
}  // namespace

TMenuItem::TMenuItem(TComponent* owner, HMENU menu, const std::string& caption)
    : TComponent(owner), parentMenu_(menu), caption_(caption), id_(NextCommand()) {
  Items()[id_] = this;
  AppendMenuW(parentMenu_, MF_STRING, static_cast<UINT_PTR>(id_), kv::WideFromText(caption_).c_str());
}

TMenuItem::~TMenuItem() {
  DestroyComponents();
  Items().erase(id_);
}

TMenuItem* TMenuItem::Add(const std::string& caption) {
  if (!subMenu_) {
    // This item now opens a sub-menu: put it back as a pop-up entry.
    subMenu_ = CreatePopupMenu();
    int n = GetMenuItemCount(parentMenu_);
    for (int i = 0; i < n; ++i) {
      // GetMenuItemID gives -1 for an entry that already opens a sub-menu, so only this item's
      // plain entry can match.
      if (static_cast<int>(GetMenuItemID(parentMenu_, i)) == id_) {
        ModifyMenuW(parentMenu_, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(subMenu_), kv::WideFromText(caption_).c_str());
        break;
      }
    }
  }
  return new TMenuItem(this, subMenu_, caption);
}

void TMenuItem::SetEnabled(bool enabled) {
  EnableMenuItem(parentMenu_, static_cast<UINT>(id_),
                 static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

TMenuItem* TMenuItem::FromCommand(int id) {
  auto it = Items().find(id);
  return it == Items().end() ? nullptr : it->second;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), bar_(CreateMenu()) {}

TMainMenu::~TMainMenu() {
  DestroyComponents();
  // The bar is taken off only if the window still shows it; another menu may have replaced it.
  if (window_ && IsWindow(window_) && GetMenu(window_) == bar_) SetMenu(window_, nullptr);
  // Also destroys the sub-menus attached to the bar, which is why items do not free subMenu_
  // themselves.
  DestroyMenu(bar_);
}

TMenuItem* TMainMenu::Add(const std::string& caption) { return new TMenuItem(this, bar_, caption); }
