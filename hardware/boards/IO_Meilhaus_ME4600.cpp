/*
 * Drives one board through its vendor library, and supplies the board list, direction texts and
 * board number clamp in namespace meilhaus. The driver owns six ports in a fixed order (analog in,
 * analog out, four digital), which its accessors reach by casting. At start the input port turns
 * pin settings into library codes and each digital port configures its direction. In each cycle
 * the ports move values between pins and board, writing outputs only when they changed. The dialog
 * edits copies held in the driver; setKonfigData carries them into the ports and rebuilds the pin
 * list.
 */
#include "hardware/boards/IO_Meilhaus_ME4600.h"

#include <algorithm>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

namespace meilhaus {

const std::vector<std::string>& BoardItems() {
  // Built on the first call and kept, so callers may hold the reference. The word stays in the
  // language that was set at that moment.
  static const std::vector<std::string> items = [] {
    std::vector<std::string> v;
    const std::string word = Translate("Karte");
    // The label counts from 1 and the index from 0: board 0 shows as "#1", board 31 as "#32".
    for (int n = 1; n <= BoardCount; ++n) v.push_back(word + " #" + std::to_string(n));
    return v;
  }();
  return items;
}

TComboPropEditor* AddBoardRow(TPropScrollbox& sheet, int& board, int width) {
  // Corrects the caller's variable itself, since the row is bound to it and its value has to be a
  // valid index into the list.
  board = std::clamp(board, 0, BoardCount - 1);
  return sheet.AddCombo(Translate("Karte"), board, BoardItems(), width);
}

std::vector<std::string> DirectionItems() { return {Translate("Eingang"), Translate("Ausgang")}; }

// Clamping comes before the cast, otherwise -1 would wrap to 65535. Here -1 gives 0 and 40 gives
// 31.
std::uint16_t ClampBoard(int board) { return static_cast<std::uint16_t>(std::clamp(board, 0, BoardCount - 1)); }

}  // namespace meilhaus

namespace {

constexpr const char* kMeilhausME4600Caption = "ME4600";
constexpr std::int32_t kAIChannelMode = 0x00020401;
constexpr std::int32_t kAOMode = 0x00030101;
constexpr std::int32_t kDirIn = 0x00040201, kDirOut = 0x00040202;

bool MeilhausME4600Bound() { return ME4000Binding().Loaded(); }

std::string ChannelWord() { return ByLanguage("Kanal ", "Channel ", "Canal "); }

}  // namespace

// ---- analog inputs ----

std::int32_t TME4600AInPort::RangeCode(const TPin& p) {
  // The first index is the polarity, the second the range. A bipolar pin at 10 V takes
  // codes[1][1], 0x00020201; a unipolar one at 2.5 V takes codes[0][0], 0x00020204.
  static constexpr std::int32_t codes[2][2] = {{0x00020204, 0x00020203}, {0x00020202, 0x00020201}};
  return codes[Bipolar(p) ? 1 : 0][Range(p)];
}

std::int32_t TME4600AInPort::ModeCode(const TPin& p) { return Differential(p) ? 0x00020302 : 0x00020301; }

std::string TME4600AInPort::InfoLine(const TPin& p) {
  return std::string(Range(p) ? "10 Volt, " : "2.5 Volt, ") + (Bipolar(p) ? "bipolar, " : "unipolar, ") +
         (Differential(p) ? "differential" : "single-ended");
}

TME4600AInPort::TME4600AInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  SetChannelCount(4);
}

// Pins are added and removed at the end only, so the channels that stay keep their settings.
// Whoever calls this has to rebuild the driver's pin list afterwards.
void TME4600AInPort::SetChannelCount(int n) {
  n = std::clamp(n, 1, MaxChannels);
  while (static_cast<int>(Pins.size()) > n) Pins.pop_back();
  while (static_cast<int>(Pins.size()) < n) {
    // The size before the add is the number of the new channel, so the fifth pin becomes "AD4".
    const std::string k = std::to_string(Pins.size());
    TPin& p = AddPin(ChannelWord() + k, "AD" + k, -10.0L, 10.0L, true);
    p.Direction = 0;
  }
}

void TME4600AInPort::SimStart() {
  TIOPort::SimStart();
  if (!MeilhausME4600Bound()) return;
  // The codes are worked out once per start and kept in the pin record, where MachEsJetzt reads
  // them every cycle. A setting changed during a run therefore takes effect at the next start.
  for (auto& p : Pins) {
    p->Extra[1] = RangeCode(*p);
    p->Extra[2] = ModeCode(*p);
  }
}

void TME4600AInPort::MachEsJetzt() {
  if (!Running || !MeilhausME4600Bound()) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    std::uint16_t raw = 0;
    double volt = 0;
    const auto board = static_cast<std::int32_t>(BaseAddress);
    me4000::AISingle.Call(-1, board, static_cast<std::int32_t>(i), p.Extra[1], p.Extra[2], kAIChannelMode, 0, 0, &raw);
    // The conversion needs the same range code as the reading, because a raw number means a
    // different voltage in each range.
    me4000::AIDigitToVolt.Call(-1, raw, p.Extra[1], &volt);
    p.SetValue(static_cast<Extended>(volt));
  }
}

