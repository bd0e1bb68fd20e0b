// Real threads and real time: byte-protocol modules played by peers on
// pseudo-terminals while circuits on headless sheets run the drivers. An SLA1
// keeps sending escaped frames for its four channels, a DLP-IO8 answers every
// read command, a K8056 card checks every checksum; each logs what it got. The
// USB I/O 24 gets its port directions, sent just before its start's reset.
#include <atomic>
#include <mutex>
#include <thread>

#include "SerialIoFixtures.h"
#include "SerialPeer.h"
#include "core/Platine.h"
#include "hardware/boards/IO_SerialBoards.h"
#include "hardware/boards/Vendor.h"
#include "hardware/modules/IO_DLP.h"
#include "hardware/modules/IO_SerialModules.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

class SerialModulesPeer : public SerialIoTest {
 protected:
  void SetUp() override {
    SerialIoTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
  }
};

// Sends its four channels' frames now and then, a DLE ahead of every DLE or ETX inside.
class TSla1Peer : public TSerialPeer {
 public:
  using TSerialPeer::TSerialPeer;

 protected:
  void Take(std::uint8_t) override {}
  void Idle() override {
    if (++idle_ % 4) return;
    const std::int32_t values[] = {100, 10000, -100, 0x0310};
    for (std::uint8_t ch = 0; ch < 4; ++ch) {
      TByteVec body{ch, 0x00, 0x00};
      for (int k = 0; k < 4; ++k)
        body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(values[ch]) >> (8 * k)));
      TByteVec f{0x02};
      for (std::uint8_t b : body) {
        if (b == 0x10 || b == 0x03) f.push_back(0x10);
        f.push_back(b);
      }
      f.push_back(0x03);
      pty_.Send(f);
      Log(f);
    }
  }

 private:
  int idle_ = 0;
};

// Answers the analog read commands with full scale, the others with one byte.
class TDlpPeer : public TSerialPeer {
 public:
  using TSerialPeer::TSerialPeer;

 protected:
  void Take(std::uint8_t b) override {
    Log({b});
    const std::string_view analog = "ZXCVBNM,";
    if (analog.find(static_cast<char>(b)) != std::string_view::npos) pty_.Send({0x03, 0xFF});
  }
};

// A K8056 frame: CR, card, command 'B', relay, and a byte that brings the sum to zero.
bool K8056Check(const TByteVec& f) {
  std::uint8_t sum = 0;
  for (std::uint8_t x : f) sum = static_cast<std::uint8_t>(sum + x);
  return sum == 0 && f[0] == 0x0D && f[2] == 'B';
}

TEST_F(SerialModulesPeer, Sla1PeerFeedsFourChannels) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TELV_SLA1");
  std::vector<TTestProbe*> probes;
  for (int ch = 1; ch <= 4; ++ch) {
    auto* p = Place<TTestProbe>(sheet, 2400, 300 * ch);
    Connect(sheet, End(*hw->Outputs[PinNamed(hw->Outputs, hw->OutputCount, "SL" + std::to_string(ch))]),
            End(*p->Inputs[0]), 1800 + 60 * ch);
    probes.push_back(p);
  }
  TSla1Peer peer(pty);
  peer.Begin();
  sheet.StartSimulation();
  const Extended want[] = {1.0L, 100.0L, -1.0L, 7.84L};
  EXPECT_TRUE(StepUntil(sheet, [&] {
    for (int i = 0; i < 4; ++i)
      if (std::fabs(static_cast<double>(probes[static_cast<std::size_t>(i)]->Value - want[i])) > 1e-9) return false;
    return true;
  }));
  sheet.StopSimulation();
  peer.Stop();
  const auto frames = peer.Frames();
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[1], (TByteVec{0x02, 0x01, 0x00, 0x00, 0x10, 0x10, 0x27, 0x00, 0x00, 0x03}));
  EXPECT_EQ(frames[3], (TByteVec{0x02, 0x10, 0x03, 0x00, 0x00, 0x10, 0x10, 0x10, 0x03, 0x00, 0x00, 0x03}));
}

TEST_F(SerialModulesPeer, DlpIo8PeerAnswersEveryChannel) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TDLP_IO8");
  auto* p8 = Place<TTestProbe>(sheet, 2400, 300);
  Connect(sheet, End(*hw->Outputs[PinNamed(hw->Outputs, hw->OutputCount, "CH8")]), End(*p8->Inputs[0]), 1900);
  TDlpPeer peer(pty);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, [&] { return std::fabs(static_cast<double>(p8->Value) - 5.0) < 1e-9; }));
  sheet.StopSimulation();
  peer.Stop();
  const auto frames = peer.Frames();
  const std::vector<TByteVec> first{{'\\'}, {'Z'}, {'X'}, {'C'}, {'V'}, {'B'}, {'N'}, {'M'}, {','}};
  ASSERT_GE(frames.size(), first.size());
  EXPECT_EQ(std::vector<TByteVec>(frames.begin(), frames.begin() + 9), first);
}

TEST_F(SerialModulesPeer, K8056PeerChecksEveryFrame) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TK8056");
  // Open inputs of the component are high; relay 1 follows a source.
  auto* s1 = Place<TTestSource>(sheet, 300, 300);
  s1->Value = 5.0L;
  Connect(sheet, End(*s1->Outputs[0]), End(*hw->Inputs[PinNamed(hw->Inputs, hw->InputCount, "R1")]), 700);
  TCheckedFramePeer peer(pty, 5, K8056Check);
  peer.Begin();
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, [&] { return peer.Frames().size() >= 1; }));
  s1->Value = 0;
  EXPECT_TRUE(StepUntil(sheet, [&] { return peer.Frames().size() >= 2; }));
  for (int k = 0; k < 5; ++k) sheet.SimulationStep();
  sheet.StopSimulation();
  peer.Stop();
  EXPECT_EQ(peer.BadChecks, 0);
  EXPECT_EQ(peer.Frames(), (std::vector<TByteVec>{{0x0D, 0x01, 0x42, 0xFF, 0xB1}, {0x0D, 0x01, 0x42, 0x7F, 0x31}}));
}

TEST_F(SerialModulesPeer, UsbIo24GetsItsDirectionsThroughTheResetOfItsStart) {
  TPty pty;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    pty.Forget();
    TRavar_USB_IO24 d;
    d.SetDirections(false, true, true);
    ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
    EXPECT_EQ(pty.Expect(9), (TByteVec{'!', 'A', 0x00, '!', 'B', 0xFF, '!', 'C', 0xFF}));
    d.SimStop();
  }
}

}  // namespace
