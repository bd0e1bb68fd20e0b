/*
 * Runs data acquisition boards through the Open Layers library, one subsystem per driver object:
 * analog in or out, digital in or out, or counter/timer. The base driver finds the board by name,
 * opens device and subsystem at start and releases them at stop. Each kind supplies its port,
 * dialog rows, subsystem setup and cycle step. Dialog rows work on copies that getKonfigData fills
 * and setKonfigData checks and stores. The cycle steps share the subsystem handle and pause after
 * library calls, giving up when the run has ended meanwhile.
 */
#include "hardware/boards/IO_OpenLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/PinDialog.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace oldaapi {

TVendorBinding& Binding() {
  // Created at the first call, so the entries below can name it whatever the order in which static
  // objects are set up.
  static TVendorBinding b(TVendorLibraryOptions("Oldaapi32.dll"), {"olDaEnumBoards",
                                                                   "olDaInitialize",
                                                                   "olDaTerminate",
                                                                   "olDaGetDASS",
                                                                   "olDaReleaseDASS",
                                                                   "olDaGetSingleValue",
                                                                   "olDaPutSingleValue",
                                                                   "olDaSetDataFlow",
                                                                   "olDaConfig",
                                                                   "olDaSetChannelListEntry",
                                                                   "olDaSetChannelListSize",
                                                                   "olDaSetRange",
                                                                   "olDaGetRange",
                                                                   "olDaSetChannelRange",
                                                                   "olDaGetChannelRange",
                                                                   "olDaSetChannelType",
                                                                   "olDaGetChannelType",
                                                                   "olDaGetEncoding",
                                                                   "olDaGetResolution",
                                                                   "olDaSetCTMode",
                                                                   "olDaSetClockSource",
                                                                   "olDaSetGateType",
                                                                   "olDaSetCascadeMode",
                                                                   "olDaSetPulseType",
                                                                   "olDaSetMeasureStartEdge",
                                                                   "olDaSetMeasureStopEdge",
                                                                   "olDaSetClockFrequency",
                                                                   "olDaSetPulseWidth",
                                                                   "olDaReadEvents",
                                                                   "olDaStart",
                                                                   "olDaStop"});
  return b;
}

const KORVIX_VENDOR_ENTRY(EnumBoards, Binding(), olDaEnumBoards);
const KORVIX_VENDOR_ENTRY(Initialize, Binding(), olDaInitialize);
const KORVIX_VENDOR_ENTRY(Terminate, Binding(), olDaTerminate);
const KORVIX_VENDOR_ENTRY(GetDASS, Binding(), olDaGetDASS);
const KORVIX_VENDOR_ENTRY(ReleaseDASS, Binding(), olDaReleaseDASS);
const KORVIX_VENDOR_ENTRY(GetSingleValue, Binding(), olDaGetSingleValue);
const KORVIX_VENDOR_ENTRY(PutSingleValue, Binding(), olDaPutSingleValue);
const KORVIX_VENDOR_ENTRY(SetDataFlow, Binding(), olDaSetDataFlow);
const KORVIX_VENDOR_ENTRY(Config, Binding(), olDaConfig);
const KORVIX_VENDOR_ENTRY(SetRange, Binding(), olDaSetRange);
const KORVIX_VENDOR_ENTRY(GetRange, Binding(), olDaGetRange);
const KORVIX_VENDOR_ENTRY(SetChannelRange, Binding(), olDaSetChannelRange);
const KORVIX_VENDOR_ENTRY(GetChannelRange, Binding(), olDaGetChannelRange);
const KORVIX_VENDOR_ENTRY(SetChannelType, Binding(), olDaSetChannelType);
const KORVIX_VENDOR_ENTRY(GetChannelType, Binding(), olDaGetChannelType);
const KORVIX_VENDOR_ENTRY(GetEncoding, Binding(), olDaGetEncoding);
const KORVIX_VENDOR_ENTRY(GetResolution, Binding(), olDaGetResolution);
const KORVIX_VENDOR_ENTRY(SetCTMode, Binding(), olDaSetCTMode);
const KORVIX_VENDOR_ENTRY(SetClockSource, Binding(), olDaSetClockSource);
const KORVIX_VENDOR_ENTRY(SetGateType, Binding(), olDaSetGateType);
const KORVIX_VENDOR_ENTRY(SetCascadeMode, Binding(), olDaSetCascadeMode);
const KORVIX_VENDOR_ENTRY(SetPulseType, Binding(), olDaSetPulseType);
const KORVIX_VENDOR_ENTRY(SetMeasureStartEdge, Binding(), olDaSetMeasureStartEdge);
const KORVIX_VENDOR_ENTRY(SetMeasureStopEdge, Binding(), olDaSetMeasureStopEdge);
const KORVIX_VENDOR_ENTRY(SetClockFrequency, Binding(), olDaSetClockFrequency);
const KORVIX_VENDOR_ENTRY(SetPulseWidth, Binding(), olDaSetPulseWidth);
const KORVIX_VENDOR_ENTRY(ReadEvents, Binding(), olDaReadEvents);
const KORVIX_VENDOR_ENTRY(Start, Binding(), olDaStart);
const KORVIX_VENDOR_ENTRY(Stop, Binding(), olDaStop);

