/*
 * Drives six kinds of Phidgets USB devices from one table, whose row tells which ports a kind has,
 * how it is opened and read, and how long a read waits. SizePorts opens a probe handle of its own,
 * fits the pins to the fixed or reported counts and closes the probe again. A run uses a second
 * handle: SimStart opens it and copies it into the ports, their MachEsJetzt steps pass it to the
 * library, and SimStop closes it. Both opens go by BaseAddress, so the serial number has to be set
 * before either.
 */
#include "hardware/boards/IO_Phidgets.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_Phidgets.h"
#include "hardware/boards/DeviceSettings.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

using phidgets::Int;

// One row per kind: its texts, ports, calls and wait. Counts of -1 are asked
// of the device; others are fixed for the kind.
struct TPhidgetKind {
  const char* Name;
  const char* Praefix;
  const char* Beschriftung;
  bool HasOutputs;
  bool HasInputs;
  const phidgets::TOpen& Open;
  // Null for kinds without a read call; ReadStep then only waits.
  const phidgets::TRead* Read;
  double WaitMs;
  int Sensors;
  int Outputs;
  int Inputs;
};

namespace {

// The row's position is the kind number that the constructors pass in. kServo and the switch in
// TPhidgets_Sensors::MachEsJetzt rely on the same numbers, so rows must not be reordered on their
// own.
const TPhidgetKind kKinds[] = {
    {"Interface Kit", "IFK-", "IFK", true, true, phidgets::InterfaceKitOpen, &phidgets::InterfaceKitRead, 50, -1, -1,
     -1},
    {"Accelerometer", "ACC-", "ACC", false, false, phidgets::AccelerometerOpen, &phidgets::AccelerometerRead, 10, 2, -1,
     -1},
    {"Temp. Sensor", "TMP-", "TEMP", false, false, phidgets::TemperatureOpen, &phidgets::TemperatureRead, 200, 2, -1,
     -1},
    {"RFID", "RFID-", "RFID", false, false, phidgets::RFIDOpen, &phidgets::RFIDRead, 50, 1, 4, -1},
    {"Servo", "SRV-", "SERVO", true, false, phidgets::ServoOpen, nullptr, 50, 4, 4, -1},
    {"Encoder", "ENC-", "ENC", false, false, phidgets::EncoderOpen, nullptr, 50, 1, -1, 0},
};
constexpr int kServo = 4;

// A kind outside the table takes the nearest row: 7 gives the Encoder row, -1 the Interface Kit.
const TPhidgetKind& RowOf(int kind) { return kKinds[std::clamp(kind, 0, 5)]; }

bool PhidgetsBound() { return phidgets::Binding().Loaded(); }

// A reported 100 becomes 64 and a negative count 0. The upper end is also the length of sent_, so
// each output pin has its slot there.
int Clamped(Int n) { return std::clamp<Int>(n, 0, TPhidgets::MaxPins); }

}  // namespace

// ---- Ports ----

const TPhidgetKind& TPhidgetsPort::KindRow() const { return RowOf(Kind); }

// Running is tested after the delay, so a run that ended during the wait makes the caller return
// before it uses the handle again.
bool TPhidgetsPort::ReadStep() {
  if (const phidgets::TRead* read = KindRow().Read) read->Call(-1, Handle);
  Delay(KindRow().WaitMs);
  return Running;
}

// Kind has to be set before Rebuild, which picks the names and the value range by it. The eight
// pins stand until SizePorts finds another count.
TPhidgets_DOutPort::TPhidgets_DOutPort(int kind) {
  Kind = kind;
  SetIsInput(false);
  Rebuild(8);
}

void TPhidgets_DOutPort::Rebuild(int count) {
  Pins.clear();
  if (Kind == kServo) {
    Name = ByLanguage("Motoren", "Motors", "Moteurs");
    AddNumberedPins("Mot ", "M", 0, Clamped(count), -23.0L, 232.0L, true);
  } else {
    Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
    AddNumberedPins("DOut", "DO", 0, Clamped(count), 0, 5.0L, false);
  }
  SetIsInput(false);
}

// sent_ gets the inverse of each pin's present level, so the comparison in MachEsJetzt does not
// hold back an output that has kept its level since the last run.
void TPhidgets_DOutPort::SimStart() {
  // Every output is sent once after the start.
  for (std::size_t k = 0; k < Pins.size() && k < sent_.size(); ++k) sent_[k] = !Pins[k]->GetLogic();
  TIOPort::SimStart();
}

void TPhidgets_DOutPort::MachEsJetzt() {
  if (!PhidgetsBound()) return;
  const std::size_t n = std::min(Pins.size(), sent_.size());
  for (std::size_t k = 0; k < n; ++k) {
    const auto index = static_cast<Int>(k);
    if (Kind == kServo) {
      // Positions go out every cycle, beyond the nominal range too.
      phidgets::SetMotorPosition.Call(-1, Handle, index, static_cast<double>(Pins[k]->GetValue()));
      continue;
    }
    const bool on = Pins[k]->GetLogic();
    // A digital output costs a library call only when its level differs from the one last sent.
    if (on == sent_[k]) continue;
    phidgets::SetOutputState.Call(-1, Handle, index, on ? 1 : 0);
    sent_[k] = on;
  }
}

