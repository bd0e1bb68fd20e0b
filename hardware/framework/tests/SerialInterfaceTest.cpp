// The serial driver base: one port object per COM number shared by the
// drivers of that number, the first start opening it with its settings, the
// first stop closing it, switching numbers without ever destroying an object
// another driver uses, reset, the info line and the settings section.
#include "testsupport/hardware/SerialFixtures.h"

#include <fstream>
#include <utility>

namespace {

// A serial driver whose own line settings are a baud rate.
class TSetupDriver : public TSerialInterface {
 public:
  explicit TSetupDriver(TBaudRate baud = TBaudRate::___9600) : Baud(baud) { AdoptPorts<TSerialDOutPort>(); }
  void SetupComm() override {
    ++Setups;
    GetComm().SetBaudRate(Baud);
    TSerialInterface::SetupComm();
  }
  TBaudRate Baud;
  int Setups = 0;
};

class SerialInterface : public SerialTest {};

TEST_F(SerialInterface, DriversOfOneNumberShareThePort) {
  TFakeSerialLine& line = FakeCom(3);
  TSetupDriver first(TBaudRate::__19200), second(TBaudRate::_115200);
  first.SetComPort(3);
  second.SetComPort(3);
  EXPECT_EQ(&first.GetComm(), &second.GetComm());
  first.SimStart();
  second.SimStart();
  TCate& comm = first.GetComm();
  ASSERT_TRUE(comm.Connected());
  EXPECT_EQ(comm.BaudRate(), TBaudRate::__19200);
  EXPECT_EQ(line.With([](TFakeSerialLine& l) { return l.Config.BaudRate; }), 19200u);
  EXPECT_EQ(line.With([](TFakeSerialLine& l) { return l.Opens; }), 1);
  // Ports reach the object through their driver.
  auto* port = dynamic_cast<TSerialPort*>(second.Ports[0].get());
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Comm(), &comm);
  second.SimStop();
  EXPECT_FALSE(comm.Connected());
  EXPECT_EQ(comm.Port(), 0);
  first.SimStop();
}

TEST_F(SerialInterface, NumbersOutsideTheTableOrTheSameChangeNothing) {
  TSetupDriver d;
  d.SetComPort(3);
  TCate* comm = &d.GetComm();
  for (int n : {101, -1, 3}) {
    d.SetComPort(n);
    EXPECT_EQ(d.ComNumber(), 3) << n;
    EXPECT_EQ(d.BaseAddress, 3) << n;
    EXPECT_EQ(ComPortTable[3].Comm.get(), comm) << n;
  }
}

TEST_F(SerialInterface, SwitchingTakesTheLineSettingsAlong) {
  TSetupDriver d;
  d.SetComPort(3);
  d.GetComm().SetBaudRate(TBaudRate::___2400);  // index 4
  d.GetComm().SetParity(TParity::Odd);
  const int setups = d.Setups;
  d.SetComPort(5);
  EXPECT_EQ(ComPortTable[3].Comm, nullptr);
  ASSERT_NE(ComPortTable[5].Comm, nullptr);
  const TCate& moved = *ComPortTable[5].Comm;
  EXPECT_EQ(&d.GetComm(), &moved);
  EXPECT_EQ(moved.ReadBufferSize(), 16000);
  EXPECT_EQ(static_cast<int>(moved.BaudRate()), 4);
  EXPECT_EQ(moved.Parity(), TParity::Odd);
  // The driver's own settings went into the new object first.
  EXPECT_EQ(d.Setups, setups + 1);
  EXPECT_EQ(d.BaseAddress, 5);
}

TEST_F(SerialInterface, LeavingANumberKeepsItsOtherDriversPort) {
  TFakeSerialLine& line = FakeCom(3);
  auto leaving = std::make_unique<TSetupDriver>();
  TSetupDriver staying;
  leaving->SetComPort(3);
  staying.SetComPort(3);
  staying.SimStart();
  TCate& comm = staying.GetComm();
  ASSERT_TRUE(comm.Connected());
  leaving->SetComPort(5);
  ASSERT_EQ(ComPortTable[3].Comm.get(), &comm);
  EXPECT_TRUE(comm.Connected());
  auto* port = dynamic_cast<TSerialPort*>(staying.Ports[0].get());
  EXPECT_EQ(port->Comm()->Write("ok", 2), 2);
  EXPECT_EQ(line.TakeOut(), (TByteVec{'o', 'k'}));
  // A driver that goes keeps the object for the next one.
  leaving.reset();
  staying.SimStop();
  staying.SetComPort(4);
  EXPECT_EQ(ComPortTable[3].Comm, nullptr);
}

