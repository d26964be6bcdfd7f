// The main window: its controls, the destination history, the mode switch and the handlers that start the floppy work.
#include "app/kelvanedial.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdio>

#include "app/helppages.h"
#include "app/imagechoice.h"
#include "app/instance.h"
#include "console/console.h"
#include "console/progress.h"
#include "history/history.h"
#include "platform/file.h"
#include "platform/text.h"
#include "res/resource.h"
#include "span/dispatch.h"
#include "span/options.h"
#include "span/recovery_span.h"
#include "span/verify.h"
#include "span/workarchive.h"
#include "texts/app.h"
#include "texts/span.h"
#include "version/about.h"

using namespace console;
using namespace span;

TKelvaneForm* KelvaneForm = nullptr;

namespace {
const char* const kDropLines[] = {texts::kAppDropLine1, texts::kAppDropLine2, texts::kAppDropLine3,
                                  texts::kAppDropLine4, texts::kAppDropLine5};
const char* const kReplaceLines[] = {texts::kAppReplaceLine1, texts::kAppReplaceLine2, texts::kAppReplaceLine3,
                                     texts::kAppReplaceLine4, texts::kAppReplaceLine5};
const char kDefaultFolder[] = "c:\\windows\\temp";
// The registry value (beside the history) of "Relire chaque disquette après l'écriture": 1 ticked, 0 not.
const char kReadBackName[] = "RelireDisquettes";
// The registry value (beside the history) of the recovery floppies per set: 0 to 3.
const char kRecoveryName[] = "DisquettesSecours";
// The status bar below Sortie.
constexpr int kStatusBarHeight = 20;
// Posted to the form: files handed over by another run wait to be run.
constexpr UINT kRunHandedOver = WM_APP + 0x2A0;
}  // namespace

