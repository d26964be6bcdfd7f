// The drop receiver with real drop handles sent to the attached window, and the folder picker on the shell's dialog.
#include "shell/filesdrop.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/stdctrls.h"
#include "window_helpers.h"

namespace {

// Copies the list out, so a handler can keep what one drop held after a later drop has replaced
// it, and whole lists compare in one check.
std::vector<std::string> ListOf(TStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

// DragAcceptFiles works by setting or clearing this extended style, so reading it shows whether
// Explorer would offer files to the window.
bool AcceptsFiles(HWND h) { return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

// The form is the owner passed to both the panel and the receiver, and TearDown deletes only the
// form. A test that deletes one of the two itself sets the pointer to null.
class FilesDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetClientSize(300, 200);
    panel_ = new TPanel(form_);
    panel_->SetBounds(0, 0, 144, 153);
    drop_ = new TFilesDrop(form_);
    form_->Show();
    PumpMessages();
  }
  void TearDown() override { delete form_; }
  // SendMessage returns only after the window procedure has run, so OnDrop and the list can be
  // checked on the next line. The handle is not freed here, unlike in the detached test, where no
  // receiver takes the message.
  LRESULT Drop(const std::vector<std::string>& paths, POINT at = {12, 34}) {
    return SendMessageA(panel_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths, at)), 0);
  }
  TForm* form_ = nullptr;
  TPanel* panel_ = nullptr;
  TFilesDrop* drop_ = nullptr;
};

TEST_F(FilesDropTest, StartsDetachedAndEnablingWithoutAControlDoesNothing) {
  EXPECT_EQ(drop_->FileCount(), 0);
  EXPECT_EQ(drop_->Files()->Count(), 0);
  EXPECT_EQ(drop_->DropControl(), nullptr);
  // EnableDrop() needs both the enabled setting and an attached control: with the setting alone it
  // stays false and no window gets the accept style.
  drop_->SetEnabled(true);
  EXPECT_FALSE(drop_->EnableDrop());
  EXPECT_FALSE(AcceptsFiles(panel_->Handle()));
}

TEST_F(FilesDropTest, ADropFillsFilesAndRaisesOnDropOnce) {
  drop_->SetParentControl(panel_);
  EXPECT_TRUE(drop_->EnableDrop());
  EXPECT_TRUE(AcceptsFiles(panel_->Handle()));
  std::vector<TObject*> senders;
  std::vector<std::vector<std::string>> seen;
  drop_->OnDrop = [&](TObject* s) {
    senders.push_back(s);
    seen.push_back(ListOf(*drop_->Files()));
  };
  // Zero is the reply for a handled WM_DROPFILES. The point checked below is Drop's default, 12
  // and 34.
  EXPECT_EQ(Drop({"C:\\temp\\un.txt"}), 0);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], drop_);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"C:\\temp\\un.txt"}));
  EXPECT_EQ(drop_->FileCount(), 1);
  EXPECT_EQ(drop_->DropPoint().x, 12);
  EXPECT_EQ(drop_->DropPoint().y, 34);
}

TEST_F(FilesDropTest, SeveralFilesAndLongPathsAreReadWholeInOrder) {
  drop_->SetParentControl(panel_);
  // 3 + 120 + 1 = 124 characters, so "court.txt" brings the path to 133. In the third case the x
  // path reaches 124 + 200 + 4 = 328, beyond MAX_PATH (260), and short paths on either side would
  // show characters left over from a longer one.
  std::string longDir = "C:\\" + std::string(120, 'd') + "\\";
  struct Case {
    std::vector<std::string> paths;
  } cases[] = {
      {{"A:\\un.gz.1", "C:\\deux\\trois.doc", "C:\\\351t\351\\quatre"}},
      {{longDir + "court.txt"}},  // 133 characters
      {{"C:\\a", longDir + std::string(200, 'x') + ".dat", "C:\\b", longDir + "y.dat"}},
      {{std::string("C:\\") + std::string(125, 'e')}},  // exactly 128
  };
  // One receiver takes all the cases in turn, so the list has to shrink as well as grow: 3 files,
  // then 1, 4 and 1.
  for (const Case& c : cases) {
    int raised = 0;
    // The handler refers to this pass's counter, so it is replaced before each drop.
    drop_->OnDrop = [&](TObject*) { ++raised; };
    Drop(c.paths);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(ListOf(*drop_->Files()), c.paths);
    EXPECT_EQ(drop_->FileCount(), static_cast<int>(c.paths.size()));
  }
}

