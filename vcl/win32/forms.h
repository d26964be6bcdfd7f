// Forms and the application object: top-level windows, modal and modeless showing, the message loop, help and
// exceptions.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "vcl/win32/controls.h"
#include "vcl/win32/menus.h"

enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TFormBorderStyle { bsSizeable, bsDialog, bsSingleBorder };
enum TCloseAction { caNone, caHide };

// A top-level window. It starts hidden; Show or the application's Run (for
// the main form) make it visible. It is the host of the controls made on it.
// When it becomes active, the keyboard focus goes back to the control that
// had it last, else to the first control that Tab stops on.
class TForm : public TWinControl, public TControlHost {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  void SetClientSize(int width, int height);
  // The smallest client area the user can size the form to (0 by 0: no limit).
  void SetMinClientSize(int width, int height);
  void SetPosition(TPosition position);
  void SetBorderStyle(TFormBorderStyle style);
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  int HelpContext() const { return helpContext_; }

  // Shows the form (raising OnShow first) or hides it.
  void SetVisible(bool visible) override;
  // Asks the form to close: the main form ends the program, another form is hidden.
  void Close();

  void SetDefaultButton(TWinControl* button) override { defaultButton_ = button; }
  void SetCancelButton(TWinControl* button) override { cancelButton_ = button; }
  TWinControl* DefaultButton() const { return defaultButton_; }
  // The tooltip window that shows the hints of the form's controls.
  HWND TooltipHandle() override;
  HWND HostHandle() const override { return Handle(); }

  // A scaled form is laid out for 96 pixels per inch and, when it is first
  // shown, scaled to the screen's (ScreenDpi): its client size, smallest
  // size, controls and fonts. A program whose forms are all scaled declares
  // itself aware of the screen's resolution (DeclareDpiAware), so that the
  // system does not stretch its windows once more.
  void SetScaled(bool scaled) { scaled_ = scaled; }
  bool Scaled() const { return scaled_; }
  void ScaleBy(int m, int d) override;
  // The screen's pixels per inch as this process sees it.
  static int ScreenDpi();

  TNotifyEvent OnShow;
  // Raised by Close; the handler may change the action (caNone keeps the form).
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Place();
  void FitClient();
  void MarkFormGone();
  TMainMenu* menu_ = nullptr;
  TPosition position_ = poDesigned;
  TFormBorderStyle border_ = bsSizeable;
  bool placed_ = false;
  bool scaled_ = false;
  bool scaledDone_ = false;
  int helpContext_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  int minClientWidth_ = 0, minClientHeight_ = 0;
  TWinControl* defaultButton_ = nullptr;
  TWinControl* cancelButton_ = nullptr;
  HWND lastFocus_ = nullptr;
  HWND tooltip_ = nullptr;
};

// The help command that shows a topic by its context number (the system's help calls' own value).
constexpr int kHelpContext = HELP_CONTEXT;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Common controls, COM and the application's hidden window.
  void Initialize();
  // Tells the system that the program draws its own forms at the screen's
  // resolution (its scaled forms, TForm::SetScaled): called before they are
  // made. Nothing on a system that knows no such setting.
  static void DeclareDpiAware();
  void SetHelpFile(const std::string& file) { helpFile_ = file; }
  const std::string& HelpFile() const { return helpFile_; }
  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  // The hidden window of the application (owner of dialogs made without a form).
  HWND Handle();

  // Makes a form owned by the application; the first one is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

  // Shows the main form and runs the message loop until the program ends
  // (at once when there is no main form).
  void Run();
  // Sleeps until a message comes, then handles it: the one loop step of Run.
  // A call queued for the main thread (QueueForMainThread)
  // posts a message to the application's window that wakes the loop, and
  // runs when that message is handled, by this loop or by any other (a
  // message box's). False once WM_QUIT came: the program ends, with
  // `*exitCode` its code.
  bool HandleMessage(int* exitCode = nullptr);
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Deletes the forms, the last made first.
  void DestroyForms();

  // The help the user asks for (a form's F1, a menu): OnHelp when it is
  // set, else ShowHelpFile. True when help was shown.
  bool HelpCommand(int command, intptr_t data);
  // The help file's command in the help window: kHelpContext shows the topic
  // of `data`, or of the main form's help context when `data` is 0. True
  // when the help window opened.
  bool ShowHelpFile(int command, intptr_t data);
  // Takes the place of the help window for every help command (the program
  // decides which viewer can show its pages); true when help was shown.
  std::function<bool(int command, intptr_t data)> OnHelp;
  bool HelpContext(int context) { return HelpCommand(kHelpContext, context); }
  // The text of an exception that reached the start-up code, in an error box.
  void ShowException(const char* message);
  // A message box owned by the active form; the caption defaults to the title.
  int MessageBox(const char* text, const char* caption, unsigned flags);

  // One message: dialog keys for the form it belongs to, then dispatch.
  static void Dispatch(MSG& msg);

 private:
  static LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
  static void Wake();
  std::string helpFile_;
  std::string title_;
  HWND handle_ = nullptr;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool oleStarted_ = false;
  HMODULE helpModule_ = nullptr;
};

extern TApplication* Application;
