/*
 * Configures and polls a serial measuring module with twelve channels (B0 to B5, C0 to C5) and
 * four differential ones derived from pairs of C. TSendraConfig keeps the channel settings, stores
 * them in streams, and uploads them as fixed-size frames that are each answered by a text line.
 * During a run the driver sends the output pins in a request, waits for the answer over several
 * steps, and spreads its values over the read pins. A timed-out line sets Error, which blocks all
 * further frames until Upload or SimStart clears it. Stream field order and frame letters are
 * formats shared with files and the device.
 */
#include "hardware/modules/IO_Sendra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "core/Format.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

constexpr std::uint32_t kLineTimeoutMs = 2000;
constexpr std::size_t kLineReserve = 1024;

// Six channels per letter: index 2 is B2 and index 8 is C2.
std::string PortChannel(int index) {
  return std::string(1, index < 6 ? 'B' : 'C') + std::to_string(index % 6);
}

// The search goes on behind the inserted text, so a replacement is never replaced again. The text
// to find must not be empty, or the loop would not end.
void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// Checks the full integer before the caller narrows it to a byte; 256 would otherwise pass as 0.
int RangeChecked(std::int32_t v, int count, readreason::TPattern reason) {
  if (v < 0 || v >= count) throw EReadError(reason);
  return v;
}

// Low byte first, whatever the host's byte order; -2 is sent as FE FF. The pointer moves on, so
// calls in a row fill a frame.
void Put16(std::uint8_t*& p, std::int32_t v) {
  *p++ = static_cast<std::uint8_t>(v & 0xFF);
  *p++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Sends the float's bit pattern low byte first: 1.0 goes out as 00 00 80 3F.
void PutFloat(std::uint8_t*& p, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  for (int k = 0; k < 4; ++k) *p++ = static_cast<std::uint8_t>(bits >> (8 * k));
}

// A text into a zero-filled field of the frame, cut to keep room for its terminator.
void PutText(std::uint8_t*& p, const std::string& text, std::size_t field) {
  // Encoding comes before the cut, so the limit counts device bytes: a degree sign with C is one
  // byte and fits a 3-byte unit field easily. No terminator is copied, so the frame has to be
  // zeroed beforehand.
  const std::string bytes = TSendraConfig::EncodeLcdText(text);
  std::memcpy(p, bytes.data(), std::min(bytes.size(), field - 1));
  p += field;
}

}  // namespace

// ---- channel ----

TChannelData::TChannelData(int index) : Index(index), Name(DefaultName()), Unit(DefaultUnit()) {}

// The inverse of FromSensor, so Factor must not be 0. With Factor 2 and Offset 1, a user value of
// 5 is 2 at the sensor.
double TChannelData::ToSensor(double u) const { return (u - Offset) / Factor; }
double TChannelData::FromSensor(double s) const { return s * Factor + Offset; }

// Turns a limit in user units into the module's number. Mode 1 counts sixteenths, so 25.5 gives
// 408. Mode 5 scales to 1023 at Vref, which is in millivolts: 1 V at 5000 gives 204.6, rounded to
// 205. Other modes give 0. These examples use Factor 1 and Offset 0.
std::int16_t TChannelData::ToRaw(double u) const {
  double raw = 0;
  if (Mode == 1)
    raw = static_cast<double>(DelphiRound(ToSensor(u) * 16));
  else if (Mode == 5)
    raw = static_cast<double>(DelphiRound(ToSensor(u) / (Vref / 1000.0) * 1023));
  // A limit beyond the module's 16 bits gives its end, not a wrapped value.
  if (!(raw >= -32768)) raw = std::isnan(raw) ? 0 : -32768;
  if (raw > 32767) raw = 32767;
  return static_cast<std::int16_t>(raw);
}

std::int16_t TChannelData::ToRawClamped(double u) const { return ToRaw(u); }

// Index 7 in mode 1 is "C1-TMP", and index 12 is the pair "C0-C1 ". The constructor calls this in
// its initialiser list, so Index and Mode have to be declared before Name.
std::string TChannelData::DefaultName() const {
  if (Index >= 12) {
    static const char* const kDiff[] = {"C0-C1 ", "C0-C2 ", "C0-C3 ", "C4-C5 "};
    return kDiff[std::clamp(Index - 12, 0, 3)];
  }
  static const char* const kSuffix[] = {"-DIS", "-TMP", "-INP", "-OUT", "-ALM", "-ADC"};
  return PortChannel(std::clamp(Index, 0, 11)) + kSuffix[std::min<int>(Mode, kSendraModes - 1)];
}