// Shifting a 32-bit value by 32 is undefined, hence the separate case. 12 bits give 4095.
U32 RawMaximum(U32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Converts between two's complement and offset binary; the same step works both ways. With 12 bits
// the sign bit is 0x800: 0 becomes 2048, and -2048, which arrives as 0xFFFFF800, becomes 0 because
// the mask removes the extended sign bits.
U32 FlipSign(U32 raw, U32 bits) {
  if (bits == 0) return 0;
  const U32 sign = bits > 32 ? 0x80000000u : 1u << (bits - 1);
  return (raw ^ sign) & RawMaximum(bits);
}

// Each list holds a caption, its texts and the library code of the first text; the code of a
// choice is that first code plus the index. "External" is entry 1 of the clock list and gives 401.
// The order of the texts is therefore part of the protocol, and the order of the lists must match
// the setters in TOpenLayer_CT::ConfigureSubsystem.
const std::array<TCounterList, CounterListCount>& CounterLists() {
  static const std::array<TCounterList, CounterListCount> lists = [] {
    std::vector<std::string> clocks{"Internal", "External"};
    for (int n = 1; n <= 16; ++n) clocks.push_back("Extra " + std::to_string(n));
    const std::vector<std::string> edges{"Gate rising", "Gate falling", "Clock rising", "Clock falling"};
    return std::array<TCounterList, CounterListCount>{{
        {"Mode",
         {"Event counting", "Continuous pulse output", "One-Shot", "Repetitive one-shot", "Up/down counting",
          "Edge-to-edge measurement", "Cont. Edge-to-edge measurement"},
         700},
        {"Clock Source", clocks, 400},
        {"Gate Type",
         {"Software", "High-Level", "Low-Level", "High-Edge", "Low-Edge", "Any level", "High-Level debounced",
          "Low-Level debounced", "High-Edge debounced", "Low-Edge debounced", "Level debounced"},
         500},
        {"Cascade", {"Enabled", "Disabled"}, 900},
        {"Pulse Type", {"High-to-Low", "Low-to-High"}, 600},
        {"Start Edge", edges, 750},
        {"Stop Edge", edges, 750},
    }};
  }();
  return lists;
}

namespace {
std::vector<std::string> gBoards;

// Called by the library for each board; record is the vector that RebuildBoardList passed in. A
// missing name still adds an entry.
std::int32_t AppendBoard(const char* name, const char*, void* record) {
  auto& list = *static_cast<std::vector<std::string>*>(record);
  list.emplace_back(name ? name : "");
  return 1;
}
}  // namespace

const std::vector<std::string>& RebuildBoardList() {
  gBoards.clear();
  // Entry 0 stands for no board, so the reported boards start at index 1 and a stored 0 means none
  // chosen.
  gBoards.push_back(Translate("Kein"));
  EnumBoards.Call(-1, &AppendBoard, static_cast<void*>(&gBoards));
  return gBoards;
}

const std::vector<std::string>& BoardList() {
  // The list is never empty once built, since it holds at least the "Kein" entry. The library is
  // thus asked here only once, even when it reports no board.
  if (gBoards.empty()) RebuildBoardList();
  return gBoards;
}

}  // namespace oldaapi

bool LoadOpenLayersLibrary() { return oldaapi::Binding().Load(); }

