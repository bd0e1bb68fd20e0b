/*
 * Moves digital levels between pins and the ME-630, ME-94/95/96, ME-1400, ME-8100 and ME-1000
 * boards through their vendor libraries. A board object holds the board number and binds its
 * library, and its ports do the transfer in MachEsJetzt, after checking in each cycle that the
 * library is loaded. Without it a run goes on with idle ports. The last three boards have a single
 * port whose letter can be chosen. Choosing one makes the pins anew, so the board's pin list must
 * be rebuilt afterwards.
 */
#include "hardware/boards/IO_Meilhaus_DIO.h"

#include <algorithm>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/IO_Meilhaus_ME4600.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// Letters are kept as numbers from 0, so 2 gives "C"; the letter port's readFromStream turns the
// text back.
std::string LetterText(int letter) { return std::string(1, static_cast<char>('A' + letter)); }

// The dialog of a board whose library is missing is not shown.
int RefuseOrShow(TIOInterface& d, TVendorBinding& binding, const std::string& caption) {
  // The qualified name bypasses the virtual call. The boards' own ExecuteKonfigDialog leads here,
  // so a virtual call would recurse without end.
  if (Bind(binding, caption)) return d.TIOInterface::ExecuteKonfigDialog();
  d.RestoreKonfigData();
  return mrCancel;
}

}  // namespace

// ---- ME-630 ----

namespace {
bool Bound630() { return ME630Binding().Loaded(); }
}  // namespace

TME630Relais::TME630Relais() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  // Drops whatever pins the base class made, so that just the 16 relay pins remain; readFromStream
  // checks for that number.
  Pins.clear();
  AddNumberedPins("Relais ", "REL", 0, 16, 0, 5.0L, false);
  SetIsInput(false);
}

void TME630Relais::MachEsJetzt() {
  if (!Running || !Bound630()) return;
  const std::uint16_t word = GetPortWord();
  // The board's own relay word tells what is already switched.
  std::uint16_t shown = 0;
  me630::DIGetRelayWord.Call(-1, BaseAddress, &shown);
  // Comparing with the board's word instead of a remembered one means that a relay word changed by
  // something else is set again in the next cycle, while equal words cause no write.
  if (shown != word) me630::DOSetRelayWord.Call(-1, BaseAddress, word);
  Delay(50);
}

// Only renames pins, so the base class must already have made at least eight.
TME630TTLIn::TME630TTLIn() {
  Name = "Port A (TTL)";
  for (int n = 0; n < 8; ++n) {
    Pins[static_cast<std::size_t>(n)]->Name = "TTL " + std::to_string(n);
    Pins[static_cast<std::size_t>(n)]->ShortName = "A" + std::to_string(n);
  }
}

void TME630TTLIn::MachEsJetzt() {
  if (!Running || !Bound630()) return;
  std::uint8_t b = 0;
  me630::DIGetTTLByte.Call(-1, BaseAddress, &b);
  SetPortWord(b);
  Delay(1);
}

TME630OptoIn::TME630OptoIn() {
  Name = "Port B (Opto)";
  for (int n = 0; n < 8; ++n) {
    Pins[static_cast<std::size_t>(n)]->Name = "OPTO " + std::to_string(n);
    Pins[static_cast<std::size_t>(n)]->ShortName = "B" + std::to_string(n);
  }
}

// Takes the same path as the TTL port, but from the board's opto byte.
void TME630OptoIn::MachEsJetzt() {
  if (!Running || !Bound630()) return;
  std::uint8_t b = 0;
  me630::DIGetOptoByte.Call(-1, BaseAddress, &b);
  SetPortWord(b);
  Delay(1);
}

// readFromStream relies on this order of ports: relays, TTL, opto.
TME630::TME630() {
  Name = "Meilhaus ME-630";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TME630Relais>());
  Ports.push_back(std::make_unique<TME630TTLIn>());
  Ports.push_back(std::make_unique<TME630OptoIn>());
  RebuildPinList();
  LoadME630Library();
}

// The result of Bind is not needed here, since each port checks the binding for itself in each
// cycle.
void TME630::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  Bind(ME630Binding(), "ME630");
}

