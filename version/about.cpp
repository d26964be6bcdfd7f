// The About box, filled from the executable's version texts.
#include "version/about.h"

#include <windows.h>

#include "platform/openurl.h"
#include "res/resource.h"
#include "version/version.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* Owner) : TForm(Owner) {
  SetCaption("A propos");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetFont("MS Sans Serif", -11);
  SetClientSize(287, 194);
  SetScaled(true);  // laid out for 96 pixels per inch

  Panel1 = new TPanel(this);
  Panel1->SetBounds(8, 8, 265, 153);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);

  ProgramIcon = new TImage(Panel1);
  ProgramIcon->SetBounds(8, 8, 105, 129);
  ProgramIcon->SetStretch(true);
  ProgramIcon->Picture().LoadFromResourceId(GetModuleHandleA(nullptr), KV_IDB_ABOUT);
  ProgramIcon->PictureChanged();

  ProductName = new TLabel(Panel1);
  ProductName->SetAutoSize(false);
  ProductName->SetBounds(128, 16, 105, 19);
  ProductName->SetFont("Arial", -16, fsBold);
  ProductName->SetFontColor(clNavy);

  Version = new TLabel(Panel1);
  Version->SetBounds(128, 40, 0, 0);
  Version->SetFont("Times New Roman", -11);

  Copyright = new TLabel(Panel1);
  Copyright->SetBounds(48, 104, 0, 0);
  Copyright->SetFont("Arial", -11, fsBold);
  Copyright->SetFontColor(clMaroon);
  Copyright->SetColor(KV_ABOUT_BAND_COLOR);

  OKButton = new TButton(this);
  OKButton->SetBounds(103, 164, 75, 25);
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  OKButton->SetCancel(true);  // Escape closes the box as OK does
  OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };

  Description = new TLabel(Panel1);
  Description->SetAutoSize(false);
  Description->SetBounds(128, 64, 121, 49);
  Description->SetAlignment(taCenter);
  Description->SetWordWrap(true);
  Description->SetFont("Times New Roman", -11);

  Societe = new TLabel(Panel1);
  Societe->SetBounds(48, 120, 0, 0);
  Societe->SetFont("Arial", -11, fsBold);
  Societe->SetFontColor(clMaroon);
  Societe->SetColor(KV_ABOUT_BAND_COLOR);

  TradeMark = new TLabel(Panel1);
  TradeMark->SetBounds(128, 108, 0, 0);
  TradeMark->SetFont("Times New Roman", -11);

  Label2 = new TLabel(Panel1);
  Label2->SetBounds(128, 128, 0, 0);
  Label2->SetFont("MS Sans Serif", -11, fsUnderline);
  Label2->SetFontColor(clBlue);
  Label2->SetHandCursor(true);
  Label2->SetCaption(WebAddressHost(KelvaneWebAddress));
  Label2->OnClick = [this](TObject* Sender) { Label2Click(Sender); };

  // The maker's lines lie over the picture's plain lower band, in its colour
  // (a child window cannot let a sibling's picture show through).
  Copyright->BringToFront();
  Societe->BringToFront();
  // The description's box reaches below the top of the trade mark line.
  TradeMark->BringToFront();

  // The texts, read once from the version resource.
  ShowVersionTexts(TVersion(), {ProductName, Version, Description, Societe, Copyright, TradeMark});
}

void TAboutBox::OKButtonClick(TObject* /*Sender*/) { Close(); }

void TAboutBox::Label2Click(TObject* /*Sender*/) { kv::ShellOpen(Handle(), KelvaneWebAddress); }
