/*
 * Drives BMC measuring and I/O boards through ActiveX controls; each board owns its control and
 * the ports borrow a plain pointer to it. A cycle enters the board's MachEsJetzt, which may
 * refresh the control, and goes on to the ports, which move pin values to or from it. The
 * control's exceptions in a cycle are caught at the board, so a silent board only ends that cycle.
 * UpdatePorts hands the control to the ports and follows changes of device number or direction.
 * SimStart selects the card before the first cycle.
 */
#include "hardware/boards/IO_BMC.h"

#include <algorithm>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/AX_Controls.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

// Per half: control port number, direction property, mask in the flags, first bit.
struct THalfInfo {
  std::int16_t Port;
  std::int32_t DirProperty;
  std::uint8_t Mask;
  int FirstBit;
  char Letter;
};
// Entries are found by the numeric value of TPioHalf, and the dialog's rows use the same index, so
// the order must follow the enum. The C halves share control port 3; CH starts at bit 4 of it.
constexpr THalfInfo kHalves[4] = {{1, TmeMPIO::kDirPort1, 0x10, 0, 'A'},
                                  {2, TmeMPIO::kDirPort2, 0x02, 0, 'B'},
                                  {3, TmeMPIO::kDirPort3L, 0x01, 0, 'C'},
                                  {3, TmeMPIO::kDirPort3H, 0x08, 4, 'C'}};
constexpr int kFlagBits = 0x10 | 0x02 | 0x01 | 0x08;

const THalfInfo& Info(TPioHalf h) { return kHalves[static_cast<int>(h)]; }

// Points every port of a board at its control, or at none before the control goes.
template <class Port>
void PointPortsAt(std::vector<std::unique_ptr<TIOPort>>& ports, decltype(Port::Control) control) {
  // The cast is unchecked: each port in the list must really be a Port.
  for (auto& p : ports) static_cast<Port&>(*p).Control = control;
}

std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

}  // namespace

// ---- refresh clock ----

void TRefreshClock::Restart() { last_ = Clock().TickCount(); }

// A clock that went back restarts the interval: last_ becomes now, the difference is 0 and the
// answer false. Exactly kMs is not due yet either. A true answer starts the next interval, so ask
// only once per refresh.
bool TRefreshClock::Due() {
  const std::uint32_t now = Clock().TickCount();
  if (now < last_) last_ = now;
  if (now - last_ <= kMs) return false;
  last_ = now;
  return true;
}

// ---- meM-PIO ports ----

TMEMPIOPort::TMEMPIOPort(TPioHalf half) : half_(half) {
  const THalfInfo& info = Info(half);
  const int count = half == TPioHalf::A || half == TPioHalf::B ? 8 : 4;
  for (int n = 0; n < count; ++n) {
    const int bit = info.FirstBit + n;
    AddPin(std::string("Port ") + info.Letter + " - Bit " + std::to_string(bit),
           std::string(1, info.Letter) + std::to_string(bit), 0, 5.0L, false);
  }
  Direction(false);
}

std::uint8_t TMEMPIOPort::Mask() const { return Info(half_).Mask; }

// Sets the pin direction and the names first, so they change even without a board; the control
// hears of it only when it is present and the device number is not 0.
void TMEMPIOPort::Direction(bool input) {
  SetIsInput(input);
  const THalfInfo& info = Info(half_);
  const std::string letter(1, info.Letter);
  std::string bits;
  if (half_ == TPioHalf::CL) bits = " (Bit 0..3)";
  if (half_ == TPioHalf::CH) bits = " (Bit 4..7)";
  Name = input ? ByLanguage(("Port " + letter + " als Eingang" + bits).c_str(),
                            ("Port " + letter + " as input" + bits).c_str(),
                            ("Port " + letter + " en entrée" + bits).c_str())
               : ByLanguage(("Port " + letter + " als Ausgang" + bits).c_str(),
                            ("Port " + letter + " as output" + bits).c_str(),
                            ("Port " + letter + " en sortie" + bits).c_str());
  for (std::size_t n = 0; n < Pins.size(); ++n)
    Pins[n]->ShortName = letter + std::to_string(info.FirstBit + static_cast<int>(n));
  if (Control && BaseAddress != 0) {
    try {
      Control->SetDirection(info.DirProperty, input ? 0 : 1);
    } catch (const activex::TActiveXError&) {
      // The board applies the direction again at the next start.
    }
  }
}

