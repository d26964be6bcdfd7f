// A plain About box for builds made without the version module.
#pragma once
#include "vcl/win32/forms.h"

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* Owner);
};

extern TAboutBox* AboutBox;
