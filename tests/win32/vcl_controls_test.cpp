// The widget layer's controls on real windows: ownership, combo box search, check box clicks and visibility,
// alignment, menus, Enter and Escape, the one window procedure and its subclassing, the registry accessor.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/registry.h"
#include "shell/filesdrop.h"
#include "texts/app.h"
#include "texts/install.h"
#include "texts/span.h"
#include "vcl/win32/vcl.h"
#include "window_helpers.h"

namespace {

// Handles the messages waiting now as the application's loop does (dialog keys
// for the form a message belongs to, then dispatch), then the calls queued for
// the main thread.
void PumpThroughApplication() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage has already taken WM_QUIT off the queue, so leaving here drops the quit message,
    // and the calls queued for the main thread still run below.
    if (msg.message == WM_QUIT) break;
    TApplication::Dispatch(msg);
  }
  CheckSynchronize(0);
}

// Writes its id to a shared log as it is destroyed, so the log's order is the order of
// destruction. The log is held by reference and must outlive each probe.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::vector<int>& log, int id) : TComponent(owner), log_(log), id_(id) {}
  ~Probe() override { log_.push_back(id_); }

 private:
  std::vector<int>& log_;
  int id_;
};

// Deleting c by hand logs 3 first. Deleting root then logs 0, and its remaining components go from
// the last made: 2, then 1, whose own component logs 11 before root's destruction ends.
TEST(Component, OwnerDeletesOwnedComponentsLastMadeFirst) {
  std::vector<int> log;
  auto* root = new Probe(nullptr, log, 0);
  auto* a = new Probe(root, log, 1);
  new Probe(a, log, 11);
  new Probe(root, log, 2);
  auto* c = new Probe(root, log, 3);
  delete c;  // leaves its owner's list
  EXPECT_EQ(root->ComponentCount(), 2);
  delete root;
  // Each destructor's own body runs before its owned components go.
  EXPECT_EQ(log, (std::vector<int>{3, 0, 2, 1, 11}));
}

TEST(Component, DeletingAFormDestroysTheWindowsOfItsControls) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  auto* button = new TButton(panel);
  // The handles are copied out while the objects live: after the delete only the raw HWND values
  // can still be asked about.
  HWND hf = form->Handle(), hp = panel->Handle(), hb = button->Handle();
  EXPECT_EQ(GetParent(hb), hp);
  EXPECT_EQ(TWinControl::FromHandle(hb), button);
  delete form;
  EXPECT_FALSE(IsWindow(hf));
  EXPECT_FALSE(IsWindow(hp));
  EXPECT_FALSE(IsWindow(hb));
}

// Gives each test a shown form with a 300 by 200 client area. Controls made on the form go with it
// in TearDown, which is why the tests seldom delete what they make.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetClientSize(300, 200);
    form_->Show();
    // Handles the messages raised by showing the form now, so that they do not turn up in the
    // middle of a test.
    PumpMessages();
  }
  void TearDown() override { delete form_; }
  TForm* form_ = nullptr;
};