namespace {

constexpr const char* kOpenLayersCaption = "Data Translation";

const std::vector<std::string>& PortNames() {
  static const std::vector<std::string> names{"Port A", "Port B", "Port C", "Port D", "Port E", "Port F"};
  return names;
}

void SetTemplate(TPin& t, const std::string& name, const std::string& shortName, Extended low, Extended high,
                 bool analog, int direction, bool selectable) {
  t.Name = name;
  t.ShortName = shortName;
  t.Low = low;
  t.High = high;
  t.Analog = analog;
  t.Direction = static_cast<std::uint8_t>(direction);
  t.Mode3 = selectable ? 1 : 0;
}

std::string NumberText(Extended x) { return GeneralValueText(x, 10); }

bool NumberOf(const std::string& text, Extended& x) { return numtext::ParseTypedNumber(text, x); }

}  // namespace

// The rows edit texts, not the pin, so cancelling changes nothing.
bool OpenLayerPinDialog(TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  std::string low = NumberText(pin.Low), high = NumberText(pin.High), gain = NumberText(pin.Factor);
  dlg.Rows().AddRange(Translate("Bereich") + " [min/max]", low, high);
  dlg.Rows().AddEdit(Translate("Verstärkung"), gain, 40, 60);
  if (dlg.ShowModal() != mrOk) return false;
  Extended lo = 0, hi = 0, g = 0;
  // All three texts have to be readable. If one is not, all three values go to the defaults 0, 5
  // and 1, including those that were typed correctly.
  if (NumberOf(low, lo) && NumberOf(high, hi) && NumberOf(gain, g)) {
    pin.Low = lo;
    pin.High = hi;
    pin.Factor = g;
  } else {
    pin.Low = 0;
    pin.High = 5.0L;
    pin.Factor = 1.0L;
  }
  return true;
}

// Grows from the port's template and shrinks from the end, so the pins that stay keep their
// settings. The driver has to rebuild its pin list afterwards.
void TOpenLayerPort::SetPinCount(int n) {
  n = std::clamp(n, 0, MaxStoredPins);
  while (static_cast<int>(Pins.size()) < n) {
    // The size before the add numbers the new pin, so the first input is "Analog IN 0", in short
    // "AI0".
    const std::string k = std::to_string(Pins.size());
    TPin& p = AddPin(Template.Name + k, Template.ShortName + k, Template.Low, Template.High, Template.Analog);
    p.Direction = Template.Direction;
    p.Mode3 = Template.Mode3;
  }
  while (static_cast<int>(Pins.size()) > n) Pins.pop_back();
  // Keeps one remembered value per pin; those of the remaining pins survive, new ones begin at 0.
  LastSent.resize(Pins.size(), 0);
}

TOpenLayer_AD_Port::TOpenLayer_AD_Port() {
  Name = "A/D Subsystem";
  SetTemplate(Template, "Analog IN ", "AI", -10.0L, 10.0L, true, 0, false);
  SetPinCount(8);
  IsInput = true;
}
TOpenLayer_DA_Port::TOpenLayer_DA_Port() {
  Name = "D/A Subsystem";
  SetTemplate(Template, "Analog OUT ", "AO", -10.0L, 10.0L, true, 1, false);
  SetPinCount(2);
}
TOpenLayer_DOUT_Port::TOpenLayer_DOUT_Port() {
  Name = "Digital OUT Subsystem";
  SetTemplate(Template, "Digital OUT ", "DO", 0, 5.0L, false, 1, true);
  SetPinCount(8);
}
TOpenLayer_DIN_Port::TOpenLayer_DIN_Port() {
  Name = "Digital IN Subsystem";
  SetTemplate(Template, "Digital IN ", "DI", 0, 5.0L, false, 0, true);
  SetPinCount(8);
  IsInput = true;
}
TOpenLayer_CT_Port::TOpenLayer_CT_Port() {
  Name = "Counter/Timer Subsystem";
  // MachEsJetzt reaches these three pins by position: 0 frequency, 1 pulse width, 2 count.
  AddPin("Output frequency [Hz]", "FRQ", 0, 1e12L, false).Direction = 1;
  AddPin("Pulse width [%]", "PW", 0, 100.0L, false).Direction = 1;
  AddPin("Count", "CNT", 0, 1.0L, false).Direction = 0;
  LastSent.resize(Pins.size(), 0);
}

