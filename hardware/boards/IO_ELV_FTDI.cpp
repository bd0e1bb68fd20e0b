/*
 * Drives three kinds of device behind FTDI chips through the D2XX library: digital inputs and
 * outputs, an eight-channel voltage input and an eight-channel voltage output. Messages are framed
 * by STX and ETX. A cycle does one small step, such as a request, a read or one channel, and
 * members keep the place between cycles, so an answer may arrive over several of them. The digital
 * interface is found again by its stored serial number; the two converters share a base class that
 * opens the device by its position among those with the same description.
 */
#include "hardware/boards/IO_ELV_FTDI.h"

#include <algorithm>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_ELV_UAD8.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr std::uint16_t kMaxDevice = 255;
constexpr d2xx::Status kFail = ~d2xx::Status{0};
constexpr std::uint8_t STX = 0x02, ETX = 0x03;
constexpr const char* kUIO88Description = "ELV USB-I/O-Interface";

}  // namespace

// ---- UIO88 ----

TUIO88::TUIO88() {
  Name = "ELV-UIO88";
  auto out = std::make_unique<TIOPort>();
  out->Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  out->AddNumberedPins(ByLanguage("Ausgang ", "Output ", "Sortie "), "DI", 0, 8, 0, 5.0L, false);
  out->SetIsInput(false);
  auto in = std::make_unique<TIOPort>();
  in->Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  in->AddNumberedPins(ByLanguage("Eingang ", "Input ", "Entrée "), "DI", 0, 8, 0, 5.0L, false);
  in->SetIsInput(true);
  // The order is fixed: OutputStep() works on Ports[0] and InputStep() on Ports[1].
  Ports.push_back(std::move(out));
  Ports.push_back(std::move(in));
  RebuildPinList();
}

void TUIO88::SearchDevices() {
  if (!UIO88Binding().Module()) LoadUIO88Library();
  const d2xx::TEntries& ft = d2xx::UIO88();
  // Mask 3 clears both the receive and the transmit buffer, and only when a module is open.
  if (handle_) ft.Purge.Call(kFail, handle_, d2xx::Dword{3});
  serials_.clear();
  d2xx::Status status = d2xx::Ok;
  const d2xx::Dword count = ft.Count(status);
  // The list was emptied before, so after a failed count no serials from an earlier search remain.
  if (status != d2xx::Ok) return;
  for (d2xx::Dword i = 0; i < count && serials_.size() < kMaxDevice; ++i)
    if (ft.Text(i, d2xx::OpenByDescription) == kUIO88Description)
      serials_.push_back(ft.Text(i, d2xx::OpenBySerialNumber));
}

void TUIO88::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  devices_.StartList();
  SearchDevices();
  for (std::size_t n = 1; n <= serials_.size(); ++n) devices_.Names.push_back("ELV - UIO88 #" + std::to_string(n));
  devices_.AddRow(*this, 130, "ELV - UIO88 #");
}

void TUIO88::setKonfigData() {
  // Searched again first, because BaseAddress is used below as a position in serials_: address 2
  // takes serials_[1], and 0 takes none.
  SearchDevices();
  // The serial follows the user's pick; an unchanged row keeps the one stored.
  const bool picked = devices_.Apply(*this, kMaxDevice);
  if ((picked || PreferredSerialNo.empty()) && BaseAddress >= 1 && BaseAddress <= serials_.size())
    PreferredSerialNo = serials_[BaseAddress - 1u];
  TIOInterface::setKonfigData();
}

void TUIO88::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // Written after the base class data; readFromStream() must read in the same order or everything
  // after it in the stream shifts.
  w.WriteString(PreferredSerialNo);
}

void TUIO88::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // A stored number above 255 is brought into range before the ports are updated with it.
  BaseAddress = std::min(BaseAddress, kMaxDevice);
  UpdatePorts();
  PreferredSerialNo = r.ReadString();
}

void TUIO88::WriteSettings(TIniFile& ini, const std::string& section) {
  WriteDeviceSettings(*this, ini, section);
  // The key's spelling is part of the saved settings: ReadSettings() looks for exactly this text,
  // and changing it would lose serials already stored.
  ini.WriteString(section, "Prefered_SerialNo", PreferredSerialNo);
}

void TUIO88::ReadSettings(TIniFile& ini, const std::string& section) {
  BaseAddress = ReadDeviceSetting(ini, section, kMaxDevice);
  PreferredSerialNo = ini.ReadString(section, "Prefered_SerialNo", "");
  UpdatePorts();
}

