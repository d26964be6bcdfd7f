// Every unit test program's drives other than A: (posix): one temporary folder, made before the tests and removed
// after.
#include <gtest/gtest.h>

#include <memory>

#include "platform/file.h"
#include "sim/files.h"

namespace {

class DriveRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<sim::TempFolder>();
    kv::SetDriveRoot(folder_->Path());
  }
  void TearDown() override {
    kv::SetDriveRoot("");
    folder_.reset();
  }

 private:
  std::unique_ptr<sim::TempFolder> folder_;
};

const ::testing::Environment* const g_driveRoot = ::testing::AddGlobalTestEnvironment(new DriveRootEnvironment);

}  // namespace
