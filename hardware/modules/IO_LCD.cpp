/*
 * Text reaches the display through a ring queue of small commands, each changing one control line
 * or the data byte. The control port carries out one command per step, on the registers if an
 * address is set and on its pins in any case. Once the queue is empty the driver takes the screen
 * chosen by the select port and queues only the rows that differ from a shadow copy. The screens'
 * inserts read the analogue pins through raw pointers, which are bound at a start, bound again
 * whenever pins or channels may have changed, and dropped at a stop.
 */
#include "hardware/modules/IO_LCD.h"

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/modules/IO_PortCards.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kHelpLcd = 18835;
// The backlight pin follows the eight value pins of the analogue port, so its index depends on the
// order in which that constructor adds them.
constexpr std::size_t kBacklightPin = 8;
// Masks for the control register at offset 2. The last one is set to turn the light off, not on.
constexpr std::uint8_t kE = 0x01, kRW = 0x02, kRS = 0x04, kBacklightOff = 0x08;

// Only addresses above the printer ports' lowest are registers here.
bool Touches(std::uint16_t base) { return base > 255; }

}  // namespace

// ---- control port ----

TLCDControlPort::TLCDControlPort() {
  // The data pins must stay first, because a data command spreads its byte over the pins from
  // index 0.
  Name = "LCD control";
  ClearPins();
  for (int n = 0; n < 8; ++n) portcards::AddDigitalPin(*this, "LCD data " + std::to_string(n), "D" + std::to_string(n));
  portcards::AddDigitalPin(*this, "LCD register select", "RS");
  portcards::AddDigitalPin(*this, "LCD read/write", "R/W");
  portcards::AddDigitalPin(*this, "LCD enable/clk", "E");
  SetIsInput(true);
}

// The free slot lies count_ places after the head, wrapped at the end of the array. A full queue
// refuses the command and keeps what it holds. The helpers below do not look at the result, so
// what they queue at once has to fit: a row of 16 columns takes 4 commands for its address and 1 +
// 16 * 3 for its text, 53 in all.
bool TLCDControlPort::Enqueue(std::uint8_t kind, std::uint8_t value, int delay) {
  if (count_ == QueueSize) return false;
  queue_[(head_ + count_) % QueueSize] = TOutputCommand{kind, value, delay};
  ++count_;
  return true;
}

// The command is copied out before the head moves on, since its slot may then be filled again.
std::optional<TOutputCommand> TLCDControlPort::NextCommand() {
  if (count_ == 0) return std::nullopt;
  const TOutputCommand c = queue_[head_];
  head_ = (head_ + 1) % QueueSize;
  --count_;
  return c;
}

// Character displays of this kind take the byte over as E falls, so the data has to be queued
// ahead of the pulse.
void TLCDControlPort::PulseEnable() {
  Enqueue(TOutputCommand::E, 1, 1);
  Enqueue(TOutputCommand::E, 0, 1);
}

// The delay belongs to the data command and passes before E rises; the pulse adds its own two
// pauses.
void TLCDControlPort::WriteByte(std::uint8_t value, int delay) {
  Enqueue(TOutputCommand::Data, value, delay);
  PulseEnable();
}

// The top bit marks an address command, so address 0x40 is sent as 0xC0. RS must be low for it,
// and stays low until WriteText raises it.
void TLCDControlPort::SetAddress(std::uint8_t address) {
  Enqueue(TOutputCommand::RS, 0, 0);
  WriteByte(static_cast<std::uint8_t>(address | 0x80), 1);
}

void TLCDControlPort::WriteText(const char* text, std::size_t length) {
  Enqueue(TOutputCommand::RS, 1, 1);
  for (std::size_t i = 0; i < length; ++i) WriteByte(static_cast<std::uint8_t>(text[i]), 0);
}

// R/W goes low first because everything that follows is a write. The sequence takes 2 + 5 * 3 + 4
// * 3 = 29 queue entries.
void TLCDControlPort::InitDisplay() {
  Enqueue(TOutputCommand::RW, 0, 0);
  Enqueue(TOutputCommand::RS, 0, 0);
  // Function set (8 bit, two lines) until the controller surely listens.
  WriteByte(0x3C, 10);
  for (int i = 0; i < 4; ++i) WriteByte(0x3C, 1);
  // Display off, clear, entry mode increment, display on without cursor.
  for (std::uint8_t b : {0x08, 0x01, 0x06, 0x0C}) WriteByte(b, 1);
}

void TLCDControlPort::SimStart() {
  TDInPort::SimStart();
  // Commands left from an earlier run must not come ahead of the initialisation. The shadow rows
  // are emptied along with it, so that every row differs and is written anew to the cleared
  // display.
  ClearQueue();
  InitDisplay();
  for (std::string& row : Shadow.Rows) row.clear();
  LastScreen = nullptr;
}