void TMEMPIOPort::SetInput() { Direction(true); }
void TMEMPIOPort::SetOutput() { Direction(false); }

// Inputs are read in every cycle, outputs written only when the word differs from Last, which
// saves calls to the control. Port 3 takes both C halves in one byte: CL only stores its nibble in
// Kept and CH does the writing, so CL has to run before CH, or the byte carries the nibble of the
// cycle before.
void TMEMPIOPort::MachEsJetzt() {
  if (!Control || BaseAddress == 0) return;
  const THalfInfo& info = Info(half_);
  switch (half_) {
    case TPioHalf::A:
    case TPioHalf::B:
      if (IsInput) {
        SetPortWord(static_cast<std::uint16_t>(Control->ReadPort(info.Port) & 0xFF));
      } else {
        const std::int32_t w = GetPortWord();
        if (w != Last) {
          Control->WritePort(info.Port, w);
          Last = w;
        }
      }
      break;
    case TPioHalf::CL:
      if (IsInput) SetPortWord(static_cast<std::uint16_t>(Control->ReadPort(3) & 0x0F));
      else Kept = GetPortWord() & 0x0F;
      break;
    case TPioHalf::CH:
      if (IsInput) {
        SetPortWord(static_cast<std::uint16_t>((Control->ReadPort(3) >> 4) & 0x0F));
      } else {
        // With 5 on CH and 0xA kept by CL the byte is 0x50 | 0x0A = 0x5A; without a CL port the
        // low half is 0.
        const std::int32_t w = ((GetPortWord() & 0x0F) << 4) | (Low ? Low->Kept : 0);
        if (w != Last) {
          Control->WritePort(3, w);
          Last = w;
        }
      }
      break;
  }
}

// ---- boards behind one control ----

template <class TControl>
TBmcControlBoard<TControl>::TBmcControlBoard(std::unique_ptr<TControl> control, const char* model)
    : control_(std::move(control)), model_(model) {
  GreyInPalette = true;
  BaseAddress = 0;
  // A control that fails at its first calls is dropped here, and the board then behaves as if its
  // driver were absent: no cycles run, and the dialog gives way to the message.
  if (control_) {
    try {
      control_->SetDisableErrors(true);
      control_->SetCardId(0);
    } catch (const activex::TActiveXError&) {
      control_.reset();
    }
  }
}

template <class TControl>
TBmcControlBoard<TControl>::~TBmcControlBoard() = default;

// Refresh comes before the ports, so they work after it in the same cycle. One try spans both: a
// failed refresh also skips the ports.
template <class TControl>
void TBmcControlBoard<TControl>::MachEsJetzt() {
  if (!control_) return;
  try {
    if (refresh_.Due()) control_->Refresh();
    TIOInterface::MachEsJetzt();
  } catch (const activex::TActiveXError&) {
    // The board did not answer: this cycle's work ends, the pins stay.
  }
}

template <class TControl>
void TBmcControlBoard<TControl>::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  DeviceText = Hex(BaseAddress);
  if (KonfigDlg) KonfigDlg->Rows().AddEdit(Translate("Gerät") + " [hex]", DeviceText, 4, 50);
}

template <class TControl>
int TBmcControlBoard<TControl>::ExecuteKonfigDialog() {
  if (!control_) {
    ShowDriverRequired(Name);
    return 0;
  }
  return TIOInterface::ExecuteKonfigDialog();
}

