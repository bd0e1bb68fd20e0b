/*
 * Runs two USB modules through device files opened by number. BaseAddress holds the device number,
 * with 0 for none, and then start, step and stop do nothing. The shared base class keeps the
 * handle, the device row and the settings, while each model adds its own requests. The CompuLAB
 * swaps outputs for inputs in one exchange and changes between groups of analog values from step
 * to step. The SERAI gets its program downloaded at each start and is then read and written by
 * memory address. SimStop calls BeforeClose while the handle is still open.
 */
#include "hardware/modules/IO_KernelDevice.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kMaxDevice = 9;

// The list names the bit for each pin in turn: with {4, 5} and bits 0x20 the first pin goes to 0 V
// and the second to 5 V. Entries beyond the port's pins are passed over.
void SetBits(TIOPort& port, std::uint8_t bits, std::initializer_list<int> which) {
  std::size_t pin = 0;
  for (int bit : which) {
    if (pin < port.Pins.size()) port.Pins[pin]->SetValue((bits >> bit) & 1 ? 5.0L : 0.0L);
    ++pin;
  }
}

const char* KernelDeviceAnalogInCaption() {
  return ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
}

}  // namespace

// ---- device files ----

TDeviceFileInterface::TDeviceFileInterface(const char* devicePrefix, const char* itemPrefix, const char* prefix,
                                           const char* model)
    : devicePrefix_(devicePrefix), itemPrefix_(itemPrefix), prefix_(prefix), model_(model) {
  Name = model;
}

void TDeviceFileInterface::OpenDevice() {
  // Devices count from 1 in the dialog but from 0 in the file name, so device 1 opens the name
  // ending in 0. Both models return before this call when BaseAddress is 0, which would give -1.
  handle_ = DeviceIo().Open(devicePrefix_ + std::to_string(static_cast<int>(BaseAddress) - 1));
}

void TDeviceFileInterface::AddDeviceRow() {
  SetPinPanelPorts(Ports);
  // The entry for none stands first, so an index in the list is also the device number kept in
  // BaseAddress.
  std::vector<std::string> items = {Translate("Kein")};
  for (int n = 1; n <= kMaxDevice; ++n) items.push_back(itemPrefix_ + std::to_string(n));
  // The row offers devices 1 .. 9; a higher index the settings file or a project
  // holds is shown as such and kept.
  devices_ =
      deviceKept_.Entries(std::move(items), BaseAddress, itemPrefix_ + std::to_string(BaseAddress) + NotPresentHere());
  dlgDevice_ = deviceKept_.Shown();
  if (KonfigDlg) KonfigDlg->Rows().AddCombo(Translate("Gerät"), dlgDevice_, devices_, 130);
}

void TDeviceFileInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  AddDeviceRow();
  if (KonfigDlg) AddModelRows(KonfigDlg->Rows());
}

void TDeviceFileInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  // Picked turns the row's index back into a device number, so an unlisted number shown by
  // AddDeviceRow can survive the dialog.
  BaseAddress = static_cast<std::uint16_t>(deviceKept_.Picked(dlgDevice_));
  TakeModelRows();
}

void TDeviceFileInterface::SimStop() {
  // Without a device SimStart left before doing anything, so there is nothing to stop.
  if (BaseAddress == 0) return;
  TIOInterface::SimStop();
  // Must come before Close, as a model may still have to write to the device here.
  BeforeClose();
  if (handle_ >= 0) DeviceIo().Close(handle_);
  // Marks the device as closed, so a second stop does not close the same handle again.
  handle_ = -1;
}

void TDeviceFileInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", Hex4(BaseAddress));
}

void TDeviceFileInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  // A missing entry reads as "0000", which means no device.
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  UpdatePorts();
}

// ---- CompuLAB USB ----

