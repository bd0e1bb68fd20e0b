// The allocation programs' fixture: the serial test set-up with the drivers in
// fast mode, and drivers made by class name.
#pragma once

#include <memory>
#include <string>

#include "SerialIoFixtures.h"
#include "testsupport/core/ComponentFixtures.h"

// Beside the serial fixtures, which are local to each test program.
namespace {

class FastSerialIoTest : public SerialIoTest {
 protected:
  std::unique_ptr<TIOInterface> Make(const std::string& cls) {
    return std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
  }

 private:
  TFastModeScope fast_;
};

}  // namespace