template <class TControl>
void TBmcControlBoard<TControl>::SelectCard() {
  if (!control_) return;
  try {
    control_->SetCardId(BaseAddress);
  } catch (const activex::TActiveXError&) {
    // The cycles fail the same way and end quietly.
  }
}

// The template's bodies stand in this source file, so each control type needs its instantiation
// here, or boards in other sources fail to link.
template class TBmcControlBoard<TmeMPIO>;
template class TBmcControlBoard<TmeMADControl>;

// ---- meM-PIO driver ----

TBMCMEMPIO::TBMCMEMPIO() : TBMCMEMPIO("meM-PIO") {}

TBMCMEMPIO::TBMCMEMPIO(const char* model) : TBmcControlBoard(TmeMPIO::Create(ControlOwner()), model) {
  Name = std::string("BMC ") + model;
  Ports.push_back(std::make_unique<TMEMPIOPortA>());
  Ports.push_back(std::make_unique<TMEMPIOPortB>());
  Ports.push_back(std::make_unique<TMEMPIOPortCL>());
  Ports.push_back(std::make_unique<TMEMPIOPortCH>());
  // CH needs CL's stored nibble to build the shared byte. CL is added before CH, and that order in
  // Ports must stay.
  PioPort(TPioHalf::CH).Low = &PioPort(TPioHalf::CL);
  NumOutputs = 12;
  UpdatePorts();
  RebuildPinList();
}

// The ports hold plain pointers to the object in control_, so they are cleared while it still
// exists; control_ belongs to the base class, which is destroyed after this body.
TBMCMEMPIO::~TBMCMEMPIO() { PointPortsAt<TMEMPIOPort>(Ports, nullptr); }

// Bit 0x80 is set in every result and bits outside the four masks are dropped. 0x13 becomes 0x93:
// A, B and CL are inputs, CH an output; 0xFF becomes 0x9B, all inputs.
void TBMCMEMPIO::SetDirectionFlags(int flags) { flags_ = 0x80 | (flags & kFlagBits); }

void TBMCMEMPIO::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) {
    auto& port = static_cast<TMEMPIOPort&>(*p);
    // The control must be set before the direction, since SetInput and SetOutput send it on
    // through this pointer. A set bit means input.
    port.Control = control_.get();
    if (flags_ & port.Mask()) port.SetInput();
    else port.SetOutput();
  }
}

void TBMCMEMPIO::MachEsJetzt() {
  if (BaseAddress != 0) TBmcControlBoard::MachEsJetzt();
}

void TBMCMEMPIO::getKonfigData() {
  TBmcControlBoard::getKonfigData();
  for (int h = 0; h < 4; ++h) {
    // Index 0 is input and 1 output, the order of the list below. The row pointers of an earlier
    // dialog are dropped, so a dialog without direction rows leaves none behind.
    DlgDirection[h] = flags_ & kHalves[h].Mask ? 0 : 1;
    directionRows_[h] = nullptr;
  }
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  if (!Running) {
    static const char* const rows[4] = {"Port A", "Port B", "Port CL", "Port CH"};
    const std::vector<std::string> directions = {Translate("Eingang"), Translate("Ausgang")};
    sheet.AddCaption(Translate("Richtung"));
    for (int h = 0; h < 4; ++h) {
      directionRows_[h] = sheet.AddCombo(rows[h], DlgDirection[h], directions, 100);
      directionRows_[h]->OnChange = [this] { DirectionRowsChanged(); };
    }
  }
}

// Runs at each change of a direction row and applies all four at once, so the pin panel follows
// while the dialog is open. It reads the rows themselves, not DlgDirection; a missing row counts
// as output.
void TBMCMEMPIO::DirectionRowsChanged() {
  int flags = 0x80;
  for (int h = 0; h < 4; ++h)
    if (directionRows_[h] && directionRows_[h]->ItemIndex() == 0) flags |= kHalves[h].Mask;
  SetDirectionFlags(flags);
  UpdatePorts();
  SetPinPanelPorts(Ports);
  RebuildPinList();
}

