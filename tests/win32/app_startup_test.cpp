// The start-up routine on real windows: the application's settings, the two forms, the loop that ends when
// the main window closes, and the history stored when the forms go.
#include <gtest/gtest.h>

#include <string>

#include "app/kelvanedial.h"
#include "app/startup.h"
#include "platform/registry.h"
#include "texts/app.h"
#include "vcl/win32/forms.h"
#include "window_helpers.h"

namespace {

const char kKey[] = "Software\\varnix\\Kelvane";

struct Seen {
  bool mainFormMade = false;
  bool aboutHidden = false;
  std::string title;
  std::string helpFile;
  bool mainIsKelvane = false;
} seen;

void CloseSoon() {
  seen.mainFormMade = KelvaneForm != nullptr;
  seen.title = Application->Title();
  seen.helpFile = Application->HelpFile();
  seen.mainIsKelvane = Application->MainForm() == KelvaneForm;
  // The second form made (the About box) starts hidden.
  seen.aboutHidden = Application->ComponentCount() == 2 && !static_cast<TForm*>(Application->Component(1))->Visible();
  KelvaneForm->Emplacement->SetCaption("d:\\Arrivee");
  KelvaneForm->UpdateHistory();
  PostMessageA(KelvaneForm->Handle(), WM_CLOSE, 0, 0);
}

TEST(StartUp, RunsTheMainWindowUntilItClosesThenStoresTheHistory) {
  HistoryKeyLock lock;
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kKey);
  EXPECT_EQ(KelvaneStart(CloseSoon), 0);
  EXPECT_TRUE(seen.mainFormMade);
  EXPECT_TRUE(seen.mainIsKelvane);
  EXPECT_TRUE(seen.aboutHidden);
  EXPECT_EQ(seen.title, texts::kAppTitle);
  EXPECT_EQ(seen.helpFile, "kelvane.chm");
  // The forms are gone and the history was written by the main window's end.
  EXPECT_EQ(KelvaneForm, nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
  kv::RegKey key;
  ASSERT_TRUE(key.Open(kv::RegRoot::kCurrentUser, kKey, false));
  int32_t count = 0;
  EXPECT_TRUE(key.ReadInteger("TailleHistorique", count));
  EXPECT_EQ(count, 2);
  std::string first;
  EXPECT_TRUE(key.ReadString("Emplacement0", first));
  EXPECT_EQ(first, "d:\\Arrivee");
  key.Close();
  kv::RegDeleteKeyTree(kv::RegRoot::kCurrentUser, kKey);
}

}  // namespace
