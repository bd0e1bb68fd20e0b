/*
 * Finds FTDI modules by their description, opens the chosen one for the run and drives it by
 * polling: MachEsJetzt does one small step when the driver's interval has elapsed. The base
 * SimStart turns the device number into a list index, opens it through the virtual AcquireHandle
 * and hands the handle to the ports; SimStop gives it back through ReleaseHandle. The relay driver
 * just writes changed bytes, while the other two spread a request and its answer over several
 * calls. Top16 components meet in gBoards, whose Pending entry lets one exchange at a time run on
 * a board.
 */
#include "hardware/boards/IO_FTDI_D2XX.h"

#include <algorithm>
#include <cstdio>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kFTDID2XXMaxDevice = 255;

std::string CountError(d2xx::Status status) {
  static const char* const texts[] = {" - Invalid handle...",
                                      " - Device not found...",
                                      " - Device not opened...",
                                      " - General IO error...",
                                      " - Insufficient resources...",
                                      " - Invalid parameter...",
                                      " - Invalid baud rate...",
                                      " Device not opened for erase...",
                                      " Device not opened for write...",
                                      " - Failed to write...",
                                      " - EEPROM read failed...",
                                      " - EEPROM write failed...",
                                      " - EEPROM erase failed...",
                                      " - EEPROM not present...",
                                      " - EEPROM not programmed...",
                                      " - Invalid arguments...",
                                      " - Other error ..."};
  std::string text = "GetFTDeviceCount";
  // The texts start at status 1, so status 4 picks texts[3], the general IO error; a status
  // outside 1..17 leaves the bare function name.
  if (status >= 1 && status <= 17) text += texts[status - 1];
  return text;
}

// The hex number of text[from .. from + count); false when a character is no hex digit.
bool HexAt(const std::uint8_t* text, int from, int count, std::uint32_t& value) {
  value = 0;
  for (int i = from; i < from + count; ++i) {
    const int c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    // "0A3F" gives 0, 10, 163, 2623. On a bad digit value holds the part read so far, so callers
    // use it after a true result.
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

// One Top16 board per device number: its handle, how many components hold it,
// and the component whose request is outstanding. One entry per board keeps
// the check the same for any number of components.
struct TTop16Board {
  d2xx::Handle Handle = nullptr;
  int Users = 0;
  // Null while the board is free for the next request. The pointer is compared but not followed,
  // and must be cleared before its component goes away.
  const TTop16* Pending = nullptr;
  TAnswerWait Since;
};
std::array<TTop16Board, kFTDID2XXMaxDevice + 1> gBoards;

// The table has 256 entries, 0 to 255; a larger device number shares the last one instead of
// indexing past the end.
TTop16Board& BoardOf(std::uint16_t device) { return gBoards[std::min<std::uint16_t>(device, kFTDID2XXMaxDevice)]; }

}  // namespace

// Clears the bookkeeping and closes no handle.
void ResetTop16Boards() { gBoards.fill(TTop16Board{}); }
int Top16BoardUsers(int device) { return device >= 0 && device <= kFTDID2XXMaxDevice ? gBoards[device].Users : 0; }

const std::vector<std::string>& Top16FunctionNames() {
  static const std::vector<std::string> names{"Digital Input", "Digital Output", "Analog Input", "PWM Output",
                                              "Counter Input"};
  return names;
}

TFTDIPort::TFTDIPort(const std::string& name, bool input) {
  Name = name;
  IsInput = input;
}

// ---- the family's base ----

TFTDIDevice::TFTDIDevice() { Name = "FTDI"; }

bool TFTDIDevice::BindLibrary() { return Bind(FTD2XXBinding(), Name); }

std::vector<d2xx::Dword> TFTDIDevice::OfferedDevices(std::vector<std::string>* shown) {
  const d2xx::TEntries& ft = d2xx::Family();
  std::vector<d2xx::Dword> offered;
  if (shown) *shown = {Translate("Kein")};
  if (!ft.ListDevices.Bound()) return offered;
  d2xx::Status status = d2xx::Ok;
  const d2xx::Dword count = ft.Count(status);
  if (status != d2xx::Ok) {
    MessageDlg(CountError(status), mtError, {mbOK});
    return offered;
  }
  // The count comes from outside (held to d2xx::MaxListed): a list no longer than the dialog allows.
  for (d2xx::Dword i = 0; i < count && offered.size() < kFTDID2XXMaxDevice; ++i) {
    const std::string description = ft.Text(i, d2xx::OpenByDescription);
    if (!FTDIDescription.empty() && description != FTDIDescription) continue;
    // The place in offered and the FTDI index differ when other devices are listed: with a foreign
    // device at index 0 and a match at index 1, offered[0] is 1 and the dialog shows "#2".
    offered.push_back(i);
    if (shown) shown->push_back(description + " #" + std::to_string(i + 1));
  }
  return offered;
}

int TFTDIDevice::FindDevice() {
  if (!BindLibrary() || BaseAddress == 0) return -1;
  const std::vector<d2xx::Dword> offered = OfferedDevices();
  // Device number 0 is the "Kein" row, so number 1 means offered[0]. A number beyond the devices
  // plugged in now gives -1.
  return BaseAddress <= offered.size() ? static_cast<int>(offered[BaseAddress - 1u]) : -1;
}

void TFTDIDevice::getKonfigData() {
  TIOInterface::getKonfigData();
  if (KonfigDlg) KonfigDlg->SetCaption(FTDIDescription);
  BindLibrary();
  SetPinPanelPorts(Ports);
  OfferedDevices(&devices_.Names);
  devices_.AddRow(*this, 220, FTDIDescription + " #");
}

void TFTDIDevice::setKonfigData() {
  devices_.Apply(*this, kFTDID2XXMaxDevice);
  TIOInterface::setKonfigData();
}

void TFTDIDevice::ReadSettings(TIniFile& ini, const std::string& section) {
  TIOInterface::ReadSettings(ini, section);
  // A stored number above the limit is cut to 255, the highest entry of the Top16 board table.
  BaseAddress = std::min<std::uint16_t>(BaseAddress, kFTDID2XXMaxDevice);
  UpdatePorts();
}

void TFTDIDevice::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  BaseAddress = std::min<std::uint16_t>(BaseAddress, kFTDID2XXMaxDevice);
  UpdatePorts();
}