void TBMCMEMPIO::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = HexToWord(DeviceText);
  // During a run the dialog offers no direction rows, so the flags stay as they are.
  if (!Running) {
    int flags = 0x80;
    for (int h = 0; h < 4; ++h)
      if (DlgDirection[h] == 0) flags |= kHalves[h].Mask;
    SetDirectionFlags(flags);
  }
  UpdatePorts();
  RebuildPinList();
}

void TBMCMEMPIO::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(flags_);
}

void TBMCMEMPIO::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  SetDirectionFlags(r.ReadInteger());
  UpdatePorts();
  // The directions just read decide the order of the pin list.
  RebuildPinList();
}

// The card is selected before UpdatePorts, which sends the directions to the control and would
// otherwise reach the card selected before.
void TBMCMEMPIO::SimStart() {
  TIOInterface::SimStart();
  if (BaseAddress != 0) SelectCard();
  UpdatePorts();
  Reset();
  for (auto& p : Ports) {
    auto& port = static_cast<TMEMPIOPort&>(*p);
    // Last is inverted so that it differs from the word last sent: 0x5A turns into -0x5B, and
    // unchanged pins are written again in the first cycle.
    port.Last = ~port.Last;
  }
  refresh_.Restart();
}

// ---- meM-ADfo, meM-ADDA and USB-AD12 ports ----

TBmcBoardPort::TBmcBoardPort(TBmcRole role) : role_(role) {}

// Digital inputs come from control port 1; digital outputs and relays go to port 2. Analogue
// channels count from 1, so pin index 0 is channel 1. An output voltage is cut to -5 to 5 V before
// the comparison, so 7 V is sent once as 5 V and a rise to 8 V sends nothing.
void TBmcBoardPort::MachEsJetzt() {
  if (!Control) return;
  switch (role_) {
    case TBmcRole::Relais:
    case TBmcRole::DOut: {
      const std::int32_t w = GetPortWord();
      if (w != LastWord) {
        Control->WritePort(2, w);
        LastWord = w;
      }
      break;
    }
    case TBmcRole::Opto:
    case TBmcRole::DIn: SetPortWord(static_cast<std::uint16_t>(Control->ReadPort(1) & 0xFF)); break;
    case TBmcRole::AIn:
      for (std::size_t n = 0; n < Pins.size(); ++n)
        Pins[n]->SetValue(Control->ReadAnalog(static_cast<std::int16_t>(n + 1)));
      break;
    case TBmcRole::AOut: {
      const float v = static_cast<float>(std::clamp(Pins[0]->GetValue(), -5.0L, 5.0L));
      if (v != LastAnalog) {
        Control->WriteAnalog(1, v);
        LastAnalog = v;
      }
      break;
    }
  }
}

namespace {

void AnalogInPins(TIOPort& port) {
  port.Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  const std::string pin = ByLanguage({"Analog IN", "Analogue IN", "Analogue IN"}, "Analogue IN");
  port.AddNumberedPins(pin, "AI", 1, 16, -5, 5, true);
  port.SetIsInput(true);
}

void AnalogOutPin(TIOPort& port) {
  port.Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  port.AddPin(ByLanguage("Analog OUT1", "Analogue OUT1", "Analogique OUT1"), "AO1", -5, 5, true);
  port.SetIsInput(false);
}

}  // namespace

TBMCMEMADFO_Relais::TBMCMEMADFO_Relais() : TBmcBoardPort(TBmcRole::Relais) {
  Name = ByLanguage("Relais", "Relays", "Relais");
  const std::string pin = ByLanguage("Relais ", "Relay ", "Relais ");
  AddNumberedPins(pin, "R", 1, 8, 0, 5.0L, false);
  SetIsInput(false);
}

