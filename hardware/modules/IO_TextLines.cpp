/*
 * Turns lines of text from serial devices into pin values and carries the settings of these
 * devices through dialog, stream and line setup. Both ports read what is waiting in chunks, gather
 * bytes in Line up to a line end and hand the text to SetFields. The IBP port asks first and waits
 * for its answer, with a timer that restarts it after a silence; the user interface port only
 * listens. The two meters at the end just register a model list and a type number with the
 * multimeter classes.
 */
#include "hardware/modules/IO_TextLines.h"

#include <algorithm>
#include <exception>

#include "core/Format.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"
#include "platform/Timer.h"

using namespace serialmod;

namespace {

// Strips blanks and tabs from both ends without copying; the result views the caller's text, and a
// field of blanks alone becomes empty.
std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void SendText(TCate& c, std::string_view text) {
  Send(c, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A view into the line's own buffer, valid only until the line is cleared or refilled, so
// SetFields has to run before Clear.
std::string_view TextOf(const serialmod::TRxText<textlines::MaxLine>& line) {
  return {reinterpret_cast<const char*>(line.Bytes.data()), line.Count};
}

// Adds pins for from..to, both included; with from above to it adds none.
void ChannelPins(TIOPort& port, int from, int to) {
  for (int k = from; k <= to; ++k) {
    port.AddPin(Translate("Kanal") + " " + std::to_string(k), "CH" + std::to_string(k), 0, 5.0L, true);
    port.SetIsInput(true);
  }
}

}  // namespace

// With sep '/' and three pins, "1/ 2" sets the first pin from "1", the second from "2" and the
// third to 0. Fields beyond the last pin are passed over. A separator at the end of the line
// counts as one more, empty field: start then equals the length, which substr still accepts.
void textlines::SetFields(TIOPort& port, std::string_view line, char sep) {
  std::size_t k = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(sep, start);
    const std::string_view field = Trimmed(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (k < port.Pins.size()) port.Pins[k]->SetValue(StrToValue(field));
    ++k;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (; k < port.Pins.size(); ++k) port.Pins[k]->SetValue(0);
}

// ---- IBP ----

TIBPAInPort::TIBPAInPort() : timer_(std::make_unique<TTimer>()) {
  Name = Translate("Kanäle");
  ChannelPins(*this, 1, 2);
  timer_->SetEnabled(false);
  timer_->SetInterval(1000);
  timer_->OnTimer = [this] { TimerTick(); };
}

TIBPAInPort::~TIBPAInPort() = default;

// Grows or shrinks at the end only: from 2 to 5 channels adds CH3 to CH5, from 5 to 2 drops these
// again.
void TIBPAInPort::SetChannelCount(int n) {
  n = std::clamp(n, 1, MaxChannels);
  const int have = static_cast<int>(Pins.size());
  if (have < n) ChannelPins(*this, have + 1, n);
  if (have > n) Pins.resize(static_cast<std::size_t>(n));
}

void TIBPAInPort::SimStart() {
  timer_->SetEnabled(true);
  Watchdog = 0;
  Line.Clear();
  TSerialPort::SimStart();
  Sleep(500);
  try {
    if (TCate* c = Open(*this)) {
      c->PurgeIn();
      SendText(*c, "HDMCMO\r");
    }
  } catch (const std::exception&) {
    Reset();
  }
  // With no answer pending, the first step sends a request instead of waiting for a line.
  Awaiting = false;
}

// The closing command is sent before the base class stops the port.
void TIBPAInPort::SimStop() {
  timer_->SetEnabled(false);
  if (TCate* c = Open(*this)) SendText(*c, "HDMCMF\r");
  TSerialPort::SimStop();
}

// One step sends the request and returns; later steps collect the answer, which may arrive in
// pieces because Line survives between steps. An exception ends the wait, so the next step asks
// again.
void TIBPAInPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  try {
    if (!Awaiting) {
      CommQuietly([&] { c->PurgeIn(); });
      SendText(*c, "hdm\r");
      Awaiting = true;
      return;
    }
    std::array<std::uint8_t, 1000> chunk{};
    // Only what waits now: a device that keeps sending cannot hold the step.
    for (int left = Available(*c); left > 0 && Awaiting;) {
      const int n = ReadSome(*c, chunk.data(), std::min<int>(left, static_cast<int>(chunk.size())));
      if (n <= 0) break;
      left -= n;
      for (int i = 0; i < n; ++i) {
        const std::uint8_t b = chunk[static_cast<std::size_t>(i)];
        if (b != '\n') {
          // A full buffer is thrown away and gathering starts over with this byte.
          if (Line.Count == textlines::MaxLine) Line.Clear();
          Line.Add(b);
          continue;
        }
        Watchdog = 0;
        textlines::SetFields(*this, TextOf(Line), '/');
        Line.Clear();
        // Awaiting stays set for this half second, so the next request goes out only after it.
        Delay(500);
        Awaiting = false;
        // Bytes behind the line end in this chunk are dropped; the cleared Awaiting ends the outer
        // loop as well.
        break;
      }
    }
  } catch (const std::exception&) {
    Awaiting = false;
  }
}

// A finished line sets Watchdog back to 0. Without one, ticks 1 to 4 only count and tick 5, after
// about five seconds, restarts the port; SimStart then clears the count and enables the timer that
// SimStop switched off.
void TIBPAInPort::TimerTick() {
  if (++Watchdog < RestartTicks) return;
  SimStop();
  Sleep(500);
  SimStart();
}

TIBP::TIBP() {
  Name = "IBP";
  AdoptPorts<TIBPAInPort>();
}

void TIBP::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  dlgChannels_ = static_cast<int>(ChannelPort().Pins.size());
  KonfigDlg->PropScrollbox->AddSpin(Translate("Kanäle"), dlgChannels_, 1, TIBPAInPort::MaxChannels, 90);
}

void TIBP::setKonfigData() {
  ChannelPort().SetChannelCount(dlgChannels_);
  TSerialInterface::setKonfigData();
}

void TIBP::writeToStream(TStream& stream, TWriter& w) {
  TSerialInterface::writeToStream(stream, w);
  w.WriteRawUInt8(static_cast<std::uint8_t>(ComNumber()));
}

void TIBP::readFromStream(TStream& stream, TReader& r) {
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadRawUInt8());
  const int n = static_cast<int>(ChannelPort().Pins.size());
  // A pin count outside 1..40 after loading is brought into range, and the interface's pin list
  // has to follow the changed pins.
  if (n < 1 || n > TIBPAInPort::MaxChannels) {
    ChannelPort().SetChannelCount(n);
    RebuildPinList();
  }
}