TOpenLayerDevice::TOpenLayerDevice() {
  Name = "Data Translation Open Layers";
  GreyInPalette = false;
  // A plain port, so that Port() has something to refer to from the start. The constructors of the
  // concrete kinds exchange it through ReplacePort.
  Ports.push_back(std::make_unique<TOpenLayerPort>());
  RebuildPinList();
  LoadOpenLayersLibrary();
  oldaapi::RebuildBoardList();
}

// Destroys the old port with its pins, so references to them must not be kept. The pin list is
// rebuilt at once for the same reason.
void TOpenLayerDevice::ReplacePort(std::unique_ptr<TOpenLayerPort> port) {
  Ports.clear();
  Ports.push_back(std::move(port));
  RebuildPinList();
}

void TOpenLayerDevice::getKonfigData() {
  Bind(oldaapi::Binding(), kOpenLayersCaption);
  TIOInterface::getKonfigData();
  // Both start equal, so setKonfigData sees a difference only when another entry was picked.
  boardCopy_ = boardShown_ = BaseAddress;
  elementCopy_ = Element;
  channelCopy_ = static_cast<int>(Ports[0]->Pins.size());
}

void TOpenLayerDevice::setKonfigData() {
  // The count comes from the pins themselves in getKonfigData. A kind without a channel row, such
  // as the counter, therefore keeps the pins it has.
  Port().SetPinCount(channelCopy_);
  // The stored board stays until the user picks another entry.
  if (boardCopy_ != boardShown_) {
    const auto& boards = oldaapi::BoardList();
    const int board = boardCopy_ >= 0 && boardCopy_ < static_cast<int>(boards.size()) ? boardCopy_ : 0;
    BaseAddress = static_cast<std::uint16_t>(board);
    // The name is what the start opens; the number mainly tells whether a board is chosen at all.
    // Entry 0 clears the name.
    BoardName = board == 0 ? std::string() : boards[static_cast<std::size_t>(board)];
  }
  Element = std::clamp(elementCopy_, 0, 255);
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

int TOpenLayerDevice::ExecuteKonfigDialog() {
  Bind(oldaapi::Binding(), kOpenLayersCaption);
  // A copy, because an entry for an absent board may be added below and must not get into the
  // shared list.
  std::vector<std::string> boards = oldaapi::RebuildBoardList();
  // The start opens the board by its name: the entry shown is the one of that
  // name, wherever the library lists it now. A board it does not report keeps
  // an entry of its own, marked as such.
  boardShown_ = 0;
  if (BaseAddress != 0) {
    // The search skips entry 0, which is not a board. If the stored number is 3 but the name is
    // now listed second, entry 2 is shown.
    const auto named = std::find(boards.begin() + 1, boards.end(), BoardName);
    if (!BoardName.empty() && named != boards.end()) {
      boardShown_ = static_cast<int>(named - boards.begin());
    } else {
      // A record without a name is shown by its number, for example "#3" and the remark. This
      // entry lies past the end of the shared list, but setKonfigData does not look it up as long
      // as it stays selected.
      boards.push_back((BoardName.empty() ? "#" + std::to_string(BaseAddress) : BoardName) + NotPresentHere());
      boardShown_ = static_cast<int>(boards.size()) - 1;
    }
  }
  boardCopy_ = boardShown_;
  SetPinPanelPorts(Ports);
  if (KonfigDlg) {
    IPropertySink& sheet = KonfigDlg->Rows();
    sheet.AddCombo(Translate("Gerät"), boardCopy_, boards, 130);
    AddKindRows(sheet);
  }
  return TIOInterface::ExecuteKonfigDialog();
}

void TOpenLayerDevice::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // The derived kinds append their own fields after these, so the order here and in readFromStream
  // must stay the same.
  w.WriteInteger(Element);
  w.WriteString(BoardName);
  for (std::int32_t r : Reserved) w.WriteInteger(r);
}

void TOpenLayerDevice::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Element = std::clamp(r.ReadInteger(), 0, 255);
  BoardName = r.ReadString();
  for (std::int32_t& v : Reserved) v = r.ReadInteger();
  // The record may have brought another number of pins than the constructor made.
  Port().LastSent.resize(Ports[0]->Pins.size(), 0);
}