TBMCMEMADFO_Opto::TBMCMEMADFO_Opto() : TBmcBoardPort(TBmcRole::Opto) {
  Name = ByLanguage("Optoeingänge", "Opto inputs", "Entrées opto");
  AddNumberedPins("Opto IN", "D", 1, 8, 0, 5.0L, false);
  SetIsInput(true);
}

TBMCMEMADFO_AIN::TBMCMEMADFO_AIN() : TBmcBoardPort(TBmcRole::AIn) { AnalogInPins(*this); }
TBMCMEMADFO_AOUT::TBMCMEMADFO_AOUT() : TBmcBoardPort(TBmcRole::AOut) { AnalogOutPin(*this); }
TBMCMEMADDA_AIN::TBMCMEMADDA_AIN() : TBmcBoardPort(TBmcRole::AIn) { AnalogInPins(*this); }
TBMCMEMADDA_AOUT::TBMCMEMADDA_AOUT() : TBmcBoardPort(TBmcRole::AOut) { AnalogOutPin(*this); }

TBMCMEMADDA_DIN::TBMCMEMADDA_DIN() : TBmcBoardPort(TBmcRole::DIn) {
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  AddNumberedPins("DIn ", "DI", 1, 4, 0, 5.0L, false);
  SetIsInput(true);
}

TBMCMEMADDA_DOUT::TBMCMEMADDA_DOUT() : TBmcBoardPort(TBmcRole::DOut) {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  AddNumberedPins("DOut ", "DO", 1, 4, 0, 5.0L, false);
  SetIsInput(false);
}

// ---- meM-ADfo, meM-ADDA and USB-AD12 drivers ----

TBmcAnalogBoard::TBmcAnalogBoard(std::unique_ptr<TmeMADControl> control, const char* model,
                                 std::vector<std::unique_ptr<TIOPort>> ports, int outputs)
    : TBmcControlBoard(std::move(control), model) {
  Ports = std::move(ports);
  NumOutputs = outputs;
  UpdatePorts();
  RebuildPinList();
}

TBmcAnalogBoard::~TBmcAnalogBoard() { PointPortsAt<TBmcBoardPort>(Ports, nullptr); }

void TBmcAnalogBoard::UpdatePorts() {
  TIOInterface::UpdatePorts();
  PointPortsAt<TBmcBoardPort>(Ports, control_.get());
}

void TBmcAnalogBoard::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = HexToWord(DeviceText);
  UpdatePorts();
  RebuildPinList();
}

void TBmcAnalogBoard::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  UpdatePorts();
}

void TBmcAnalogBoard::SimStart() {
  TIOInterface::SimStart();
  for (auto& p : Ports) {
    auto& port = static_cast<TBmcBoardPort&>(*p);
    // No word of eight pins is -1 and no clamped voltage is -99, so the first cycle writes the
    // outputs whatever their value.
    port.LastWord = -1;
    port.LastAnalog = -99;
  }
  SelectCard();
  Reset();
  refresh_.Restart();
}

namespace {

template <class... P>
std::vector<std::unique_ptr<TIOPort>> MakePorts() {
  // The fold over the comma runs left to right, so the ports stand in the order of the template
  // arguments.
  std::vector<std::unique_ptr<TIOPort>> ports;
  (ports.push_back(std::make_unique<P>()), ...);
  return ports;
}

}  // namespace

TBMCMEMADFO::TBMCMEMADFO()
    : TBmcAnalogBoard(TmeMADfo::Create(ControlOwner()), "meM-ADfo",
                      MakePorts<TBMCMEMADFO_Relais, TBMCMEMADFO_Opto, TBMCMEMADFO_AIN, TBMCMEMADFO_AOUT>(), 9) {
  Name = "BMC meM-ADfo";
}

TBMCMEMADDA::TBMCMEMADDA() : TBMCMEMADDA("meM-ADDA") {}