// IndexOf compares whole strings without regard to case: "d:\\docs" finds item 1, while its prefix
// "d:\\doc" gives -1 although two items begin with it. An empty text matches nothing.
TEST_F(ControlsTest, ComboBoxItemsAndExactSearchIgnoringCase) {
  auto* box = new TComboBox(form_);
  box->SetBounds(8, 8, 193, 21);
  TStrings& items = *box->Items();
  items.Add("c:\\windows\\temp");
  items.Add("D:\\Docs");
  items.Add("d:\\docs\\plus");
  struct Case {
    const char* text;
    int index;
  } cases[] = {{"c:\\windows\\temp", 0}, {"C:\\WINDOWS\\TEMP", 0}, {"d:\\docs", 1},
               {"d:\\doc", -1},          {"d:\\docs\\PLUS", 2},    {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(items.IndexOf(c.text), c.index) << c.text;
  // Moving an item keeps the typed text.
  box->SetCaption("D:\\DOCS");
  // Takes item 1 out and puts it back at 0, so "c:\\windows\\temp" slides down to 1 and the third
  // item stays at 2.
  items.Move(1, 0);
  EXPECT_EQ(items.Get(0), "D:\\Docs");
  EXPECT_EQ(items.Get(1), "c:\\windows\\temp");
  EXPECT_EQ(box->Caption(), "D:\\DOCS");
  // The system's own reset message for a combo box empties the edit field along with the list, so
  // keeping the typed text here is a rule of the widget layer.
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(box->Caption(), "D:\\DOCS");
}

TEST_F(ControlsTest, CheckBoxClickRaisesOnClickAndSwitchesVisibility) {
  auto* check = new TCheckBox(form_);
  check->SetBounds(8, 8, 150, 17);
  auto* shown = new TMemo(form_);
  auto* hidden = new TMemo(form_);
  auto* button = new TButton(form_);
  hidden->Hide();
  int clicks = 0;
  // The state has already changed when the handler runs: on the first click Checked() is true, so
  // the first memo hides, the second appears and the button is disabled.
  check->OnClick = [&](TObject* sender) {
    ++clicks;
    EXPECT_EQ(sender, check);
    shown->SetVisible(!check->Checked());
    hidden->SetVisible(check->Checked());
    button->SetEnabled(!check->Checked());
  };
  EXPECT_FALSE(check->Checked());
  // BM_CLICK acts as a press and release, and SendMessage returns only after the handler has run,
  // so the results can be checked without pumping messages.
  SendMessageA(check->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(check->Checked());
  EXPECT_FALSE(shown->Visible());
  EXPECT_TRUE(hidden->Visible());
  EXPECT_FALSE(button->Enabled());
  SendMessageA(check->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(shown->Visible());
  EXPECT_FALSE(hidden->Visible());
  EXPECT_TRUE(button->Enabled());
  // Set by the program: no click event.
  check->SetChecked(true);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks, 2);
}

// Windows sends a control's notifications to its parent window. For these controls that is the
// group box and not the form, so the group box has to hand them on to the control's object.
TEST_F(ControlsTest, ChildNotificationsReachControlsInsideAGroupBox) {
  auto* group = new TGroupBox(form_);
  group->SetBounds(8, 8, 209, 81);
  auto* button = new TButton(group);
  button->SetBounds(8, 48, 57, 25);
  auto* box = new TComboBox(group);
  box->SetBounds(8, 16, 100, 21);
  auto* edit = new TEdit(form_);
  int clicks = 0, exits = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  box->OnExit = [&](TObject*) { ++exits; };
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  box->SetFocus();
  PumpMessages();
  // Windows of other test programs may take the activation meanwhile, which
  // is a loss of focus too: count from here.
  int before = exits;
  edit->SetFocus();
  PumpMessages();
  // At least one more exit is asked for, not exactly one, because the activation may also be lost
  // between the count and this check.
  EXPECT_GE(exits, before + 1);
}

TEST_F(ControlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  auto* fr = new TRadioButton(form_);
  fr->SetBounds(8, 176, 73, 17);
  auto* en = new TRadioButton(form_);
  en->SetBounds(8, 192, 65, 17);
  fr->SetChecked(true);
  EXPECT_TRUE(fr->Checked());
  en->SetChecked(true);
  EXPECT_FALSE(fr->Checked());
  EXPECT_TRUE(en->Checked());
  int clicks = 0;
  // Set only after the SetChecked calls above, so the count covers the simulated click alone. At
  // that point fr is unchecked, and the click has to switch en off as well.
  fr->OnClick = [&](TObject*) { ++clicks; };
  SendMessageA(fr->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(fr->Checked());
  EXPECT_FALSE(en->Checked());
}

TEST_F(ControlsTest, AlignedControlsShareTheClientArea) {
  form_->SetClientSize(527, 307);
  auto* top = new TPanel(form_);
  // Only the height of 153 matters here: alTop replaces the width of 10 by the form's client
  // width, 527.
  top->SetBounds(0, 0, 10, 153);
  top->SetAlign(alTop);
  top->SetBevelOuter(bvNone);
  auto* rest = new TMemo(form_);
  // Takes what the top panel leaves: it starts at 153 and is 307 - 153 = 154 high.
  rest->SetAlign(alClient);
  auto* left = new TPanel(top);
  // Aligned within the top panel and not the form: it keeps its width of 144, and its height of 10
  // becomes the panel's 153.
  left->SetBounds(0, 0, 144, 10);
  left->SetAlign(alLeft);
  PumpMessages();
  EXPECT_EQ(top->Width(), 527);
  EXPECT_EQ(top->Height(), 153);
  EXPECT_EQ(rest->Top(), 153);
  EXPECT_EQ(rest->Height(), 307 - 153);
  EXPECT_EQ(rest->Width(), 527);
  EXPECT_EQ(left->Width(), 144);
  EXPECT_EQ(left->Height(), 153);
  // The form grows: the aligned controls follow.
  form_->SetClientSize(600, 400);
  PumpMessages();
  EXPECT_EQ(rest->Width(), 600);
  EXPECT_EQ(rest->Height(), 400 - 153);
}

TEST_F(ControlsTest, FormClientSizeWithAMenuAndCentring) {
  auto* menu = new TMainMenu(form_);
  TMenuItem* help = menu->Add(texts::kAppMenuHelp);
  TMenuItem* index = help->Add(texts::kAppMenuHelpIndex);
  form_->SetMenu(menu);
  // Set once the menu is in place. The menu bar lies outside the client area, so the window must
  // be taller by the bar for the client height to come out at 307.
  form_->SetClientSize(527, 307);
  form_->SetPosition(poDesktopCenter);
  EXPECT_EQ(form_->ClientWidth(), 527);
  EXPECT_EQ(form_->ClientHeight(), 307);
  RECT r;
  GetWindowRect(form_->Handle(), &r);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The integer divisions drop half pixels, for the window's centre and for the screen's, hence
  // the tolerance of 1.
  EXPECT_NEAR(cx, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR(cy, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  int chosen = 0;
  index->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, index);
    ++chosen;
  };
  // The same message a user's choice produces: the item's command id in the low word, and zero in
  // the high word and in lParam to mark it as coming from a menu.
  SendMessageA(form_->Handle(), WM_COMMAND, MAKEWPARAM(index->Command(), 0), 0);
  EXPECT_EQ(chosen, 1);
  char text[64] = "";
  GetMenuStringA(GetMenu(form_->Handle()), 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, texts::kAppMenuHelp);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
  // The buttons on the form itself, and on a panel on it: the form is told either way.
  for (bool onPanel : {false, true}) {
    SCOPED_TRACE(onPanel ? "on a panel" : "on the form");
    TWinControl* parent = form_;
    if (onPanel) {
      auto* panel = new TPanel(form_);
      panel->SetBounds(0, 100, 300, 100);
      parent = panel;
    }
    // The buttons of the first pass stay on the form during the second, so each pass has to clear
    // its default and cancel flags at the end. Otherwise a key could reach an old button whose
    // handler refers to counters that are gone.
    auto* ok = new TButton(parent);
    ok->SetBounds(10, 10, 75, 25);
    ok->SetDefault(true);
    auto* cancel = new TButton(parent);
    cancel->SetBounds(100, 10, 75, 25);
    cancel->SetCancel(true);
    auto* edit = new TEdit(parent);
    edit->SetBounds(10, 50, 100, 21);
    EXPECT_EQ(form_->DefaultButton(), ok);
    int oks = 0, cancels = 0;
    ok->OnClick = [&](TObject*) { ++oks; };
    cancel->OnClick = [&](TObject*) { ++cancels; };
    edit->SetFocus();
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
      // The key is addressed to the edit, which has the focus, not to a button. It has to go
      // through Dispatch, where the form gets its chance at dialog keys; sent straight to the
      // edit's window it would bypass that step. The 1 is the repeat count.
      MSG msg{edit->Handle(), WM_KEYDOWN, key, 1, 0, {0, 0}};
      TApplication::Dispatch(msg);
      PumpMessages();
    }
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 1);
    ok->SetDefault(false);
    EXPECT_EQ(form_->DefaultButton(), nullptr);
    cancel->SetCancel(false);
  }
}

TEST(FormFocus, AnActivatedFormGivesTheFocusToAControl) {
  auto* dialog = new TForm(nullptr);
  auto* memo = new TMemo(dialog);
  // Made first but not a tab stop, so the form must pass over it and give the focus to the edit.
  memo->SetTabStop(false);
  auto* edit = new TEdit(dialog);
  edit->SetBounds(10, 10, 100, 21);
  auto* ok = new TButton(dialog);
  ok->SetBounds(10, 40, 75, 25);
  dialog->Show();
  PumpMessages();
  // Windows may refuse to bring a program's window to the front, and then no focus is given.
  // GTEST_SKIP returns from the test, so the form is deleted before it.
  if (GetForegroundWindow() != dialog->Handle()) {
    delete dialog;
    GTEST_SKIP() << "another program's window holds the activation";
  }
  EXPECT_EQ(GetFocus(), edit->Handle());  // the first the Tab key stops on
  ok->SetFocus();
  // Takes the activation away from the dialog while its button has the focus, so that showing the
  // dialog again has a focus to restore.
  auto* other = new TForm(nullptr);
  other->Show();
  PumpMessages();
  dialog->Show();
  PumpMessages();
  if (GetForegroundWindow() == dialog->Handle()) {
    EXPECT_EQ(GetFocus(), ok->Handle());  // back where it was
  }
  delete other;
  delete dialog;
}

TEST_F(ControlsTest, SpeedButtonShowsItsGlyphAndClicks) {
  auto* button = new TSpeedButton(form_);
  button->SetBounds(425, 20, 23, 22);
  HDC screen = GetDC(nullptr);
  HBITMAP glyph = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  button->SetGlyph(glyph);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(button->Handle(), BM_GETIMAGE, IMAGE_BITMAP, 0)), glyph);
  EXPECT_TRUE(GetWindowLongA(button->Handle(), GWL_STYLE) & BS_BITMAP);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  // Tab reaches it, and it takes the focus, as any button does.
  EXPECT_TRUE(GetWindowLongA(button->Handle(), GWL_STYLE) & WS_TABSTOP);
  auto* before = new TEdit(form_);
  before->SetFocus();
  // The edit was made after the button, so it comes later in the tab order. The search for the
  // next stop runs past the end and wraps round to the button.
  EXPECT_EQ(GetNextDlgTabItem(form_->Handle(), before->Handle(), FALSE), button->Handle());
  button->SetFocus();
  EXPECT_TRUE(button->Focused());
  button->Hide();
  EXPECT_FALSE(button->Visible());
}

