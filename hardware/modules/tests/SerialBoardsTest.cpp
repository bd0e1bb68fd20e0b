// The serial boards that need no vendor library against the fake serial
// device: the fischertechnik command alternation and answer pairing, the
// Ravar letter ports read one at a time, the K8056 frames sent on change only.
#include <QSpinBox>

#include "SerialIoFixtures.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/IO_SerialBoards.h"
#include "hardware/boards/Vendor.h"
#include "testsupport/core/DialogWidgets.h"

namespace {

class SerialModulesBoards : public SerialIoTest {
 protected:
  void SetUp() override {
    SerialIoTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
  }
  TVirtualClockScope clock_{1'000'000};
  static void Ms(std::int64_t ms) { static_cast<TVirtualClock&>(Clock()).Advance(ms * 1'000'000); }
  // One exchange of the fischertechnik drivers: the 20 ms have passed.
  static void Exchange(TIOInterface& d) {
    Ms(21);
    d.MachEsJetzt();
  }
};

TEST_F(SerialModulesBoards, FischertechnikAlternatesAndPairsAnswers) {
  auto d = Started<TFT_Intelligent>();
  EXPECT_EQ(Line().Config.BaudRate, 9600);
  // M1 left and M2 right.
  d->MotorPort().Pins[0]->SetLogic(true);
  d->MotorPort().Pins[3]->SetLogic(true);
  Exchange(*d);
  EXPECT_EQ(Out(), (TByteVec{0xC9, 0x09}));
  // Within 20 ms nothing goes out.
  Ms(20);
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  // The answer to 0xC9 is read while 0xC5 is current: EY; to 0xC5 while 0xC9: EX.
  const struct {
    std::uint8_t Command;
    TByteVec Answer;
    std::size_t AnalogPin;
    double Percent;
  } rounds[] = {{0xC5, {0x81, 0x04, 0x00}, 1, 100.0}, {0xC9, {0x02, 0x02, 0x00}, 0, 50.0}};
  for (const auto& r : rounds) {
    Answer(r.Answer);
    Exchange(*d);
    EXPECT_EQ(Out(), (TByteVec{r.Command, 0x09}));
    EXPECT_EQ(d->InputPort().GetPortWord(), r.Answer[0]);
    EXPECT_NEAR(static_cast<double>(d->AnalogPort().Pins[r.AnalogPin]->Value), r.Percent, 1e-9);
  }
  // A transmit queue not yet empty holds the next command back.
  Line().OutQueued = 2;
  Exchange(*d);
  EXPECT_TRUE(Out().empty());
  Line().OutQueued = 0;
}

TEST_F(SerialModulesBoards, FischertechnikExtensionLeavesOneAnswerWaiting) {
  auto d = Started<TFT_IntelligentExtension>();
  ASSERT_EQ(d->Ports.size(), 5u);
  EXPECT_EQ(d->ExtInputPort().Pins[0]->ShortName, "E9");
  EXPECT_EQ(d->ExtMotorPort().Pins[0]->ShortName, "M5L");
  d->MotorPort().Pins[1]->SetLogic(true);
  d->ExtMotorPort().Pins[7]->SetLogic(true);
  Exchange(*d);
  EXPECT_EQ(Out(), (TByteVec{0xCA, 0x02, 0x80}));
  // Exactly one answer waiting: nothing is read.
  Answer({0x11, 0x22, 0x04, 0x00});
  Exchange(*d);
  EXPECT_EQ(Out(), (TByteVec{0xC6, 0x02, 0x80}));
  EXPECT_EQ(d->InputPort().GetPortWord(), 0);
  // One byte more: one answer of four is read, paired with 0xCA (EY).
  Answer({0x33});
  Exchange(*d);
  EXPECT_EQ(Out(), (TByteVec{0xCA, 0x02, 0x80}));
  EXPECT_EQ(d->InputPort().GetPortWord(), 0x11);
  EXPECT_EQ(d->ExtInputPort().GetPortWord(), 0x22);
  EXPECT_NEAR(static_cast<double>(d->AnalogPort().Pins[1]->Value), 100.0, 1e-9);
  EXPECT_EQ(d->GetComm().InQueCount(), 1);
}

TEST_F(SerialModulesBoards, RavarWritesOutputsAndReadsInputsInTurn) {
  Line();
  TRavar_USB_IO24 d;
  d.SetDirections(false, true, true);
  EXPECT_EQ(d.NumOutputs, 8);
  d.SetComPort(3);
  SetPins(d.LetterPort(0), 0xFF);
  d.SimStart();
  EXPECT_EQ(Out(), (TByteVec{'!', 'A', 0x00, '!', 'B', 0xFF, '!', 'C', 0xFF}));
  EXPECT_EQ(Line().Config.BaudRate, 9600);
  // All high at the start is not written; the output port passes the turn, B is asked.
  SetPins(d.LetterPort(0), 0xFF);
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'b'}));
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  // Several answers: the last one wins; then C, then B again.
  const struct {
    TByteVec Answer;
    int Port;
    std::uint16_t Word;
    int Steps;
    TByteVec Next;
  } reads[] = {{{0x01, 0x5A}, 1, 0x5A, 1, {'c'}}, {{0x3C}, 2, 0x3C, 2, {'b'}}};
  for (const auto& r : reads) {
    Answer(r.Answer);
    d.MachEsJetzt();
    EXPECT_EQ(d.LetterPort(r.Port).GetPortWord(), r.Word);
    for (int i = 0; i < r.Steps; ++i) d.MachEsJetzt();
    EXPECT_EQ(Out(), r.Next);
  }
  SetPins(d.LetterPort(0), 0x41);
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'A', 0x41}));
  // A port changed to output counts and sends its direction at the next start.
  d.SimStop();
  d.SetDirections(false, false, true);
  EXPECT_EQ(d.NumOutputs, 16);
  d.SimStart();
  EXPECT_EQ(Out(), (TByteVec{'!', 'A', 0x00, '!', 'B', 0x00, '!', 'C', 0xFF}));
}

