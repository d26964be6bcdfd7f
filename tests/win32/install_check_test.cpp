// The command-line switches of the installer and the uninstaller's bootstrap,
// seen from outside: this test program, started again with a switch, runs
// InstallerCheck as the program does and writes down what happened (message
// boxes are answered and recorded through the message-box hook).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/install_form.h"
#include "install/installer_check.h"
#include "install/reports.h"
#include "install_test_support.h"
#include "platform/environment.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/text.h"

using namespace console;
using namespace install;

namespace {

namespace fs = std::filesystem;

const char kResultVariable[] = "KV_CHECK_RESULT";
// Set for a child whose start of the uninstaller's copy must fail.
const char kStartFailsVariable[] = "KV_CHECK_START_FAILS";

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void Append(const char* file, const std::string& line) {
  if (FILE* f = std::fopen(file, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// The child's part: what start-up does before any form of its own.
int ChildMain(int argc, char** argv, const char* resultFile) {
  Application->Initialize();
  kv::SetMessageBoxHook([resultFile](const kv::MessageBoxCall& call) {
    Append(resultFile, "box|" + call.caption + "|" + Escape(call.text) + "|" + std::to_string(call.icon) + "|" +
                           std::to_string(call.buttons));
    return static_cast<int>(kv::kIdOk);
  });
  char fails[8];
  if (GetEnvironmentVariableA(kStartFailsVariable, fails, sizeof fails) > 0)
    kv::SetProcessStartHook([](const std::string&) { return false; });
  bool result = InstallerCheck();
  std::string line = "check|" + std::to_string(result) + "|" + std::to_string(FormInstall != nullptr) + "|" +
                     std::to_string(InstallMode) + "|" + (argc > 1 ? argv[1] : "") + "|" + kv::CurrentDirectory() +
                     "|" + kv::ModulePath();
  if (FormInstall) line += "|" + FormInstall->Caption();
  Append(resultFile, line);
  return 0;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string p;
  while (std::getline(in, p, sep)) parts.push_back(p);
  return parts;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  while (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// The files the system deletes when it next starts, as one text (the names
// and their empty targets, each ended by a zero byte).
const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
std::string PendingRemovals() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  DWORD type = 0, size = 0;
  std::string data;
  if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size);
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                         &size) != ERROR_SUCCESS)
      data.clear();
    data.resize(size);
  }
  RegCloseKey(key);
  return data;
}
void SetPendingRemovals(const std::string& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  if (data.empty())
    RegDeleteValueA(key, "PendingFileRenameOperations");
  else
    RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// A path as the program's strings hold it (platform/text.h): a name outside the 8-bit code page in UTF-8.
std::string Text(const fs::path& p) { return kv::TextFromWide(p.wstring()); }

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kvchk" + std::to_string(rd() % 100000000u));
    fs::create_directories(root_);
    result_ = (root_ / "result.txt").string();
    self_ = kv::ModulePath();
    hadTemp_ = kv::GetEnvironment("TEMP", temp_);
    hadTmp_ = kv::GetEnvironment("TMP", tmp_);
    SetEnvironmentVariableA(kResultVariable, result_.c_str());
    saved_ = fs::current_path();
  }
  void TearDown() override {
    SetEnvironmentVariableA(kResultVariable, nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp_ ? temp_.c_str() : nullptr);
    SetEnvironmentVariableA("TMP", hadTmp_ ? tmp_.c_str() : nullptr);
    fs::current_path(saved_);
    std::error_code ec;
    // The started copies may still be ending.
    for (int i = 0; i < 50 && fs::exists(root_); ++i) {
      fs::remove_all(root_, ec);
      if (fs::exists(root_)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Runs `exe` with `arguments` in a job object of its own and waits until it and
  // every program it started have ended (the job says so: no process left in it).
  // programs_ is how many programs ran, the first one included; the exit code of the first.
  int Run(const std::string& exe, const std::string& arguments) {
    int& programs = programs_;
    programs = -1;
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
    link.CompletionKey = job;
    link.CompletionPort = port;
    EXPECT_TRUE(SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link, sizeof link));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    int code = -1;
    std::wstring wide = kv::WideFromText(line);
    if (CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
      EXPECT_TRUE(AssignProcessToJobObject(job, pi.hProcess));
      ResumeThread(pi.hThread);
      // Each message of the job; the safety limit only keeps a broken test from hanging.
      int started = 0;
      bool empty = false;
      DWORD message = 0;
      ULONG_PTR key = 0;
      LPOVERLAPPED data = nullptr;
      while (!empty && GetQueuedCompletionStatus(port, &message, &key, &data, 60000)) {
        if (message == JOB_OBJECT_MSG_NEW_PROCESS) ++started;
        empty = message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO;
      }
      EXPECT_TRUE(empty) << "the programs of the job have not all ended";
      if (empty) programs = started;
      DWORD exit = 0;
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &exit))
        code = static_cast<int>(exit);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    } else {
      ADD_FAILURE() << "cannot start " << line;
    }
    CloseHandle(port);
    CloseHandle(job);
    return code;
  }
  // The records of the result file, every program that writes there having ended.
  std::vector<std::vector<std::string>> Records() {
    std::vector<std::vector<std::string>> records;
    for (const std::string& l : Split(ReadAll(result_), '\n')) {
      if (!l.empty()) records.push_back(Split(l, '|'));
    }
    return records;
  }
  // A folder holding a copy of this program as Kelvane.exe, and install.ini when asked.
  fs::path InstallFolder(bool withIni) {
    fs::path d = root_ / "Program Files" / "Kelvane";
    fs::create_directories(d);
    fs::copy_file(self_, d / "Kelvane.exe", fs::copy_options::overwrite_existing);
    if (withIni) std::ofstream(d / "install.ini", std::ios::binary) << std::string("\0\0\0\0", 4) << "ini bytes";
    return d;
  }
  void ExpectUninstallerStartedFrom(const fs::path& temp, const fs::path& d) {
    EXPECT_EQ(programs_, 2) << "the program and the uninstaller it started";
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& r = records[0];
    ASSERT_GE(r.size(), 8u);
    EXPECT_EQ(r[0], "check");
    EXPECT_EQ(r[1], "1");  // an installer switch
    EXPECT_EQ(r[2], "1");  // the window made
    EXPECT_EQ(r[3], "0");  // uninstall mode
    EXPECT_EQ(r[4], "-uninstall2");
    EXPECT_EQ(Lower(r[5]), Lower(Text(temp)));  // started in the temporary folder
    EXPECT_EQ(Lower(r[6]), Lower(Text(temp / "Kelvane.exe")));
    EXPECT_EQ(r[7], texts::kUninstallCaption);
    EXPECT_EQ(ReadAll(temp / "Kelvane.exe"), ReadAll(d / "Kelvane.exe"));
    EXPECT_EQ(ReadAll(temp / "install.ini"), ReadAll(d / "install.ini"));
  }