bool TUIO88::Open() {
  d2xx::Handle h = nullptr;
  // Opening by serial number finds the same module even when the library lists the devices in
  // another order. The const_cast is there because OpenEx takes a non-const pointer.
  const bool ok = d2xx::UIO88().OpenEx.Call(kFail, const_cast<char*>(PreferredSerialNo.c_str()),
                                            d2xx::OpenBySerialNumber, &h) == d2xx::Ok;
  handle_ = ok ? h : nullptr;
  return ok;
}

void TUIO88::SimStart() {
  if (!UIO88Binding().Module()) LoadUIO88Library();
  SearchDevices();
  handle_ = nullptr;
  // If the stored serial does not open, the module at position BaseAddress is taken instead and
  // its serial replaces the stored one, so later starts go straight to it.
  if (!Open() && BaseAddress >= 1 && BaseAddress <= serials_.size()) {
    PreferredSerialNo = serials_[BaseAddress - 1u];
    Open();
  }
  // A module that did not open is driven all the same: each call fails in the library.
  const d2xx::TEntries& ft = d2xx::UIO88();
  ft.SetBaudRate.Call(kFail, handle_, d2xx::Dword{9600});
  // D2XX codes: 8 data bits, 0 for one stop bit, 2 for even parity.
  ft.SetDataCharacteristics.Call(kFail, handle_, d2xx::Uchar{8}, d2xx::Uchar{0}, d2xx::Uchar{2});
  ft.SetFlowControl.Call(kFail, handle_, std::uint16_t{0}, d2xx::Uchar{0x11}, d2xx::Uchar{0x13});
  ft.SetChars.Call(kFail, handle_, d2xx::Uchar{0}, d2xx::Uchar{0}, d2xx::Uchar{0}, d2xx::Uchar{0});
  // A read waits at most 1 ms, so InputStep() hardly holds up the cycle when no byte has come.
  ft.SetTimeouts.Call(kFail, handle_, d2xx::Dword{1}, d2xx::Dword{0});
  inputNext_ = false;
  // No masked output value is -1, so the first output step always sends, even for 0.
  lastOut_ = -1;
  pending_ = false;
  textLength_ = 0;
  TIOInterface::SimStart();
}

void TUIO88::SimStop() {
  TIOInterface::SimStop();
  d2xx::UIO88().Close.Call(kFail, handle_);
  handle_ = nullptr;
}

// A Delay in a step may let other work run, including another call of MachEsJetzt(); this turns
// such calls away, so two frames cannot mix on the line.
bool TUIO88::Busy() const {
  return InDelay || std::any_of(Ports.begin(), Ports.end(), [](const auto& p) { return p->InDelay; });
}

void TUIO88::MachEsJetzt() {
  if (BaseAddress == 0 || Busy() || !Running) return;
  if (inputNext_) InputStep();
  else OutputStep();
  // Steps alternate whether or not an answer is complete, so outputs are still served while input
  // bytes are awaited.
  inputNext_ = !inputNext_;
}

void TUIO88::OutputStep() {
  const int out = Ports[0]->GetPortWord() & 0xFF;
  if (out != lastOut_) {
    std::array<std::uint8_t, 6> frame{};
    std::size_t n = 0;
    frame[n++] = STX;
    frame[n++] = 'o';
    // Output values 2 and 3 equal STX and ETX, so the value goes through the stuffing while the
    // frame bytes are written raw. Put returns the next free position, which may be more than one
    // further.
    n = kStuff05.Put(frame, n, static_cast<std::uint8_t>(out));
    frame[n++] = ETX;
    d2xx::UIO88().WriteBytes(handle_, frame.data(), static_cast<d2xx::Dword>(n));
    lastOut_ = out;
  }
  Ports[0]->Delay(10);
}

void TUIO88::InputStep() {
  const d2xx::TEntries& ft = d2xx::UIO88();
  if (!pending_) {
    // Mask 1 clears only the receive buffer, so leftovers of a late answer are not taken for the
    // answer to this request.
    ft.Purge.Call(kFail, handle_, d2xx::Dword{1});
    const std::uint8_t request[] = {STX, 'I', ETX};
    ft.WriteBytes(handle_, request, 3);
    pending_ = true;
    wait_.Start();
    Ports[1]->Delay(10);
    return;
  }
  std::uint8_t b = 0;
  d2xx::Dword got = 0;
  // One byte per input step; the count in got decides, so a failed read is treated like an empty
  // one.
  ft.Read.Call(kFail, handle_, &b, d2xx::Dword{1}, &got);
  if (got != 1) {
    if (wait_.Expired()) {
      // The answer is lost: its partial text goes with it, and the outputs get their turn.
      textLength_ = 0;
      pending_ = false;
    }
    return;
  }
  // Bytes that no longer fit are dropped, but the scan goes on to the next ETX, which resets the
  // text.
  if (textLength_ < text_.size()) text_[textLength_++] = b;
  if (b != ETX) return;
  // Text without this frame is thrown away below while pending_ stays set: reading goes on until a
  // good answer or the time-out.
  if (textLength_ >= 3 && text_[0] == STX && text_[textLength_ - 1] == ETX && text_[1] == 'I') {
    std::size_t i = 2;
    // The data starts at index 2, after STX and 'I'; Take undoes the stuffing.
    Ports[1]->SetPortWord(kStuff05.Take(text_.data(), textLength_, i));
    pending_ = false;
  }
  textLength_ = 0;
}

