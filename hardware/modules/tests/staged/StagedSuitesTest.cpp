// The drivers on vendor libraries with every fake vendor library in the
// program folder, so that they really bind: damaged records are refused or give
// a driver within its pins, and after a read its dialog is filled and shown
// (and cancelled) without reaching outside a table. A vendor family adds its
// driver classes here and its fakes to KORVIX_STAGED_FAKES. And every registered
// driver's dialog closed with OK and nothing changed keeps its record, also over
// a device or address this machine does not report.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "TestPaths.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/DLL_ELV_UAD8.h"
#include "hardware/boards/DLL_Fischertechnik_RoboInterface.h"
#include "hardware/boards/IO_EasyBus.h"
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_HID.h"
#include "hardware/framework/IO_MIDI.h"
#include "hardware/framework/IO_srial.h"
#include "hardware/modules/IO_KolterCards.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/hardware/DriverDialog.h"
#include "testsupport/platform/FakeAudio.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

const char* const kVendorDrivers[] = {"TNelmor_Brask",
                                      "TPARVO9",
                                      "TNelmor_DAC",
                                      "TNelmor_ADC",
                                      "TNelmor_ADC_PT100",
                                      "THT_USB_REL",
                                      "TEasyBus",
                                      "TCH341A",
                                      "THT_USB_32In32Out",
                                      "TK8000",
                                      "TK8000N",
                                      "TK8055",
                                      "TK8061",
                                      "THT_USB_8841",
                                      "TPhidgets_IFK",
                                      "TPhidgets_TEMP",
                                      "TPhidgets_ACCEL",
                                      "TPhidgets_RFID",
                                      "TPhidgets_Servo",
                                      "TPhidgets_Encoder",
                                      "TSuper4Rel",
                                      "TELV_CSI8",
                                      "TTop16",
                                      "TUIO88",
                                      "TWarrior",
                                      "TWarrior56",
                                      "TRoboInterface",
                                      "TUAD8",
                                      "TUDA7",
                                      "TME1000",
                                      "TME94",
                                      "TME95",
                                      "TME96",
                                      "TME630",
                                      "TME1400",
                                      "TME8100",
                                      "TME8254",
                                      "TME4600",
                                      "TIDSInterface",
                                      "TPMD1024",
                                      "TPMD1008",
                                      "TPMD1208LS",
                                      "TPMD1208FS",
                                      "TPMD1408FS",
                                      "TPMD1608",
                                      "TPMD_Temp",
                                      "TPMD_RLTempAI",
                                      "TPMD_RL5201",
                                      "TPMD_RL5203",
                                      "TPMD_31xx",
                                      "TLabJack_UE9",
                                      "TLabJack_UE9_Timer_Counter",
                                      "TLabJack_U3",
                                      "TLabJack_U6",
                                      "TQuancom_USBREL8",
                                      "TQuancom_ReadDI",
                                      "TQuancom_WriteDO",
                                      "TQuancom_WriteDA",
                                      "TQuancom_ReadAD",
                                      "TDEDITEC_ReadDI",
                                      "TDEDITEC_WriteDO",
                                      "TDEDITEC_WriteDA",
                                      "TDEDITEC_ReadAD",
                                      "TDEDITEC_Timeout",
                                      "TOpenLayer_AD",
                                      "TOpenLayer_DA",
                                      "TOpenLayer_DOUT",
                                      "TOpenLayer_DIN",
                                      "TOpenLayer_CT",
                                      "TWasco",
                                      "TETDL_ReadDI",
                                      "TETDL_WriteDO",
                                      "TETDL_ReadAI"};

class StagedVendorDrivers : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    std::istringstream fakes(KORVIX_STAGED_FAKES);
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override { ResetVendorBindings(); }
  TVirtualClockScope Clock;  // the drivers' pauses take no real time
  TRecordingDialogs Dialogs;
  TModalScript Modal;  // every dialog cancelled
};

