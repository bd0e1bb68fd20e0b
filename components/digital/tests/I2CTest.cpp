// The I2C master: the program walk, the bus waveform step by step (decoded here and,
// for the whole transaction, by sigrok's I2C decoder from a VCD dump), the shared
// busy flag, the acknowledge time-out, its record and its program editor.
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DigitalFixtures.h"
#include "TestPaths.h"
#include "components/digital/BT_I2C.h"
#include "components/digital/DLG_I2C.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/ShellWord.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

using namespace i2c;

// Pin indices, inputs in the first line and outputs in the second, in the order that MemberAndPins
// checks by name. Inputs 1 ("SCL") and 3 ("$WR") are used by number.
constexpr int kSda = 0, kAdr = 2, kClk = 4, kNow = 5;
constexpr int kErr = 0, kBsy = 1, kRd = 2, kScl = 3, kSdaOut = 4;

// The threshold itself counts as high.
bool High(const TIOBauteil& c, int output) { return Out(c, output) >= 2.5L; }

// A master on its own: every input driven, "|NOW" high, "SDA" held as the test says.
struct TMaster {
  TMaster(std::vector<int> program, Extended adr = 0x50, const std::string& wr = "A")
      : c(Create("TBT_I2C_Master")), m(dynamic_cast<TBT_I2C_Master&>(*c)), drive(*c) {
    m.Program = std::move(program);
    // SDA held low answers an acknowledge at once, so programs run without waiting unless a test
    // raises the line. "|NOW" starts high because only its falling edge triggers.
    drive.Bit(kSda, false).Bit(1, true).Value(kAdr, adr).Bit(kClk, false).Bit(kNow, true);
    text.Name = "$WR";
    text.SetText(wr);
    // The text input reads from a pin owned by this struct, so a test can change the text later
    // through the same member.
    c->Inputs[3]->Source = &text;
    c->SimStart();
  }
  // The falling edge of "|NOW" in the cycle after a cycle with it high.
  void Trigger() {
    // The cycle with "|NOW" high comes first because an earlier trigger left the input low;
    // without it a second trigger would have no falling edge.
    drive.Bit(kNow, true).Step();
    Record();
    drive.Bit(kNow, false).Step();
    Record();
  }
  void Step() {
    drive.Step();
    Record();
  }
  // Steps until "BSY" is 0 again (or a bound), recording the bus after each.
  int RunToIdle(int bound = 100000) {
    // The step comes before the look at "BSY", so the count includes the step that lowers it. The
    // bound ends the loop if a transaction hangs.
    int steps = 0;
    do {
      Step();
      ++steps;
      EXPECT_LE(m.QueuedActions(), 27) << "one command's actions at a time";
    } while (High(*c, kBsy) && steps < bound);
    return steps;
  }
  // The outputs "/SCL" and "/SDA" are inverted: a high output pulls its line low. The negation
  // turns them into the line levels that Bytes reads.
  void Record() { bus.push_back({!High(*c, kScl), !High(*c, kSdaOut)}); }

  // The bytes on the bus: the data line at each rising clock edge, eight bits a byte,
  // most significant first, counted from the last START (no acknowledge bits in the
  // programs decoded this way).
  std::vector<int> Bytes() const {
    std::vector<int> out;
    int bits = 0, byte = 0;
    // Edges need the sample before, so the walk begins at the second one.
    for (std::size_t i = 1; i < bus.size(); ++i) {
      // SDA falling while SCL stays high is a START; bits gathered before it belong to no byte and
      // are dropped.
      if (bus[i - 1].first && bus[i].first && bus[i - 1].second && !bus[i].second) bits = byte = 0;
      if (!bus[i - 1].first && bus[i].first) {
        // Each bit moves the earlier ones up: 1,0,1,0,0,0,0,0 runs through 1, 2, 5, 10, 20, 40, 80
        // to 160, which is 0xA0. Bits left over at the end that do not fill a byte are not
        // returned.
        byte = byte * 2 + (bus[i].second ? 1 : 0);
        if (++bits == 8) {
          out.push_back(byte);
          bits = byte = 0;
        }
      }
    }
    return out;
  }

