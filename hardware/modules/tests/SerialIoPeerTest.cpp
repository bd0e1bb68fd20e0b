// Real threads and real time: modules played by peers on pseudo-terminals
// while circuits on headless sheets run the drivers. An IO88 peer answers
// every input request with a stuffed input byte; a relay-card chain checks
// the XOR of every frame. Both log the exact frames they received.
#include <atomic>
#include <mutex>
#include <thread>

#include "SerialIoFixtures.h"
#include "SerialPeer.h"
#include "core/Platine.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

class SerialIoPeer : public SerialIoTest {};

class TIo88Peer : public TSerialPeer {
 public:
  using TSerialPeer::TSerialPeer;

 protected:
  void Take(std::uint8_t b) override {
    frame_.push_back(b);
    if (b != 0x03) return;
    if (frame_ == TByteVec{0x02, 'I', 0x03}) pty_.Send({0x02, 'I', 0x05, 0x13, 0x03});
    Log(std::exchange(frame_, {}));
  }

 private:
  TByteVec frame_;
};

class TRelayChainPeer : public TSerialPeer {
 public:
  using TSerialPeer::TSerialPeer;
  std::atomic<int> BadChecks{0};

 protected:
  void Take(std::uint8_t b) override {
    frame_.push_back(b);
    if (frame_.size() < 4) return;
    if (frame_[3] != (frame_[0] ^ frame_[1] ^ frame_[2]) && frame_ != TByteVec{1, 1, 0, 0}) ++BadChecks;
    Log(std::exchange(frame_, {}));
  }

 private:
  TByteVec frame_;
};

TBTHardware* PlaceOnPty(TPlatine& sheet, TPty& pty, const std::string& cls, const std::function<void(TIOInterface&)>& set) {
  MapCom(5, pty.SlavePath);
  auto host = MakeHost(cls);
  std::unique_ptr<TIOInterface> driver(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
  set(*driver);
  static_cast<TSerialInterface&>(*driver).SetComPort(5);
  host->AssignDriver(std::move(driver));
  host->X = 1200;
  host->Y = 500;
  host->LayoutPins();
  return sheet.Add(std::move(host));
}

template <class Pins>
int PinNamed(const Pins& pins, int count, const std::string& name) {
  for (int j = 0; j < count; ++j)
    if (pins[static_cast<std::size_t>(j)]->Name == name) return j;
  return -1;
}

TEST_F(SerialIoPeer, Io88PeerFeedsTheSheetAndSeesExactFrames) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TIO88", [](TIOInterface&) {});
  const int di0 = PinNamed(hw->Outputs, hw->OutputCount, "DI0");
  const int di1 = PinNamed(hw->Outputs, hw->OutputCount, "DI1");
  ASSERT_GE(di0, 0);
  ASSERT_GE(di1, 0);
  auto* p0 = Place<TTestProbe>(sheet, 2400, 300);
  auto* p1 = Place<TTestProbe>(sheet, 2400, 900);
  Connect(sheet, End(*hw->Outputs[static_cast<std::size_t>(di0)]), End(*p0->Inputs[0]), 1900);
  Connect(sheet, End(*hw->Outputs[static_cast<std::size_t>(di1)]), End(*p1->Inputs[0]), 2000);
  TIo88Peer peer(pty);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(PollUntil([&] {
    sheet.SimulationStep();
    return p0->Value == 5.0L && p1->Value == 5.0L && peer.Frames().size() >= 3;
  }, 10000));
  sheet.StopSimulation();
  peer.Stop();
  const auto frames = peer.Frames();
  ASSERT_GE(frames.size(), 3u);
  // Input first, then the outputs as the open inputs of the component give them, then input again.
  const auto outputs = static_cast<std::uint8_t>(hw->Driver->Ports[0]->GetPortWord());
  EXPECT_EQ(frames[0], (TByteVec{0x02, 'I', 0x03}));
  EXPECT_EQ(frames[1], (TByteVec{0x02, 'o', outputs, 0x03}));
  EXPECT_EQ(frames[2], (TByteVec{0x02, 'I', 0x03}));
}

TEST_F(SerialIoPeer, RelayChainSeesCheckedFramesForChangedCards) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TSerRelais", [](TIOInterface& d) { static_cast<TSerRelais&>(d).SetKartenAnz(2); });
  // Open inputs of the component are high; relay 1 of card 1 follows a source.
  const int k11 = PinNamed(hw->Inputs, hw->InputCount, "1K1");
  ASSERT_GE(k11, 0);
  ASSERT_EQ(hw->InputCount, 16);
  auto* s1 = Place<TTestSource>(sheet, 300, 300);
  s1->Value = 5.0L;
  Connect(sheet, End(*s1->Outputs[0]), End(*hw->Inputs[static_cast<std::size_t>(k11)]), 700);
  TRelayChainPeer peer(pty);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(PollUntil([&] {
    sheet.SimulationStep();
    return peer.Frames().size() >= 3;
  }, 10000));
  s1->Value = 0;
  EXPECT_TRUE(PollUntil([&] {
    sheet.SimulationStep();
    return peer.Frames().size() >= 4;
  }, 10000));
  for (int k = 0; k < 20; ++k) sheet.SimulationStep();
  sheet.StopSimulation();
  peer.Stop();
  EXPECT_EQ(peer.BadChecks, 0);
  EXPECT_EQ(peer.Frames(), (std::vector<TByteVec>{{0x01, 0x01, 0x00, 0x00},
                                                  {0x03, 0x01, 0xFF, 0xFD},
                                                  {0x03, 0x02, 0xFF, 0xFE},
                                                  {0x03, 0x01, 0xFE, 0xFC}}));
}

}  // namespace