TEST_P(StagedVendorDrivers, DamagedRecordsAndTheDialogStayWithinTheirTables) {
  ExpectDamagedRecordsStayWithinThePins(GetParam());
  ExpectOwnRecordReadsBack(GetParam());
  RunHostedDriverDialog(*CreateComponent(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, StagedVendorDrivers,
                         ::testing::ValuesIn(EveryComponentClassAmong(kVendorDrivers)), ClassTestName);

// Every driver, not only those on vendor libraries: each dialog opened from its
// component as the editor does, twice, and closed with OK with nothing changed,
// leaves the component's record byte for byte as it was. A dialog writes back
// only what the user chose.
class DriverDialogs : public StagedVendorDrivers {};

TEST_P(DriverDialogs, OkWithNothingChangedLeavesTheRecord) {
  ExpectUnchangedOkKeepsTheRecord(*CreateComponent(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverDialogs, ::testing::ValuesIn(EveryDriverClass()), ClassTestName);

// The driver a component hosts.
TIOInterface& DriverOf(TIOBauteil& component) { return *static_cast<TBTHardware&>(component).Driver; }

// What the open dialog shows in its drop-downs and spin rows, and every entry of its drop-downs.
struct TShown {
  std::vector<std::string> Current;
  std::vector<std::string> Entries;
};
TShown ShownIn(QDialog& dialog) {
  TShown shown;
  for (const QComboBox* c : dialog.findChildren<QComboBox*>()) {
    shown.Current.push_back(c->currentText().toStdString());
    for (int i = 0; i < c->count(); ++i) shown.Entries.push_back(c->itemText(i).toStdString());
  }
  for (const QSpinBox* s : dialog.findChildren<QSpinBox*>()) shown.Current.push_back(s->text().toStdString());
  return shown;
}

// One of texts begins with begin.
bool BeginsOne(const std::vector<std::string>& texts, const std::string& begin) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(begin, 0) == 0; });
}

// One of texts holds part.
bool HoldsOne(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A stored device number, port, board or address as a project made on another
// machine (or a settings file, or an older build) brings it; this machine does
// not report it or the row does not list it: the staged fakes know one ROBO
// Interface, two Open Layers boards ("DT9800", "DT9801") and no IDS device nor
// one of the FTDI, ELV or IO-Warrior kinds; the test backends list no MIDI, HID,
// joystick or audio input device; the rows list COM 1 .. 99 (the V-Modul's
// COM 1 .. 19), LPT 1 .. 3 and kernel devices 1 .. 9.
struct TStoredCase {
  const char* Label;
  const char* Class;
  const char* Row;  // the dialog row that shows it
  std::function<void(TIOBauteil&)> Store;
  const char* Shown;  // what the dialog shows of it, or a part of that
  // The audio inputs of the machine the project was made on.
  std::vector<std::string> AudioInputsThen = {};
};

void Number(TIOInterface& d, std::uint16_t n) {
  d.BaseAddress = n;
  d.UpdatePorts();
}
// The component's driver gets what `store` gives it, and the component the pins
// that gives, as a dialog's OK leaves them.
std::function<void(TIOBauteil&)> OnDriver(std::function<void(TIOInterface&)> store) {
  return [store = std::move(store)](TIOBauteil& component) {
    TIOInterface& d = DriverOf(component);
    store(d);
    component.SetInputCount(std::max(0, d.NumOutputs));
    component.SetOutputCount(std::max(0, d.InputPinCount()));
    component.NameInputs();
    component.NameOutputs();
  };
}
std::function<void(TIOBauteil&)> Number(std::uint16_t n) {
  return OnDriver([n](TIOInterface& d) { Number(d, n); });
}
// The entry of the dialog's first drop-down picked and confirmed, as the user did.
std::function<void(TIOBauteil&)> PickedInOwnDialog(int entry) {
  return [entry](TIOBauteil& component) {
    TModalScript modal;
    modal.Then([entry](QDialog& d) {
      d.findChildren<QComboBox*>().at(0)->setCurrentIndex(entry);
      return mrOk;
    });
    component.EditProperties();
  };
}
std::function<void(TIOBauteil&)> Com(int n) {
  return OnDriver([n](TIOInterface& d) {
    static_cast<TSerialInterface&>(d).SetComPort(n);
    d.UpdatePorts();
  });
}
void HidInstance(TIOInterface& d, int instance) {
  static_cast<THIDInterface&>(d).ChosenDevice->Instance = instance;
  Number(d, static_cast<std::uint16_t>(instance));
}
void PciAnalog(TIOInterface& d, int type) {
  auto& card = static_cast<TPCIAnalogkarte&>(d);
  card.CardType = static_cast<std::uint8_t>(type);
  card.BuildPorts(type);
  Number(d, 0x300);
}
// A counter as the dialog left it on the machine that had it (the port's name
// comes from the library, not from the record).
void IdsCounter(TIOInterface& d, int device, int subdevice) {
  auto& ids = static_cast<TIDSInterface&>(d);
  ids.Device = device;
  ids.Subdevice = subdevice;
  ids.Port().BuildPins(meids::k::SubtypeCounter, 1);
  ids.CounterClock = meids::k::Clock1MHz;
  ids.ClockRow = 1;
  ids.RebuildPinList();
}
void Board(TIOInterface& d, std::uint16_t index, const char* name) {
  static_cast<TOpenLayerDevice&>(d).BoardName = name;
  Number(d, index);
}

const TStoredCase kStoredCases[] = {
    {"RoboInterface2", "TRoboInterface", "Gerät", Number(2), "Interface #2 (hier nicht vorhanden)"},
    {"UIO88_1", "TUIO88", "Gerät", Number(1), "ELV - UIO88 #1 (hier nicht vorhanden)"},
    {"UAD8_2", "TUAD8", "Gerät", Number(2), "ELV-UAD 8 #2 (hier nicht vorhanden)"},
    {"UDA7_1", "TUDA7", "Gerät", Number(1), "ELV-UDA 7 #1 (hier nicht vorhanden)"},
    {"Super4Rel1", "TSuper4Rel", "Gerät", Number(1), "TCTEC USB RELAY #1 (hier nicht vorhanden)"},
    {"Top16_2", "TTop16", "Gerät", Number(2), "TCTEC TOP16DIO #2 (hier nicht vorhanden)"},
    {"CSI8_1", "TELV_CSI8", "Gerät", Number(1), "ELV CSI 8 #1 (hier nicht vorhanden)"},
    {"Warrior2", "TWarrior", "Gerät", Number(2), "IO-Warrior #2 (hier nicht vorhanden)"},
    {"Warrior56_1", "TWarrior56", "Gerät", Number(1), "IO-Warrior #1 (hier nicht vorhanden)"},
    {"OpenLayersAD_Absent", "TOpenLayer_AD", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 3, "DT9805"); }),
     "DT9805 (hier nicht vorhanden)"},
    {"OpenLayersDA_Absent", "TOpenLayer_DA", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 1, "DT9805"); }),
     "DT9805 (hier nicht vorhanden)"},
    {"OpenLayersDOUT_Absent", "TOpenLayer_DOUT", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 2, "DT9811"); }),
     "DT9811 (hier nicht vorhanden)"},
    {"OpenLayersDIN_Absent", "TOpenLayer_DIN", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 1, "DT9811"); }),
     "DT9811 (hier nicht vorhanden)"},
    {"OpenLayersCT_Absent", "TOpenLayer_CT", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 2, "DT9805"); }),
     "DT9805 (hier nicht vorhanden)"},
    // Listed, but at another place than when it was stored: shown and kept by its name.
    {"OpenLayersAD_Moved", "TOpenLayer_AD", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 1, "DT9801"); }),
     "DT9801"},
    {"OpenLayersCT_Moved", "TOpenLayer_CT", "Gerät", OnDriver([](TIOInterface& d) { Board(d, 1, "DT9801"); }),
     "DT9801"},
    {"EasyBus40", "TEasyBus", "Adresse", Number(40), "40"},
    {"EasyBus255", "TEasyBus", "Adresse", Number(255), "255"},
    {"IdsDevice", "TIDSInterface", "Device", OnDriver([](TIOInterface& d) { IdsCounter(d, 3, 1); }),
     "DEVICE 2 (hier nicht vorhanden)"},
    {"IdsSubdevice", "TIDSInterface", "Subdevice", OnDriver([](TIOInterface& d) { IdsCounter(d, 1, 9); }),
     "SUBDEVICE 9 (hier nicht vorhanden)"},
    {"RelayCardLpt2", "TRelaiskarte", "LPT", Number(2), "LPT 2"},
    {"RelayCardLpt5", "TRelaiskarte", "LPT", Number(5), "LPT 5 (hier nicht vorhanden)"},
    {"RelayCardAddress378", "TRelaiskarte", "LPT", Number(0x378), "LPT 888 (hier nicht vorhanden)"},
    {"K8000Lpt5Card2", "TK8000", "Port [LPT]", Number(0x25), "LPT 6 (hier nicht vorhanden)"},
    {"PciAnalogType1", "TPCIAnalogkarte", "Typ", OnDriver([](TIOInterface& d) { PciAnalog(d, 1); }), "PCI-AD/DA"},
    {"PciAnalogType2", "TPCIAnalogkarte", "Typ", OnDriver([](TIOInterface& d) { PciAnalog(d, 2); }), "PCI-DA"},
    {"MidiOut7", "TMIDIInterface", "Ausgang", Number(7), "MIDI #7 (hier nicht vorhanden)"},
    {"MidiIn3", "TMIDIReceiveInterface", "Eingang", Number(3), "MIDI #3 (hier nicht vorhanden)"},
    {"MidiThru", "TMIDIThruInterface", "Thru to", OnDriver([](TIOInterface& d) {
       static_cast<TMIDIThruInterface&>(d).SecondDevice = 9;
       Number(d, 2);
     }),
     "MIDI #9 (hier nicht vorhanden)"},
    {"OakRelais2", "TOak_Relais", "Gerät", OnDriver([](TIOInterface& d) { HidInstance(d, 2); }),
     " #2 (hier nicht vorhanden)"},
    {"ElvBat1", "TELV_BAT", "Gerät", OnDriver([](TIOInterface& d) { HidInstance(d, 1); }),
     " #1 (hier nicht vorhanden)"},
    {"Joystick3", "TJoystick", "Joystick", Number(3), "Joystick #3 (hier nicht vorhanden)"},
    {"GamePad2", "TGamePad", "Joystick", Number(2), "Joystick #2 (hier nicht vorhanden)"},
    // COM ports: the hardware settings offer COM 1 .. 99, the port table holds COM 100.
    {"VModulCom25", "TVModul", "COM", Number(25), "COM 25"},
    {"VModulUsbCom99", "TVModulUSB", "COM", Number(99), "COM 99"},
    {"VModulAdCom25", "TVModulAD", "COM", Number(25), "COM 25"},
    {"ComLinesCom20", "TCOM_D", "COM", Number(20), "COM 20"},
    {"ComLinesCom99", "TCOM_D", "COM", Number(99), "COM 99"},
    {"ComLinesCom100", "TCOM_D", "COM", Number(100), "COM 100"},
    {"EasyBusCom45", "TEasyBus", "COM", OnDriver([](TIOInterface& d) { static_cast<TEasyBus&>(d).ComNumber = 45; }),
     "COM 45"},
    {"SerialByteCom100", "TComByteSenden", "COM", Com(100), "COM 100"},
    {"ModbusRtuCom100", "TModbusRTU_ReadRegs", "COM", Com(100), "COM 100"},
    {"CompulabUsb12", "TCompulab_USB", "Gerät", Number(12), "CompuLAB USB #12 (hier nicht vorhanden)"},
    {"Serai812Usb12", "TSerai812_USB", "Gerät", Number(12), "SERAI USB #12 (hier nicht vorhanden)"},
    {"AudioInput2",
     "TBTAudioTrigger",
     "Eingang",
     PickedInOwnDialog(2),
     "Eingang #2 (hier nicht vorhanden)",
     {"Line in", "USB microphone"}},
};

