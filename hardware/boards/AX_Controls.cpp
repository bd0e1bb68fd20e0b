/*
 * Turns typed C++ calls into dispatch calls on the vendors' device controls. Each operation lays
 * its arguments in a TVariant array in the control's parameter order, invokes one dispatch id on
 * the object the wrapper owns, and converts the returned variant where there is a result. The ids
 * come from enums or from per-control tables, so controls of one family share their methods.
 * Create makes no wrapper without a dispatch object, which is why the methods use Dispatch()
 * unchecked. Exceptions are caught only during creation; one thrown by Invoke reaches the caller.
 */
#include "hardware/boards/AX_Controls.h"

using activex::TInvokeKind;
using activex::TVariant;

// The catch-all turns an exception of any type into null, and Create hands that null on instead of
// building a wrapper, so callers have a single pointer to test.
std::unique_ptr<activex::IDispatchObject> TOleControl::TryCreate(const std::string& classId, void* owner) {
  try {
    return activex::CreateControl(classId, owner);
  } catch (...) {
    return nullptr;
  }
}

// ---- Voltcraft ----

const TVoltcraftIds TAD_USB2XX::Ids{
    "{3FA65AAD-3DF5-4D30-8FA7-799205B01C91}", "{BFD9E61F-75C4-4B33-8949-73A64F014514}", 1, 12, 13, 14};
// In field order this is Open 1, Close 0, Analog 10, Digital 8. The zero makes HasClose() false
// and Close() a no-op. Wrappers keep a reference to the table, not a copy, so it must outlive
// them.
const TVoltcraftIds TAD_USB::Ids{
    "{A65DC4E4-C4EE-11D3-B92D-F8F51A18FC47}", "{A65DC4E2-C4EE-11D3-B92D-F8F51A18FC47}", 1, 0, 10, 8};

bool TVoltcraftControl::Open(std::int16_t device) {
  TVariant args[] = {TVariant::Short(device)};
  return Dispatch().Invoke(ids_.Open, TInvokeKind::Method, args).AsBool();
}

void TVoltcraftControl::Close() {
  // Zero is a valid dispatch id in COM, the default member, so without this test a control lacking
  // Close would get a call to something else.
  if (ids_.Close != 0) Dispatch().Invoke(ids_.Close, TInvokeKind::Method, {});
}

double TVoltcraftControl::GetAnalog(std::int16_t device, std::int16_t channel) {
  TVariant args[] = {TVariant::Short(device), TVariant::Short(channel)};
  return Dispatch().Invoke(ids_.Analog, TInvokeKind::PropertyGet, args).AsDouble();
}

// Reading and writing share one dispatch id; only the invoke kind tells them apart. The new value
// follows the indices as the last argument.
void TVoltcraftControl::SetAnalog(std::int16_t device, std::int16_t channel, double value) {
  TVariant args[] = {TVariant::Short(device), TVariant::Short(channel), TVariant::Double(value)};
  Dispatch().Invoke(ids_.Analog, TInvokeKind::PropertyPut, args);
}

std::int16_t TVoltcraftControl::GetDigital(std::int16_t device) {
  TVariant args[] = {TVariant::Short(device)};
  // Narrowing to 16 bits keeps the bit pattern but not the sign: 65535 comes back as -1, so
  // callers should test bits rather than compare sizes.
  return static_cast<std::int16_t>(Dispatch().Invoke(ids_.Digital, TInvokeKind::PropertyGet, args).AsInt());
}

void TVoltcraftControl::SetDigital(std::int16_t device, std::int16_t value) {
  TVariant args[] = {TVariant::Short(device), TVariant::Short(value)};
  Dispatch().Invoke(ids_.Digital, TInvokeKind::PropertyPut, args);
}

// ---- LabJack U12 ----

std::int32_t TLjackuwx::AISample(std::int32_t& localId, std::int32_t& ioState, std::int32_t led, std::int32_t channels,
                                 std::int32_t gains, std::int32_t& overVoltage, float (&volts)[4]) {
  // The position decides the meaning, so the constants must stay to keep the later arguments in
  // place. The Ref variants point at the caller's variables, through which the control can hand
  // back its results beside the returned code.
  TVariant args[] = {TVariant::RefInt(localId),
                     TVariant::Int(0),
                     TVariant::RefInt(ioState),
                     TVariant::Int(0),
                     TVariant::Int(led),
                     TVariant::Int(4),
                     TVariant::Int(channels),
                     TVariant::Int(gains),
                     TVariant::Int(0),
                     TVariant::RefInt(overVoltage),
                     TVariant::RefSingle(volts[0]),
                     TVariant::RefSingle(volts[1]),
                     TVariant::RefSingle(volts[2]),
                     TVariant::RefSingle(volts[3])};
  return Dispatch().Invoke(kSample, TInvokeKind::Method, args).AsInt();
}

