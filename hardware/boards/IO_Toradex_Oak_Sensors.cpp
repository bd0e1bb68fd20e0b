/*
 * Turns a row of the kind table into a working module: the driver's constructor builds the ports
 * named in the row, and the port constructor builds pins from the row's values. During simulation
 * the sensor, voltage and opto ports read input reports and scale raw 16-bit or bit data onto
 * pins, while the relay port writes a report when a state changes. The digital I/O module is the
 * exception: its three ports are passive, and the driver moves their bits in one combined cycle.
 * SimStart must run before the cycles, since it clears the remembered outputs and sets up the
 * module's registers.
 */
#include "hardware/boards/IO_Toradex_Oak_Sensors.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/PinDialog.h"
#include "platform/Clock.h"

namespace {

using P = TOakPortKind;

// Filler for the unused slots of Values. Loops stop at ValueCount, so its offset and divisor are
// not used for scaling.
constexpr TOakValue kToradexOakSensorsNone{"", "", 0, false, 1, 1, false};

// clang-format off
const std::vector<TOakKind> kToradexOakSensorsKinds = {
  {"THID_OAK",      0,  "",                    "",                  P::None,   0,    0, {kToradexOakSensorsNone, kToradexOakSensorsNone, kToradexOakSensorsNone}},
  {"TOak_Feuchte",  1,  "Humidity Sensor",     "TOAK_FeuchtePort",  P::Sensor, 1000, 2,
   {{{"Humidity", "RH", 3, false, 1, 10000, false}, {"Temperature [K]", "T", 5, false, 1, 100, false}, kToradexOakSensorsNone}}},
  {"TOak_Pressure", 2,  "Pressure Sensor",     "TOAK_PressurePort", P::Sensor, 1000, 2,
   {{{"Pressure [Pa]", "P", 3, false, 10, 1, false}, {"Temperature [K]", "T", 5, false, 1, 10, false}, kToradexOakSensorsNone}}},
  {"TOak_Lux",      3,  "Lux Sensor",          "TOAK_LuxPort",      P::Sensor, 1000, 1,
   {{{"Lux", "Lux", 3, false, 1, 1, false}, kToradexOakSensorsNone, kToradexOakSensorsNone}}},
  {"TOak_Distance", 5,  "Distance Sensor",     "TOAK_DistancePort", P::Sensor, 500,  1,
   {{{"Distance [m]", "D", 3, false, 1, 10000, false}, kToradexOakSensorsNone, kToradexOakSensorsNone}}},
  {"TOak_Motion",   6,  "Motion Detector",     "TOAK_MotionPort",   P::Sensor, 500,  1,
   {{{"Motion", "M", 3, false, 1, 1, false}, kToradexOakSensorsNone, kToradexOakSensorsNone}}},
  {"TOak_420mA",    9,  "4-20mA Sensor",       "TOAK_420mAPort",    P::Sensor, 500,  1,
   {{{"Current [mA]", "mA", 3, false, 1, 1000, false}, kToradexOakSensorsNone, kToradexOakSensorsNone}}},
  {"TOak_Tilt",     10, "Inclination Sensor",  "TOAK_TiltPort",     P::Sensor, 100,  3,
   {{{"Accelleration [m/s\xC2\xB2]", "ACC", 3, false, 1, 1000, false}, {"Zenith [rad]", "ZEN", 5, false, 1, 10000, false},
     {"Azimuth [rad]", "AZI", 7, false, 1, 10000, false}}}},
  {"TOak_Acc",      4106, "Acceleration Sensor", "TOAK_AccPort",    P::Sensor, 100,  3,
   {{{"Acceleration X [m/s\xC2\xB2]", "AX", 3, true, 1, 1000, false}, {"Acceleration Y [m/s\xC2\xB2]", "AY", 5, true, 1, 1000, false},
     {"Acceleration Z [m/s\xC2\xB2]", "AZ", 7, true, 1, 1000, false}}}},
  {"TOak_MagR",     11, "Rotation Encoder",    "TOAK_MagRPort",     P::Sensor, 500,  3,
   {{{"Angle [rad]", "RAD", 3, false, 1, 10000, false}, {"Magnitude", "MAG", 5, false, 1, 1, false},
     {"Status", "STA", 7, false, 1, 1, true}}}},
  {"TOak_Relais",   13, "",                    "TOAK_RelaisPort",   P::Relais, 0,    0, {kToradexOakSensorsNone, kToradexOakSensorsNone, kToradexOakSensorsNone}},
  {"TOak_10V",      14, "+/-10V ADC",          "TOAK_10VPort",      P::Volt10, 0,    0, {kToradexOakSensorsNone, kToradexOakSensorsNone, kToradexOakSensorsNone}},
  {"TOak_OptoIn",   15, "8 Opto Inputs",       "TOAK_OptoInPort",   P::Opto,   0,    0, {kToradexOakSensorsNone, kToradexOakSensorsNone, kToradexOakSensorsNone}},
  {"TOak_DIO",      16, "Digital IO",          "TOAK_DIOPort",      P::Dio,    0,    0, {kToradexOakSensorsNone, kToradexOakSensorsNone, kToradexOakSensorsNone}},
};
// clang-format on

template <class T>
std::unique_ptr<THID_OAK_Port> MakePort(const TOakKind& kind) {
  return std::make_unique<T>(kind);
}

// Pairs the PortClass text of a kind with a factory, so the driver can create the right class from
// table data alone.
struct TOakPortClass {
  std::string_view Name;
  std::unique_ptr<THID_OAK_Port> (*Make)(const TOakKind&);
};
// TOAK_DIOPort has no row because its constructor also needs a letter; the driver creates those
// ports itself. A new port class needs a row here, or its kind ends up without ports.
const TOakPortClass kPortClasses[] = {
    {"TOAK_FeuchtePort", MakePort<TOAK_FeuchtePort>},   {"TOAK_PressurePort", MakePort<TOAK_PressurePort>},
    {"TOAK_LuxPort", MakePort<TOAK_LuxPort>},           {"TOAK_DistancePort", MakePort<TOAK_DistancePort>},
    {"TOAK_MotionPort", MakePort<TOAK_MotionPort>},     {"TOAK_420mAPort", MakePort<TOAK_420mAPort>},
    {"TOAK_TiltPort", MakePort<TOAK_TiltPort>},         {"TOAK_AccPort", MakePort<TOAK_AccPort>},
    {"TOAK_MagRPort", MakePort<TOAK_MagRPort>},         {"TOAK_RelaisPort", MakePort<TOAK_RelaisPort>},
    {"TOAK_10VPort", MakePort<TOAK_10VPort>},           {"TOAK_OptoInPort", MakePort<TOAK_OptoInPort>},
};

constexpr int kToradexOakSensorsReportSize = 32;

// Joins two bytes, low byte first: 0x34, 0x12 gives 0x1234 = 4660. The pair 0xFF, 0xFF gives -1
// when signed and 65535 when not. The caller must have checked that at + 1 lies within the report.
int Raw16(const std::uint8_t* r, int at, bool isSigned) {
  const auto u = static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8));
  return isSigned ? static_cast<std::int16_t>(u) : u;
}

