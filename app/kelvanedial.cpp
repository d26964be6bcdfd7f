// The main window: its controls, the destination history, the mode switch and the handlers that start the floppy work.
#include "app/kelvanedial.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdio>

#include "app/helppages.h"
#include "app/history.h"
#include "app/imagechoice.h"
#include "console/console.h"
#include "console/progress.h"
#include "res/resource.h"
#include "span/span.h"
#include "span/verify.h"
#include "version/about.h"

TKelvaneForm* KelvaneForm = nullptr;

namespace {
const char* const kDropLines[] = {"Lachez ici ", "les fichiers ", "sélectionnés ", "depuis ", "l'explorateur"};
const char* const kReplaceLines[] = {"Lachez ici ", "le fichier ", "pour lequel", "vous remplacez", "une disquette"};
const char kDropHint[] = "Pour lire ou écrire les fichiers sélectionnés";
const char kDefaultFolder[] = "c:\\windows\\temp";
// The status bar below Sortie.
constexpr int kStatusBarHeight = 20;
}  // namespace

TKelvaneForm::TKelvaneForm(TComponent* Owner) : TForm(Owner) {
  // The form as designed.
  SetCaption("Kelvane");
  SetFont("MS Sans Serif", 13);
  SetHelpContext(105);
  MainMenu1 = new TMainMenu(this);
  Disquettes1 = MainMenu1->Add("Disquettes");
  VerifierSerie = Disquettes1->Add("Vérifier la série de A:");
  VerifierOrigine = Disquettes1->Add("Vérifier avec le fichier d'origine…");
  Help1 = MainMenu1->Add("&Aide");
  AideIndex = Help1->Add("&Index");
  AideAPropos = Help1->Add("&A propos...");
  SetMenu(MainMenu1);
  SetClientSize(527, 307);
  // Never so small that the band's controls are cut: the band whole, with
  // its group box and check box, and a few lines of Sortie.
  SetMinClientSize(369, 210 + kStatusBarHeight);
  SetPosition(poDesktopCenter);

  VoletSup = new TPanel(this);
  VoletSup->SetBounds(0, 0, 527, 153);
  VoletSup->SetAlign(alTop);

  Sortie = new TMemo(this);
  Sortie->SetReadOnly(true);
  Sortie->SetWordWrap(false);
  Sortie->SetScrollBars(ssBoth);
  Sortie->SetHint("Zone d'affichage des résultats");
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
  MemoKelvane->SetHint(kDropHint);
  MemoKelvane->SetTabStop(false);

  EmplacementBox = new TGroupBox(VoletSup);
  EmplacementBox->SetFont("MS Sans Serif", 11);
  EmplacementBox->SetBounds(152, 8, 209, 81);
  EmplacementBox->SetCaption("Dossier où ranger les fichiers lus");

  ButtonParcourir = new TButton(EmplacementBox);
  ButtonParcourir->SetBounds(8, 48, 57, 25);
  ButtonParcourir->SetCaption("Parcourir");

  Emplacement = new TComboBox(EmplacementBox);
  Emplacement->SetBounds(8, 16, 193, 21);
  Emplacement->SetText(kDefaultFolder);
  Emplacement->Items()->Add(kDefaultFolder);

  LireKelvane = new TButton(EmplacementBox);
  LireKelvane->SetBounds(72, 48, 105, 25);
  LireKelvane->SetCaption("Lire la disquette A:");

  MemoRemplacement = new TMemo(VoletKelvane);
  MemoRemplacement->SetBounds(16, 0, 113, 89);
  MemoRemplacement->SetAlignment(taCenter);
  MemoRemplacement->SetReadOnly(true);
  MemoRemplacement->SetFontColor(clRed);
  for (const char* line : kReplaceLines) MemoRemplacement->Lines()->Add(line);
  MemoRemplacement->SetHint(kDropHint);
  MemoRemplacement->SetTabStop(false);
  MemoRemplacement->Hide();

  ModeRemplacement = new TCheckBox(VoletSup);
  ModeRemplacement->SetFont("MS Sans Serif", 11);
  ModeRemplacement->SetBounds(152, 104, 209, 17);
  ModeRemplacement->SetCaption("Remplacer une disquette");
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

  registry_ = new TRegistry;
  ConsoleOut.Bind(Sortie->Lines());
  statusProgress_ = new TStatusProgress(BarreEtat, Progression);
  BarreEtat->OnResize = [this](TObject*) { statusProgress_->Place(); };
  ProgressOut.Bind(statusProgress_);
  filesDrop_ = new TFilesDrop(this);
  history::Load(*registry_, *Emplacement->Items());
  // Drive A: or a folder of floppy images, as the "Disquettes" menu chose it.
  imagechoice::Install(this, Disquettes1, *registry_);
  workArchive_ = WorkArchivePath();
}

