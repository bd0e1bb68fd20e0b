/*
 * Turns pin values of the circuit into packed MIDI short messages and received messages back into
 * pin values. A send port asks its Due on every step whether a message is ready, which a change of
 * the watched value or a falling clock pin decides, and hands it to the MIDI backend. In the other
 * direction ReceiveMessage filters a message and queues it, and the port's own step later takes it
 * out, sets the data pins and pulls the clock pin low as a strobe. The queue indexes, the filter
 * values and the selected system message are atomics, so reception can run beside the circuit's
 * steps. The two factories at the end pick the port class by message type.
 */
#include "hardware/framework/MIDI_Ports.h"

#include <string>

#include "platform/Midi.h"
#include "platform/Numeric.h"

namespace {

// A pin value as a data field of 0..high: every value has one, NaN and -Inf the
// field's 0, +Inf its top, so a message always goes out.
int Clamp(Extended x, int high) { return static_cast<int>(ClampedDeviceInteger(x, 0, high).value_or(0)); }

// Port names of the "others" kinds by message number, send and receive.
struct TOthersName {
  // The low four bits of the status byte: 10 stands for the status 0xFA.
  int Number;
  const char* Send;
  const char* Receive;
};
constexpr TOthersName kOthers[] = {
    {2, "Send Song Position", "Receive Song Position"},
    {3, "Send Song Select", "Receive Song Select"},
    {6, "Send Tune Request", "Receive Tune Request"},
    {8, "Send Timing Clock", "Receive Timing Clock"},
    {10, "Send Start", "Receive Start"},
    {11, "Send Continue", "Receive Continue"},
    {12, "Send Stop", "Receive Stop"},
    {14, "Send Active Sensing", "Receive Active Sensing"},
    {15, "Send System Reset", "Receive System Reset"},
};

// Gives nullptr for a number without an entry, such as 4 or 9; both SetType methods then fall back
// to 10, Start.
const TOthersName* OthersName(int number) {
  for (const auto& n : kOthers)
    if (n.Number == number) return &n;
  return nullptr;
}

// The message number of each type from 6 on ("Tune Request" .. "Song Position").
constexpr int kOthersOfType[] = {6, 8, 10, 11, 12, 14, 15, 3, 2};

// A packed message holds the status in bits 0-7, the first data byte from bit 8 and the second
// from bit 16. 0x643C93 gives status 0x93, data 60 and data 100.
std::uint8_t Status(std::uint32_t m) { return static_cast<std::uint8_t>(m & 0xFF); }
// The mask keeps seven bits, so a stray top bit in a data byte cannot push a value above 127.
int Data1(std::uint32_t m) { return static_cast<int>((m >> 8) & 0x7F); }
int Data2(std::uint32_t m) { return static_cast<int>((m >> 16) & 0x7F); }

}  // namespace

std::uint32_t PackShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  return midi::Pack(status, data1, data2);
}
// Staying within 127 keeps the top bit clear, which in MIDI marks a status byte.
std::uint8_t ClampData7(Extended x) { return static_cast<std::uint8_t>(Clamp(x, 127)); }
// The result fits the low four bits, so OR-ing it into a status byte cannot alter the message kind
// above them; a pin at 20 gives channel 15.
std::uint8_t ClampChannel(Extended x) { return static_cast<std::uint8_t>(Clamp(x, 15)); }
std::uint16_t Split14Bit(Extended x) {
  const int v = Clamp(x, 16383);
  // The low seven bits go into the low byte and the high seven into the high byte, ready to be
  // sent as data 1 and data 2. 10000 = 78 * 128 + 16 becomes 0x4E10.
  return static_cast<std::uint16_t>((v & 0x7F) | ((v >> 7) << 8));
}

// ---- queue ----