// ---- analog outputs ----

TME4600AOutPort::TME4600AOutPort() {
  Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  for (int n = 0; n < 4; ++n) {
    TPin& p = AddPin(ChannelWord() + std::to_string(n), "DA" + std::to_string(n), -10.0L, 10.0L, false);
    // Twelve bits: raw values run from 0 to 4095.
    p.RawMax = 4095;
    p.Direction = 1;
  }
}

void TME4600AOutPort::SimStart() {
  TIOPort::SimStart();
  // No output can hold this, so every channel is written in the first cycle.
  memo_.fill(-111.0L);
}

void TME4600AOutPort::MachEsJetzt() {
  if (!Running || !MeilhausME4600Bound()) return;
  for (std::size_t i = 0; i < Pins.size() && i < memo_.size(); ++i) {
    TPin& p = *Pins[i];
    Extended v = p.GetValue();
    // The memo holds the value last written, so an unchanged output costs no library call.
    if (v == memo_[i]) continue;
    if (v > 10.0L || v < -10.0L) {
      v = std::clamp(v, -10.0L, 10.0L);
      // The limited value goes back into the pin, so pin and memo agree. A pin set to 12 is
      // changed to 10, written and remembered as 10, and the next cycle finds nothing to do.
      p.SetValue(v);
    }
    std::uint16_t raw = 0;
    me4000::AOVoltToDigit.Call(-1, static_cast<double>(v), &raw);
    me4000::AOSingle.Call(-1, static_cast<std::int32_t>(BaseAddress), static_cast<std::int32_t>(i), kAOMode, 0, 0, raw);
    memo_[i] = v;
  }
}

// ---- digital ports ----

TME4600DPort::TME4600DPort(int number) {
  SetLetter(number);
  SetDirection(0);
}

// Replaces all eight pins, so pointers to the old ones become invalid. The new pins know nothing
// of the port's direction, which is why it is applied again at the end.
void TME4600DPort::SetLetter(int number) {
  number_ = std::clamp(number, 0, 3);
  const std::string letter(1, static_cast<char>('A' + number_));
  Pins.clear();
  AddNumberedPins("Port " + letter + " - Bit", letter, 0, 8, 0, 5.0L, false);
  SetDirection(direction_);
}

void TME4600DPort::Caption() {
  const std::string letter(1, static_cast<char>('A' + number_));
  Name = "Port " + letter +
         (direction_ ? ByLanguage(" (Ausgang)", " (Output)", " (Sortie)")
                     : ByLanguage(" (Eingang)", " (Input)", " (Entrée)"));
}

void TME4600DPort::SetDirection(int direction) {
  // Any value other than 1 counts as input.
  direction_ = direction == 1 ? 1 : 0;
  SetIsInput(direction_ == 0);
  Caption();
}

void TME4600DPort::SimStart() {
  TIOPort::SimStart();
  if (!MeilhausME4600Bound()) return;
  me4000::DIOConfig.Call(-1, static_cast<std::int32_t>(BaseAddress), number_, direction_ ? kDirOut : kDirIn);
}

void TME4600DPort::MachEsJetzt() {
  if (!Running || !MeilhausME4600Bound()) return;
  const auto board = static_cast<std::int32_t>(BaseAddress);
  if (direction_ == 0) {
    std::uint8_t b = 0;
    me4000::DIOGetByte.Call(-1, board, number_, &b);
    SetPortWord(b);
    return;
  }
  // An output port is written as one byte, and only when some bit differs from the word sent last.
  const std::uint16_t w = GetPortWord();
  if (w == lastWord_) return;
  lastWord_ = w;
  me4000::DIOSetByte.Call(-1, board, number_, static_cast<std::uint8_t>(w));
}

void TME4600DPort::writeToStream(TStream& stream, TWriter& w) {
  TIOPort::writeToStream(stream, w);
  // The direction follows the port's base record; readFromStream must take it from the same place.
  w.WriteInteger(direction_);
}

void TME4600DPort::readFromStream(TStream& stream, TReader& r) {
  TIOPort::readFromStream(stream, r);
  // The pins are put right before the direction is read, so that SetDirection reaches the final
  // set.
  if (Pins.size() != 8) SetLetter(number_);
  SetDirection(std::clamp(r.ReadInteger(), 0, 1));
}

// ---- the driver ----

TME4600::TME4600() {
  // The ports must be added in the order of the AIN, AOUT and PORT_A constants, because AIn() and
  // DPort() cast by position without a check.
  Name = ByLanguage("Meilhaus ME-4600-Karte", "Meilhaus ME-4600 card", "Carte d´extension Meilhaus ME-4600");
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TME4600AInPort>());
  Ports.push_back(std::make_unique<TME4600AOutPort>());
  for (int i = 0; i < 4; ++i) Ports.push_back(std::make_unique<TME4600DPort>(i));
  RebuildPinList();
  LoadME4000Library();
}