// A port whose pin count does not fit its kind is replaced by a new one with default pins. The pin
// list and the port settings are therefore renewed after the replacement, not before.
void TME630::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  if (Ports[0]->Pins.size() != 16) Ports[0] = std::make_unique<TME630Relais>();
  if (Ports[1]->Pins.size() != 8) Ports[1] = std::make_unique<TME630TTLIn>();
  if (Ports[2]->Pins.size() != 8) Ports[2] = std::make_unique<TME630OptoIn>();
  BaseAddress = meilhaus::ClampBoard(BaseAddress);
  RebuildPinList();
  UpdatePorts();
}

void TME630::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  // The spin row edits this copy; BaseAddress takes it over, clamped, in setKonfigData.
  board_ = BaseAddress;
  KonfigDlg->Rows().AddSpin("Board number", board_, 0, meilhaus::BoardCount - 1, 50);
}

void TME630::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = meilhaus::ClampBoard(board_);
  UpdatePorts();
}

int TME630::ExecuteKonfigDialog() { return RefuseOrShow(*this, ME630Binding(), "ME630"); }

// ---- ME-94, ME-95, ME-96 ----

namespace {

// One binding serves all three board kinds.
bool Bound9x() { return ME9xBinding().Loaded(); }

// The boards' calls of one kind share a type: the tables below point at either board's.
using TRead = TVendorEntry<decltype(::me94DIGetByte)>;
using TWrite = TVendorEntry<decltype(::me95DOSetByte)>;

// What a port does on each board kind: read or write through which call, and
// which library port; nothing where the kind has no such port.
struct TME9xOp {
  // At most one of the two calls is set. MachEsJetzt tries Read first and Write second, and with
  // neither it transfers nothing.
  const TRead* Read;
  const TWrite* Write;
  int LibraryPort;
};
constexpr TME9xOp kNone{nullptr, nullptr, 0};
// Indexed by role and then by kind, so the rows must keep the order of TRole and the columns the
// order ME-94, ME-95, ME-96. Role BIn with kind 2, for example, reads library port 1 through
// Me96DIGetByte.
const TME9xOp kME9xOps[TME9xDIOPort::RoleCount][3] = {
    /* A in  */ {{&me9x::Me94DIGetByte, nullptr, 0}, kNone, kNone},
    /* B in  */ {{&me9x::Me94DIGetByte, nullptr, 1}, kNone, {&me9x::Me96DIGetByte, nullptr, 1}},
    /* C in  */ {{&me9x::Me94DIGetByte, nullptr, 2}, kNone, {&me9x::Me94DIGetByte, nullptr, 2}},
    /* A out */ {kNone, {nullptr, &me9x::Me95DOSetByte, 0}, {nullptr, &me9x::Me96DOSetByte, 0}},
    /* B out */ {kNone, {nullptr, &me9x::Me95DOSetByte, 1}, kNone},
};

struct TME9xBoard {
  const char* Name;
  const char* Praefix;
  const char* Beschriftung;
  // MakePorts creates the ports in this order.
  std::vector<TME9xDIOPort::TRole> Ports;
  // Null where SimStart has no interrupt call to make, as on the ME-95.
  const TVendorEntry<decltype(::me94DisableInt)>* DisableInt;
};
// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid. A kind out of range gets the nearest entry: 7 gives the ME-96.
const TME9xBoard& Board9x(int kind) {
  using R = TME9xDIOPort;
  static const TME9xBoard boards[3] = {
      {"Meilhaus ME-94", "ME94-", "ME-94", {R::AIn, R::BIn, R::CIn}, &me9x::Me94DisableInt},
      {"Meilhaus ME-95", "ME95-", "ME-95", {R::AOut, R::BOut}, nullptr},
      {"Meilhaus ME-96", "ME96-", "ME-96", {R::AOut, R::BIn, R::CIn}, &me9x::Me96DisableInt},
  };
  return boards[std::clamp(kind, 0, 2)];
}

}  // namespace

