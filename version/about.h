// The About box: product name, version, description, maker and a link to the maker's web site.
#pragma once
#include <string>

#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/stdctrls.h"
#include "version/version.h"

// Made hidden at start-up; the main window's menu shows it modeless. Its texts
// are read from the version resource once, when it is made.
class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* Owner);

  TPanel* Panel1;
  TImage* ProgramIcon;
  TLabel* ProductName;
  TLabel* Version;
  TLabel* Copyright;
  TButton* OKButton;
  TLabel* Description;
  TLabel* Societe;
  TLabel* TradeMark;
  TLabel* Label2;

  // Closes the box, which hides it.
  void OKButtonClick(TObject* Sender);
  // Asks the shell to open the maker's web address; a failure shows nothing.
  void Label2Click(TObject* Sender);
};

extern TAboutBox* AboutBox;