TKelvaneForm::TKelvaneForm(TComponent* Owner) : TForm(Owner) {
  // The form as designed. Menus, buttons and the check box carry mnemonics
  // (Alt+D, Alt+A, Alt+P, Alt+L, Alt+R): the window can be used without a mouse.
  SetCaption(texts::kAppCaption);
  SetFont("MS Sans Serif", 13);
  SetHelpContext(105);
  MainMenu1 = new TMainMenu(this);
  Disquettes1 = MainMenu1->Add(texts::kAppMenuFloppies);
  VerifierSerie = Disquettes1->Add(texts::kAppMenuVerifySet);
  VerifierOrigine = Disquettes1->Add(texts::kAppMenuVerifyWithOriginal);
  RelireDisquettes = Disquettes1->Add(texts::kAppMenuReadBack);
  Reconstruire = Disquettes1->Add(texts::kAppMenuRebuild);
  Help1 = MainMenu1->Add(texts::kAppMenuHelp);
  AideIndex = Help1->Add(texts::kAppMenuHelpIndex);
  AideAPropos = Help1->Add(texts::kAppMenuAbout);
  SetMenu(MainMenu1);
  SetClientSize(527, 307);
  // Never so small that the band's controls are cut: the band whole, with
  // its group box and check box, and a few lines of Sortie.
  SetMinClientSize(369, 210 + kStatusBarHeight);
  SetPosition(poDesktopCenter);
  // Laid out for 96 pixels per inch, scaled to the screen when first shown.
  SetScaled(true);

  VoletSup = new TPanel(this);
  VoletSup->SetBounds(0, 0, 527, 153);
  VoletSup->SetAlign(alTop);

  Sortie = new TRichEdit(this);
  Sortie->SetReadOnly(true);
  Sortie->SetWordWrap(false);
  Sortie->SetScrollBars(ssBoth);
  Sortie->SetHint(texts::kAppOutputHint);
  Sortie->SetAlign(alClient);

  VoletKelvane = new TPanel(VoletSup);
  VoletKelvane->SetBounds(0, 0, 144, 153);
  VoletKelvane->SetAlign(alLeft);

  ImageKelvane = new TImage(VoletKelvane);
  ImageKelvane->SetStretch(true);
  ImageKelvane->SetAlign(alClient);
  if (ImageKelvane->Picture().LoadFromResourceId(GetModuleHandleA(nullptr), KV_IDB_KELVANE))
    ImageKelvane->PictureChanged();

  MemoKelvane = new TMemo(VoletKelvane);
  MemoKelvane->SetBounds(16, 0, 113, 89);
  MemoKelvane->SetAlignment(taCenter);
  MemoKelvane->SetReadOnly(true);
  MemoKelvane->SetFontColor(clWindowText);
  for (const char* line : kDropLines) MemoKelvane->Lines()->Add(line);
  MemoKelvane->SetHint(texts::kAppDropHint);
  MemoKelvane->SetTabStop(false);

  EmplacementBox = new TGroupBox(VoletSup);
  EmplacementBox->SetFont("MS Sans Serif", 11);
  EmplacementBox->SetBounds(152, 8, 209, 81);
  EmplacementBox->SetCaption(texts::kReadFolderCaption);

  ButtonParcourir = new TButton(EmplacementBox);
  ButtonParcourir->SetBounds(8, 48, 57, 25);
  ButtonParcourir->SetCaption(texts::kAppBrowseButton);

  Emplacement = new TComboBox(EmplacementBox);
  Emplacement->SetBounds(8, 16, 193, 21);
  Emplacement->SetCaption(kDefaultFolder);
  Emplacement->Items()->Add(kDefaultFolder);

  LireKelvane = new TButton(EmplacementBox);
  LireKelvane->SetBounds(72, 48, 105, 25);
  LireKelvane->SetCaption(texts::kAppReadButton);

  MemoRemplacement = new TMemo(VoletKelvane);
  MemoRemplacement->SetBounds(16, 0, 113, 89);
  MemoRemplacement->SetAlignment(taCenter);
  MemoRemplacement->SetReadOnly(true);
  MemoRemplacement->SetFontColor(clRed);
  for (const char* line : kReplaceLines) MemoRemplacement->Lines()->Add(line);
  MemoRemplacement->SetHint(texts::kAppDropHint);
  MemoRemplacement->SetTabStop(false);
  MemoRemplacement->Hide();

  ModeRemplacement = new TCheckBox(VoletSup);
  ModeRemplacement->SetFont("MS Sans Serif", 11);
  ModeRemplacement->SetBounds(152, 104, 209, 17);
  ModeRemplacement->SetCaption(texts::kAppReplaceCheck);
  ModeRemplacement->SetChecked(false);

  // Below Sortie, the step under way and its progress bar.
  BarreEtat = new TStatusBar(this);
  BarreEtat->SetBounds(0, 307 - kStatusBarHeight, 527, kStatusBarHeight);
  BarreEtat->SetAlign(alBottom);
  Progression = new TProgressBar(BarreEtat);

  // The picture lies behind both memos, the replacement memo behind the other.
  MemoRemplacement->SendToBack();
  ImageKelvane->SendToBack();
  MemoKelvane->BringToFront();

  OnShow = [this](TObject* s) { FormShow(s); };
  ButtonParcourir->OnClick = [this](TObject* s) { ButtonParcourirClick(s); };
  Emplacement->OnExit = [this](TObject* s) { EmplacementExit(s); };
  LireKelvane->OnClick = [this](TObject* s) { LireKelvaneClick(s); };
  ModeRemplacement->OnClick = [this](TObject* s) { ModeRemplacementClick(s); };
  AideIndex->OnClick = [this](TObject* s) { AideIndexClick(s); };
  AideAPropos->OnClick = [this](TObject* s) { AideAProposClick(s); };
  VerifierSerie->OnClick = [this](TObject* s) { VerifierSerieClick(s); };
  VerifierOrigine->OnClick = [this](TObject* s) { VerifierOrigineClick(s); };
  RelireDisquettes->OnClick = [this](TObject* s) { RelireDisquettesClick(s); };

  registry_ = std::make_unique<TRegistry>();
  ConsoleOut.Bind(Sortie->Lines(), [lines = Sortie->RichLines()](uint32_t color) { lines->SetTextColor(color); });
  statusProgress_ = std::make_unique<TStatusProgress>(BarreEtat, Progression);
  BarreEtat->OnResize = [this](TObject*) { statusProgress_->Place(); };
  ProgressOut.Bind(statusProgress_.get());
  // Help for the menu and for F1 in every form: a help window without an
  // HTML engine would show blank pages, the same pages then open in the
  // system's browser.
  Application->OnHelp = [this](int command, intptr_t data) {
    HWND owner = Handle();
    return command == kHelpContext ? ShowHelp(owner, static_cast<int>(data)) : Application->ShowHelpFile(command, data);
  };
  filesDrop_ = new TFilesDrop(this);
  // The folders used before, the last one first and shown; the form's own
  // folder stays offered after them.
  TStringList stored;
  history::Load(*registry_, stored);
  if (stored.Count() > 0) {
    TStrings& items = *Emplacement->Items();
    items.Clear();
    for (int i = 0; i < stored.Count(); ++i) items.Add(stored.Get(i));
    if (history::Find(items, kDefaultFolder) < 0) items.Add(kDefaultFolder);
    Emplacement->SetCaption(stored.Get(0));
  }
  // The read-back after each floppy: on unless the user unticked it.
  bool readBack = true;
  if (registry_->OpenKey(history::kKey, true)) {
    if (registry_->GetDataType(kReadBackName) == rdInteger) readBack = registry_->ReadInteger(kReadBackName) != 0;
    registry_->CloseKey();
  }
  ShowReadBack(readBack);
  // Drive A: or a folder of floppy images, as the "Disquettes" menu chose it.
  imagechoice::Install(this, Disquettes1, *registry_);
  workArchive_ = WorkArchivePath();

  // Recovery floppies, below the mode check box where the band had room:
  // no other control moves. The choice is kept beside the history.
  SecoursLabel = new TLabel(VoletSup);
  SecoursLabel->SetFont("MS Sans Serif", 11);
  SecoursLabel->SetBounds(152, 130, 124, 17);
  SecoursLabel->SetCaption(texts::kAppRecoveryLabel);
  Secours = new TComboBox(VoletSup);
  Secours->SetFont("MS Sans Serif", 11);
  Secours->SetBounds(280, 126, 81, 21);
  for (const char* count : {"0", "1", "2", "3"}) Secours->Items()->Add(count);
  Secours->SetHint(texts::kAppRecoveryHint);
  int recovery = 0;
  if (registry_->OpenKey(history::kKey, true)) {
    if (registry_->GetDataType(kRecoveryName) == rdInteger) recovery = registry_->ReadInteger(kRecoveryName);
    registry_->CloseKey();
  }
  SetRecoveryFloppies(recovery);
  Secours->SetItemIndex(RecoveryFloppies());
  auto keepRecovery = [this](bool fromText) {
    int chosen = Secours->ItemIndex();
    std::string text = Secours->Caption();
    if (fromText) chosen = text.size() == 1 && text[0] >= '0' && text[0] <= '3' ? text[0] - '0' : -1;
    if (chosen < 0) return;
    SetRecoveryFloppies(chosen);
    if (registry_->OpenKey(history::kKey, true)) {
      registry_->WriteInteger(kRecoveryName, chosen);
      registry_->CloseKey();
    }
  };
  Secours->OnChange = [keepRecovery](TObject*) { keepRecovery(false); };
  // A typed count is taken when it is one of the four; anything else goes
  // back to the count in force.
  Secours->OnExit = [this, keepRecovery](TObject*) {
    keepRecovery(true);
    Secours->SetItemIndex(RecoveryFloppies());
  };
  Reconstruire->OnClick = [this](TObject*) { RebuildFloppyOfSet(workArchive_.c_str()); };
}