// The role settles both letter and direction. Port C offers only bits 2 and 4, so it has two pins
// where the other ports have eight; MachEsJetzt and TME9x::readFromStream depend on these counts.
TME9xDIOPort::TME9xDIOPort(TRole role) : role_(role) {
  const bool output = role == AOut || role == BOut;
  const std::string letter = role == AIn || role == AOut ? "A" : role == BIn || role == BOut ? "B" : "C";
  Name = "Port " + letter;
  if (role == CIn) {
    AddPin("Port C, Bit 2", "C2", 0, 5.0L, false);
    AddPin("Port C, Bit 4", "C4", 0, 5.0L, false);
  } else {
    AddNumberedPins("Port " + letter + ", Bit ", letter, 0, 8, 0, 5.0L, false);
  }
  SetIsInput(!output);
}

void TME9xDIOPort::SimStart() {
  TIOPort::SimStart();
  // -1 stands for "nothing written yet": it matches no port word, so an output port writes in the
  // first cycle of every run even if its pins have not changed.
  lastWord_ = -1;
}

void TME9xDIOPort::MachEsJetzt() {
  if (!Running || !Bound9x()) return;
  const TME9xOp& op = kME9xOps[role_][std::clamp(Kind, 0, 2)];
  if (op.Read) {
    std::uint8_t b = 0;
    op.Read->Call(-1, BaseAddress, op.LibraryPort, &b);
    // Picks the two wired bits out of the byte: mask 0x04 is bit 2 and goes to the first pin, 0x10
    // is bit 4 and goes to the second. A byte of 0x10 sets only the second pin high.
    if (role_ == CIn) {
      Pins[0]->SetLogic((b & 0x04) != 0);
      Pins[1]->SetLogic((b & 0x10) != 0);
    } else {
      SetPortWord(b);
    }
  } else if (op.Write) {
    const std::int32_t word = GetPortWord();
    // The board is written only when the word differs from the last one sent.
    if (word != lastWord_) {
      lastWord_ = word;
      op.Write->Call(-1, BaseAddress, op.LibraryPort, static_cast<std::uint8_t>(word));
    }
  }
  Delay(2);
}

TME9x::TME9x(int kind) : kind_(std::clamp(kind, 0, 2)) {
  Name = Board9x(kind_).Name;
  GreyInPalette = true;
  MakePorts();
  LoadME9xLibrary();
}

// Serves both the constructor and readFromStream. New ports do not know their board kind yet, so
// UpdatePorts has to follow before they can pick the right column of the call table.
void TME9x::MakePorts() {
  FreePorts();
  for (TME9xDIOPort::TRole role : Board9x(kind_).Ports) {
    switch (role) {
      case TME9xDIOPort::AIn: Ports.push_back(std::make_unique<TME9xAINPort>()); break;
      case TME9xDIOPort::BIn: Ports.push_back(std::make_unique<TME9xBINPort>()); break;
      case TME9xDIOPort::CIn: Ports.push_back(std::make_unique<TME9xCINPort>()); break;
      case TME9xDIOPort::AOut: Ports.push_back(std::make_unique<TME9xAOutPort>()); break;
      default: Ports.push_back(std::make_unique<TME9xBOutPort>()); break;
    }
  }
  RebuildPinList();
  UpdatePorts();
}

std::string TME9x::Praefix() const { return Board9x(kind_).Praefix; }
std::string TME9x::BiboName() const { return std::string("Meilhaus\r") + Board9x(kind_).Beschriftung; }
std::string TME9x::Beschriftung() const { return Board9x(kind_).Beschriftung; }

// Kind selects the column of kME9xOps; a port that missed this step would use another board's
// calls.
void TME9x::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) static_cast<TME9xDIOPort&>(*p).Kind = kind_;
}

void TME9x::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  if (!Bind(ME9xBinding(), Name)) return;
  if (const auto* disable = Board9x(kind_).DisableInt) disable->Call(-1, BaseAddress);
}

// One port with a wrong pin count is enough to make all ports anew from the board table. The
// clamped board number is set aside before that and put back afterwards, so UpdatePorts at the end
// hands out the right one.
void TME9x::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  bool intact = true;
  for (auto& p : Ports) {
    const auto& port = static_cast<const TME9xDIOPort&>(*p);
    intact = intact && p->Pins.size() == (port.Role() == TME9xDIOPort::CIn ? 2u : 8u);
  }
  const std::uint16_t board = meilhaus::ClampBoard(BaseAddress);
  if (!intact) MakePorts();
  BaseAddress = board;
  RebuildPinList();
  UpdatePorts();
}

