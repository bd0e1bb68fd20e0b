/*
 * Turns pin values into device traffic, and device answers into pin values, for a family of USB
 * modules. A driver binds its library and opens its device at the start of a simulation, its ports
 * then do the work of each step, and the device is closed again at the stop; the serial relay card
 * goes through its COM port instead. Output ports remember what they last sent and stay silent
 * while nothing changes. The two analog input modules share one scan: each request returns the
 * conversion asked for before it, so a result belongs to the pending channel and not to the one
 * just requested. Settings pass through a dialog copy or a stream record, and are limited to their
 * ranges on the way back.
 */
#include "hardware/modules/IO_MakerUSB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/framework/DRV_Com.h"
#include "hardware/modules/DLL_PARVO9.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// Pin reserved integers the modules keep their settings in.
constexpr int kShuntField = 5;
constexpr int kDisabledField = 8;

constexpr std::uint8_t kConverterAddress = 0x10;

// The request delay: true when at least `ms` passed since `last` (a counter
// found below the stored one starts the interval again).
bool DelayPassed(std::int64_t& last, int ms) {
  IClock& clock = Clock();
  const std::int64_t now = clock.PerformanceCounter();
  if (now < last) last = now;
  const std::int64_t freq = std::max<std::int64_t>(clock.PerformanceFrequency(), 1);
  // Cross-multiplied so that no fraction of a millisecond is lost to integer division. With a
  // frequency of 10,000,000 and ms = 5, a difference of 49,999 counts is still too early and
  // 50,000 passes. A delay of 0 passes on every call.
  if ((now - last) * 1000 < static_cast<std::int64_t>(ms) * freq) return false;
  last = now;
  return true;
}

// Hooks the analog modules' pin dialog into the pins panel while their dialog is filled.
void HookPinDialog(bool shunt) {
  // The flag is captured by value because the hook is called after this function has returned.
  SetPinPanelConfigure([shunt](IPinPanel& panel) {
    if (panel.SelectedPin()) ConfigureNelmorPin(*panel.SelectedPin(), shunt);
  });
}

}  // namespace

// ---- The four CH341 modules ----

TNelmorCH341Driver::TNelmorCH341Driver(const char* caption) : caption_(caption) { LoadCH341Library(); }

bool TNelmorCH341Driver::StartBridge() {
  // Binding comes first because OpenDevice is reached through the bound library. On failure the
  // callers also skip the base class's SimStart.
  if (!Bind(ch341::Binding(), caption_)) return false;
  ch341::OpenDevice.Call(nullptr, BaseAddress);
  return true;
}

void TNelmorCH341Driver::getKonfigData() {
  TIOInterface::getKonfigData();
  Bind(ch341::Binding(), caption_);
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  // The row edits an int member and not the 16-bit BaseAddress; setKonfigData later clamps the
  // copy and takes it over.
  deviceCopy_ = BaseAddress;
  KonfigDlg->Rows().AddSpin(Translate("Gerät"), deviceCopy_, 0, 255, 60);
}

void TNelmorCH341Driver::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(std::clamp(deviceCopy_, 0, 255));
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

int TNelmorCH341Driver::ExecuteKonfigDialog() {
  Bind(ch341::Binding(), caption_);
  return TIOInterface::ExecuteKonfigDialog();
}

void TNelmorCH341Driver::SimStop() {
  if (!ch341::Binding().Loaded()) return;
  TIOInterface::SimStop();
  ch341::CloseDevice.Call(BaseAddress);
}

void TNelmorCH341Driver::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // A record may bring ports with a different pin count, while the port classes index their pins
  // by fixed position. Such ports are replaced by freshly built ones, and the pin list is rebuilt
  // because it would otherwise refer to the old pins.
  if (Ports.empty() || Ports[0]->Pins.size() != PortPinCount()) {
    RestorePorts();
    RebuildPinList();
  }
  BaseAddress = std::min<std::uint16_t>(BaseAddress, 255);
  UpdatePorts();
}

// ---- DAC ----

