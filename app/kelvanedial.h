// The main window: drop panel and its picture, destination folder box, mode switch, output memo, help menu.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/statusprogress.h"
#include "shell/filesdrop.h"
#include "util/registry.h"
#include "vcl/win32/comctrls.h"
#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/menus.h"
#include "vcl/win32/stdctrls.h"

class TKelvaneForm : public TForm {
 public:
  explicit TKelvaneForm(TComponent* Owner);
  // Stores the destination history, then the form goes with its controls.
  ~TKelvaneForm() override;

  TPanel* VoletSup;
  // The console: each line in its colour (failures in red, an intact set in green).
  TRichEdit* Sortie;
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
  // Checking a set, and the progress of long work.
  TMenuItem* Disquettes1;
  TMenuItem* VerifierSerie;
  TMenuItem* VerifierOrigine;
  // "Relire chaque disquette après l'écriture": ticked by default, kept in the registry.
  TMenuItem* RelireDisquettes;
  // Recovery floppies: how many each set written gets (0 to 3, kept in the
  // registry beside the history), and "Reconstruire une disquette…".
  TLabel* SecoursLabel;
  TComboBox* Secours;
  TMenuItem* Reconstruire;
  TStatusBar* BarreEtat;
  TProgressBar* Progression;

  void FormShow(TObject* Sender);
  void ButtonParcourirClick(TObject* Sender);
  void EmplacementExit(TObject* Sender);
  void LireKelvaneClick(TObject* Sender);
  void ModeRemplacementClick(TObject* Sender);
  void AideIndexClick(TObject* Sender);
  void AideAProposClick(TObject* Sender);
  void FilesDropped(TObject* Sender);
  // "Vérifier la série de A:": the sets whose first piece is on drive A:.
  void VerifierSerieClick(TObject* Sender);
  // "Vérifier avec le fichier d'origine…": the file is chosen in the
  // standard file-open dialog, then VerifyWithOriginal.
  void VerifierOrigineClick(TObject* Sender);
  // The set written from `original`, checked against it.
  void VerifyWithOriginal(const std::string& original);
  // Ticks or unticks the read-back item; the writer follows it.
  void RelireDisquettesClick(TObject* Sender);
  void ShowReadBack(bool on);
  // Puts the text of Emplacement at the head of its items.
  void UpdateHistory();
  // Files given to the program (its command line): each path that does not
  // exist is reported on the console, the others are handled as one drop on
  // the left panel (a replacement drop in replacement mode).
  void OpenFiles(const std::vector<std::string>& paths);

  TFilesDrop* FilesDrop() const { return filesDrop_; }
  const std::string& WorkArchive() const { return workArchive_; }
  // True while a flow of the window runs (a drop, a read, a check).
  bool Busy() const { return flows_ > 0; }
  // Files handed over by another run, not yet handled.
  size_t HandedOverWaiting() const { return handedOver_.size(); }

 protected:
  // Files handed over by another run (WM_COPYDATA) are queued and run as a
  // drop once no flow of the window runs any more.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Runs one flow of the window; what was handed over meanwhile follows it.
  template <class Flow>
  void RunFlow(Flow flow);
  void RunHandedOver();
  int flows_ = 0;
  std::vector<std::vector<std::string>> handedOver_;
  TFilesDrop* filesDrop_;
  std::unique_ptr<TRegistry> registry_;
  std::unique_ptr<TStatusProgress> statusProgress_;
  std::string workArchive_;
};

extern TKelvaneForm* KelvaneForm;