  fs::path root_, saved_;
  std::string result_, self_, temp_, tmp_;
  int programs_ = -1;
  bool hadTemp_ = false, hadTmp_ = false;
};

TEST_F(Check, OnlyTheExactSwitchesInTheFirstPlaceCount) {
  struct Case {
    const char* arguments;
    const char* result;
    const char* form;
    const char* mode;
  } cases[] = {
      {"", "0", "0", "1"},
      {"-install", "1", "1", "1"},
      {"-install -uninstall2 more", "1", "1", "1"},
      {"-uninstall2", "1", "1", "0"},
      {"-Install", "0", "0", "1"},
      {"/install", "0", "0", "1"},
      {"-UNINSTALL2", "0", "0", "1"},
      {"-installer", "0", "0", "1"},
      {"file.txt -install", "0", "0", "1"},
  };
  fs::current_path(root_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove(result_);
    EXPECT_EQ(Run(self_, c.arguments), 0);
    EXPECT_EQ(programs_, 1);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][1], c.result);
    EXPECT_EQ(records[0][2], c.form);
    EXPECT_EQ(records[0][3], c.mode);
  }
}

TEST_F(Check, UninstallCopiesItselfAndTheDescriptionAndStartsTheCopy) {
  fs::path d = InstallFolder(true);
  fs::path temp = root_ / "Temp";
  fs::create_directories(temp);
  std::ofstream(temp / "install.ini") << "an older file of the same name";
  SetEnvironmentVariableA("TEMP", temp.string().c_str());
  SetEnvironmentVariableA("TMP", (root_ / "not used").string().c_str());
  fs::current_path(root_);
  EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
  ExpectUninstallerStartedFrom(temp, d);
}

TEST_F(Check, UninstallFromFoldersNamedOutsideTheCodePage) {
  // Greek, Japanese and an emoji in the program's folder and the temporary folder: the switch is read whole from
  // the Unicode command line, and the copy is made and started where the names say.
  const fs::path d = root_ / fs::path(L"\u03A0\u03C1\u03CC\u03B3\u03C1\u03B1\u03BC\u03BC\u03B1") / "Kelvane";
  fs::create_directories(d);
  fs::copy_file(fs::path(kv::WideFromText(self_)), d / "Kelvane.exe");
  std::ofstream(d / "install.ini", std::ios::binary) << "ini bytes";
  const fs::path temp = root_ / fs::path(L"\u4E00\u6642 \U0001F4BE");
  fs::create_directories(temp);
  SetEnvironmentVariableW(L"TEMP", temp.wstring().c_str());
  EXPECT_EQ(Run(Text(d / "Kelvane.exe"), "-uninstall"), 0);
  ExpectUninstallerStartedFrom(temp, d);
}

TEST_F(Check, UninstallStartedFromTheTemporaryFolderKeepsItsFiles) {
  // The copy onto itself would empty install.ini: the files are already in place.
  fs::path d = InstallFolder(true);
  std::string ini = ReadAll(d / "install.ini");
  SetEnvironmentVariableA("TEMP", d.string().c_str());
  EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
  ExpectUninstallerStartedFrom(d, d);
  EXPECT_EQ(ReadAll(d / "install.ini"), ini);
  EXPECT_FALSE(ini.empty());
}