TCompulabUSBAnalogInPort::TCompulabUSBAnalogInPort() {
  Name = KernelDeviceAnalogInCaption();
  AddPin(ByLanguage("Analog A", "Analogue A", "Analogique A"), "A", 0, 5.0L, true);
  AddPin(ByLanguage("Analog B", "Analogue B", "Analogique B"), "B", 0, 5.0L, true);
  AddPin(ByLanguage("Analog C", "Analogue C", "Analogique C"), "C", 0, 5.0L, true);
  SetIsInput(true);
}

TCompulab_USB::TCompulab_USB() : TDeviceFileInterface("\\\\.\\CompuLABusb_", "CompuLAB USB #", "CLAB", "CompuLAB USB") {
  auto out = std::make_unique<TDOutPort>();
  out->Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  auto in = std::make_unique<TDInPort>();
  in->Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  // MachEsJetzt reaches the ports by index: 0 outputs, 1 digital inputs, 2 analog inputs.
  Ports.push_back(std::move(out));
  Ports.push_back(std::move(in));
  Ports.push_back(std::make_unique<TCompulabUSBAnalogInPort>());
  NumOutputs = 8;
  RebuildPinList();
}

void TCompulab_USB::Select(std::uint8_t group) {
  // Selection tells the next exchange which pins its four values belong to, so it changes together
  // with the request sent to the module.
  Selection = group;
  const std::uint8_t in[4] = {0x17, 0x34, group, 0};
  std::uint8_t out[8] = {};
  int got = 0;
  DeviceIo().Control(handle_, SelectCode, in, 4, out, 8, got);
}

void TCompulab_USB::SimStart() {
  if (BaseAddress == 0) return;
  Selection = 0x80;
  OpenDevice();
  TIOInterface::SimStart();
  // The request needs the opened handle. Group 0x80 is the one whose values go to the pins A, B
  // and C.
  Select(0x80);
}

// One step waits, swaps the output byte for eight answer bytes, spreads these over the pins and
// then selects the group for the next step. The values just read belong to the group selected
// before, so Select must stay last.
void TCompulab_USB::MachEsJetzt() {
  TIOPort& out = *Ports[0];
  // The circuit may call again during the delay below; such a call ends here.
  if (BaseAddress == 0 || out.InDelay) return;
  out.Delay(5);
  // The simulation can stop during the delay, and the handle is closed then.
  if (!Running) return;
  const std::uint8_t request[4] = {0x06, static_cast<std::uint8_t>(out.GetPortWord() & 0xFF), 0, 0};
  std::uint8_t a[8] = {};
  int got = 0;
  // A failed exchange keeps what the pins showed.
  if (!DeviceIo().Control(handle_, ExchangeCode, request, 4, a, 8, got)) return;
  // Inputs 0 to 3 and 4 to 7 are switched to analog as groups. A group in analog mode is skipped
  // here, as its digital bits would overwrite the voltages that put writes to the same pins.
  TIOPort& in = *Ports[1];
  for (std::size_t i = 0; i < 8 && i < in.Pins.size(); ++i)
    if (i < 4 ? !AnalogLow : !AnalogHigh) in.Pins[i]->SetValue((a[1] >> i) & 1 ? 5.0L : 0.0L);
  // Ten bits each: eight from one byte, two from a nibble of a shared byte.
  const int values[4] = {4 * a[2] + LowNibble(a[4]), 4 * a[3] + HighNibble(a[4]), 4 * a[5] + LowNibble(a[7]),
                         4 * a[6] + HighNibble(a[7])};
  // Scales 0 .. 1023 to 0 .. 5 V: a value of 515 (4 * 128 + 3) gives about 2.52 V.
  const auto put = [&](TIOPort& port, std::size_t first, int count) {
    for (int k = 0; k < count; ++k)
      if (first + static_cast<std::size_t>(k) < port.Pins.size())
        port.Pins[first + static_cast<std::size_t>(k)]->SetValue(values[k] / 1023.0L * 5.0L);
  };
  // -1 keeps the current group and saves a request. That is so while both input groups are
  // digital, as group 0x80 is then the only one needed.
  int next = -1;
  // With both groups analog the selection runs 0x80, 0x00, 0x40 and back to 0x80. A digital group
  // is left out: with only the upper one analog it goes back and forth between 0x80 and 0x40.
  switch (Selection) {
    case 0x80:
      put(*Ports[2], 0, 3);
      next = AnalogLow ? 0x00 : AnalogHigh ? 0x40 : -1;
      break;
    case 0x00:
      put(in, 0, 4);
      next = AnalogHigh ? 0x40 : 0x80;
      break;
    default:
      put(in, 4, 4);
      next = 0x80;
      break;
  }
  if (next >= 0) Select(static_cast<std::uint8_t>(next));
}