bool TMidiQueue::Push(std::uint32_t message) {
  // Only the pushing side writes head_ and only the popping side writes tail_, so each may read
  // its own index relaxed. This holds for one pushing and one popping thread, not for more.
  const std::size_t h = head_.load(std::memory_order_relaxed);
  const std::size_t next = (h + 1) % ring_.size();
  // One slot stays free, because head equal to tail already means empty. A full ring refuses the
  // new message and keeps the older ones.
  if (next == tail_.load(std::memory_order_acquire)) return false;
  ring_[h] = message;
  // Released only after the slot is written: a reader that sees the new head also sees the
  // message.
  head_.store(next, std::memory_order_release);
  return true;
}

bool TMidiQueue::Pop(std::uint32_t& message) {
  const std::size_t t = tail_.load(std::memory_order_relaxed);
  // On an empty queue `message` is left untouched.
  if (t == head_.load(std::memory_order_acquire)) return false;
  message = ring_[t];
  // The slot is given back only after it has been copied out; moved earlier, a push could
  // overwrite it during the read.
  tail_.store((t + 1) % ring_.size(), std::memory_order_release);
  return true;
}

std::size_t TMidiQueue::Size() const {
  const std::size_t h = head_.load(std::memory_order_acquire);
  const std::size_t t = tail_.load(std::memory_order_acquire);
  // Adding the ring size first keeps the unsigned difference from wrapping: with 8 slots, head 1
  // and tail 6 this gives 3. While the other side is running the result is only an estimate, as
  // the two indexes are loaded one after the other.
  return (h + ring_.size() - t) % ring_.size();
}

// ---- base ----

TMidiPort::TMidiPort() { Name = "MIDI"; }

// The derived ports add this pin after their data pins; TMidiSendValuePort finds its value pin by
// counting back from the end and relies on that.
void TMidiPort::AddClockPin() { AddPin("Clock", "|CLK", 0, 5.0L, false); }

void TMidiPort::SimStart() {
  TIOPort::SimStart();
  // High at each start: a clock held low from the first cycle counts as falling.
  previousClock_ = true;
  // Lets a receive port act on its first step instead of sitting out the rest of an earlier strobe
  // phase.
  countdown_ = 0;
}

void TMidiPort::MachEsJetzt() {
  // Cleared on each step, so an edge counts for one step only: clock levels 5, 0, 0 give false,
  // true, false.
  falling_ = false;
  if (Pins.empty() || IsInput) return;
  const bool level = Clock().GetValue() > 2.5L;
  if (level != previousClock_) {
    previousClock_ = level;
    falling_ = !level;
  }
}

// ---- send ----

TMidiSendPort::TMidiSendPort() { SetIsInput(false); }

// The base step must come first, since it works out falling_, which Due reads.
void TMidiSendPort::MachEsJetzt() {
  TMidiPort::MachEsJetzt();
  std::uint32_t message = 0;
  if (Due(message)) Send(message);
}

void TMidiSendPort::Send(std::uint32_t message) {
  // Without a handle the message is dropped, but Due has already noted the value as sent.
  if (Handle) MidiBackend().Send(Handle, message);
}

int TMidiSendPort::Value(std::size_t pin) const { return ClampData7(Pins[pin]->GetValue()); }
int TMidiSendPort::Channel(std::size_t pin) const { return ClampChannel(Pins[pin]->GetValue()); }

TMidiSendNotePort::TMidiSendNotePort() {
  Name = "Send Note ON/OFF";
  AddPin("ON/OFF", "ON", 0, 5.0L, false);
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Note", "NOTE", 0, 127, false);
  AddPin("Velocity", "VEL", 0, 127, false);
  AddClockPin();
  SetIsInput(false);
}

bool TMidiSendNotePort::Due(std::uint32_t& message) {
  const int on = Pins[0]->GetValue() > 2.5L ? 1 : 0;
  // Only a change of the ON/OFF pin or a falling clock sends; a new note or velocity alone waits
  // for one of them.
  if (on == last_ && !falling_) return false;
  last_ = on;
  // With channel 3, on gives status 0x93 and off gives 0x83; the note-off carries the velocity
  // pin's value too.
  message = PackShortMessage(static_cast<std::uint8_t>((on ? 0x90 : 0x80) | Channel(1)),
                             static_cast<std::uint8_t>(Value(2)), static_cast<std::uint8_t>(Value(3)));
  return true;
}

