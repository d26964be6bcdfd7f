// The lock that test programs sharing one prefix take: had when free or left by a holder that ended,
// let go at the end of its life, and, not had in time, a failed test that says so and runs no further.
#include "test_lock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"

namespace {

// The lock's name and the trace file, handed to this program started again by the last test.
const char kLockVariable[] = "KELVANE_LOCK_TEST_NAME";
const char kTraceVariable[] = "KELVANE_LOCK_TEST_TRACE";

std::string Variable(const char* name) {
  char buf[1024] = "";
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// A name of this process only, so that no other test program meets it.
std::string OwnLockName(const char* what) {
  return std::string("Local\\KelvaneLockTest-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// True when another thread gets the lock without waiting (it lets it go at once).
bool HadFromAnotherThread(const std::string& name) {
  bool had = false;
  std::thread other([&] {
    try {
      NamedTestLock lock(name.c_str(), 0);
      had = true;
    } catch (const TestLockNotHad&) {
    }
  });
  other.join();
  return had;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Appends a step to the trace file of the started program.
void Trace(const char* step) {
  std::ofstream(Variable(kTraceVariable), std::ios::binary | std::ios::app) << step << "\n";
}

}  // namespace

TEST(NamedTestLock, AFreeLockIsHadAndLetGoAtTheEndOfItsLife) {
  const std::string name = OwnLockName("free");
  {
    NamedTestLock lock(name.c_str(), 0);
    EXPECT_FALSE(HadFromAnotherThread(name)) << "two holders at once";
  }
  EXPECT_TRUE(HadFromAnotherThread(name)) << "the lock was not let go";
}

TEST(NamedTestLock, ALockLeftByAHolderThatEndedIsHad) {
  const std::string name = OwnLockName("left");
  HANDLE kept = nullptr;  // the ended holder's handle, which keeps the lock in being
  std::thread holder([&] {
    kept = CreateMutexA(nullptr, FALSE, name.c_str());
    WaitForSingleObject(kept, 0);
  });
  holder.join();
  ASSERT_NE(kept, nullptr);
  EXPECT_NO_THROW(NamedTestLock lock(name.c_str(), 0));
  CloseHandle(kept);
}

TEST(NamedTestLock, ALockNotHadInTimeSaysWhichAndWhy) {
  const std::string name = OwnLockName("held");
  NamedTestLock held(name.c_str());
  std::string message;
  std::thread other([&] {
    try {
      NamedTestLock lock(name.c_str(), 0);
    } catch (const TestLockNotHad& e) {
      message = e.what();
    }
  });
  other.join();
  EXPECT_EQ(message,
            "the test lock " + name + " was not had within 0 ms: another test program holds it; the test stops here");
}

// The tests of the program started again by the next test, while the lock is held elsewhere (they do
// not run otherwise). Each step they reach is written to the trace file.
TEST(DISABLED_LockHeldElsewhere, TakenInTheBody) {
  Trace("body began");
  NamedTestLock lock(Variable(kLockVariable).c_str(), 0);
  Trace("body went on");
}

class DISABLED_LockHeldElsewhereFixture : public ::testing::Test {
 protected:
  void SetUp() override { Trace("SetUp"); }
  void TearDown() override { Trace("TearDown"); }
  NamedTestLock lock_{Variable(kLockVariable).c_str(), 0};
};

TEST_F(DISABLED_LockHeldElsewhereFixture, HeldByTheFixture) { Trace("fixture body"); }

// Another program holds the lock: each test that needs it fails with the lock's message, and
// nothing of it runs after the lock (the fixture's SetUp, body and TearDown included).
TEST(NamedTestLock, NotHadInTimeTheTestFailsAndRunsNoFurther) {
  const std::string name = OwnLockName("elsewhere");
  NamedTestLock held(name.c_str());
  const std::string folder = TempFolder("kv-lock");
  const std::string trace = folder + "\\trace.txt", output = folder + "\\output.txt";
  DeleteFileA(trace.c_str());
  SetEnvironmentVariableA(kLockVariable, name.c_str());
  SetEnvironmentVariableA(kTraceVariable, trace.c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  std::string cmd = "\"" + OwnPath() + "\" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_LockHeldElsewhere*";
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  SetEnvironmentVariableA(kLockVariable, nullptr);
  SetEnvironmentVariableA(kTraceVariable, nullptr);
  ASSERT_TRUE(started);
  // A safety limit only: the program ends as soon as its two tests have failed.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string said = ReadWhole(output);
  EXPECT_EQ(code, 1u) << said;
  const std::string why = "the test lock " + name + " was not had within 0 ms: another test program holds it";
  size_t first = said.find(why), second = first == std::string::npos ? first : said.find(why, first + 1);
  EXPECT_NE(second, std::string::npos) << "the lock's message is not said for both tests:\n" << said;
  EXPECT_NE(said.find("[  FAILED  ] DISABLED_LockHeldElsewhere.TakenInTheBody"), std::string::npos) << said;
  EXPECT_NE(said.find("[  FAILED  ] DISABLED_LockHeldElsewhereFixture.HeldByTheFixture"), std::string::npos) << said;
  EXPECT_EQ(ReadWhole(trace), "body began\n");
  DeleteFileA(trace.c_str());
  DeleteFileA(output.c_str());
  RemoveDirectoryA(folder.c_str());
}