void TKelvaneForm::ShowReadBack(bool on) {
  SetReadBackAfterWrite(on);
  CheckMenuItem(MainMenu1->Handle(), static_cast<UINT>(RelireDisquettes->Command()),
                static_cast<UINT>(MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)));
}

void TKelvaneForm::RelireDisquettesClick(TObject* /*Sender*/) {
  bool on = !ReadBackAfterWrite();
  ShowReadBack(on);
  // Kept at once, for the next start.
  if (registry_->OpenKey(history::kKey, true)) {
    registry_->WriteInteger(kReadBackName, on ? 1 : 0);
    registry_->CloseKey();
  }
}

TKelvaneForm::~TKelvaneForm() {
  history::Save(*registry_, *Emplacement->Items());
  registry_.reset();
  workArchive_.clear();
  // Nothing prints once the window is gone; the sink forgets the memo.
  if (ConsoleOut.Memo() == Sortie->Lines()) ConsoleOut.Bind(nullptr);
  if (ProgressOut.View() == statusProgress_.get()) ProgressOut.Bind(nullptr);
  BarreEtat->OnResize = nullptr;
  statusProgress_.reset();
  if (KelvaneForm == this) KelvaneForm = nullptr;
  Application->OnHelp = nullptr;
}

void TKelvaneForm::FormShow(TObject* /*Sender*/) {
  filesDrop_->SetParentControl(VoletKelvane);
  filesDrop_->OnDrop = [this](TObject* s) { FilesDropped(s); };
  filesDrop_->SetEnabled(true);
}

template <class Flow>
void TKelvaneForm::RunFlow(Flow flow) {
  // With floppy images, a flow of the window begins with an empty drive.
  if (flows_ == 0) imagechoice::NewFlow();
  // The console's appends to its open line are written at the pace of the
  // eye while the flow runs, and all of it when the flow ends.
  struct Running {
    TKelvaneForm* form;
    explicit Running(TKelvaneForm* f) : form(f) {
      if (form->flows_++ == 0) ConsoleOut.DeferAppends(true);
    }
    ~Running() {
      if (--form->flows_ == 0) {
        ConsoleOut.DeferAppends(false);
        if (!form->handedOver_.empty()) PostMessageA(form->Handle(), kRunHandedOver, 0, 0);
      }
    }
  } running(this);
  flow();
}