std::string TChannelData::DefaultUnit() const {
  // The degree sign in UTF-8; EncodeLcdText turns it into the display's own code.
  if (Mode == 1) return "\xC2\xB0";
  return Mode == 5 ? "V" : "";
}

double TChannelData::DefaultHigh() const { return Mode == 1 ? 90 : Mode == 5 ? 4 : 10; }
double TChannelData::DefaultLow() const { return Mode == 1 ? 2 : 1; }

// Decides whether two channels may form a differential one. The reference counts in mode 5 only;
// names, limits and alarms are not compared.
bool TChannelData::SameSettings(const TChannelData& a, const TChannelData& b) {
  if (a.Mode != b.Mode || a.Factor != b.Factor || a.Unit != b.Unit || a.Offset != b.Offset) return false;
  return a.Mode != 5 || (a.VrefSource == b.VrefSource && a.Vref == b.Vref);
}

// Index, name, limits and alarm fields stay those of the target, so a differential channel keeps
// its own.
void TChannelData::CopySettings(TChannelData& dst, const TChannelData& src) {
  dst.Mode = src.Mode;
  dst.Offset = src.Offset;
  dst.Factor = src.Factor;
  dst.Unit = src.Unit;
  dst.Vref = src.Vref;
  dst.VrefSource = src.VrefSource;
}

// The index is a parameter because differential channels are written with -1 as a marker. The
// order of the fields is the stored format and has to match ReadRecord.
void TChannelData::WriteRecord(TWriter& w, std::int32_t index) const {
  w.WriteInteger(index);
  w.WriteInteger(Mode);
  w.WriteString(Name);
  w.WriteFloat(High);
  w.WriteFloat(Low);
  w.WriteInteger(AlarmCondition);
  w.WriteInteger(AlarmMode);
  w.WriteFloat(Factor);
  w.WriteFloat(Offset);
  w.WriteString(Unit);
  w.WriteInteger(VrefSource);
  w.WriteInteger(Vref);
}

// Throws on a value out of range and may leave this record half filled, so it should read into a
// temporary, as ReadFromStream does. Index -1 is accepted as the differential marker.
void TChannelData::ReadRecord(TReader& r) {
  const std::int32_t index = r.ReadInteger();
  if (index < -1 || index >= kSendraChannels) throw EReadError(readreason::kSendraIndex);
  Index = index;
  Mode = static_cast<std::uint8_t>(RangeChecked(r.ReadInteger(), kSendraModes, readreason::kSendraMode));
  Name = r.ReadString();
  High = static_cast<double>(r.ReadFloat());
  Low = static_cast<double>(r.ReadFloat());
  AlarmCondition =
      static_cast<std::uint8_t>(RangeChecked(r.ReadInteger(), kSendraAlarmConditions, readreason::kSendraCondition));
  AlarmMode = static_cast<std::uint8_t>(RangeChecked(r.ReadInteger(), 2, readreason::kSendraAlarmMode));
  Factor = static_cast<float>(r.ReadFloat());
  Offset = static_cast<float>(r.ReadFloat());
  Unit = r.ReadString();
  VrefSource = static_cast<std::uint8_t>(RangeChecked(r.ReadInteger(), 3, readreason::kSendraVrefSource));
  Vref = r.ReadInteger();
}

// ---- configuration ----

TSendraConfig::TSendraConfig() {
  for (int i = 0; i < kSendraChannels; ++i) Channels[static_cast<std::size_t>(i)] = TChannelData(i);
  Line.reserve(kLineReserve);
}

// Each differential channel takes the settings of its pair if both are switched on and agree, and
// is otherwise switched off with mode 0. Channel 13, for example, follows channels 6 and 8 (C0 and
// C2). Call it after any change to the C channels.
void TSendraConfig::UpdateDiffChannels() {
  static constexpr int kPairs[4][2] = {{6, 7}, {6, 8}, {6, 9}, {10, 11}};
  for (std::size_t d = 0; d < 4; ++d) {
    TChannelData& diff = Channels[12 + d];
    const TChannelData& first = Channels[static_cast<std::size_t>(kPairs[d][0])];
    const TChannelData& second = Channels[static_cast<std::size_t>(kPairs[d][1])];
    if (TChannelData::SameSettings(first, second) && first.Mode != 0)
      TChannelData::CopySettings(diff, first);
    else
      diff.Mode = 0;
  }
}