TNelmor_DAC_Port::TNelmor_DAC_Port() {
  Name = "DAC";
  for (const char* pin : {"A", "B"}) {
    // The range of 4.095 over 4095 raw steps makes one raw step 1 mV.
    TPin& p = AddPin(std::string("DAC ") + pin, pin, 0, 4.095L, true);
    p.RawMin = 0;
    p.RawMax = 4095;
  }
  SetIsInput(false);
}

void TNelmor_DAC_Port::MachEsJetzt() {
  const int a = Pins[0]->GetRaw(), b = Pins[1]->GetRaw();
  // The raw range starts at 0, so the -1 that SimStart puts into LastA and LastB matches no pin
  // value and the first step sends.
  if (a == LastA && b == LastB) return;
  LastA = a;
  LastB = b;
  // Data on D4, clock on D2, D0 high between the words: one byte per clock phase.
  std::size_t at = 0;
  // Each word has 24 bits: a leading byte that differs between the two outputs, then the 12-bit
  // value shifted up by four. Raw 4095 on A gives 0x00FFF0, raw 1 on B gives 0x210010. A word
  // takes one byte with D0 low, 48 bytes for its bits and one byte with D0 high, so two words fill
  // the 100 bytes of stream_ exactly; a longer word needs a larger array.
  for (const std::uint32_t word : {(0x00u << 16) + static_cast<std::uint32_t>(a) * 16,
                                   (0x21u << 16) + static_cast<std::uint32_t>(b) * 16}) {
    stream_[at++] = 0x00;
    for (int bit = 23; bit >= 0; --bit) {
      const std::uint8_t d = (word >> bit) & 1 ? 0x10 : 0x00;
      // Highest bit first. Each bit is put out with the clock low and repeated with the clock
      // high, so the data line is already stable when the clock rises.
      stream_[at++] = d;
      stream_[at++] = static_cast<std::uint8_t>(d + 4);
    }
    stream_[at++] = 0x01;
  }
  ch341::BitStreamSPI.Call(0, BaseAddress, static_cast<ch341::Ulong>(stream_.size()), stream_.data());
}

TNelmor_DAC::TNelmor_DAC() : TNelmorCH341Driver("USB DAC") {
  Name = "USB DAC";
  RestorePorts();
  RebuildPinList();
}

void TNelmor_DAC::RestorePorts() {
  Ports.clear();
  Ports.push_back(std::make_unique<TNelmor_DAC_Port>());
}

void TNelmor_DAC::MachEsJetzt() {
  if (Running && ch341::Binding().Loaded()) TIOInterface::MachEsJetzt();
}

void TNelmor_DAC::SimStart() {
  if (!StartBridge()) return;
  TIOInterface::SimStart();
  // D0 to D5 become outputs with only D0 high, the same level that ends each word in the port's
  // stream.
  ch341::Set_D5_D0.Call(0, BaseAddress, 0x3Fu, 1u);
  auto& port = static_cast<TNelmor_DAC_Port&>(*Ports[0]);
  port.LastA = port.LastB = -1;
}

// ---- The converter ----

int TNelmorConverterPort::Request(int n) {
  static constexpr std::uint8_t single[8] = {0x00, 0x40, 0x10, 0x50, 0x20, 0x60, 0x30, 0x70};
  static constexpr std::uint8_t differential[4] = {0x00, 0x10, 0x20, 0x30};
  // Channels 0 to 7 are single-ended, 8 to 11 differential. Channel 3 in unipolar mode gives 0x80
  // + 0x50 + 8 = 0xD8; channel 9, unipolar and reversed, gives 0x10 + 8 + 0x40 = 0x58. Polarity
  // enters only the differential commands.
  const int command = n < 8 ? 0x80 + single[n] + Mode[static_cast<std::size_t>(n)]
                            : differential[n - 8] + Mode[static_cast<std::size_t>(n)] +
                                  Polarity[static_cast<std::size_t>(n)];
  std::uint8_t out[2] = {kConverterAddress, static_cast<std::uint8_t>(command)};
  std::uint8_t in[2] = {0, 0};
  ch341::StreamI2C.Call(0, BaseAddress, 2u, out, 2u, in);
  // The high byte arrives first and the 12 result bits sit at the top of the 16, so the bytes 0x7F
  // 0xF0 yield 0x7FF = 2047.
  return ((in[0] << 8) | in[1]) >> 4;
}