TPhidgets_DInPort::TPhidgets_DInPort(int kind) {
  Kind = kind;
  SetIsInput(true);
  Rebuild(8);
}

void TPhidgets_DInPort::Rebuild(int count) {
  Pins.clear();
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  AddNumberedPins("DIn", "DI", 0, Clamped(count), 0, 5.0L, false);
  SetIsInput(true);
}

// Without pins the step ends before the read call and its wait.
void TPhidgets_DInPort::MachEsJetzt() {
  if (!PhidgetsBound() || Pins.empty() || !ReadStep()) return;
  std::uint32_t bits = 0;
  // The limit of 32 keeps the shift inside the word. Inputs 0 and 2 on give bits = 5.
  for (std::size_t k = 0; k < Pins.size() && k < 32; ++k) {
    Int state = 0;
    phidgets::GetInputState.Call(-1, Handle, static_cast<Int>(k), &state);
    if (state > 0.5) bits |= 1u << k;
  }
  SetPortBits(bits);
}

TPhidgets_Sensors::TPhidgets_Sensors(int kind) {
  Kind = kind;
  SetIsInput(true);
  Rebuild(8);
}

void TPhidgets_Sensors::Rebuild(int count) {
  Pins.clear();
  // The servo's sensor port shows positions, over the same -23 to 232 range as its motor outputs.
  if (Kind == kServo) {
    Name = "Position";
    AddNumberedPins("Position ", "P", 0, Clamped(count), -23.0L, 232.0L, true);
  } else {
    Name = ByLanguage("Sensoreingänge", "Sensor inputs", "Entrées sondes");
    const std::string text = ByLanguage("Sensor ", "Sensor ", "Sondes ");
    AddNumberedPins(text, "S", 0, Clamped(count), 0, 5.0L, true);
  }
  SetIsInput(true);
}

void TPhidgets_Sensors::MachEsJetzt() {
  if (!PhidgetsBound() || Pins.empty() || !ReadStep()) return;
  for (std::size_t k = 0; k < Pins.size(); ++k) {
    const auto index = static_cast<Int>(k);
    // Both start at 0 for each pin, so a call that fills in nothing yields 0 and not the value of
    // the pin before.
    Int whole = 0;
    double value = 0;
    // The case numbers are rows of kKinds. Raw sensor values and encoder positions arrive as
    // integers, the others as doubles.
    switch (Kind) {
      case 0:
        phidgets::GetSensorRawValue.Call(-1, Handle, index, &whole);
        Pins[k]->SetValue(whole);
        break;
      case 1:
        phidgets::GetAcceleration.Call(-1, Handle, index, &value);
        Pins[k]->SetValue(value);
        break;
      case 2:
        phidgets::GetTemperature.Call(-1, Handle, index, &value);
        Pins[k]->SetValue(value);
        break;
      case kServo:
        phidgets::GetMotorPosition.Call(-1, Handle, index, &value);
        Pins[k]->SetValue(value);
        break;
      case 5:
        phidgets::GetEncoderPosition.Call(-1, Handle, index, &whole);
        Pins[k]->SetValue(whole);
        break;
      default:  // the RFID reader sets no value
        break;
    }
  }
}

// ---- The driver ----

TPhidgets::TPhidgets(int kind) : Kind(std::clamp(kind, 0, 5)) {
  Name = RowOf(Kind).Name;
  BuildPorts();
  UpdatePorts();
  LoadPhidgetLibrary();
}

// Throws away all ports and their pins. The new ones start with eight pins each, even where the
// row has a fixed count: an accelerometer has eight until SizePorts makes them two.
void TPhidgets::BuildPorts() {
  FreePorts();
  const TPhidgetKind& row = RowOf(Kind);
  if (row.HasOutputs) Ports.push_back(std::make_unique<TPhidgets_DOutPort>(Kind));
  if (row.HasInputs) Ports.push_back(std::make_unique<TPhidgets_DInPort>(Kind));
  Ports.push_back(std::make_unique<TPhidgets_Sensors>(Kind));
  RebuildPinList();
}

std::string TPhidgets::Praefix() const { return RowOf(Kind).Praefix; }
std::string TPhidgets::BiboName() const { return std::string("Phidgets\r") + RowOf(Kind).Name; }
std::string TPhidgets::Beschriftung() const { return RowOf(Kind).Beschriftung; }