// The register is read, changed and written back so that the other control bits survive: clearing
// 0x04 in 0x0C leaves 0x08.
void TLCDControlPort::ChangeControlBit(std::uint8_t mask, bool set) {
  const std::uint16_t control = portcards::At(BaseAddress, 2);
  const std::uint8_t c = ReadPortByte(control);
  WritePortByte(control, static_cast<std::uint8_t>(set ? (c | mask) : (c & ~mask)));
}

void TLCDControlPort::MachEsJetzt() {
  if (InDelay) return;
  // The command leaves the queue even when no registers are in use, so the pins show the same
  // sequence without a display attached.
  const std::optional<TOutputCommand> command = NextCommand();
  const bool registers = Touches(BaseAddress);
  // The backlight is refreshed at every step outside a pause, including those that find the queue
  // empty.
  if (registers) ChangeControlBit(kBacklightOff, Backlight == 0);
  if (!command) return;
  const bool high = command->Value != 0;
  switch (command->Kind) {
    case TOutputCommand::E:
      // E and R/W are inverted between the register and the connector, RS is not.
      if (registers) ChangeControlBit(kE, !high);
      if (TPin* p = EPin()) p->SetLogic(high);
      break;
    case TOutputCommand::RS:
      if (registers) ChangeControlBit(kRS, high);
      if (TPin* p = RSPin()) p->SetLogic(high);
      break;
    case TOutputCommand::RW:
      if (registers) ChangeControlBit(kRW, !high);
      if (TPin* p = RWPin()) p->SetLogic(high);
      break;
    default:
      portcards::BitsToPins(*this, 0, command->Value);
      if (registers) WritePortByte(BaseAddress, command->Value);
      break;
  }
  // The pause follows the command and holds back the next one, because a step returns at once
  // while InDelay is set.
  if (command->Delay > 0) Delay(command->Delay);
}

// The shadow records a row as soon as it is queued, not when it has been sent. Emptying the queue
// without clearing the shadow would therefore leave old text on the display that later calls take
// for current.
void TLCDControlPort::ShowScreen(TLCDScreen& screen) {
  LastScreen = &screen;
  screen.BuildRows();
  const int rows = LcdTypeRows(DisplayType);
  const auto columns = static_cast<std::size_t>(LcdTypeColumns(DisplayType));
  for (int i = 1; i <= rows; ++i) {
    // Rendered rows are 50 wide, more than any display's columns.
    const std::string_view text(screen.Rows[static_cast<std::size_t>(i - 1)].data(), columns);
    std::string& shadow = Shadow.Rows[static_cast<std::size_t>(i - 1)];
    // An unchanged row costs no commands, so a steady screen leaves the queue empty.
    if (shadow == text) continue;
    // The top bit of the type is ignored in this comparison.
    if ((DisplayType & 0x7F) == 2) {
      // "8+8": one line of 16 that the controller keeps as two rows of 8.
      SetAddress(RowAddress(i));
      WriteText(text.data(), 8);
      SetAddress(RowAddress(i + 1));
      WriteText(text.data() + 8, 8);
    } else {
      SetAddress(RowAddress(i));
      WriteText(text.data(), text.size());
    }
    shadow.assign(text);
  }
}

// ---- the other ports ----

TLCDSelectScreenPort::TLCDSelectScreenPort() {
  Name = "Screen select";
  ClearPins();
  for (int n = 0; n < 8; ++n)
    portcards::AddDigitalPin(*this, "Screen select " + std::to_string(n), "SC" + std::to_string(n));
  SetIsInput(false);
}

// The eight value pins are the sources for inserts with channels 0 to 7; the backlight pin after
// them cannot be chosen as a channel.
TLCDAnalogPort::TLCDAnalogPort() {
  Name = "Analogue channels";
  ClearPins();
  for (int n = 0; n < 8; ++n) portcards::AddDigitalPin(*this, "Input " + std::to_string(n), "$IN" + std::to_string(n));
  portcards::AddDigitalPin(*this, "Backlight", "BL");
  SetIsInput(false);
}

// ---- driver ----

TLCD::TLCD() {
  GreyInPalette = true;
  Name = "LCD";
  Ports.push_back(std::make_unique<TLCDControlPort>());
  Ports.push_back(std::make_unique<TLCDSelectScreenPort>());
  Ports.push_back(std::make_unique<TLCDAnalogPort>());
  for (std::size_t i = 0; i < Screens.size(); ++i) {
    Screens[i] = std::make_unique<TLCDScreen>();
    // Each screen starts out showing its own number, such as [#5] for screen 5. This needs a new
    // screen to come with at least one insert.
    Screens[i]->Inserts.front()->Text = "[#" + std::to_string(i) + "]";
  }
  // Eight select pins, eight value pins and the backlight pin make 17.
  NumOutputs = 17;
  BaseAddress = 0;
  UpdatePorts();
  RebuildPinList();
  HelpContext = kHelpLcd;
}

