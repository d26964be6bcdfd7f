// Standard controls: each property is a message to the control's window; line lists over edit controls and combo boxes.
#include "vcl/win32/stdctrls.h"

#include <string>

#include "vcl/win32/wtext.h"

// ---- TButton ----

TButton::TButton(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, false);
}

// The message changes the button's look alone. Enter works through the host's record, so both are
// set here; with no host, just the flag and the look change.
void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  SendMessageW(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (TControlHost* host = Host()) host->SetDefaultButton(isDefault ? this : nullptr);
}

void TButton::SetCancel(bool isCancel) {
  cancel_ = isCancel;
  if (TControlHost* host = Host()) host->SetCancelButton(isCancel ? this : nullptr);
}

void TButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

// ---- TCheckBox, TRadioButton ----

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent, parent) {
  // An automatic check box flips its own state before it reports BN_CLICKED, so an OnClick handler
  // already reads the new state from Checked().
  CreateHandle("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, false);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

TRadioButton::TRadioButton(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, false);
}

bool TRadioButton::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK acts on a single button. The system clears the rest of a group on a user's click but
// not on this message, so the loop does it.
void TRadioButton::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking stops here, so a group can be left with no button checked.
  if (!checked || !Parent()) return;
  for (int i = 0; i < Parent()->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TRadioButton*>(Parent()->Component(i));
    // The parent's components may be of other kinds or sit in another window; the cast and the
    // Parent() test leave those out.
    if (other && other != this && other->Parent() == Parent())
      SendMessageW(other->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void TRadioButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

// ---- TEdit ----

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, parent) {
  color_ = clWindow;
  CreateHandle("EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, false);
}

void TEdit::SetReadOnly(bool readOnly) { SendMessageW(Handle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }

bool TEdit::ReadOnly() const { return (GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }

// The limit holds for what the user types or pastes; text set by the program may be longer, and 0
// asks for the system's maximum.
void TEdit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0); }

void TEdit::Command(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

// ---- TMemo ----

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, parent), lines_(this) {
  color_ = clWindow;
  // Called from this constructor, the virtual HandleMade inside Rebuild is TMemo's own, even when
  // a derived object is being built.
  Rebuild();
}

// Makes no window, so the derived constructor must call Rebuild before anything that sends a
// message. Called from there, Rebuild reaches the derived class's HandleMade.
TMemo::TMemo(TWinControl* parent, const char* className, DWORD classStyle)
    : TWinControl(parent, parent), className_(className), classStyle_(classStyle), lines_(this) {
  color_ = clWindow;
  wordWrap_ = false;
}

// Worked out from the fields rather than from the old window, so a remade window gets each setting
// again.
DWORD TMemo::Style() const {
  DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | classStyle_;
  // Before the first window there is no visibility to ask for and the memo starts shown; later a
  // hidden memo stays hidden when remade.
  if (Handle() ? Visible() : true) style |= WS_VISIBLE;
  // ES_WANTRETURN makes Enter start a new line instead of pressing the form's default button; a
  // memo made read-only has no use for it.
  if (!readOnly_)
    style |= ES_WANTRETURN;
  else
    style |= ES_READONLY;
  // In a multi-line edit, sideways scrolling is what turns word wrap off.
  if (!wordWrap_) style |= ES_AUTOHSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) style |= WS_HSCROLL;
  if (alignment_ == taCenter) style |= ES_CENTER;
  if (alignment_ == taRightJustify) style |= ES_RIGHT;
  return style;
}

// An edit control takes scroll bars and word wrap only when it is created, so a change of these
// needs a new window, not a message.
void TMemo::Rebuild() {
  DWORD ex = border_ == bsSingle ? WS_EX_CLIENTEDGE : 0;
  if (!Handle())
    CreateHandle(className_, Style(), ex, false);
  else
    ReplaceHandle(Style(), ex);
  // Must follow each new window, which starts with the system's default text limit.
  HandleMade();
}

// Sent even when maxLength_ is 0: an edit control otherwise stops at its default of 32,767
// characters. TMemoStrings::Replace reads this limit back from the window.
void TMemo::HandleMade() { SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength_), 0); }