std::int32_t TLjackuwx::Pack(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  TVariant args[] = {TVariant::Int(a), TVariant::Int(b), TVariant::Int(c), TVariant::Int(d)};
  return Dispatch().Invoke(kPack, TInvokeKind::Method, args).AsInt();
}

std::int32_t TLjackuwx::Update(std::int32_t& localId, std::int32_t dDirections, std::int32_t ioDirections,
                               std::int32_t& dStates, std::int32_t& ioStates, std::int32_t resetCounter, double& count,
                               float out0, float out1) {
  // dStates and ioStates carry values in and may come back changed, so a caller that reuses the
  // variables must set them again before the next update.
  TVariant args[] = {
      TVariant::RefInt(localId),  TVariant::Int(0),           TVariant::Int(dDirections), TVariant::Int(ioDirections),
      TVariant::RefInt(dStates),  TVariant::RefInt(ioStates), TVariant::Int(1),           TVariant::Int(resetCounter),
      TVariant::RefDouble(count), TVariant::Single(out0),     TVariant::Single(out1)};
  return Dispatch().Invoke(kUpdate, TInvokeKind::Method, args).AsInt();
}

// ---- BMC ----

namespace {

// Not owned, and null until SetControlOwner is called. Create does not consult it: its owner
// defaults to null, so the caller has to pass ControlOwner() itself. A later change does not reach
// controls already made.
void* gOwner = nullptr;

void Put(activex::IDispatchObject& d, std::int32_t dispid, TVariant value) {
  TVariant args[] = {std::move(value)};
  d.Invoke(dispid, TInvokeKind::PropertyPut, args);
}

}  // namespace

void SetControlOwner(void* owner) { gOwner = owner; }
void* ControlOwner() { return gOwner; }

// The id comes from the table given at construction: the same call addresses member 3 on TmeMPIO
// and member 1 on the TmeMADControl classes.
void TmeMControl::SetCardId(std::int32_t id) { Put(Dispatch(), members_.CardId, TVariant::Int(id)); }
void TmeMControl::SetDisableErrors(bool disable) {
  Put(Dispatch(), members_.DisableErrors, TVariant::Boolean(disable));
}

void TmeMControl::WritePort(std::int16_t port, std::int32_t value) {
  TVariant args[] = {TVariant::Short(port), TVariant::Int(value)};
  Dispatch().Invoke(members_.WritePort, TInvokeKind::Method, args);
}

std::int32_t TmeMControl::ReadPort(std::int16_t port) {
  TVariant args[] = {TVariant::Short(port)};
  return Dispatch().Invoke(members_.ReadPort, TInvokeKind::Method, args).AsInt();
}

void TmeMControl::Refresh() { Dispatch().Invoke(members_.Refresh, TInvokeKind::Method, {}); }

// Designated initialisers must follow the declaration order of TmeMMembers, so reordering its
// fields means reordering both tables.
const TmeMMembers TmeMPIO::Members{.CardId = 3, .DisableErrors = 9, .Refresh = 15, .WritePort = 14, .ReadPort = 17};

// dispid goes out unchecked, so it must be a kDirPort value; 9, for instance, would set
// DisableErrors instead.
void TmeMPIO::SetDirection(std::int32_t dispid, std::int32_t output) { Put(Dispatch(), dispid, TVariant::Int(output)); }

const TmeMMembers TmeMADControl::Members{
    .CardId = 1, .DisableErrors = 5, .Refresh = 8, .WritePort = 14, .ReadPort = 16};
// Create finds the class id through the field name ClassId in Ids; without that field it would
// look for ClassIdText.
const TmeMADIds TmeMADDA::Ids{"{5653F80C-009B-11D4-831F-00105A3831C1}", "{5653F80A-009B-11D4-831F-00105A3831C1}"};
const TmeMADIds TmeMADfo::Ids{"{119E24F6-A019-11D4-83B3-00105A3831C1}", "{119E24F4-A019-11D4-83B3-00105A3831C1}"};