void TNelmorConverterPort::ResetChannels() {
  Mode.fill(0);
  Polarity.fill(0);
  Reading.fill(0);
  Scan = Pending = 0;
}

// Chooses the range of each channel from its own readings. Unipolar mode reaches 4095, bipolar
// mode only 2047 but with a sign, both with the same step size. The switch goes up above 1500 and
// back below 500; the gap between them stops a reading near one limit from toggling the mode on
// every scan. A bipolar 1600 is stored and switches to unipolar, a following 1000 stays there, and
// 400 switches back.
void TNelmorConverterPort::Accept(int p, int n, int r) {
  const auto i = static_cast<std::size_t>(p);
  // A mode switch of the channel just requested asks again, so that the
  // converter holds a conversion in the new mode.
  const auto switchTo = [&](int mode, int polarity) {
    Mode[i] = mode;
    Polarity[i] = polarity;
    if (n == p) Request(n);
  };
  // Bit 0x800 marks the negative half: 0x800 becomes -2047 and 0xC00 becomes -1023, while values
  // up to 0x7FF stay as they are.
  const auto bipolar = [](int v) { return v & 0x800 ? (v & 0x7FF) - 2047 : v; };
  if (p < 8) {
    if (Mode[i] == 8) {
      if (r != 0) Reading[i] = r;
      if (r < 500) switchTo(0, 0);
    } else {
      r = bipolar(r);
      // 2047 is the upper end of the bipolar range, where the true value may lie higher. The old
      // reading is kept while the switch below moves the channel to the larger range.
      if (r != 2047) Reading[i] = r;
      if (r > 1500) switchTo(8, 0);
    }
    return;
  }
  if (Mode[i] == 8) {
    // Taken before switchTo, which clears the polarity; the result in hand was still converted
    // with the inputs reversed and needs its sign turned.
    const bool reversed = Polarity[i] != 0;
    if (r < 500) switchTo(0, 0);
    if (reversed) r = -r;
    if (r != 0) Reading[i] = r;
  } else {
    r = bipolar(r);
    if (r != 2047 && r != -2046) Reading[i] = r;
    // The unipolar range has no sign, so a large negative difference is measured with the inputs
    // swapped. A bipolar -1600 sets polarity 0x40, the next result comes as +1600, and the
    // negation above stores it as -1600 again.
    if (std::abs(r) > 1500) switchTo(8, r < 0 ? 0x40 : 0);
  }
}

// ---- ADC ----

TNelmor_ADC_Port::TNelmor_ADC_Port() {
  Name = "ADC";
  // The pin order is the channel order: pins 0 to 7 are single-ended, 8 to 11 differential. Mode,
  // Polarity, Reading and the request tables share this index.
  AddNumberedPins("Single ended CH", "CH", 0, 8, -2.047L, 4.095L, true);
  for (int n = 0; n < 8; n += 2)
    AddPin("Differential CH" + std::to_string(n) + "-CH" + std::to_string(n + 1),
           "DIF" + std::to_string(n) + std::to_string(n + 1), -4.095L, 4.095L, true);
  SetIsInput(true);
}

bool TNelmor_ADC_Port::Disabled(int channel) const {
  return channel >= 0 && channel < static_cast<int>(Pins.size()) &&
         Pins[static_cast<std::size_t>(channel)]->Extra[kDisabledField] != 0;
}

// Requests the next enabled channel and hands the answer to the pending one. A call does not wrap
// around: if only disabled channels remain up to the end of the pass, it sends nothing, returns
// false and lets the next call begin at channel 0.
bool TNelmor_ADC_Port::NextReading() {
  int n = -1;
  while (Scan < Channels && n < 0) {
    const int c = Scan++;
    if (!Disabled(c)) n = c;
  }
  if (n >= 0) {
    int r = Request(n);
    const int p = Pending;
    // The scan skips disabled channels, but the pending one can still be disabled: channel 0 at
    // the very start, or a channel switched off after its request.
    if (Disabled(p)) r = 0;
    Accept(p, n, r);
    Pending = n;
  }
  if (Scan >= Channels) Scan = 0;
  return n >= 0;
}