void TOpenLayerDevice::SimStart() {
  // Without the library nothing is started, the framework's part included.
  if (!Bind(oldaapi::Binding(), kOpenLayersCaption)) return;
  DeviceHandle = 0;
  SubsystemHandle = 0;
  if (BaseAddress != 0) {
    oldaapi::Initialize.Call(-1, BoardName.c_str(), &DeviceHandle);
    // A zero handle means the board did not open. The subsystem is then left alone, and the rest
    // of the start still takes place.
    if (DeviceHandle != 0) ConfigureSubsystem();
  }
  for (auto& p : Ports[0]->Pins) p->SetValue(0);
  TIOInterface::SimStart();
}

void TOpenLayerDevice::SimStop() {
  if (!oldaapi::Binding().Loaded()) return;
  TIOInterface::SimStop();
  if (BaseAddress != 0 && DeviceHandle != 0) {
    // The subsystem belongs to the device, so it is released first. Clearing the handles
    // afterwards keeps a second stop from releasing them again and lets Wait report the end.
    oldaapi::ReleaseDASS.Call(-1, SubsystemHandle);
    oldaapi::Terminate.Call(-1, DeviceHandle);
    DeviceHandle = 0;
    SubsystemHandle = 0;
  }
}

// Fetches the subsystem of the given type, with Element choosing among several of that type.
// Single value kinds are configured here; the counter passes false and calls Config itself once
// its settings are made.
void TOpenLayerDevice::OpenSubsystem(oldaapi::U32 type, bool singleValue) {
  oldaapi::GetDASS.Call(-1, DeviceHandle, type, static_cast<oldaapi::U32>(Element), &SubsystemHandle);
  if (!singleValue) return;
  oldaapi::SetDataFlow.Call(-1, SubsystemHandle, oldaapi::SingleValueFlow);
  oldaapi::Config.Call(-1, SubsystemHandle);
}

// Pauses after a library call. The run may end during the delay, so the state is tested again
// afterwards; on false the caller must return without using the handle.
bool TOpenLayerDevice::Wait() {
  Ports[0]->Delay(1);
  return Running && Ports[0]->Running && SubsystemHandle != 0;
}

void TOpenLayerAnalog::AddKindRows(IPropertySink& sheet) {
  sheet.AddCaption(Ports[0]->Name);
  sheet.AddSpin("Subsystem #", elementCopy_, 0, 255, 60);
  sheet.AddSpin(Translate("Kanäle"), channelCopy_, 1, 32, 60);
  AddModeRow(sheet);
  // The framework drops the handler when this dialog is destroyed.
  SetPinPanelConfigure([](IPinPanel& panel) {
    if (!panel.SelectedPin()) return;
    OpenLayerPinDialog(*panel.SelectedPin());
    // Shows the pin again, since the dialog may have changed its range and gain.
    panel.ShowPin(panel.SelectedPin());
  });
}

// Requested settings count only after Config, and the board may settle on a different range than
// asked for. Each range is therefore set, configured and read back, and the pins take what the
// board reports, so that their scale fits the raw values.
void TOpenLayerAnalog::ConfigureAnalog(oldaapi::U32 type, bool input) {
  using namespace oldaapi;
  OpenSubsystem(type, true);
  GetResolution.Call(-1, SubsystemHandle, &Resolution);
  GetEncoding.Call(-1, SubsystemHandle, &Encoding);
  auto& pins = Ports[0]->Pins;
  // The subsystem's range and channel type come from the first pin, so without pins there is
  // nothing more to set.
  if (pins.empty()) return;
  TPin& first = *pins[0];
  SetRange.Call(-1, SubsystemHandle, static_cast<double>(first.High), static_cast<double>(first.Low));
  Config.Call(-1, SubsystemHandle);
  // Preset with the requested range, so the pin keeps it if the library writes nothing back.
  double hi = static_cast<double>(first.High), lo = static_cast<double>(first.Low);
  GetRange.Call(-1, SubsystemHandle, &hi, &lo);
  first.High = hi;
  first.Low = lo;
  if (input) {
    // The input mode holds for the whole subsystem and is kept in the first pin only.
    SetChannelType.Call(-1, SubsystemHandle, first.Mode1 == 1 ? Differential : SingleEnded);
    U32 unused = 0;
    GetChannelType.Call(-1, SubsystemHandle, &unused);
  }
  // The highest raw value is the top of every pin's scale, 4095 for a 12-bit board.
  const U32 rawMax = RawMaximum(Resolution);
  for (std::size_t i = 0; i < pins.size(); ++i) {
    TPin& p = *pins[i];
    p.RawMin = 0;
    // A board reporting no bits still gets a scale that divides.
    p.RawMax = static_cast<std::uint16_t>(std::clamp<U32>(rawMax, 1, 0xFFFF));
    SetChannelRange.Call(-1, SubsystemHandle, static_cast<U32>(i), static_cast<double>(p.High),
                         static_cast<double>(p.Low));
    Config.Call(-1, SubsystemHandle);
    // Loaded again for each pin, because the variables still hold the range of the one before.
    hi = static_cast<double>(p.High);
    lo = static_cast<double>(p.Low);
    // A channel the board cannot report takes the subsystem's range.
    if (GetChannelRange.Call(-1, SubsystemHandle, static_cast<U32>(i), &hi, &lo) != 0)
      GetRange.Call(-1, SubsystemHandle, &hi, &lo);
    p.High = hi;
    p.Low = lo;
  }
}