std::vector<std::string> StoredCaseLabels() {
  std::vector<std::string> labels;
  for (const TStoredCase& c : kStoredCases) labels.push_back(c.Label);
  return labels;
}

const TStoredCase& StoredCase(const std::string& label) {
  return *std::find_if(std::begin(kStoredCases), std::end(kStoredCases),
                       [&](const TStoredCase& c) { return label == c.Label; });
}

// The stored value is read as it was written, shown as such, and OK with nothing
// changed, twice, and Cancel leave the record byte for byte, as do saving and
// opening it again: it changes only when the user picks another.
class StoredDevices : public StagedVendorDrivers {};

TEST_P(StoredDevices, ShownAsSuchAndKeptThroughOkCancelAndReopening) {
  globals::LanguageIndex = 0;
  const TStoredCase& c = StoredCase(GetParam());
  SCOPED_TRACE(std::string(c.Class) + ", row " + c.Row);
  std::unique_ptr<TIOBauteil> made;
  {
    TFakeAudioCapture then;
    then.Devices = c.AudioInputsThen;
    made = CreateComponent(c.Class);
    ASSERT_TRUE(made);
    c.Store(*made);
  }
  // As the project's reader leaves it: as it was stored.
  std::unique_ptr<TIOBauteil> component = CreateComponent(c.Class);
  ReadInto(*component, RecordOf(*made));
  const TBytes read = RecordOf(*component);
  EXPECT_EQ(RecordDifference(read, RecordOf(*made)), "") << "as read";
  TShown shown;
  {
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      shown = ShownIn(d);
      return mrCancel;
    });
    component->EditProperties();
  }
  EXPECT_TRUE(HoldsOne(shown.Current, c.Shown)) << ::testing::PrintToString(shown.Current);
  ExpectUnchangedOkKeepsTheRecord(*component, c.Class);
  EXPECT_EQ(RecordDifference(RecordOf(*component), read), "");
  // Saved and opened again.
  std::unique_ptr<TIOBauteil> reopened = CreateComponent(c.Class);
  ReadInto(*reopened, RecordOf(*component));
  EXPECT_EQ(RecordDifference(RecordOf(*reopened), read), "") << "after saving and opening again";
}