// The text after \r is the second part of the caption. The relay text is put together here and not
// in the table because it goes through Translate at run time.
std::string OakCaption(const TOakKind& kind) {
  if (kind.Port == P::Relais) return "Toradex Oak\r4 " + Translate("Relais");
  if (!*kind.Caption) return "Toradex Oak";
  return std::string("Toradex Oak\r") + kind.Caption;
}

}  // namespace

const std::vector<TOakKind>& OakKinds() { return kToradexOakSensorsKinds; }

// Exact, case-sensitive match on ClassName; null when no row has it. className must not be null.
// The pointer refers to the static table and is not to be freed.
const TOakKind* FindOakKind(const char* className) {
  for (const TOakKind& k : kToradexOakSensorsKinds)
    if (std::strcmp(k.ClassName, className) == 0) return &k;
  return nullptr;
}

// Only the low 8 bits of reg and value are kept. OakFeature(2, 0xF0) gives f[3] = 1, f[4] = 2,
// f[6] = 0xF0 and zeros elsewhere.
std::array<std::uint8_t, 33> OakFeature(int reg, int value) {
  std::array<std::uint8_t, 33> f{};
  f[3] = 1;
  f[4] = static_cast<std::uint8_t>(reg);
  f[6] = static_cast<std::uint8_t>(value);
  return f;
}

