// Status bar, progress bar and rich edit: each method one message (or a few) to the common control.
#include "vcl/win32/comctrls.h"

#include <commctrl.h>
#include <richedit.h>

#include "vcl/win32/wtext.h"

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent, parent) {
  // The widget layer places it (its alignment): the bar neither moves nor
  // sizes itself when the parent changes size.
  CreateHandle(STATUSCLASSNAMEA, WS_VISIBLE | WS_CLIPCHILDREN | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
               false);
}

void TStatusBar::SetParts(const std::vector<int>& rightEdges) {
  std::vector<int> edges(rightEdges);
  if (edges.empty()) edges.push_back(-1);
  SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

int TStatusBar::PartCount() const { return static_cast<int>(SendMessageW(Handle(), SB_GETPARTS, 0, 0)); }

void TStatusBar::SetPartText(int part, const std::string& text) {
  SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(kv::WideFromText(text).c_str()));
}

std::string TStatusBar::PartText(int part) const {
  LRESULT info = SendMessageW(Handle(), SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
  std::wstring text(LOWORD(info) + 1, L'\0');
  SendMessageW(Handle(), SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(LOWORD(info));
  return kv::TextFromWide(text);
}

RECT TStatusBar::PartRect(int part) const {
  RECT r{};
  SendMessageW(Handle(), SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TStatusBar::Repaint() { UpdateWindow(Handle()); }

LRESULT TStatusBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
  if (msg == WM_SIZE && OnResize) OnResize(this);
  return r;
}

TProgressBar::TProgressBar(TWinControl* parent) : TWinControl(parent, parent) {
  CreateHandle(PROGRESS_CLASSA, WS_VISIBLE | PBS_SMOOTH, 0, false);
  SetMax(100);
}

void TProgressBar::SetMax(int max) { SendMessageW(Handle(), PBM_SETRANGE32, 0, max); }

int TProgressBar::Max() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0)); }

void TProgressBar::SetPosition(int position) { SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }

int TProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

void TProgressBar::Repaint() { UpdateWindow(Handle()); }

// ---- TRichEdit ----

// The rich edit's library, loaded once; it stays.
bool TRichEdit::Rich() {
  static HMODULE library = LoadLibraryW(L"riched20.dll");
  return library != nullptr;
}

namespace {
// Its window class, the Unicode one; without the library, a plain edit control.
const char* RichEditClass() { return TRichEdit::Rich() ? "RichEdit20W" : "EDIT"; }
// The most characters a rich edit holds when the memo sets no limit (its own default is 64 K).
constexpr LPARAM kRichEditMostText = 0x7FFFFFF0;
}  // namespace

// Scroll bars stay as an edit control keeps them, shown even while the text fits.
TRichEdit::TRichEdit(TWinControl* parent)
    : TMemo(parent, RichEditClass(), Rich() ? ES_DISABLENOSCROLL : 0),  // an edit's 0x2000 is ES_NUMBER
      richLines_(this) {
  Rebuild();
}

void TRichEdit::HandleMade() {
  if (!Rich()) {
    TMemo::HandleMade();
    return;
  }
  SendMessageW(Handle(), EM_EXLIMITTEXT, 0, MaxLength() > 0 ? static_cast<LPARAM>(MaxLength()) : kRichEditMostText);
  // Lines as long as they are: a long one scrolls sideways.
  SendMessageW(Handle(), EM_SETTARGETDEVICE, 0, 1);
}

uint32_t TRichEdit::ColorAt(int from) const {
  CHARRANGE keep{};
  SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&keep));
  CHARRANGE one{from, from + 1};
  SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof cf;
  SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&keep));
  if (cf.dwEffects & CFE_AUTOCOLOR) return TRichEditStrings::kPlain;
  return static_cast<uint32_t>(cf.crTextColor);
}

// ---- TRichEditStrings ----
// Character positions count the paragraph mark as one character; the
// control's own lines are the text's lines since it never wraps. A carriage
// return inside a line would be a paragraph mark for the control: it is kept
// as a control character that no text of the program holds, and read back
// as the carriage return it was. Positions are the control's: UTF-16 units.

