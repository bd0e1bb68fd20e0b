/*
 * Splits one counter into two ports: the load port writes a start value to the library and the
 * counter port reads the count back. Family, counter number and mode are kept on the interface,
 * and UpdatePorts copies them into both ports, so a change to them reaches the hardware calls only
 * after UpdatePorts. SimStart loads the family's library. The ports ask Bound in each cycle and do
 * nothing until that library is there.
 */
#include "hardware/boards/IO_Meilhaus_8254_Counter.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/IO_Meilhaus_ME4600.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// Counts from 0, so the position in a combo is the stored value itself: six modes give the endings
// 0 to 5.
std::vector<std::string> Numbered(const std::string& word, int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back(word + " " + std::to_string(i));
  return items;
}

}  // namespace

std::int32_t TME8254Port::ModeCode() const { return Family == mecounter::ME4600 ? 0x00050101 + Mode : Mode; }

// A family without a binding gives a null pointer, which counts as not bound.
bool TME8254Port::Bound() const {
  const TVendorBinding* b = mecounter::Binding(Family);
  return b && b->Loaded();
}

TME8254LadeRegister::TME8254LadeRegister() {
  Name = ByLanguage("Laderegister", "Load register", "Load register");
  AddPin(ByLanguage("Startwert", "Initial value", "Initial value"), "I", 0, 0, false);
  AddPin(ByLanguage("Laden", "Load", "Load"), "|LD", 0, 5.0L, false);
  SetIsInput(false);
}

// Acts on level changes only. High after low just arms the edge, and low after high loads the
// start value once; a level that stays the same returns at once.
void TME8254LadeRegister::MachEsJetzt() {
  if (!Running || !Bound()) return;
  const bool level = Pins[LOAD]->GetLogic();
  if (level == lastLevel_) return;
  if (level) {
    lastLevel_ = true;
    return;
  }
  // The low level is remembered only once loaded: a start value without a number
  // leaves the edge pending, so every cycle tries again while the load input stays low.
  const std::optional<std::int64_t> start = ClampedDeviceInteger(Pins[START]->GetValue(), 0, 65535);
  if (!start) return;
  // The bounds 0 to 65535 above let the start value fit the 16-bit cast.
  mecounter::CntWrite(Family, BaseAddress, Counter, ModeCode(), static_cast<std::uint16_t>(*start));
  lastLevel_ = false;
}

TME8254CounterRegister::TME8254CounterRegister() {
  Name = ByLanguage("Zähler", "Counter", "Compteur");
  AddPin(ByLanguage("Zählerstand", "Count", "Count"), "Z", 0, 5.0L, false);
  SetIsInput(true);
}

void TME8254CounterRegister::MachEsJetzt() {
  if (!Running || !Bound()) return;
  std::uint32_t count = 0;
  mecounter::CntRead(Family, BaseAddress, Counter, &count);
  Pins[0]->SetValue(static_cast<Extended>(count));
  Delay(10);
}

TME8254::TME8254() {
  Name = ByLanguage("Meilhaus 8254-Zähler", "Meilhaus 8254 counter", "Meilhaus 8254 counter");
  GreyInPalette = true;
  // The order is fixed: readFromStream expects the load port at index 0 and the counter port at
  // index 1.
  AdoptPorts<TME8254LadeRegister, TME8254CounterRegister>();
}

std::string TME8254::BiboName() const {
  return ByLanguage("Meilhaus\r8254-Zähler", "Meilhaus\r8254 counter", "Meilhaus\rCompteur 8254");
}

// The cast is unchecked, so every port of this interface must be a TME8254Port.
void TME8254::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) {
    auto& port = static_cast<TME8254Port&>(*p);
    port.Family = Family;
    port.Counter = Counter;
    port.Mode = Mode;
  }
}

void TME8254::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Family);
  w.WriteInteger(Counter);
  w.WriteInteger(Mode);
  w.WriteInteger(ClockSource);
}

// Reads the fields in the order writeToStream wrote them. Values out of range are pulled to the
// nearest limit, so a counter number of 40 becomes 29. A replaced port starts with default
// settings, which is why UpdatePorts comes last.
void TME8254::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Each port keeps its own pins whatever the record carried.
  if (Ports[0]->Pins.size() != 2) Ports[0] = std::make_unique<TME8254LadeRegister>();
  if (Ports[1]->Pins.size() != 1) Ports[1] = std::make_unique<TME8254CounterRegister>();
  Family = std::clamp(r.ReadInteger(), 0, mecounter::FamilyCount - 1);
  Counter = std::clamp(r.ReadInteger(), 0, Counters - 1);
  Mode = std::clamp(r.ReadInteger(), 0, Modes - 1);
  ClockSource = std::clamp(r.ReadInteger(), 0, Sources - 1);
  BaseAddress = meilhaus::ClampBoard(BaseAddress);
  RebuildPinList();
  UpdatePorts();
}

void TME8254::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  if (!LoadMECounterLibraries(Family)) {
    ShowDriverRequired(Name);
    return;
  }
  // The clock source is passed on for the ME-1400 alone; for the other families the setting has no
  // effect here.
  if (Family == mecounter::ME1400) mecounter::CntInitSrc(BaseAddress, Counter, ClockSource);
}

void TME8254::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  // The board number is edited in a copy and reaches BaseAddress only in setKonfigData.
  board_ = BaseAddress;
  sheet.AddCombo(Translate("Typ"), Family, {"ME-1400", "ME-4600", "ME-8100"}, 135);
  meilhaus::AddBoardRow(sheet, board_, 135);
  sheet.AddCombo(Translate("Zähler"), Counter, Numbered(Translate("Zähler"), Counters), 135);
  sheet.AddCombo(Translate("Modus"), Mode, Numbered(Translate("Modus"), Modes), 135);
  sheet.AddCombo("Source", ClockSource, {"SUB D", "1 MHZ", "10 MHZ", "PREVIOUS"}, 135);
}

// Clamps before the ports get the values, so an index of -1 from a combo turns into 0.
void TME8254::setKonfigData() {
  BaseAddress = meilhaus::ClampBoard(board_);
  Family = std::clamp(Family, 0, mecounter::FamilyCount - 1);
  Counter = std::clamp(Counter, 0, Counters - 1);
  Mode = std::clamp(Mode, 0, Modes - 1);
  ClockSource = std::clamp(ClockSource, 0, Sources - 1);
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}