TMidiSendValuePort::TMidiSendValuePort(std::uint8_t kind, const char* name,
                                       std::vector<std::pair<const char*, const char*>> pins)
    : kind_(kind) {
  Name = name;
  AddPin("Channel", "CHN", 0, 15, false);
  for (const auto& [n, s] : pins) AddPin(n, s, 0, 127, false);
  AddClockPin();
  SetIsInput(false);
}

bool TMidiSendValuePort::Due(std::uint32_t& message) {
  // The last data pin is the value watched; a port with two data pins sends the first along.
  const std::size_t valuePin = Pins.size() - 2;
  // Pins are channel, one or two data pins, clock. Four pins put the watched value at index 2,
  // three pins at index 1.
  const int value = Value(valuePin);
  if (value == last_ && !falling_) return false;
  last_ = value;
  // With two data pins, the one at index 1 (note or control number) goes first and the value
  // second; with one, the value itself is data 1 and data 2 stays 0. A change of the first pin
  // alone sends nothing.
  const std::uint8_t data1 = static_cast<std::uint8_t>(valuePin == 2 ? Value(1) : value);
  const std::uint8_t data2 = static_cast<std::uint8_t>(valuePin == 2 ? value : 0);
  message = PackShortMessage(static_cast<std::uint8_t>(kind_ | Channel(0)), data1, data2);
  return true;
}

TMidiSendPolyAftertouchPort::TMidiSendPolyAftertouchPort()
    : TMidiSendValuePort(0xA0, "Send Poly Aftertouch", {{"Note", "NOTE"}, {"Polyphonic Aftertouch", "PAT"}}) {}
TMidiSendControlChangePort::TMidiSendControlChangePort()
    : TMidiSendValuePort(0xB0, "Send Control Change", {{"Control", "CTL"}, {"Value", "VAL"}}) {}
TMidiSendPrgChangePort::TMidiSendPrgChangePort()
    : TMidiSendValuePort(0xC0, "Send Program Change", {{"Program", "PRG"}}) {}
TMidiSendChannelAftertouchPort::TMidiSendChannelAftertouchPort()
    : TMidiSendValuePort(0xD0, "Send Channel Aftertouch", {{"Channel Aftertouch", "CAT"}}) {}

TMidiSendPitchwheelPort::TMidiSendPitchwheelPort() {
  Name = "Send Pitchwheel";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Pitchwheel", "PTCH", 0, 16383, false);
  AddClockPin();
  SetIsInput(false);
}

bool TMidiSendPitchwheelPort::Due(std::uint32_t& message) {
  const std::uint16_t v = Split14Bit(Pins[1]->GetValue());
  // Compared after clamping and splitting, so pin movements that give the same 14-bit value send
  // nothing.
  if (v == last_ && !falling_) return false;
  last_ = v;
  message = PackShortMessage(static_cast<std::uint8_t>(0xE0 | Channel(0)), static_cast<std::uint8_t>(v & 0xFF),
                             static_cast<std::uint8_t>(v >> 8));
  return true;
}

TMidiSendOthersPort::TMidiSendOthersPort(int number) { SetType(number); }

// Rebuilds the pin list from scratch, since only Song Position and Song Select have a data pin in
// front of the clock.
void TMidiSendOthersPort::SetType(int number) {
  const TOthersName* n = OthersName(number);
  if (!n) n = OthersName(10);
  number_ = n->Number;
  Name = n->Send;
  Pins.clear();
  if (number_ == 2) AddPin("Position", "POS", 0, 16383, false);
  if (number_ == 3) AddPin("Song", "SONG", 0, 127, false);
  AddClockPin();
  SetIsInput(false);
}

