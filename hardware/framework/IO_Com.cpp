/*
 * Moves data between circuit pins and a serial port. TComInterface owns one port object, and its
 * MachEsJetzt calls Step each cycle, which decides by kind whether that object may act. When
 * sending, Step watches the send pin itself; when receiving, SetPinValue watches the clock and
 * arms the port, and later cycles collect bytes until the port disarms itself. The texts for frame
 * and separator are what is edited and stored, while the transfers use their parsed bytes, so
 * ParseFrame and ParseSync must run after each change. Writers and readers of a record must keep
 * the same field order.
 */
#include "hardware/framework/IO_Com.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Cp1252.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

namespace {

constexpr std::size_t kMaxNumberChars = 30;
constexpr std::size_t kReceiveBufferChars = 255;
// This limit takes effect first: after the 251st byte the oldest one is dropped. Text and
// separator together therefore have to fit into 251 bytes; with a one-byte separator at most the
// last 250 characters are delivered.
constexpr std::size_t kReceiveDropAbove = 250;

// Half of the 5 V level is the threshold, and exactly 2.5 still counts as low. A pin that does not
// exist reads as low.
bool High(const TIOPort& port, std::size_t i) { return i < port.Pins.size() && port.Pins[i]->GetValue() > 2.5L; }

// Pin n supplies bit n: with only pins 0 and 2 high the result is 1 + 4 = 5.
std::uint8_t DataByte(const TIOPort& port) {
  std::uint8_t b = 0;
  for (std::size_t n = 0; n < 8; ++n)
    if (High(port, n)) b = static_cast<std::uint8_t>(b | (1u << n));
  return b;
}

// The length comes from size(), so zero bytes inside the data are sent as well. A null port or
// empty data sends nothing.
void Send(TCate* comm, const std::string& bytes) {
  if (comm && !bytes.empty()) comm->Write(bytes.data(), static_cast<int>(bytes.size()));
}
void Send(TCate* comm, const std::vector<std::uint8_t>& bytes) {
  if (comm && !bytes.empty()) comm->Write(bytes.data(), static_cast<int>(bytes.size()));
}

// Has to follow directly after the data pins, because Step looks for the send pin by position:
// index 8 behind eight data pins, index 1 behind a single value pin.
void AddSendPin(TIOPort& port) {
  port.AddPin(ByLanguage("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."), "|SND", 0, 5.0L,
              false);
}

// The pin's position matters here too: the byte receiver drives it at index 8, the number and text
// receivers at index 1. It is 5 while a reception is awaited and 0 otherwise.
void AddBusyPin(TIOPort& port, const char* german) {
  port.AddPin(ByLanguage(german, "BSY - Wait for data", "BSY - Attente données"), "BSY", 0, 5.0L, false);
}

void SetPin(TIOPort& port, std::size_t i, Extended x) {
  if (i < port.Pins.size()) port.Pins[i]->SetValue(x);
}

// The number that the Integer in front of several port records holds; nothing reads it.
void SkipZero(TReader& reader) { reader.ReadInteger(); }

TSequenceWindow& SequenceWindow() {
  static TSequenceWindow window;
  return window;
}

}  // namespace

void SetSequenceWindow(TSequenceWindow window) { SequenceWindow() = std::move(window); }

std::vector<std::uint8_t> ParseSpec(const std::string& text) {
  std::vector<std::uint8_t> bytes = ParseByteSequence(text);
  if (bytes.size() > kMaxSpecBytes) bytes.resize(kMaxSpecBytes);
  return bytes;
}

// ---- send ports ----

TComByteOutPort::TComByteOutPort() {
  Name = ByLanguage("Byte senden", "Send byte", "Envoyer octet");
  AddSendPin(*this);
  SetIsInput(false);
}

void TComByteOutPort::MachEsJetzt() {
  const std::uint8_t b = DataByte(*this);
  if (TCate* c = Comm()) c->Write(&b, 1);
}

void TComByteOutPort::writeToStream(TStream& stream, TWriter& writer) {
  TSerialDOutPort::writeToStream(stream, writer);
  // A placeholder that readFromStream skips again. Leaving it out on one side only would shift
  // every field behind it.
  writer.WriteInteger(0);
}

void TComByteOutPort::readFromStream(TStream& stream, TReader& reader) {
  TSerialDOutPort::readFromStream(stream, reader);
  SkipZero(reader);
}

