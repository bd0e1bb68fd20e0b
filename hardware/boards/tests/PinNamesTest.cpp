// The names a user typed for the pins of the drivers whose pins follow a chosen
// function or module type: kept through an unchanged OK of the driver's dialog
// and through the project record, as the boards with fixed pins keep them.
#include "testsupport/hardware/VendorFixtures.h"

#include <functional>
#include <memory>

#include "KonfigDialog.h"
#include "hardware/boards/IO_DEDITEC.h"
#include "hardware/boards/IO_Quancom.h"
#include "hardware/boards/IO_Velleman.h"
#include "hardware/boards/IO_Wasco.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

class PinNames : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    ResetDEDITECRoundRobin();
  }
  void TearDown() override {
    ResetDEDITECRoundRobin();
    VendorDriverTest::TearDown();
  }
};

using TMake = std::function<std::unique_ptr<TIOInterface>()>;

template <class T>
TMake Make() {
  return [] { return std::make_unique<T>(); };
}

TEST_F(PinNames, ATypedPinNameOutlivesTheDialogsOkAndTheProjectRecord) {
  const struct {
    const char* Name;
    TMake Create;
  } drivers[] = {
      {"Quancom USB module", Make<TQuancom_USBREL8>()}, {"QLIB read DI", Make<TQuancom_ReadDI>()},
      {"QLIB write DA", Make<TQuancom_WriteDA>()},      {"DELIB read DI", Make<TDEDITEC_ReadDI>()},
      {"DELIB write DO", Make<TDEDITEC_WriteDO>()},     {"DELIB time-out", Make<TDEDITEC_Timeout>()},
      {"Wasco", Make<TWasco>()},                        {"Velleman K8055", Make<TK8055>()},
  };
  for (const auto& d : drivers) {
    SCOPED_TRACE(d.Name);
    std::unique_ptr<TIOInterface> driver = d.Create();
    ASSERT_FALSE(driver->Ports.empty());
    ASSERT_FALSE(driver->Ports[0]->Pins.empty());
    TPin& pin = *driver->Ports[0]->Pins[0];
    const std::string shortName = pin.ShortName;
    pin.Name = "Pumpe Süd";
    {
      TModalScript user;
      user.Answer(mrOk);
      ASSERT_EQ(RunKonfigDialog(*driver), mrOk);
    }
    EXPECT_EQ(driver->Ports[0]->Pins[0]->Name, "Pumpe Süd") << "after OK";
    EXPECT_EQ(driver->Ports[0]->Pins[0]->ShortName, shortName);

    std::unique_ptr<TIOInterface> loaded = d.Create();
    ReadBytes(Written([&](TStream& s, TWriter& w) { driver->writeToStream(s, w); }),
              [&](TStream& s, TReader& r) { loaded->readFromStream(s, r); });
    EXPECT_EQ(loaded->Ports[0]->Pins[0]->Name, "Pumpe Süd") << "after reading the record";
    // The pin names the user did not touch stay the driver's own.
    if (loaded->Ports[0]->Pins.size() > 1) {
      EXPECT_EQ(loaded->Ports[0]->Pins[1]->Name, d.Create()->Ports[0]->Pins[1]->Name);
    }
  }
}

TEST_F(PinNames, ATypeOrFunctionWithOtherPinsTakesItsOwnNames) {
  TQuancom_USBREL8 module;
  module.Ports[0]->Pins[0]->Name = "Pumpe Süd";
  module.SetModuleType(2);  // opto inputs instead of relays
  EXPECT_EQ(module.Ports[0]->Pins[0]->ShortName, "IN1");
  EXPECT_EQ(module.Ports[0]->Pins[0]->Name, "Opto IN1");

  TWasco wasco;
  wasco.Ports[0]->Pins[0]->Name = "Pumpe Süd";
  wasco.Port().SetFunction(3);  // write bits instead of read bits
  EXPECT_EQ(wasco.Ports[0]->Pins[0]->ShortName, "WB0");
  EXPECT_EQ(wasco.Ports[0]->Pins[0]->Name, "Write Bit0");
}

}  // namespace