TEST_F(FilesDropTest, WithoutOnDropTheListIsStillUpdated) {
  drop_->SetParentControl(panel_);
  Drop({"C:\\x", "C:\\y"});
  EXPECT_EQ(drop_->FileCount(), 2);
  // The second drop replaces the first list and is not added to it: the count goes from 2 to 1.
  Drop({"C:\\z"});
  EXPECT_EQ(ListOf(*drop_->Files()), (std::vector<std::string>{"C:\\z"}));
  EXPECT_EQ(drop_->FileCount(), 1);
}

TEST_F(FilesDropTest, OtherMessagesReachTheControlsOwnProcedure) {
  panel_->SetCaption("volet");
  drop_->SetParentControl(panel_);
  // The receiver sits in front of the panel's procedure and has to pass on what it does not
  // handle. The 5 is the length of "volet", which the panel's side answers.
  EXPECT_EQ(SendMessageA(panel_->Handle(), WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_EQ(WindowTextOf(panel_->Handle()), "volet");
  // The panel still lays out its aligned children through its own procedure.
  auto* child = new TPanel(panel_);
  child->SetAlign(alClient);
  panel_->SetBounds(0, 0, 100, 80);
  PumpMessages();
  // The panel is now 100 wide. A child aligned to the client area nearly fills it, and the limit
  // of 90 leaves room for borders.
  EXPECT_GT(child->Width(), 90);
}

TEST_F(FilesDropTest, DisablingKeepsTheProcedureAndRefusesDrops) {
  drop_->SetParentControl(panel_);
  // Read after attaching, so this is the receiver's procedure. Both readings use the same A call
  // because Windows may return a special handle, not the plain address, when the window's
  // character set differs from the call's. GWL_WNDPROC exists only in 32-bit builds, where the
  // value fits a LONG.
  WNDPROC taken = reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC));
  drop_->SetEnabled(false);
  EXPECT_FALSE(drop_->EnableDrop());
  EXPECT_FALSE(AcceptsFiles(panel_->Handle()));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), taken);
  drop_->SetEnabled(true);
  EXPECT_TRUE(AcceptsFiles(panel_->Handle()));
}

TEST_F(FilesDropTest, AttachingTheSameControlAgainChangesNothing) {
  drop_->SetParentControl(panel_);
  WNDPROC taken = reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC));
  // Disabled first so that a repeated attach would show: the last check expects the second
  // SetParentControl to leave drops off. Hooking twice would also risk saving the receiver's own
  // procedure as the one to call next, which would then call itself.
  drop_->SetEnabled(false);
  drop_->SetParentControl(panel_);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), taken);
  EXPECT_FALSE(drop_->EnableDrop());
}

TEST_F(FilesDropTest, DetachingGivesTheWindowItsProcedureBack) {
  // Taken before attaching, as the value that detaching must put back.
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC));
  drop_->SetParentControl(panel_);
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), own);
  drop_->SetParentControl(nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), own);
  EXPECT_EQ(drop_->DropControl(), nullptr);
  EXPECT_FALSE(drop_->EnableDrop());
  EXPECT_FALSE(AcceptsFiles(panel_->Handle()));
  // A drop now goes to the panel's own procedure: the receiver sees nothing.
  int raised = 0;
  drop_->OnDrop = [&](TObject*) { ++raised; };
  HDROP h = MakeDrop({"C:\\ignored"}, POINT{0, 0});
  SendMessageA(panel_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0);
  // With no receiver attached nobody else releases the handle, so the test frees it once the send
  // has returned.
  GlobalFree(h);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(drop_->FileCount(), 0);
  // Destroying the receiver afterwards leaves the window alone.
  delete drop_;
  drop_ = nullptr;
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), own);
}