TOpenLayer_AD::TOpenLayer_AD() { ReplacePort(std::make_unique<TOpenLayer_AD_Port>()); }

// Reads the mode from the first pin, the place where setKonfigData stores it and ConfigureAnalog
// looks for it.
bool TOpenLayer_AD::DifferentialMode() const { return !Ports[0]->Pins.empty() && Ports[0]->Pins[0]->Mode1 == 1; }

void TOpenLayer_AD::getKonfigData() {
  TOpenLayerDevice::getKonfigData();
  modeCopy_ = DifferentialMode() ? 1 : 0;
}

void TOpenLayer_AD::AddModeRow(IPropertySink& sheet) {
  static const std::vector<std::string> modes{"single ended", "differential"};
  sheet.AddCombo(Translate("Modus"), modeCopy_, modes, 120);
}

void TOpenLayer_AD::setKonfigData() {
  TOpenLayerDevice::setKonfigData();
  // Must follow the base call, which may create or remove pins.
  if (!Ports[0]->Pins.empty()) Ports[0]->Pins[0]->Mode1 = modeCopy_ == 1 ? 1 : 0;
}

void TOpenLayer_AD::ConfigureSubsystem() { ConfigureAnalog(0, true); }

void TOpenLayer_AD::MachEsJetzt() {
  if (Idle()) return;
  for (std::size_t i = 0; i < Ports[0]->Pins.size(); ++i) {
    TPin& p = *Ports[0]->Pins[i];
    std::int32_t value = 0;
    oldaapi::GetSingleValue.Call(-1, SubsystemHandle, &value, static_cast<oldaapi::U32>(i),
                                 static_cast<double>(p.Factor));
    auto raw = static_cast<oldaapi::U32>(value);
    // The pins count from 0 at the low end of the range, so boards that deliver two's complement
    // need the sign bit turned. At 12 bits a raw 0 becomes 2048, the middle of the scale.
    if (Encoding != oldaapi::StraightBinary) raw = oldaapi::FlipSign(raw, Resolution);
    p.SetRaw(static_cast<std::uint16_t>(raw & 0xFFFF));
    // Takes the amplification out again: with a gain of 2, a scaled 6 V gives a pin value of 3 V.
    // A gain of 0 skips the division.
    if (p.Factor != 0) p.SetValue(p.GetValue() / p.Factor);
    if (!Wait()) return;
  }
}

TOpenLayer_DA::TOpenLayer_DA() { ReplacePort(std::make_unique<TOpenLayer_DA_Port>()); }

void TOpenLayer_DA::getKonfigData() { TOpenLayerDevice::getKonfigData(); }

void TOpenLayer_DA::ConfigureSubsystem() { ConfigureAnalog(1, false); }