void TNelmorConverterDriver::SimStart() {
  if (!StartBridge()) return;
  ch341::SetStream.Call(0, BaseAddress, 2u);
  // The stream mode is set before this call and the pins after it, so both are in place before the
  // first step falls due.
  TIOInterface::SimStart();
  StartPins();
  // The first step after the start is due at once.
  lastStep_ = Clock().PerformanceCounter() - static_cast<std::int64_t>(RequestDelay) * Clock().PerformanceFrequency();
}

bool TNelmorConverterDriver::StepDue() {
  // A successful check also restarts the interval, so call this once per step. The delay is tested
  // last, so a stopped or unbound module leaves the interval untouched.
  return Running && ch341::Binding().Loaded() && DelayPassed(lastStep_, RequestDelay);
}

void TNelmorConverterDriver::getKonfigData() {
  TNelmorCH341Driver::getKonfigData();
  HookPinDialog(PinsHaveShunts());
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption(Translate("Optionen"));
  AddOptionRows(sheet);
  sheet.AddSpin("Request Delay [ms]", RequestDelay, 0, 1000, 60);
}

void TNelmorConverterDriver::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // The reader takes the two integers in this same order, after the base part; changing one side
  // alone misreads stored records.
  w.WriteInteger(Leading());
  w.WriteInteger(RequestDelay);
}

void TNelmorConverterDriver::readFromStream(TStream& stream, TReader& r) {
  TNelmorCH341Driver::readFromStream(stream, r);
  Leading() = LeadingWithin(r.ReadInteger());
  RequestDelay = std::clamp(r.ReadInteger(), 0, 1000);
}

TNelmor_ADC::TNelmor_ADC() : TNelmorConverterDriver("USB ADC") {
  Name = "USB ADC";
  RestorePorts();
  RebuildPinList();
}

void TNelmor_ADC::RestorePorts() {
  Ports.clear();
  Ports.push_back(std::make_unique<TNelmor_ADC_Port>());
}

void TNelmor_ADC::MachEsJetzt() {
  if (!StepDue()) return;
  TNelmor_ADC_Port& port = AdcPort();
  if (!port.NextReading()) return;
  // The pending channel shows the reading taken in the previous scan.
  const auto p = static_cast<std::size_t>(port.Pending);
  // One count is 1 mV when REFCMP is 4095, and other values scale it in proportion: a reading of
  // 2000 shows 2.0 V at 4095 and 4.0 V / 4 = 1.0 V at half of that, about 2048.
  if (p < port.Pins.size())
    port.Pins[p]->SetValue(static_cast<Extended>(port.Reading[p]) / 1000.0L *
                           (static_cast<Extended>(REFCMP) / 4095.0L));
}

// The scan never writes to the pin of a disabled channel, so its value is set to 0 once here.
void TNelmor_ADC::StartPins() {
  TNelmor_ADC_Port& port = AdcPort();
  for (int c = 0; c < static_cast<int>(port.Pins.size()); ++c)
    if (port.Disabled(c)) port.Pins[static_cast<std::size_t>(c)]->SetValue(0);
}

void TNelmor_ADC::AddOptionRows(IPropertySink& sheet) { sheet.AddSpin("REFCMP [mV]", REFCMP, 1, 5200, 60); }

// ---- PT100 ----

TNelmor_ADC_PT100_Port::TNelmor_ADC_PT100_Port() {
  Name = "TEMP";
  for (int i = 1; i <= 4; ++i) {
    TPin& p = AddPin("T" + std::to_string(i) + " [°C] (CH" + std::to_string(2 * (i - 1)) + ",CH" +
                         std::to_string(2 * i - 1) + ")",
                     "T" + std::to_string(i), -80, 900, true);
    p.Mode1 = 2;
    p.Extra[kShuntField] = DefaultShunt;
  }
  SetIsInput(true);
}