void TIBP::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::None, TStopBits::_1, false}); }

// ---- User Interface ----

TUserInterfacePort::TUserInterfacePort() {
  Name = Translate("Kanäle");
  RebuildChannels(1);
}

// Unlike SetChannelCount of the IBP port this discards the old pins even when the count stays the
// same, so callers must rebuild the pin list afterwards.
void TUserInterfacePort::RebuildChannels(int n) {
  ClearPins();
  ChannelPins(*this, 1, std::clamp(n, 1, MaxChannels));
  SetIsInput(true);
}

void TUserInterfacePort::SimStart() {
  TSerialPort::SimStart();
  // Bytes left from before the start would otherwise be read as the first line.
  if (TCate* c = Open(*this)) CommQuietly([&] { c->PurgeIn(); });
}

void TUserInterfacePort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  for (int left = Available(*c); left > 0;) {
    const int n = ReadSome(*c, chunk_.data(), std::min<int>(left, static_cast<int>(chunk_.size())));
    if (n <= 0) break;
    left -= n;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t b = chunk_[static_cast<std::size_t>(i)];
      if (b == '\r' || b == '\n') {
        // CR and LF each end a line, so the second byte of a CR LF pair meets an empty Line;
        // without the count check it would overwrite the values just set.
        if (Line.Count > 0) textlines::SetFields(*this, TextOf(Line), '\\');
        Line.Clear();
      } else {
        if (Line.Count == textlines::MaxLine) Line.Clear();
        Line.Add(b);
      }
    }
  }
  // Every pin again: its time stamp and median history move on with the step.
  for (auto& p : Pins) p->SetValue(p->Value);
}

TUserInterface::TUserInterface() {
  Name = "User Interface";
  AdoptPorts<TUserInterfacePort>();
}

// Keeps the indexes inside their lists, since they come from streams and dialogs and are later
// cast to enumerators.
void TUserInterface::ClampSettings() {
  BaudIndex = std::clamp(BaudIndex, 0, static_cast<int>(serialdlg::BaudRates().size()) - 1);
  DataIndex = std::clamp(DataIndex, 0, static_cast<int>(serialdlg::DataBits().size()) - 1);
  ParityIndex = std::clamp(ParityIndex, 0, static_cast<int>(serialdlg::Parities().size()) - 1);
  StopIndex = std::clamp(StopIndex, 0, static_cast<int>(serialdlg::StopBits().size()) - 1);
}