TEST_F(ControlsTest, LabelTakesTheSizeOfItsText) {
  auto* label = new TLabel(form_);
  // Starts with no size at all, so the width and height checked below can only come from the
  // caption.
  label->SetBounds(8, 8, 0, 0);
  label->SetCaption(texts::kInstallFolderLabelFr);
  int w1 = label->Width();
  EXPECT_GT(w1, 40);
  EXPECT_GT(label->Height(), 8);
  label->SetCaption(texts::kInstallMenuLabel);
  EXPECT_LT(label->Width(), w1);
  EXPECT_EQ(label->Caption(), texts::kInstallMenuLabel);
}

// A form scaled for the screen's resolution: a label that takes the size of
// its text is as wide as its text in the scaled font, not its old width
// scaled again (which ran under the control beside it).
TEST_F(ControlsTest, AScaledLabelIsAsWideAsItsTextInTheScaledFont) {
  auto* label = new TLabel(form_);
  label->SetFont("MS Sans Serif", 11);
  label->SetBounds(152, 130, 124, 17);
  label->SetCaption(texts::kAppRecoveryLabel);
  // Scales by 3/2: left 152 becomes 228 and top 130 becomes 195. The width of 124 would become 186
  // by the same rule, but the text in the new font decides it instead.
  form_->ScaleBy(3, 2);
  // Made after the scaling, in the scaled font.
  auto* reference = new TLabel(form_);
  // 11 * 3 / 2 is 16.5, which MulDiv rounds to 17. The reference must use this same rounding, or
  // the two widths could differ.
  reference->SetFont("MS Sans Serif", MulDiv(11, 3, 2));
  reference->SetBounds(0, 0, 0, 0);
  reference->SetCaption(texts::kAppRecoveryLabel);
  EXPECT_EQ(label->Left(), 228);
  EXPECT_EQ(label->Top(), 195);
  EXPECT_EQ(label->Width(), reference->Width());
  EXPECT_EQ(label->Height(), reference->Height());
}