std::string TSendraConfig::EncodeLcdText(std::string_view text) {
  std::string s = Utf8ToCp1252(text);
  // Degree sign plus letter has to go before the lone degree sign, or "°C" would become 0x02 and a
  // C instead of 0x03. The literals are split because C and F are hex digits and would join the
  // escape.
  ReplaceAll(s, "\xB0" "C", "\x03");
  ReplaceAll(s, "\xB0" "F", "\x04");
  ReplaceAll(s, "\xB0" "K", "\x05");
  ReplaceAll(s, "\xB0", "\x02");
  ReplaceAll(s, "\xB5", "\x01");
  ReplaceAll(s, "\x80", "\x06");
  return s;
}

// Differential records come first, marked -1, so that a reader can tell from the first record
// which layout follows.
void TSendraConfig::WriteToStream(TWriter& w) const {
  for (std::size_t i = 12; i < 16; ++i) Channels[i].WriteRecord(w, -1);
  for (std::size_t i = 0; i < 12; ++i) Channels[i].WriteRecord(w, Channels[i].Index);
}

void TSendraConfig::ReadFromStream(TReader& r) {
  // Read whole before anything is taken, so a damaged stream leaves the configuration as it was.
  std::array<TChannelData, kSendraChannels> read;
  TChannelData first;
  first.ReadRecord(r);
  // A negative first index means four differential records and then twelve channels. Otherwise the
  // stream has the twelve channels alone, and the differential ones start from their defaults.
  if (first.Index < 0) {
    read[12] = first;
    for (std::size_t i = 13; i < 16; ++i) read[i].ReadRecord(r);
    for (std::size_t i = 0; i < 12; ++i) read[i].ReadRecord(r);
  } else {
    read[0] = first;
    for (std::size_t i = 1; i < 12; ++i) read[i].ReadRecord(r);
    for (std::size_t i = 12; i < 16; ++i) read[i] = TChannelData(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < 16; ++i) {
    // Indexes follow the position, because differential records arrive with -1. Measured text is
    // no setting and starts empty.
    read[i].Index = static_cast<std::int32_t>(i);
    read[i].ValueText.clear();
    Channels[i] = std::move(read[i]);
  }
  UpdateDiffChannels();
}

// Copies through the stream format, so exactly the stored settings move over; Error, Line and
// OnLine of the target stay. Self-assignment returns early.
void TSendraConfig::Assign(const TSendraConfig& source) {
  if (&source == this) return;
  TMemoryStream stream;
  {
    TWriter w(stream);
    source.WriteToStream(w);
  }
  stream.SetPosition(0);
  TReader r(stream);
  ReadFromStream(r);
}

// The frame must hold kSendraFrameSize bytes. After a timeout nothing more is sent until Error is
// cleared.
bool TSendraConfig::SendFrame(const std::uint8_t* frame, TCate& port) {
  if (!port.Connected() || Error) return false;
  port.Write(frame, kSendraFrameSize);
  return true;
}

// Blocks until a newline arrives or two seconds have passed for the whole line. The result refers
// to Line and is overwritten by the next call. With Error already set it returns an empty text at
// once.
const std::string& TSendraConfig::ReceiveLine(TCate& port) {
  Line.clear();
  if (Error) return Line;
  const std::uint32_t start = GetTickCount();
  for (;;) {
    if (Line.find('\n') != std::string::npos) {
      if (OnLine) OnLine(*this);
      return Line;
    }
    // The unsigned difference stays right when the tick counter wraps.
    if (GetTickCount() - start > kLineTimeoutMs) {
      Line = "Timeout";
      Error = true;
      return Line;
    }
    std::uint8_t b = 0;
    // Reads single bytes, so anything behind the newline stays in the queue for the next line.
    if (port.InQueCount() > 0 && port.Read(&b, 1) == 1)
      Line.push_back(static_cast<char>(b));
    else
      Clock().Spin();
  }
}

// Fields come in pairs and the second of each is the value: "a;1.5;b;2" gives channel 0 "1.5" and
// channel 1 "2". When the line runs out, the remaining channels get empty texts.
void TSendraConfig::ParseValues(std::string_view line) {
  const auto field = [&line]() {
    const std::size_t p = line.find(';');
    const std::string_view f = line.substr(0, p);
    line.remove_prefix(p == std::string_view::npos ? line.size() : p + 1);
    return f;
  };
  for (TChannelData& c : Channels) {
    field();
    c.ValueText.assign(field());
  }
}

// Sends the whole configuration, waiting for an answer line after each frame. After the first
// timeout SendFrame refuses the remaining frames, and the result is false.
bool TSendraConfig::Upload(TCate& port, bool permanent, int language) {
  UpdateDiffChannels();
  if (!port.Connected()) return false;
  Error = false;
  // The pauses around the purge let late bytes arrive and be dropped, so that an old answer is
  // less likely to be taken for that of the first frame.
  Sleep(300);
  port.PurgeIn();
  port.PurgeOut();
  Sleep(300);

  const TLocalDateTime now = Clock().LocalNow();
  const std::uint8_t stamp[6] = {static_cast<std::uint8_t>(now.Hour),   static_cast<std::uint8_t>(now.Minute),
                                 static_cast<std::uint8_t>(now.Second), static_cast<std::uint8_t>(now.Day),
                                 static_cast<std::uint8_t>(now.Month),
                                 static_cast<std::uint8_t>((now.Year - 2000) & 0xFF)};
  std::array<std::uint8_t, kSendraFrameSize> frame{};
  // Every frame is one letter and a payload, zeroed first so that unused bytes and text
  // terminators are 0.
  const auto send = [&](char letter, const auto& fill) {
    frame.fill(0);
    frame[0] = static_cast<std::uint8_t>(letter);
    std::uint8_t* p = frame.data() + 1;
    fill(p);
    if (SendFrame(frame.data(), port)) ReceiveLine(port);
  };
  // Builds a fill function for a run of channels. The payload limits each run: six 16-bit limits
  // take 12 bytes and four floats take 16, which is why the sixteen channels are split over
  // several letters.
  const auto channels = [&](std::size_t from, std::size_t count, const auto& put) {
    return [&, from, count](std::uint8_t*& p) {
      for (std::size_t i = from; i < from + count; ++i) put(p, Channels[i]);
    };
  };
  const auto byte = [](auto field) {
    return [field](std::uint8_t*& p, const TChannelData& c) { *p++ = static_cast<std::uint8_t>(field(c)); };
  };
  const auto high = [](std::uint8_t*& p, const TChannelData& c) { Put16(p, c.ToRawClamped(c.High)); };
  const auto low = [](std::uint8_t*& p, const TChannelData& c) { Put16(p, c.ToRawClamped(c.Low)); };
  const auto factor = [](std::uint8_t*& p, const TChannelData& c) { PutFloat(p, c.Factor); };
  const auto offset = [](std::uint8_t*& p, const TChannelData& c) { PutFloat(p, c.Offset); };
  const auto unit = [](std::uint8_t*& p, const TChannelData& c) { PutText(p, c.Unit, 3); };

  const auto putStamp = [&](std::uint8_t*& p) {
    for (std::uint8_t b : stamp) *p++ = b;
  };
  send('I', putStamp);
  send('A', [&](std::uint8_t*& p) {
    channels(0, 16, byte([](const TChannelData& c) { return c.Mode; }))(p);
    *p++ = static_cast<std::uint8_t>(language);
  });
  // Only the C channels (6 to 11) send a reference: six 16-bit values and then six source bytes,
  // 18 bytes in all.
  send('N', [&](std::uint8_t*& p) {
    channels(6, 6, [](std::uint8_t*& q, const TChannelData& c) { Put16(q, c.Vref); })(p);
    channels(6, 6, byte([](const TChannelData& c) { return c.VrefSource; }))(p);
  });
  send('O', channels(0, 12, byte([](const TChannelData& c) { return c.AlarmCondition; })));
  send('C', channels(0, 6, high));
  send('D', channels(6, 6, high));
  send('E', channels(12, 4, high));
  send('F', channels(0, 6, low));
  send('G', channels(6, 6, low));
  send('H', channels(12, 4, low));
  send('P', channels(0, 12, byte([](const TChannelData& c) { return c.AlarmMode; })));
  // Four groups of four channels: factors use the letters Q to T and offsets U to X.
  for (std::size_t g = 0; g < 4; ++g) send(static_cast<char>('Q' + g), channels(4 * g, 4, factor));
  for (std::size_t g = 0; g < 4; ++g) send(static_cast<char>('U' + g), channels(4 * g, 4, offset));
  send('Y', channels(0, 6, unit));
  send('Z', channels(6, 6, unit));
  // The characters that follow Z in ASCII carry on the sequence of letters. Names go out for the
  // twelve single channels only.
  static constexpr char kNameFrames[4] = {'[', '\\', ']', '^'};
  for (std::size_t g = 0; g < 4; ++g)
    send(kNameFrames[g], [&](std::uint8_t*& p) {
      // Three 7-byte fields in 20 payload bytes: the third loses its terminator.
      for (std::size_t k = 0; k < 3; ++k) {
        // At most six encoded bytes per name; the first two fields are 7 bytes wide and the last
        // is 6.
        const std::string bytes = EncodeLcdText(Channels[3 * g + k].Name);
        std::memcpy(p, bytes.data(), std::min<std::size_t>(bytes.size(), 6));
        p += k < 2 ? 7 : 6;
      }
    });
  // Comes last, so a timeout in any earlier frame keeps it from being sent.
  if (permanent) send('_', putStamp);
  return !Error;
}

// ---- files ----

void ReadSendraFile(const std::filesystem::path& path, TSendraConfig& config, TSendraFileSettings& settings) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  ReadSendraStream(stream, config, settings);
}