// ---- ports ----

THID_OAK_Port::THID_OAK_Port(const TOakKind& kind) : kind_(kind) {
  Name = Translate("Kanäle");
  SetIsInput(true);
  // Dio adds no pins here; TOAK_DIOPort adds its own after this constructor has run.
  switch (kind.Port) {
    case P::Sensor:
      for (int i = 0; i < kind.ValueCount; ++i) {
        const TOakValue& v = kind.Values[static_cast<std::size_t>(i)];
        // Pins are added in the order of Values, and TakeReport relies on it: value i goes to pin
        // i. A digital value gets the range 0 to 5, the others 0 to 1.
        AddPin(v.Name, v.ShortName, 0, v.Digital ? 5.0L : 1.0L, !v.Digital);
      }
      break;
    case P::Relais:
      AddNumberedPins(Translate("Relais") + " ", "RL", 0, 4, 0, 5.0L, false);
      // Relays are driven by the simulation, so this takes back the input setting made above.
      SetIsInput(false);
      break;
    case P::Volt10: AddNumberedPins("Voltage ", "CH", 0, 8, -10.0L, 10.0L, true); break;
    case P::Opto: AddNumberedPins("Opto IN ", "CH", 0, 8, 0, 5.0L, false); break;
    default: break;
  }
}

// Clearing readOnce_ makes the first cycle read at once instead of waiting out an interval left
// from the last run. With sent_ all false, the first relay report goes out as soon as one relay is
// on.
void THID_OAK_Port::SimStart() {
  THIDPort::SimStart();
  readOnce_ = false;
  sent_ = {};
}

// Tells whether the interval has passed and, if so, starts the next one, so call it just once per
// cycle. With IntervalMs 500 and last_ 1000, a call at 1499 gives false; one at 1500 gives true
// and sets last_ to 1500.
bool THID_OAK_Port::Due() {
  const std::uint32_t now = Clock().TickCount();
  if (readOnce_) {
    // A tick counter that went backwards restarts the interval.
    if (now < last_) last_ = now;
    // last_ is not above now at this point, so the unsigned difference cannot wrap.
    if (now - last_ < static_cast<std::uint32_t>(kind_.IntervalMs)) return false;
  }
  readOnce_ = true;
  last_ = now;
  return true;
}

// Scales as raw * Multiplier / Divisor: a humidity of raw 4567 becomes 0.4567, a pressure of raw
// 10132 becomes 101320 Pa.
void THID_OAK_Port::TakeReport(const std::uint8_t* r, int n) {
  switch (kind_.Port) {
    case P::Sensor:
      for (int i = 0; i < kind_.ValueCount; ++i) {
        const TOakValue& v = kind_.Values[static_cast<std::size_t>(i)];
        // Both bytes must have come: a value at offset 5 needs n of at least 7. A value that is
        // missing leaves its pin as it was.
        if (n < v.Offset + 2) continue;
        Pins[static_cast<std::size_t>(i)]->SetValue(static_cast<Extended>(Raw16(r, v.Offset, v.Signed) * v.Multiplier /
                                                                          v.Divisor));
      }
      break;
    case P::Volt10:
      for (int i = 0; i < 8; ++i) {
        // The channels sit at bytes 3, 5, up to 17, so all eight need a report of 19 bytes. A
        // signed raw of -2500 becomes -2.5 V.
        const int at = 3 + 2 * i;
        if (n < at + 2) continue;
        Pins[static_cast<std::size_t>(i)]->SetValue(static_cast<Extended>(Raw16(r, at, true) / 1000.0));
      }
      break;
    case P::Opto:
      // Byte 3 holds one bit per input. A report too short to contain it sets the inputs to 0.
      SetPortWord(n > 3 ? r[3] : 0);
      break;
    default: break;
  }
}