TEST_F(SerialModulesBoards, RavarGivesUpAnUnansweredReadAfterASecond) {
  const struct {
    std::int64_t Ms;
    TByteVec Next;
  } cases[] = {{999, {}}, {1000, {}}, {1001, {'b'}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ms);
    auto d = Started<TRavar_USB_IO24>();
    Out();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'a'}));
    Ms(c.Ms);
    d->MachEsJetzt();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), c.Next);
    d->SimStop();
  }
}

TEST_F(SerialModulesBoards, K8056SendsChecksummedFramesOnChange) {
  Line();
  TK8056 d;
  d.SetComPort(3);
  d.SimStart();
  EXPECT_TRUE(Out().empty());
  // All off at the first step: nothing, the remembered byte starts at 0.
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  const struct {
    unsigned Relays;
    TByteVec Frame;
  } frames[] = {{0x01, {0x0D, 0x01, 0x42, 0x80, 0x30}},
                {0x80, {0x0D, 0x01, 0x42, 0x01, 0xAF}},
                {0xFF, {0x0D, 0x01, 0x42, 0xFF, 0xB1}}};
  for (const auto& f : frames) {
    SetPins(d.OutPort(), f.Relays);
    Line().Config.BaudRate = 9600;
    const std::int64_t before = clock_->ElapsedNs();
    d.MachEsJetzt();
    EXPECT_EQ(Out(), f.Frame);
    EXPECT_EQ(Line().Config.BaudRate, 2400u);
    EXPECT_GE(clock_->ElapsedNs() - before, 400'000'000);
    d.MachEsJetzt();
    EXPECT_TRUE(Out().empty());
  }
  // A second run starting with the pattern the first one ended with sends nothing.
  d.SimStop();
  d.SimStart();
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
}

TEST_F(SerialModulesBoards, K8056AddressIsKeptWithinItsRange) {
  const struct { int Asked, Kept; } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {42, 42}, {255, 255}, {300, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    TK8056 set;
    set.SetKartenAdresse(c.Asked);
    EXPECT_EQ(set.KartenAdresse(), c.Kept);
    EXPECT_EQ(set.OutPort().CardAddress, c.Kept);
    // The record: the address first, then the port record, then the COM number.
    TK8056 source;
    source.SetComPort(3);
    TBytes bytes = Written([&](TStream& s, TWriter& w) { source.writeToStream(s, w); });
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(Int(1).size()));
    const TBytes asked = Int(c.Asked);
    bytes.insert(bytes.begin(), asked.begin(), asked.end());
    TK8056 read;
    ReadBytes(bytes, [&](TStream& s, TReader& r) { read.readFromStream(s, r); });
    EXPECT_EQ(read.KartenAdresse(), c.Kept);
    EXPECT_EQ(read.ComNumber(), 3);
  }
  // The card address goes into the frame.
  Line();
  TK8056 d;
  d.SetKartenAdresse(300);
  d.SetComPort(3);
  d.SimStart();
  SetPins(d.OutPort(), 0x01);
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x0D, 0xFF, 0x42, 0x80, static_cast<std::uint8_t>(-(0x0D + 0xFF + 0x42 + 0x80))}));
}

TEST_F(SerialModulesBoards, DialogsSetDirectionsAndCardAddress) {
  const auto rowOf = [](TIOInterface& d, const std::string& caption) -> TPropEditor* {
    TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == caption) return sheet.Row(i)->Editor.get();
    return nullptr;
  };
  TRavar_USB_IO24 r;
  r.KonfigDlg = r.CreateKonfigDialog();
  r.getKonfigData();
  ASSERT_NE(rowOf(r, Translate("Digital")), nullptr);
  auto* b = dynamic_cast<TComboPropEditor*>(rowOf(r, "Port B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ItemIndex(), 0);
  b->SetItemIndex(1);
  DialogSheet(*r.KonfigDlg).WriteBack();
  r.setKonfigData();
  EXPECT_FALSE(r.LetterPort(1).IsInput);
  EXPECT_EQ(r.NumOutputs, 8);
  EXPECT_EQ(r.GetOutputPinShortName(0), "B0");

  TK8056 k;
  k.KonfigDlg = k.CreateKonfigDialog();
  k.getKonfigData();
  auto* spin = dynamic_cast<TSpinPropEditor*>(rowOf(k, Translate("Adresse") + " (" + Translate("Karte") + ")"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Spin->maximum(), 255);
  spin->SetValue(17);
  DialogSheet(*k.KonfigDlg).WriteBack();
  k.setKonfigData();
  EXPECT_EQ(k.KartenAdresse(), 17);
  EXPECT_EQ(k.OutPort().CardAddress, 17);
}

}  // namespace