d2xx::Handle TFTDIDevice::AcquireHandle(d2xx::Dword index) {
  const d2xx::TEntries& ft = d2xx::Family();
  const d2xx::Dword location = ft.Location(index);
  d2xx::Handle h = nullptr;
  // With OpenByLocation the library takes the location number itself in the pointer argument,
  // hence the cast; it points to nothing.
  if (ft.OpenEx.Call(~d2xx::Status{0}, reinterpret_cast<void*>(static_cast<std::uintptr_t>(location)),
                     d2xx::OpenByLocation, &h) != d2xx::Ok)
    return nullptr;
  return h;
}

void TFTDIDevice::ReleaseHandle() {
  d2xx::Family().ResetDevice.Call(~d2xx::Status{0}, Handle);
  d2xx::Family().Close.Call(~d2xx::Status{0}, Handle);
}

void TFTDIDevice::SimStart() {
  // Cleared first, so that each early return below leaves the driver without a handle, which the
  // MachEsJetzt methods check before they touch the library.
  Handle = nullptr;
  const int index = FindDevice();
  if (index < 0) return;
  Handle = AcquireHandle(static_cast<d2xx::Dword>(index));
  if (!Handle) return;
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<TFTDIPort*>(p.get())) port->Handle = Handle;
  TIOInterface::SimStart();
}

void TFTDIDevice::SimStop() {
  // The base stops first, while the handle is still open. ReleaseHandle needs Handle, so it is set
  // to null afterwards.
  TIOInterface::SimStop();
  if (Handle) ReleaseHandle();
  Handle = nullptr;
}

// ---- Super-4 ----

TSuper4Rel::TSuper4Rel() {
  Name = "Super-4";
  FTDIDescription = "TCTEC USB RELAY";
  auto port = std::make_unique<TFTDIPort>("Relays", false);
  port->AddNumberedPins("REL ", "REL", 1, 4, 0, 5.0L, false);
  port->SetIsInput(false);
  Ports.push_back(std::move(port));
  RebuildPinList();
}

void TSuper4Rel::SimStart() {
  if (!BindLibrary()) return;
  TFTDIDevice::SimStart();
  if (!Handle) return;
  d2xx::Family().ResetDevice.Call(~d2xx::Status{0}, Handle);
  // The complement never matches a byte whose upper four bits are set: the first cycle writes.
  sent_ = static_cast<std::uint8_t>(~sent_);
  // The first write waits a full 1000 after the reset; MachEsJetzt then drops the interval to 5.
  interval_ = 1000;
  LastIntervalTime = Clock().PerformanceCounter();
}

