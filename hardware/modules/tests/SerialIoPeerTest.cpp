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

// A chain of relay cards: every frame of four bytes ends in the XOR of the
// others, but for the chain's set-up frame.
bool RelayChainCheck(const TByteVec& f) { return f[3] == (f[0] ^ f[1] ^ f[2]) || f == TByteVec{1, 1, 0, 0}; }

TEST_F(SerialIoPeer, Io88PeerFeedsTheSheetAndSeesExactFrames) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TIO88");
  const std::size_t di0 = PinNamed(hw->Outputs, hw->OutputCount, "DI0");
  const std::size_t di1 = PinNamed(hw->Outputs, hw->OutputCount, "DI1");
  auto* p0 = Place<TTestProbe>(sheet, 2400, 300);
  auto* p1 = Place<TTestProbe>(sheet, 2400, 900);
  Connect(sheet, End(*hw->Outputs[di0]), End(*p0->Inputs[0]), 1900);
  Connect(sheet, End(*hw->Outputs[di1]), End(*p1->Inputs[0]), 2000);
  TIo88Peer peer(pty);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, [&] { return p0->Value == 5.0L && p1->Value == 5.0L && peer.Frames().size() >= 3; }));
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
  const std::size_t k11 = PinNamed(hw->Inputs, hw->InputCount, "1K1");
  ASSERT_EQ(hw->InputCount, 16);
  auto* s1 = Place<TTestSource>(sheet, 300, 300);
  s1->Value = 5.0L;
  Connect(sheet, End(*s1->Outputs[0]), End(*hw->Inputs[k11]), 700);
  TCheckedFramePeer peer(pty, 4, RelayChainCheck);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, [&] { return peer.Frames().size() >= 3; }));
  s1->Value = 0;
  EXPECT_TRUE(StepUntil(sheet, [&] { return peer.Frames().size() >= 4; }));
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
