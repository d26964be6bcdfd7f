// The installer window: the product's identity, the presentation texts, the
// install and menu folders, the French and English reports, and the button
// that runs the installation or the uninstallation.
#pragma once
#include <string>

#include "install/description.h"
#include "install/procedures.h"
#include "platform/win32/handle.h"
#include "vcl/win32/vcl.h"
#include "version/version.h"

namespace install {

class TFormInstall : public TForm, public TInstallerSide {
 public:
  explicit TFormInstall(TComponent* owner);
  ~TFormInstall() override;

  TImage* ProgramIcon;
  TLabel* ProductName;
  TLabel* Version;
  TLabel* Copyright;
  TLabel* Societe;
  TLabel* TradeMark;
  TLabel* Label2;
  TRadioButton* RadioFrench;
  TRadioButton* RadioEnglish;
  TMemo* MemoFrench;
  TMemo* MemoEnglish;
  TGroupBox* GroupBox1;
  TLabel* LabelRepertoire;
  TEdit* Repertoire;
  TSpeedButton* ButtonParcourirRepertoire;
  TLabel* Label1;
  TEdit* Menu;
  TSpeedButton* ButtonParcourirMenu;
  TLabel* Description;
  TButton* ButtonCancel;
  TButton* ButtonInstaller;

  void ButtonInstallerClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonParcourirRepertoireClick(TObject* Sender);
  void ButtonParcourirMenuClick(TObject* Sender);
  void RadioFrenchClick(TObject* Sender);
  void RadioEnglishClick(TObject* Sender);
  void Label2Click(TObject* Sender);
  // True when the user's language setting is French or cannot be read.
  static bool IsFrenchSystem();

  // The description file, open from the window's creation to its destruction.
  TInstallIni InstallIniFile;
  // The "Version" value of the installation found at creation, when there was one.
  const std::string& PreviousVersion() const { return previousVersion_; }

  // What the procedures read from the window and change in it.
  std::string InstallFolder() const override;
  std::string MenuFolder() const override;
  std::string ProductNameText() const override;
  std::string VersionCaption() const override;
  bool FrenchSelected() const override;
  TInstallIni* InstallIni() override;
  void SetMemosColor(uint32_t color) override;
  void MakeMenuReadOnly() override;

 private:
  void BuildControls();
  void ReadLastInstallation();
  void LayOutFolders();
  // The window's texts in French or in English.
  void ShowLanguage(bool french);

  TVersion version_;
  std::string product_;
  std::string previousVersion_;
  int storedFrench_ = -1;  // the "French" value of the last installation, -1 when none was read
  // The window's icon, loaded for it alone: destroyed with the window.
  kv::IconHandle icon_;
};

// The installer window of this run, made by InstallerCheck (null otherwise).
extern TFormInstall* FormInstall;

}  // namespace install
