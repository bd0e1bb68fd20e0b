/*
 * Joysticks and game pads become input pins. The chosen device is a number counted from 1 and kept
 * in BaseAddress, with 0 for none, while the backend counts its ids from 0. TJoystickPoller opens
 * that device and fetches a TJoystickState at a limited rate, and each port's Show turns such a
 * state into pin values by position, so a port's constructor and its Show must agree on the pin
 * order. TJoystickDriverBase holds the dialog, record and settings code, and the two drivers
 * supply BuildPorts and PinCounts.
 */
#include "hardware/framework/IO_Joyst.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"

namespace {

constexpr std::uint32_t kJoystPollMs = 25;

// The returned reference stays good when more pins are added, because the port holds its pins
// through unique_ptr.
TPin& AddAxis(TIOPort& port, const std::string& name, const std::string& shortName) {
  TPin& p = port.AddPin(name, shortName, -100.0L, 100.0L, true);
  p.RawMin = 0;
  p.RawMax = 65535;
  p.Direction = 0;
  return p;
}

void AddLogic(TIOPort& port, const std::string& name, const std::string& shortName) {
  port.AddPin(name, shortName, 0.0L, 5.0L, false).Direction = 0;
}

// Y grows towards the user on the device and upwards on the pin.
void ShowAxis(TPin& pin, std::uint16_t raw, bool negate) {
  pin.SetRaw(raw);
  // Negating the scaled value mirrors the axis only because its range is symmetric about 0: 40
  // becomes -40.
  if (negate) pin.SetValue(-pin.GetValue());
}

}  // namespace

// Fills two parallel lists: the combo index picks the device number at the same place. Numbers may
// have gaps, as in {0, 1, 3}, so an index is not a number.
void JoystickChoices(int stored, std::vector<std::string>& names, std::vector<int>& numbers) {
  names = {Translate("Kein")};
  numbers = {0};
  IJoystickBackend& backend = JoystickBackend();
  const int count = backend.DeviceCount();
  for (int id = 0; id < count; ++id) {
    std::unique_ptr<IJoystickDevice> device = backend.Open(id);
    TJoystickState state;
    // An id the backend counts may have no working device behind it; only one that answers a poll
    // is offered.
    if (!device || !device->Poll(state)) continue;
    names.push_back("Joystick #" + std::to_string(id + 1));
    numbers.push_back(id + 1);
  }
  if (stored > 0 && std::find(numbers.begin(), numbers.end(), stored) == numbers.end()) {
    // A stored device that is absent keeps its place in order: 2 goes into {0, 1, 3} before the 3,
    // at index 2. The names are inserted first because inserting into numbers invalidates the
    // iterator.
    const auto at = std::upper_bound(numbers.begin(), numbers.end(), stored);
    names.insert(names.begin() + (at - numbers.begin()), "Joystick #" + std::to_string(stored) + NotPresentHere());
    numbers.insert(at, stored);
  }
}

// ---- polling ----

void TJoystickPoller::Start(int number) {
  device_.reset();
  State = {};
  lastPoll_ = GetTickCount();
  IJoystickBackend& backend = JoystickBackend();
  // Without a device the poller stays idle: Poll answers false until another Start succeeds.
  if (number <= 0 || backend.DeviceCount() < number) return;
  device_ = backend.Open(number - 1);
  // The first poll both fills State and tests the device; one that fails is dropped at once.
  if (device_ && !device_->Poll(State)) device_.reset();
}

void TJoystickPoller::Stop() { device_.reset(); }

// True means State holds a fresh reading; false covers no device, too early and a failed read
// alike.
bool TJoystickPoller::Poll() {
  if (!device_) return false;
  const std::uint32_t now = GetTickCount();
  // Taken unsigned, the difference stays right when the tick count wraps (after 49 days).
  if (now - lastPoll_ < kJoystPollMs) return false;
  // Set before the read, so a failing device is also retried only after the full interval.
  lastPoll_ = now;
  // A device that fails now leaves the pins as they are.
  return device_->Poll(State);
}

// ---- ports ----

TJoystickAInPort::TJoystickAInPort() {
  Name = ByLanguage("Joystick-Achsen", "Joystick axes", "Axes joystick");
  AddAxis(*this, ByLanguage("X-Achse", "x-axis", "Axe-x"), "X");
  AddAxis(*this, ByLanguage("Y-Achse", "y-axis", "Axe-y"), "Y");
  AddAxis(*this, ByLanguage("Z-Achse", "z-axis", "Axe-Z"), "Z");
  SetIsInput(true);
}

void TJoystickAInPort::Show(const TJoystickState& s) {
  ShowAxis(*Pins[0], s.X, false);
  ShowAxis(*Pins[1], s.Y, true);
  ShowAxis(*Pins[2], s.Z, false);
}

TJoystickDInPort::TJoystickDInPort() {
  Name = ByLanguage("Joystick-Buttons", "Joystick buttons", "Boutons joystick");
  Pins.clear();
  // Names count from 1 and short names from 0: "Button 1" is B0, which shows bit 0 of the mask.
  for (int b = 0; b < 4; ++b) AddLogic(*this, "Button " + std::to_string(b + 1), "B" + std::to_string(b));
  SetIsInput(true);
}

void TJoystickDInPort::Show(const TJoystickState& s) {
  // Bit b drives pin b: a mask of 5 sets B0 and B2.
  for (std::size_t b = 0; b < 4; ++b) Pins[b]->SetLogic(s.Buttons & (1u << b));
}