void TME9x::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  board_ = BaseAddress;
  // The row works on the copy; setKonfigData clamps it into BaseAddress and passes it to the
  // ports.
  meilhaus::AddBoardRow(KonfigDlg->Rows(), board_);
}

void TME9x::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = meilhaus::ClampBoard(board_);
  UpdatePorts();
}

int TME9x::ExecuteKonfigDialog() { return RefuseOrShow(*this, ME9xBinding(), Name); }

// ---- the single-port boards ----

void TMELetterPort::Relabel(int letter) {
  letter_ = std::clamp(letter, 0, LetterCount() - 1);
  const std::string x = LetterText(letter_);
  Name = std::string(Board()) + " Port " + x;
  // The direction is saved because the pins are destroyed and made again; setting it afterwards
  // applies it to the new pins. Until the owner calls RebuildPinList, its list does not match
  // them.
  const bool input = IsInput;
  Pins.clear();
  AddNumberedPins("Port " + x + " Bit ", x, 0, BitCount(), 0, 5.0L, false);
  SetIsInput(input);
}

// 1 means output; every other value means input.
void TMELetterPort::SetDirection(int direction) { SetIsInput(direction != 1); }

void TMELetterPort::writeToStream(TStream& stream, TWriter& w) {
  TIOPort::writeToStream(stream, w);
  w.WriteString(LetterText(letter_));
}

void TMELetterPort::readFromStream(TStream& stream, TReader& r) {
  TIOPort::readFromStream(stream, r);
  const std::string letter = r.ReadString();
  // Turns the letter back into its number, "C" into 2. An empty text or a letter the board does
  // not have falls back to port A.
  const int index = letter.empty() ? 0 : letter[0] - 'A';
  // The pins are the letter's own, whatever the record carried; the direction stays.
  Relabel(index >= 0 && index < LetterCount() ? index : 0);
}

TME1400DIOPort::TME1400DIOPort() {
  SetIsInput(false);
  // Called here and not in the base constructor, because Relabel uses virtual methods that reach
  // this class's versions only once its own constructor runs.
  Relabel(0);
}

// The library's numbers have a gap after the third port: letters A to C are 0 to 2, but D to F are
// 8 to 10.
int TME1400DIOPort::LibraryPort() const {
  static constexpr int ports[6] = {0, 1, 2, 8, 9, 10};
  return ports[std::clamp(letter_, 0, 5)];
}

void TME1400DIOPort::SimStart() {
  if (ME1400Binding().Loaded()) me1400::DIOSetPortDirection.Call(-1, BaseAddress, LibraryPort(), Direction());
  TIOPort::SimStart();
  // Forces a write in the first cycle, since the masked word in MachEsJetzt lies between 0 and 255
  // and can never equal -1.
  lastWord_ = -1;
}

void TME1400DIOPort::MachEsJetzt() {
  if (!Running || !ME1400Binding().Loaded()) return;
  if (IsInput) {
    std::uint8_t b = 0;
    me1400::DIGetByte.Call(-1, BaseAddress, LibraryPort(), &b);
    SetPortWord(b);
    return;
  }
  const std::int32_t word = GetPortWord() & 0xFF;
  if (word == lastWord_) return;
  lastWord_ = word;
  me1400::DOSetByte.Call(-1, BaseAddress, LibraryPort(), static_cast<std::uint8_t>(word));
}

TME8100DIOPort::TME8100DIOPort() {
  // The direction must be set before Relabel, which adds the enable pin only to an output port.
  SetIsInput(false);
  Relabel(0);
}

void TME8100DIOPort::Relabel(int letter) {
  TMELetterPort::Relabel(letter);
  // The enable pin follows the data pins, and MachEsJetzt looks for it at index 16. As it depends
  // on the direction, a change of direction needs another Relabel to add or remove it.
  if (!IsInput) AddPin("Output enable", "OE", 0, 5.0L, false).Direction = 1;
}

void TME8100DIOPort::SimStart() {
  TIOPort::SimStart();
  lastWord_ = -1;
  // The sink or source mode matters only for driving, so an input port skips the call.
  if (!IsInput && ME8100Binding().Loaded()) me8100::SetSinkSourceMode.Call(-1, BaseAddress, letter_, DriverMode);
}

