// The ELV serial I/O modules against the fake serial device: their frames
// byte for byte, the escape rules both ways, the order in which their ports
// take turns and how answers reach the pins.
#include "SerialIoFixtures.h"

namespace {

class SerialIoElv : public SerialIoTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
};

TEST_F(SerialIoElv, Io88OutputFramesStuffTwoThreeAndFive) {
  const struct {
    unsigned Outputs;
    TByteVec Frame;
  } cases[] = {
      {0x02, {0x02, 'o', 0x05, 0x12, 0x03}}, {0x03, {0x02, 'o', 0x05, 0x13, 0x03}},
      {0x05, {0x02, 'o', 0x05, 0x15, 0x03}}, {0x04, {0x02, 'o', 0x04, 0x03}},
      {0x00, {0x02, 'o', 0x00, 0x03}},       {0xFF, {0x02, 'o', 0xFF, 0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Outputs);
    auto d = Started<TIO88>();
    d->InputNext = false;
    SetPins(*d->Ports[0], c.Outputs);
    d->MachEsJetzt();
    EXPECT_EQ(Out(), c.Frame);
    // Unchanged outputs are not sent again.
    d->InputNext = false;
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    d->SimStop();
  }
}

TEST_F(SerialIoElv, Io88AnswersReachTheInputsOnlyWhenWellFormed) {
  const struct {
    TByteVec Answer;
    int Inputs;  // -1: the inputs keep 0x81
  } cases[] = {
      {{0x02, 'I', 0x05, 0x13, 0x03}, 3},  {{0x02, 'I', 0x05, 0x12, 0x03}, 2},
      {{0x02, 'I', 0x05, 0x15, 0x03}, 5},  {{0x02, 'I', 0x05, 0x77, 0x03}, 0},
      {{0x02, 'I', 0x44, 0x03}, 0x44},     {{'I', 0x44, 0x03}, -1},
      {{0x02, 'X', 0x44, 0x03}, -1},       {{0x02, 'I', 0x03}, -1},
      {{0x55, 0x02, 'I', 0x44, 0x03}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Answer));
    auto d = Started<TIO88>();
    d->Ports[1]->SetPortWord(0x81);
    Answer(c.Answer);
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{0x02, 'I', 0x03}));
    EXPECT_EQ(d->Ports[1]->GetPortWord(), c.Inputs < 0 ? 0x81 : c.Inputs);
    d->SimStop();
  }
}

TEST_F(SerialIoElv, Io88AlternatesStartingWithInputAndWaitsTenQuietMilliseconds) {
  auto d = Started<TIO88>();
  SetPins(*d->Ports[0], 0x04);
  std::vector<std::pair<int, bool>> waits;  // port, message pump suppressed
  int nested = 0;
  for (int p = 0; p < 2; ++p) {
    d->Ports[static_cast<std::size_t>(p)]->OnWait = [&, p] {
      waits.emplace_back(p, d->Ports[static_cast<std::size_t>(p)]->NoMessagePump);
      // The driver's own step does nothing while one of its ports waits.
      d->MachEsJetzt();
      nested += static_cast<int>(Line().With([](TFakeSerialLine& l) { return l.Out.size(); }));
      clock_->AdvanceCycle();
    };
  }
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x02, 'I', 0x03}));
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x02, 'o', 0x04, 0x03}));
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x02, 'I', 0x03}));
  // Unchanged outputs: no frame, but the wait all the same.
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  ASSERT_EQ(waits.size(), 40u);
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i].first, static_cast<int>(i / 10 % 2 == 0 ? 1 : 0));
    EXPECT_TRUE(waits[i].second);
  }
  EXPECT_FALSE(d->Ports[0]->NoMessagePump);
  // During each wait only the frame of the waiting port was on the line.
  EXPECT_EQ(nested, 10 * 3 + 10 * 4 + 10 * 3);
}

TEST_F(SerialIoElv, Pcio16StartsUpAndTakesTurnsOneByteAStep) {
  auto d = Started<TELVInterface>();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'S', 'R', 0x04}));
  // The output port waits for the start-up acknowledgement.
  d->MachEsJetzt();
  EXPECT_EQ(d->Phase, 0);
  Answer({0x04});
  d->MachEsJetzt();
  EXPECT_EQ(d->Phase, 1);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'F', 'G', 0x04}));
  const TByteVec answer{0x01, 0x10, 0x81, 0x10, 0x90, 0x33, 0x04};
  Answer(answer);
  for (std::size_t k = 0; k < answer.size(); ++k) {
    EXPECT_EQ(d->Phase, 1) << k;
    d->MachEsJetzt();
  }
  EXPECT_EQ(d->Phase, 0);
  EXPECT_EQ(d->InPort().GetPortWord(), 0x1001);
  // Outputs A = 0x01, B = 0x00: DLE-escaped data, X = A ^ B ^ 0x42.
  SetPins(d->OutPort(), 0x0001);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'C', 0x10, 0x81, 0x00, 0x43, 0x04}));
  EXPECT_EQ(d->Phase, 0);
  // Any byte but EOT leaves the acknowledgement awaited.
  Answer({0x06, 0x04});
  d->MachEsJetzt();
  EXPECT_EQ(d->Phase, 0);
  d->MachEsJetzt();
  EXPECT_EQ(d->Phase, 1);
  // Unchanged outputs are not sent again.
  d->Phase = 0;
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  EXPECT_EQ(d->Phase, 1);
}