// ---- the converters ----

TELVConverter::TELVConverter(const char* description, const char* dialogEntry)
    : TDeviceNumberDriver(kMaxDevice), description_(description), dialogEntry_(dialogEntry) {
  GreyInPalette = true;
}

bool TELVConverter::BindLibrary() { return Bind(FTD2XXForUAD8Binding(), Name); }

bool TELVConverter::Open() {
  handle_ = nullptr;
  open_ = false;
  // Number 0 means no device is chosen.
  if (BaseAddress == 0) return false;
  const d2xx::TEntries& ft = d2xx::UAD8();
  d2xx::Status status = d2xx::Ok;
  const d2xx::Dword count = ft.Count(status);
  unsigned seen = 0;
  for (d2xx::Dword i = 0; i < count; ++i) {
    // The counter moves only for devices with the right description, thanks to the short circuit.
    // With a list of one other device and two matching ones, BaseAddress 2 opens index 2.
    if (ft.Text(i, d2xx::OpenByDescription) != description_ || ++seen != BaseAddress) continue;
    d2xx::Handle h = nullptr;
    if (ft.Open.Call(kFail, static_cast<int>(i), &h) == d2xx::Ok) handle_ = h;
    break;
  }
  open_ = handle_ != nullptr;
  return open_;
}

void TELVConverter::SimStop() {
  TIOInterface::SimStop();
  // Close is called only for a device that Open() got; the fields are cleared in any case, so a
  // second stop does not close it twice.
  if (BindLibrary() && open_) d2xx::UAD8().Close.Call(kFail, handle_);
  open_ = false;
  handle_ = nullptr;
}

void TELVConverter::getKonfigData() {
  TIOInterface::getKonfigData();
  BindLibrary();
  SetPinPanelPorts(Ports);
  devices_.StartList();
  const d2xx::TEntries& ft = d2xx::UAD8();
  d2xx::Status status = d2xx::Ok;
  const d2xx::Dword count = ft.Count(status);
  for (d2xx::Dword i = 0; i < count && devices_.Names.size() <= kMaxDevice; ++i)
    if (ft.Text(i, d2xx::OpenByDescription) == description_) devices_.Names.push_back(dialogEntry_ + std::to_string(i + 1));
  // The entries number the whole FTDI list; an absent device is named by its device number.
  devices_.AddRow(*this, 130, dialogEntry_);
}

void TELVConverter::setKonfigData() {
  devices_.Apply(*this, kMaxDevice);
  TIOInterface::setKonfigData();
}

TUAD8::TUAD8() : TELVConverter("ELV USB-AD-Wandler", "ELV-UAD 8 #") {
  Name = "ELV-UAD 8";
  auto port = std::make_unique<TIOPort>();
  port->Name = "ELV-UAD 8";
  port->AddNumberedPins("AD ", "AD", 0, 8, 0, 2.5L, true);
  port->SetIsInput(true);
  Ports.push_back(std::move(port));
  RebuildPinList();
  LoadFTD2XXForUAD8();
}

void TUAD8::SimStart() {
  // Without the library the base class is not started either. Without a device it is, but
  // MachEsJetzt() then returns at once because open_ is false.
  if (!BindLibrary()) return;
  Open();
  awaited_ = false;
  textLength_ = 0;
  channel_ = 1;
  TIOInterface::SimStart();
  UpdatePorts();
  if (!open_) return;
  const d2xx::TEntries& ft = d2xx::UAD8();
  ft.SetBaudRate.Call(kFail, handle_, d2xx::Dword{38400});
  ft.SetDataCharacteristics.Call(kFail, handle_, d2xx::Uchar{8}, d2xx::Uchar{0}, d2xx::Uchar{2});
  const std::uint8_t start[] = {STX, 0x6B, 0x2F, ETX};
  ft.WriteBytes(handle_, start, 4);
}

// Runs 1 to 8 and round again: 7 gives 8, 8 gives 1. Pin indexes are one lower.
void TUAD8::NextChannel() { channel_ = channel_ % 8 + 1; }