TEST_F(ControlsTest, HintsGoToTheFormsTooltip) {
  // A control on the form, and one on a panel on it: both hints are the form's tools.
  auto* memo = new TMemo(form_);
  auto* panel = new TPanel(form_);
  auto* edit = new TEdit(panel);
  memo->SetHint(texts::kAppOutputHint);
  edit->SetHint(texts::kReadFolderCaption);
  HWND tip = form_->TooltipHandle();
  ASSERT_TRUE(tip);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  struct Case {
    TWinControl* control;
    const char* hint;
  } cases[] = {{memo, texts::kAppOutputHint}, {edit, texts::kReadFolderCaption}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    char text[128] = "";
    TOOLINFOA ti{};
    // The size of the structure without its last, later field. Older versions of the common
    // controls reject a request that carries the full size.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = form_->Handle();
    // A tool is identified by the pair of the form's window and the control's window. The form is
    // the first half for the edit too, although its parent is the panel.
    ti.uId = reinterpret_cast<UINT_PTR>(c.control->Handle());
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, c.hint);
  }
  delete memo;
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The edit goes with the panel that owns it, and its tool has to leave the tooltip too, which
  // brings the count from 1 to 0.
  delete panel;
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  // The form has no hint of its own.
  form_->SetHint("fen\352tre");
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// The hinted edit sits two levels below the form, so the edit, its tool and the tooltip window all
// have to go in the course of one delete.
TEST(FormHints, AFormGoesWithItsHintedControls) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  auto* edit = new TEdit(panel);
  edit->SetHint(texts::kReadFolderCaption);
  HWND tip = form->TooltipHandle();
  ASSERT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  HWND window = form->Handle();
  delete form;
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(tip));
}