TEST_F(FilesDropTest, MovingToAnotherControlDetachesTheFirst) {
  auto* other = new TPanel(form_);
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC));
  drop_->SetParentControl(panel_);
  drop_->SetParentControl(other);
  // A single call moves the receiver: the first panel gets back both its procedure and its style
  // before drops are tried on the second.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), own);
  EXPECT_FALSE(AcceptsFiles(panel_->Handle()));
  EXPECT_TRUE(AcceptsFiles(other->Handle()));
  SendMessageA(other->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"C:\\o"}, POINT{1, 1})), 0);
  EXPECT_EQ(ListOf(*drop_->Files()), (std::vector<std::string>{"C:\\o"}));
}

TEST_F(FilesDropTest, DestroyingTheReceiverDetachesIt) {
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC));
  drop_->SetParentControl(panel_);
  // Deleted while still attached. Without the restore, the window would go on calling a procedure
  // whose object is gone.
  delete drop_;
  drop_ = nullptr;
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(panel_->Handle(), GWL_WNDPROC)), own);
  EXPECT_FALSE(AcceptsFiles(panel_->Handle()));
}

TEST_F(FilesDropTest, TheWindowGoingFirstUnhooksTheReceiver) {
  drop_->SetParentControl(panel_);
  EXPECT_EQ(drop_->Window(), panel_->Handle());
  delete panel_;  // its window goes while the receiver is attached
  panel_ = nullptr;
  // The receiver has to notice the window's end by itself. A handle kept past this point could be
  // reused by Windows for another window, and the calls below would then act on that one.
  EXPECT_EQ(drop_->Window(), nullptr);
  // Disabling, detaching and deleting afterwards touch no window.
  drop_->SetEnabled(false);
  drop_->SetParentControl(nullptr);
  delete drop_;
  drop_ = nullptr;
}

TEST_F(FilesDropTest, ASubclassedControlKeepsItsOwnHandlingUnderTheReceiver) {
  // A memo's window is of the system's class, already subclassed by its control.
  auto* memo = new TMemo(form_);
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  // This puts a third layer on the window: the system's edit procedure, the memo's, then the
  // receiver's. Detaching must take off only the top one.
  drop_->SetParentControl(memo);
  EXPECT_EQ(drop_->Window(), memo->Handle());
  EXPECT_TRUE(AcceptsFiles(memo->Handle()));
  EXPECT_EQ(SendMessageA(memo->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"C:\\m"}, POINT{2, 3})), 0),
            0);
  EXPECT_EQ(ListOf(*drop_->Files()), (std::vector<std::string>{"C:\\m"}));
  memo->Lines()->Add("ligne");
  // Exactly one change for one added line: the drop before it raised none, and the hook neither
  // swallows nor doubles the event.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(memo->Lines()->Get(0), "ligne");
  // Detached, the memo still raises its own events.
  drop_->SetParentControl(nullptr);
  EXPECT_EQ(drop_->Window(), nullptr);
  memo->Lines()->Add("encore");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(TWinControl::FromHandle(memo->Handle()), memo);
}

// ---- Folder picker ----

std::string TempFolder() {
  char buf[MAX_PATH] = "";
  GetTempPathA(sizeof buf, buf);
  // GetTempPath ends its result with a backslash, so the name follows directly. The process id
  // keeps simultaneous runs apart, and a folder that already exists is simply used again.
  std::string dir = std::string(buf) + "kv_picker_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

TEST(PathToIdList, TurnsAFolderIntoAListAndBack) {
  std::string dir = TempFolder();
  kv::CoTaskPtr<ITEMIDLIST> list = PathToIdList(dir.c_str());
  ASSERT_TRUE(list);
  char back[MAX_PATH] = "";
  ASSERT_TRUE(SHGetPathFromIDListA(list.Get(), back));
  // Compared without regard to case, since the shell may return the path with different capitals
  // from those given.
  EXPECT_EQ(lstrcmpiA(back, dir.c_str()), 0) << back;
  EXPECT_FALSE(PathToIdList((dir + "\\absent").c_str()));
  RemoveDirectoryA(dir.c_str());
}

// Called for each child window of the dialog, because the title text is looked for in a control
// inside it. Returning TRUE continues the enumeration; p is the flag to set. \351 is the e acute
// of the Windows Western code page.
BOOL CALLBACK FindTitle(HWND h, LPARAM p) {
  if (WindowTextOf(h) == "S\351lectionner le dossier") *reinterpret_cast<std::atomic<bool>*>(p) = true;
  return TRUE;
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell's folder dialog needs COM on the thread that shows it. TearDown balances this call
    // after the form is gone.
    CoInitialize(nullptr);
    form_ = new TForm(nullptr);
    form_->Show();
  }
  void TearDown() override {
    delete form_;
    CoUninitialize();
  }
  TForm* form_ = nullptr;
};

