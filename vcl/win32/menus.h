// The main menu of a form and its items.
#pragma once
#include <windows.h>

#include <string>

#include "vcl/win32/classes.h"

class TForm;

// An item of a menu; an item with items of its own opens a sub-menu.
class TMenuItem : public TComponent {
 public:
  TMenuItem(TComponent* owner, HMENU menu, const std::string& caption);
  ~TMenuItem() override;
  // Adds an item below this one.
  TMenuItem* Add(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  int Command() const { return id_; }
  void SetEnabled(bool enabled);
  // The item chosen by the user, found from its command number.
  static TMenuItem* FromCommand(int id);
  void Click();

  TNotifyEvent OnClick;

 private:
  HMENU parentMenu_;
  HMENU subMenu_ = nullptr;
  std::string caption_;
  int id_;
};

// A menu bar; TForm::SetMenu shows it.
class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;
  // Adds an item to the bar.
  TMenuItem* Add(const std::string& caption);
  HMENU Handle() const { return bar_; }
  void AttachTo(HWND window) { window_ = window; }

 private:
  HMENU bar_;
  HWND window_ = nullptr;
};