void TSuper4Rel::MachEsJetzt() {
  if (!Running || !Handle || !IntervalElapsed(interval_)) return;
  interval_ = 5;
  // The relay lines are active low: relays 1 and 3 on give 0x05, sent as 0xFA. The unused upper
  // four bits go out as ones.
  const std::uint8_t byte = static_cast<std::uint8_t>(~(Ports[0]->GetPortWord() & 0x0F));
  if (byte == sent_) return;
  // Mode 1 is the chip's asynchronous bit-bang mode and the mask 0xFF makes all eight lines
  // outputs, so the byte written next appears directly on the pins.
  d2xx::Family().SetBitMode.Call(~d2xx::Status{0}, Handle, 0xFF, 1);
  d2xx::Family().WriteBytes(Handle, &byte, 1);
  sent_ = byte;
}

// ---- Top16 ----

TTop16::TTop16() {
  Name = "Top16";
  FTDIDescription = "TCTEC TOP16DIO";
  RebuildPort();
}

TTop16::~TTop16() {
  // A component removed while running gives its share of the board back.
  if (Handle) ReleaseHandle();
  // ReleaseHandle looks at the entry of the current device number; this pass covers the whole
  // table, so no entry keeps the address of a destroyed component.
  for (TTop16Board& b : gBoards)
    if (b.Pending == this) b.Pending = nullptr;
}

void TTop16::RebuildPort() {
  // Function indexes portNames and Channel becomes part of the pin names and a shift count, so
  // both are brought into range before use.
  Function = std::clamp(Function, 0, FunctionCount - 1);
  Channel = std::clamp(Channel, 1, 8);
  static const char* const portNames[] = {"Digital IN", "Digital OUT", "Analog IN", "PWM OUT", "COUNTER IN"};
  const std::string n = std::to_string(Channel);
  auto port = std::make_unique<TFTDIPort>(portNames[Function], Function == 0);
  auto add = [&](const std::string& name, const std::string& shortName, bool input) {
    port->AddPin(name + n, shortName + n, 0, 5.0L, false).Direction = input ? 0 : 1;
  };
  // The order of the pins matters: Pin(0) carries the value, and Pin(1), present for functions 2
  // and 4, is the gain or the reset that SendRequest, SimStart and MachEsJetzt read.
  switch (Function) {
    case 0: add("DIN", "DI", true); break;
    case 1: add("DOUT", "DO", false); break;
    case 2:
      add("AIN", "AI", true);
      add("Gain Select", "GS", false);
      break;
    case 3: add("PWM", "PW", false); break;
    default:
      add("COUNT", "C", true);
      add("RESET", "|RST", false);
      break;
  }
  FreePorts();
  AdoptPorts(std::move(port));
}

void TTop16::getKonfigData() {
  TFTDIDevice::getKonfigData();
  if (!KonfigDlg) return;
  // The dialog edits copies; Function and Channel change when setKonfigData takes them over.
  dlgFunction_ = Function;
  dlgChannel_ = Channel;
  KonfigDlg->Rows().AddCombo(Translate("Funktion"), dlgFunction_, Top16FunctionNames(), 220);
  KonfigDlg->Rows().AddSpin(Translate("Kanal"), dlgChannel_, 1, 8, 60);
}

void TTop16::setKonfigData() {
  Function = std::clamp(dlgFunction_, 0, FunctionCount - 1);
  Channel = std::clamp(dlgChannel_, 1, 8);
  TFTDIDevice::setKonfigData();
  // The pins depend on both settings, so the port is rebuilt after they have changed.
  RebuildPort();
}

void TTop16::writeToStream(TStream& stream, TWriter& w) {
  TFTDIDevice::writeToStream(stream, w);
  // Channel goes before Function, and readFromStream must read them in the same order.
  w.WriteInteger(Channel);
  w.WriteInteger(Function);
}

void TTop16::readFromStream(TStream& stream, TReader& r) {
  TFTDIDevice::readFromStream(stream, r);
  Channel = std::clamp<int>(r.ReadInteger(), 1, 8);
  Function = std::clamp<int>(r.ReadInteger(), 0, FunctionCount - 1);
  RebuildPort();
}

