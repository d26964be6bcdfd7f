// The installer window.
#include "install/install_form.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "install/reports.h"
#include "install/shortcuts.h"
#include "platform/openurl.h"
#include "res/resource.h"
#include "shell/filesdrop.h"
#include "texts/install.h"
#include "version/version.h"

using namespace console;

namespace install {

TFormInstall* FormInstall = nullptr;

namespace {

// Selection start that puts the caret after the last character of a memo: the
// edit control moves a position past its text to the end, and no memo holds
// 0x0FFFFFFF characters.
constexpr int kEndOfText = 0x0FFFFFFF;

// A 16 x 16 folder drawn on the button face, for the two browse buttons.
HBITMAP FolderGlyph() {
  TGdiObject bitmap;
  {
    TWindowDC screen(nullptr);
    bitmap.Reset(CreateCompatibleBitmap(screen.Handle(), 16, 16));
  }
  TMemoryDC dc(nullptr);
  if (!dc.Handle() || !bitmap.Get()) return nullptr;
  {
    TSelectObject drawn(dc.Handle(), bitmap.Get());
    RECT all = {0, 0, 16, 16};
    FillRect(dc.Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
    TGdiObject yellow(CreateSolidBrush(RGB(255, 214, 92)));
    TGdiObject outline(CreatePen(PS_SOLID, 1, RGB(128, 96, 0)));
    TSelectObject brush(dc.Handle(), yellow.Get());
    TSelectObject pen(dc.Handle(), outline.Get());
    POINT tab[] = {{1, 4}, {2, 2}, {6, 2}, {7, 4}};
    Polygon(dc.Handle(), tab, 4);
    Rectangle(dc.Handle(), 1, 4, 15, 14);
  }  // pen and brush put back, then deleted; the bitmap leaves the context
  return static_cast<HBITMAP>(bitmap.Detach());
}

// Reads a string value as the installer does, into a buffer of 300 bytes: a
// longer value counts as not read.
bool ReadValue(TRegistry& reg, const char* name, std::string& value) {
  bool ok = false;
  std::string v = reg.ReadString(name, &ok);
  if (!ok || v.size() >= kInstallPathSize) return false;
  value = v;
  return true;
}

TLabel* MakeLabel(TWinControl* parent, int left, int top, int width, int height, const char* caption) {
  TLabel* l = new TLabel(parent);
  l->SetBounds(left, top, width, height);
  l->SetCaption(caption);
  return l;
}

}  // namespace

TFormInstall::TFormInstall(TComponent* owner) : TForm(owner) {
  BuildControls();

  // 1. Both reports reach their memo from here on.
  ConsoleOut.Bind(MemoFrench->Lines());
  ConsoleEnglish.Bind(MemoEnglish->Lines());

  // 2, 3. The program's identity.
  product_ = version_.ProductName;
  ShowVersionTexts(version_, {ProductName, Version, Description, Societe, Copyright, TradeMark});

  // 4. The language of the user.
  if (IsFrenchSystem())
    RadioFrenchClick(nullptr);
  else
    RadioEnglishClick(nullptr);

  // 5. The folders of the last installation, or the defaults; the
  // uninstaller speaks the language chosen at the installation.
  ReadLastInstallation();
  if (!InstallMode && storedFrench_ >= 0) {
    if (storedFrench_)
      RadioFrenchClick(nullptr);
    else
      RadioEnglishClick(nullptr);
  }

  // 6. The description file, from the current folder.
  InstallIniFile.Open("install.ini");

  if (InstallMode) {
    // 7. The presentation texts and the update notice.
    if (InstallIniFile.IsOpen()) {
      ReadSectionIntoMemo(*MemoFrench->Lines(), InstallIniFile);
      ReadSectionIntoMemo(*MemoEnglish->Lines(), InstallIniFile);
      if (!previousVersion_.empty()) {
        // The version alone, without the "Version=" of the stored caption.
        const std::string previous = StoredVersionText(previousVersion_);
        ConsoleEnglish.Print(texts::kInstallUpdateFromEn, previous.c_str());
        ConsoleEnglish.Print(texts::kInstallUpdateNotRunningEn, product_.c_str());
        ConsoleOut.Print(texts::kInstallUpdateFromFr, previous.c_str());
        ConsoleOut.Print(texts::kInstallUpdateNotRunningFr, product_.c_str());
      }
    } else {
      ConsoleEnglish.Print(texts::kInstallFileNotFoundEn);
      ConsoleOut.Print(texts::kInstallFileNotFoundFr);
    }
  } else {
    // 8. Uninstall mode: what is going to go.
    SetCaption(texts::kUninstallCaption);
    // What really goes: the installed files, not the user's own beside them.
    ConsoleEnglish.Print(texts::kUninstallAboutToRemoveEn, product_.c_str());
    ConsoleEnglish.Print(texts::kUninstallRemovesFilesEn);
    ConsoleEnglish.Print(texts::kUninstallRemovesMenusEn);
    ConsoleEnglish.Print(texts::kUninstallKeepsOwnFilesEn);
    ConsoleOut.Print(texts::kUninstallAboutToRemoveFr, product_.c_str());
    ConsoleOut.Print(texts::kUninstallRemovesFilesFr);
    ConsoleOut.Print(texts::kUninstallRemovesMenusFr);
    ConsoleOut.Print(texts::kUninstallRemovesRegistryFr);
    ConsoleOut.Print(texts::kUninstallKeepsOwnFilesFr);
    ButtonInstaller->SetCaption(RadioFrench->Checked() ? texts::kUninstallButtonFr : texts::kUninstallButtonEn);
    ButtonParcourirRepertoire->Hide();
    ButtonParcourirMenu->Hide();
  }

  // 9. The presentation from its first line; in uninstall mode the last lines in view.
  MemoFrench->SetSelStart(InstallMode ? 0 : kEndOfText);
  MemoEnglish->SetSelStart(InstallMode ? 0 : kEndOfText);
}

TFormInstall::~TFormInstall() {
  // The memos go with the window: nothing may be printed into them afterwards.
  if (ConsoleOut.Memo() == MemoFrench->Lines()) ConsoleOut.Bind(nullptr);
  if (ConsoleEnglish.Memo() == MemoEnglish->Lines()) ConsoleEnglish.Bind(nullptr);
  InstallIniFile.Close();
  // The window outlives this body: it lets the icon go before the icon is destroyed.
  if (icon_ && Handle()) {
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0);
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, 0);
  }
  if (FormInstall == this) FormInstall = nullptr;
}

