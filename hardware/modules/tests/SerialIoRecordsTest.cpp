// What the module drivers keep: their own fields after the port record (the
// COM number as one byte, the M232 line directions, the USB modules' modes),
// their settings keys, their line settings; and their dialogs: the M232
// direction rows and the relay cards' "Karten" row, each saved as a picture.
#include <QCoreApplication>
#include <QFrame>
#include <QSpinBox>

#include "SerialIoFixtures.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_KernelDevice.h"
#include "platform/IniFiles.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/Screenshots.h"

namespace {

// The record tests build each driver by class name, set its own fields and compare the complete
// record with the port record plus a literal tail, then read it back into a second driver. The
// settings test passes an ini section between two drivers and reads the line settings from a
// started one. Both helpers serialise through the same Written() call, so their results can be
// compared byte for byte.
class SerialIoRecords : public SerialIoTest {
 protected:
  static TBytes PortRecord(TIOInterface& d) {
    // The qualified call bypasses virtual dispatch: even for a derived driver only the base class
    // part is written, which leaves the driver's own fields as the difference to Record().
    return Written([&](TStream& s, TWriter& w) { d.TIOInterface::writeToStream(s, w); });
  }
  static TBytes Record(TIOInterface& d) {
    return Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  }
};

TEST_F(SerialIoRecords, DriverFieldsFollowThePortRecord) {
  const struct {
    const char* Class;
    std::function<void(TIOInterface&)> Set;
    // The bytes expected after the port record: one COM byte, Bool-encoded flags, or both. TSios
    // sets nothing, so its tail shows that an unset COM number is stored as 0.
    TBytes Tail;
  } cases[] = {
      {"TIO88", [](TIOInterface& d) { static_cast<TSerialInterface&>(d).SetComPort(7); }, {7}},
      {"TELVInterface", [](TIOInterface& d) { static_cast<TSerialInterface&>(d).SetComPort(12); }, {12}},
      {"TCSI7002", [](TIOInterface& d) { static_cast<TSerialInterface&>(d).SetComPort(1); }, {1}},
      {"TCompuLab", [](TIOInterface& d) { static_cast<TSerialInterface&>(d).SetComPort(99); }, {99}},
      {"TSios", [](TIOInterface&) {}, {0}},
      {"THTronic_USB_Modul", [](TIOInterface& d) { static_cast<TSerialInterface&>(d).SetComPort(2); }, {2}},
      {"TM232",
       [](TIOInterface& d) {
         auto& m = static_cast<TM232&>(d);
         m.SetComPort(5);
         m.SetDirections({true, false, true, false, false, false, true, true});
       },
       Concat({{5}, Bool(true), Bool(false), Bool(true), Bool(false), Bool(false), Bool(false), Bool(true), Bool(true)})},
      {"TCompulab_USB",
       [](TIOInterface& d) {
         static_cast<TCompulab_USB&>(d).AnalogHigh = true;
         // The address is set but has no place in the tail, which holds just the two flags.
         d.BaseAddress = 4;
       },
       Concat({Bool(false), Bool(true)})},
      {"TSerai812_USB", [](TIOInterface& d) { static_cast<TSerai812_USB&>(d).SetPortCOutput(true); }, Bool(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    // The registry hands over ownership of an object of its base type; the unchecked downcast
    // requires every Class in the table to name a TIOInterface.
    auto d = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(c.Class).release()));
    c.Set(*d);
    const TBytes bytes = Record(*d);
    // Both sides are taken from the same configured driver, so a value kept in the port record
    // cancels out and only the tail is tested against literals.
    EXPECT_EQ(bytes, Concat({PortRecord(*d), c.Tail}));
    auto back = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(c.Class).release()));
    ReadBytes(bytes, [&](TStream& s, TReader& r) { back->readFromStream(s, r); });
    EXPECT_EQ(Record(*back), bytes);
    // The counts are compared as well because they can follow from the fields read: the M232
    // directions, for example, decide how the pins split into outputs and inputs.
    EXPECT_EQ(back->PinCount(), d->PinCount());
    EXPECT_EQ(back->NumOutputs, d->NumOutputs);
    ClearComPortTable();
  }
}

TEST_F(SerialIoRecords, SettingsKeysAndLineSettings) {
  TIniFile ini(files::ProgramFile("hw.ini"));
  TCompulab_USB usb;
  usb.BaseAddress = 3;
  usb.WriteSettings(ini, "A");
  // The address is written as text padded to four digits, 3 becoming "0003"; the other USB driver
  // then reads the same section and must arrive at 3 again.
  EXPECT_EQ(ini.ReadString("A", "Device", ""), "0003");
  EXPECT_EQ(ini.ReadString("A", "Name", ""), "CompuLAB USB");
  TSerai812_USB serai;
  serai.ReadSettings(ini, "A");
  EXPECT_EQ(serai.BaseAddress, 3);

  const struct {
    const char* Class;
    int Baud, DataBits;
    TParity Parity;
    TStopBits Stop;
    bool Dtr;
  } lines[] = {
      {"TIO88", 9600, 8, TParity::Even, TStopBits::_1, true},
      {"TELVInterface", 38400, 8, TParity::Odd, TStopBits::_2, false},
      {"TCSI7002", 38400, 8, TParity::Odd, TStopBits::_2, false},
      {"TM232", 2400, 8, TParity::None, TStopBits::_1, false},
      {"TSerRelais", 19200, 8, TParity::None, TStopBits::_1, false},
      {"TCompuLab", 19200, 8, TParity::None, TStopBits::_2, false},
      {"TSios", 19200, 8, TParity::None, TStopBits::_2, false},
      {"THTronic_USB_Modul", 115200, 8, TParity::None, TStopBits::_1, false},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Class);
    Line();
    auto d = std::unique_ptr<TSerialInterface>(static_cast<TSerialInterface*>(ClassRegistry().CreateObject(l.Class).release()));
    d->SetComPort(3);
    d->SimStart();
    TCate& c = d->GetComm();
    EXPECT_EQ(c.BaudRateValue(), l.Baud);
    EXPECT_EQ(c.Databits(), TDataBits::_8);
    EXPECT_EQ(c.Parity(), l.Parity);
    EXPECT_EQ(c.Stopbits(), l.Stop);
    // The Dtr column is checked through the port's Multimeter flag, which is expected to be set
    // for TIO88 alone.
    EXPECT_EQ(c.Multimeter, l.Dtr);
    d->WriteSettings(ini, "S");
    EXPECT_EQ(ini.ReadInteger("S", "COM", 0), 3);
    d->SimStop();
    // The driver is destroyed before the port table and the fake devices are cleared, so the next
    // class starts on COM 3 with nothing left from this one.
    d.reset();
    ClearComPortTable();
    TestSerialBackend().Clear();
  }
}