TLCD::~TLCD() {
  // The editor hooks are optional, so each is tested before it is called.
  if (Editor.Forget) Editor.Forget(*this);
}

std::string TLCD::BiboName() const { return ByLanguage("LCD-Display", "LCD display", "LCD"); }

// The inserts keep pointers into the pins, valid only as long as those pins exist. Whatever
// replaces pins or changes a channel has to be followed by a new call; a channel outside 0 to 7
// leaves its insert unbound.
void TLCD::BindInserts() {
  TIOPort& values = Analog();
  for (auto& screen : Screens)
    for (auto& insert : screen->Inserts) {
      const int ch = insert->Channel;
      if (ch >= 0 && ch < 8 && static_cast<std::size_t>(ch) < values.Pins.size()) {
        insert->ValueSource = &values.Pins[static_cast<std::size_t>(ch)]->Value;
        insert->TextSource = &values.Pins[static_cast<std::size_t>(ch)]->Text;
      } else {
        insert->Unbind();
      }
    }
}

void TLCD::UnbindInserts() {
  for (auto& screen : Screens)
    for (auto& insert : screen->Inserts) insert->Unbind();
}

void TLCD::MachEsJetzt() {
  for (const auto& p : Ports)
    if (p->InDelay) return;
  TLCDControlPort& control = Control();
  // The light's state is handed over before the base step.
  if (TPin* bl = portcards::PinAt(Analog(), kBacklightPin)) control.Backlight = bl->GetLogic() ? 1 : 0;
  TIOInterface::MachEsJetzt();
  // A new comparison waits until the last one has been sent completely, so changes made meanwhile
  // appear together in the next pass. The mask limits the screen number to 0 to 255.
  if (control.QueueLength() == 0) control.ShowScreen(*Screens[Select().GetPortWord() & 0xFF]);
}

void TLCD::SimStart() {
  BindInserts();
  TTVicInterface::SimStart();
}

// Commands still queued are sent before the base stop, even without ClearOnStop, so no byte is
// left without its E pulse. With it, the initialisation also gives the loop steps in which the
// backlight is switched off.
void TLCD::SimStop() {
  if (Running) {
    TLCDControlPort& control = Control();
    if (ClearOnStop) {
      control.InitDisplay();
      control.Backlight = 0;
    }
    // The circuit steps no more: the pauses between the commands stand for their waits.
    control.Running = false;
    while (control.QueueLength() > 0) {
      // A pause left standing would make the step return without taking a command, and the loop
      // would never end.
      control.InDelay = false;
      Sleep(5);
      control.MachEsJetzt();
    }
  }
  TTVicInterface::SimStop();
  UnbindInserts();
}

// The range of three covers the data register at the base address and the control register at
// offset 2.
int TLCD::RequestPortAccess() { return portcards::GrantRange(BaseAddress, 3); }

// readFromStream takes the fields in this same order, so a change here needs the matching one
// there. Reserved is carried through unchanged.
void TLCD::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Control().DisplayType);
  for (const auto& screen : Screens) screen->WriteInserts(w);
  w.WriteBoolean(ClearOnStop);
  w.WriteInteger(Reserved);
}

void TLCD::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Control().DisplayType = static_cast<std::uint8_t>(r.ReadInteger());
  for (auto& screen : Screens) screen->ReadInserts(r);
  ClearOnStop = r.ReadBoolean();
  Reserved = r.ReadInteger();
  // The pins may be new: a running driver's inserts follow them.
  if (Running) BindInserts();
}

std::unique_ptr<IPropertyDialog> TLCD::CreateKonfigDialog() {
  auto dlg = TTVicInterface::CreateKonfigDialog();
  if (Editor.Load) Editor.Load(*this);
  return dlg;
}

int TLCD::ExecuteKonfigDialog() {
  if (KonfigDlg) KonfigDlg->SetCaption(Name);
  return TTVicInterface::ExecuteKonfigDialog();
}

void TLCD::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // The pin panel is set up in any case; the rows need an open dialog.
  if (!KonfigDlg) return;
  IPropertySink& box = KonfigDlg->Rows();
  box.AddCaption("LPT1=0378 LPT2=0278 LPT3=03BC");
  box.AddEdit(Translate("Adresse") + " [LPT]", AddressText, 4, 50);
  box.AddCaption("LCD");
  if (Editor.Rows) Editor.Rows(*this, box);
}

void TLCD::setKonfigData() {
  TIOInterface::setKonfigData();
  // The text is hexadecimal: 0378 gives 888. An address of 255 or less leaves the registers
  // untouched and only the pins follow the commands.
  BaseAddress = HexToWord(AddressText);
  if (Editor.Take) Editor.Take(*this);
  // The editor may have changed the inserts, so a running driver binds them again.
  if (Running) BindInserts();
  UpdatePorts();
}