TComBytefolgeOutPort::TComBytefolgeOutPort() {
  Name = ByLanguage("Bytefolge senden", "Send sequence", "Envoyer séquence");
  // Counts on the base class having made the eight data pins already.
  for (int n = 0; n < 8; ++n) Pins[static_cast<std::size_t>(n)]->ShortName = "DS" + std::to_string(n);
  AddSendPin(*this);
  SetIsInput(false);
  Sequences[0] = " Definition";
}

void TComBytefolgeOutPort::MachEsJetzt() {
  const std::uint8_t b = DataByte(*this);
  // Entry 0 is the header, hence the + 1: byte 0 sends entry 1 and byte 255 sends entry 256, the
  // last one. The text is parsed anew at each send, so an edit needs no further step.
  Send(Comm(), ParseSpec(Sequences[static_cast<std::size_t>(b) + 1]));
}

void TComBytefolgeOutPort::writeToStream(TStream& stream, TWriter& writer) {
  TSerialDOutPort::writeToStream(stream, writer);
  writer.WriteInteger(0);
  for (std::size_t i = 1; i < Sequences.size(); ++i) writer.WriteString(Sequences[i]);
}

void TComBytefolgeOutPort::readFromStream(TStream& stream, TReader& reader) {
  TSerialDOutPort::readFromStream(stream, reader);
  SkipZero(reader);
  for (std::size_t i = 1; i < Sequences.size(); ++i) Sequences[i] = reader.ReadString();
}

TComZahlOutPort::TComZahlOutPort() {
  Name = ByLanguage("Zahlenwert senden", "Send value", "Envoyer valeur");
  // Drops the base class's data pins, so that the value becomes pin 0 and the send pin added next
  // becomes pin 1.
  Pins.clear();
  AddPin(ByLanguage("Zahlenwert", "Value", "Valeur"), "Z", -1e99L, 1e99L, true);
  AddSendPin(*this);
  SetIsInput(false);
}

void TComZahlOutPort::MachEsJetzt() {
  if (Pins.empty()) return;
  std::string text = Utf8ToCp1252(Format.ValueToText(static_cast<double>(Pins[0]->GetValue())));
  // Cut after the conversion to Windows-1252, where each character is one byte, so the cut cannot
  // split a character.
  if (text.size() > kMaxNumberChars) text.resize(kMaxNumberChars);
  Send(Comm(), text);
}

void TComZahlOutPort::writeToStream(TStream& stream, TWriter& writer) {
  TSerialDOutPort::writeToStream(stream, writer);
  writer.WriteInteger(0);
  writer.Write(&LegacyKind, 1);
  writer.WriteInteger(LegacyDigits1);
  writer.WriteInteger(LegacyDigits2);
  // Stands where older records keep their decimals and tells the reader that a format record
  // follows. The legacy values before it are written back only to keep the layout.
  writer.WriteInteger(255);
  Format.WriteToStream(writer);
}

void TComZahlOutPort::readFromStream(TStream& stream, TReader& reader) {
  TSerialDOutPort::readFromStream(stream, reader);
  SkipZero(reader);
  reader.Read(&LegacyKind, 1);
  LegacyDigits1 = reader.ReadInteger();
  LegacyDigits2 = reader.ReadInteger();
  const int marker = reader.ReadInteger();
  if (marker == 255) {
    Format.ReadFromStream(reader);
    return;
  }
  // An older record: the format is made of the legacy values, the marker holds the decimals.
  Format = TFormat{};
  Format.Kind = LegacyKind;
  // The Floating bit decides which legacy count applies. With the values 5 and 3 and a marker of
  // 2, a floating kind gets 5 digits, any other kind 3, and both get 2 decimals.
  Format.Digits = (LegacyKind & fk::Floating) ? LegacyDigits1 : LegacyDigits2;
  Format.Decimals = marker;
}

TComStringOutPort::TComStringOutPort() {
  Name = ByLanguage("String senden", "Send string", "Envoyer string");
  Pins.clear();
  AddPin("String", "$", -1e99L, 1e99L, false);
  AddSendPin(*this);
  SetIsInput(false);
}

void TComStringOutPort::MachEsJetzt() {
  // Unlike the number port, this one sets no length limit of its own.
  if (!Pins.empty()) Send(Comm(), Utf8ToCp1252(Pins[0]->Text));
}

