/*
 * Drives Quancom cards through QLIB32.dll, which all drivers here share by one binding. The USB
 * module has a single port that writes relays or reads opto inputs, depending on its type. Each
 * generic kind also has one port, whose Function index selects the library call and, for digital
 * ports, the number of pins. A run opens the card and the port steps pass its handle to the
 * library; at handle 0 they return at once. Output ports remember the last value sent in Last and
 * write only when it changes. Type and function are edited as copies in the dialog and applied in
 * setKonfigData, because a change rebuilds the pins.
 */
#include "hardware/boards/IO_Quancom.h"

#include <algorithm>
#include <optional>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace qlib {

// The binding is created on the first call, so the entries below can use it during static
// initialisation, and every driver gets the same one.
TVendorBinding& Binding() {
  static TVendorBinding b(
      TVendorLibraryOptions("QLIB32.dll"),
      {"QAPIExtOpenCard", "QAPIExtCloseCard", "QAPIExtWriteDO1", "QAPIExtWriteDO8", "QAPIExtWriteDO16",
       "QAPIExtWriteDO32", "QAPIExtWriteDO64", "QAPIExtReadDI1", "QAPIExtReadDI8", "QAPIExtReadDI16", "QAPIExtReadDI32",
       "QAPIExtReadDI64", "QAPIExtWriteDA", "QAPIExtLatchDA", "QAPIExtReadAD", "QAPIGetLastErrorStringEx"});
  return b;
}

// The header declares these entries extern, which gives the const objects here external linkage.
const KORVIX_VENDOR_ENTRY(OpenCard, Binding(), QAPIExtOpenCard);
const KORVIX_VENDOR_ENTRY(CloseCard, Binding(), QAPIExtCloseCard);
const KORVIX_VENDOR_ENTRY(WriteDO1, Binding(), QAPIExtWriteDO1);
const KORVIX_VENDOR_ENTRY(WriteDO8, Binding(), QAPIExtWriteDO8);
const KORVIX_VENDOR_ENTRY(WriteDO16, Binding(), QAPIExtWriteDO16);
const KORVIX_VENDOR_ENTRY(WriteDO32, Binding(), QAPIExtWriteDO32);
const KORVIX_VENDOR_ENTRY(WriteDO64, Binding(), QAPIExtWriteDO64);
const KORVIX_VENDOR_ENTRY(ReadDI1, Binding(), QAPIExtReadDI1);
const KORVIX_VENDOR_ENTRY(ReadDI8, Binding(), QAPIExtReadDI8);
const KORVIX_VENDOR_ENTRY(ReadDI16, Binding(), QAPIExtReadDI16);
const KORVIX_VENDOR_ENTRY(ReadDI32, Binding(), QAPIExtReadDI32);
const KORVIX_VENDOR_ENTRY(ReadDI64, Binding(), QAPIExtReadDI64);
const KORVIX_VENDOR_ENTRY(WriteDA, Binding(), QAPIExtWriteDA);
const KORVIX_VENDOR_ENTRY(LatchDA, Binding(), QAPIExtLatchDA);
const KORVIX_VENDOR_ENTRY(ReadAD, Binding(), QAPIExtReadAD);