TEST_F(SerialInterface, ResetDrainsOnlyWhatWasQueued) {
  TFakeSerialLine& line = FakeCom(3);
  line.KeepsSending = true;
  line.Push({1, 2, 3});
  TSetupDriver d;
  d.SetComPort(3);
  d.SimStart();
  d.Ports[0]->Pins[2]->SetValue(5.0L);
  d.Reset();
  EXPECT_TRUE(d.GetComm().Connected());
  EXPECT_EQ(d.Ports[0]->Pins[2]->GetValue(), 0);
  d.SimStop();

  TSetupDriver none;  // number 0
  none.Ports[0]->Pins[1]->SetValue(5.0L);
  none.Reset();
  EXPECT_FALSE(none.GetComm().Connected());
  EXPECT_EQ(none.Ports[0]->Pins[1]->GetValue(), 0);
}

TEST_F(SerialInterface, RefusedConfigurationStartsWithThePortClosed) {
  TFakeSerialLine& line = FakeCom(3);
  line.ConfigureError = 5;
  TSetupDriver d;
  d.SetComPort(3);
  EXPECT_NO_THROW(d.SimStart());
  EXPECT_FALSE(d.GetComm().Connected());
  EXPECT_EQ(d.GetComm().Port(), 0);
  d.SimStop();
}

TEST_F(SerialInterface, InfoLineDialogAndSettings) {
  globals::LanguageIndex = 0;
  TSetupDriver d;
  d.SetComPort(2);
  d.BuildInfo();
  EXPECT_EQ(d.InfoLines[0], "Serielle Schnittstelle: Com 2");
  d.getKonfigData();
  EXPECT_EQ(d.DlgComChoice, 2);
  d.DlgComChoice = 0;  // "Kein"
  d.setKonfigData();
  EXPECT_EQ(d.ComNumber(), 0);
  d.BuildInfo();
  EXPECT_EQ(d.InfoLines[0], "Serielle Schnittstelle: keine");

  TIniFile ini(files::ProgramFile("hw.ini"));
  d.SetComPort(7);
  d.WriteSettings(ini, "D1");
  EXPECT_EQ(ini.ReadInteger("D1", "COM", -1), 7);
  d.ReadSettings(ini, "D2");  // no "COM"
  EXPECT_EQ(d.ComNumber(), 0);
  d.ReadSettings(ini, "D1");
  EXPECT_EQ(d.ComNumber(), 7);
}

// Each entry names the device its number opens, marks those there, and keeps its
// place: the index is the COM number stored.
TEST_F(SerialInterface, ComListShowsEachDeviceAndMarksThoseThere) {
  MapCom(3, "/dev/serial/by-id/usb-Messbox");
  MapCom(6, "fake-six");
  TestSerialBackend().Line("fake-six");
  TestSerialBackend().Line("/dev/ttyACM0");
  const std::pair<std::size_t, const char*> entries[] = {
      {1, "COM 1 \u2013 /dev/ttyS0"},
      {3, "COM 3 \u2013 /dev/serial/by-id/usb-Messbox"},
      {5, "COM 5 \u2013 /dev/ttyUSB0"},
      {6, "COM 6 \u2013 fake-six (vorhanden)"},
      {12, "COM 12 \u2013 /dev/ttyUSB7"},
      {13, "COM 13 \u2013 /dev/ttyACM0 (vorhanden)"},
      {20, "COM 20 \u2013 /dev/ttyACM7"},
      {21, "COM 21"},
      {99, "COM 99"},
  };
  globals::LanguageIndex = 0;
  const std::vector<std::string> names = ComNameList();
  ASSERT_EQ(names.size(), 100u);
  for (const auto& [index, text] : entries) EXPECT_EQ(names[index], text) << index;
  globals::LanguageIndex = 1;
  EXPECT_EQ(ComNameList()[6], "COM 6 \u2013 fake-six (present)");
  globals::LanguageIndex = 2;
  EXPECT_EQ(ComNameList()[6], "COM 6 \u2013 fake-six (présent)");
}

// On the system's devices: a terminal is there; a file, a folder or nothing is not.
TEST_F(SerialInterface, ComListMarksOnlyTerminalsOfTheMachine) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  const std::filesystem::path file = files::ProgramDir() / "kein-geraet";
  std::ofstream(file) << "x";
  MapCom(1, pty.SlavePath);
  MapCom(2, file.string());
  MapCom(3, files::ProgramDir().string());
  MapCom(4, (files::ProgramDir() / "fehlt").string());
  globals::LanguageIndex = 0;
  const std::vector<std::string> names = ComListEntries("-", "COM", 4);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "-");
  EXPECT_EQ(names[1], "COM1 \u2013 " + pty.SlavePath + " (vorhanden)");
  EXPECT_EQ(names[2], "COM2 \u2013 " + file.string());
  EXPECT_EQ(names[3], "COM3 \u2013 " + files::ProgramDir().string());
  EXPECT_EQ(names[4], "COM4 \u2013 " + (files::ProgramDir() / "fehlt").string());
}

}  // namespace