TComControlPort::TComControlPort() {
  Name = "RTS / DTR";
  Pins.clear();
  AddPin("RTS", "RTS", 0, 5.0L, false);
  AddPin("DTR", "DTR", 0, 5.0L, false);
  SetIsInput(false);
}

// Needs no edge: both lines follow their pins in each cycle. If SetRTS throws, DTR is not set in
// that cycle.
void TComControlPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  c->SetRTS(High(*this, 0));
  c->SetDTR(High(*this, 1));
}

// ---- receive ports ----

TComByteInPort::TComByteInPort() {
  Name = ByLanguage("Byte empfangen", "Receive byte", "Recevoir octet");
  AddBusyPin(*this, "BSY - Warten auf Byte");
  SetIsInput(true);
}

void TComByteInPort::MachEsJetzt() {
  TCate* c = Comm();
  // Without an arming, received bytes stay in the port's queue.
  if (!Armed || !c || c->InQueCount() < 1) return;
  std::uint8_t b = 0;
  // A read that brings nothing leaves the port armed, so the next cycle tries again.
  if (c->Read(&b, 1) < 1) return;
  // Reverses DataByte: a received 5 sets pins 0 and 2 and clears the other data pins. BSY drops
  // only after the data pins are set.
  for (std::size_t n = 0; n < 8 && n < Pins.size(); ++n) Pins[n]->SetLogic(b & (1u << n));
  SetPin(*this, 8, 0);
  Armed = false;
}

// A trigger during a running wait changes nothing. The queue is not emptied here, so a byte that
// is already waiting satisfies the new arming.
void TComByteInPort::Trigger() {
  if (Armed) return;
  SetPin(*this, 8, 5.0L);
  Armed = true;
}

void TComByteInPort::SimStart() {
  TComInPort::SimStart();
  Armed = false;
  for (auto& p : Pins) p->SetValue(0);
}

void TComByteInPort::writeToStream(TStream& stream, TWriter& writer) {
  TComInPort::writeToStream(stream, writer);
  writer.WriteInteger(0);
}

void TComByteInPort::readFromStream(TStream& stream, TReader& reader) {
  TComInPort::readFromStream(stream, reader);
  SkipZero(reader);
}

TComSyncInPort::TComSyncInPort() {
  // The derived constructors rely on this empty list: they add the value pin as 0 and BSY as 1.
  Pins.clear();
  buffer_.reserve(kReceiveBufferChars + 1);
  ParseSync();
}

// Must be called after each change of SyncString. Parsed bytes 13, 0, 10 leave only 13 as the
// separator, and a leading zero leaves it empty.
void TComSyncInPort::ParseSync() {
  const std::vector<std::uint8_t> bytes = ParseSpec(SyncString);
  const auto zero = std::find(bytes.begin(), bytes.end(), 0);
  syncText_.assign(bytes.begin(), zero);
}

void TComSyncInPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c || c->Port() == 0) return;
  while (Armed && c->InQueCount() > 0) {
    // Reading single bytes leaves what follows the separator in the port's queue for the next
    // arming.
    char b = 0;
    if (c->Read(&b, 1) < 1) break;
    if (buffer_.size() < kReceiveBufferChars) buffer_ += b;
    // An empty separator never ends a reception.
    if (!syncText_.empty() && buffer_.find(syncText_) != std::string::npos) {
      // The search runs after each byte, so a match always lies at the end of the buffer. For
      // "12.5" followed by byte 13, the buffer has 5 bytes, 1 is cut off and "12.5" is delivered.
      Deliver(buffer_.substr(0, buffer_.size() - std::min(buffer_.size(), syncText_.size())));
      Armed = false;
      buffer_.clear();
    } else if (buffer_.size() > kReceiveDropAbove) {
      // Makes the buffer a sliding window over the newest bytes, so a separator is still found
      // after a long run of other data.
      buffer_.erase(0, 1);
    }
  }
  // Comes after the loop, so the delivered value is already on its pin when BSY falls.
  if (!Armed) SetPin(*this, 1, 0);
}

void TComSyncInPort::Trigger() {
  if (Armed) return;
  SetPin(*this, 1, 5.0L);
  Armed = true;
  // Discards what an unfinished reception left behind; bytes still in the port's queue are kept.
  buffer_.clear();
}