// A window class the widget layer does not own, to see what a control's subclass passes on.
LRESULT CALLBACK Original(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // An answer that DefWindowProc would not give, so a caller can tell that the message got as far
  // as this procedure: 4 and 5 give 4 * 3 + 5 = 17.
  if (msg == WM_APP + 1) return static_cast<LRESULT>(w * 3 + static_cast<WPARAM>(l));
  return DefWindowProcA(h, msg, w, l);
}

const char* ForeignClass() {
  // A class name can be registered only once in a process, and several tests ask for it. The flag
  // is set only on success, so a failed registration is tried again at the next call.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Original;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KelvaneForeignProbe";
    registered = RegisterClassA(&wc) != 0;
  }
  return "KelvaneForeignProbe";
}

// A control over a window of that class: it answers WM_APP + 2 and WM_APP + 3 itself.
class ForeignControl : public TWinControl {
 public:
  ForeignControl(TWinControl* parent, int id, std::vector<UINT>& seen)
      : TWinControl(parent, parent), id_(id), seen_(seen) {
    // Called in the body, once id_ and seen_ are set, because WndProc uses them and messages
    // already arrive while a window is being created.
    CreateHandle(ForeignClass(), WS_VISIBLE, 0, false);
  }

 protected:
  // WM_APP + 1 is noted and passed on, to end in the foreign class's procedure. WM_APP + 2 is
  // noted and answered here. WM_APP + 3 is answered with the object's id plus wParam, which shows
  // which object a window leads to.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_APP + 1 || msg == WM_APP + 2) seen_.push_back(msg);
    if (msg == WM_APP + 2) return 77;
    if (msg == WM_APP + 3) return id_ + static_cast<LRESULT>(wParam);
    return TWinControl::WndProc(msg, wParam, lParam);
  }

 private:
  int id_;
  std::vector<UINT>& seen_;
};