void TUAD8::MachEsJetzt() {
  if (!Running || !open_ || !FTD2XXForUAD8Binding().Loaded()) return;
  const d2xx::TEntries& ft = d2xx::UAD8();
  if (!awaited_) {
    // The channel is sent as a digit, '1' to '8'; the answer carries no channel that is checked,
    // so channel_ must not move before it has been handled.
    const std::uint8_t request[] = {STX, static_cast<std::uint8_t>('0' + channel_), ETX};
    ft.WriteBytes(handle_, request, 3);
    awaited_ = true;
    wait_.Start();
    return;
  }
  d2xx::Dword queued = 0;
  ft.GetQueueStatus.Call(kFail, handle_, &queued);
  std::array<std::uint8_t, 90> bytes{};
  d2xx::Dword got = 0;
  // Asks for no more than is already queued, so the read need not wait, and no more than the
  // buffer holds.
  if (queued > 0) ft.Read.Call(kFail, handle_, bytes.data(), std::min<d2xx::Dword>(queued, bytes.size()), &got);
  got = std::min<d2xx::Dword>(got, bytes.size());
  if (got == 0) {
    if (wait_.Expired()) {
      // The answer is lost: the next channel is asked for.
      textLength_ = 0;
      awaited_ = false;
      NextChannel();
    }
    return;
  }
  awaited_ = false;
  // Zero bytes are skipped, and bytes beyond the size of text_ are dropped.
  for (d2xx::Dword i = 0; i < got; ++i)
    if (bytes[i] != 0 && textLength_ < text_.size()) text_[textLength_++] = bytes[i];
  if (textLength_ < 6) return;
  const bool framed =
      text_[0] == STX && text_[5] == ETX &&
      std::all_of(text_.begin() + 1, text_.begin() + 5, [](std::uint8_t c) { return c >= '0' && c <= '9'; });
  if (framed) {
    // Four digits are millivolts: '1' '2' '3' '4' gives 1234, and the pin gets 1.234.
    const int millivolts = (text_[1] - '0') * 1000 + (text_[2] - '0') * 100 + (text_[3] - '0') * 10 + (text_[4] - '0');
    Ports[0]->Pins[static_cast<std::size_t>(channel_ - 1)]->SetValue(millivolts / 1000.0L);
  }
  // Reached for bad text as well: it is discarded, the pin keeps its value, and the channel is
  // asked again in the next round.
  textLength_ = 0;
  NextChannel();
}

TUDA7::TUDA7() : TELVConverter("ELV USB-DA-Wandler", "ELV-UDA 7 #") {
  Name = "ELV-UDA 7";
  auto port = std::make_unique<TIOPort>();
  port->Name = "ELV-UDA 7";
  port->AddNumberedPins("DA ", "DA", 0, 8, 0, 2.55L, true);
  port->SetIsInput(false);
  Ports.push_back(std::move(port));
  RebuildPinList();
  LoadFTD2XXForUAD8();
}

void TUDA7::SimStart() {
  if (!BindLibrary()) return;
  Open();
  channel_ = 1;
  TIOInterface::SimStart();
  UpdatePorts();
  // One below the current value: every channel is sent once.
  for (std::size_t i = 0; i < sent_.size(); ++i) sent_[i] = Ports[0]->Pins[i]->GetValue() - 1;
  if (!open_) return;
  const d2xx::TEntries& ft = d2xx::UAD8();
  ft.SetBaudRate.Call(kFail, handle_, d2xx::Dword{19200});
  ft.SetDataCharacteristics.Call(kFail, handle_, d2xx::Uchar{8}, d2xx::Uchar{0}, d2xx::Uchar{2});
}

void TUDA7::MachEsJetzt() {
  if (!Running || !open_ || !FTD2XXForUAD8Binding().Loaded()) return;
  // Advanced before use, so the first channel served after a start is 2, and 1 comes last in the
  // round. At most one channel is sent per cycle.
  channel_ = channel_ % 8 + 1;
  const auto i = static_cast<std::size_t>(channel_ - 1);
  const Extended value = Ports[0]->Pins[i]->GetValue();
  if (value == sent_[i]) return;
  // Taken as sent before it is converted: after a NaN the value before it goes out again.
  sent_[i] = value;
  // Steps of 0.01: 1.27 becomes 127, and anything above 2.55 is held at 255.
  const std::optional<std::int64_t> level = ClampedDeviceInteger(value * 100, 0, 255);
  if (!level) return;
  std::array<std::uint8_t, 8> frame{};
  std::size_t n = 0;
  frame[n++] = STX;
  // Both bytes go through the stuffing, so the frame is 4 to 6 bytes long if each takes at most
  // two; the array has room for 8.
  n = kStuff05.Put(frame, n, static_cast<std::uint8_t>('0' + channel_));
  n = kStuff05.Put(frame, n, static_cast<std::uint8_t>(*level));
  frame[n++] = ETX;
  d2xx::UAD8().WriteBytes(handle_, frame.data(), static_cast<d2xx::Dword>(n));
}