void TComSyncInPort::writeToStream(TStream& stream, TWriter& writer) {
  TComInPort::writeToStream(stream, writer);
  writer.WriteInteger(0);
  writer.WriteString(SyncString);
}

void TComSyncInPort::readFromStream(TStream& stream, TReader& reader) {
  TComInPort::readFromStream(stream, reader);
  SkipZero(reader);
  SyncString = reader.ReadString();
  ParseSync();
}

TComZahlInPort::TComZahlInPort() {
  Name = ByLanguage("Zahlenwert empfangen", "Receive value", "Valeur reçue");
  AddPin(ByLanguage("Zahlenwert", "Value", "Value"), "Z", -1e99L, 1e99L, true);
  AddBusyPin(*this, "BSY - Warten auf Zahl");
  SetIsInput(true);
}

void TComZahlInPort::SimStart() {
  TComSyncInPort::SimStart();
  // Ends a wait left from the last run. The buffer can stay as it is, since the next Trigger
  // empties it.
  Armed = false;
  SetPin(*this, 1, 0);
  SetPin(*this, 0, 0);
}

void TComZahlInPort::Deliver(const std::string& text) { SetPin(*this, 0, StrToValue(Cp1252ToUtf8(text))); }

TComStringInPort::TComStringInPort() {
  Name = ByLanguage("String empfangen", "Receive String", "String reçue");
  AddPin("String", "$", 0, 0, false);
  AddBusyPin(*this, "BSY - Warten auf Zahl");
  SetIsInput(true);
}

void TComStringInPort::SimStart() {
  TComSyncInPort::SimStart();
  Armed = false;
  SetPin(*this, 1, 0);
  if (!Pins.empty()) Pins[0]->Text.clear();
}

void TComStringInPort::Deliver(const std::string& text) {
  if (!Pins.empty()) Pins[0]->Text = Cp1252ToUtf8(text);
}

// ---- driver ----

TComInterface::TComInterface() {
  Name = ByLanguage("serielle Schnittstelle", "Serial interface", "Interface série");
  // Only a starting state: the palette classes call SetKind again in their constructors, which
  // frees this port and builds their own.
  SetKind(3);
  RebuildPinList();
  UpdatePorts();
  PrefixText.clear();
  SuffixText.clear();
  ParseFrame();
  HelpContext = 41000;
}

void TComInterface::SetKind(int k) {
  // Values outside the range are moved to its nearest end, -1 to 0 and 9 to 7; readFromStream
  // rejects them instead.
  kind_ = std::clamp(k, 0, 7);
  FreePorts();
  std::unique_ptr<TSerialPort> port;
  switch (kind_) {
    case 0: port = std::make_unique<TComByteOutPort>(); break;
    case 1: port = std::make_unique<TComBytefolgeOutPort>(); break;
    case 2: port = std::make_unique<TComZahlOutPort>(); break;
    case 3: port = std::make_unique<TComByteInPort>(); break;
    case 4: port = std::make_unique<TComZahlInPort>(); break;
    case 5: port = std::make_unique<TComControlPort>(); break;
    case 6: port = std::make_unique<TComStringOutPort>(); break;
    default: port = std::make_unique<TComStringInPort>(); break;
  }
  const bool sends = kind_ <= 2 || kind_ == 5 || kind_ == 6;
  if (sends) port->SetIsInput(false);
  Ports.push_back(std::move(port));
  if (kind_ <= 2 || kind_ == 6) {
    // Overwrites any suffix set before: none for the single byte, 13 10 for sequence, number and
    // text. Stored or edited texts must therefore be assigned after SetKind. The prefix is left
    // alone.
    SuffixText = kind_ == 0 ? "" : "13 10";
    ParseFrame();
  }
  RebuildPinList();
  if (Receives()) NumOutputs = 1;
  UpdatePorts();
}

void TComInterface::ParseFrame() {
  Prefix = ParseSpec(PrefixText);
  Suffix = ParseSpec(SuffixText);
}

std::string TComInterface::GetOutputPinShortName(int i) const {
  if (Receives() && i == 0) return "|CK";
  return TSerialInterface::GetOutputPinShortName(i);
}