// A full pass takes nine calls: eight requests, then one that finds no channel below 8, sends
// nothing and resets Scan while Pending stays at 7.
void TNelmor_ADC_PT100_Port::NextReading() {
  // Only the eight single-ended channels; positions 8..11 are passed over.
  int n = -1;
  while (Scan < Channels && n < 0) {
    const int c = Scan++;
    if (c < 8) n = c;
  }
  if (n >= 0) {
    const int r = Request(n);
    if (Pending < 8) Accept(Pending, n, r);
    Pending = n;
  }
  if (Scan >= Channels) Scan = 0;
}

Extended TNelmor_ADC_PT100_Port::Temperature(int i) const {
  const auto p = static_cast<std::size_t>(2 * i - 1);
  // Limited here as well, because a value loaded with the pin has not passed through the dialog.
  const int shunt = std::clamp(Pins[static_cast<std::size_t>(i - 1)]->Extra[kShuntField], 10, 1000);
  if (Reading[p] == 0) return 10000;
  // The same current flows through sensor and shunt, so the ratio of the two channel readings
  // gives the resistance without a known supply voltage. Readings of 1600 and 1100 with 220 ohm
  // give (1600 / 1100 - 1) * 220 = 100 ohm, which is 0 °C. The cast keeps the division from being
  // done in integers.
  const double R = (static_cast<double>(Reading[p - 1]) / Reading[p] - 1.0) * shunt;
  // Callendar-Van Dusen from 0 °C up, solved for t (A = 3.90802e-3, B = -5.802e-7, R0 = 100 ohm).
  constexpr double X = 1.1604e-4;
  // X is twice 5.802e-5, the denominator of the quadratic formula, already divided into both
  // terms. The root is subtracted below because that solution gives 0 °C at 100 ohm. Above about
  // 758 ohm the radicand turns negative and no temperature exists.
  const double radicand = 0.152726203204 / (X * X) - (R - 100.0) / 5.802e-5;
  if (!(radicand >= 0)) return 10000;
  const double t = 0.390802 / X - std::sqrt(radicand);
  return std::isfinite(t) ? static_cast<Extended>(t) : 10000;
}

TNelmor_ADC_PT100::TNelmor_ADC_PT100() : TNelmorConverterDriver("USB ADC(PT100)") {
  Name = "USB ADC (PT100)";
  RestorePorts();
  RebuildPinList();
}

void TNelmor_ADC_PT100::RestorePorts() {
  Ports.clear();
  Ports.push_back(std::make_unique<TNelmor_ADC_PT100_Port>());
}

void TNelmor_ADC_PT100::MachEsJetzt() {
  if (!StepDue()) return;
  TNelmor_ADC_PT100_Port& port = TempPort();
  // Thirteen calls exceed the nine of a full pass, so each due step refreshes all four sensors
  // whatever position the scan starts from.
  for (int k = 0; k < 13; ++k) {
    port.NextReading();
    // A sensor is computed when its odd channel has just been requested. At Pending = 3 the answer
    // for channel 2 has just arrived, channel 3 still holds its earlier reading, and i becomes (3
    // - 1) / 2 + 1 = 2.
    if (port.Pending % 2 == 0) continue;
    const int i = (port.Pending - 1) / 2 + 1;
    TPin& pin = *port.Pins[static_cast<std::size_t>(i - 1)];
    pin.Analog = true;
    // A disabled sensor is not converted.
    pin.SetValue(pin.Extra[kDisabledField] != 0 ? 0 : port.Temperature(i));
  }
}

void TNelmor_ADC_PT100::StartPins() {
  for (auto& pin : TempPort().Pins) {
    pin->SetFilterLength(99);
    pin->SetValue(0);
  }
}

void ConfigureNelmorPin(TPin& pin, bool shunt) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  bool disabled = pin.Extra[kDisabledField] != 0;
  dlg.Rows().AddCheck(Translate("Kanal deaktivieren"), disabled);
  if (shunt) {
    // Brought into the row's range before the row is added, so a stored 0 appears as 10.
    pin.Extra[kShuntField] = std::clamp(pin.Extra[kShuntField], 10, 1000);
    dlg.Rows().AddSpin("R shunt [OHM]", pin.Extra[kShuntField], 10, 1000, 60);
  }
  // The check box works on a local copy, so cancelling leaves the channel's state as it was.
  if (dlg.ShowModal() == mrOk) pin.Extra[kDisabledField] = disabled ? 1 : 0;
}

