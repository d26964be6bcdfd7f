// A plain About box for builds made without the version module: the product name and an OK button.
#include "app/about_fallback.h"

#include "vcl/win32/stdctrls.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* Owner) : TForm(Owner) {
  SetCaption("A propos");
  SetBorderStyle(bsDialog);
  SetClientSize(287, 194);
  SetPosition(poScreenCenter);
  auto* name = new TLabel(this);
  name->SetBounds(16, 16, 0, 0);
  name->SetCaption("Kelvane");
  auto* ok = new TButton(this);
  ok->SetBounds(103, 164, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->OnClick = [this](TObject*) { Close(); };
}