const std::vector<std::string>& CardTypeList() {
  static const std::vector<std::string> list = [] {
    // A name's position is its card id, which is what the drivers store and pass to the library.
    // Inserting or removing a name would shift the ids of all that follow it.
    static const char* const names[] = {
        "PAR8DA",       "UNITIMER",     "PAR12AD",     "PDAC4",         "PAD12",       "sPAD16",       "PAD12DAC4",
        "PAD16DAC4",    "PUNIREL",      "ADGVT12",     "ADGVT16",       "PAR16AD",     "PREL8",        "PREL16",
        "POPTOREL16",   "POPTO16IN",    "PWDOG",       "POPTOLCA",      "WATCHDOG",    "PTTL24IO",     "PROTO1",
        "PROTO2",       "PAR8R",        "PAR8O",       "PAR48IO",       "PAR2DA",      "DAC4",         "OPTORELTTL",
        "OPTOREL16",    "OPTOMOS",      "OPTOLCALC",   "OPTOLCA",       "OPTO16IN",    "DAC4UI",       "DAC16BITDUAL",
        "ADI1",         "ADI2",         "AD12BIT",     "C3X32BIT",      "R220V",       "REL16",        "REL8",
        "REL8UM",       "TIMER9",       "TIMER9LCA",   "TTL24IO",       "WATCHDOG3",   "MFB51",        "TAP13PCI",
        "TAP13ISA",     "USBWDOG1",     "USBWDOG2",    "USBWDOG3",      "GPIB",        "PCIGPIB",      "USBGPIB",
        "PCITTL32",     "PCIOPTOREL16", "PCIOPTO16IO", "PCIOPTO16IOLC", "PCIREL16",    "PCIPROTO",     "USBOPTOREL16",
        "USBOPTO16IO",  "USBREL8",      "USBOPTO8",    "PCIAD16DAC4",   "USBREL8LC",   "USBOPTO8LC",   "LOGICANALYZER",
        "TASTMAUS1",    "PCIWDOG3",     "PCIWDOG4",    "USBOPTOREL32",  "USBOPTOIO32", "PCIEXT64",     "PCITTL64",
        "USBFLASH",     "USBAD8LC",     "USBOPTOIN64", "USBOPTOOUT64",  "USBREL64",    "PCITTL64FIFO", "PCIDAC416",
        "USBAD8DAC2",   "SEROPTOREL32", "SERREL64",    "ETHOPTOREL32",  "ETHREL64",    "USBOPTOREL8",  "USBOPTOIO8",
        "USBAD8DAC214", "USBTTL24",     "ETHOPTO64IN", "ETHOPTO64OUT",  "ETHOPTO32IO", "ETHOPTOREL16", "ETHOPTO16IO",
        "ETHOPTOREL8",  "ETHOPTO8IO",   "SEROPTO64IN", "SEROPTO64OUT",  "SEROPTO32IO", "SEROPTOREL16", "SEROPTO16IO",
        "SEROPTOREL8",  "SEROPTO8IO",   "USBPROTO1",   "USBCAN1",       "USBSPIMON",   "USBSPIANA",    "USBCOUNTER1",
        "PCIEXPTTL128", "PCIEXPPROTO1"};
    constexpr int named = static_cast<int>(sizeof names / sizeof names[0]);
    std::vector<std::string> out;
    out.reserve(256);
    // Ids past the last name are listed as RESERVED, so the list has 256 entries and covers the
    // whole 0 to 255 range that CardId is clamped to.
    for (int id = 0; id < 256; ++id) out.push_back(std::to_string(id) + " = " + (id < named ? names[id] : "RESERVED"));
    return out;
  }();
  return list;
}

const std::vector<std::string>& DeviceList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    // Sixteen entries, matching the 0 to 15 range of DeviceNumber.
    for (int n = 0; n < 16; ++n) out.push_back("Device #" + std::to_string(n));
    return out;
  }();
  return list;
}

}  // namespace qlib

bool LoadQLIB32Library() { return qlib::Binding().Load(); }

namespace {

constexpr double kQuancomWaitMs = 10;

}  // namespace

// ---- The USB relay / opto module ----

TQuancom_USBREL8_DOutPort::TQuancom_USBREL8_DOutPort() { ApplyType(0); }

void TQuancom_USBREL8_DOutPort::ApplyType(int type) {
  // Made from this port before its pins are cleared, and alive until the new ones are in place. It
  // has to stay ahead of ClearPins.
  const TPinNamesKept kept(*this);
  Type = type;
  ClearPins();
  Pins.clear();
  const bool relays = type < 2;
  const std::string caption = relays ? Translate("Relais") : std::string("Opto IN");
  Name = caption;
  AddNumberedPins(caption, (relays ? "R" : "IN"), 1, 8, 0, 5.0L, false);
  SetIsInput(!relays);
}

void TQuancom_USBREL8_DOutPort::MachEsJetzt() {
  if (Handle == 0) return;
  if (Type < 2) {
    const std::uint16_t word = GetPortWord();
    // An unchanged relay word costs neither a write nor the wait below.
    if (word == Last) return;
    Last = word;
    qlib::WriteDO8.Call(0, Handle, 0, word, 0);
  } else {
    // Opto inputs are read at every step, so this branch always reaches the wait.
    SetPortWord(static_cast<std::uint16_t>(qlib::ReadDI8.Call(0, Handle, 0, 0)));
  }
  Delay(kQuancomWaitMs);
}

// The base reset comes first, then one extra step sends the resulting relay word at once instead
// of leaving it to a cycle that may not come. If the word still equals Last, nothing is written.
void TQuancom_USBREL8_DOutPort::Reset() {
  if (Handle == 0) return;
  TIOPort::Reset();
  MachEsJetzt();
}