  // Members are built in the order of declaration. m and drive refer to the object c owns, so c
  // has to stay first.
  std::unique_ptr<TIOBauteil> c;
  TBT_I2C_Master& m;
  TDrive drive;
  TBauteilPin text;
  // SCL and SDA levels after each step (true: released, high).
  std::vector<std::pair<bool, bool>> bus;
};

class I2C : public ::testing::Test {
 protected:
  // The flag is global and outlives a master. A test that ends in the middle of a transaction, as
  // the one with two masters does, would otherwise make the next test lose its triggers.
  void TearDown() override { I2CMasterBusy = false; }
};

TEST_F(I2C, MemberAndPins) {
  auto c = Create("TBT_I2C_Master");
  EXPECT_EQ(c->Prefix, "I2CM");
  EXPECT_EQ(c->GetTypeName(), "I\u00b2C Master");
  EXPECT_EQ(c->HelpContext, 18757);
  EXPECT_TRUE(c->HasProperties);
  std::vector<std::string> names;
  for (auto& p : c->Inputs) names.push_back(p->Name);
  for (auto& p : c->Outputs) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW", "ERR", "BSY", "$RD", "/SCL",
                                             "/SDA"}));
  auto& m = dynamic_cast<TBT_I2C_Master&>(*c);
  EXPECT_TRUE(m.InternalClock);
  EXPECT_EQ(m.LoopCount, 1);
  EXPECT_TRUE(m.Program.empty());
}

TEST_F(I2C, ExampleTransactionIsSixtyThreeStepsWithBusyCoveringThem) {
  TMaster t({Start, SendWriteAddress, WaitAcknowledge, SendDataByte, WaitAcknowledge, Stop});
  // SimStart leaves two bus-release actions in the queue. Two steps work them off, and after the
  // third "BSY" reads 0, so the trigger below meets an idle master and the count holds the program
  // alone.
  t.Step();
  t.Step();
  EXPECT_FALSE(I2CMasterBusy) << "the bus release of the start has run";
  t.Step();
  EXPECT_FALSE(High(*t.c, kBsy));
  t.Trigger();
  EXPECT_TRUE(High(*t.c, kBsy)) << "from the trigger's cycle on";
  EXPECT_TRUE(I2CMasterBusy);
  // The count starts at 1 for the trigger's own cycle and grows with each step after which "BSY"
  // is still 1; the step that lowers it is not counted.
  int busy = 1;
  while (High(*t.c, kBsy) && busy < 1000) {
    t.Step();
    busy += High(*t.c, kBsy) ? 1 : 0;
  }
  EXPECT_EQ(busy, 63);
  EXPECT_FALSE(I2CMasterBusy);
  EXPECT_FALSE(High(*t.c, kErr)) << "both acknowledges came at once";
  EXPECT_TRUE(t.bus.back().first && t.bus.back().second) << "the bus is released after the stop";
}

// The bytes sent for programs and inputs: addresses from "ADR", data bytes from "$WR".
TEST_F(I2C, AddressAndDataBytes) {
  struct Case {
    const char* what;
    std::vector<int> program;
    Extended adr;
    std::string wr;
    int loops;
    std::vector<int> bytes;
  };
  // An address byte is the address times two, plus one for reading: 127 gives 0xFE, and 80.5
  // rounds to 80 and gives 0xA0 to write and 0xA1 to read. The address is limited to 0 to 127
  // before it is shifted.
  const Case cases[] = {
      {"ADR 200 is clamped to 127", {Start, SendWriteAddress}, 200, "", 1, {0xFE}},
      {"ADR -3 gives 0", {Start, SendWriteAddress}, -3, "", 1, {0x00}},
      {"a half goes to the even neighbour", {Start, SendReadAddress, SendWriteAddress}, 80.5L, "", 1, {0xA1, 0xA0}},
      {"the last character is sent again", {Start, SendDataByte, SendDataByte, SendDataByte}, 0, "AB", 1,
       {'A', 'B', 'B'}},
      {"START returns to the first character", {Start, SendDataByte, Start, SendDataByte}, 0, "AB", 1, {'A', 'A'}},
      {"a loop of three", {Start, LoopStart, SendDataByte, LoopEnd}, 0, "XYZ", 3, {'X', 'Y', 'Z'}},
      {"commands around the loop", {Start, SendWriteAddress, LoopStart, SendDataByte, LoopEnd, SendReadAddress}, 1,
       "K", 2, {0x02, 'K', 'K', 0x03}},
      {"characters as their Windows-1252 bytes", {Start, SendDataByte, SendDataByte}, 0, "\u00e4\u20ac", 1,
       {0xE4, 0x80}},
  };
  for (const Case& k : cases) {
    TMaster t(k.program, k.adr, k.wr);
    // The loop count is set before the trigger because the program is walked from there on; the
    // constructor has only queued the bus release.
    t.m.LoopCount = k.loops;
    t.Trigger();
    t.RunToIdle();
    EXPECT_EQ(t.Bytes(), k.bytes) << k.what;
    EXPECT_FALSE(I2CMasterBusy) << k.what;
  }
}