TEST_F(ControlsTest, AForeignWindowReachesItsObjectAndItsOwnProcedure) {
  std::vector<UINT> seen;
  auto* probe = new ForeignControl(form_, 0, seen);
  ASSERT_TRUE(probe->Handle());
  EXPECT_EQ(TWinControl::FromHandle(probe->Handle()), probe);
  // The 17 comes from the foreign class's procedure, and the entry in the list from the object:
  // the message has passed through both.
  EXPECT_EQ(SendMessageA(probe->Handle(), WM_APP + 1, 4, 5), 17);
  EXPECT_EQ(SendMessageA(probe->Handle(), WM_APP + 2, 0, 0), 77);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  // Many at once: each window reaches its own object.
  std::vector<ForeignControl*> many;
  for (int i = 0; i < 300; ++i) many.push_back(new ForeignControl(form_, i, seen));
  // Object 250 answers 250 + 1000. A window tied to the wrong object would give another sum.
  EXPECT_EQ(SendMessageA(many[250]->Handle(), WM_APP + 3, 1000, 0), 1250);
  EXPECT_EQ(SendMessageA(many[7]->Handle(), WM_APP + 3, 1000, 0), 1007);
  for (ForeignControl* c : many) delete c;
  // The first control has id 0 and so answers 1000: removing 300 neighbours has left its own link
  // intact.
  EXPECT_EQ(SendMessageA(probe->Handle(), WM_APP + 3, 1000, 0), 1000);
  delete probe;
}

TEST_F(ControlsTest, AWindowDestroyedBehindItsControlsBackIsLetGo) {
  std::vector<UINT> seen;
  struct Case {
    const char* what;
    TWinControl* control;
  } cases[] = {
      {"foreign class", new ForeignControl(form_, 0, seen)},
      {"system class", new TEdit(form_)},
      {"own class", new TPanel(form_)},
  };
  for (const Case& c : cases) {
    HWND h = c.control->Handle();
    ASSERT_TRUE(h) << c.what;
    // Goes round the control, so the object can learn of the loss only through the messages its
    // window receives while being destroyed.
    DestroyWindow(h);
    EXPECT_EQ(c.control->Handle(), nullptr) << c.what;
    // Windows may give the same handle value to a later window, so an entry left behind could lead
    // that window to the wrong object.
    EXPECT_EQ(TWinControl::FromHandle(h), nullptr) << c.what;
    delete c.control;  // no window left to destroy
  }
  EXPECT_TRUE(seen.empty());
}