d2xx::Handle TTop16::AcquireHandle(d2xx::Dword index) {
  TTop16Board& board = BoardOf(BaseAddress);
  // A later component joins the open board: it gets the same handle, and the line settings below
  // are not sent again in the middle of another component's exchange.
  if (board.Users > 0) {
    ++board.Users;
    return board.Handle;
  }
  const d2xx::Handle h = TFTDIDevice::AcquireHandle(index);
  if (!h) return nullptr;
  board = TTop16Board{};
  board.Handle = h;
  board.Users = 1;
  const d2xx::TEntries& ft = d2xx::Family();
  constexpr d2xx::Status fail = ~d2xx::Status{0};
  ft.ResetDevice.Call(fail, h);
  ft.SetFlowControl.Call(fail, h, std::uint16_t{0}, d2xx::Uchar{0}, d2xx::Uchar{0});
  // Eight data bits, one stop bit and no parity in the library's coding; the Purge below with 3
  // empties both the receive and the transmit buffer.
  ft.SetDataCharacteristics.Call(fail, h, d2xx::Uchar{8}, d2xx::Uchar{0}, d2xx::Uchar{0});
  ft.SetTimeouts.Call(fail, h, d2xx::Dword{150}, d2xx::Dword{150});
  ft.SetBaudRate.Call(fail, h, d2xx::Dword{115200});
  ft.Purge.Call(fail, h, d2xx::Dword{3});
  return h;
}

void TTop16::ReleaseHandle() {
  TTop16Board& board = BoardOf(BaseAddress);
  // A request left outstanding would keep the other components of the board waiting for an answer
  // that its sender no longer reads.
  if (board.Pending == this) board.Pending = nullptr;
  // A component counts down only when it holds the handle the board has now, so a stale handle
  // cannot take a share from the others.
  if (board.Users <= 0 || board.Handle != Handle) return;
  // The last component on the board closes it; the others leave it open for it.
  if (--board.Users == 0) {
    TFTDIDevice::ReleaseHandle();
    board = TTop16Board{};
  }
}

void TTop16::SimStart() {
  TTop16Board& board = BoardOf(BaseAddress);
  // Drops a request left from an earlier run, either this component's own or one on a board that
  // nobody holds open.
  if (board.Pending == this || board.Users == 0) board.Pending = nullptr;
  if (!BindLibrary()) return;
  TFTDIDevice::SimStart();
  if (!Handle) return;
  // The complement differs from the last duty, so a duty unchanged since the previous run is
  // written again.
  pwmSent_ = static_cast<std::uint8_t>(~pwmSent_);
  doutSent_ = false;
  resetPending_ = false;
  // Starts from the present level, so a reset pin that is already low does not count as a falling
  // edge. Pin(1) is read for function 4 only, as other functions may lack it.
  resetLevel_ = Function == 4 && Pin(1).GetLogic();
  interval_ = 200;
  LastIntervalTime = Clock().PerformanceCounter();
}

void TTop16::SimStop() { TFTDIDevice::SimStop(); }

void TTop16::MachEsJetzt() {
  if (!Running || !Handle) return;
  // The edge is looked for on every call, before the interval check, so a reset pulse shorter than
  // the interval is kept in resetPending_ until a counter answer arrives.
  if (Function == 4) {
    const bool level = Pin(1).GetLogic();
    if (level != resetLevel_ && !level) resetPending_ = true;
    resetLevel_ = level;
  }
  if (!IntervalElapsed(interval_)) return;
  interval_ = 10;
  TTop16Board& board = BoardOf(BaseAddress);
  // While a request is outstanding its sender reads the answer and the other components skip their
  // turn; a new request goes out at a later interval.
  if (board.Pending) {
    if (board.Pending == this) ReadAnswer();
    return;
  }
  SendRequest();
}