TQuancom_USBREL8::TQuancom_USBREL8() : TDeviceNumberDriver(3) {
  Name = "Quancom";
  HelpContext = 37000;
  // Port() casts Ports[0] to this class without a check, so this port must exist and stay the
  // first.
  Ports.push_back(std::make_unique<TQuancom_USBREL8_DOutPort>());
  RebuildPinList();
  LoadQLIB32Library();
}

int TQuancom_USBREL8::CardId(int type) {
  // These are positions in CardTypeList, in the order of the dialog's type names: type 1,
  // USBREL8LC, is card id 67, and type 2, USBOPTO8, is 65.
  static constexpr int ids[TypeCount] = {64, 67, 65, 68};
  return ids[std::clamp(type, 0, TypeCount - 1)];
}

// The one place where type_ changes, so it stays within 0 to 3 and the port's pins agree with it.
// The pin list is rebuilt afterwards because ApplyType replaces the pins.
void TQuancom_USBREL8::SetModuleType(int type) {
  type_ = std::clamp(type, 0, TypeCount - 1);
  Port().ApplyType(type_);
  RebuildPinList();
  UpdatePorts();
}

void TQuancom_USBREL8::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  static const std::vector<std::string> types{"USBREL8", "USBREL8LC", "USBOPTO8", "USBOPTO8LC"};
  std::vector<std::string> cards;
  for (int n = 0; n < 4; ++n) cards.push_back(Translate("Karte") + " #" + std::to_string(n));
  // The combo has four cards, so a larger address shows as the last one.
  cardCopy_ = std::min<int>(BaseAddress, 3);
  typeCopy_ = type_;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCombo(Translate("Karte"), cardCopy_, cards, 120);
  sheet.AddCombo(Translate("Typ"), typeCopy_, types, 120);
}

void TQuancom_USBREL8::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(std::clamp(cardCopy_, 0, 3));
  TIOInterface::setKonfigData();
  // Runs on each accepted dialog, and so rebuilds the pins even when the type is the same.
  SetModuleType(typeCopy_);
}

int TQuancom_USBREL8::ExecuteKonfigDialog() {
  // The result is not used: the dialog opens without the library too, and the module can be
  // configured on a machine that lacks it.
  Bind(qlib::Binding(), "Quancom");
  return TIOInterface::ExecuteKonfigDialog();
}

void TQuancom_USBREL8::writeToStream(TStream& stream, TWriter& w) {
  // The module type travels in the address's high byte.
  const std::uint16_t card = BaseAddress;
  // Type 2 on card 1 is stored as 2 * 256 + 1 = 513. BaseAddress is only borrowed for the base
  // class's write and gets the plain card number back afterwards.
  BaseAddress = static_cast<std::uint16_t>(type_ * 256 + (card & 0xFF));
  TIOInterface::writeToStream(stream, w);
  BaseAddress = card;
}

void TQuancom_USBREL8::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Undoes the packing: 513 gives type 2 and card 1. The type must be taken out before the next
  // line cuts the address down to the card. A high byte of 0 means type 0, and one above 3 is
  // clamped in SetModuleType.
  const int type = BaseAddress >> 8;
  BaseAddress = static_cast<std::uint16_t>(std::min(BaseAddress & 0xFF, 3));
  // Always rebuilt: a record's pins may not be the type's.
  SetModuleType(type);
}

void TQuancom_USBREL8::SimStart() {
  // Stays 0 when the library cannot be bound; the base start still runs and the port's steps do
  // nothing.
  Handle = 0;
  if (Bind(qlib::Binding(), "Quancom")) Handle = qlib::OpenCard.Call(0, CardId(type_), BaseAddress);
  Port().Handle = Handle;
  TIOInterface::SimStart();
}

void TQuancom_USBREL8::SimStop() {
  // The reset has to come while the card is open, since the port's Reset writes to it. Only then
  // is the card closed, and both copies of the handle go to 0 so that a late step does not use it.
  TIOInterface::Reset();
  TIOInterface::SimStop();
  if (qlib::Binding().Loaded() && Handle != 0) qlib::CloseCard.Call(0, Handle);
  Handle = 0;
  Port().Handle = 0;
}

// ---- The generic kinds ----

namespace {

constexpr int kDigitalWidths[] = {1, 8, 16, 32, 64};

// The index is the function number: 3 gives 32 pins. Numbers outside the table take the nearest
// end.
int Width(int function) { return kDigitalWidths[std::clamp(function, 0, 4)]; }

}  // namespace