void TME8100DIOPort::MachEsJetzt() {
  if (!Running || !ME8100Binding().Loaded()) return;
  if (IsInput) {
    std::int32_t word = 0;
    me8100::DIGetWord.Call(-1, BaseAddress, letter_, &word);
    // A negative result is not passed on; the pins then keep their previous levels.
    if (word >= 0) SetPortWord(static_cast<std::uint16_t>(word));
    return;
  }
  // The order of the three steps matters. Disabling switches the outputs to tristate before a new
  // word is written, and enabling leaves tristate only after the word is written. If enable goes
  // high together with a new word 5, the 5 is sent first and the outputs then come up with it
  // instead of the old word. A port without the enable pin counts as disabled.
  const bool enable = Pins.size() > 16 && Pins[16]->GetLogic();
  if (!enable && lastEnable_ != 0) {
    lastEnable_ = 0;
    me8100::DIOSetTristateON.Call(-1, BaseAddress, letter_);
  }
  const std::int32_t word = GetPortWord();
  if (word != lastWord_) {
    lastWord_ = word;
    me8100::DOSetWord.Call(-1, BaseAddress, letter_, static_cast<std::uint16_t>(word));
  }
  if (enable && lastEnable_ != 1) {
    lastEnable_ = 1;
    me8100::DIOSetTristateOFF.Call(-1, BaseAddress, letter_);
  }
}

void TME8100DIOPort::writeToStream(TStream& stream, TWriter& w) {
  TMELetterPort::writeToStream(stream, w);
  w.WriteInteger(DriverMode);
}

void TME8100DIOPort::readFromStream(TStream& stream, TReader& r) {
  TMELetterPort::readFromStream(stream, r);
  // Must be read after the letter, in the order of writeToStream.
  DriverMode = std::clamp(r.ReadInteger(), 0, 1);
}

TME1000DIOPort::TME1000DIOPort() {
  SetIsInput(false);
  Relabel(0);
}

void TME1000DIOPort::SimStart() {
  TIOPort::SimStart();
  // The direction is given to the board only at the start of a run, so a later change takes effect
  // with the next start.
  if (me1000::Binding().Loaded()) me1000::DIOSetPortDirection.Call(-1, BaseAddress, letter_, Direction());
}

void TME1000DIOPort::MachEsJetzt() {
  if (!Running || !me1000::Binding().Loaded()) return;
  if (IsInput) {
    // This port is 32 bits wide, so it uses the PortBits calls in both directions instead of the
    // 16-bit port word.
    std::uint32_t v = 0;
    me1000::DIGetLong.Call(-1, BaseAddress, letter_, &v);
    SetPortBits(v);
    return;
  }
  const std::uint32_t v = GetPortBits();
  if (v == lastValue_) return;
  lastValue_ = v;
  me1000::DOSetLong.Call(-1, BaseAddress, letter_, v);
}

// Takes ownership of the port, which stays the only entry in Ports.
TMESinglePortBoard::TMESinglePortBoard(std::unique_ptr<TMELetterPort> port, const char* name) {
  Name = name;
  GreyInPalette = true;
  Ports.push_back(std::move(port));
  RebuildPinList();
}

// Library is virtual, so this one start routine binds the right library for each of the boards.
void TMESinglePortBoard::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  Bind(Library(), Name);
}

void TMESinglePortBoard::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  BaseAddress = meilhaus::ClampBoard(BaseAddress);
  // The port made its pins anew while it was read, so the old pin list no longer fits.
  RebuildPinList();
  UpdatePorts();
}

// Runs while the dialog is open and relabels the port at once, so the pin panel shows the pins of
// the chosen letter. The direction is not touched here; it follows in ApplyPort.
void TMESinglePortBoard::RowsChanged() {
  if (letterRow_) Port().Relabel(letterRow_->ItemIndex());
  SetPinPanelPorts(Ports);
  RebuildPinList();
}