INSTANTIATE_TEST_SUITE_P(NotReportedHere, StoredDevices, ::testing::ValuesIn(StoredCaseLabels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A device plugged in after the component was made (or after its dialog was
// last open) is offered at the next opening: the list is read afresh.
struct TLaterCase {
  const char* Class;
  std::function<TVendorBinding&()> Binding;
  const char* Key;
  std::vector<std::uint8_t> Data;
  const char* Entry;  // the beginning of the new entry
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::vector<std::uint8_t> Word(std::int32_t v) {
  std::vector<std::uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

class DeviceLists : public StagedVendorDrivers {};

TEST_F(DeviceLists, ADevicePluggedInLaterIsOfferedAtTheNextOpening) {
  globals::LanguageIndex = 0;
  const TLaterCase cases[] = {
      {"TRoboInterface", [] () -> TVendorBinding& { return ftlib::Binding(); }, "count", Word(2), "Interface #2-"},
      {"TWarrior", [] () -> TVendorBinding& { return IowKitBinding(); }, "chip", Word(0x1500), "IO-Warrior #1"},
      {"TUAD8", [] () -> TVendorBinding& { return FTD2XXForUAD8Binding(); }, "device",
       Bytes("ELV USB-AD-Wandler|S1|0x11"), "ELV-UAD 8 #1"},
  };
  for (const TLaterCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TIOBauteil> component = CreateComponent(c.Class);
    ASSERT_TRUE(component);
    const auto entries = [&] {
      TShown shown;
      TModalScript modal;
      modal.Then([&](QDialog& d) {
        shown = ShownIn(d);
        return mrOk;
      });
      component->EditProperties();
      return shown.Entries;
    };
    ASSERT_TRUE(c.Binding().Load());
    TFakeVendor fake(c.Binding().Module());
    fake.Reset();
    EXPECT_FALSE(BeginsOne(entries(), c.Entry));
    ASSERT_TRUE(fake.Script(c.Key, c.Data));
    EXPECT_TRUE(BeginsOne(entries(), c.Entry));
  }
}

}  // namespace