TEST_F(I2C, ReceivedBytesAppearAsTextOnceTheQueueIsEmpty) {
  TMaster t({ReceiveDataByte, NoAcknowledge, ReceiveDataByte});
  // With the line held high eight 1 bits arrive for each byte, and code 255 is shown as U+00FF.
  // Two receive commands therefore give two characters.
  t.drive.Bit(kSda, true);
  t.Trigger();
  t.RunToIdle();
  EXPECT_EQ(t.c->Outputs[kRd]->GetText(), "\u00ff\u00ff") << "SDA held high reads code 255";
  t.m.Program = {ReceiveDataByte};
  t.drive.Bit(kSda, false);
  t.Trigger();
  EXPECT_EQ(t.c->Outputs[kRd]->GetText(), "\u00ff\u00ff") << "the last text until the new one is complete";
  t.RunToIdle();
  // SDA low reads as code 0, and the text holds that one zero character. Comparing with a plain ""
  // would expect an empty text instead.
  EXPECT_EQ(t.c->Outputs[kRd]->GetText(), std::string(1, '\0'));
}

TEST_F(I2C, AnUnansweredAcknowledgeWaitsItsOwnSecondEachTime) {
  TVirtualClockScope clock(1'000'000);  // 1 ms a cycle
  TMaster t({WaitAcknowledge, WaitAcknowledge, SendDataByte});
  t.drive.Bit(kSda, true);
  t.Trigger();
  int steps = 0;
  // The clock has to move before each step, as the time-out is measured on it and not in steps.
  // The limit of 5000 lies well above the two waits, so only a master that hangs reaches it.
  while (High(*t.c, kBsy) && steps < 5000) {
    clock->AdvanceCycle();
    t.Step();
    ++steps;
  }
  // Two waits of 1001 ms each, started one step late, around the other actions.
  EXPECT_GE(steps, 2 * 1001);
  EXPECT_LE(steps, 2 * 1003 + 30);
  EXPECT_TRUE(High(*t.c, kErr));
  EXPECT_EQ(t.Bytes().size(), 1u) << "the transaction goes on after a time-out";

  t.m.Program = {WaitAcknowledge};
  // The line is now low, so this acknowledge is answered and no time has to pass on the clock.
  t.drive.Bit(kSda, false);
  t.Trigger();
  t.RunToIdle();
  EXPECT_FALSE(High(*t.c, kErr)) << "the next acknowledge clears the error";
}

TEST_F(I2C, TwoMastersShareTheBusyFlag) {
  TMaster a({Start, SendWriteAddress, Stop});
  TMaster b({Start, SendDataByte, Stop}, 0, "B");
  // Both masters first work off the bus release queued at their start, so that the queue of b is
  // empty when its trigger is refused below.
  for (int i = 0; i < 2; ++i) {
    a.Step();
    b.Step();
  }
  a.Trigger();
  ASSERT_TRUE(I2CMasterBusy);
  // The clock output is raised by hand so that the check below can tell a master that lets go of
  // the line from one that leaves its outputs alone.
  b.c->SetOutputBit(kScl, true);
  b.Trigger();
  EXPECT_EQ(b.m.QueuedActions(), 0) << "a trigger while another master is busy is lost";
  EXPECT_FALSE(High(*b.c, kScl)) << "an idle master lets go of the bus while another one works";
  a.RunToIdle();
  EXPECT_FALSE(I2CMasterBusy);
  b.Trigger();
  EXPECT_TRUE(I2CMasterBusy);
  b.RunToIdle();
  EXPECT_EQ(b.Bytes(), std::vector<int>{'B'});

  // A program that queues nothing frees the bus at once.
  a.m.Program = {LoopStart, SendDataByte, LoopEnd};
  // With an empty "$WR" the send command queues no action, so the whole loop, even at the largest
  // count, has to be walked within the trigger. Otherwise the flag would stay set and block b.
  a.m.LoopCount = kMaxLoops;
  a.text.SetText("");
  a.Trigger();
  EXPECT_FALSE(I2CMasterBusy);
  EXPECT_FALSE(a.m.Walking());
  b.Trigger();
  EXPECT_TRUE(I2CMasterBusy) << "the other master takes its trigger";
}

