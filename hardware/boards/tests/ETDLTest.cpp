// The ETDL drivers on the fake network library: address texts, the shared
// connection, requests paced by the delay and one at a time program-wide, a
// failed request releasing the lock, and the record without the analog type.
#include "testsupport/hardware/VendorFixtures.h"

#include "TestPaths.h"
#include "hardware/boards/IO_ETDL.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

// The lock that admits one request at a time is program-wide. It is released before and after each
// test so that a request left open cannot block the next one. Time is virtual, so request delays
// take no real waiting.
class ETDLDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    etdl::ResetRequestLock();
    StageFakeVendor(FAKE_ETDL);
    LoadETDLLibrary();
    Fake = std::make_unique<TFakeVendor>(ETDLBinding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    etdl::ResetRequestLock();
    VendorDriverTest::TearDown();
  }
  // One circuit cycle: every driver steps once, then time moves on.
  void Cycle(std::initializer_list<TIOInterface*> drivers) {
    // Drivers step in the order given, and the clock moves after the last one, so all of them see
    // the same time within a cycle.
    for (TIOInterface* d : drivers) d->MachEsJetzt();
    Clock->AdvanceCycle();
  }

  TVirtualClockScope Clock;
  std::unique_ptr<TFakeVendor> Fake;
};

// Needs no library and so no fixture, because the address conversion is plain text work.
TEST(ETDLAddress, TextsBecomeNumbersAndBack) {
  // Leading zeros are read as decimal, so 010 is 10. A number above 255 turns just that part to 0,
  // whereas a wrong count of parts, letters or an empty part make the whole address 0.0.0.0.
  const struct {
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"192.168.010.1", "192.168.10.1"}, {"1.2.3", "0.0.0.0"},   {"256.1.1.1", "0.1.1.1"}, {"10.0.0.255", "10.0.0.255"},
      {"10.0.0.1.5", "0.0.0.0"},         {"a.b.c.d", "0.0.0.0"}, {"", "0.0.0.0"},          {"1..2.3", "0.0.0.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TETDL_ReadDI driver;
    driver.Port().IpText = c.Text;
    // Parses the text into the number and writes the text back in its normal form, so both are
    // checked afterwards.
    driver.setKonfigData();
    EXPECT_EQ(driver.Port().IpText, c.Shown);
    EXPECT_EQ(etdl::IpToText(driver.Port().IpNumber), c.Shown);
  }
  // The first part is the highest byte: 192, 168, 10 and 1 are C0, A8, 0A and 01.
  EXPECT_EQ(etdl::IpFromText("192.168.10.1"), 0xC0A80A01u);
}

TEST_F(ETDLDriver, SecondComponentFindsTheConnectionAndEitherStopDisconnects) {
  TETDL_ReadDI a;
  TETDL_WriteDO b;
  a.Port().IpNumber = 0x0A000001;
  a.Port().RequestDelay = 40;
  a.SimStart();
  // b asks for the status, finds the connection a has made and sends no Connect, although its own
  // address was never set.
  b.SimStart();
  EXPECT_TRUE(a.Connected);
  EXPECT_TRUE(b.Connected);
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"Status", "Connect 0A000001", "Status"}));
  EXPECT_EQ(Clock->SleptMs(), 40u);  // the first start's request delay
  Fake->Reset();
  // The fake goes on reporting a connection after the first Disconnect, so the stop of b sends one
  // too. The stop of a adds 100 ms of sleep to the earlier 40.
  Fake->Script("connected", 1);
  a.SimStop();
  EXPECT_EQ(Fake->Log(), std::vector<std::string>{"Disconnect"});
  EXPECT_EQ(Clock->SleptMs(), 140u);
  b.SimStop();
  EXPECT_EQ(Fake->Calls("Disconnect").size(), 2u);
  EXPECT_FALSE(a.Connected || b.Connected || a.Port().Connected);
}

TEST_F(ETDLDriver, ZeroDelayRequestsEveryCycleOnePortAtATime) {
  TETDL_ReadDI in;
  TETDL_WriteDO out;
  in.Port().Module = 3;
  out.Port().Module = 4;
  Fake->Script("inputs", 0x5A);
  in.SimStart();
  out.SimStart();
  Fake->Reset();
  Fake->Script("inputs", 0x5A);
  // Pin 1 is bit 1, which makes the data byte 02 in the write.
  out.Ports[0]->Pins[1]->SetLogic(true);
  Cycle({&in, &out});
  Cycle({&in, &out});
  // Requests appear as pairs of equal calls, and no pair is broken up by the other component's
  // call, which is what the lock has to ensure.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"ReadDigital 00000000 0 3", "ReadDigital 00000000 0 3",
                                                   "WriteDigital 00000000 0 4 02", "WriteDigital 00000000 0 4 02",
                                                   "ReadDigital 00000000 0 3", "ReadDigital 00000000 0 3"}));
  EXPECT_EQ(in.Ports[0]->GetPortWord(), 0x5A);  // the second read's answer
  EXPECT_FALSE(etdl::RequestBusy());
  in.SimStop();
  out.SimStop();
}

