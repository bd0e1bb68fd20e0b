// Multiplexers and demultiplexers: pin names, the selected channel, the enable,
// and the demultiplexers writing only when the selected output changes.
#include <cstring>

#include "DigitalFixtures.h"

namespace {

// Drives multiplexers and demultiplexers through their pins and checks the resulting output
// levels. A case gives its inputs as a string with one character per pin; Apply turns that into
// inversion flags and driven or open inputs, and a simulation step carries them to the outputs,
// read as 5.0 or 0.0. Demultiplexer outputs are stored highest number first, so HighOutput
// converts a position into an output number. Where it matters whether an output was written, a
// test first puts 3 on it, which is neither logic level.
std::vector<std::string> Names(const TIOBauteil::PinList& pins) {
  std::vector<std::string> out;
  for (const auto& p : pins) out.push_back(p->Name);
  return out;
}

TEST(Multiplexers, PinNamesInPinOrder) {
  auto mux = Create("TBTMUX16");
  std::vector<std::string> in = {"EN", "S0", "S1", "S2", "S3"};
  for (int i = 0; i < 16; ++i) in.push_back("D" + std::to_string(i));
  EXPECT_EQ(Names(mux->Inputs), in);
  EXPECT_EQ(Names(mux->Outputs), (std::vector<std::string>{"/Q", "Q"}));
  auto demux = Create("TBTDMUX4");
  EXPECT_EQ(Names(demux->Inputs), (std::vector<std::string>{"EN", "S0", "S1"}));
  EXPECT_EQ(Names(demux->Outputs), (std::vector<std::string>{"Q3", "Q2", "Q1", "Q0"}));
  EXPECT_EQ(Create("TBTDMUX16")->Outputs.front()->Name, "Q15");
  EXPECT_EQ(Create("TBTMUX2")->InputCount, 4);
  EXPECT_EQ(Create("TBTMUX8")->InputCount, 12);
  EXPECT_EQ(Create("TBTDMUX2")->OutputCount, 2);
  EXPECT_EQ(Create("TBTDMUX8")->OutputCount, 8);
}

// Inputs in pin order: '1', '0', '-' open, 'i' inverted and open, 'I' inverted and driven 0.
struct MuxCase {
  const char* name;
  const char* cls;
  const char* inputs;
  bool q;
};

void PrintTo(const MuxCase& c, std::ostream* os) { *os << c.name; }

class Mux : public ::testing::TestWithParam<MuxCase> {};

// Sets Inverted on each pin the string covers, so a mark from an earlier call does not linger when
// the same component is driven again. 'I' drives the net to 0, which the inverted pin reads as 1.
void Apply(TIOBauteil& c, TDrive& drive, const char* inputs) {
  for (int i = 0; inputs[i]; ++i) {
    const char k = inputs[i];
    c.Inputs[static_cast<std::size_t>(i)]->Inverted = k == 'i' || k == 'I';
    if (k == '-' || k == 'i') drive.Open(i);
    else drive.Bit(i, k == '1');
  }
}

TEST_P(Mux, OutputPairOfTheSelectedInput) {
  const MuxCase& c = GetParam();
  auto mux = Create(c.cls);
  // A string of the wrong length must end the test here, because Apply indexes Inputs by character
  // position.
  ASSERT_EQ(static_cast<int>(std::strlen(c.inputs)), mux->InputCount);
  TDrive drive(*mux);
  Apply(*mux, drive, c.inputs);
  mux->SimStart();
  drive.Step();
  EXPECT_EQ(Out(*mux, 1), c.q ? 5.0L : 0.0L);
  EXPECT_EQ(Out(*mux, 0), c.q ? 0.0L : 5.0L);
}

INSTANTIATE_TEST_SUITE_P(
    Multiplexers, Mux,
    ::testing::Values(MuxCase{"AllOpenSelectsTheHighestInput", "TBTMUX16", "---------------------", true},
                      MuxCase{"AllOpenButD15Inverted", "TBTMUX16", "--------------------i", false},
                      MuxCase{"Mux4PassesD1High", "TBTMUX4", "1100100", true},
                      MuxCase{"Mux4PassesD1Low", "TBTMUX4", "1101011", false},
                      MuxCase{"DisabledIsLowWhateverTheData", "TBTMUX4", "0101111", false},
                      MuxCase{"InvertedSelectInvertsItsBit", "TBTMUX4", "1I00100", true},
                      MuxCase{"Mux2D0", "TBTMUX2", "1010", true},
                      MuxCase{"Mux8D6", "TBTMUX8", "101100000010", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With all inputs open the select reads 1 and D1 reads 1, so Q belongs high; the start still shows
// low until the first Calculate. The 3 is replaced although no input changed, unlike in the
// demultiplexers.
TEST(Multiplexers, StartShowsQLowAndWritesEveryCycle) {
  auto mux = Create("TBTMUX2");
  mux->SimStart();
  EXPECT_EQ(Out(*mux, 1), 0.0L);
  EXPECT_EQ(Out(*mux, 0), 5.0L);
  mux->Calculate();
  mux->Outputs[1]->Value = 3;
  mux->Calculate();
  EXPECT_EQ(Out(*mux, 1), 5.0L);
}

// The number of the high output ("Q" and its number), or -1 when all are low.
int HighOutput(const TIOBauteil& c) {
  int high = -1;
  for (int i = 0; i < c.OutputCount; ++i) {
    if (Out(c, i) == 5.0L) {
      EXPECT_EQ(high, -1) << "a single output is high";
      // Position 0 holds the highest number: with four outputs, position 1 gives 4 - 1 - 1 = 2,
      // the pin named Q2.
      high = c.OutputCount - 1 - i;
    } else {
      EXPECT_EQ(Out(c, i), 0.0L);
    }
  }
  return high;
}

TEST(Demultiplexers, EnableAndSelectPickOneOutput) {
  struct Step {
    const char* inputs;
    int high;
  };
  auto demux = Create("TBTDMUX4");
  TDrive drive(*demux);
  demux->SimStart();
  EXPECT_EQ(HighOutput(*demux), -1);
  // S0 is the low bit: "110" has S0 = 1 and S1 = 0 and selects output 1, while "101" selects 2.
  // The two disabled steps in a row must both leave every output low.
  for (const Step& s : {Step{"101", 2}, Step{"001", -1}, Step{"000", -1}, Step{"101", 2}, Step{"110", 1},
                        Step{"111", 3}, Step{"100", 0}}) {
    Apply(*demux, drive, s.inputs);
    drive.Step();
    EXPECT_EQ(HighOutput(*demux), s.high) << s.inputs;
  }
  EXPECT_EQ(demux->Outputs[1]->Name, "Q2");
  for (const char* cls : {"TBTDMUX2", "TBTDMUX8", "TBTDMUX16"}) {
    auto open = Create(cls);
    open->SimStart();
    open->Calculate();
    EXPECT_EQ(Out(*open, 0), 5.0L) << cls << ": all open selects the highest output";
    EXPECT_EQ(HighOutput(*open), open->OutputCount - 1) << cls;
  }
}

TEST(Demultiplexers, WriteNothingWhileTheIndexIsUnchanged) {
  auto demux = Create("TBTDMUX8");
  TDrive drive(*demux);
  Apply(*demux, drive, "1010");
  demux->SimStart();
  drive.Step();
  ASSERT_EQ(HighOutput(*demux), 2);
  for (auto& pin : demux->Outputs) pin->Value = 3;
  drive.Step();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Out(*demux, i), 3.0L) << i;
  // Disabling counts as a change of the index, so the outputs are written again; HighOutput would
  // fail on a 3 left behind.
  Apply(*demux, drive, "0010");
  drive.Step();
  EXPECT_EQ(HighOutput(*demux), -1);
  demux->SimStop();
  for (auto& pin : demux->Outputs) pin->Value = 3;
  Apply(*demux, drive, "1010");
  demux->SimStart();
  EXPECT_EQ(HighOutput(*demux), -1) << "start writes every output low";
  drive.Step();
  EXPECT_EQ(HighOutput(*demux), 2) << "and forgets the last index";
}

}  // namespace