void TUserInterface::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  ClampSettings();
  dlg_ = {BaudIndex, DataIndex, ParityIndex, StopIndex};
  dlgChannels_ = static_cast<int>(ChannelPort().Pins.size());
  TPropScrollbox& s = *KonfigDlg->PropScrollbox;
  s.AddCaption(Translate("Parameter"));
  s.AddCombo("Baud", dlg_[0], serialdlg::BaudRates(), 90);
  s.AddCombo("Data", dlg_[1], serialdlg::DataBits(), 90);
  s.AddCombo("Parity", dlg_[2], serialdlg::Parities(), 90);
  s.AddCombo("Stop", dlg_[3], serialdlg::StopBits(), 90);
  s.AddCaption(Translate("Kanäle"));
  s.AddSpin(Translate("Kanäle"), dlgChannels_, 1, TUserInterfacePort::MaxChannels, 90);
}

// Takes over the dialog's copies in the order getKonfigData filled them: baud, data, parity, stop.
// The shared serialdlg indexes get the same choice.
void TUserInterface::setKonfigData() {
  BaudIndex = dlg_[0];
  DataIndex = dlg_[1];
  ParityIndex = dlg_[2];
  StopIndex = dlg_[3];
  ClampSettings();
  serialdlg::BaudIndex = BaudIndex;
  serialdlg::DataIndex = DataIndex;
  serialdlg::ParityIndex = ParityIndex;
  serialdlg::StopIndex = StopIndex;
  ChannelPort().RebuildChannels(dlgChannels_);
  RebuildPinList();
  TSerialInterface::setKonfigData();
}

// Stop is written before parity, unlike the dialog's order; readFromStream relies on exactly this
// sequence.
void TUserInterface::writeToStream(TStream& stream, TWriter& w) {
  TSerialInterface::writeToStream(stream, w);
  w.WriteInteger(ComNumber());
  w.WriteInteger(BaudIndex);
  w.WriteInteger(DataIndex);
  w.WriteInteger(StopIndex);
  w.WriteInteger(ParityIndex);
}

void TUserInterface::readFromStream(TStream& stream, TReader& r) {
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadInteger());
  BaudIndex = r.ReadInteger();
  DataIndex = r.ReadInteger();
  StopIndex = r.ReadInteger();
  ParityIndex = r.ReadInteger();
  ClampSettings();
  const int n = static_cast<int>(ChannelPort().Pins.size());
  if (n < 1 || n > TUserInterfacePort::MaxChannels) {
    ChannelPort().RebuildChannels(n);
    RebuildPinList();
  }
  UpdatePorts();
}

void TUserInterface::SetupComm() {
  TSerialInterface::SetupComm();
  ClampSettings();
  TCate& c = GetComm();
  // The list index is cast straight to the enumerator, so the items of each serialdlg list must
  // stand in the order of their enum.
  CommQuietly([&] { c.SetBaudRate(static_cast<TBaudRate>(BaudIndex)); });
  CommQuietly([&] { c.SetDatabits(static_cast<TDataBits>(DataIndex)); });
  CommQuietly([&] { c.SetParity(static_cast<TParity>(ParityIndex)); });
  CommQuietly([&] { c.SetStopbits(static_cast<TStopBits>(StopIndex)); });
  c.Multimeter = false;
  c.BisteGDM = false;
}

// ---- meters ----

TTrumeter::TTrumeter() {
  TTrumeter::ListModels(models_);
  dialogCaption_ = "Trumeter";
  // The number must match what ModelType returns, and the model is one of those in ListModels.
  TakeType(25, "DPM822", "Trumeter");
}

void TTrumeter::ListModels(std::vector<std::string>& list) const { list = {"DPM812", "DPM822"}; }

TPCEInterface::TPCEInterface() {
  TPCEInterface::ListModels(models_);
  GreyInPalette = false;
  dialogCaption_ = "PCE";
  TakeType(34, "PCE", DmmPort()->Name);
}

void TPCEInterface::ListModels(std::vector<std::string>& list) const { list = {"PCE-910"}; }

std::string TPCEInterface::BiboName() const { return ByLanguage("PCE\rMessgeräte", "PCE\rmeter", "PCE\rvumètre"); }
