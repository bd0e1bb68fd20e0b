// The text-line devices against the fake serial device: the IBP poll, its
// fields and watchdog restart, the user's device with its line settings and
// channels, and the two meters' fixed protocol types.
#include <QFrame>
#include <QSpinBox>

#include "SerialIoFixtures.h"
#include "core/Format.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_TextLines.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/Screenshots.h"

namespace {

// Each test feeds scripted bytes with Answer, runs a cycle by calling MachEsJetzt itself, and then
// compares the pins and the bytes sent. Out hands over what was sent since its last call, so the
// order of Out and the cycles matters: a forgotten call leaves old bytes in the next comparison.
// Settings are made before SimStart.
class SerialModulesText : public SerialIoTest {
 protected:
  // Sleeps pass in virtual time, so a test can demand an exact wait such as 500 ms.
  TVirtualClockScope clock_{1'000'000};
  // Reads the pins in port order, so one comparison covers both the values and the number of
  // channels.
  static std::vector<double> Values(const TIOPort& p) {
    std::vector<double> v;
    for (const auto& pin : p.Pins) v.push_back(static_cast<double>(pin->Value));
    return v;
  }
};

TEST_F(SerialModulesText, IbpPollsAndSplitsItsLine) {
  Line();
  TIBP d;
  d.ChannelPort().SetChannelCount(4);
  d.SetComPort(3);
  // The slept time adds up over the clock's life, so only the difference belongs to the start.
  const std::uint64_t slept = clock_->SleptMs();
  d.SimStart();
  EXPECT_EQ(clock_->SleptMs() - slept, 500u);
  EXPECT_EQ(Out(), Text("HDMCMO\r"));
  // A field that is no number goes through the same conversion as here, so the expected value
  // follows StrToValue and is not fixed.
  const double abc = static_cast<double>(StrToValue("abc"));
  const struct {
    const char* Line;
    std::vector<double> Values;
  } lines[] = {
      {"12.5/7/abc\n", {12.5, 7, abc, 0}},
      {" 3 \n", {3, 0, 0, 0}},
      {"1/2/3/4/5\n", {1, 2, 3, 4}},
  };
  // The four channels take the fields between slashes. Missing fields become 0, so " 3 " also
  // clears the 7 left by the line before, and the fifth field of "1/2/3/4/5" is dropped.
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Line);
    d.MachEsJetzt();
    EXPECT_EQ(Out(), Text("hdm\r"));
    // The request is still unanswered, so this cycle must not send a second one.
    d.MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    // A value other than 0 makes the reset by the arriving line visible.
    d.ChannelPort().Watchdog = 3;
    Answer(Text(l.Line));
    d.MachEsJetzt();
    EXPECT_EQ(Values(d.ChannelPort()), l.Values);
    EXPECT_EQ(d.ChannelPort().Watchdog, 0);
    // With the wait over, the first cycle of the next row can send its request again.
    EXPECT_FALSE(d.ChannelPort().Awaiting);
  }
  d.SimStop();
  EXPECT_EQ(Out(), Text("HDMCMF\r"));
}

TEST_F(SerialModulesText, IbpRestartsAfterFiveSilentTicks) {
  auto d = Started<TIBP>();
  // Drops the start command, so the checks below see only what the ticks send.
  Out();
  TIBPAInPort& p = d->ChannelPort();
  for (int tick = 1; tick <= 4; ++tick) p.TimerTick();
  EXPECT_TRUE(Out().empty());
  const std::uint64_t slept = clock_->SleptMs();
  // The fifth tick sends stop and then start, and sleeps 1000 ms, twice what a start alone takes.
  p.TimerTick();
  EXPECT_EQ(Out(), Text("HDMCMF\rHDMCMO\r"));
  EXPECT_EQ(clock_->SleptMs() - slept, 1000u);
  EXPECT_EQ(p.Watchdog, 0);
}

TEST_F(SerialModulesText, IbpChannelCountKeepsTheFirstPins) {
  TIBP d;
  TIBPAInPort& p = d.ChannelPort();
  p.SetChannelCount(4);
  p.Pins[1]->High = 10;
  p.Pins[1]->Name = "kept";
  // Shrinking from four to two must leave the settings of the second pin alone.
  p.SetChannelCount(2);
  ASSERT_EQ(p.Pins.size(), 2u);
  EXPECT_EQ(p.Pins[1]->Name, "kept");
  EXPECT_EQ(p.Pins[1]->High, 10);
  const struct {
    int Asked;
    std::size_t Pins;
  } counts[] = {{0, 1}, {41, 40}, {40, 40}, {3, 3}};
  // The count is held between 1 and 40: 0 gives one pin and 41 gives 40. The last pin's short name
  // carries the count, as the names are numbered from 1.
  for (const auto& c : counts) {
    p.SetChannelCount(c.Asked);
    EXPECT_EQ(p.Pins.size(), c.Pins);
    EXPECT_EQ(p.Pins.back()->ShortName, "CH" + std::to_string(c.Pins));
  }
}

