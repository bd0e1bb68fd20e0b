// The main of the device API's tests, which stand alone like the library: no Qt.
#include <gtest/gtest.h>

#include "testsupport/Hooks.h"
#include "testsupport/MissingPeer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  THookList hooks;
  AddDeviceApiHooks(hooks);
  InstallIsolation(hooks);
  return RunTestsSkippingForMissingPeers();
}
