// The main window: drop panel and its picture, destination folder box, mode switch, output memo, help menu.
#pragma once
#include <string>
#include <vector>

#include "shell/filesdrop.h"
#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/menus.h"
#include "vcl/win32/registry.h"
#include "vcl/win32/stdctrls.h"

class TKelvaneForm : public TForm {
 public:
  explicit TKelvaneForm(TComponent* Owner);
  // Stores the destination history, then the form goes with its controls.
  ~TKelvaneForm() override;

  TPanel* VoletSup;
  TMemo* Sortie;
  TPanel* VoletKelvane;
  TImage* ImageKelvane;
  TMemo* MemoKelvane;
  TGroupBox* EmplacementBox;
  TButton* ButtonParcourir;
  TComboBox* Emplacement;
  TButton* LireKelvane;
  TMemo* MemoRemplacement;
  TCheckBox* ModeRemplacement;
  TMainMenu* MainMenu1;
  TMenuItem* Help1;
  TMenuItem* AideIndex;
  TMenuItem* AideAPropos;

  void FormShow(TObject* Sender);
  void ButtonParcourirClick(TObject* Sender);
  void EmplacementExit(TObject* Sender);
  void LireKelvaneClick(TObject* Sender);
  void ModeRemplacementClick(TObject* Sender);
  void AideIndexClick(TObject* Sender);
  void AideAProposClick(TObject* Sender);
  void FilesDropped(TObject* Sender);
  // Puts the text of Emplacement at the head of its items.
  void UpdateHistory();
  // Files given to the program (its command line): each path that does not
  // exist is reported on the console, the others are handled as one drop on
  // the left panel (a replacement drop in replacement mode).
  void OpenFiles(const std::vector<std::string>& paths);

  TFilesDrop* FilesDrop() const { return filesDrop_; }
  const std::string& WorkArchive() const { return workArchive_; }

 private:
  TFilesDrop* filesDrop_;
  TRegistry* registry_;
  std::string workArchive_;
};

extern TKelvaneForm* KelvaneForm;