// ---- Brask ----

TNelmor_Brask_Port::TNelmor_Brask_Port() {
  Name = "REL";
  // The relays are the port's only pins: the relay byte is the low byte of its pin word.
  ClearPins();
  AddNumberedPins("REL", "REL", 1, 8, 0, 5.0L, false);
  SetIsInput(false);
}

void TNelmor_Brask_Port::MachEsJetzt() {
  const auto relays = static_cast<std::uint8_t>(GetPortWord() & 0xFF);
  if (relays == Last) return;
  Last = relays;
  const ch341::Index index = BaseAddress;
  // Data on D5, clock on D3, latch on D0; the step blocks while the bits shift.
  const auto out = [index](std::uint32_t data) { ch341::SetOutput.Call(0, index, 0x3Fu, 0x3Fu, data); };
  out(0);
  out(0);
  // Relay 8 goes out first and relay 1 last. The data line is set before the clock rises and held
  // until it has fallen. With the pause after the latch the transfer sleeps at least 45 ms, which
  // is why an unchanged byte is not sent again.
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint32_t d = (relays >> bit) & 1 ? 0x20 : 0x00;
    out(d);
    out(d | 0x08);
    Clock().Sleep(5);
    out(d);
  }
  out(0);
  // Pulsed only after all eight bits are shifted, so the relays change together and not while the
  // bits move through.
  out(1);
  Clock().Sleep(5);
  out(0);
}

TNelmor_Brask::TNelmor_Brask() : TNelmorCH341Driver("USB Brask") {
  Name = "USB Brask";
  RestorePorts();
  RebuildPinList();
}

void TNelmor_Brask::RestorePorts() {
  Ports.clear();
  Ports.push_back(std::make_unique<TNelmor_Brask_Port>());
}

void TNelmor_Brask::MachEsJetzt() {
  if (Running && ch341::Binding().Loaded()) TIOInterface::MachEsJetzt();
}

void TNelmor_Brask::SimStart() {
  if (StartBridge()) TIOInterface::SimStart();
}

// ---- Parvo-9 ----

TPARVO9Port::TPARVO9Port() {
  Name = "DIGITAL OUT";
  // The nine outputs are the port's only pins, bits 0..8 of its pin word.
  ClearPins();
  static constexpr int pins[9] = {10, 11, 12, 13, 14, 15, 16, 17, 1};
  for (int n = 0; n < 9; ++n)
    AddPin("OUT " + std::to_string(n) + "  - Pin " + std::to_string(pins[n]), "OUT" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(false);
}

void TPARVO9Port::MachEsJetzt() {
  // The driver has no step method of its own here, so the check for the library sits in the port.
  if (!prv9::Binding().Loaded()) return;
  const std::uint16_t w = GetPortWord() & 0x1FF;
  if (w != Last) {
    Last = w;
    static constexpr std::uint32_t lines[9] = {0x400, 0x2000, 0x200, 0x800, 0x4000, 0x100, 0x10000, 0x8000, 0x20000};
    std::uint32_t bits = 0;
    // The outputs are not wired in bit order, so each one is looked up in the table. With outputs
    // 0 and 2 on, the result is 0x400 | 0x200 = 0x600.
    for (int n = 0; n < 9; ++n)
      if ((w >> n) & 1) bits |= lines[n];
    prv9::SetOutput.Call(0, BaseAddress, 0xFFFFFFFFu, 0xFFFFFFFFu, bits);
  }
  Delay(1);
}

TPARVO9::TPARVO9() {
  Name = "Parvo-9";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TPARVO9Port>());
  RebuildPinList();
  LoadPRV9Library();
}

void TPARVO9::getKonfigData() {
  TIOInterface::getKonfigData();
  Bind(prv9::Binding(), Name);
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  deviceCopy_ = BaseAddress;
  KonfigDlg->Rows().AddSpin(Translate("Gerät"), deviceCopy_, 0, 32, 60);
}