void TFormInstall::BuildControls() {
  SetBorderStyle(bsSingleBorder);
  SetCaption(texts::kInstallCaption);
  SetFont("MS Sans Serif", -11);
  SetClientSize(544, 381);
  SetPosition(poDesktopCenter);
  HINSTANCE module = GetModuleHandleW(nullptr);
  icon_.Attach(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(KV_IDI_KELVANE), IMAGE_ICON, 32, 32, 0)));
  if (icon_) {
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.Get()));
  }

  ProgramIcon = new TImage(this);
  ProgramIcon->SetBounds(8, 8, 113, 137);
  ProgramIcon->Picture().LoadFromResourceId(module, KV_IDB_INSTALL);
  ProgramIcon->SetStretch(true);
  ProgramIcon->PictureChanged();

  ProductName = MakeLabel(this, 128, 8, 205, 37, "");
  ProductName->SetFont("Arial", -32, fsBold);
  ProductName->SetFontColor(clNavy);

  Version = MakeLabel(this, 352, 24, 108, 22, "");
  Version->SetFont("Times New Roman", -19, fsBold);
  Version->SetFontColor(clHighlight);

  Copyright = MakeLabel(this, 56, 104, 54, 14, "");
  Copyright->SetFont("Arial", -11, fsBold);
  Copyright->SetFontColor(clMaroon);
  Copyright->SetColor(KV_ABOUT_BAND_COLOR);

  Societe = MakeLabel(this, 56, 120, 41, 14, "");
  Societe->SetFont("Arial", -11, fsBold);
  Societe->SetFontColor(clMaroon);
  Societe->SetColor(KV_ABOUT_BAND_COLOR);

  TradeMark = MakeLabel(this, 8, 144, 52, 14, "");
  TradeMark->SetFont("Times New Roman", -11);

  Label2 = MakeLabel(this, 8, 160, 60, 13, KelvaneWebAddress);
  Label2->SetFont("MS Sans Serif", -11, fsUnderline);
  Label2->SetFontColor(clBlue);
  Label2->SetHandCursor(true);
  Label2->OnClick = [this](TObject* s) { Label2Click(s); };

  RadioFrench = new TRadioButton(this);
  RadioFrench->SetBounds(8, 176, 73, 17);
  RadioFrench->SetCaption(texts::kInstallFrenchChoice);
  RadioFrench->SetChecked(true);
  RadioFrench->OnClick = [this](TObject* s) { RadioFrenchClick(s); };

  RadioEnglish = new TRadioButton(this);
  RadioEnglish->SetBounds(8, 192, 65, 17);
  RadioEnglish->SetCaption(texts::kInstallEnglishChoice);
  RadioEnglish->OnClick = [this](TObject* s) { RadioEnglishClick(s); };

  for (TMemo** m : {&MemoFrench, &MemoEnglish}) {
    *m = new TMemo(this);
    (*m)->SetBounds(128, 48, 377, 169);
    (*m)->SetBorderStyle(bsNone);
    (*m)->SetColor(clActiveBorder);
    (*m)->SetFont("MS Sans Serif", -13);
    (*m)->SetScrollBars(ssVertical);
    (*m)->SetReadOnly(true);
  }
  MemoFrench->Hide();

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetBounds(8, 216, 497, 89);
  GroupBox1->SetCaption(texts::kInstallFoldersBoxFr);

  LabelRepertoire = MakeLabel(GroupBox1, 8, 28, 115, 13, texts::kInstallFolderLabelFr);

  Repertoire = new TEdit(GroupBox1);
  Repertoire->SetBounds(136, 20, 281, 21);
  Repertoire->SetReadOnly(true);
  Repertoire->SetColor(clBtnFace);

  ButtonParcourirRepertoire = new TSpeedButton(GroupBox1);
  ButtonParcourirRepertoire->SetBounds(425, 20, 23, 22);
  ButtonParcourirRepertoire->SetGlyph(FolderGlyph());
  ButtonParcourirRepertoire->SetHint(texts::kInstallBrowseHint);
  ButtonParcourirRepertoire->SetShowHint(true);
  ButtonParcourirRepertoire->OnClick = [this](TObject* s) { ButtonParcourirRepertoireClick(s); };

  Label1 = MakeLabel(GroupBox1, 8, 60, 33, 13, texts::kInstallMenuLabel);

  Menu = new TEdit(GroupBox1);
  Menu->SetBounds(48, 52, 369, 21);

  ButtonParcourirMenu = new TSpeedButton(GroupBox1);
  ButtonParcourirMenu->SetBounds(425, 52, 23, 22);
  ButtonParcourirMenu->SetGlyph(FolderGlyph());
  ButtonParcourirMenu->SetHint(texts::kInstallBrowseHint);
  ButtonParcourirMenu->SetShowHint(true);
  ButtonParcourirMenu->OnClick = [this](TObject* s) { ButtonParcourirMenuClick(s); };

  Description = new TLabel(this);
  Description->SetAutoSize(false);
  Description->SetBounds(8, 312, 217, 33);
  Description->SetAlignment(taCenter);
  Description->SetWordWrap(true);

  ButtonCancel = new TButton(this);
  ButtonCancel->SetBounds(320, 320, 75, 25);
  ButtonCancel->SetCaption(texts::kInstallCancelFr);
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

  ButtonInstaller = new TButton(this);
  ButtonInstaller->SetBounds(408, 320, 75, 25);
  ButtonInstaller->SetCaption(texts::kInstallButtonFr);
  ButtonInstaller->SetDefault(true);
  ButtonInstaller->OnClick = [this](TObject* s) { ButtonInstallerClick(s); };

  // The maker's lines lie over the picture's plain lower band, in its colour
  // (a child window cannot let a sibling's picture show through), in front of it.
  Copyright->BringToFront();
  Societe->BringToFront();
}