// Without a device the opto inputs drop to 0, while the pins of the other kinds keep their last
// values.
void THID_OAK_Port::MachEsJetzt() {
  if (!Handle) {
    if (kind_.Port == P::Opto) SetPortWord(0);
    return;
  }
  std::uint8_t report[kToradexOakSensorsReportSize] = {};
  switch (kind_.Port) {
    case P::Sensor: {
      // Due comes before the read and restarts the interval even if no report is waiting, so the
      // next try follows one interval later.
      if (!Due()) return;
      const int n = Handle->Read(report, kToradexOakSensorsReportSize, 0);
      if (n > 0) TakeReport(report, n);
      break;
    }
    case P::Volt10:
    case P::Opto: {
      // The module reports when it is ready, not in every cycle: between its
      // reports the inputs are what the last one said. A read that fails has
      // no module behind it.
      const int n = Handle->Read(report, kToradexOakSensorsReportSize, 0);
      if (n > 0) TakeReport(report, n);
      // A result of 0 means no new report and keeps the inputs; a negative one clears them. The
      // voltage pins keep their last values in both cases.
      if (n < 0 && kind_.Port == P::Opto) SetPortWord(0);
      Delay(1);
      break;
    }
    case P::Relais: Relays(); break;
    default: break;
  }
}

// Sends all four relay states together once at least one differs from sent_.
void THID_OAK_Port::Relays() {
  std::array<bool, 4> now{};
  bool changed = false;
  // A port with fewer than four pins leaves the remaining states false, that is off.
  for (std::size_t i = 0; i < 4 && i < Pins.size(); ++i) {
    now[i] = Pins[i]->GetLogic();
    changed = changed || now[i] != sent_[i];
  }
  if (!changed) return;
  sent_ = now;
  // Byte 0 is the HID report id, then one byte per relay: relays 1 and 3 on gives 0, 1, 0, 1, 0.
  const std::uint8_t report[5] = {0, now[0], now[1], now[2], now[3]};
  Handle->Write(report, 5);
  Delay(10);
}

// Default directions: A0 to A3 and all of B are inputs, A4 to A7 and all of C outputs.
// DirectionMask then gives 0xF0 for A, 0x00 for B and 0xFF for C.
TOAK_DIOPort::TOAK_DIOPort(const TOakKind& kind, char letter) : THID_OAK_Port(kind), letter_(letter) {
  Name = std::string("Port ") + letter;
  for (int i = 0; i < 8; ++i) {
    const std::string name = std::string(1, letter) + std::to_string(i);
    TPin& pin = AddPin(name, name, 0, 5.0L, true);
    const bool out = letter == 'C' || (letter == 'A' && i >= 4);
    pin.Direction = out ? 1 : 0;
  }
}

std::uint8_t TOAK_DIOPort::DirectionMask() const {
  std::uint8_t m = 0;
  for (std::size_t i = 0; i < 8 && i < Pins.size(); ++i)
    if (Pins[i]->Direction == 1) m = static_cast<std::uint8_t>(m | (1u << i));
  return m;
}

// Mode1 equal to 1 is the "OPEN DRAIN" entry of OakPinDialog; other values count as CMOS.
std::uint8_t TOAK_DIOPort::ModeMask() const {
  std::uint8_t m = 0;
  for (std::size_t i = 0; i < 8 && i < Pins.size(); ++i)
    if (Pins[i]->Mode1 == 1) m = static_cast<std::uint8_t>(m | (1u << i));
  return m;
}

bool OakPinDialog(TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  // The rows edit local copies, so a cancelled dialog leaves the pin untouched. Values other than
  // 1 are shown as the first entry.
  int direction = pin.Direction == 1 ? 1 : 0;
  int mode = pin.Mode1 == 1 ? 1 : 0;
  static const std::vector<std::string> modes = {"CMOS", "OPEN DRAIN"};
  const std::vector<std::string> directions = {Translate("Eingang"), Translate("Ausgang")};
  dlg.Rows().AddCombo(Translate("Richtung"), direction, directions, 150);
  dlg.Rows().AddCombo("Output mode", mode, modes, 150);
  if (dlg.ShowModal() != 1) return false;
  pin.Direction = static_cast<std::uint8_t>(direction);
  pin.Mode1 = static_cast<std::uint8_t>(mode);
  return true;
}

// ---- driver ----

THID_OAK::THID_OAK() : THID_OAK(kToradexOakSensorsKinds.front()) {}