void TPARVO9::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(std::clamp(deviceCopy_, 0, 32));
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

void TPARVO9::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  if (Ports[0]->Pins.size() != 9) {
    Ports[0] = std::make_unique<TPARVO9Port>();
    RebuildPinList();
  }
  BaseAddress = std::min<std::uint16_t>(BaseAddress, 32);
  UpdatePorts();
}

void TPARVO9::SimStart() {
  if (!Bind(prv9::Binding(), Name)) return;
  // The first step always sends.
  OutPort().Last = static_cast<std::uint16_t>(~OutPort().Last);
  prv9::OpenDevice.Call(nullptr, BaseAddress);
  TIOInterface::SimStart();
}

void TPARVO9::SimStop() {
  TIOInterface::SimStop();
  if (prv9::Binding().Loaded()) prv9::CloseDevice.Call(BaseAddress);
}

void TPARVO9::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  char device[8];
  // Written as four hex digits, which fit a 16-bit address and leave room for the terminator.
  // Device 16 is stored as 0010, and ReadSettings parses it as hex again.
  std::snprintf(device, sizeof device, "%04X", static_cast<unsigned>(BaseAddress));
  ini.WriteString(section, "Device", device);
}

void TPARVO9::ReadSettings(TIniFile& ini, const std::string& section) {
  BaseAddress = std::min<std::uint16_t>(HexToWord(ini.ReadString(section, "Device", "0000")), 32);
  UpdatePorts();
}

// ---- The relay card ----

TNelmorRelaisOutPort::TNelmorRelaisOutPort() {
  Name = Translate("Relais");
  const char* word = ByLanguage("Relais ", "Relay ", "Relais ");
  // Relay n is the port's pin n - 1.
  ClearPins();
  AddNumberedPins(word, "RL", 1, 8, 0, 5.0L, false);
  SetIsInput(false);
}

// Handles one relay per step, so a change can wait up to eight steps for its turn, each with its
// own delay.
void TNelmorRelaisOutPort::MachEsJetzt() {
  if (!Driver || Driver->ComNumber() == 0) return;
  // Relay is a public member and the index into Sent is derived from it, so it is brought into
  // range first.
  if (Relay < 1 || Relay > 8) Relay = 1;
  const auto k = static_cast<std::size_t>(Relay - 1);
  const bool on = k < Pins.size() && Pins[k]->GetLogic();
  if (on != Sent[k]) {
    // The relay number alone switches off, with 128 added it switches on: relay 3 is sent as 131
    // for on and 3 for off.
    const auto byte = static_cast<std::uint8_t>(on ? Relay + 128 : Relay);
    if (TCate* comm = Comm()) comm->Write(&byte, 1);
    Sent[k] = on;
  }
  Relay = Relay % 8 + 1;
  Delay(10);
}

TNelmorRelais::TNelmorRelais() {
  Name = ByLanguage("Nelmor USB-Relaiskarte", "Nelmor USB relay card", "Carte relais USB Nelmor");
  HelpContext = 37000;
  GreyInPalette = true;
  AdoptPorts<TNelmorRelaisOutPort>();
}

std::string TNelmorRelais::BiboName() const {
  return ByLanguage("Nelmor\rUSB-Relaiskarte", "Nelmor\rUSB relay card", "Nelmor\rCarte relais USB");
}

std::string TNelmorRelais::Beschriftung() const {
  return ByLanguage("USB-Relaiskarte", "USB relay card", "Carte relais USB");
}

void TNelmorRelais::SetupComm() {
  TCate& c = GetComm();
  c.SetBaudRate(TBaudRate::___9600);
  c.SetDatabits(TDataBits::_8);
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
  c.Multimeter = false;
  TSerialInterface::SetupComm();
}

void TNelmorRelais::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(ComNumber());
}

void TNelmorRelais::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  if (Ports[0]->Pins.size() != 8) {
    Ports[0] = std::make_unique<TNelmorRelaisOutPort>();
    RebuildPinList();
  }
  // The COM number is the one integer after the base part, as writeToStream puts it there.
  SetComPort(r.ReadInteger());
  UpdatePorts();
}