// For the receive kinds, input 0 is the clock. A change from 5 to 0 arms the port; repeated equal
// levels and edges during a running wait do nothing. LastLevel holds the clock's level here, but
// the send pin's level in Step for the send kinds.
void TComInterface::SetPinValue(int i, Extended x) {
  if (!Receives() || i != 0) {
    TSerialInterface::SetPinValue(i, x);
    return;
  }
  const bool level = x > 2.5L;
  if (level == LastLevel) return;
  LastLevel = level;
  const auto* port = dynamic_cast<const TComInPort*>(Port(0));
  if (!level && port && !port->Armed) {
    FreshArming = true;
    Trigger();
  }
}

void TComInterface::SimStart() {
  // Starting from low means that a high level has to be seen before the first falling edge can
  // count.
  LastLevel = false;
  FreshArming = false;
  TSerialInterface::SimStart();
  // Bytes that arrived before the start are thrown away, so they cannot satisfy the first arming.
  GetComm().PurgeIn();
}

void TComInterface::MachEsJetzt() {
  // The port object's failures (a device without modem lines, a write the
  // device refuses) cost the cycle its transfer, never the circuit.
  try {
    Step();
  } catch (const ECommError&) {
  }
}

void TComInterface::Step() {
  TIOPort* port = Port(0);
  if (ComNumber() < 1 || !port) return;
  if (kind_ == 5) {
    port->MachEsJetzt();
    return;
  }
  if (Receives()) {
    // Skips the cycle of the arming. With a byte already queued, BSY would otherwise rise and fall
    // again before a cycle had passed.
    if (FreshArming) {
      FreshArming = false;
      return;
    }
    port->MachEsJetzt();
    return;
  }
  const bool level = High(*port, kind_ <= 1 ? 8 : 1);
  const bool falling = LastLevel && !level;
  // Stored before anything is written: if a write throws, the edge is already used up and the
  // transfer is not repeated in the next cycle.
  LastLevel = level;
  if (!falling) return;
  TCate* comm = &GetComm();
  // Three separate writes in frame order; an exception in one leaves out those after it.
  Send(comm, Prefix);
  port->MachEsJetzt();
  Send(comm, Suffix);
}

void TComInterface::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (kind_ == 5 || !KonfigDlg) return;
  IPropertySink& box = KonfigDlg->Rows();
  box.AddCaption(Translate("Parameter"));
  box.AddCombo("Baud", serialdlg::BaudIndex, serialdlg::BaudRates(), 90);
  box.AddCombo("Data", serialdlg::DataIndex, serialdlg::DataBits(), 90);
  box.AddCombo("Parity", serialdlg::ParityIndex, serialdlg::Parities(), 90);
  box.AddCombo("Stop", serialdlg::StopIndex, serialdlg::StopBits(), 90);
  box.AddCaption(Translate("Optionen"));
  if (auto* seq = dynamic_cast<TComBytefolgeOutPort*>(Port(0))) {
    if (SequenceWindow().Load) SequenceWindow().Load(seq->Sequences);
    // Preset to the value that setKonfigData requires for storing. If the sequence window is never
    // opened, the sequences just loaded are the ones handed back.
    ByteDlgResult = 1;
    box.AddDialogRow(Translate("Abfolgen"), ByteDlgResult, [](const std::string& caption) {
      return SequenceWindow().Show ? SequenceWindow().Show(caption) : mrCancel;
    });
  }
  if (auto* number = dynamic_cast<TComZahlOutPort*>(Port(0))) box.AddFormatRow(Translate("Format"), number->Format);
  if (auto* sync = dynamic_cast<TComSyncInPort*>(Port(0))) box.AddSyncRow(Translate("Trennzeichen"), sync->SyncString);
  // The rows work on the texts only; setKonfigData brings the parsed bytes into line with them.
  if (kind_ <= 2 || kind_ == 6) box.AddFrameRow(Translate("Rahmen"), PrefixText, SuffixText);
}

void TComInterface::setKonfigData() {
  TSerialInterface::setKonfigData();
  // A cancelled sequence dialog leaves its edits in the grid only.
  if (auto* seq = dynamic_cast<TComBytefolgeOutPort*>(Port(0)); seq && ByteDlgResult == 1) {
    if (SequenceWindow().Store) SequenceWindow().Store(seq->Sequences);
  }
  // Reset, so that another apply without a fresh getKonfigData does not store the window's
  // contents again.
  ByteDlgResult = 0;
  TCate& c = GetComm();
  c.BisteGDM = false;
  c.Multimeter = true;
  if (Receives()) NumOutputs = 1;
  if (auto* sync = dynamic_cast<TComSyncInPort*>(Port(0))) sync->ParseSync();
  ParseFrame();
  UpdatePorts();
}