void TMESinglePortBoard::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  board_ = BaseAddress;
  // Letter and direction are edited in copies, which ApplyPort hands to the port when the dialog's
  // values are taken over.
  letter_ = Port().Letter();
  direction_ = Port().Direction();
  meilhaus::AddBoardRow(sheet, board_);
  std::vector<std::string> letters;
  for (int i = 0; i < Port().LetterCount(); ++i) letters.push_back("Port " + LetterText(i));
  letterRow_ = sheet.AddCombo("Port", letter_, letters, 130);
  // RowsChanged is virtual, so a board's own version runs for this row too.
  letterRow_->OnChange = [this] { RowsChanged(); };
  directionRow_ = sheet.AddCombo(Translate("Richtung"), direction_, meilhaus::DirectionItems(), 130);
}

// Direction first, then letter: on the ME-8100 Relabel decides by the direction whether to add the
// enable pin. In the reverse order, a change from input to output would leave the port without
// that pin.
void TMESinglePortBoard::ApplyPort() {
  Port().SetDirection(direction_);
  Port().Relabel(letter_);
}

void TMESinglePortBoard::setKonfigData() {
  BaseAddress = meilhaus::ClampBoard(board_);
  // Remakes the pins, so it has to come before RebuildPinList.
  ApplyPort();
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

int TMESinglePortBoard::ExecuteKonfigDialog() {
  const int result = RefuseOrShow(*this, Library(), Name);
  // The rows belong to the dialog that has just ended. RowsChanged tests these pointers, so they
  // must not outlive it.
  letterRow_ = directionRow_ = nullptr;
  return result;
}

TME1400::TME1400() : TMESinglePortBoard(std::make_unique<TME1400DIOPort>(), "Meilhaus ME-1400 Port") {
  LoadME1400Library();
}
TVendorBinding& TME1400::Library() const { return ME1400Binding(); }
// The reverse order works for this port because its pins are the same in both directions, and
// SetDirection then applies to the newly made pins.
void TME1400::ApplyPort() {
  Port().Relabel(letter_);
  Port().SetDirection(direction_);
}

TME8100::TME8100() : TMESinglePortBoard(std::make_unique<TME8100DIOPort>(), "Meilhaus ME-8100 Port") {
  LoadME8100Library();
}
TVendorBinding& TME8100::Library() const { return ME8100Binding(); }

void TME8100::getKonfigData() {
  TMESinglePortBoard::getKonfigData();
  if (!KonfigDlg) return;
  mode_ = Port8100().DriverMode;
  modeRow_ = KonfigDlg->Rows().AddCombo(Translate("Modus"), mode_, {"Sink", "Source"}, 130);
  // The base class watches only the letter row. The direction is watched here as well, because the
  // mode row is shown for outputs only.
  if (directionRow_) directionRow_->OnChange = [this] { RowsChanged(); };
  modeRow_->SetVisible(direction_ == 1);
}

void TME8100::RowsChanged() {
  TMESinglePortBoard::RowsChanged();
  // Index 1 is output, the only direction that uses the sink or source mode; the dialog is then
  // fitted to the rows still visible.
  if (modeRow_ && directionRow_) modeRow_->SetVisible(directionRow_->ItemIndex() == 1);
  if (KonfigDlg) KonfigDlg->FitToRows();
}

void TME8100::setKonfigData() {
  Port8100().DriverMode = std::clamp(mode_, 0, 1);
  TMESinglePortBoard::setKonfigData();
}

int TME8100::ExecuteKonfigDialog() {
  const int result = TMESinglePortBoard::ExecuteKonfigDialog();
  // Dropped for the same reason as the two row pointers in the base class.
  modeRow_ = nullptr;
  return result;
}

TME1000::TME1000() : TMESinglePortBoard(std::make_unique<TME1000DIOPort>(), "Meilhaus ME-1000 Port") {
  LoadME1000Library();
}
TVendorBinding& TME1000::Library() const { return me1000::Binding(); }

void TME1000::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  // The board number is stored as hexadecimal text, so board 10 becomes "000A"; ReadSettings
  // parses it the same way.
  ini.WriteString(section, "Device", Hex4(BaseAddress));
}

void TME1000::ReadSettings(TIniFile& ini, const std::string& section) {
  // A section without the entry gives board 0, and a number out of range is clamped before the
  // port receives it.
  BaseAddress = meilhaus::ClampBoard(HexToWord(ini.ReadString(section, "Device", "0000")));
  UpdatePorts();
}