TEST_F(I2C, NothingStartsWithOpenInputsOrAnEmptyProgram) {
  auto c = Create("TBT_I2C_Master");
  auto& m = dynamic_cast<TBT_I2C_Master&>(*c);
  m.Program = {Start, Stop};
  c->SimStart();
  // Ten cycles are more than the bus release needs, so whatever were still queued afterwards would
  // come from the program. An open "|NOW" never falls and so never triggers.
  for (int i = 0; i < 10; ++i) c->Calculate();
  EXPECT_FALSE(High(*c, kBsy));
  EXPECT_EQ(m.QueuedActions(), 0);

  // Here the inputs are driven and the edge is real; only the program is missing.
  TMaster empty({});
  empty.Trigger();
  EXPECT_FALSE(I2CMasterBusy);
  EXPECT_EQ(empty.m.QueuedActions(), 0);
}

TEST_F(I2C, WithTheExternalClockEachChangeIsOneStep) {
  TMaster t({Start});
  // The switch to the external clock comes before the first step, so the two release actions from
  // the start are still in the queue.
  t.m.InternalClock = false;
  for (int i = 0; i < 3; ++i) t.Step();
  EXPECT_EQ(t.m.QueuedActions(), 2) << "CLK held still: the release waits";
  t.Trigger();
  // START adds its four actions behind the two of the bus release.
  EXPECT_EQ(t.m.QueuedActions(), 6);
  bool clk = false;
  // Either edge of "CLK" runs one action, so six changes take the queue from 6 down to 0.
  for (int queued = 5; queued >= 0; --queued) {
    clk = !clk;
    t.drive.Bit(kClk, clk);
    t.Step();
    EXPECT_EQ(t.m.QueuedActions(), queued);
  }
}

TEST_F(I2C, ALongLoopIsWalkedAsItRuns) {
  TMaster t({Start, LoopStart, SendDataByte, LoopEnd, Stop}, 0, "Q");
  t.m.LoopCount = 2000;
  t.Trigger();
  const int steps = t.RunToIdle(200000);
  // START takes 4 actions, each byte 24 and STOP 3, which makes 48008 steps with the last one.
  // RunToIdle checks the queue length at each step, so the 2000 passes cannot have been queued at
  // once.
  EXPECT_EQ(steps, 4 + 2000 * 24 + 3 + 1) << "every action, then the step that finds the queue empty";
  EXPECT_EQ(t.Bytes().size(), 2000u);
}

// ---- record ----

std::vector<std::uint8_t> WrittenRecord(TIOBauteil& c) {
  // The inner block ends the writer's life before the bytes of the stream are copied.
  TMemoryStream m;
  {
    TWriter w(m);
    c.WriteToStream(m, w);
  }
  return {m.Memory(), m.Memory() + m.Size()};
}

void ReadRecord(TIOBauteil& c, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end; without the seek the reader would find nothing.
  m.Seek(0, soFromBeginning);
  TReader r(m);
  c.ReadFromStream(m, r, 44);
}