void TComInterface::writeToStream(TStream& stream, TWriter& writer) {
  // The kind comes first because readFromStream needs it to build the right port before the base
  // class reads its part.
  writer.WriteInteger(kind_);
  TSerialInterface::writeToStream(stream, writer);
  writer.WriteInteger(ComNumber());
  const TCate& c = GetComm();
  // Baud rate, parity, data and stop bits are stored as enum positions, so reordering those enums
  // would change the meaning of stored records.
  writer.WriteInteger(static_cast<int>(c.BaudRate()));
  writer.WriteInteger(static_cast<int>(c.Parity()));
  writer.WriteInteger(static_cast<int>(c.Databits()));
  writer.WriteInteger(static_cast<int>(c.Stopbits()));
  writer.WriteString(PrefixText);
  writer.WriteString(SuffixText);
}

void TComInterface::readFromStream(TStream& stream, TReader& reader) {
  const int kind = reader.ReadInteger();
  // Checked before SetKind, which would clamp: a stored 8 would otherwise quietly become kind 7.
  if (kind < 0 || kind > 7) throw EReadError(readreason::Text(readreason::kComKind, {std::to_string(kind)}));
  SetKind(kind);
  TSerialInterface::readFromStream(stream, reader);
  // All five numbers are read before one is applied, so a port that refuses a setting cannot leave
  // the reader in the middle of the record.
  const int com = reader.ReadInteger();
  const int baud = reader.ReadInteger();
  const int parity = reader.ReadInteger();
  const int data = reader.ReadInteger();
  const int stop = reader.ReadInteger();
  // Selects the port first, so that GetComm gives the object the settings belong to.
  SetComPort(com);
  TCate& c = GetComm();
  // Indices outside the lists keep the port object's settings.
  try {
    if (baud >= 0 && baud < kBaudRateCount) c.SetBaudRate(static_cast<TBaudRate>(baud));
    if (parity >= 0 && parity < 5) c.SetParity(static_cast<TParity>(parity));
    if (data >= 0 && data < 5) c.SetDatabits(static_cast<TDataBits>(data));
    if (stop >= 0 && stop < 3) c.SetStopbits(static_cast<TStopBits>(stop));
  } catch (const ECommError&) {
  }
  // Replaces the default suffix that SetKind put in above.
  PrefixText = reader.ReadString();
  SuffixText = reader.ReadString();
  ParseFrame();
  UpdatePorts();
  if (Receives()) NumOutputs = 1;
}

// ---- the eight classes' texts ----

std::string TComByteSenden::BiboName() const {
  // A carriage return parts the shared "COM" from the component's own text; each language's
  // version has to keep it.
  return ByLanguage("COM\rByte senden", "COM\rSend byte", "COM\rEnvoyer octet");
}
std::string TComByteSenden::Beschriftung() const { return ByLanguage("Byte senden", "Send byte", "Envoyer octet"); }
std::string TComBytefolgeSenden::BiboName() const {
  return ByLanguage("COM\rBytefolge senden", "COM\rSend sequence", "COM\rEnvoyer séquence");
}
std::string TComBytefolgeSenden::Beschriftung() const {
  return ByLanguage("Bytefolge senden", "Send sequence", "Envoyer séquence");
}
std::string TComZahlSenden::BiboName() const {
  return ByLanguage("COM\rZahl senden", "COM\rSend value", "COM\rEnvoyer valeur");
}
std::string TComByteEmpfangen::BiboName() const {
  return ByLanguage("COM\rByte empfangen", "COM\rReceive byte", "COM\rRecevoir octet");
}
std::string TComByteEmpfangen::Beschriftung() const {
  return ByLanguage("Byte empfangen", "Receive byte", "Recevoir octet");
}
std::string TComZahlEmpfangen::BiboName() const {
  return ByLanguage("COM\rZahl empfangen", "COM\rReceive value", "COM\rRecevoir valeur");
}
std::string TComStringSenden::BiboName() const {
  return ByLanguage("COM\rString senden", "COM\rSend string", "COM\rEnvoyer string");
}
std::string TComStringEmpfangen::BiboName() const {
  return ByLanguage("COM\rString empfangen", "COM\rReceive string", "COM\rRecevoir string");
}
