// Standard controls over the system's window classes: buttons, check and radio boxes, edits, memos, combo boxes,
// labels, group boxes.
#pragma once
#include <windows.h>

#include <string>

#include "util/strings.h"
#include "vcl/win32/controls.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle { bsNone, bsSingle };

class TButton : public TWinControl {
 public:
  explicit TButton(TWinControl* parent);
  // The button pressed by Enter in its form.
  void SetDefault(bool isDefault);
  bool Default() const { return default_; }
  // The button pressed by Escape in its form.
  void SetCancel(bool isCancel);
  bool Cancel() const { return cancel_; }

 protected:
  void Command(WORD code) override;

 private:
  bool default_ = false;
  bool cancel_ = false;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TWinControl* parent);
  bool Checked() const;
  // Changes the state without raising OnClick (a user's click raises it).
  void SetChecked(bool checked);

 protected:
  void Command(WORD code) override;
};

// Radio buttons with the same parent form one group.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TWinControl* parent);
  bool Checked() const;
  // Checking one button unchecks the others of its group.
  void SetChecked(bool checked);

 protected:
  void Command(WORD code) override;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TWinControl* parent);
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const;
  void SetMaxLength(int length);

 protected:
  void Command(WORD code) override;
};

class TMemo;

// The lines of a memo, read and changed through the edit control itself.
// Every line the list adds is ended by CR LF; a text set otherwise may leave
// its last line unended. Lines are the text's own lines whether the memo
// wraps them on screen or not.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
  int Count() const override;
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  struct Span {
    int start;   // first character of the line
    int length;  // its characters, without the line end
    int next;    // first character of the next line, or the text's length
  };
  bool LineSpan(int index, Span& span) const;
  int TextLength() const;
  // Replaces [from, to) by `text` unless the memo's limit would be passed.
  bool Replace(int from, int to, const std::string& text);
  TMemo* memo_;
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TWinControl* parent);
  virtual TStrings* Lines() { return &lines_; }
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const;
  void SetScrollBars(TScrollStyle bars);
  void SetAlignment(TAlignment alignment);
  void SetWordWrap(bool wrap);
  bool WordWrap() const;
  void SetBorderStyle(TBorderStyle border);
  // Most characters the memo holds; 0: as many as the system allows.
  void SetMaxLength(int length);
  int MaxLength() const { return maxLength_; }
  void SetSelStart(int pos);
  int SelStart() const;

 protected:
  // A memo over another window class that takes the edit control's styles
  // and messages (a rich edit). Its window is made by the caller's own
  // constructor, with Rebuild; it starts without word wrap. `classStyle`
  // holds styles of that class added to the memo's own.
  TMemo(TWinControl* parent, const char* className, DWORD classStyle);
  void Command(WORD code) override;
  // A memo does not want the Tab key: Tab and Shift+Tab move the focus on.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Makes the window, or makes it again with the current styles.
  void Rebuild();
  // The window was made (again): the text limit and what else its class needs.
  virtual void HandleMade();

 private:
  DWORD Style() const;
  const char* className_ = "EDIT";
  DWORD classStyle_ = 0;
  TMemoStrings lines_;
  TScrollStyle scrollBars_ = ssNone;
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = true;
  bool readOnly_ = false;
  TBorderStyle border_ = bsSingle;
  int maxLength_ = 0;
};

// The item list of a combo box.
class TComboBox;
class TComboStrings : public TStrings {
 public:
  explicit TComboStrings(TComboBox* box) : box_(box) {}
  int Count() const override;
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  // The combo box's exact-match search, which ignores case.
  int IndexOf(const std::string& s) const override;

 private:
  TComboBox* box_;
};

// An editable combo box (edit field and drop-down list).
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TWinControl* parent);
  TStrings* Items() { return &items_; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Height of the opened list below the edit field.
  void SetDropDownCount(int items);

 protected:
  void Command(WORD code) override;
  void FocusLost() override {}
  bool KeepsHeight() const override { return true; }
  int WindowHeight(int height) const override;

 private:
  TComboStrings items_;
  int dropDownCount_ = 8;
};

// A text. With AutoSize (the default) the label takes the size of its text.
class TLabel : public TWinControl {
 public:
  explicit TLabel(TWinControl* parent);
  void SetAutoSize(bool autoSize);
  void SetAlignment(TAlignment alignment);
  void SetWordWrap(bool wrap);
  void SetTransparent(bool transparent);
  // The mouse pointer over the label becomes a hand.
  void SetHandCursor(bool hand) { hand_ = hand; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Command(WORD code) override;
  void TextChanged() override;

 private:
  void UpdateStyle();
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool hand_ = false;
  TAlignment alignment_ = taLeftJustify;
};

// A frame with a caption around other controls; it passes their
// notifications on to them.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TWinControl* parent);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