TEST_F(I2C, RecordRoundTripAndWhatADamagedOneBrings) {
  auto c = Create("TBT_I2C_Master");
  auto& m = dynamic_cast<TBT_I2C_Master&>(*c);
  // The code 42 at the end has to come back unchanged: reading does not filter the command codes.
  m.Program = {Start, SendWriteAddress, LoopStart, SendDataByte, LoopEnd, Stop, 42};
  m.InternalClock = false;
  m.LoopCount = 300;
  const auto bytes = WrittenRecord(*c);
  auto back = Create("TBT_I2C_Master");
  ReadRecord(*back, bytes);
  auto& b = dynamic_cast<TBT_I2C_Master&>(*back);
  EXPECT_EQ(b.Program, m.Program);
  EXPECT_FALSE(b.InternalClock);
  EXPECT_EQ(b.LoopCount, 300);
  EXPECT_EQ(WrittenRecord(*back), bytes);

  // Only the first loop start and the first loop end survive reading; the second pair is dropped
  // and the send command between them stays, now outside the loop. A loop count of 0 is raised to
  // 1.
  m.Program = {LoopStart, LoopEnd, LoopStart, SendDataByte, LoopEnd};
  m.LoopCount = 0;
  ReadRecord(*back, WrittenRecord(*c));
  EXPECT_EQ(b.Program, (std::vector<int>{LoopStart, LoopEnd, SendDataByte})) << "one loop, as the editor keeps it";
  EXPECT_EQ(b.LoopCount, 1);
  m.LoopCount = 1 << 30;
  ReadRecord(*back, WrittenRecord(*c));
  EXPECT_EQ(b.LoopCount, kMaxLoops);

  // A program length beyond what the record holds.
  m.Program = {Start};
  // Two bytes are cut from the end, so the stream runs out while the record is being read.
  auto damaged = WrittenRecord(*c);
  damaged.pop_back();
  damaged.pop_back();
  EXPECT_THROW(ReadRecord(*back, damaged), EReadError);
}

// ---- the program editor ----

TEST(I2CProgramEditing, ButtonsOnTheProgramList) {
  // An index of -1 means that no line is selected, both in selected and in selectedAfter, which is
  // what the edit function returns.
  struct Case {
    const char* what;
    std::vector<int> program;
    int selected, tag;
    std::vector<int> after;
    int selectedAfter;
  };
  const Case cases[] = {
      {"appended without a selection", {Start}, -1, Stop, {Start, Stop}, -1},
      {"inserted before the selected line", {Start, Stop}, 1, SendDataByte, {Start, SendDataByte, Stop}, 2},
      {"a loop start is added once", {Start}, -1, LoopStart, {Start, LoopStart}, -1},
      {"a second loop start moves the first", {LoopStart, Start, Stop}, 2, LoopStart, {Start, Stop, LoopStart}, 2},
      {"a second loop end without a selection does nothing", {LoopEnd, Stop}, -1, LoopEnd, {LoopEnd, Stop}, -1},
      {"delete keeps the index selected", {Start, Stop, Acknowledge}, 1, Delete, {Start, Acknowledge}, 1},
      {"delete of the last line selects none", {Start, Stop}, 1, Delete, {Start}, -1},
      {"up", {Start, Stop}, 1, Up, {Stop, Start}, 0},
      {"up at the top", {Start, Stop}, 0, Up, {Start, Stop}, 0},
      {"down", {Start, Stop}, 0, Down, {Stop, Start}, 1},
      {"down at the bottom", {Start, Stop}, 1, Down, {Start, Stop}, 1},
      {"nothing selected for delete", {Start}, -1, Delete, {Start}, -1},
  };
  for (const Case& c : cases) {
    std::vector<int> program = c.program;
    EXPECT_EQ(EditI2CProgram(program, c.selected, c.tag), c.selectedAfter) << c.what;
    EXPECT_EQ(program, c.after) << c.what;
  }
  EXPECT_EQ(I2CCommandText(Acknowledge), "  ACKNOWLEDE");
  EXPECT_EQ(I2CCommandText(LoopEnd), "-----  LOOP END  -----");
  // A code that has no command gives an empty text and not an error.
  EXPECT_EQ(I2CCommandText(11), "");
}