TQuancom_DINPort::TQuancom_DINPort() {
  Name = "DIN";
  ApplyFunction(1);
}

void TQuancom_DINPort::ApplyFunction(int function) {
  // Function picks the read call in MachEsJetzt and the width picks the pins, so both change
  // together here.
  Function = function;
  RenumberPins(Width(function), "DIN", "IN", true);
}

void TQuancom_DINPort::MachEsJetzt() {
  if (Handle == 0) return;
  std::uint64_t value = 0;
  switch (Function) {
    // Going through uint32_t keeps a result with its top bit set from spreading ones into the
    // upper half: 0x80000000 sets bit 31 alone.
    case 0: value = static_cast<std::uint32_t>(qlib::ReadDI1.Call(0, Handle, Channel, Mode)); break;
    case 1: value = static_cast<std::uint32_t>(qlib::ReadDI8.Call(0, Handle, Channel, Mode)); break;
    case 2: value = static_cast<std::uint32_t>(qlib::ReadDI16.Call(0, Handle, Channel, Mode)); break;
    case 3: value = static_cast<std::uint32_t>(qlib::ReadDI32.Call(0, Handle, Channel, Mode)); break;
    default: value = static_cast<std::uint64_t>(qlib::ReadDI64.Call(0, Handle, Channel, Mode)); break;
  }
  SetPinBits(value, 64);
  Delay(kQuancomWaitMs);
}

TQuancom_DOUTPort::TQuancom_DOUTPort() {
  Name = "DOUT";
  ApplyFunction(1);
}

void TQuancom_DOUTPort::ApplyFunction(int function) {
  Function = function;
  RenumberPins(Width(function), "DOUT", "DO", false);
}

void TQuancom_DOUTPort::MachEsJetzt() {
  if (Handle == 0) return;
  const std::uint64_t value = PinBits(64);
  // Only the write depends on a change; the wait at the end comes at every step.
  if (value != Last) {
    Last = value;
    // The calls up to 32 bits take the low half of the pin word. WriteDO64 gets all of it.
    const auto low = static_cast<qlib::Int>(static_cast<std::uint32_t>(value));
    switch (Function) {
      case 0: qlib::WriteDO1.Call(0, Handle, Channel, low, Mode); break;
      case 1: qlib::WriteDO8.Call(0, Handle, Channel, low, Mode); break;
      case 2: qlib::WriteDO16.Call(0, Handle, Channel, low, Mode); break;
      case 3: qlib::WriteDO32.Call(0, Handle, Channel, low, Mode); break;
      default: qlib::WriteDO64.Call(0, Handle, Channel, static_cast<std::int64_t>(value), Mode); break;
    }
  }
  Delay(kQuancomWaitMs);
}

TQuancom_DAPort::TQuancom_DAPort() {
  Name = "DA";
  AddPin("DA", "DA", 0, 5.0L, false);
  SetIsInput(false);
}

void TQuancom_DAPort::MachEsJetzt() {
  if (Handle == 0) return;
  // Counts beyond 32 bits are held to the 32-bit ends; a value without an integer writes nothing.
  const std::optional<std::int64_t> count = DeviceInteger(Pins[0]->GetValue(), INT32_MIN, INT32_MAX);
  // With no integer to send, Last stays as it was, and the next usable value is compared with the
  // one really written.
  if (count && static_cast<std::int32_t>(*count) != Last) {
    const auto value = static_cast<std::int32_t>(*count);
    Last = value;
    qlib::WriteDA.Call(0, Handle, Channel, value, Mode);
    // Function 1 is "WriteDA + LatchDA": the latch follows each write, so an unchanged value
    // causes neither.
    if (Function == 1) qlib::LatchDA.Call(0, Handle);
  }
  Delay(kQuancomWaitMs);
}

TQuancom_ADPort::TQuancom_ADPort() {
  Name = "AD";
  AddPin("AD", "AD", 0, 5.0L, false);
  SetIsInput(true);
}

void TQuancom_ADPort::MachEsJetzt() {
  if (Handle == 0) return;
  Pins[0]->SetValue(qlib::ReadAD.Call(0, Handle, Channel, Mode));
  Delay(kQuancomWaitMs);
}

TQuancomInterface::TQuancomInterface() : TFunctionDriver(qlib::Binding(), "QLIB", 15) {
  Name = "QLIB";
  HelpContext = 36014;
  LoadQLIB32Library();
}