TBMCMEMADDA::TBMCMEMADDA(const char* model)
    : TBmcAnalogBoard(TmeMADDA::Create(ControlOwner()), model,
                      MakePorts<TBMCMEMADDA_AIN, TBMCMEMADDA_AOUT, TBMCMEMADDA_DIN, TBMCMEMADDA_DOUT>(), 5) {
  Name = std::string("BMC\r") + model;
}

// Shares ports and control type with the meM-ADDA; only the model text differs.
TBMC_USB_AD12::TBMC_USB_AD12() : TBMCMEMADDA("USB-AD12") {}

// ---- PC16/PC20 ----

TBMC_PC20Port::TBMC_PC20Port(TPc20Role role, int group) : role_(role), group_(group) {
  switch (role) {
    case TPc20Role::AIn:
      Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
      AddNumberedPins(ByLanguage("Analog In", "Analogue In", "Analogique In"), "An", 1, 16, 0, 10, true);
      SetIsInput(true);
      break;
    case TPc20Role::AOut:
      Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
      AddNumberedPins(ByLanguage("Analog Out", "Analogue Out", "Analogique Out"), "AO", 1, 2, 0, 10, true);
      SetIsInput(false);
      break;
    case TPc20Role::Digital: {
      const int first = group * 8 + 1;
      const std::string word = ByLanguage("Digital ", "Digital ", "Digitale ");
      Name = word + std::to_string(first) + ".." + std::to_string(first + 7);
      AddNumberedPins(word, "D", first, 8, 0, 5.0L, false);
      SetIsInput(true);
      break;
    }
  }
}

void TBMC_PC20Port::MachEsJetzt() {
  if (!Control) return;
  // The wait comes before the control is used and lets circuit steps run, so outputs are sent with
  // the pin values valid after it.
  Delay(0.1);
  switch (role_) {
    case TPc20Role::AIn:
      for (std::size_t n = 0; n < Pins.size(); ++n)
        Pins[n]->SetValue(static_cast<Extended>(Control->ReadAnalog(static_cast<std::int32_t>(n + 1))));
      break;
    case TPc20Role::AOut:
      for (std::size_t n = 0; n < Pins.size(); ++n)
        Control->WriteAnalog(static_cast<std::int32_t>(n + 1), static_cast<double>(Pins[n]->GetValue()));
      break;
    case TPc20Role::Digital:
      for (std::size_t n = 0; n < Pins.size(); ++n) {
        const auto line = static_cast<std::int32_t>(group_ * 8 + 1 + static_cast<int>(n));
        // A read line gives 5 V or 0 V; on the way out 2.5 V itself still counts as 0.
        if (IsInput) Pins[n]->SetValue(Control->GetLine(line) > 0 ? 5.0L : 0.0L);
        else Control->SetLine(line, Pins[n]->GetValue() > 2.5L ? 1 : 0);
      }
      break;
  }
}

// The position is the value of Range, which is stored in the record and passed to
// SetAnalogInRange, so the order must stay: 0 is 10 V, 3 is 1 V.
const std::vector<std::string>& TBMC_PC20::RangeNames() {
  static const std::vector<std::string> names = {"10 V", " 5 V", " 2 V", " 1 V"};
  return names;
}

TBMC_PC20::TBMC_PC20() : control_(TPC20::Create(ControlOwner())) {
  Name = "BMC-PC20";
  GreyInPalette = true;
  BaseAddress = 0;
  // The four digital ports must stay together in line order from index kFirstDigital on: dialog,
  // record and start reach them as kFirstDigital + g.
  Ports.push_back(std::make_unique<TBMC_PC20_AInPort>());
  Ports.push_back(std::make_unique<TBMC_PC20_AOutPort>());
  Ports.push_back(std::make_unique<TBMC_PC20_Digital1bis8>());
  Ports.push_back(std::make_unique<TBMC_PC20_Digital9bis16>());
  Ports.push_back(std::make_unique<TBMC_PC20_Digital17bis24>());
  Ports.push_back(std::make_unique<TBMC_PC20_Digital25bis32>());
  NumOutputs = 2;
  UpdatePorts();
  RebuildPinList();
}