void TMemo::SetReadOnly(bool readOnly) {
  // Kept beside the window's own state so that Style() can give it to the next window.
  readOnly_ = readOnly;
  SendMessageW(Handle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

bool TMemo::ReadOnly() const { return (GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }

void TMemo::SetScrollBars(TScrollStyle bars) {
  if (bars == scrollBars_) return;
  scrollBars_ = bars;
  Rebuild();
}

void TMemo::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Rebuild();
}

void TMemo::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Rebuild();
}

bool TMemo::WordWrap() const { return wordWrap_; }

void TMemo::SetBorderStyle(TBorderStyle border) {
  if (border == border_) return;
  border_ = border;
  Rebuild();
}

void TMemo::SetMaxLength(int length) {
  maxLength_ = length < 0 ? 0 : length;
  // The call is virtual: a derived class's whole HandleMade runs again here, so it must bear being
  // repeated on the same window.
  HandleMade();
}

void TMemo::SetSelStart(int pos) {
  // Equal ends select nothing and just place the caret. EM_SETSEL does not scroll, hence the
  // second message.
  SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(pos), static_cast<LPARAM>(pos));
  SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

int TMemo::SelStart() const {
  DWORD start = 0;
  // The position comes through the pointer because the message's return value has just 16 bits for
  // it.
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TMemo::Command(WORD code) {
  // A multi-line edit control sends no EN_CHANGE for text set as a whole, as TMemoStrings::Clear
  // does; the edits made by Replace do send it.
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

LRESULT TMemo::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_GETDLGCODE) return TWinControl::WndProc(msg, wParam, lParam);
  // A multi-line edit asks for every key, Tab included, and a read-only one
  // then does nothing with it: the focus would stay in the memo for good.
  LRESULT code = TWinControl::WndProc(msg, wParam, lParam) & ~DLGC_WANTTAB;
  // lParam is null when the system asks in general, and points to the key message when it asks
  // about one key.
  const MSG* key = reinterpret_cast<const MSG*>(lParam);
  // For a given key the control can claim the message itself, which would keep Tab despite the
  // cleared DLGC_WANTTAB. VK_TAB and the tab character are both 9, so one test serves both
  // messages.
  if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
    code &= ~DLGC_WANTMESSAGE;
  return code;
}

// ---- TMemoStrings ----
// Without word wrap the edit control's own lines are the text's lines, and
// the line messages answer directly. With word wrap the control counts
// screen lines, so the text is read and cut at CR LF instead. Positions are
// the control's own: UTF-16 units.

int TMemoStrings::TextLength() const { return GetWindowTextLengthW(memo_->Handle()); }

namespace {

// True when the text's last line holds characters but no line end. The
// control's last line (screen line or not) is empty exactly when the text
// is empty or ends with CR LF.
bool EndsOpen(HWND h) {
  // "ab CR LF cd" has two lines, the last starting at 4 with length 2: open. "ab CR LF" also has
  // two, the last with length 0: closed. EM_LINELENGTH takes a character position, not a line
  // number, hence EM_LINEINDEX first.
  LRESULT n = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
  LRESULT start = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1), 0);
  return SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0) > 0;
}
}  // namespace

bool TMemoStrings::LineSpan(int index, Span& span) const {
  HWND h = memo_->Handle();
  if (index < 0) return false;
  if (!memo_->WordWrap()) {
    int n = static_cast<int>(SendMessageW(h, EM_GETLINECOUNT, 0, 0));
    if (index >= n) return false;
    span.start = static_cast<int>(SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0));
    if (span.start < 0) return false;
    span.length = static_cast<int>(SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(span.start), 0));
    span.next = index + 1 < n ? static_cast<int>(SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(index + 1), 0))
                              : TextLength();
    // The empty screen line after a final CR LF is no line of the list.
    return !(index == n - 1 && span.length == 0);
  }
  // Each call reads the whole text and walks from its start, so the cost grows with the text and
  // the index.
  std::wstring t = vcl::WindowWide(h);
  size_t pos = 0;
  for (int line = 0;; ++line) {
    size_t end = t.find(L"\r\n", pos);
    if (line == index) {
      if (end == std::wstring::npos) {
        if (pos >= t.size()) return false;
        span = {static_cast<int>(pos), static_cast<int>(t.size() - pos), static_cast<int>(t.size())};
      } else {
        span = {static_cast<int>(pos), static_cast<int>(end - pos), static_cast<int>(end + 2)};
      }
      return true;
    }
    if (end == std::wstring::npos) return false;
    pos = end + 2;
  }
}

int TMemoStrings::Count() const {
  HWND h = memo_->Handle();
  if (!memo_->WordWrap()) {
    int n = static_cast<int>(SendMessageW(h, EM_GETLINECOUNT, 0, 0));
    if (n <= 0) return 0;  // a control that counts no line, not even an empty one, is not there
    // The empty line after a final CR LF is not counted, in step with LineSpan; an empty memo
    // gives 1 - 1 = 0.
    return EndsOpen(h) ? n : n - 1;
  }
  std::wstring t = vcl::WindowWide(h);
  int n = 0;
  size_t pos = 0;
  for (;;) {
    size_t end = t.find(L"\r\n", pos);
    if (end == std::wstring::npos) break;
    ++n;
    pos = end + 2;
  }
  // Characters after the last CR LF make one more, unended line.
  return pos < t.size() ? n + 1 : n;
}