void TQuancomInterface::SetFunction(int function) {
  // With the five ReadDI functions, -1 and 5 both give 0, the first entry.
  ShowFunction(function >= 0 && function < static_cast<int>(functions_.size()) ? function : 0);
}

void TQuancomInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  TQuancomPort& port = QPort();
  // Unlike the card, device, channel and mode below, the function is edited in a copy, since
  // changing it must go through SetFunction.
  functionCopy_ = port.Function;
  sheet.AddCaption("QUANCOM QLIB");
  sheet.AddCombo(Translate("Funktion"), functionCopy_, functions_, 200);
  sheet.AddCaption(Translate("Parameter") + " (QLIB)");
  sheet.AddCombo("CardID", CardId, qlib::CardTypeList(), 200);
  sheet.AddCombo("DevNo", DeviceNumber, qlib::DeviceList(), 200);
  sheet.AddSpin("Channel", port.Channel, 0, 255, 50);
  sheet.AddSpin("Mode", port.Mode, 0, 255, 50);
  sheet.AddCaption(Translate("Optionen"));
}

void TQuancomInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  // Keeps both numbers inside the lists the combos offer.
  CardId = std::clamp(CardId, 0, 255);
  DeviceNumber = std::clamp(DeviceNumber, 0, 15);
  // Skipped for the same function, so that accepting the dialog does not set up the pins anew for
  // nothing.
  if (functionCopy_ != Function()) SetFunction(functionCopy_);
}

void TQuancomInterface::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // These five integers follow the base record without tags; readFromStream must take them in the
  // same order.
  w.WriteInteger(CardId);
  w.WriteInteger(DeviceNumber);
  w.WriteInteger(Function());
  w.WriteInteger(QPort().Channel);
  w.WriteInteger(QPort().Mode);
}

void TQuancomInterface::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Each number from the record is brought into its range before use, the function by
  // SetFunction's fallback to 0.
  CardId = std::clamp(r.ReadInteger(), 0, 255);
  DeviceNumber = std::clamp(r.ReadInteger(), 0, 15);
  SetFunction(r.ReadInteger());
  QPort().Channel = std::clamp(r.ReadInteger(), 0, 255);
  QPort().Mode = std::clamp(r.ReadInteger(), 0, 255);
}

qlib::Handle TQuancomInterface::Open() { return qlib::OpenCard.Call(0, CardId, DeviceNumber); }

void TQuancomInterface::Close(qlib::Handle handle) { qlib::CloseCard.Call(0, handle); }

TQuancom_ReadDI::TQuancom_ReadDI() {
  Name = "QLIB - Read Digital Inputs";
  // The names' order is the function number, so it must match the switch in
  // TQuancom_DINPort::MachEsJetzt and kDigitalWidths. The port's constructor starts with function
  // 1, eight bits, as well.
  Init(std::make_unique<TQuancom_DINPort>(), {"ReadDI1", "ReadDI8", "ReadDI16", "ReadDI32", "ReadDI64"}, 1);
}

TQuancom_WriteDO::TQuancom_WriteDO() {
  Name = "QLIB - Write Digital Outputs";
  Init(std::make_unique<TQuancom_DOUTPort>(), {"WriteDO1", "WriteDO8", "WriteDO16", "WriteDO32", "WriteDO64"}, 1);
}

void TQuancom_WriteDO::SimStart() {
  // The first step always writes.
  auto& port = static_cast<TQuancom_DOUTPort&>(QPort());
  // Flipping all bits makes Last differ from the value last sent: pins still at 5 meet ~5 and are
  // written again. It has to happen before the base start.
  port.Last = ~port.Last;
  TQuancomInterface::SimStart();
}

TQuancom_WriteDA::TQuancom_WriteDA() {
  Name = "QLIB - Write Analogue Output";
  // The second name is function 1, which the port tests to decide on the latch.
  Init(std::make_unique<TQuancom_DAPort>(), {"WriteDA", "WriteDA + LatchDA"}, 0);
}

void TQuancom_WriteDA::SimStart() {
  auto& port = static_cast<TQuancom_DAPort&>(QPort());
  // Same flip as for the digital outputs: a Last of 0 becomes -1, so an output resting at 0 is
  // written too.
  port.Last = ~port.Last;
  TQuancomInterface::SimStart();
}

TQuancom_ReadAD::TQuancom_ReadAD() {
  Name = "QLIB - Read Analogue Input";
  // With a single function in the list, SetFunction gives 0 for any index.
  Init(std::make_unique<TQuancom_ADPort>(), {"ReadAD"}, 0);
}