TEST_F(BrowseTest, CancelGivesFalse) {
  DialogWatch watch;
  std::atomic<bool> found{false};
  std::atomic<bool> seenTitle{false};
  // BrowseForFolder blocks this thread until the dialog closes, so another thread has to find the
  // dialog and answer it. Its results are judged after the join, when it can no longer change
  // them.
  std::thread helper([&] {
    HWND dlg = watch.Wait();
    if (!dlg) return;
    found = true;
    EnumChildWindows(dlg, FindTitle, reinterpret_cast<LPARAM>(&seenTitle));
    // The same message as a click on Cancel: the button's id with a zero notification code.
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  char path[300] = "inchang\351";
  EXPECT_FALSE(BrowseForFolder(form_, "S\351lectionner le dossier", path, nullptr));
  watch.Done();
  helper.join();
  ASSERT_TRUE(found) << "no folder dialog was shown";
  EXPECT_TRUE(seenTitle);
}

TEST_F(BrowseTest, ConfirmingTheRootGivesItsPath) {
  std::string dir = TempFolder();
  DialogWatch watch;
  std::atomic<bool> found{false};
  std::thread helper([&] {
    HWND dlg = watch.Wait();
    if (!dlg) return;
    found = true;
    HWND tree = FindWindowExA(dlg, nullptr, "SysTreeView32", nullptr);
    // Without a tree the selection is skipped, but OK is still posted, so the dialog closes and
    // the test fails on its checks rather than hanging.
    if (tree) {
      LRESULT root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, root);
    }
    // The selection was sent, so it is done; whatever the dialog posted to
    // itself meanwhile comes before this.
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  });
  char path[300] = "";
  EXPECT_TRUE(BrowseForFolder(form_, "Choisir", path, dir.c_str()));
  watch.Done();
  helper.join();
  ASSERT_TRUE(found) << "no folder dialog was shown";
  EXPECT_EQ(lstrcmpiA(path, dir.c_str()), 0) << path;
  RemoveDirectoryA(dir.c_str());
}

TEST_F(BrowseTest, ARootThatCannotBeParsedOpensAtTheDesktop) {
  DialogWatch watch;
  std::atomic<bool> found{false};
  std::string rootText;
  std::thread helper([&] {
    HWND dlg = watch.Wait();
    if (!dlg) return;
    found = true;
    HWND tree = FindWindowExA(dlg, nullptr, "SysTreeView32", nullptr);
    if (tree) {
      char text[260] = "";
      // The tree belongs to another thread of this same process, so it can write its text straight
      // into this buffer.
      TVITEMA item{};
      item.mask = TVIF_TEXT;
      item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
      // A plain string is enough here: the test thread reads it only after the join.
      rootText = text;
    }
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  char path[300] = "";
  EXPECT_FALSE(BrowseForFolder(form_, "Choisir", path, "Q:\\nulle\\part"));
  watch.Done();
  helper.join();
  ASSERT_TRUE(found) << "no folder dialog was shown";
  // The desktop's own display name, whatever the language.
  char desktop[MAX_PATH] = "";
  kv::CoTaskPtr<ITEMIDLIST> pidl;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, pidl.Put());
  SHFILEINFOA info{};
  // With SHGFI_PIDL the first argument is an item list, not a path, hence the cast.
  SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl.Get()), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
  std::snprintf(desktop, sizeof desktop, "%s", info.szDisplayName);
  EXPECT_EQ(rootText, desktop);
}

}  // namespace