TEST(I2CProgramEditing, DialogEditsTheProgramOnOkOnly) {
  auto c = Create("TBT_I2C_Master");
  auto& m = dynamic_cast<TBT_I2C_Master&>(*c);
  m.Program = {Start, Stop};
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TI2C_Dlg&>(d);
    EXPECT_EQ(d.windowTitle().toStdString(), "I2C MASTER");
    EXPECT_EQ(dlg.HelpContext, 18757);
    EXPECT_EQ(dlg.lbProgramm->count(), 2);
    EXPECT_EQ(dlg.lbProgramm->item(1)->text().toStdString(), "STOP");
    EXPECT_EQ(dlg.Selected(), -1);
    EXPECT_TRUE(dlg.cb_CLK->isChecked());
    dlg.lbProgramm->setCurrentRow(1);
    dlg.Buttons[SendWriteAddress]->click();
    dlg.Buttons[LoopStart]->click();
    EXPECT_EQ(dlg.Selected(), 3);
    dlg.lbProgramm->setCurrentRow(0);
    dlg.Buttons[LoopStart]->click();
    EXPECT_EQ(dlg.lbProgramm->item(0)->text().toStdString(), "----- LOOP START -----");
    dlg.LoopSpin->setValue(7);
    dlg.cb_CLK->setChecked(false);
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  EXPECT_EQ(m.Program, (std::vector<int>{LoopStart, Start, SendWriteAddress, Stop}));
  EXPECT_EQ(m.LoopCount, 7);
  EXPECT_FALSE(m.InternalClock);
  modal.Then([&](QDialog& d) {
    // The click changes the list in the dialog only; the program of the component still has its
    // four commands after Cancel.
    static_cast<TI2C_Dlg&>(d).Buttons[Stop]->click();
    return mrCancel;
  });
  EXPECT_EQ(c->EditProperties(), mrCancel);
  EXPECT_EQ(m.Program.size(), 4u);
}

TEST(I2CProgramEditing, ScreenshotOfTheExampleProgram) {
  auto c = Create("TBT_I2C_Master");
  dynamic_cast<TBT_I2C_Master&>(*c).Program = {Start,       SendWriteAddress, WaitAcknowledge, LoopStart,
                                               SendDataByte, WaitAcknowledge,  LoopEnd,         Stop};
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    static_cast<TI2C_Dlg&>(d).lbProgramm->setCurrentRow(4);
    // Pending events are handled first so that the new selection is painted before the picture is
    // taken.
    QCoreApplication::processEvents();
    QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
    EXPECT_TRUE(d.grab().save(KORVIX_BUILD_DIR "/screenshots/i2c-program-editor.png"));
    return mrCancel;
  });
  c->EditProperties();
}

// ---- the waveform against an independent decoder ----

// The bus with one slave that acknowledges every byte: it pulls SDA low from the
// falling clock after the eighth bit of a byte to the falling clock after the ninth,
// and puts out the data line as the master reads it back.
class TAckSlave : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(2);  // "/SCL" and "/SDA" of the master
    SetOutputCount(1);  // the data line, 1 when released
    Prefix = "SLV";
  }
  std::string GetTypeName() const override { return "I2C slave"; }
  void Calculate() override {
    // Both inputs are inverted, and the data line is high only when neither the master nor this
    // slave pulls it.
    const bool scl = !GetInputBit(0);
    const bool sda = !GetInputBit(1) && !Pull;
    // SDA falling while SCL stays high starts the count of bits, and rising ends it. Outside of
    // these two the data line changes only while the clock is low.
    if (scl && prevScl_ && prevSda_ && !sda) {
      active_ = true;
      bits_ = 0;
    } else if (scl && prevScl_ && !prevSda_ && sda) {
      active_ = false;
    }
    // Bits count at the rising clock and Pull changes at the falling one, so the acknowledge is
    // steady for the whole high phase of the ninth clock.
    if (active_ && scl && !prevScl_) ++bits_;
    if (active_ && !scl && prevScl_) {
      if (bits_ == 8) Pull = true;
      if (bits_ == 9) {
        Pull = false;
        bits_ = 0;
      }
    }
    // The output is written after Pull has changed, so the master sees the acknowledge without a
    // further step of delay.
    SetOutputBit(0, !GetInputBit(1) && !Pull);
    prevScl_ = scl;
    // The level is taken again with the new Pull; otherwise the slave's own pulling would look
    // like an edge of the master at the next step.
    prevSda_ = !GetInputBit(1) && !Pull;
  }
  bool Pull = false;

 private:
  bool prevScl_ = true, prevSda_ = true, active_ = false;
  int bits_ = 0;
};