namespace {
constexpr char kInnerReturn = '\x01';

std::wstring Stored(const std::string& s) {
  std::wstring t = kv::WideFromText(s);
  for (wchar_t& c : t)
    if (c == L'\r') c = static_cast<wchar_t>(kInnerReturn);
  return t;
}
}  // namespace

int TRichEditStrings::TextLength() const {
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200 /* UTF-16 */};
  return static_cast<int>(SendMessageW(edit_->Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

bool TRichEditStrings::LineSpan(int index, Span& span) const {
  HWND h = edit_->Handle();
  if (index < 0) return false;
  int n = static_cast<int>(SendMessageW(h, EM_GETLINECOUNT, 0, 0));
  if (index >= n) return false;
  span.start = static_cast<int>(SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0));
  if (span.start < 0) return false;
  span.length = static_cast<int>(SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(span.start), 0));
  // The empty line after a final paragraph mark is no line of the list.
  return !(index == n - 1 && span.length == 0);
}

bool TRichEditStrings::EndsOpen() const {
  HWND h = edit_->Handle();
  LRESULT n = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
  LRESULT start = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1), 0);
  return SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0) > 0;
}

int TRichEditStrings::Count() const {
  int n = static_cast<int>(SendMessageW(edit_->Handle(), EM_GETLINECOUNT, 0, 0));
  if (n <= 0) return 0;  // a control that counts no line, not even an empty one, is not there
  return EndsOpen() ? n : n - 1;
}

std::wstring TRichEditStrings::LineWide(const Span& span) const {
  if (span.length <= 0) return std::wstring();
  std::wstring s(static_cast<size_t>(span.length) + 1, L'\0');
  TEXTRANGEW range{{span.start, span.start + span.length}, &s[0]};
  int n = static_cast<int>(SendMessageW(edit_->Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

std::string TRichEditStrings::Get(int index) const {
  Span span;
  if (!LineSpan(index, span)) return std::string();
  std::wstring s = LineWide(span);
  for (wchar_t& c : s)
    if (c == static_cast<wchar_t>(kInnerReturn)) c = L'\r';
  return kv::TextFromWide(s);
}

bool TRichEditStrings::Replace(int from, int to, const std::wstring& text) {
  HWND h = edit_->Handle();
  size_t limit = static_cast<size_t>(SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
  size_t after = static_cast<size_t>(TextLength() - (to - from)) + text.size();
  if (after > limit) return false;  // a full memo takes nothing rather than a cut line
  CHARRANGE range{from, to};
  SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR;
  if (color_ == kPlain)
    cf.dwEffects = CFE_AUTOCOLOR;
  else
    cf.crTextColor = static_cast<COLORREF>(color_);
  SendMessageW(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

void TRichEditStrings::Put(int index, const std::string& s) {
  Span span;
  if (!LineSpan(index, span)) return;
  // A line that grows keeps the colours of what it held: only its new end is written.
  std::wstring old = LineWide(span);
  std::wstring now = Stored(s);
  if (now.size() >= old.size() && now.compare(0, old.size(), old) == 0)
    Replace(span.start + span.length, span.start + span.length, now.substr(old.size()));
  else
    Replace(span.start, span.start + span.length, now);
}

void TRichEditStrings::Insert(int index, const std::string& s) {
  int count = Count();
  if (index < 0 || index > count) return;
  if (index < count) {
    Span span;
    if (LineSpan(index, span)) Replace(span.start, span.start, Stored(s) + L"\r");
    return;
  }
  int end = TextLength();
  Replace(end, end, (EndsOpen() ? L"\r" : L"") + Stored(s) + L"\r");
}

void TRichEditStrings::Delete(int index) {
  Span span;
  if (!LineSpan(index, span)) return;
  // The line and its paragraph mark; the last line has none when the text ends open.
  int next = span.start + span.length + 1;
  int length = TextLength();
  Replace(span.start, next > length ? length : next, std::wstring());
}

void TRichEditStrings::Clear() { SetWindowTextW(edit_->Handle(), L""); }