void TTop16::SendRequest() {
  char text[16];
  // A case that has nothing to send leaves n at 0, and the board stays free for another component.
  int n = 0;
  const int mask = 1 << (Channel - 1);
  switch (Function) {
    case 0: n = std::snprintf(text, sizeof text, "#0000"); break;
    case 1: {
      const bool high = Pin(0).GetLogic();
      if (high == doutSent_) break;
      // First the levels, then the mask of the channel concerned: channel 3 has mask 0x04, so high
      // sends "#0404" and low "#0004".
      n = std::snprintf(text, sizeof text, "#%02X%02X", high ? mask : 0, mask);
      doutSent_ = high;
      break;
    }
    case 2: {
      const std::optional<std::int64_t> gain = DeviceInteger(Pin(1).GetValue(), 0, 6);
      if (!gain) break;
      // 90 is the letter Z and the gain counts down from it: gain 2 on channel 3 sends "#X3".
      n = std::snprintf(text, sizeof text, "#%c%d", static_cast<int>(90 - *gain), Channel);
      break;
    }
    case 3: {
      const std::optional<std::int64_t> duty = DeviceInteger(Pin(0).GetValue(), 0, 255);
      if (!duty) break;
      const auto value = static_cast<std::uint8_t>(*duty);
      if (value != pwmSent_) {
        // Duty 200 on channel 2 sends "#P2C8" and keeps 201; the decrement in ReadAnswer brings it
        // to 200. Duty 255 wraps to 0 and back the same way.
        n = std::snprintf(text, sizeof text, "#P%d%02X", Channel, value);
        // One above the value until the board acknowledges it.
        pwmSent_ = static_cast<std::uint8_t>(value + 1);
      } else {
        n = std::snprintf(text, sizeof text, "#P");
      }
      break;
    }
    default: n = std::snprintf(text, sizeof text, "#I%d", Channel); break;
  }
  if (n <= 0) return;
  // The carriage return replaces the terminating zero. The longest command has five characters, so
  // it fits, and the length is passed on explicitly.
  text[n++] = '\r';
  // The board is taken only when bytes were written; after a failed write Pending stays null and
  // the next component can try.
  if (d2xx::Family().WriteBytes(Handle, reinterpret_cast<const std::uint8_t*>(text), static_cast<d2xx::Dword>(n)) > 0) {
    TTop16Board& board = BoardOf(BaseAddress);
    board.Pending = this;
    board.Since.Start();
  }
}

void TTop16::ReadAnswer() {
  TTop16Board& board = BoardOf(BaseAddress);
  const d2xx::Dword want = Function == 3 ? 4 : 6;
  std::uint8_t answer[6] = {};
  d2xx::Dword got = 0;
  const bool ok = d2xx::Family().Read.Call(~d2xx::Status{0}, Handle, answer, want, &got) == d2xx::Ok;
  // For the digital functions a failed read keeps the request outstanding and is tried again; for
  // the others it frees the board at once.
  if (Function <= 1 && !ok) {
    // A read that keeps failing does not hold the board for ever.
    if (board.Since.Expired()) board.Pending = nullptr;
    return;
  }
  board.Pending = nullptr;
  // A read that times out can succeed with fewer bytes than wanted; such a partial answer is
  // dropped.
  if (!ok || got != want) return;
  std::uint32_t value = 0;
  switch (Function) {
    case 0:
    case 1:
      // The digits start behind the leading character. For channel 3 a value of 0x05 is shifted by
      // two, and its lowest bit, 1, is the level.
      if (HexAt(answer, 1, 2, value)) Pin(0).SetLogic((value >> (Channel - 1)) & 1);
      break;
    case 2:
      if (HexAt(answer, 1, 4, value)) Pin(0).SetValue(value);
      break;
    case 3: --pwmSent_; break;
    default:
      if (!HexAt(answer, 1, 4, value)) break;
      total_ += value;
      // The reset comes after the addition, so the counts of this answer are discarded too. An
      // unreadable answer leaves the reset pending for the next one.
      if (resetPending_) {
        total_ = 0;
        resetPending_ = false;
      }
      Pin(0).SetValue(total_);
      break;
  }
}

// ---- ELV CSI 8 ----

TELV_CSI8::TELV_CSI8() {
  Name = "ELV-CSI 8";
  FTDIDescription = "ELV CSI 8";
  GreyInPalette = true;
  auto out = std::make_unique<TFTDIPort>(Translate("Ausgänge"), false);
  out->AddNumberedPins(Translate("Ausgang") + " ", "OUT", 1, 8, 0, 5.0L, false);
  out->SetIsInput(false);
  auto in = std::make_unique<TFTDIPort>(Translate("Eingänge"), true);
  in->AddNumberedPins(Translate("Eingang") + " ", "IN", 1, 8, 0, 5.0L, false);
  in->SetIsInput(true);
  // OutputPhase reads Ports[0] and InputPhase sets Ports[1], so the outputs must be added first.
  Ports.push_back(std::move(out));
  Ports.push_back(std::move(in));
  RebuildPinList();
}