void TCompulab_USB::AddModelRows(IPropertySink& rows) {
  static std::vector<std::string> modes;
  modes = {Translate("Digital"), Translate("Analog")};
  dlgLow_ = AnalogLow ? 1 : 0;
  dlgHigh_ = AnalogHigh ? 1 : 0;
  rows.AddCaption(Translate("Modus"));
  rows.AddCombo("DI0 .. DI3", dlgLow_, modes, 130);
  rows.AddCombo("DI4 .. DI7", dlgHigh_, modes, 130);
}

void TCompulab_USB::TakeModelRows() {
  // Index 1 of the row stands for analog, as AddModelRows lists digital first.
  AnalogLow = dlgLow_ == 1;
  AnalogHigh = dlgHigh_ == 1;
  UpdatePorts();
}

void TCompulab_USB::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // The two flags follow the base record, the low group first, and are read back in that order.
  w.WriteBoolean(AnalogLow);
  w.WriteBoolean(AnalogHigh);
}

void TCompulab_USB::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  AnalogLow = r.ReadBoolean();
  AnalogHigh = r.ReadBoolean();
}


// ---- SERAI 8/12 USB ----

std::size_t LoadIntelHexRecords(const std::vector<std::string>& records, TSeraiImage& image) {
  // The highest offset written decides the length returned, so gaps between records count as part
  // of it. Bytes of the image that no record names keep what they held.
  std::size_t highest = 0;
  for (const std::string& rec : records) {
    // Reads two hex digits at a text position, or gives -1 when the record is too short. Position
    // 0 is the colon, the count stands at 1, the address at 3 and 5, and data begin at 9.
    const auto pair = [&](std::size_t at) {
      return at + 1 < rec.size() ? HexByteValue(std::string_view(rec).substr(at, 2)) : -1;
    };
    const int count = std::max(pair(1), 0);
    const int address = std::max(pair(3), 0) * 256 + std::max(pair(5), 0);
    for (int k = 0; k < count; ++k) {
      const int b = pair(9 + 2 * static_cast<std::size_t>(k));
      const auto at = static_cast<std::size_t>(address + k);
      // A bad digit or an offset beyond the image ends this record only; the next one is still
      // read.
      if (b < 0 || at >= image.size()) break;
      image[at] = static_cast<std::uint8_t>(b);
      highest = std::max(highest, at);
    }
    // The end record ":00000001FF" has a count of 0 and stops the loading.
    if (count == 0) break;
  }
  return highest + 1;
}