// Reads into locals and takes them over at the end, so an exception while reading leaves config
// and settings untouched.
void ReadSendraStream(TStream& stream, TSendraConfig& config, TSendraFileSettings& settings) {
  TReader r(stream);
  TSendraConfig read;
  read.ReadFromStream(r);
  TSendraFileSettings s;
  // A stream that ends after the configuration keeps the default settings; values that are present
  // are clamped to their ranges.
  if (r.Position() < stream.Size()) {
    s.Com = std::clamp(r.ReadInteger(), 0, 99);
    s.Language = std::clamp(r.ReadInteger(), 0, 1);
    s.Memory = std::clamp(r.ReadInteger(), 0, 1);
  }
  config.Assign(read);
  settings = s;
}

void WriteSendraFile(const std::filesystem::path& path, const TSendraConfig& config,
                     const TSendraFileSettings& settings) {
  // Everything is collected in memory first, and the writer's scope closes before the save, so the
  // file is written only once the content is complete.
  TMemoryStream stream;
  {
    TWriter w(stream);
    config.WriteToStream(w);
    w.WriteInteger(settings.Com);
    w.WriteInteger(settings.Language);
    w.WriteInteger(settings.Memory);
  }
  stream.SaveToFile(path);
}

// ---- driver ----

Extended SendraValue(std::string_view text) {
  // Tested first, so that an error text is not parsed as a number; it gives the marker 1E12. The
  // words are searched anywhere in the text, so blanks around them do no harm.
  if (text.find("ERR") != std::string_view::npos) return 1E12L;
  // "EIN"/"ON" and "AUS"/"OFF" stand for the logic levels.
  const auto has = [&](std::string_view w) { return text.find(w) != std::string_view::npos; };
  if (has("AUS") || has("OFF")) return StrToValue("false");
  if (has("EIN") || has("ON")) return StrToValue("true");
  return StrToValue(text);
}