TGamePadAchsenPort::TGamePadAchsenPort() {
  Name = Translate("Achsen");
  for (const char* axis : {"X", "Y", "Z", "U", "V", "R"}) AddAxis(*this, axis, axis);
  SetIsInput(true);
}

void TGamePadAchsenPort::Show(const TJoystickState& s) {
  // Same order as the constructor's axis names, V before R; index 1 is Y, the one axis that is
  // negated.
  const std::uint16_t raw[6] = {s.X, s.Y, s.Z, s.U, s.V, s.R};
  for (std::size_t i = 0; i < 6; ++i) ShowAxis(*Pins[i], raw[i], i == 1);
}

TGamePadSteuerPort::TGamePadSteuerPort() {
  Name = ByLanguage("Steuerkreuz", "Point of view", "Position");
  Pins.clear();
  AddLogic(*this, Translate("Links"), "PL");
  AddLogic(*this, Translate("Rechts"), "PR");
  AddLogic(*this, Translate("Auf"), "PU");
  AddLogic(*this, Translate("Ab"), "PD");
  AddLogic(*this, Translate("Point of view"), "POV");
  SetIsInput(true);
}

void TGamePadSteuerPort::Show(const TJoystickState& s) {
  // Only the four straight directions; a diagonal shows on the angle pin alone.
  Pins[0]->SetLogic(s.Pov == 27000);
  Pins[1]->SetLogic(s.Pov == 9000);
  Pins[2]->SetLogic(s.Pov == 0);
  Pins[3]->SetLogic(s.Pov == 18000);
  // Hundredths of a degree become degrees: 4500 leaves the four direction pins low and gives 45
  // here.
  Pins[4]->SetValue(static_cast<Extended>(s.Pov) / 100.0L);
}

TGamePadButtonPort::TGamePadButtonPort() {
  Name = Translate("Knöpfe");
  Pins.clear();
  AddLogic(*this, Translate("Knöpfe"), "BTN");
  SetIsInput(true);
}

// The whole button mask goes to one pin as a number: the two lowest bits set give 3.
void TGamePadButtonPort::Show(const TJoystickState& s) { Pins[0]->SetValue(static_cast<Extended>(s.Buttons)); }

// ---- drivers ----

void TJoystickDriverBase::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  JoystickChoices(BaseAddress, JoystickNames, JoystickNumbers);
  // The search succeeds for any stored number: 0 is in the list from the start, and
  // JoystickChoices adds an absent device. AddressValue is thus a combo index, not a device
  // number.
  const auto at = std::find(JoystickNumbers.begin(), JoystickNumbers.end(), static_cast<int>(BaseAddress));
  AddressValue = static_cast<int>(at - JoystickNumbers.begin());
  if (KonfigDlg) KonfigDlg->Rows().AddCombo("Joystick", AddressValue, JoystickNames, 130);
}

void TJoystickDriverBase::setKonfigData() {
  // An index outside the list, such as -1 for no selection, keeps the device chosen before.
  if (AddressValue >= 0 && AddressValue < static_cast<int>(JoystickNumbers.size()))
    BaseAddress = static_cast<std::uint16_t>(JoystickNumbers[static_cast<std::size_t>(AddressValue)]);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

void TJoystickDriverBase::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  const std::vector<std::size_t> counts = PinCounts();
  bool fits = Ports.size() == counts.size();
  for (std::size_t i = 0; fits && i < counts.size(); ++i) fits = Ports[i]->Pins.size() == counts[i];
  // A record whose ports or pin counts differ from this driver's would break the fixed pin indexes
  // in Show, so the ports are built anew. FreePorts goes first because BuildPorts appends.
  if (!fits) {
    FreePorts();
    BuildPorts();
  }
  for (auto& p : Ports) p->SetIsInput(true);
  RebuildPinList();
  UpdatePorts();
}

void TJoystickDriverBase::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "Joystick#", BaseAddress);
}

void TJoystickDriverBase::ReadSettings(TIniFile& ini, const std::string& section) {
  // Clamped before narrowing: 70000 becomes 65535, where the cast alone would give 4464.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(ini.ReadInteger(section, "Joystick#", 0), 0, 0xFFFF));
  UpdatePorts();
}

TJoystick::TJoystick() {
  Name = ByLanguage("Joystick-Interface", "Joystick interface", "Interface joystick");
  // Inside a constructor this virtual call runs the class's own BuildPorts, never an override in a
  // descendant.
  BuildPorts();
  HelpContext = 18775;
  BaseAddress = 0;
  UpdatePorts();
}

void TJoystick::BuildPorts() {
  Ports.push_back(std::make_unique<TJoystickAInPort>());
  Ports.push_back(std::make_unique<TJoystickDInPort>());
  RebuildPinList();
}

// One count per port in BuildPorts order. If they disagree with the port constructors, each read
// discards the ports it has just loaded.
std::vector<std::size_t> TJoystick::PinCounts() const { return {3, 4}; }

TGamePad::TGamePad() {
  Name = "GamePad";
  BuildPorts();
  HelpContext = 18776;
  BaseAddress = 0;
  UpdatePorts();
}

void TGamePad::BuildPorts() {
  Ports.push_back(std::make_unique<TGamePadAchsenPort>());
  Ports.push_back(std::make_unique<TGamePadSteuerPort>());
  Ports.push_back(std::make_unique<TGamePadButtonPort>());
  RebuildPinList();
}

// Six axes, five direction pins and one button pin; change these together with the constructors
// above.
std::vector<std::size_t> TGamePad::PinCounts() const { return {6, 5, 1}; }
