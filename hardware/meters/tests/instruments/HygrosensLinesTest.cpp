// The HYGROSENS line sensors (sensor identities bound to pins by name, the
// humidity sensor's and the weather station's channels, one line per cycle
// that read bytes, bounded texts) and the thermometer polled by its timer.
#include "InstrumentFixtures.h"

namespace {

class HygrosensLines : public InstrumentTest {};

TEST_F(HygrosensLines, IdentityLinesBindSensorsToPinsAndValueLinesSetThem) {
  auto d = Started<THT_Temp16>();
  ASSERT_EQ(d->Ports[0]->Pins.size(), 20u);
  EXPECT_EQ(d->Ports[0]->Pins[19]->Name, "Sensor 20");
  EXPECT_EQ(d->Ports[0]->Pins[19]->ShortName, "T20");
  Push("I00000128AB3C0D1E2F\r");
  Cycle(*d);
  EXPECT_EQ(d->Ports[0]->Pins[0]->Name, "#28AB3C0D1E2F");
  EXPECT_EQ(d->Pins[0]->Name, "#28AB3C0D1E2F") << "the driver's list too";
  Push("V01FF38\r");
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), -2.0);
  // A second identity takes the next free pin; the first is found again by name.
  Push("I000001AAAAAAAAAAAA\r");
  Cycle(*d);
  Push("V010190\r");
  Cycle(*d);
  EXPECT_EQ(d->Ports[0]->Pins[1]->Name, "#AAAAAAAAAAAA");
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), 4.0);
  Push("I00000128AB3C0D1E2F\r");
  Cycle(*d);
  Push("V0100C8\r");
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 2.0);
  d->SimStop();
}

TEST_F(HygrosensLines, WaitingPinsMoreSensorsThanPinsAndLinesBeforeAnyIdentity) {
  auto d = Started<THT_Temp16>();
  d->SensorPort()->SetPinCount(3);
  d->Ports[0]->Pins[0]->Name = "#111111111111";
  d->Ports[0]->Pins[2]->Name = "Kessel ?BBBBBBBBBBBB";
  Push("V0100C8\r");
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0) + Pin(*d, 0, 1) + Pin(*d, 0, 2), 0.0) << "no sensor announced yet";
  Push("I000001BBBBBBBBBBBB\r");
  Cycle(*d);
  EXPECT_EQ(d->Ports[0]->Pins[2]->Name, "Kessel #BBBBBBBBBBBB");
  EXPECT_EQ(d->SensorPort()->CurrentSensor, 2);
  Push("I000001CCCCCCCCCCCC\r");
  Cycle(*d);
  EXPECT_EQ(d->Ports[0]->Pins[1]->Name, "#CCCCCCCCCCCC");
  Push("I000001DDDDDDDDDDDD\r");
  Cycle(*d);
  EXPECT_EQ(d->SensorPort()->CurrentSensor, -1) << "every pin is taken";
  Push("V0100C8\r");
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0) + Pin(*d, 0, 1) + Pin(*d, 0, 2), 0.0) << "its readings are dropped";
  d->SimStop();
}

// An identity line cut to its first seven characters names no sensor: the reading
// after it belongs to none of the bound pins, and no pin name changes.
TEST_F(HygrosensLines, ADamagedIdentityLineBindsNothing) {
  auto d = Started<THT_Temp16>();
  d->SensorPort()->SetPinCount(3);
  d->Ports[0]->Pins[2]->Name = "Vorlauf ?";
  for (const char* line : {"I00000128AB3C0D1E2F\r", "V01FF38\r", "I000001AAAAAAAAAAAA\r", "V010190\r", "I000001\r"}) {
    Push(line);
    Cycle(*d);
  }
  EXPECT_EQ(d->SensorPort()->CurrentSensor, -1);
  Push("V0100C8\r");
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), -2.0);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), 4.0);
  EXPECT_EQ(Pin(*d, 0, 2), 0.0);
  std::vector<std::string> names;
  for (const auto& pin : d->Ports[0]->Pins) names.push_back(pin->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"#28AB3C0D1E2F", "#AAAAAAAAAAAA", "Vorlauf ?"}));
  d->SimStop();
}

// An identity line cut anywhere inside the identity names no sensor, even where
// the piece left is found in a bound pin's name: sensor B's reading after it never
// lands on sensor A's pin, and no name changes. Each sensor family shares its first
// digits, and every bound name holds "#".
TEST_F(HygrosensLines, AnIdentityCutShortNamesNoSensor) {
  struct TCase {
    const char* What;
    const char* Line;
  } cases[] = {
      {"8 characters", "I0000012\r"},
      {"9 characters", "I00000128\r"},
      {"13 characters", "I00000128AB3C\r"},
      {"18 characters", "I00000128AB3C0D1E2\r"},
      {"the mark of a bound name", "I000001#\r"},
      {"a piece from the middle", "I0000011E\r"},
      {"another sensor of the family", "I00000128FF0011\r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Started<THT_Temp16>();
    d->SensorPort()->SetPinCount(3);
    for (const char* line : {"I00000128AB3C0D1E2F\r", "V01FF38\r", "I000001AAAAAAAAAAAA\r", "V010190\r"}) {
      Push(line);
      Cycle(*d);
    }
    Push(c.Line);
    Cycle(*d);
    EXPECT_EQ(d->SensorPort()->CurrentSensor, -1);
    Push("V0100C8\r");
    Cycle(*d);
    EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), -2.0);
    EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), 4.0);
    EXPECT_EQ(Pin(*d, 0, 2), 0.0);
    std::vector<std::string> names;
    for (const auto& pin : d->Ports[0]->Pins) names.push_back(pin->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"#28AB3C0D1E2F", "#AAAAAAAAAAAA", "Sensor 3"}));
    d->SimStop();
  }
}