class SerialIoDialog : public SerialIoTest {
 protected:
  static void Open(TIOInterface& d, bool running) {
    // Both flags are set before the dialog is created and filled, because the rows offered depend
    // on them: the editor-only rows are missing while running is true.
    d.InSimulation = running;
    d.InRuntimeMode = false;
    d.KonfigDlg = d.CreateKonfigDialog();
    d.getKonfigData();
  }
  // Gives the first row with this caption or nullptr, so callers can also use it to test that a
  // row is absent.
  static TProp* RowNamed(TIOInterface& d, const std::string& caption) {
    TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == caption) return sheet.Row(i);
    return nullptr;
  }
};

TEST_F(SerialIoDialog, M232DirectionRowsRebuildThePinsAtOnce) {
  TM232 d;
  Open(d, true);
  EXPECT_EQ(RowNamed(d, "Digital 0"), nullptr) << "only in the editor while stopped";
  d.KonfigDlg.reset();
  Open(d, false);
  ASSERT_NE(RowNamed(d, "I/O (Digital)"), nullptr);
  for (int n : {1, 3}) {
    TProp* row = RowNamed(d, "Digital " + std::to_string(n));
    ASSERT_NE(row, nullptr);
    // Index 1 turns the line into an output; a new TM232 has all eight lines as inputs.
    static_cast<TComboPropEditor*>(row->Editor.get())->SetItemIndex(1);
  }
  // At once, before OK.
  ASSERT_EQ(d.OutPort().Pins.size(), 2u);
  EXPECT_EQ(d.OutPort().Pins[0]->Name, "Digital I/O 1");
  EXPECT_EQ(d.OutPort().Pins[1]->ShortName, "I03");
  EXPECT_EQ(d.InPort().Pins.size(), 6u);
  EXPECT_EQ(d.NumOutputs, 2);
  EXPECT_EQ(d.GetOutputPinShortName(1), "I03");
  d.KonfigDlg->FitToRows();
  // The OK path, write-back and then setKonfigData, must keep the directions the rows have already
  // applied.
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.Directions(), (TLineDirections{true, false, true, false, true, true, true, true}));
  EXPECT_EQ(d.OutPort().Directions, d.Directions());
}

TEST_F(SerialIoDialog, RelayCardsRowSetsTheCardCountAtOnce) {
  TSerRelais d;
  Open(d, true);
  EXPECT_EQ(RowNamed(d, "Karten"), nullptr) << "only in the editor while stopped";
  d.KonfigDlg.reset();
  Open(d, false);
  TProp* row = RowNamed(d, "Karten");
  ASSERT_NE(row, nullptr);
  QSpinBox* spin = static_cast<TSpinPropEditor*>(row->Editor.get())->Spin;
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 60);
  spin->setValue(3);
  EXPECT_EQ(d.KartenAnz(), 3);
  EXPECT_EQ(d.PinCount(), 24);
  // Pins count from 0 through all cards: 23 / 8 = 2 gives the third card and 23 % 8 = 7 its eighth
  // relay.
  EXPECT_EQ(d.GetOutputPinShortName(23), "3K8");
  d.KonfigDlg->FitToRows();
  // Cancel puts the count back.
  d.RestoreKonfigData();
  // One card is the count from before the dialog opened, as a new TSerRelais has it.
  EXPECT_EQ(d.KartenAnz(), 1);
}

TEST_F(SerialIoDialog, ScreenshotsOfTheM232DirectionsAndThreeRelayCards) {
  TM232 m232;
  Open(m232, false);
  for (int n : {1, 3})
    if (TProp* row = RowNamed(m232, "Digital " + std::to_string(n)))
      static_cast<TComboPropEditor*>(row->Editor.get())->SetItemIndex(1);
  m232.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*m232.KonfigDlg), "m232-directions.png"));
  m232.RestoreKonfigData();

  TSerRelais relays;
  Open(relays, false);
  if (TProp* row = RowNamed(relays, "Karten")) static_cast<TSpinPropEditor*>(row->Editor.get())->Spin->setValue(3);
  relays.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*relays.KonfigDlg), "relay-cards-3.png"));
  relays.RestoreKonfigData();
}

}  // namespace