TBMC_PC20::~TBMC_PC20() { PointPortsAt<TBMC_PC20Port>(Ports, nullptr); }

void TBMC_PC20::UpdatePorts() {
  TIOInterface::UpdatePorts();
  PointPortsAt<TBMC_PC20Port>(Ports, control_.get());
}

void TBMC_PC20::MachEsJetzt() {
  // A port's wait runs circuit steps: they must not enter the ports again.
  for (const auto& p : Ports)
    if (p->InDelay) return;
  try {
    TIOInterface::MachEsJetzt();
  } catch (const activex::TActiveXError&) {
    // The board did not answer: this cycle's work ends, the pins stay.
  }
}

void TBMC_PC20::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  DeviceText = std::to_string(BaseAddress);
  for (int g = 0; g < 4; ++g) DlgDirection[g] = Ports[static_cast<std::size_t>(kFirstDigital + g)]->IsInput ? 0 : 1;
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddEdit(Translate("Gerät"), DeviceText, 4, 50);
  sheet.AddCaption(Translate("Spannung"));
  sheet.AddCombo(Translate("Bereich") + " [Jumper]", Range, RangeNames(), 130);
  if (!Running) {
    static const char* const rows[4] = {" [01..08]", " [09..16]", " [17..24]", " [25..32]"};
    const std::vector<std::string> directions = {Translate("Eingang"), Translate("Ausgang")};
    sheet.AddCaption(Translate("Richtung"));
    for (int g = 0; g < 4; ++g) sheet.AddCombo(Translate("Digital") + rows[g], DlgDirection[g], directions, 130);
  }
}

void TBMC_PC20::setKonfigData() {
  TIOInterface::setKonfigData();
  int device = 0;
  // An invalid text keeps the number without a message.
  if (TryStrToInt(DeviceText, device) && device >= 0 && device <= 0xFFFF)
    BaseAddress = static_cast<std::uint16_t>(device);
  // Keeps Range an index into the four names: -1 becomes 0, 7 becomes 3.
  Range = std::clamp(Range, 0, 3);
  if (!Running)
    for (int g = 0; g < 4; ++g) Ports[static_cast<std::size_t>(kFirstDigital + g)]->SetIsInput(DlgDirection[g] == 0);
  UpdatePorts();
  RebuildPinList();
}

// Range and the four directions follow the base class's part; readFromStream must take them in
// this order.
void TBMC_PC20::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Range);
  for (int g = 0; g < 4; ++g) w.WriteBoolean(Ports[static_cast<std::size_t>(kFirstDigital + g)]->IsInput);
}

void TBMC_PC20::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Range = std::clamp(r.ReadInteger(), 0, 3);
  for (int g = 0; g < 4; ++g) Ports[static_cast<std::size_t>(kFirstDigital + g)]->SetIsInput(r.ReadBoolean());
  UpdatePorts();
  RebuildPinList();
}

// Number 0 returns before anything else, the base class's SimStart included. The card is selected
// first because range and directions are meant for it; if one call throws, the settings after it
// are skipped, but the start goes on.
void TBMC_PC20::SimStart() {
  if (BaseAddress == 0) return;
  if (control_) {
    try {
      control_->SetCardId(BaseAddress);
      control_->SetAnalogInRange(Range);
      for (int g = 0; g < 4; ++g)
        control_->SetDirection(g, Ports[static_cast<std::size_t>(kFirstDigital + g)]->IsInput ? 0 : 1);
    } catch (const activex::TActiveXError&) {
      // The cycles fail the same way and end quietly.
    }
  }
  UpdatePorts();
  TIOInterface::SimStart();
}

// The message about the driver does not stop the dialog here, so number, range and directions can
// be set without a control.
int TBMC_PC20::ExecuteKonfigDialog() {
  if (!control_) ShowDriverRequired(Name);
  return TIOInterface::ExecuteKonfigDialog();
}