void TOpenLayer_DA::MachEsJetzt() {
  if (Idle()) return;
  auto& port = Port();
  // MachEsJetzt indexes LastSent by pin, so both must have the same length.
  port.LastSent.resize(port.Pins.size(), 0);
  for (std::size_t i = 0; i < port.Pins.size(); ++i) {
    TPin& p = *port.Pins[i];
    const Extended v = p.GetValue();
    if (v == port.LastSent[i]) continue;
    port.LastSent[i] = v;
    const Extended gain = p.Factor;
    // The value is divided by the gain before scaling: 8 V at a gain of 2 is sent as the raw
    // number for 4 V. A gain of 0 leaves the value undivided.
    auto raw = static_cast<oldaapi::U32>(p.GetRaw(gain != 0 ? v / gain : v));
    // GetRaw counts from 0 upwards; a board that expects two's complement gets the sign bit turned
    // back.
    if (Encoding != oldaapi::StraightBinary) raw = oldaapi::FlipSign(raw, Resolution);
    oldaapi::PutSingleValue.Call(-1, SubsystemHandle, static_cast<std::int32_t>(raw), static_cast<oldaapi::U32>(i),
                                 static_cast<double>(gain));
    if (!Wait()) return;
  }
}

void TOpenLayerDigital::AddKindRows(IPropertySink& sheet) {
  sheet.AddCaption(Ports[0]->Name);
  sheet.AddSpin("Subsystem #", elementCopy_, 0, 255, 60);
  portCopy_ = PortIndex;
  sheet.AddCombo("Port", portCopy_, PortNames(), 60);
  sheet.AddSpin(Translate("Kanäle"), channelCopy_, 1, 16, 60);
}

void TOpenLayerDigital::setKonfigData() {
  TOpenLayerDevice::setKonfigData();
  // Six ports, A to F, so the index runs from 0 to 5.
  PortIndex = std::clamp(portCopy_, 0, 5);
}

void TOpenLayerDigital::writeToStream(TStream& stream, TWriter& w) {
  TOpenLayerDevice::writeToStream(stream, w);
  // Comes after the base fields, where readFromStream expects it.
  w.WriteInteger(PortIndex);
}

void TOpenLayerDigital::readFromStream(TStream& stream, TReader& r) {
  TOpenLayerDevice::readFromStream(stream, r);
  PortIndex = std::clamp(r.ReadInteger(), 0, 5);
}

TOpenLayer_DOUT::TOpenLayer_DOUT() { ReplacePort(std::make_unique<TOpenLayer_DOUT_Port>()); }

void TOpenLayer_DOUT::getKonfigData() {
  TOpenLayerDevice::getKonfigData();
  portCopy_ = PortIndex;
}

void TOpenLayer_DOUT::ConfigureSubsystem() {
  OpenSubsystem(3, true);
  LastWord = static_cast<std::uint16_t>(~Word);  // the first step writes
}

void TOpenLayer_DOUT::MachEsJetzt() {
  if (Idle()) return;
  // All pins go out together as one word, and PortIndex takes the place of the channel number. An
  // unchanged word causes no call and no pause.
  Word = Ports[0]->GetPortWord();
  if (Word == LastWord) return;
  LastWord = Word;
  oldaapi::PutSingleValue.Call(-1, SubsystemHandle, Word, static_cast<oldaapi::U32>(PortIndex), 1.0);
  Wait();
}

TOpenLayer_DIN::TOpenLayer_DIN() { ReplacePort(std::make_unique<TOpenLayer_DIN_Port>()); }

void TOpenLayer_DIN::getKonfigData() {
  TOpenLayerDevice::getKonfigData();
  portCopy_ = PortIndex;
}

void TOpenLayer_DIN::ConfigureSubsystem() { OpenSubsystem(2, true); }

void TOpenLayer_DIN::MachEsJetzt() {
  if (Idle()) return;
  std::int32_t value = 0;
  oldaapi::GetSingleValue.Call(-1, SubsystemHandle, &value, static_cast<oldaapi::U32>(PortIndex), 1.0);
  // The reading arrives in 32 bits, of which the port word takes the lower 16.
  Ports[0]->SetPortWord(static_cast<std::uint16_t>(value & 0xFFFF));
  Wait();
}

TOpenLayer_CT::TOpenLayer_CT() { ReplacePort(std::make_unique<TOpenLayer_CT_Port>()); }

void TOpenLayer_CT::getKonfigData() {
  TOpenLayerDevice::getKonfigData();
  // The rows edit this copy, so the lists in use stay as they are until setKonfigData.
  listCopy_ = Lists;
}