void TELV_CSI8::SimStart() {
  if (!BindLibrary()) return;
  TFTDIDevice::SimStart();
  textLength_ = 0;
  ackAwaited_ = answerAwaited_ = false;
  inputPhase_ = true;
  // No port byte from 0 to 255 equals -1, so the first output phase sends the outputs whatever
  // their levels.
  lastOut_ = -1;
  if (!Handle) return;
  const d2xx::TEntries& ft = d2xx::Family();
  constexpr d2xx::Status fail = ~d2xx::Status{0};
  ft.ResetDevice.Call(fail, Handle);
  ft.SetTimeouts.Call(fail, Handle, d2xx::Dword{100}, d2xx::Dword{100});
  ft.SetBaudRate.Call(fail, Handle, d2xx::Dword{38400});
  ft.SetDataCharacteristics.Call(fail, Handle, d2xx::Uchar{8}, d2xx::Uchar{2}, d2xx::Uchar{1});
  ft.Purge.Call(fail, Handle, d2xx::Dword{2});
  ft.Purge.Call(fail, Handle, d2xx::Dword{1});
}

void TELV_CSI8::Send(std::uint8_t byte) { d2xx::Family().WriteBytes(Handle, &byte, 1); }

void TELV_CSI8::MachEsJetzt() {
  if (!Running || !Handle || !IntervalElapsed(10)) return;
  if (inputPhase_) InputPhase();
  else OutputPhase();
}

void TELV_CSI8::OutputPhase() {
  if (ackAwaited_) {
    std::uint8_t b = 0;
    d2xx::Dword got = 0;
    d2xx::Family().Read.Call(~d2xx::Status{0}, Handle, &b, d2xx::Dword{1}, &got);
    // Bytes other than 0x04 are ignored. When the wait runs out the phase ends as well, so a
    // silent module does not stop the reading of the inputs.
    if (got == 1 && b == 0x04) ackAwaited_ = false;
    else if (wait_.Expired()) ackAwaited_ = false;
  } else {
    const int out = Ports[0]->GetPortWord() & 0xFF;
    if (out != lastOut_) {
      // Each byte in a write of its own, as the module takes them.
      std::array<std::uint8_t, 8> frame{};
      std::size_t n = 0;
      frame[n++] = 0x01;
      frame[n++] = 0x41;
      n = kDle10.Put(frame, n, static_cast<std::uint8_t>(out));
      // 0x40 is 0x01 xor 0x41, so this check value is the xor of everything before it: outputs
      // 0x05 give 0x45. Put returns the new length, as an escaped value can take more room.
      n = kDle10.Put(frame, n, static_cast<std::uint8_t>(out ^ 0x40));
      frame[n++] = 0x04;
      for (std::size_t i = 0; i < n; ++i) Send(frame[i]);
      lastOut_ = out;
      ackAwaited_ = true;
      wait_.Start();
    }
  }
  // Reached at once when the outputs have not changed, so the next turn goes to the inputs.
  if (!ackAwaited_) inputPhase_ = true;
}

void TELV_CSI8::InputPhase() {
  if (answerAwaited_) {
    std::uint8_t b = 0;
    d2xx::Dword got = 0;
    d2xx::Family().Read.Call(~d2xx::Status{0}, Handle, &b, d2xx::Dword{1}, &got);
    if (got == 1) {
      // Bytes beyond the 16 of the buffer are dropped, but the end byte 0x04 is still recognised
      // and finishes the answer.
      if (textLength_ < text_.size()) text_[textLength_++] = b;
      if (b == 0x04) {
        std::size_t i = 0;
        const std::uint8_t in = kDle10.Take(text_.data(), textLength_, i);
        Ports[1]->SetPortWord(in);
        textLength_ = 0;
        answerAwaited_ = false;
      }
    } else if (wait_.Expired()) {
      // The answer is lost: its partial text goes with it.
      textLength_ = 0;
      answerAwaited_ = false;
    }
  } else {
    // Built like the output frame: 0x45 is 0x01 xor 0x44. The wait starts once here and not again
    // with each byte of the answer.
    for (std::uint8_t b : {0x01, 0x44, 0x45, 0x04}) Send(b);
    answerAwaited_ = true;
    wait_.Start();
  }
  if (!answerAwaited_) inputPhase_ = false;
}