bool TMidiSendOthersPort::Due(std::uint32_t& message) {
  // These messages go out on the clock alone; a changed position or song number does not send by
  // itself.
  if (!falling_) return false;
  std::uint8_t d1 = 0, d2 = 0;
  if (number_ == 2) {
    const std::uint16_t v = Split14Bit(Pins[0]->GetValue());
    d1 = static_cast<std::uint8_t>(v & 0xFF);
    d2 = static_cast<std::uint8_t>(v >> 8);
  } else if (number_ == 3) {
    d1 = ClampData7(Pins[0]->GetValue());
  }
  message = PackShortMessage(static_cast<std::uint8_t>(0xF0 | number_), d1, d2);
  return true;
}

// ---- receive ----

TMidiReceivePort::TMidiReceivePort(const char* name, unsigned kinds, int channelPin, int dataPin)
    : kinds_(kinds), channelPin_(channelPin), dataPin_(dataPin) {
  Name = name;
}

// An index the port does not have is ignored.
void TMidiReceivePort::SetPin(int i, Extended value) {
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->SetValue(value);
}

// The flag alone is not enough for the receiving side: TakeFilters has to copy it, with the pin's
// value, into the atomics that ReceiveMessage reads.
void TMidiReceivePort::SetChannelFilter(bool on) {
  ChannelFilter = on;
  // A filter value comes in from the circuit; a received value goes out to it.
  if (channelPin_ >= 0 && ValidPin(channelPin_)) Pins[static_cast<std::size_t>(channelPin_)]->Direction = on ? 1 : 0;
  TakeFilters();
}

void TMidiReceivePort::SetDataFilter(bool on) {
  DataFilter = on;
  if (dataPin_ >= 0 && ValidPin(dataPin_)) Pins[static_cast<std::size_t>(dataPin_)]->Direction = on ? 1 : 0;
  TakeFilters();
}

// ReceiveMessage never touches the pins; it sees only these copies. A filter without a valid pin
// counts as off.
void TMidiReceivePort::TakeFilters() {
  const bool channel = ChannelFilter && channelPin_ >= 0 && ValidPin(channelPin_);
  const bool data = DataFilter && dataPin_ >= 0 && ValidPin(dataPin_);
  if (channel) channelFilterValue_.store(ClampChannel(Pins[static_cast<std::size_t>(channelPin_)]->GetValue()));
  if (data) dataFilterValue_.store(ClampData7(Pins[static_cast<std::size_t>(dataPin_)]->GetValue()));
  // Switched on after the values are stored, so that a message arriving in between is not compared
  // with a value from before the filter was set.
  channelFilterOn_.store(channel);
  dataFilterOn_.store(data);
}

void TMidiReceivePort::SimStart() {
  TMidiPort::SimStart();
  TakeFilters();
  // Drained after the new filters are in force, so messages queued under the earlier ones are not
  // shown in this run.
  Queue.Drain();
}

// The status's high four bits select a bit of kinds_: 0x93 tests bit 9, which the note port sets
// along with bit 8.
bool TMidiReceivePort::Accepts(std::uint32_t message) const { return (kinds_ >> (Status(message) >> 4)) & 1u; }

// Filtering happens before queuing, so unwanted messages take no room in the ring.
void TMidiReceivePort::ReceiveMessage(std::uint32_t message) {
  if (!Accepts(message)) return;
  if (channelFilterOn_.load() && (Status(message) & 0x0F) != channelFilterValue_.load()) return;
  if (dataFilterOn_.load() && Data1(message) != dataFilterValue_.load()) return;
  Queue.Push(message);
}

void TMidiReceivePort::MachEsJetzt() {
  TMidiPort::MachEsJetzt();
  // Taken again at every step, so a filter value changed by the circuit applies to messages
  // received from then on.
  TakeFilters();
  if (Pins.empty()) return;
  TPin& strobe = Clock();
  // Each clock phase lasts six steps: the one that sets it and five counted down here. A message
  // shown at step n has its clock raised at step n + 6, and the next can appear at n + 12 at the
  // earliest; others wait in the queue.
  if (countdown_ > 0) {
    --countdown_;
    return;
  }
  std::uint32_t message = 0;
  if (!strobe.GetLogic()) {
    strobe.SetLogic(true);
    countdown_ = 5;
  } else if (Queue.Pop(message)) {
    ShowMessage(message);
    // Pulled low only after the data pins are set, so a circuit reacting to the falling edge reads
    // the new values.
    strobe.SetLogic(false);
    countdown_ = 5;
  }
}