// What a handler throws stops at the window procedure: the error box of
// start-up shows its text, and the window goes on taking messages.
TEST_F(ControlsTest, AnExceptionInAHandlerShowsTheErrorBoxAndTheWindowGoesOn) {
  std::vector<kv::MessageBoxCall> boxes;
  // Takes the place of the real box: it records the call and answers OK at once, so that no modal
  // box waits for a user.
  kv::SetMessageBoxHook([&](const kv::MessageBoxCall& c) {
    boxes.push_back(c);
    return kv::kIdOk;
  });
  Application->Initialize();
  Application->SetTitle(texts::kAppTitle);
  auto* button = new TButton(form_);
  button->SetBounds(8, 8, 80, 25);
  auto* menu = new TMainMenu(form_);
  TMenuItem* item = menu->Add("&Fichier")->Add("&Lire");
  form_->SetMenu(menu);
  auto* panel = new TPanel(form_);
  panel->SetBounds(100, 8, 80, 80);
  auto* drop = new TFilesDrop(form_);
  drop->SetParentControl(panel);
  int calls = 0;
  std::string thrown;
  // One handler serves all four routes, and `thrown` picks its behaviour: an exception with a
  // text, a plain int that carries none, or, when empty, a normal return.
  auto handler = [&](TObject*) {
    ++calls;
    if (thrown == "std") throw std::runtime_error("disquette introuvable");
    if (thrown == "other") throw 42;
  };
  button->OnClick = handler;
  item->OnClick = handler;
  drop->OnDrop = handler;
  struct Case {
    const char* what;
    std::function<void()> send;  // posts the message that runs the handler
  } cases[] = {
      {"button click", [&] { PostMessageA(button->Handle(), BM_CLICK, 0, 0); }},
      {"menu item", [&] { PostMessageA(form_->Handle(), WM_COMMAND, static_cast<WPARAM>(item->Command()), 0); }},
      {"drop",
       [&] {
         PostMessageA(panel->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"C:\\a.txt"}, POINT{5, 5})), 0);
       }},
      {"queued call", [&] { QueueForMainThread([&] { handler(nullptr); }); }},
  };
  struct Throw {
    const char* kind;
    // The text the box must show: the exception's own message where there is one, the general text
    // for anything else thrown.
    const char* box;
  } throws[] = {{"std", "disquette introuvable"}, {"other", texts::kAppUnexpectedError}};
  for (const Case& c : cases) {
    for (const Throw& t : throws) {
      SCOPED_TRACE(std::string(c.what) + ", " + t.kind);
      boxes.clear();
      calls = 0;
      thrown = t.kind;
      c.send();
      // Through the loop: the message goes by DispatchMessage, as a user's does.
      PumpThroughApplication();
      EXPECT_EQ(calls, 1);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, t.box);
      EXPECT_EQ(boxes[0].caption, texts::kAppTitle);
      EXPECT_EQ(boxes[0].icon, static_cast<unsigned>(kv::kMbIconError));
      EXPECT_EQ(boxes[0].buttons, static_cast<unsigned>(kv::kMbOk));
      // The same way again, without a throw: the handler runs and no box comes.
      thrown.clear();
      c.send();
      PumpThroughApplication();
      // One call from the throwing pass and one from this pass. The box count stays at 1 because
      // it is not cleared in between.
      EXPECT_EQ(calls, 2);
      EXPECT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(IsWindow(form_->Handle()));
      EXPECT_FALSE(Application->Terminated());
    }
  }
  // The hook writes to a list local to this test, so it must not stay set once the test is over.
  kv::SetMessageBoxHook(nullptr);
}

