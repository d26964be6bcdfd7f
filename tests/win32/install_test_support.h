// What the installer's window tests share: the lock on fixed places of the prefix, and the unit tests' section builder.
#pragma once
#include "test_lock.h"
#include "tests/unit/install_fixture.h"

// Tests of the installer that use fixed places of the prefix (the product key,
// the user's language setting, C:\) take this lock, so that two test runs
// sharing one Wine prefix do not meet there.
struct InstallTestLock : NamedTestLock {
  InstallTestLock() : NamedTestLock("Local\\KelvaneInstallerTests") {}
};

using installtest::FormatText;
using installtest::Section;