float TmeMADControl::ReadAnalog(std::int16_t channel) {
  TVariant args[] = {TVariant::Short(channel)};
  return static_cast<float>(Dispatch().Invoke(kReadAnalog, TInvokeKind::Method, args).AsDouble());
}

void TmeMADControl::WriteAnalog(std::int16_t channel, float value) {
  TVariant args[] = {TVariant::Short(channel), TVariant::Single(value)};
  Dispatch().Invoke(kWriteAnalog, TInvokeKind::Method, args);
}

void TPC20::SetCardId(std::int32_t id) { Put(Dispatch(), kCardId, TVariant::Int(id)); }
void TPC20::SetDirection(int group, std::int32_t output) {
  // The four direction properties have consecutive ids: group 0 gives 6 and group 3 gives 9. Group
  // 4 would give 10, which is kAnalogInRange, so the range of group matters.
  Put(Dispatch(), kDirPin01to08 + group, TVariant::Int(output));
}
void TPC20::SetAnalogInRange(std::int32_t range) { Put(Dispatch(), kAnalogInRange, TVariant::Int(range)); }

double TPC20::ReadAnalog(std::int32_t channel) {
  TVariant args[] = {TVariant::Int(channel)};
  return Dispatch().Invoke(kReadAnalog, TInvokeKind::Method, args).AsDouble();
}

void TPC20::WriteAnalog(std::int32_t channel, double value) {
  TVariant args[] = {TVariant::Int(channel), TVariant::Double(value)};
  Dispatch().Invoke(kWriteAnalog, TInvokeKind::Method, args);
}

std::int32_t TPC20::GetLine(std::int32_t line) {
  TVariant args[] = {TVariant::Int(line)};
  return Dispatch().Invoke(kDigitalLine, TInvokeKind::PropertyGet, args).AsInt();
}

void TPC20::SetLine(std::int32_t line, std::int32_t value) {
  TVariant args[] = {TVariant::Int(line), TVariant::Int(value)};
  Dispatch().Invoke(kDigitalLine, TInvokeKind::PropertyPut, args);
}

// ---- LibadX ----

bool TLIBADX::Open(const std::string& name) {
  // Device names are plain ASCII ("usbbase", "im:" and an address).
  std::u16string wide(name.begin(), name.end());
  // Each byte was widened to one UTF-16 unit without decoding, so "im:" becomes three units, while
  // a two-byte UTF-8 character would become two wrong ones.
  TVariant args[] = {TVariant::Wide(std::move(wide))};
  return Dispatch().Invoke(kOpen, TInvokeKind::Method, args).AsBool();
}

void TLIBADX::Close() { Dispatch().Invoke(kClose, TInvokeKind::Method, {}); }

float TLIBADX::AnalogIn(std::int32_t index, std::int32_t range) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(range)};
  return static_cast<float>(Dispatch().Invoke(kAnalogIn, TInvokeKind::PropertyGet, args).AsDouble());
}

// Unlike the Voltcraft controls, input and output are separate members here, 15 and 16, each
// indexed by channel and range.
void TLIBADX::AnalogOut(std::int32_t index, std::int32_t range, float value) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(range), TVariant::Single(value)};
  Dispatch().Invoke(kAnalogOut, TInvokeKind::PropertyPut, args);
}

std::int32_t TLIBADX::DigitalIn(std::int32_t index) {
  TVariant args[] = {TVariant::Int(index)};
  return Dispatch().Invoke(kDigitalIn, TInvokeKind::PropertyGet, args).AsInt();
}

void TLIBADX::DigitalOut(std::int32_t index, std::int32_t value) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(value)};
  Dispatch().Invoke(kDigitalOut, TInvokeKind::PropertyPut, args);
}

bool TLIBADX::LineIn(std::int32_t index, std::int32_t line) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(line)};
  return Dispatch().Invoke(kLineIn, TInvokeKind::PropertyGet, args).AsBool();
}

void TLIBADX::LineOut(std::int32_t index, std::int32_t line, bool value) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(line), TVariant::Boolean(value)};
  Dispatch().Invoke(kLineOut, TInvokeKind::PropertyPut, args);
}

// Only the write side is wrapped, so a caller that needs the current direction must remember what
// it set.
void TLIBADX::Direction(std::int32_t index, std::int32_t value) {
  TVariant args[] = {TVariant::Int(index), TVariant::Int(value)};
  Dispatch().Invoke(kDirection, TInvokeKind::PropertyPut, args);
}
