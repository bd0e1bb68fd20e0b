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
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_HID.h"
#include "hardware/framework/IO_MIDI.h"
#include "hardware/modules/IO_KolterCards.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/hardware/DriverDialog.h"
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

// One of texts ends with end.
bool EndsOne(const std::vector<std::string>& texts, const std::string& end) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
    return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
  });
}

// A stored device number, board or address as a project made on another machine
// (or a settings file) brings it; this machine does not report it: the staged
// fakes know one ROBO Interface, two Open Layers boards ("DT9800", "DT9801")
// and no IDS device nor one of the FTDI, ELV or IO-Warrior kinds; the test
// backends list no MIDI or HID device.
struct TStoredCase {
  const char* Label;
  const char* Class;
  std::function<void(TIOInterface&)> Store;
  const char* Shown;  // what the dialog shows of it, or the end of that
};

void Number(TIOInterface& d, std::uint16_t n) {
  d.BaseAddress = n;
  d.UpdatePorts();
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
// A counter as the dialog left it on the machine that had it.
void IdsCounter(TIOInterface& d, int device, int subdevice) {
  auto& ids = static_cast<TIDSInterface&>(d);
  ids.Device = device;
  ids.Subdevice = subdevice;
  ids.Port().BuildPins(meids::k::SubtypeCounter, 1);
  ids.Port().Name = "SUBDEVICE " + std::to_string(subdevice) + ": COUNTER";
  ids.CounterClock = meids::k::Clock1MHz;
  ids.ClockRow = 1;
  ids.RebuildPinList();
}
void Board(TIOInterface& d, std::uint16_t index, const char* name) {
  static_cast<TOpenLayerDevice&>(d).BoardName = name;
  Number(d, index);
}

const TStoredCase kStoredCases[] = {
    {"RoboInterface2", "TRoboInterface", [](TIOInterface& d) { Number(d, 2); }, "Interface #2 (hier nicht vorhanden)"},
    {"UIO88_1", "TUIO88", [](TIOInterface& d) { Number(d, 1); }, "ELV - UIO88 #1 (hier nicht vorhanden)"},
    {"UAD8_2", "TUAD8", [](TIOInterface& d) { Number(d, 2); }, "ELV-UAD 8 #2 (hier nicht vorhanden)"},
    {"UDA7_1", "TUDA7", [](TIOInterface& d) { Number(d, 1); }, "ELV-UDA 7 #1 (hier nicht vorhanden)"},
    {"Super4Rel1", "TSuper4Rel", [](TIOInterface& d) { Number(d, 1); }, "TCTEC USB RELAY #1 (hier nicht vorhanden)"},
    {"Top16_2", "TTop16", [](TIOInterface& d) { Number(d, 2); }, "TCTEC TOP16DIO #2 (hier nicht vorhanden)"},
    {"CSI8_1", "TELV_CSI8", [](TIOInterface& d) { Number(d, 1); }, "ELV CSI 8 #1 (hier nicht vorhanden)"},
    {"Warrior2", "TWarrior", [](TIOInterface& d) { Number(d, 2); }, "IO-Warrior #2 (hier nicht vorhanden)"},
    {"Warrior56_1", "TWarrior56", [](TIOInterface& d) { Number(d, 1); }, "IO-Warrior #1 (hier nicht vorhanden)"},
    {"OpenLayersAD_Absent", "TOpenLayer_AD", [](TIOInterface& d) { Board(d, 3, "DT9805"); },
     "DT9805 (hier nicht vorhanden)"},
    {"OpenLayersDA_Absent", "TOpenLayer_DA", [](TIOInterface& d) { Board(d, 1, "DT9805"); },
     "DT9805 (hier nicht vorhanden)"},
    {"OpenLayersDOUT_Absent", "TOpenLayer_DOUT", [](TIOInterface& d) { Board(d, 2, "DT9811"); },
     "DT9811 (hier nicht vorhanden)"},
    {"OpenLayersDIN_Absent", "TOpenLayer_DIN", [](TIOInterface& d) { Board(d, 1, "DT9811"); },
     "DT9811 (hier nicht vorhanden)"},
    {"OpenLayersCT_Absent", "TOpenLayer_CT", [](TIOInterface& d) { Board(d, 2, "DT9805"); },
     "DT9805 (hier nicht vorhanden)"},
    // Listed, but at another place than when it was stored: shown and kept by its name.
    {"OpenLayersAD_Moved", "TOpenLayer_AD", [](TIOInterface& d) { Board(d, 1, "DT9801"); }, "DT9801"},
    {"OpenLayersCT_Moved", "TOpenLayer_CT", [](TIOInterface& d) { Board(d, 1, "DT9801"); }, "DT9801"},
    {"EasyBus40", "TEasyBus", [](TIOInterface& d) { Number(d, 40); }, "40"},
    {"EasyBus255", "TEasyBus", [](TIOInterface& d) { Number(d, 255); }, "255"},
    {"IdsDevice", "TIDSInterface", [](TIOInterface& d) { IdsCounter(d, 3, 1); }, "DEVICE 2 (hier nicht vorhanden)"},
    {"IdsSubdevice", "TIDSInterface", [](TIOInterface& d) { IdsCounter(d, 1, 9); },
     "SUBDEVICE 9 (hier nicht vorhanden)"},
    {"RelayCardLpt2", "TRelaiskarte", [](TIOInterface& d) { Number(d, 2); }, "LPT 2"},
    {"PciAnalogType1", "TPCIAnalogkarte", [](TIOInterface& d) { PciAnalog(d, 1); }, "PCI-AD/DA"},
    {"PciAnalogType2", "TPCIAnalogkarte", [](TIOInterface& d) { PciAnalog(d, 2); }, "PCI-DA"},
    {"MidiOut7", "TMIDIInterface", [](TIOInterface& d) { Number(d, 7); }, "MIDI #7 (hier nicht vorhanden)"},
    {"MidiIn3", "TMIDIReceiveInterface", [](TIOInterface& d) { Number(d, 3); }, "MIDI #3 (hier nicht vorhanden)"},
    {"MidiThru", "TMIDIThruInterface",
     [](TIOInterface& d) {
       static_cast<TMIDIThruInterface&>(d).SecondDevice = 9;
       Number(d, 2);
     },
     "MIDI #9 (hier nicht vorhanden)"},
    {"OakRelais2", "TOak_Relais", [](TIOInterface& d) { HidInstance(d, 2); }, " #2 (hier nicht vorhanden)"},
    {"ElvBat1", "TELV_BAT", [](TIOInterface& d) { HidInstance(d, 1); }, " #1 (hier nicht vorhanden)"},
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

// The stored value is shown as such, and OK with nothing changed, twice, and
// Cancel leave the record byte for byte: it changes only when the user picks another.
class StoredDevices : public StagedVendorDrivers {};

TEST_P(StoredDevices, ShownAsSuchAndKeptThroughOkAndCancel) {
  globals::LanguageIndex = 0;
  const TStoredCase& c = StoredCase(GetParam());
  std::unique_ptr<TIOBauteil> made = CreateComponent(c.Class);
  ASSERT_TRUE(made);
  c.Store(DriverOf(*made));
  // As the project's reader leaves it.
  std::unique_ptr<TIOBauteil> component = CreateComponent(c.Class);
  ReadInto(*component, RecordOf(*made));
  const TBytes read = RecordOf(*component);
  TShown shown;
  {
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      shown = ShownIn(d);
      return mrCancel;
    });
    component->EditProperties();
  }
  EXPECT_TRUE(EndsOne(shown.Current, c.Shown)) << ::testing::PrintToString(shown.Current);
  ExpectUnchangedOkKeepsTheRecord(*component, c.Class);
  EXPECT_EQ(RecordDifference(RecordOf(*component), read), "");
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