void TMidiReceivePort::ShowChannelAndData(std::uint32_t message) {
  // A filtered pin is an input that holds the wanted value; writing the received one would
  // overwrite it.
  if (!ChannelFilter) SetPin(channelPin_, Status(message) & 0x0F);
  if (dataPin_ >= 0 && !DataFilter) SetPin(dataPin_, Data1(message));
}

namespace {
constexpr unsigned Kind(unsigned nibble) { return 1u << nibble; }

// The order of `pins` must match the channel and data indexes given to the base constructor and
// the fixed indexes in each ShowMessage. An empty list leaves just the clock.
void AddReceivePins(TIOPort& port, std::initializer_list<std::pair<const char*, const char*>> pins, Extended high) {
  for (const auto& [n, s] : pins) port.AddPin(n, s, 0, high, false);
  port.AddPin("Clock", "|CLK", 0, 5.0L, false);
  port.SetIsInput(true);
}
}  // namespace

TMidiReceiveNotePort::TMidiReceiveNotePort() : TMidiReceivePort("Receive Note ON/OFF", Kind(8) | Kind(9), 1, 2) {
  AddReceivePins(*this, {{"ON/OFF", "ON"}, {"Channel", "CHN"}, {"Note", "NOTE"}, {"Velocity", "VEL"}}, 127);
}
// A note-on with velocity 0 is shown as off, as MIDI defines it; 0x90 with velocity 100 sets the
// ON pin to 5.
void TMidiReceiveNotePort::ShowMessage(std::uint32_t m) {
  ShowChannelAndData(m);
  SetPin(3, Data2(m));
  // A note-off with a velocity is still off.
  SetPin(0, (Status(m) >> 4) == 9 && Data2(m) > 0 ? 5.0L : 0.0L);
}

TMidiReceivePolyAftertouchPort::TMidiReceivePolyAftertouchPort()
    : TMidiReceivePort("Receive Poly Aftertouch", Kind(0xA), 0, 1) {
  AddReceivePins(*this, {{"Channel", "CHN"}, {"Note", "NOTE"}, {"PolyAftertouch", "PAT"}}, 127);
}
void TMidiReceivePolyAftertouchPort::ShowMessage(std::uint32_t m) {
  ShowChannelAndData(m);
  SetPin(2, Data2(m));
}

TMidiReceiveControlChangePort::TMidiReceiveControlChangePort()
    : TMidiReceivePort("Receive Control Change", Kind(0xB), 0, 1) {
  AddReceivePins(*this, {{"Channel", "CHN"}, {"Control", "CTL"}, {"Value", "VAL"}}, 127);
}
void TMidiReceiveControlChangePort::ShowMessage(std::uint32_t m) {
  ShowChannelAndData(m);
  SetPin(2, Data2(m));
}

TMidiReceivePrgChangePort::TMidiReceivePrgChangePort() : TMidiReceivePort("Receive Program Change", Kind(0xC), 0, 1) {
  AddReceivePins(*this, {{"Channel", "CHN"}, {"Program", "PRG"}}, 127);
}
void TMidiReceivePrgChangePort::ShowMessage(std::uint32_t m) { ShowChannelAndData(m); }

TMidiReceiveChannelAftertouchPort::TMidiReceiveChannelAftertouchPort()
    : TMidiReceivePort("Receive Channel Aftertouch", Kind(0xD), 0, -1) {
  AddReceivePins(*this, {{"Channel", "CHN"}, {"Channel Aftertouch", "CAT"}}, 127);
}
void TMidiReceiveChannelAftertouchPort::ShowMessage(std::uint32_t m) {
  ShowChannelAndData(m);
  SetPin(1, Data1(m));
}

