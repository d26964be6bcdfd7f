// The handle owners of platform/win32: each kind released exactly once, moves hand the handle on, detach gives it up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/win32/handle.h"
#include "res/resource.h"

namespace {

// A kernel handle the process still holds.
bool Open(HANDLE h) {
  // The call fails for a closed handle; the flags themselves are not used. Windows may give a
  // closed handle's value to a new object, so the check has to follow the close with nothing
  // opened in between.
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(ScopedHandle, ReleasesOnceWhateverWayTheHandleGoes) {
  HANDLE raw = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    kv::KernelHandle owner(raw);
    EXPECT_TRUE(owner);
    // The one event passes from owner to moved to assigned. Each source reads as empty afterwards,
    // so when the three leave the scope only assigned closes it.
    kv::KernelHandle moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.Get(), raw);
    kv::KernelHandle assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(Open(raw));
  }
  EXPECT_FALSE(Open(raw)) << "the last owner leaves the scope: the event is closed";

  // Attach closes the handle held before taking the new one; Detach gives it up.
  HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  kv::KernelHandle owner(first);
  owner.Attach(second);
  EXPECT_FALSE(Open(first));
  EXPECT_TRUE(Open(second));
  HANDLE given = owner.Detach();
  EXPECT_EQ(given, second);
  EXPECT_FALSE(owner);
  owner.Close();  // nothing held: nothing closed
  EXPECT_TRUE(Open(second));
  // After Detach the event belongs to the test, which has to close it.
  CloseHandle(second);
}

TEST(ScopedHandle, EmptyIsWhatTheFailedCallReturns) {
  // CreateFile fails with INVALID_HANDLE_VALUE, OpenMutex with null: both read as empty, neither is closed.
  kv::SystemFileHandle file(
      CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
  EXPECT_EQ(file.Get(), INVALID_HANDLE_VALUE);
  kv::KernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"kelvane-no-such-mutex"));
  EXPECT_FALSE(mutex);
  kv::SystemFileHandle empty;
  // Each owner's default state is its own kind's empty value: INVALID_HANDLE_VALUE for files and
  // searches, null for kernel handles.
  EXPECT_EQ(empty.Get(), INVALID_HANDLE_VALUE);
  kv::FindHandle search;
  EXPECT_EQ(search.Get(), INVALID_HANDLE_VALUE);
}

TEST(ScopedHandle, FileFindAndKeyOwnersLetTheirObjectsGo) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "kv_handles_test";
  fs::create_directories(folder);
  const fs::path path = folder / "held.bin";
  // The unnamed stream closes at the end of this statement. Were it still open, the open without
  // sharing below would be refused.
  std::ofstream(path) << "x";
  {
    kv::SystemFileHandle file(CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // Opened without sharing: a second open is refused while the owner lives.
    kv::SystemFileHandle again(
        CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(again);
  }
  kv::SystemFileHandle reopened(
      CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(reopened) << "the first owner closed the file";
  // Closed by hand because this owner lives to the end of the test: a file opened without delete
  // sharing would make remove_all fail.
  reopened.Close();

  WIN32_FIND_DATAW data;
  {
    kv::FindHandle search(FindFirstFileW((folder / L"*").wstring().c_str(), &data));
    ASSERT_TRUE(search);
  }
  // An open search holds the folder itself, so it could not vanish while the handle lived.
  fs::remove_all(folder);
  EXPECT_FALSE(fs::exists(folder)) << "no search is left open on the folder";

  const wchar_t* name = L"Software\\varnix\\KelvaneHandleTest";
  {
    kv::KeyHandle key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(key);
    // Copied before Close, since the owner no longer holds the key afterwards. The query on the
    // raw value has to fail.
    HKEY raw = key.Get();
    key.Close();
    DWORD values = 0;
    EXPECT_NE(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS)
        << "the key is closed";
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, name);
}

TEST(ScopedHandle, IconsLoadedForOneWindowAreDestroyed) {
  // Loaded without LR_SHARED, so the icon is the caller's to destroy; a shared icon must not be
  // destroyed.
  HICON raw = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(KV_IDI_KELVANE), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(raw, nullptr);
  ICONINFO info{};
  {
    kv::IconHandle icon(raw);
    ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
    // GetIconInfo creates new copies of both bitmaps on every success, and the caller has to
    // delete them. The last call is expected to fail, so it leaves none to delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_FALSE(GetIconInfo(raw, &info));
}

}  // namespace