TEST_F(ControlsTest, ARebuiltMemoLeavesItsOldWindowAlone) {
  auto* memo = new TMemo(form_);
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  HWND old = memo->Handle();
  memo->SetWordWrap(false);  // a new window in place of the old one
  ASSERT_NE(memo->Handle(), old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(TWinControl::FromHandle(memo->Handle()), memo);
  memo->Lines()->Add("abc");  // the control's own change notice reaches the object once
  // Counted from before the rebuild, so a single change also means that moving to the new window
  // raised none.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(memo->Caption(), "abc\r\n");
  delete memo;
}

// Every committed region of the process whose pages may be both written and run.
std::vector<std::string> WritableExecutableRegions() {
  std::vector<std::string> found;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  auto* p = static_cast<char*>(si.lpMinimumApplicationAddress);
  auto* end = static_cast<char*>(si.lpMaximumApplicationAddress);
  while (p < end) {
    MEMORY_BASIC_INFORMATION mbi{};
    // A short or failed answer ends the walk, as there is then no region size to step by.
    if (VirtualQuery(p, &mbi, sizeof mbi) != sizeof mbi) break;
    const DWORD rwx = PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // Tested as bits and not for equality, since modifiers such as PAGE_GUARD can be combined with
    // the protection value.
    if (mbi.State == MEM_COMMIT && (mbi.Protect & rwx)) {
      char module[MAX_PATH] = "";
      // For a loaded module the allocation base is also its module handle. For other memory the
      // call fails and the name stays empty in the report.
      GetModuleFileNameA(static_cast<HMODULE>(mbi.AllocationBase), module, sizeof module);
      char line[MAX_PATH + 64];
      std::snprintf(line, sizeof line, "%p+%lx %lx %s", mbi.BaseAddress, static_cast<unsigned long>(mbi.RegionSize),
                    static_cast<unsigned long>(mbi.Protect), module);
      found.push_back(line);
    }
    // Steps from the region's own base by its size, so each turn moves on to the next region,
    // whatever its state.
    p = static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return found;
}

TEST_F(ControlsTest, NoPageOfTheProcessIsWritableAndExecutable) {
  // Every kind of control and a drop receiver, shown and sent messages.
  auto* panel = new TPanel(form_);
  new TButton(panel);
  new TCheckBox(panel);
  new TRadioButton(panel);
  new TEdit(panel);
  auto* memo = new TMemo(panel);
  // Rebuilds the memo's window, so attaching a second window to an existing object is covered as
  // well.
  memo->SetWordWrap(false);
  new TComboBox(panel);
  auto* label = new TLabel(panel);
  label->SetCaption("texte");
  new TGroupBox(panel);
  new TImage(panel);
  new TSpeedButton(panel);
  std::vector<UINT> seen;
  new ForeignControl(panel, 1, seen);
  auto* drop = new TFilesDrop(form_);
  drop->SetParentControl(panel);
  SendMessageA(panel->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"C:\\un"}, POINT{1, 1})), 0);
  EXPECT_EQ(drop->FileCount(), 1);
  PumpMessages();
  // Taken last, when the windows exist and have handled messages. Layers that tie a window to its
  // object by code written at run time often need such pages, and they would be found here.
  std::vector<std::string> regions = WritableExecutableRegions();
  EXPECT_TRUE(regions.empty()) << ::testing::PrintToString(regions);
}

TEST(Registry, TypedValuesUnderTheCurrentUser) {
  const char* path = "Software\\varnix\\KelvaneTest\\Accessor";
  // Clears what an interrupted run may have left; otherwise the first OpenKey, which expects a
  // missing key, would succeed.
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, "Software\\varnix\\KelvaneTest");
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), kv::RegRoot::kCurrentUser);
  // The second argument decides whether a missing key is created: with false the call fails, with
  // true it makes the key.
  EXPECT_FALSE(reg.OpenKey(path, false));
  ASSERT_TRUE(reg.OpenKey(path, true));
  EXPECT_EQ(reg.GetDataType("n"), rdUnknown);
  EXPECT_TRUE(reg.WriteInteger("n", 12));
  EXPECT_TRUE(reg.WriteString("s", "c:\\donn\351es"));
  EXPECT_EQ(reg.GetDataType("n"), rdInteger);
  EXPECT_EQ(reg.GetDataType("s"), rdString);
  bool ok = true;
  // The value exists but holds a string, so the read gives the default of -1 and sets ok to false.
  // The flag starts as true so that the change is seen to come from the read.
  EXPECT_EQ(reg.ReadInteger("s", -1, &ok), -1);
  EXPECT_FALSE(ok);
  reg.CloseKey();
  EXPECT_FALSE(reg.HasKey());
  // Opens without creating this time, so success shows that the key outlived CloseKey, and the
  // reads below take the values from the registry again.
  ASSERT_TRUE(reg.OpenKey(path, false));
  EXPECT_EQ(reg.ReadInteger("n"), 12);
  EXPECT_EQ(reg.ReadString("s"), "c:\\donn\351es");
  reg.CloseKey();
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, "Software\\varnix\\KelvaneTest");
}

}  // namespace