void TOpenLayer_CT::AddKindRows(IPropertySink& sheet) {
  const auto& lists = oldaapi::CounterLists();
  sheet.AddCaption(Ports[0]->Name);
  sheet.AddSpin("Subsystem #", elementCopy_, 0, 255, 60);
  for (int n = 0; n < oldaapi::CounterListCount; ++n) {
    // Lists 5 and 6, the start and stop edge, get a heading of their own.
    if (n == 5) sheet.AddCaption("Edge-to-edge measurement");
    sheet.AddCombo(lists[static_cast<std::size_t>(n)].Caption, listCopy_[static_cast<std::size_t>(n)],
                   lists[static_cast<std::size_t>(n)].Texts, 180);
  }
}

void TOpenLayer_CT::ConfigureSubsystem() {
  using namespace oldaapi;
  OpenSubsystem(5, false);
  const auto& lists = CounterLists();
  // The order must be that of CounterLists, because the same index picks the setter, the first
  // code and the stored choice.
  const TVendorEntry<Code(U32, U32)>* setters[CounterListCount] = {
      &SetCTMode,    &SetClockSource,      &SetGateType,       &SetCascadeMode,
      &SetPulseType, &SetMeasureStartEdge, &SetMeasureStopEdge};
  for (std::size_t n = 0; n < CounterListCount; ++n)
    setters[n]->Call(-1, SubsystemHandle, lists[n].FirstCode + static_cast<U32>(Lists[n]));
  // Config puts the settings into effect and so has to stand between the last setter and Start.
  Config.Call(-1, SubsystemHandle);
  Start.Call(-1, SubsystemHandle);
}

void TOpenLayer_CT::MachEsJetzt() {
  if (Idle()) return;
  auto& port = Port();
  port.LastSent.resize(3, 0);
  const TVendorEntry<oldaapi::Code(oldaapi::U32, double)>* setters[2] = {&oldaapi::SetClockFrequency,
                                                                         &oldaapi::SetPulseWidth};
  // Pin 0 goes with the clock frequency, pin 1 with the pulse width. A change stops the counter,
  // sets the value, configures and starts again; if both change in one cycle, this happens twice.
  for (std::size_t n = 0; n < 2; ++n) {
    const Extended v = port.Pins[n]->GetValue();
    if (v == port.LastSent[n]) continue;
    // Remembered before the calls, so an unchanged value does not restart the counter in the next
    // cycle.
    port.LastSent[n] = v;
    oldaapi::Stop.Call(-1, SubsystemHandle);
    setters[n]->Call(-1, SubsystemHandle, static_cast<double>(v));
    oldaapi::Config.Call(-1, SubsystemHandle);
    oldaapi::Start.Call(-1, SubsystemHandle);
    if (!Wait()) return;
  }
  oldaapi::U32 count = 0;
  oldaapi::ReadEvents.Call(-1, SubsystemHandle, &count);
  port.Pins[2]->SetValue(static_cast<Extended>(count));
  Wait();
}

void TOpenLayer_CT::setKonfigData() {
  TOpenLayerDevice::setKonfigData();
  const auto& lists = oldaapi::CounterLists();
  // The limits keep each code within its own list: a mode index of 9 becomes 6, which gives code
  // 706 and not one beyond the last mode.
  for (std::size_t n = 0; n < Lists.size(); ++n)
    Lists[n] = std::clamp(listCopy_[n], 0, static_cast<int>(lists[n].Texts.size()) - 1);
}

void TOpenLayer_CT::writeToStream(TStream& stream, TWriter& w) {
  TOpenLayerDevice::writeToStream(stream, w);
  for (int v : Lists) w.WriteInteger(v);
}

void TOpenLayer_CT::readFromStream(TStream& stream, TReader& r) {
  TOpenLayerDevice::readFromStream(stream, r);
  const auto& lists = oldaapi::CounterLists();
  // Stored indexes get the same limits as those from the dialog, since ConfigureSubsystem adds
  // them to the first code without a check.
  for (std::size_t n = 0; n < Lists.size(); ++n)
    Lists[n] = std::clamp(r.ReadInteger(), 0, static_cast<int>(lists[n].Texts.size()) - 1);
}

void TOpenLayer_CT::SimStop() {
  // The counter is stopped while its handle is still valid; the base method releases the subsystem
  // and clears the handle.
  if (oldaapi::Binding().Loaded() && SubsystemHandle != 0) oldaapi::Stop.Call(-1, SubsystemHandle);
  TOpenLayerDevice::SimStop();
}