// A whole identity is found only as a whole in a pin's name, never inside a longer one.
TEST_F(HygrosensLines, AWholeIdentityBindsOnlyItsOwnPin) {
  auto d = Started<THT_Temp16>();
  d->SensorPort()->SetPinCount(3);
  d->Ports[0]->Pins[0]->Name = "#0028AB3C0D1E2F";
  d->Ports[0]->Pins[1]->Name = "Vorlauf ?28AB3C0D1E2F";
  for (const char* line : {"I00000128AB3C0D1E2F\r", "V01FF38\r"}) {
    Push(line);
    Cycle(*d);
  }
  EXPECT_EQ(d->SensorPort()->CurrentSensor, 1);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), -2.0);
  EXPECT_EQ(d->Ports[0]->Pins[1]->Name, "Vorlauf #28AB3C0D1E2F");
  d->SimStop();
}

TEST_F(HygrosensLines, OneLinePerCycleAndOnlyInCyclesThatReadBytes) {
  auto d = Started<THT_Temp16>();
  Push("I00000128AB3C0D1E2F\rV01FF38\r");
  Cycle(*d);
  EXPECT_EQ(d->SensorPort()->CurrentSensor, 0);
  Cycle(*d, 3);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "no bytes read: the waiting line waits";
  // A zero byte ends what a read appends: nothing, but bytes were read.
  Push(std::string_view("\0x", 2));
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), -2.0);
  d->SimStop();
}

TEST_F(HygrosensLines, HumidityAndWeatherChannels) {
  struct TCase {
    const char* What;
    bool Weather;
    const char* Line;
    int Pin;
    double Value;
  } cases[] = {
      {"humidity after blanks", false, "  V020FA0\r", 1, 20.0},
      {"temperature", false, "\x01V01FF38\r", 0, -2.0},
      {"other humidity channel", false, "V030FA0\r", -1, 0},
      {"humidity I line", false, "I020FA0\r", -1, 0},
      {"air temperature", true, "V01FF38\r", 0, -2.0},
      {"humidity signed", true, "V028000\r", 1, -163.84},
      {"dew point", true, "V030064\r", 2, 1.0},
      {"absolute humidity unsigned", true, "V048000\r", 3, 327.68},
      {"light", true, "V05FFFF\r", 4, 65535},
      {"pressure single", true, "V0947C35000\r", 8, 100000},
      {"pressure half to even", true, "V09461C4200\r", 8, 10000},
      {"pressure short line", true, "V0947C3\r", -1, 0},
      {"channel 0", true, "V00FFFF\r", -1, 0},
      {"channel above the pins", true, "V0A0001\r", -1, 0},
      {"station identity", true, "I0100000000AA\r", -1, 0},
      {"short line", true, "V0101\r", -1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TSerialInterface> d;
    if (c.Weather) d = Started<THT_Wetter>();
    else d = Started<THT_Feuchte>();
    Push(c.Line);
    Cycle(*d);
    for (int i = 0; i < static_cast<int>(d->Ports[0]->Pins.size()); ++i)
      EXPECT_NEAR(Pin(*d, 0, i), i == c.Pin ? c.Value : 0.0, 1e-9) << "pin " << i;
    d->SimStop();
  }
}

TEST_F(HygrosensLines, ReceiveTextsStayBounded) {
  auto d = Started<THT_Wetter>();
  FakeCom(3).KeepsSending = true;
  for (int i = 0; i < 2000; ++i) Cycle(*d);
  FakeCom(3).KeepsSending = false;
  const std::string garbage(1'000'000, 'x');
  Push(garbage);
  Cycle(*d, 1000);
  Push("V028000\r");
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), -163.84) << "the run without CR was dropped";
  d->SimStop();
}

class DostmannThermometer : public InstrumentTest {};

TEST_F(DostmannThermometer, PollsEverySecondAndTakesOneBytePerCycle) {
  auto d = Started<TP500>();
  TFakeSerialLine& line = FakeCom(3);
  EXPECT_TRUE(line.With([](TFakeSerialLine& l) { return l.Rts && !l.Dtr; }));
  EXPECT_EQ(Sent(), "");
  Timers.Advance(999);
  EXPECT_EQ(Sent(), "");
  Timers.Advance(1);
  EXPECT_EQ(Sent(), "A");
  Timers.Advance(2000);
  EXPECT_EQ(Sent(), "AA");
  Push("12.3\r\n");
  Cycle(*d, 5);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0);
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 12.3) << "the sixth cycle";
  d->SimStop();
  Timers.Advance(5000);
  EXPECT_EQ(Sent(), "") << "no polls after the stop";
}

TEST_F(DostmannThermometer, ALineWithoutLineFeedIsDroppedAt255Bytes) {
  auto d = Started<TP500>();
  Push(std::string(255, 'x') + "7.5\n");
  Cycle(*d, 259);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 7.5) << "the 255 bytes before were dropped";
  Push(std::string(254, 'x') + "1\n");
  Cycle(*d, 256);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 1.0) << "255 bytes and the line feed are one line";
  d->SimStop();
}

TEST_F(DostmannThermometer, AClosedPortNeverPolls) {
  TP500 d;
  d.SetComPort(7);
  d.SimStart();
  EXPECT_FALSE(d.ProbePort()->Polling());
  Timers.Advance(3000);
  d.SimStop();
}

}  // namespace