std::string TMemoStrings::Get(int index) const {
  Span span;
  if (!LineSpan(index, span)) return std::string();
  HWND h = memo_->Handle();
  // EM_GETLINE reads the buffer's size from its first 16-bit unit, so longer lines are cut from
  // the whole text. With word wrap its line numbers are screen lines, and the index would not fit.
  if (!memo_->WordWrap() && span.length < 0xFFFF) {
    std::wstring s(static_cast<size_t>(span.length) + 2, L'\0');
    // For a line of 5 units the buffer has 7 and declares 6. The message adds no ending null, so
    // its return value sets the final size.
    s[0] = static_cast<wchar_t>(span.length + 1);
    int n = static_cast<int>(SendMessageW(h, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0])));
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return kv::TextFromWide(s);
  }
  return kv::TextFromWide(vcl::WindowWide(h).substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length)));
}

bool TMemoStrings::Replace(int from, int to, const std::string& text) {
  HWND h = memo_->Handle();
  size_t limit = static_cast<size_t>(SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
  // Converted before the check, because the limit and the positions count UTF-16 units, not the
  // bytes of the program's string.
  std::wstring wide = kv::WideFromText(text);
  // With 10 units, replacing [2, 5) by 4 units gives 10 - 3 + 4 = 11.
  size_t after = static_cast<size_t>(TextLength() - (to - from)) + wide.size();
  if (after > limit) return false;  // a full memo takes nothing rather than a cut line
  // EM_REPLACESEL works on the selection, so the range is selected first, and the caret ends up
  // behind the new text. FALSE keeps the change out of the control's undo.
  SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
  SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  return true;
}

void TMemoStrings::Put(int index, const std::string& s) {
  Span span;
  // The range stops before the line end, which therefore stays.
  if (LineSpan(index, span)) Replace(span.start, span.start + span.length, s);
}

void TMemoStrings::Insert(int index, const std::string& s) {
  int count = Count();
  if (index < 0 || index > count) return;
  // An empty range at the line's start pushes that line down; the new text brings its own CR LF.
  if (index < count) {
    Span span;
    if (LineSpan(index, span)) Replace(span.start, span.start, s + "\r\n");
    return;
  }
  int end = TextLength();
  // An unended last line is closed first, or the new text would join it: adding "cd" to "ab" gives
  // "ab CR LF cd CR LF". It is one replacement, so the limit takes or refuses it whole.
  Replace(end, end, (EndsOpen(memo_->Handle()) ? "\r\n" : "") + s + "\r\n");
}

void TMemoStrings::Delete(int index) {
  Span span;
  // Removing up to the next line's start takes the line end along, so no empty line is left
  // behind.
  if (LineSpan(index, span)) Replace(span.start, span.next, std::string());
}

void TMemoStrings::Clear() { SetWindowTextW(memo_->Handle(), L""); }

// ---- TComboBox ----

TComboBox::TComboBox(TWinControl* parent) : TWinControl(parent, parent), items_(this) {
  color_ = clWindow;
  CreateHandle("COMBOBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, false);
}

// A drop-down combo box's window height includes its opened list: a height of 21 with 8 items
// gives 21 + 128 + 4 = 153.
int TComboBox::WindowHeight(int height) const { return height + dropDownCount_ * 16 + 4; }

void TComboBox::SetDropDownCount(int items) {
  dropDownCount_ = items < 1 ? 1 : items;
  // The bounds stay the same; setting them again is meant to bring in the new list height from
  // WindowHeight.
  SetBounds(Left(), Top(), Width(), Height());
}

// Gives -1 when no item is selected, as when the user has typed a text of their own.
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

// An index of -1 clears the selection and the edit field. The message sends no CBN_SELCHANGE, so
// OnChange is not raised.
void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void TComboBox::Command(WORD code) {
  // The focus sits in the combo box's inner edit field, so leaving is learned from this
  // notification; FocusLost does nothing in this class.
  if (code == CBN_KILLFOCUS && OnExit) OnExit(this);
  // At CBN_SELCHANGE the edit field still shows the old text, while ItemIndex() is already the new
  // one.
  if ((code == CBN_EDITCHANGE || code == CBN_SELCHANGE) && OnChange) OnChange(this);
}

int TComboStrings::Count() const { return static_cast<int>(SendMessageW(box_->Handle(), CB_GETCOUNT, 0, 0)); }

std::string TComboStrings::Get(int index) const {
  LRESULT n = SendMessageW(box_->Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return std::string();
  // The reported length leaves out the ending null that CB_GETLBTEXT writes; the resize below
  // drops it again.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(box_->Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return kv::TextFromWide(s);
}

// A combo box has no message to change an item, so it is deleted and inserted anew. Deleting the
// selected item empties the edit field, so the text is saved and put back.
void TComboStrings::Put(int index, const std::string& s) {
  if (index < 0 || index >= Count()) return;
  std::string text = box_->Caption();
  SendMessageW(box_->Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(box_->Handle(), CB_INSERTSTRING, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(kv::WideFromText(s).c_str()));
  box_->SetCaption(text);
}

void TComboStrings::Insert(int index, const std::string& s) {
  int count = Count();
  if (index < 0 || index > count) return;
  // -1 means the end of the list.
  WPARAM at = index == count ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(index);
  SendMessageW(box_->Handle(), CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(kv::WideFromText(s).c_str()));
}

// For an index out of range the control reports an error and changes nothing.
void TComboStrings::Delete(int index) { SendMessageW(box_->Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0); }

void TComboStrings::Clear() {
  // Emptying the list empties the edit field too; the text stays.
  std::string text = box_->Caption();
  SendMessageW(box_->Handle(), CB_RESETCONTENT, 0, 0);
  box_->SetCaption(text);
}

int TComboStrings::IndexOf(const std::string& s) const {
  std::wstring wide = kv::WideFromText(s);
  // Starting at -1 searches the whole list from its first item.
  LRESULT i =
      SendMessageW(box_->Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
  return i == CB_ERR ? -1 : static_cast<int>(i);
}

// ---- TLabel ----

TLabel::TLabel(TWinControl* parent) : TWinControl(parent, parent) {
  if (parent) color_ = parent->Color();
  // Without SS_NOTIFY a static control reports no clicks, and Command would never get STN_CLICKED.
  CreateHandle("STATIC", WS_VISIBLE | SS_NOTIFY | SS_LEFTNOWORDWRAP, 0, false);
}

void TLabel::UpdateStyle() {
  // The alignment is a number in the low bits, not separate flags, so the old one must be cleared
  // before another is put in. Centred and right-aligned statics wrap by themselves, so wordWrap_
  // chooses the type for left-aligned text alone.
  LONG style = GetWindowLongW(Handle(), GWL_STYLE) & ~SS_TYPEMASK;
  if (alignment_ == taCenter)
    style |= SS_CENTER;
  else if (alignment_ == taRightJustify)
    style |= SS_RIGHT;
  else
    style |= wordWrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP;
  SetWindowLongW(Handle(), GWL_STYLE, style);
  InvalidateRect(Handle(), nullptr, TRUE);
  // Wrapping changes the space the text needs, so the label is measured again.
  TextChanged();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  TextChanged();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  UpdateStyle();
}

void TLabel::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  UpdateStyle();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TLabel::TextChanged() {
  if (!autoSize_ || !Handle()) return;
  std::wstring text = vcl::WindowWide(Handle());
  // With word wrap the width is fixed and DrawTextW finds the height; otherwise it finds both.
  // Left and top are 0, so right and bottom are the size itself.
  RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
  {
    TWindowDC dc(Handle());
    // Measuring needs the label's font in the device context. Declared after dc, this object is
    // destroyed before it.
    TSelectObject font(dc.Handle(), FontHandle());
    UINT flags = DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE);
    // An empty text is measured as one space, so the label keeps the height of a line.
    DrawTextW(dc.Handle(), text.empty() ? L" " : text.c_str(), -1, &r, flags);
  }
  SetBounds(Left(), Top(), wordWrap_ ? Width() : r.right, r.bottom);
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETCURSOR && hand_) {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */));
    // TRUE ends the handling; passed on, the message would set the class's own pointer again.
    return TRUE;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}

void TLabel::Command(WORD code) {
  if (code == STN_CLICKED) Click();
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent, parent) {
  // WS_CLIPCHILDREN keeps the background fill off the controls inside, and WS_EX_CONTROLPARENT
  // lets Tab reach them.
  CreateHandle("BUTTON", WS_VISIBLE | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT, false);
}

LRESULT TGroupBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    // The frame's own class paints no background: the inside takes the box's colour.
    RECT r;
    GetClientRect(Handle(), &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, background_.Get(color_));
    // Non-zero tells the system that the background is done.
    return 1;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