TEST_F(Check, UninstallFallsBackOnTmpThenOnTheDriveC) {
  fs::path d = InstallFolder(true);
  fs::path tmp = root_ / "Tmp";
  fs::create_directories(tmp);
  // TEMP not set, then set to an empty text: the same.
  for (const char* temp : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(temp ? "TEMP empty" : "TEMP not set");
    fs::remove(result_);
    SetEnvironmentVariableA("TEMP", temp);
    SetEnvironmentVariableA("TMP", tmp.string().c_str());
    EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
    ExpectUninstallerStartedFrom(tmp, d);
  }

  // Neither: "c:" and a backslash, and the root of C: as the current folder,
  // even when the program is started from another folder of drive C:.
  InstallTestLock lock;
  fs::remove(result_);
  SetEnvironmentVariableA("TEMP", nullptr);
  SetEnvironmentVariableA("TMP", nullptr);
  fs::current_path(root_);
  ASSERT_EQ(Lower(root_.string().substr(0, 2)), "c:");
  fs::path c = "C:\\";
  bool hadExe = fs::exists(c / "Kelvane.exe"), hadIni = fs::exists(c / "install.ini");
  ASSERT_FALSE(hadExe || hadIni) << "C:\\ already holds a Kelvane.exe or install.ini";
  const std::string pendingBefore = PendingRemovals();
  EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
  ExpectUninstallerStartedFrom(c, d);
  // The copies at the root are not left there: the system removes them when it next starts.
  const std::string pending = Lower(PendingRemovals());
  EXPECT_NE(pending.find("c:\\kelvane.exe"), std::string::npos) << pending;
  EXPECT_NE(pending.find("c:\\install.ini"), std::string::npos) << pending;
  SetPendingRemovals(pendingBefore);
  std::error_code ec;
  for (int i = 0; i < 50 && fs::exists(c / "Kelvane.exe"); ++i) {
    fs::remove(c / "Kelvane.exe", ec);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  fs::remove(c / "install.ini", ec);
}

TEST_F(Check, AFailedStartOfTheCopyIsShownInTheSameBox) {
  fs::path d = InstallFolder(true);
  fs::path temp = root_ / "Temp";
  fs::create_directories(temp);
  SetEnvironmentVariableA("TEMP", temp.string().c_str());
  SetEnvironmentVariableA(kStartFailsVariable, "1");
  EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
  SetEnvironmentVariableA(kStartFailsVariable, nullptr);
  EXPECT_EQ(programs_, 1);
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  const std::vector<std::string>& box = records[0];
  ASSERT_EQ(box.size(), 5u);
  EXPECT_EQ(box[0], "box");
  EXPECT_EQ(box[1], texts::kUninstallBootstrapCaption);
  EXPECT_EQ(box[2], Escape(FormatText(texts::kUninstallCannotStart, (temp / "Kelvane.exe").string().c_str())));
  EXPECT_EQ(box[3], std::to_string(kv::kMbIconError));
  EXPECT_EQ(box[4], std::to_string(kv::kMbOk));
  EXPECT_EQ(records[1][0], "check");
  EXPECT_EQ(records[1][2], "0");  // no window
}

TEST_F(Check, AFailedCopyIsShownInABoxAndNothingIsStarted) {
  struct Case {
    const char* what;
    bool withIni;
    bool tempExists;
  } cases[] = {{"install.ini missing beside the executable", false, true}, {"temporary folder missing", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(result_);
    std::error_code ec;
    fs::remove_all(root_ / "Program Files", ec);
    fs::path d = InstallFolder(c.withIni);
    fs::path temp = root_ / (std::string("Temp") + (c.tempExists ? "1" : "2"));
    if (c.tempExists) fs::create_directories(temp);
    SetEnvironmentVariableA("TEMP", temp.string().c_str());
    // The program and whatever it started have all ended when Run returns.
    EXPECT_EQ(Run((d / "Kelvane.exe").string(), "-uninstall"), 0);
    // Nothing started: the job held the program alone.
    EXPECT_EQ(programs_, 1);
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::vector<std::string>& box = records[0];
    ASSERT_EQ(box.size(), 5u);
    EXPECT_EQ(box[0], "box");
    EXPECT_EQ(box[1], texts::kUninstallBootstrapCaption);
    // The executable's copy is named, whichever copy failed.
    std::string exe = (d / "Kelvane.exe").string(), copy = (temp / "Kelvane.exe").string();
    EXPECT_EQ(box[2], Escape(FormatText(texts::kUninstallCannotCopy, exe.c_str(), copy.c_str())));
    EXPECT_EQ(box[3], std::to_string(kv::kMbIconError));
    EXPECT_EQ(box[4], std::to_string(kv::kMbOk));
    EXPECT_EQ(records[1][0], "check");
    EXPECT_EQ(records[1][1], "1");
    EXPECT_EQ(records[1][2], "0");  // no window
    // The executable was copied all the same when only install.ini was missing.
    EXPECT_EQ(fs::exists(temp / "Kelvane.exe"), c.tempExists);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char result[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(kResultVariable, result, sizeof result);
  if (n > 0 && n < sizeof result) return ChildMain(argc, argv, result);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