TMidiReceivePitchwheelPort::TMidiReceivePitchwheelPort() : TMidiReceivePort("Receive Pitchwheel", Kind(0xE), 0, -1) {
  AddReceivePins(*this, {{"Channel", "CHN"}, {"Pitchwheel", "PTCH"}}, 16383);
}
void TMidiReceivePitchwheelPort::ShowMessage(std::uint32_t m) {
  ShowChannelAndData(m);
  // Reverses Split14Bit: data 2 = 78 and data 1 = 16 give 10000.
  SetPin(1, Data2(m) * 128 + Data1(m));
}

// Both indexes are -1 because the low four bits here name the message, not a channel, so neither
// filter can take effect.
TMidiReceiveOthersPort::TMidiReceiveOthersPort(int number) : TMidiReceivePort("", Kind(0xF), -1, -1) { SetType(number); }

void TMidiReceiveOthersPort::SetType(int number) {
  const TOthersName* n = OthersName(number);
  if (!n) n = OthersName(10);
  number_.store(n->Number);
  Name = n->Receive;
  Pins.clear();
  if (n->Number == 2) AddReceivePins(*this, {{"Song Position", "POS"}}, 16383);
  else if (n->Number == 3) AddReceivePins(*this, {{"Song", "SONG"}}, 127);
  else AddReceivePins(*this, {}, 0);
}

// Compares the full status byte instead of the kind bits, since all these messages share the high
// four bits 0xF.
bool TMidiReceiveOthersPort::Accepts(std::uint32_t m) const { return Status(m) == (0xF0 | number_.load()); }

void TMidiReceiveOthersPort::ShowMessage(std::uint32_t m) {
  if (number_.load() == 2) SetPin(0, Data2(m) * 128 + Data1(m));
  if (number_.load() == 3) SetPin(0, Data1(m));
}

// ---- by type ----

std::unique_ptr<TMidiPort> CreateMidiSendPort(int type) {
  switch (type) {
    case 1: return std::make_unique<TMidiSendPolyAftertouchPort>();
    case 2: return std::make_unique<TMidiSendControlChangePort>();
    case 3: return std::make_unique<TMidiSendPrgChangePort>();
    case 4: return std::make_unique<TMidiSendChannelAftertouchPort>();
    case 5: return std::make_unique<TMidiSendPitchwheelPort>();
    default:
      // Types 6 to 14 index the table from 0: type 6 gives message 6, Tune Request, and type 14
      // gives message 2, Song Position. Type 0 and numbers outside the range become a note port.
      if (type >= 6 && type <= 14) return std::make_unique<TMidiSendOthersPort>(kOthersOfType[type - 6]);
      return std::make_unique<TMidiSendNotePort>();
  }
}

std::unique_ptr<TMidiPort> CreateMidiReceivePort(int type) {
  switch (type) {
    case 1: return std::make_unique<TMidiReceivePolyAftertouchPort>();
    case 2: return std::make_unique<TMidiReceiveControlChangePort>();
    case 3: return std::make_unique<TMidiReceivePrgChangePort>();
    case 4: return std::make_unique<TMidiReceiveChannelAftertouchPort>();
    case 5: return std::make_unique<TMidiReceivePitchwheelPort>();
    default:
      // Uses the same table as the send side, so a type number means the same message in both
      // directions.
      if (type >= 6 && type <= 14) return std::make_unique<TMidiReceiveOthersPort>(kOthersOfType[type - 6]);
      return std::make_unique<TMidiReceiveNotePort>();
  }
}

const std::vector<std::string>& MidiMessageTypeNames() {
  // The position in this list is the type number both factories take, so its order must stay in
  // step with their cases and with kOthersOfType.
  static const std::vector<std::string> names = {
      "Note On/Off", "Poly Aftertouch", "Control Change", "Program Change", "Channel Aftertouch",
      "Pitchwheel",  "Tune Request",    "Timing Clock",   "Start",          "Continue",
      "Stop",        "Active Sensing",  "System Reset",   "Song Select",    "Song Position"};
  return names;
}