TEST_F(SerialModulesText, UserInterfaceLinesAndSettings) {
  Line();
  TUserInterface d;
  d.ChannelPort().RebuildChannels(3);
  // These are positions in the dialog's lists, not values: index 4 opens the line at 2400 baud.
  d.BaudIndex = 4;
  d.ParityIndex = 2;
  d.StopIndex = 2;
  d.SetComPort(3);
  d.SimStart();
  EXPECT_EQ(Line().Config.BaudRate, 2400);
  EXPECT_EQ(Line().Config.StopBits, 2);
  const struct {
    const char* Bytes;
    std::vector<double> Values;
  } lines[] = {
      {"1\\2\\3\r\n", {1, 2, 3}},
      {"4\\5", {1, 2, 3}},
      {"\r", {4, 5, 0}},
      {"9\n\n\r", {9, 0, 0}},
  };
  // The rows build on each other. "4\5" has no line end, so the pins keep 1, 2, 3 until the lone
  // carriage return completes it to 4, 5, 0. Empty lines change nothing, so 9 survives the extra
  // line ends.
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Bytes);
    Answer(Text(l.Bytes));
    d.MachEsJetzt();
    EXPECT_EQ(Values(d.ChannelPort()), l.Values);
  }
  // A flood without a line end stays bounded.
  Answer(TByteVec(1 << 20, '1'));
  d.MachEsJetzt();
  EXPECT_LE(d.ChannelPort().Line.Count, textlines::MaxLine);
}

TEST_F(SerialModulesText, UserInterfaceRecordKeepsItsRows) {
  TUserInterface source;
  source.ChannelPort().RebuildChannels(5);
  source.SetComPort(7);
  source.BaudIndex = 3;
  TBytes bytes = Written([&](TStream& s, TWriter& w) { source.writeToStream(s, w); });
  TUserInterface back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.ChannelPort().Pins.size(), 5u);
  EXPECT_EQ(back.ComNumber(), 7);
  EXPECT_EQ(back.BaudIndex, 3);
  // Indexes beyond the lists read as their last entries.
  bytes.resize(bytes.size() - 4 * Int(0).size());
  // The record ends with the four setting indexes, so these integers replace just them. A negative
  // index reads as the first entry, so -4 gives 0.
  for (std::int32_t v : {999, -4, 77, 5}) Append(bytes, Int(v));
  TUserInterface clamped;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { clamped.readFromStream(s, r); });
  EXPECT_EQ(clamped.BaudIndex, static_cast<int>(serialdlg::BaudRates().size()) - 1);
  EXPECT_EQ(clamped.DataIndex, 0);
  EXPECT_EQ(clamped.StopIndex, static_cast<int>(serialdlg::StopBits().size()) - 1);
  EXPECT_EQ(clamped.ParityIndex, static_cast<int>(serialdlg::Parities().size()) - 1);
}

TEST_F(SerialModulesText, UserInterfaceDialogSetsLineAndChannels) {
  TUserInterface d;
  d.InSimulation = false;
  d.InRuntimeMode = false;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  // Finds the nth row with this caption, counting from 0; nth falls only on a match, since the
  // caption is compared first. Without a match the result is null, which the casts below pass on
  // to the assertions.
  const auto row = [&](const std::string& caption, int nth = 0) -> TPropEditor* {
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == caption && nth-- == 0) return sheet.Row(i)->Editor.get();
    return nullptr;
  };
  const struct {
    const char* Caption;
    int Index;
  } combos[] = {{"Baud", 8}, {"Data", 3}, {"Parity", 1}, {"Stop", 2}};
  for (const auto& c : combos) {
    auto* combo = dynamic_cast<TComboPropEditor*>(row(c.Caption));
    ASSERT_NE(combo, nullptr) << c.Caption;
    combo->SetItemIndex(c.Index);
  }
  // The caption occurs more than once; the second row holds the number of channels.
  auto* spin = dynamic_cast<TSpinPropEditor*>(row(Translate("Kanäle"), 1));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Spin->maximum(), 100);
  spin->SetValue(6);
  d.KonfigDlg->FitToRows();
  // The editors are written back first, then setKonfigData brings the settings and the six
  // channels to the device.
  sheet.WriteBack();
  d.setKonfigData();
  EXPECT_EQ((std::array<int, 4>{d.BaudIndex, d.DataIndex, d.ParityIndex, d.StopIndex}),
            (std::array<int, 4>{8, 3, 1, 2}));
  EXPECT_EQ(d.ChannelPort().Pins.size(), 6u);
  EXPECT_EQ(d.PinCount(), 6);
}

TEST_F(SerialModulesText, MetersTakeTheirFixedProtocols) {
  TTrumeter t;
  TPCEInterface p;
  // The type number does not depend on the name, so names outside the Models list get it too.
  for (const char* name : {"DPM812", "DPM822", "anything", ""}) {
    EXPECT_EQ(t.ModelType(name), 25);
    EXPECT_EQ(p.ModelType(name), 34);
  }
  EXPECT_EQ(t.Type(), 25);
  EXPECT_EQ(p.Type(), 34);
  EXPECT_EQ(t.Models(), (std::vector<std::string>{"DPM812", "DPM822"}));
  EXPECT_EQ(p.Models(), (std::vector<std::string>{"PCE-910"}));
  EXPECT_EQ(t.DmmPort()->Name, "Trumeter");
  EXPECT_FALSE(p.GreyInPalette);
  // The PCE port offers the meter's text pin.
  bool text = false;
  // One pin whose short name starts with a dollar sign is enough.
  for (const auto& pin : p.DmmPort()->Pins) text = text || pin->ShortName.starts_with("$");
  EXPECT_TRUE(text);
}

TEST_F(SerialModulesText, ScreenshotOfTheUserInterfaceDialog) {
  TUserInterface d;
  d.InSimulation = false;
  d.InRuntimeMode = false;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  // The cast is unchecked and relies on the Baud row holding a combo editor.
  for (int i = 0; i < sheet.RowCount(); ++i)
    if (sheet.Row(i)->Caption == "Baud") static_cast<TComboPropEditor&>(*sheet.Row(i)->Editor).SetItemIndex(8);
  d.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*d.KonfigDlg), "user-interface-dialog.png"));
  d.KonfigDlg.reset();
}

}  // namespace