TKelvaneForm::~TKelvaneForm() {
  history::Save(*registry_, *Emplacement->Items());
  delete registry_;
  workArchive_.clear();
  // Nothing prints once the window is gone; the sink forgets the memo.
  if (ConsoleOut.Memo() == Sortie->Lines()) ConsoleOut.Bind(nullptr);
  if (ProgressOut.View() == statusProgress_) ProgressOut.Bind(nullptr);
  BarreEtat->OnResize = nullptr;
  delete statusProgress_;
  if (KelvaneForm == this) KelvaneForm = nullptr;
}

void TKelvaneForm::FormShow(TObject* /*Sender*/) {
  filesDrop_->SetParentControl(VoletKelvane);
  filesDrop_->OnDrop = [this](TObject* s) { FilesDropped(s); };
  filesDrop_->SetEnabled(true);
}

void TKelvaneForm::FilesDropped(TObject* /*Sender*/) {
  imagechoice::NewFlow();
  ::FilesDropped(*filesDrop_->Files(), ModeRemplacement->Checked(), Emplacement->Text().c_str(), workArchive_.c_str());
}

void TKelvaneForm::OpenFiles(const std::vector<std::string>& paths) {
  TStrings& files = *filesDrop_->Files();
  files.Clear();
  for (const std::string& path : paths) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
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
  imagechoice::NewFlow();
  VerifyDriveA(nullptr, workArchive_.c_str());
}

void TKelvaneForm::VerifierOrigineClick(TObject* /*Sender*/) {
  char path[300] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Handle();
  ofn.lpstrFilter = "Tous les fichiers (*.*)\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Fichier d'origine de la série";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileNameA(&ofn) && path[0]) VerifyWithOriginal(path);
}

void TKelvaneForm::VerifyWithOriginal(const std::string& original) {
  imagechoice::NewFlow();
  VerifyDriveA(original.c_str(), workArchive_.c_str());
}

void TKelvaneForm::LireKelvaneClick(TObject* /*Sender*/) {
  imagechoice::NewFlow();
  ::LireKelvaneClick(*filesDrop_->Files(), ModeRemplacement->Checked(), Emplacement->Text().c_str(),
                     workArchive_.c_str());
}

void TKelvaneForm::UpdateHistory() {
  std::string text = Emplacement->Text();
  if (history::IsBlank(text)) return;  // no folder: nothing to remember
  history::MoveToHead(*Emplacement->Items(), text);
  if (Emplacement->Text() != text) Emplacement->SetText(text);
}

void TKelvaneForm::EmplacementExit(TObject* /*Sender*/) { UpdateHistory(); }

void TKelvaneForm::ButtonParcourirClick(TObject* /*Sender*/) {
  // A confirmed item that is no file-system folder ("My Computer") gives no
  // path: the destination then stays what it was.
  char path[300] = "";
  if (BrowseForFolder(this, "Sélectionner le dossier où ranger les fichiers lus", path, nullptr) && path[0]) {
    Emplacement->SetText(path);
    UpdateHistory();
  }
}

void TKelvaneForm::ModeRemplacementClick(TObject* /*Sender*/) {
  bool replacing = ModeRemplacement->Checked();
  MemoRemplacement->SetVisible(replacing);
  MemoKelvane->SetVisible(!replacing);
  LireKelvane->SetEnabled(!replacing);
}

void TKelvaneForm::AideIndexClick(TObject* /*Sender*/) {
  // A help window without an HTML engine shows blank pages: the same pages
  // then open in the system's browser.
  if (!HelpWindowCanRender() && OpenHelpInBrowser(Handle())) return;
  Application->HelpCommand(kHelpContext, 0);
}

void TKelvaneForm::AideAProposClick(TObject* /*Sender*/) {
  if (AboutBox) AboutBox->Show();
}