TEST_F(SerialIoElv, SohModulesDecodeDleEscapes) {
  const struct {
    bool Pcio;
    std::uint8_t Follow;
    std::uint8_t Value;
  } cases[] = {
      {true, 0x81, 0x01},  {true, 0x84, 0x04},  {true, 0x90, 0x10},  {true, 0x11, 0x10}, {true, 0x55, 0x10},
      {false, 0x11, 0x01}, {false, 0x14, 0x04}, {false, 0x20, 0x10}, {false, 0x81, 0x10}, {false, 0x55, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.Pcio ? "PC-IO 16 " : "CSI 7002 ") << int(c.Follow));
    std::unique_ptr<TSohInterface> d;
    if (c.Pcio)
      d = Started<TELVInterface>();
    else
      d = Started<TCSI7002>();
    TSohInPort& in = d->InPort();
    in.MachEsJetzt();
    Out();
    // B (PC-IO 16 only) follows A's two bytes.
    const TByteVec answer{0x01, 0x10, c.Follow, 0x80, 0x00, 0x04};
    Answer(answer);
    for (std::size_t k = 0; k < answer.size(); ++k) in.MachEsJetzt();
    EXPECT_FALSE(in.Waiting);
    EXPECT_EQ(in.GetPortWord(), c.Pcio ? c.Value | 0x8000 : c.Value);
    d->SimStop();
  }
}

TEST_F(SerialIoElv, Csi7002RelayAndReadFrames) {
  auto d = Started<TCSI7002>();
  // Its start sends nothing.
  EXPECT_TRUE(Out().empty());
  SetPins(d->OutPort(), 0x10);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'A', 0x10, 0x20, 0x50, 0x04}));
  Answer({0x04});
  d->MachEsJetzt();
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'D', 'E', 0x04}));
  Answer({0x01, 0xA5, 0x00, 0x04});
  for (int k = 0; k < 4; ++k) d->MachEsJetzt();
  EXPECT_EQ(d->InPort().GetPortWord(), 0xA5);
  EXPECT_EQ(d->Phase, 0);
  EXPECT_EQ(d->InPort().Pins[0]->Name, "Eingang 1");
  EXPECT_EQ(d->OutPort().Pins[7]->ShortName, "R8");
  EXPECT_EQ(d->OutPort().Name, "Relais 1-8");
}

TEST_F(SerialIoElv, M232SendsOutputsEveryCycleAndReadsLinesAndChannels) {
  auto d = std::make_unique<TM232>();
  d->SetDirections({false, false, false, false, true, true, true, true});
  d->SetComPort(3);
  Line();
  d->SimStart();
  EXPECT_EQ(Out(), (TByteVec{0x01, 'M', '0', 0x0D}));
  ASSERT_EQ(d->OutPort().Pins.size(), 4u);
  ASSERT_EQ(d->InPort().Pins.size(), 4u);
  EXPECT_EQ(d->InPort().Pins[0]->Name, "Digital I/O 4");
  EXPECT_EQ(d->InPort().Pins[0]->ShortName, "I04");

  const auto cycle = [&](const TByteVec& outAnswer, const TByteVec& inAnswer, const TByteVec& analogAnswer) {
    TByteVec sent;
    const auto run = [&](const TByteVec& answer) {
      d->MachEsJetzt();
      const TByteVec o = Out();
      sent.insert(sent.end(), o.begin(), o.end());
      for (std::uint8_t b : answer) {
        Answer({b});
        d->MachEsJetzt();
      }
    };
    run(outAnswer);
    run(inAnswer);
    run(analogAnswer);
    return sent;
  };
  // Lines 0..3 outputs, all low: "F0".
  EXPECT_EQ(cycle({0x06}, Text("A5\x06"), Text("3FF\x06")),
            (TByteVec{0x01, 'W', 'F', '0', 0x0D, 0x01, 'x', 0x0D, 0x01, 'a', '0', 0x0D}));
  // 0xA5: lines 4..7 read bits 4..7 (0, 1, 0, 1).
  EXPECT_EQ(d->InPort().GetPortWord(), 0x0A);
  EXPECT_NEAR(static_cast<double>(d->AnalogPort().Pins[0]->Value), 1023 * 5.0 / 1024, 1e-12);
  EXPECT_EQ(d->AnalogPort().Channel, 1);
  // The outputs go out in every cycle; line 1 high gives "F2".
  d->OutPort().Pins[1]->SetLogic(true);
  EXPECT_EQ(cycle({0x06}, Text("00\x06"), Text("001\x06")),
            (TByteVec{0x01, 'W', 'F', '2', 0x0D, 0x01, 'x', 0x0D, 0x01, 'a', '1', 0x0D}));
  for (int ch = 2; ch <= 5; ++ch) {
    const TByteVec sent = cycle({0x06}, Text("00\x06"), Text("000\x06"));
    EXPECT_EQ(sent[sent.size() - 2], '0' + ch);
  }
  EXPECT_EQ(d->AnalogPort().Channel, 0);
  const TByteVec sent = cycle({0x06}, Text("00\x06"), Text("000\x06"));
  EXPECT_EQ(sent[sent.size() - 2], '0');
}

}  // namespace
