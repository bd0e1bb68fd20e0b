// The allocation programs' fixture: the serial test set-up with the drivers in
// fast mode, and drivers made by class name.
#pragma once

#include <memory>
#include <string>

#include "SerialIoFixtures.h"
#include "core/Globals.h"

// Beside the serial fixtures, which are local to each test program.
namespace {

class FastSerialIoTest : public SerialIoTest {
 protected:
  void SetUp() override {
    SerialIoTest::SetUp();
    fast_ = globals::FastMode;
    globals::FastMode = true;
  }
  void TearDown() override {
    globals::FastMode = fast_;
    SerialIoTest::TearDown();
  }
  std::unique_ptr<TIOInterface> Make(const std::string& cls) {
    return std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
  }

 private:
  bool fast_ = false;
};

}  // namespace