void TFormInstall::ReadLastInstallation() {
  bool program = false, menu = false;
  TRegistry reg;
  reg.SetRootKey(kv::RegRoot::kLocalMachine);
  if (reg.OpenKey(ProductKeyPath(product_).c_str(), false)) {
    std::string value;
    if (ReadValue(reg, "Program", value)) {
      program = true;
      Repertoire->SetCaption(value);
    }
    if (ReadValue(reg, "Menu", value)) {
      menu = true;
      if (program) Menu->SetCaption(value);
    }
    if (ReadValue(reg, "Version", value)) previousVersion_ = value;
    // The language chosen at the installation, for the uninstaller.
    bool read = false;
    int32_t french = reg.ReadInteger("French", 0, &read);
    if (read) storedFrench_ = french != 0 ? 1 : 0;
    reg.CloseKey();
  }
  if (!program || !menu) {
    char folder[kInstallPathSize];
    GetProgramFilesFolder(folder, sizeof folder);
    Repertoire->SetCaption(std::string(folder) + "\\" + product_);
    GetProgramsMenuFolder(folder, sizeof folder);
    Menu->SetCaption(std::string(folder) + "\\" + product_);
  }
}

bool TFormInstall::IsFrenchSystem() {
  TRegistry reg;
  reg.SetRootKey(kv::RegRoot::kCurrentUser);
  if (!reg.OpenKey("Control Panel\\International", false)) return true;
  std::string value;
  bool read = ReadValue(reg, "sLanguage", value);
  reg.CloseKey();
  if (!read) return true;
  for (const char* code : {"FRA", "FRC", "FRL", "FRM", "FRS"})
    if (value == code) return true;
  return false;
}