// Returns what the command prints, or an empty string if it cannot be started. The exit status is
// not looked at, so the caller has to judge the text.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST_F(I2C, TheExampleTransactionDecodesAsStartAddressDataAndStop) {
  TPlatine sheet;
  auto* now = Place<TTestSource>(sheet, 200, 300);
  now->WriteAs = TTestSource::Kind::Bit;
  now->Bit = true;
  auto* adr = Place<TTestSource>(sheet, 200, 700);
  adr->Value = 0x50;
  auto* wr = Place<TTestSource>(sheet, 200, 1100);
  wr->WriteAs = TTestSource::Kind::Text;
  wr->Outputs[0]->Name = "$T";
  wr->Text = "A";
  auto& master = dynamic_cast<TBT_I2C_Master&>(*PlaceClass(sheet, "TBT_I2C_Master", 2000, 1000));
  master.Program = {Start, SendWriteAddress, WaitAcknowledge, SendDataByte, WaitAcknowledge, Stop};
  auto* slave = Place<TAckSlave>(sheet, 3500, 2000);
  int via = 1000;
  // Each wire gets a via of its own, 1100, 1200 and 1300, so that they do not run over each other.
  for (auto [source, input] : {std::pair{now, kNow}, std::pair{adr, kAdr}, std::pair{wr, 3}})
    Connect(sheet, End(*source->Outputs[0]), End(*master.Inputs[static_cast<std::size_t>(input)]), via += 100);
  Connect(sheet, End(*master.Outputs[kScl]), End(*slave->Inputs[0]), 2800);
  Connect(sheet, End(*master.Outputs[kSdaOut]), End(*slave->Inputs[1]), 2900);
  // The data line back to the master's "SDA", around underneath both.
  const TPoint from = End(*slave->Outputs[0]), to = End(*master.Inputs[kSda]);
  const TPoint path[] = {from,          {from.X + 200, from.Y}, {from.X + 200, 4000},
                         {to.X - 300, 4000}, {to.X - 300, to.Y},    to};
  for (std::size_t i = 1; i < std::size(path); ++i) sheet.AddWire(path[i - 1], path[i]);

  std::ostringstream vcd;
  // In the dump "!" stands for the clock and the double quote for the data line; the decoder later
  // picks them by the names scl and sda.
  vcd << "$timescale 1 us $end\n$scope module bus $end\n$var wire 1 ! scl $end\n$var wire 1 \" sda $end\n"
         "$upscope $end\n$enddefinitions $end\n";
  // No level equals -1, so the first sample writes both lines.
  int lastScl = -1, lastSda = -1;
  const auto sample = [&](int t) {
    // A low output means a released line. The slave's pull is added for SDA because the master's
    // output alone would not show the acknowledges.
    const int scl = master.Outputs[kScl]->Value < 2.5L;
    const int sda = master.Outputs[kSdaOut]->Value < 2.5L && !slave->Pull;
    if (scl == lastScl && sda == lastSda) return;
    vcd << "#" << t * 10 << "\n";
    if (scl != lastScl) vcd << scl << "!\n";
    if (sda != lastSda) vcd << sda << "\"\n";
    lastScl = scl;
    lastSda = sda;
  };
  sheet.StartSimulation();
  sample(0);
  int t = 1;
  for (; t < 200; ++t) {
    // "|NOW" is high for steps 1 to 4 and falls at step 5, after the bus release of the start has
    // run.
    now->Bit = t < 5;
    sheet.SimulationStep();
    sample(t);
  }
  // A last time stamp without a change gives the final levels a duration.
  vcd << "#" << t * 10 << "\n";
  EXPECT_FALSE(High(master, kBsy));
  EXPECT_FALSE(High(master, kErr)) << "the slave acknowledged both bytes";
  sheet.StopSimulation();

  const TTempDir dir;
  const std::filesystem::path file = dir / "i2c.vcd";
  std::ofstream(file) << vcd.str();
  const std::string decoded = Output("sigrok-cli -I vcd -i " + ShellWord(file) +
                                  " -P i2c:scl=scl:sda=sda -A i2c=start:stop:address-write:data-write:ack:nack 2>&1");
  std::vector<std::string> lines;
  std::istringstream in(decoded);
  for (std::string line; std::getline(in, line);) {
    // Only the first ": " is cut, which takes off the decoder's name and keeps the one inside
    // "Address write: 50". Values are in hex: 50 is the address and 41 the letter A.
    const std::size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Start", "Write", "Address write: 50", "ACK", "Data write: 41", "ACK",
                                             "Stop"}))
      << "sigrok-cli (installed by scripts/bootstrap) said:\n"
      << decoded;
}

}  // namespace