void TPhidgets::SizePorts(TAbsent absent) {
  if (!PhidgetsBound()) return;
  const TPhidgetKind& row = RowOf(Kind);
  phidgets::Handle probe = nullptr;
  // Serial 0 asks for any device, as at the start.
  const Int opened = row.Open.Call(-1, &probe, 0, BaseAddress == 0 ? -1 : static_cast<Int>(BaseAddress));
  // An open result other than 0 counts as absent. The probe is closed on this path too.
  if (opened != 0 && absent == TAbsent::KeepPins) {
    phidgets::InterfaceKitClose.Call(-1, probe);
    return;
  }
  // Tells whether the reported counts may resize a port. Under KeepTold with no device it is
  // false, and only the fixed counts apply.
  const bool told = opened == 0 || absent == TAbsent::Empty;
  Int outputs = 0, inputs = 0, sensors = 0;
  if (phidgets::GetNumOutputs.Call(-1, probe, &outputs) != 0) outputs = 0;
  if (phidgets::GetNumInputs.Call(-1, probe, &inputs) != 0) inputs = 0;
  if (row.Sensors < 0 && phidgets::GetNumSensors.Call(-1, probe, &sensors) != 0) sensors = 0;
  phidgets::InterfaceKitClose.Call(-1, probe);
  // Pins already of their count stay as they are, with what the user set on them.
  const auto size = [told](TIOPort& port, int fixed, Int reported) {
    // A fixed count wins over a reported one. With KeepTold and no device, an accelerometer still
    // goes from eight sensors to two, while an Interface Kit, with -1 in its row, keeps what it
    // has.
    const int count = fixed >= 0 ? fixed : Clamped(reported);
    if ((fixed >= 0 || told) && static_cast<int>(port.Pins.size()) != count)
      static_cast<TPhidgetsPort&>(port).Rebuild(count);
  };
  for (auto& p : Ports) {
    if (dynamic_cast<TPhidgets_DOutPort*>(p.get())) size(*p, row.Outputs, outputs);
    else if (dynamic_cast<TPhidgets_DInPort*>(p.get())) size(*p, row.Inputs, inputs);
    else if (dynamic_cast<TPhidgets_Sensors*>(p.get())) size(*p, row.Sensors, sensors);
  }
  RebuildPinList();
  UpdatePorts();
}

void TPhidgets::getKonfigData() {
  TIOInterface::getKonfigData();
  Bind(phidgets::Binding(), Name);
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  // serialText_ carries the number through the dialog: filled here, taken over in setKonfigData.
  serialText_ = std::to_string(BaseAddress);
  KonfigDlg->Rows().AddEdit(Translate("Seriennummer"), serialText_, 0, 100);
}

int TPhidgets::ExecuteKonfigDialog() {
  // Without the library the dialog does not open and counts as cancelled.
  if (!PhidgetsBound()) return mrCancel;
  return TIOInterface::ExecuteKonfigDialog();
}

bool TPhidgets::TakeSerialText(const std::string& text) {
  std::uint32_t value = 0;
  // At most five digits keep value below 100000, so it cannot overflow. "00042" gives 42; "70000"
  // passes here but is refused by the 0xFFFF test.
  bool ok = !text.empty() && text.size() <= 5;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!ok || value > 0xFFFF) {
    MessageDlg("'" + text + "' is not a valid integer value", mtError, {mbOK});
    return false;
  }
  BaseAddress = static_cast<std::uint16_t>(value);
  return true;
}

void TPhidgets::setKonfigData() {
  // Comes first because SizePorts opens the device by this number. If the text is refused, the old
  // number stays and the rest goes on with it.
  TakeSerialText(serialText_);
  TIOInterface::setKonfigData();
  // The kind's fixed counts hold with or without the device; a device that is
  // not attached here leaves the pins it alone sizes as they are.
  SizePorts(TAbsent::KeepTold);
  RebuildPinList();
  UpdatePorts();
}

void TPhidgets::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  const TPhidgetKind& row = RowOf(Kind);
  // The two flags count as 0 or 1: three ports for an Interface Kit, two for a Servo, one for an
  // Encoder.
  const std::size_t ports = 1u + row.HasOutputs + row.HasInputs;
  bool sound = Ports.size() == ports;
  for (auto& p : Ports) sound = sound && p->Pins.size() <= static_cast<std::size_t>(MaxPins);
  // A record with another number of ports, or with a port of more than 64 pins, is dropped for
  // freshly built ports.
  if (!sound) BuildPorts();
  SizePorts(TAbsent::KeepPins);
  UpdatePorts();
}

void TPhidgets::SimStart() {
  if (!Bind(phidgets::Binding(), Name)) return;
  Handle = nullptr;
  RowOf(Kind).Open.Call(-1, &Handle, 0, BaseAddress == 0 ? -1 : static_cast<Int>(BaseAddress));
  // The ports get the handle before the base start, so their first step already has it.
  for (auto& p : Ports) static_cast<TPhidgetsPort&>(*p).Handle = Handle;
  TIOInterface::SimStart();
  UpdatePorts();
}

void TPhidgets::SimStop() {
  if (!Bind(phidgets::Binding(), Name)) return;
  // The base stop runs before the close, while the ports' handle is still open.
  TIOInterface::SimStop();
  phidgets::InterfaceKitClose.Call(-1, Handle);
}

void TPhidgets::ReadSettings(TIniFile& ini, const std::string& section) {
  // The serial number is read first, since SizePorts opens the device by it.
  BaseAddress = ReadDeviceSetting(ini, section);
  SizePorts(TAbsent::KeepPins);
  UpdatePorts();
}
