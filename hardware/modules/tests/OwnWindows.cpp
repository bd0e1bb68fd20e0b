// The hardware windows, installed before any test as the program installs them at start.
// From the test environment, not a static initialiser: the modules' hooks are static
// members whose own initialisation may come after this file's.
#include <gtest/gtest.h>

#include "hardware/framework/DLG_Framework.h"
#include "hardware/modules/DLG_Modules.h"

namespace {

class TOwnWindows : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallHwFrameworkDialogs();
    InstallHwModulesDialogs();
  }
};

[[maybe_unused]] ::testing::Environment* const kOwnWindows = ::testing::AddGlobalTestEnvironment(new TOwnWindows);

}  // namespace