// Codes D and E make input ports for letters B and C, two characters lower; codes B and C make
// output ports. Short names differ to stay apart: B0 is read and DB0 is written.
TNelmor_SENDRADigitalPort::TNelmor_SENDRADigitalPort(char code) {
  const bool read = code == 'D' || code == 'E';
  const std::string letter(1, read ? static_cast<char>(code - 2) : code);
  Name = read ? "Read " + letter : "Digital Out " + letter;
  for (int n = 0; n < 6; ++n) {
    const std::string k = std::to_string(n);
    AddPin(Name + k, (read ? letter : "D" + letter) + k, 0, 5.0L, false).Mode3 = 1;
  }
  SetIsInput(read);
}

TNelmor_SENDRA::TNelmor_SENDRA() : Config(std::make_unique<TSendraConfig>()) {
  Name = "Orvik / SENDRA3";
  FreePorts();
  // This order has to match the indexes ReadB, ReadC, OutB and OutC, by which the other methods
  // pick the ports.
  for (char code : {'D', 'E', 'B', 'C'}) Ports.push_back(std::make_unique<TNelmor_SENDRADigitalPort>(code));
  RebuildPinList();
  UpdatePorts();
}

TNelmor_SENDRA::~TNelmor_SENDRA() = default;

// A line that cannot be set up is no error here; MachEsJetzt tests the connection on every step.
void TNelmor_SENDRA::SetupComm() {
  try {
    SetupOrvikLine(GetComm());
  } catch (const ECommError&) {
  }
}