// The mask keeps 12 bits: 4106 (0x100A) becomes 10, the same product id as TOak_Tilt, so only the
// table row tells the two kinds apart. kind_ is a reference, so the row must outlive the driver.
THID_OAK::THID_OAK(const TOakKind& kind) : kind_(kind), productId_(kind.ProductId & 0x0FFF) {
  Name = OakCaption(kind);
  ChosenDevice->VendorId = kOakVendor;
  ChosenDevice->ProductId = productId_;
  BaseAddress = 1;
  if (kind.Port == P::Dio) {
    // The order A, B, C is fixed: DioCycle takes the position in Ports as the position of the byte
    // in the reports.
    for (char letter : {'A', 'B', 'C'}) Ports.push_back(std::make_unique<TOAK_DIOPort>(kind, letter));
  } else {
    for (const TOakPortClass& c : kPortClasses)
      if (c.Name == kind.PortClass) Ports.push_back(c.Make(kind));
  }
  RebuildPinList();
  UpdatePorts();
}

void THID_OAK::getKonfigData() {
  ListDevices(kOakVendor, productId_);
  if (kind_.Port == P::Dio) {
    SetPinPanelConfigure([](IPinPanel& panel) {
      if (panel.SelectedPin()) OakPinDialog(*panel.SelectedPin());
    });
  }
  AddDeviceRow();
}

void THID_OAK::setKonfigData() {
  TakeDevice(kOakVendor, productId_);
  RebuildPinList();
  TIOInterface::setKonfigData();
}

// Does nothing without a device, so SimStop may call it whether or not one was opened.
void THID_OAK::SetRegister(int reg, int value) {
  if (!Handle()) return;
  const std::array<std::uint8_t, 33> f = OakFeature(reg, value);
  Handle()->SetFeature(f.data(), static_cast<int>(f.size()));
}

void THID_OAK::SimStart() {
  THIDInterface::SimStart();
  sentOut_ = {};
  if (!Handle()) return;
  // Drops reports queued before the start, so that the first cycle does not work on old input
  // states.
  Handle()->Flush();
  SetRegister(1, 1);
  for (auto& p : Ports) {
    auto* dio = dynamic_cast<TOAK_DIOPort*>(p.get());
    if (!dio) continue;
    // 'A' is 65, so the direction registers are 2, 3 and 4 for A, B and C; below, minus 60 gives
    // 5, 6 and 7 for the mode registers.
    SetRegister(dio->Letter() - 63, dio->DirectionMask());
    Clock().Sleep(10);
    SetRegister(dio->Letter() - 60, dio->ModeMask());
    Clock().Sleep(10);
  }
}

void THID_OAK::SimStop() {
  // Must come before the base's SimStop, while the device can still be written to.
  SetRegister(1, 0);
  THIDInterface::SimStop();
}

void THID_OAK::MachEsJetzt() {
  if (kind_.Port == P::Dio) {
    DioCycle();
    return;
  }
  TIOInterface::MachEsJetzt();
}

// Outputs are compared and written only in a cycle that has read a report. The cycle is skipped
// while the driver or one of its ports is in a delay.
void THID_OAK::DioCycle() {
  if (InDelay || !Handle()) return;
  for (auto& p : Ports)
    if (p->InDelay) return;
  std::uint8_t report[kToradexOakSensorsReportSize] = {};
  const int n = Handle()->Read(report, kToradexOakSensorsReportSize, 0);
  if (n > 0) {
    bool changed = false;
    std::array<std::uint8_t, 3> out{};
    for (std::size_t k = 0; k < Ports.size() && k < 3; ++k) {
      TIOPort& port = *Ports[k];
      // Port A is in byte 3, B in byte 4, C in byte 5. An input pin whose byte did not come keeps
      // its level.
      const std::size_t at = 3 + k;
      for (std::size_t i = 0; i < 8 && i < port.Pins.size(); ++i) {
        TPin& pin = *port.Pins[i];
        if (pin.Direction == 1) {
          if (pin.GetLogic()) out[k] = static_cast<std::uint8_t>(out[k] | (1u << i));
        } else if (static_cast<int>(at) < n) {
          pin.SetLogic((report[at] >> i) & 1);
        }
      }
      changed = changed || out[k] != sentOut_[k];
    }
    if (changed) {
      sentOut_ = out;
      // The port bytes go to positions 1, 3 and 5 behind the report id. With only A4 high, out[0]
      // is 0x10 and the others are 0.
      const std::uint8_t w[7] = {0, out[0], 0, out[1], 0, out[2], 0};
      Handle()->Write(w, 7);
    }
  }
  Delay(10);
}