void TME4600::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  Bind(ME4000Binding(), kMeilhausME4600Caption);
}

void TME4600::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  BaseAddress = meilhaus::ClampBoard(BaseAddress);
  // A record may carry any number of channels; the board has 1..32.
  AIn().SetIsInput(true);
  for (auto& p : AIn().Pins) p->Analog = true;
  // Passing the current size looks idle but applies the limits: a record with 40 channels is cut
  // to 32, an empty one gets one pin.
  AIn().SetChannelCount(static_cast<int>(AIn().Pins.size()));
  auto& out = *Ports[AOUT];
  if (out.Pins.size() != 4) Ports[AOUT] = std::make_unique<TME4600AOutPort>();
  // Pins may have been dropped or a whole port replaced above, so the list is rebuilt only now.
  RebuildPinList();
  UpdatePorts();
}

// Runs whenever the channel or a direction row changes, so the ports and the pin panel follow
// while the dialog is still open.
void TME4600::ApplyRows() {
  if (channelRow_) AIn().SetChannelCount(channelRow_->Value());
  for (int i = 0; i < 4; ++i)
    if (directionRows_[static_cast<std::size_t>(i)])
      DPort(i).SetDirection(directionRows_[static_cast<std::size_t>(i)]->ItemIndex());
  SetPinPanelPorts(Ports);
  RebuildPinList();
}

bool TME4600::ConfigurePin(TPin& pin) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.HelpContext = 0;
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  // The rows edit these locals. The pin is written only after OK, so a cancelled dialog leaves it
  // as it was.
  int range = TME4600AInPort::Range(pin);
  int polarity = TME4600AInPort::Bipolar(pin) ? 1 : 0;
  int mode = TME4600AInPort::Differential(pin) ? 1 : 0;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.AddCombo(Translate("Bereich"), range, {"2,5 V", "10 V"}, 120);
  sheet.AddCombo(Translate("Polarität"), polarity, {Translate("Unipolar"), Translate("Bipolar")}, 120);
  sheet.AddCombo(Translate("Modus"), mode, {"Single-ended", "Differential"}, 120);
  if (dlg.ShowModal() != mrOk) return false;
  pin.Extra[0] = range == 1 ? 1 : 0;
  pin.Mode2 = polarity == 1 ? 1 : 0;
  pin.Mode1 = mode == 1 ? 1 : 0;
  return true;
}

void TME4600::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (TPinPortDlg* pins = PinPortDlg()) {
    pins->PinEdit->OnConfigure = [](TPinEdit* edit) {
      TPin* pin = edit->SelectedPin;
      // Analog outputs and digital pins have no range, polarity or mode to set.
      if (pin && pin->Analog && pin->Direction == 0) ConfigurePin(*pin);
    };
    pins->PinEdit->OnChange = [](TPinEdit* edit) {
      if (edit->SelectedPin && edit->SelectedPin->Analog)
        edit->SetInfoLine(TME4600AInPort::InfoLine(*edit->SelectedPin));
    };
  }
  if (!KonfigDlg) return;
  TPropScrollbox& sheet = *KonfigDlg->PropScrollbox;
  // Members rather than locals, because the rows stay bound to them after this method returns,
  // until setKonfigData reads them.
  board_ = BaseAddress;
  channels_ = static_cast<int>(AIn().Pins.size());
  for (int i = 0; i < 4; ++i) directions_[static_cast<std::size_t>(i)] = DPort(i).Direction();
  meilhaus::AddBoardRow(sheet, board_);
  sheet.AddCaption(Translate("A/D"));
  channelRow_ = sheet.AddSpin(Translate("Kanäle"), channels_, 1, TME4600AInPort::MaxChannels, 50);
  channelRow_->OnChange = [this] { ApplyRows(); };
  sheet.AddCaption(Translate("Richtung"));
  const std::vector<std::string> dirs = meilhaus::DirectionItems();
  for (int i = 0; i < 4; ++i) {
    auto*& row = directionRows_[static_cast<std::size_t>(i)];
    row = sheet.AddCombo("Port " + std::string(1, static_cast<char>('A' + i)), directions_[static_cast<std::size_t>(i)],
                         dirs, 130);
    row->OnChange = [this] { ApplyRows(); };
  }
}

void TME4600::setKonfigData() {
  BaseAddress = meilhaus::ClampBoard(board_);
  AIn().SetChannelCount(channels_);
  for (int i = 0; i < 4; ++i) DPort(i).SetDirection(directions_[static_cast<std::size_t>(i)]);
  TIOInterface::setKonfigData();
  // The channel count may have changed, so the pin list is renewed before the ports are updated.
  RebuildPinList();
  UpdatePorts();
}

int TME4600::ExecuteKonfigDialog() {
  Bind(ME4000Binding(), kMeilhausME4600Caption);
  const int result = TIOInterface::ExecuteKonfigDialog();
  // The rows are gone with the dialog.
  channelRow_ = nullptr;
  directionRows_.fill(nullptr);
  return result;
}