void TFormInstall::RadioFrenchClick(TObject*) { ShowLanguage(true); }

void TFormInstall::RadioEnglishClick(TObject*) { ShowLanguage(false); }

void TFormInstall::ShowLanguage(bool french) {
  (french ? MemoFrench : MemoEnglish)->Show();
  (french ? MemoEnglish : MemoFrench)->Hide();
  LabelRepertoire->SetCaption(french ? texts::kInstallFolderLabelFr : texts::kInstallFolderLabelEn);
  ButtonCancel->SetCaption(french ? texts::kInstallCancelFr : texts::kInstallCancelEn);
  // The main button keeps its role (install, uninstall or quit) in the other language.
  static const struct {
    const char* french;
    const char* english;
  } kRoles[] = {{texts::kInstallButtonFr, texts::kInstallButtonEn},
                {texts::kUninstallButtonFr, texts::kUninstallButtonEn},
                {texts::kInstallQuitFr, texts::kInstallQuitEn}};
  const std::string caption = ButtonInstaller->Caption();
  for (const auto& role : kRoles) {
    if (caption == (french ? role.english : role.french)) {
      ButtonInstaller->SetCaption(french ? role.french : role.english);
      break;
    }
  }
  GroupBox1->SetCaption(french ? texts::kInstallFoldersBoxFr : texts::kInstallFoldersBoxEn);
  (french ? RadioFrench : RadioEnglish)->SetChecked(true);
  LayOutFolders();
}

void TFormInstall::LayOutFolders() {
  // Each edit begins after its label's text, in either language, and ends
  // where it always does, before its browse button.
  constexpr int kGap = 2, kRight = 417;
  const int folderLeft = std::max(136, LabelRepertoire->Left() + LabelRepertoire->Width() + kGap);
  Repertoire->SetBounds(folderLeft, 20, kRight - folderLeft, 21);
  const int menuLeft = std::max(48, Label1->Left() + Label1->Width() + kGap);
  Menu->SetBounds(menuLeft, 52, kRight - menuLeft, 21);
}

void TFormInstall::ButtonInstallerClick(TObject*) {
  std::string c = ButtonInstaller->Caption();
  if (c == texts::kInstallQuitFr || c == texts::kInstallQuitEn) {
    Close();
    return;
  }
  if (InstallMode)
    InstallationProcedure(*this);
  else
    UninstallationProcedure(*this);
  ButtonInstaller->SetCaption(RadioFrench->Checked() ? texts::kInstallQuitFr : texts::kInstallQuitEn);
}

void TFormInstall::ButtonCancelClick(TObject*) { Close(); }

void TFormInstall::ButtonParcourirRepertoireClick(TObject*) {
  char title[kInstallPathSize];
  std::snprintf(title, sizeof title,
                RadioFrench->Checked() ? texts::kInstallChooseFolderFr : texts::kInstallChooseFolderEn,
                product_.c_str());
  // A confirmed item without a file-system path gives none: the edit keeps its text. A folder of any name
  // (platform/text.h) comes whole.
  std::string path;
  if (BrowseForFolder(this, title, path, nullptr) && !path.empty()) Repertoire->SetCaption(path + "\\" + product_);
}

void TFormInstall::ButtonParcourirMenuClick(TObject*) {
  char title[kInstallPathSize];
  std::snprintf(title, sizeof title, RadioFrench->Checked() ? texts::kInstallChooseMenuFr : texts::kInstallChooseMenuEn,
                product_.c_str());
  char root[kInstallPathSize];
  GetProgramsMenuFolder(root, sizeof root);
  std::string path;
  if (BrowseForFolder(this, title, path, root) && !path.empty()) Menu->SetCaption(path + "\\" + product_);
}

void TFormInstall::Label2Click(TObject*) { kv::ShellOpen(Handle(), KelvaneWebAddress); }

std::string TFormInstall::InstallFolder() const { return Repertoire->Caption(); }
std::string TFormInstall::MenuFolder() const { return Menu->Caption(); }
std::string TFormInstall::ProductNameText() const { return product_; }
std::string TFormInstall::VersionCaption() const { return Version->Caption(); }
bool TFormInstall::FrenchSelected() const { return RadioFrench->Checked(); }
TInstallIni* TFormInstall::InstallIni() { return InstallIniFile.IsOpen() ? &InstallIniFile : nullptr; }

void TFormInstall::SetMemosColor(uint32_t color) {
  MemoFrench->SetColor(color);
  MemoEnglish->SetColor(color);
}

void TFormInstall::MakeMenuReadOnly() { Menu->SetReadOnly(true); }

}  // namespace install