TEST_F(ETDLDriver, RequestDelayPacesEachPort) {
  TETDL_ReadAI ai;
  ai.Port().RequestDelay = 5;
  ai.SimStart();
  Fake->Reset();
  // Without a delay there would be requests in every cycle; a delay of 5 ms lets just two calls
  // through in twelve cycles.
  for (int i = 0; i < 12; ++i) Cycle({&ai});
  // Ten cycles of 1 ms plus each request's 10 ms sleep, which moves no virtual time.
  EXPECT_EQ(Fake->Calls("ReadAnalog").size(), 2u);
  ai.SimStop();
}

TEST_F(ETDLDriver, FailedRequestReleasesTheLockForTheNextComponent) {
  TETDL_ReadAI failing;
  TETDL_ReadDI next;
  auto& port = static_cast<TETDL_AINPort&>(failing.Port());
  port.Type = 2;
  port.Channel = 3;
  failing.SimStart();
  next.SimStart();
  // A known value on the pin shows that a failed read leaves it as it was.
  failing.Ports[0]->Pins[0]->SetValue(1.25L);
  Fake->Reset();
  // For this call a result other than 0 means failure. The failing driver makes one call and gives
  // up, and the next driver's reads in the same cycle show that the lock was free again.
  Fake->Script("analog", 7);
  Cycle({&failing, &next});
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"ReadAnalog 00000000 0 2 0 3", "ReadDigital 00000000 0 0",
                                                   "ReadDigital 00000000 0 0"}));
  EXPECT_EQ(failing.Ports[0]->Pins[0]->GetValue(), 1.25L);
  Fake->Script("analog", 0);
  const float value = 3.5f;
  // Hands over the raw four bytes of the float. 3.5 is exact in binary, so the comparison needs no
  // tolerance.
  Fake->Script("value", &value, 4);
  Cycle({&failing});
  EXPECT_EQ(failing.Ports[0]->Pins[0]->GetValue(), 3.5L);
  failing.SimStop();
  next.SimStop();
}

TEST_F(ETDLDriver, RecordKeepsAddressModuleAndDelayButNotTheAnalogTypeOrChannel) {
  TETDL_ReadAI driver;
  driver.Port().IpText = "192.168.010.1";
  driver.Port().Module = 17;
  driver.Port().RequestDelay = 250;
  static_cast<TETDL_AINPort&>(driver.Port()).Type = 2;
  static_cast<TETDL_AINPort&>(driver.Port()).Channel = 3;
  driver.setKonfigData();
  TETDL_ReadAI copy;
  // Starts from a value other than 0, so the 0 expected below shows that reading the record resets
  // the type and does not merely leave it alone.
  static_cast<TETDL_AINPort&>(copy.Port()).Type = 9;
  ReadBytes(Written([&](TStream& s, TWriter& w) { driver.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.Port().IpText, "192.168.10.1");
  EXPECT_EQ(copy.Port().IpNumber, 0xC0A80A01u);
  EXPECT_EQ(copy.Port().Module, 17);
  EXPECT_EQ(copy.Port().RequestDelay, 250);
  EXPECT_EQ(static_cast<TETDL_AINPort&>(copy.Port()).Type, 0);
  EXPECT_EQ(static_cast<TETDL_AINPort&>(copy.Port()).Channel, 0);
  EXPECT_EQ(copy.Beschriftung(), "ETDL Read AIN");
}

class ETDLWithoutLibrary : public VendorDriverTest {};

TEST_F(ETDLWithoutLibrary, ShowsItsCaptionAndStaysUnconnected) {
  UnstageFakeVendor(FAKE_ETDL);
  TETDL_WriteDO driver;
  EXPECT_TRUE(Boxes().empty());
  driver.SimStart();
  driver.MachEsJetzt();
  driver.SimStop();
  // One box, shown at the start; the step and the stop that follow without a library must not add
  // another.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ETDL"});
  EXPECT_FALSE(driver.Connected);
}

}  // namespace