LRESULT TKelvaneForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* message = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::vector<std::string> files;
    if (!message || message->dwData != kHandOverTag || !ReadHandOver(message->lpData, message->cbData, files))
      return FALSE;
    // Not run here: the other run waits for this answer.
    handedOver_.push_back(std::move(files));
    PostMessageA(Handle(), kRunHandedOver, 0, 0);
    return TRUE;
  }
  if (msg == kRunHandedOver) {
    RunHandedOver();
    return 0;
  }
  return TForm::WndProc(msg, wParam, lParam);
}

void TKelvaneForm::RunHandedOver() {
  // During a flow (its prompt's loop hands the message on) the files wait for its end.
  if (Busy() || handedOver_.empty()) return;
  std::vector<std::string> files = std::move(handedOver_.front());
  handedOver_.erase(handedOver_.begin());
  OpenFiles(files);
  if (!handedOver_.empty() && !Busy()) PostMessageA(Handle(), kRunHandedOver, 0, 0);
}

void TKelvaneForm::FilesDropped(TObject* /*Sender*/) {
  RunFlow([this] {
    ::FilesDropped(*filesDrop_->Files(), ModeRemplacement->Checked(), Emplacement->Caption().c_str(),
                   workArchive_.c_str());
  });
}

void TKelvaneForm::OpenFiles(const std::vector<std::string>& paths) {
  TStrings& files = *filesDrop_->Files();
  files.Clear();
  for (const std::string& path : paths) {
    if (!kv::PathExists(path.c_str())) {
      // As a drop of a file that cannot be read, and no prompt for it.
      ConsoleOut.Print("%s ", path.c_str());
      ConsoleOut.PrintColor(kColorRed, "impossible d'ouvrir %s en lecture\n", path.c_str());
      continue;
    }
    files.Add(path);
  }
  if (files.Count() > 0) FilesDropped(this);
}

void TKelvaneForm::VerifierSerieClick(TObject* /*Sender*/) {
  RunFlow([this] { VerifyDriveA(nullptr, workArchive_.c_str()); });
}

void TKelvaneForm::VerifierOrigineClick(TObject* /*Sender*/) {
  // The Unicode dialog: a file named in any script comes whole (platform/text.h).
  wchar_t path[MAX_PATH * 4] = L"";
  const std::wstring title = kv::WideFromText(texts::kAppOriginalFileTitle);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Handle();
  // Its name, then its pattern, each ended by a null; the string's own null ends the list.
  std::wstring filter = kv::WideFromText(texts::kAppAllFilesFilter);
  filter.append(L"\0*.*\0", 5);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH * 4;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&ofn) && path[0]) VerifyWithOriginal(kv::TextFromWide(path));
}

void TKelvaneForm::VerifyWithOriginal(const std::string& original) {
  RunFlow([&] { VerifyDriveA(original.c_str(), workArchive_.c_str()); });
}

void TKelvaneForm::LireKelvaneClick(TObject* /*Sender*/) {
  UpdateHistory();  // the folder read into is the last one used
  RunFlow([this] {
    ::LireKelvaneClick(*filesDrop_->Files(), ModeRemplacement->Checked(), Emplacement->Caption().c_str(),
                       workArchive_.c_str());
  });
}

void TKelvaneForm::UpdateHistory() {
  std::string text = Emplacement->Caption();
  if (history::IsBlank(text)) return;  // no folder: nothing to remember
  std::string folder = history::Normalized(text);
  history::MoveToHead(*Emplacement->Items(), folder);
  if (Emplacement->Caption() != text) Emplacement->SetCaption(text);
}

void TKelvaneForm::EmplacementExit(TObject* /*Sender*/) { UpdateHistory(); }

void TKelvaneForm::ButtonParcourirClick(TObject* /*Sender*/) {
  // A confirmed item that is no file-system folder ("My Computer") gives no
  // path: the destination then stays what it was.
  char path[300] = "";
  if (BrowseForFolder(this, texts::kAppDestinationBrowseTitle, path, nullptr) && path[0]) {
    Emplacement->SetCaption(path);
    UpdateHistory();
  }
}

void TKelvaneForm::ModeRemplacementClick(TObject* /*Sender*/) {
  bool replacing = ModeRemplacement->Checked();
  MemoRemplacement->SetVisible(replacing);
  MemoKelvane->SetVisible(!replacing);
  LireKelvane->SetEnabled(!replacing);
}

void TKelvaneForm::AideIndexClick(TObject* /*Sender*/) { Application->HelpCommand(kHelpContext, 0); }

void TKelvaneForm::AideAProposClick(TObject* /*Sender*/) {
  if (AboutBox) AboutBox->Show();
}