namespace {

// Writes count, address, type 0 and data as hex digits, then a checksum that brings the sum of all
// bytes to 0 modulo 256. Ten zero bytes at 0x00F0 sum to 0x0A + 0xF0 = 0xFA, so the record ends in
// 06.
std::string HexRecord(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> all{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                static_cast<std::uint8_t>(address), 0};
  all.insert(all.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  std::string text = ":";
  char pair[4];
  for (std::uint8_t b : all) {
    sum = static_cast<std::uint8_t>(sum + b);
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  std::snprintf(pair, sizeof pair, "%02X", static_cast<std::uint8_t>(-sum));
  return text + pair;
}

}  // namespace

// Placeholder firmware: the module's own 8051 program is not available. This
// image only parks the controller in a loop at its reset address (SJMP to
// itself); the byte at 0x0002 and the last record tell the two variants apart.
// Layout as the module's program: ten records of 24 bytes from 0x0000, one of
// 10 bytes at 0x00F0, the end record.
std::vector<std::string> SeraiFirmware(bool portCOutput) {
  const std::uint8_t variant = portCOutput ? 0x01 : 0x00;
  std::vector<std::string> records;
  for (int r = 0; r < 10; ++r) {
    std::vector<std::uint8_t> data(24, 0x00);
    if (r == 0) {
      data[0] = 0x80;
      data[1] = 0xFE;
      data[2] = variant;
    }
    records.push_back(HexRecord(static_cast<std::uint16_t>(24 * r), data));
  }
  // Ten records of 24 bytes fill 240 bytes, so this one at 0x00F0 follows without a gap. The last
  // offset is 0x00F9, and LoadIntelHexRecords returns 250.
  records.push_back(HexRecord(0x00F0, std::vector<std::uint8_t>(10, variant)));
  records.emplace_back(":00000001FF");
  return records;
}

TSerai812USBAnalogInPort::TSerai812USBAnalogInPort() {
  Name = KernelDeviceAnalogInCaption();
  const std::string word = ByLanguage("Analog ", "Analogue ", "Analogique ");
  for (int n = 0; n < 8; ++n) {
    TPin& p = AddPin(word + std::to_string(n) + " (S1-" + std::to_string(n + 1) + ")", "An" + std::to_string(n), 0, 4.095L,
                     false);
    // With 4.095 V as the upper end, one raw count is 1 mV.
    p.RawMax = 4095;
  }
  SetIsInput(true);
}

TSerai812USBPortA::TSerai812USBPortA() {
  Name = "Port A";
  AddPin("Port A-Bit 4 (S2-11)", "PA4", 0, 5.0L, false);
  AddPin("Port A-Bit 5 (S2-12)", "PA5", 0, 5.0L, false);
  SetIsInput(true);
}

TSerai812USBPortB::TSerai812USBPortB() {
  Name = "Port B";
  for (int n = 5; n <= 7; ++n)
    AddPin("Port B-Bit " + std::to_string(n) + " (S2-" + std::to_string(n + 1) + ")", "PB" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

TSerai812USBPortC::TSerai812USBPortC() {
  Name = "Port C";
  for (int n = 0; n < 8; ++n)
    AddPin("Port C-Bit " + std::to_string(n) + " (S3-" + std::to_string(n + 1) + ")", "PC" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

TSerai812_USB::TSerai812_USB() : TDeviceFileInterface("\\\\.\\ezusb-", "SERAI USB #", "SER", "SERAI 8/12 USB") {
  Ports.push_back(std::make_unique<TSerai812USBAnalogInPort>());
  Ports.push_back(std::make_unique<TSerai812USBPortA>());
  Ports.push_back(std::make_unique<TSerai812USBPortB>());
  Ports.push_back(std::make_unique<TSerai812USBPortC>());
  // Comes after the ports are added, since it sets the direction of Ports[3]. It also builds the
  // first firmware.
  SetPortCOutput(false);
}

// Changes all that depends on the direction together: the pins, the firmware and the number of
// outputs. The new firmware reaches the module at the next SimStart, which does the download.
void TSerai812_USB::SetPortCOutput(bool output) {
  portCOutput_ = output;
  Ports[3]->SetIsInput(!output);
  RebuildPinList();
  firmware_ = SeraiFirmware(output);
  NumOutputs = output ? 8 : 0;
}

void TSerai812_USB::WriteByte(std::uint16_t address, std::uint8_t value) {
  if (handle_ < 0) return;
  // The address goes low byte first: 0x7F92 becomes 0x92, 0x7F. ReadBytes uses the same layout but
  // has 1 instead of 0 in the byte before the last.
  const std::uint8_t request[10] = {0xA0, 0, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                                    0,    0, 1, 0, 0, value};
  int got = 0;
  DeviceIo().Control(handle_, VendorCode, request, 10, nullptr, 0, got);
}

// The bytes land in read_, which the next read overwrites. False means that no device is open.
bool TSerai812_USB::ReadBytes(std::uint16_t address, std::uint16_t count) {
  if (handle_ < 0) return false;
  const std::uint8_t request[10] = {0xA0, 0, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                                    0,    0, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                    1,    0};
  int got = 0;
  DeviceIo().Control(handle_, VendorCode, request, 10, read_.data(), static_cast<int>(read_.size()), got);
  return true;
}

void TSerai812_USB::SimStart() {
  if (BaseAddress == 0) return;
  // No port word equals -1, so an output port C is written on the first step.
  lastC_ = -1;
  // Lets the first step through even if the clock still shows the tick of the last step of an
  // earlier run.
  stepped_ = false;
  OpenDevice();
  // The download lies between writing 1 and writing 0 to this address; keep the three in this
  // order.
  WriteByte(0x7F92, 1);
  if (handle_ >= 0) {
    // Only the part of the image that the records reach is sent.
    const std::size_t length = LoadIntelHexRecords(firmware_, image_);
    const std::uint8_t start[2] = {0, 0};
    int got = 0;
    DeviceIo().Control(handle_, DownloadCode, start, 2, image_.data(), static_cast<int>(length), got);
  }
  WriteByte(0x7F92, 0);
  TIOInterface::SimStart();
}

// Writes the value that also precedes the download. WriteByte does nothing without a handle, so
// SimStop has to call this before closing.
void TSerai812_USB::BeforeClose() { WriteByte(0x7F92, 1); }

void TSerai812_USB::MachEsJetzt() {
  if (BaseAddress == 0) return;
  const std::uint32_t tick = GetTickCount();
  // At most one exchange per clock tick; further steps in the same tick return at once. Testing
  // for equality keeps this right when the counter wraps to 0.
  if (stepped_ && tick == lastTick_) return;
  stepped_ = true;
  lastTick_ = tick;
  if (!ReadBytes(0x0200, 16)) return;
  TIOPort& analog = *Ports[0];
  // Each channel takes two bytes, the upper eight bits first: 0x80 and 0x05 give 16 * 128 + 5 =
  // 2053, which is 2.053 V. This must be done before the next read, which uses the same buffer.
  for (std::size_t i = 0; i < 8 && i < analog.Pins.size(); ++i)
    analog.Pins[i]->SetRaw(static_cast<std::uint16_t>(16 * read_[2 * i] + read_[2 * i + 1]));
  ReadBytes(0x7F99, 3);
  const std::array<std::uint8_t, 3> pins{read_[0], read_[1], read_[2]};
  TIOPort& c = *Ports[3];
  if (portCOutput_) {
    const int word = c.GetPortWord();
    // Port C is written only when its word has changed, which saves a request in the other steps.
    if (word != lastC_) {
      WriteByte(0x0210, static_cast<std::uint8_t>(word));
      lastC_ = word;
    }
  } else {
    c.SetPortWord(pins[2]);
  }
  // The bit lists match the order in which the constructors add the pins: PA4, PA5 and PB5 to PB7.
  // A change there needs the same change here.
  SetBits(*Ports[1], pins[0], {4, 5});
  SetBits(*Ports[2], pins[1], {5, 6, 7});
}

void TSerai812_USB::AddModelRows(IPropertySink& rows) {
  static std::vector<std::string> directions;
  directions = {Translate("Eingang"), Translate("Ausgang")};
  // Index 0 is input and 1 is output, which TakeModelRows relies on.
  dlgPortC_ = portCOutput_ ? 1 : 0;
  rows.AddCombo("Port C", dlgPortC_, directions, 130);
}

void TSerai812_USB::TakeModelRows() {
  SetPortCOutput(dlgPortC_ == 1);
  RebuildPinList();
}

void TSerai812_USB::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteBoolean(portCOutput_);
}

void TSerai812_USB::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Set through SetPortCOutput and not as a bare flag, so that pin direction, firmware and
  // NumOutputs follow the loaded value.
  SetPortCOutput(r.ReadBoolean());
}