// The letter B, then six characters for the B outputs and six for C, '1' above 2.5 and the rest
// zero bytes. With only C1 high it begins "B000000010000". Each output port must have six pins.
std::array<std::uint8_t, kSendraFrameSize> TNelmor_SENDRA::BuildRequest() const {
  std::array<std::uint8_t, kSendraFrameSize> r{};
  r[0] = 'B';
  for (std::size_t k = 0; k < 6; ++k) {
    r[1 + k] = Ports[OutB]->Pins[k]->GetValue() > 2.5L ? '1' : '0';
    r[7 + k] = Ports[OutC]->Pins[k]->GetValue() > 2.5L ? '1' : '0';
  }
  return r;
}

void TNelmor_SENDRA::MachEsJetzt() {
  if (!Running || ComNumber() == 0) return;
  TCate& c = GetComm();
  if (!c.Connected()) return;
  try {
    Exchange(c);
  } catch (const ECommError&) {
  }
}

// Works through one request at a time without blocking the step: with an answer pending it either
// takes it, gives up, or returns to look again on the next step.
void TNelmor_SENDRA::Exchange(TCate& comm) {
  const std::uint32_t now = GetTickCount();
  if (Link.Awaiting) {
    // ReceiveLine blocks until the newline, so it is called only when enough bytes for an answer
    // are queued.
    if (comm.InQueCount() >= AnswerSize) {
      const std::string& line = Config->ReceiveLine(comm);
      Config->ParseValues(line);
      for (std::size_t k = 0; k < 6; ++k) {
        Ports[ReadB]->Pins[k]->SetValue(SendraValue(Config->Channels[k].ValueText));
        Ports[ReadC]->Pins[k]->SetValue(SendraValue(Config->Channels[k + 6].ValueText));
      }
      Link.Awaiting = false;
      return;
    }
    // A lost answer: start over with a clean input and the next request.
    if (!Link.GiveUp(now, std::max(comm.InQueCount(), 0), false)) return;
    comm.PurgeIn();
  }
  if (!Link.PollDue(now)) return;
  const std::array<std::uint8_t, kSendraFrameSize> request = BuildRequest();
  // The request counts as sent only if the frame went out; otherwise the next due step tries
  // again.
  if (Config->SendFrame(request.data(), comm)) Link.Sent(now);
}

void TNelmor_SENDRA::SimStart() {
  // Set before the base class starts, so a step that comes before Link.Restart finds an answer
  // pending and does not send at once.
  Link.Awaiting = true;
  Config->Error = false;
  TSerialInterface::SimStart();
  TCate& c = GetComm();
  Link.Restart(c);
  // Upload does its own pauses and purges, so this path returns before the ones below. It passes
  // false, so the closing '_' frame is not sent.
  if (AutoUpload) {
    Config->Upload(c, false, globals::LanguageIndex);
    return;
  }
  Sleep(300);
  c.PurgeIn();
  c.PurgeOut();
  Sleep(300);
}

void TNelmor_SENDRA::getKonfigData() {
  TSerialInterface::getKonfigData();
  // Only this exact class adds these rows; a derived driver gets the base rows and can add its
  // own.
  if (!KonfigDlg || typeid(*this) != typeid(TNelmor_SENDRA)) return;
  IPropertySink& box = KonfigDlg->Rows();
  if (FormRow) FormRow(*this, box);
  box.AddCheck("Auto-Upload", AutoUpload);
  AddRequestDelayRow(box, Link.RequestDelay, 120);
}

// The order is the stored format and has to match readFromStream: COM number as a raw byte,
// request delay, configuration, upload flag.
void TNelmor_SENDRA::writeToStream(TStream& stream, TWriter& writer) {
  TSerialInterface::writeToStream(stream, writer);
  writer.WriteRawUInt8(static_cast<std::uint8_t>(ComNumber()));
  writer.WriteInteger(Link.RequestDelay);
  Config->WriteToStream(writer);
  writer.WriteBoolean(AutoUpload);
}

void TNelmor_SENDRA::readFromStream(TStream& stream, TReader& reader) {
  TSerialInterface::readFromStream(stream, reader);
  // BuildRequest and Exchange use pins 0 to 5 without a check, so a record with any other pin
  // count is refused here.
  for (std::size_t i = 0; i < 4; ++i)
    if (Ports[i]->Pins.size() != 6) throw EReadError(readreason::Text(readreason::kModulePins, {Name}));
  ReadComRecord(reader, [&] {
    std::int32_t delay = 0;
    const bool written = ReadWrittenInteger(reader, delay, 0, 5300);
    Link.RequestDelay = OrvikMs(delay);
    Config->ReadFromStream(reader);
    AutoUpload = reader.ReadBoolean();
    return written;
  });
}
