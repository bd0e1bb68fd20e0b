/*
 * Runs Modbus master requests as simulation components, over TCP or over a serial RTU line. A
 * falling edge at the Send Clock pin sets RequestFlag, and a later call of MachEsJetzt sends the
 * request once no other transaction holds the bus. The request is built from the data pins by
 * ModbusPdu and wrapped for its transport; the reply goes through ModbusParsePdu back to the data
 * pins, and its result to the Error pin. Each transport has a bus owner pointer, which admits one
 * transaction at a time and must be released at its end, at stop and on destruction.
 */
#include "hardware/framework/IO_Modbus.h"

#include <algorithm>
#include <array>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// Values of the Error pin. They lie above the range of a slave's refusal, which is 256 plus its
// one-byte exception code and so ends at 511; 0 is a good reply.
constexpr int kErrNoReply = 512;
constexpr int kErrUnconnected = 768;
// The largest replies: an MBAP header and a PDU of 253 bytes; an RTU frame of 256.
constexpr std::size_t kMaxRtuReply = 256;

// A value without an integer would become 0 here; Sendable holds such a request back before it
// gets this far.
std::uint16_t ClampedWord(Extended x) { return static_cast<std::uint16_t>(DeviceInteger(x, 0, 65535).value_or(0)); }

// High byte first, as Modbus sends its words: 0x1234 becomes 0x12, 0x34. The CRC of an RTU frame
// is the exception and goes low byte first.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

int ChannelsFor(int code, int channels) {
  if (code == 5 || code == 6) return 1;
  return std::clamp(channels, 1, kModbusMaxChannels);
}

std::vector<Extended> PinValues(const TIOPort* port) {
  std::vector<Extended> v;
  if (!port) return v;
  for (const auto& p : port->Pins) v.push_back(p->GetValue());
  return v;
}

// Register values without an integer (NaN, an infinity) make no request: it goes
// out once the values are numbers again.
bool Sendable(int code, const std::vector<Extended>& values) {
  if (code != 6 && code != 16) return true;
  return std::all_of(values.begin(), values.end(), [](Extended x) { return DeviceInteger(x, 0, 65535).has_value(); });
}

void PutValues(TIOPort* port, const std::vector<Extended>& values) {
  if (!port) return;
  for (std::size_t i = 0; i < values.size() && i < port->Pins.size(); ++i) port->Pins[i]->SetValue(values[i]);
}

// The length of the RTU frame that begins at frame, as its function byte and byte
// count say (0 when it cannot be the reply to code).
std::size_t RtuReplyLength(int code, const std::uint8_t* frame, std::size_t size) {
  // The shortest reply is a refusal of 5 bytes: unit, function with its top bit set, exception
  // code and two bytes of CRC.
  if (size < 5) return 0;
  if (frame[1] == (code | 0x80)) return 5;
  if (frame[1] != code) return 0;
  // Unit, function, byte count and CRC make 5 bytes around the data: two registers carry 4 bytes,
  // so the frame has 9. A write reply is always 8: unit, function, two words and the CRC.
  if (ModbusReadsBits(code) || ModbusReadsRegisters(code)) return 5 + std::size_t{frame[2]};
  return ModbusWrites(code) ? 8 : 0;
}

// After a broken or cut-off reply no frame boundary can be found again: what
// the connection has buffered goes.
void DropBuffered(TNetConnection& c) {
  std::uint8_t drop[512];
  // The second test ends the loop when a read brings nothing although bytes were reported.
  while (c.InputCount() > 0 && c.ReadSome(drop, sizeof drop, 0) > 0) {
  }
}

// The order is fixed: both transports address these pins by index, 0 for the error, 1 for
// Connected and 2 for Busy.
void StatusPins(TIOPort& port, const char* firstName, const char* firstShort) {
  port.ClearPins();
  port.AddPin(firstName, firstShort, 0, 5.0L, false);
  port.AddPin("Connected", "CN", 0, 5.0L, false);
  port.AddPin("Busy", "BSY", 0, 5.0L, false);
  port.SetIsInput(true);
}

void AddFunctionRows(IPropertySink& sheet, const std::string& function, int code, int& start, int& channels) {
  sheet.AddCaption(Translate("Funktion") + " " + function);
  sheet.AddSpin("Start address", start, 1, 65536, 60);
  // The functions that write a single value have one channel by definition, so they get no row for
  // it.
  if (code != 5 && code != 6) sheet.AddSpin(Translate("Kanäle"), channels, 1, kModbusMaxChannels, 60);
  sheet.AddCaption(Translate("Optionen"));
}

}  // namespace

// ---- frames ----

std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc) {
  // Takes the bits lowest first, which is why the register shifts right and the polynomial is the
  // mirrored 0xA001. Byte 1 on a register of 0 gives 0xC0C1 after the eight rounds.
  for (int bit = 0; bit < 8; ++bit) {
    const bool differs = ((byte >> bit) & 1) != (crc & 1);
    crc = static_cast<std::uint16_t>(crc >> 1);
    if (differs) crc ^= 0xA001;
  }
  return crc;
}

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) crc = Crc16Update(data[i], crc);
  return crc;
}

std::string ModbusFunctionText(int code) {
  switch (code) {
    case 1: return "01 Read Coils";
    case 2: return "02 Read Discrete Inputs";
    case 3: return "03 Read Holding Registers";
    case 4: return "04 Read Input Registers";
    case 5: return "05 Write Single Coil";
    case 6: return "06 Write Single Register";
    case 15: return "15 Write Multiple Coils";
    case 16: return "16 Write Multiple Registers";
    default: return "Unsupported function " + std::to_string(code);
  }
}

bool ModbusReadsBits(int code) { return code == 1 || code == 2; }
bool ModbusReadsRegisters(int code) { return code == 3 || code == 4; }
bool ModbusWrites(int code) { return code == 5 || code == 6 || code == 15 || code == 16; }

std::vector<std::uint8_t> ModbusPdu(int code, int startAddress, const std::vector<Extended>& data) {
  std::vector<std::uint8_t> b;
  b.push_back(static_cast<std::uint8_t>(code));
  // Addresses count from 1 in the dialog and from 0 on the wire: 1 is sent as 0, and 65536 as
  // 65535, the largest a word holds.
  Put16(b, static_cast<unsigned>(std::clamp(startAddress, 1, 65536) - 1));
  // Read requests use only the number of values: the data port's pin count is the quantity asked
  // for.
  const auto n = static_cast<unsigned>(data.size());
  switch (code) {
    case 1: case 2: case 3: case 4:
      Put16(b, n);
      break;
    case 5:
      // A single coil is switched on with 0xFF00 and off with 0. As for pins in general here, a
      // value above 2.5 counts as on.
      Put16(b, !data.empty() && data[0] > 2.5L ? 0xFF00u : 0u);
      break;
    case 6:
      Put16(b, data.empty() ? 0u : ClampedWord(data[0]));
      break;
    case 15: {
      Put16(b, n);
      // Eight coils share a byte, lowest bit first. Ten coils need (10 + 7) / 8 = 2 bytes, and the
      // ninth coil is bit 0 of the second.
      const std::size_t bytes = (n + 7) / 8;
      b.push_back(static_cast<std::uint8_t>(bytes));
      const std::size_t at = b.size();
      b.resize(at + bytes, 0);
      for (std::size_t i = 0; i < n; ++i)
        if (data[i] > 2.5L) b[at + i / 8] = static_cast<std::uint8_t>(b[at + i / 8] | (1u << (i % 8)));
      break;
    }
    case 16:
      Put16(b, n);
      // The byte count is a single byte, so this holds for up to 127 registers.
      b.push_back(static_cast<std::uint8_t>(2 * n));
      for (Extended x : data) Put16(b, ClampedWord(x));
      break;
    default:
      break;
  }
  return b;
}

std::vector<std::uint8_t> ModbusTcpFrame(int transactionId, std::uint8_t unit, const std::vector<std::uint8_t>& pdu) {
  std::vector<std::uint8_t> b;
  Put16(b, static_cast<unsigned>(transactionId) & 0xFFFFu);
  Put16(b, 0);
  // The length counts the unit byte and the PDU, not the six bytes before it: a PDU of 5 bytes
  // gives 6 here and a frame of 12.
  Put16(b, static_cast<unsigned>(pdu.size() + 1));
  b.push_back(unit);
  b.insert(b.end(), pdu.begin(), pdu.end());
  return b;
}

std::vector<std::uint8_t> ModbusRtuFrame(std::uint8_t unit, const std::vector<std::uint8_t>& pdu) {
  std::vector<std::uint8_t> b{unit};
  b.insert(b.end(), pdu.begin(), pdu.end());
  // Covers the unit and the PDU, before the checksum itself is appended.
  const std::uint16_t crc = Crc16Modbus(b.data(), b.size());
  b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  b.push_back(static_cast<std::uint8_t>(crc >> 8));
  return b;
}

// Each early return hands back the reply as it was constructed, without values; Error becomes 0
// only at the end, once every check has passed.
TModbusReply ModbusParsePdu(int code, int quantity, const std::uint8_t* pdu, std::size_t size) {
  TModbusReply r;
  if (!pdu || size < 2) return r;
  const std::uint8_t function = pdu[0];
  if (function == (code | 0x80)) {
    // A refusal is exactly two bytes: 0x83, 0x02 in answer to function 3 gives 256 + 2 = 258.
    if (size == 2) r.Error = 256 + pdu[1];
    return r;
  }
  if (function != code) return r;
  const auto n = static_cast<std::size_t>(std::max(0, quantity));
  if (ModbusReadsBits(code) || ModbusReadsRegisters(code)) {
    const std::size_t count = ModbusReadsBits(code) ? (n + 7) / 8 : 2 * n;
    // The count in the reply has to match the quantity asked, and the size has to match the count,
    // so the loop below stays within the data. Three registers need a count of 6 and a PDU of 8
    // bytes.
    if (pdu[1] != count || size != 2 + count) return r;
    const std::uint8_t* data = pdu + 2;
    r.Values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Bits become pin levels of 5 or 0, registers are put together high byte first: 0x01, 0x2C
      // is 256 + 44 = 300.
      r.Values[i] = ModbusReadsBits(code) ? ((data[i / 8] >> (i % 8)) & 1 ? 5.0L : 0.0L)
                                          : static_cast<Extended>(data[2 * i] * 256 + data[2 * i + 1]);
    }
  } else if (!ModbusWrites(code) || size != 5) {
    return r;
  }
  r.Error = 0;
  return r;
}

TModbusReply ModbusParseRtu(int code, int quantity, std::uint8_t unit, const std::uint8_t* reply, std::size_t size) {
  if (!reply) return {};
  // Bytes on the line before the reply (a transceiver switching over, noise) are no
  // part of it: the reply is the first whole frame of the unit asked whose CRC holds.
  // Its first byte alone says nothing, a byte of noise may equal the unit.
  for (std::size_t at = 0; at < size; ++at) {
    if (reply[at] != unit) continue;
    const std::size_t length = RtuReplyLength(code, reply + at, size - at);
    // A frame that is still incomplete is passed over as well. ReadReply calls again with more
    // bytes, and the search then starts from the front.
    if (length == 0 || length > size - at) continue;
    const std::uint8_t* frame = reply + at;
    if (Crc16Modbus(frame, length - 2) != (frame[length - 2] | (frame[length - 1] << 8))) continue;
    // The PDU is the frame without the unit and the CRC: of 9 bytes for two registers, 6 remain.
    return ModbusParsePdu(code, quantity, frame + 1, length - 3);
  }
  return {};
}

std::string TModbusFunction::Caption() const {
  const std::string function = FunctionName();
  // Cuts off the two digits and the space: "03 Read Holding Registers" becomes "Read Holding
  // Registers". A name of three characters or fewer gives an empty caption.
  return function.size() > 3 ? function.substr(3, 50) : std::string();
}

std::string TModbusFunction::PaletteText() const {
  return Translate("Funktion") + " " + FunctionName().substr(0, 2) + "\r" + Caption();
}

void TModbusFunction::WriteUnitAndStart(TWriter& w) const {
  w.WriteInteger(UnitId);
  w.WriteInteger(StartAddress);
}

void TModbusFunction::ReadUnitAndStart(TReader& r) {
  // The limits are those of the dialog's rows, so a damaged record cannot bring in an address the
  // dialog would refuse.
  UnitId = static_cast<std::uint8_t>(std::clamp(r.ReadInteger(), 0, 255));
  StartAddress = std::clamp(r.ReadInteger(), 1, 65536);
}

// ---- data port ----

TModbusDataPort::TModbusDataPort() { Name = "Transfer Data"; }

void TModbusDataPort::BuildPins(int code, int channels) {
  ClearPins();
  const int n = ChannelsFor(code, channels);
  const bool single = code == 5 || code == 6;
  const bool registers = code == 3 || code == 4 || code == 6 || code == 16;
  const char* name = code == 2 ? "Input status" : registers ? "Register status" : "Coil status";
  const char* shortName = code == 2 ? "IN" : registers ? "REG" : "CL";
  for (int i = 1; i <= n; ++i) {
    const std::string suffix = single ? "" : std::to_string(i);
    // Several channels are numbered from 1, a single write has no number: function 3 with two
    // channels gives REG1 and REG2, function 5 just CL. Registers span 0 to 65535, bits 0 to 5.
    AddPin(std::string(name) + (single ? "" : " " + suffix), shortName + suffix, 0, registers ? 65535.0L : 5.0L, false);
  }
  // What a read brings is an input for the simulation; the pins of a write function are outputs,
  // whose values go into the request.
  SetIsInput(!ModbusWrites(code));
}

void TModbusDataPort::FitPins(int code) {
  const int n = PinCount();
  // Builds anew only when the count is impossible for the function, so fitting pins stay as they
  // are. Four pins with function 6 become one; no pins at all become one as well.
  if (n != ChannelsFor(code, n)) BuildPins(code, n);
}

// ---- Modbus TCP ----

TModbusTCP::TModbusTCP() {
  Name = "Modbus/TCP";
  Options.Host = "127.0.0.1";
  Options.Port = 502;
  Options.TimeOut = 1000;
  Options.FramingMode = 2;
  // Appended behind the ports of the base class: SetPin(1, ...) counts on the status port having
  // index 1.
  Ports.push_back(std::make_unique<TModbusDataPort>());
  ForcePins();
  RebuildPinList();
  UpdatePorts();
  HelpContext = 36010;
}

TModbusTCP::~TModbusTCP() {
  // A pointer left on a freed component would keep the others from ever sending, since they wait
  // for the bus to be free.
  if (ModbusTcpBusOwner == this) ModbusTcpBusOwner = nullptr;
}

void TModbusTCP::ForcePins() {
  if (TIOPort* control = ControlPort(); control && (control->PinCount() != 1 || control->Pins[0]->ShortName != "|CLK")) {
    control->Name = "Control";
    control->ClearPins();
    control->AddPin("Send Clock", "|CLK", 0, 5.0L, false);
    control->SetIsInput(false);
  }
  if (TIOPort* status = StatusPort(); status && (status->PinCount() != 3 || status->Pins[0]->ShortName != "ERR")) {
    status->Name = "Status";
    StatusPins(*status, "Error", "ERR");
  }
  if (TModbusDataPort* data = DataPort()) data->FitPins(FunctionCode);
}

void TModbusTCP::SetPin(int port, int pin, Extended value) {
  if (TIOPort* p = Port(port); p && pin < p->PinCount()) p->Pins[static_cast<std::size_t>(pin)]->SetValue(value);
}

void TModbusTCP::SimStart() {
  Options.FramingMode = 2;
  TPureTCP::SimStart();
  ModbusTcpBusOwner = nullptr;
  WaitCounter = 0;
}

void TModbusTCP::SimStop() {
  if (ModbusTcpBusOwner == this) ModbusTcpBusOwner = nullptr;
  TPureTCP::SimStop();
}

bool TModbusTCP::SendRequest() {
  const std::vector<Extended> values = PinValues(DataPort());
  // False leaves RequestFlag set, so the request is tried again at the next step. A failed Send
  // returns true instead: that request is used up and not repeated.
  if (!Sendable(FunctionCode, values)) return false;
  // Runs from 1 to 30000 and starts over, which keeps it within the header's 16 bits, so ReadReply
  // can compare it with what comes back.
  if (++ModbusTransactionId > 30000) ModbusTransactionId = 1;
  const std::vector<std::uint8_t> frame =
      ModbusTcpFrame(ModbusTransactionId, UnitId, ModbusPdu(FunctionCode, StartAddress, values));
  try {
    Client()->Connection.Send(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    SetPin(1, 2, 5.0L);
    WaitCounter = 0;
    // The bus is taken only after Send has succeeded; a failure leaves it free for the others.
    ModbusTcpBusOwner = this;
  } catch (const ENetError&) {
    ModbusTcpBusOwner = nullptr;
  }
  return true;
}

void TModbusTCP::EndTransaction(Extended err) {
  SetPin(1, 2, 0);
  SetPin(1, 0, err);
  WaitCounter = 0;
  ModbusTcpBusOwner = nullptr;
}

// The header says how much follows; a reply is read whole or not at all, so
// the next transaction starts on a frame boundary.
bool TModbusTCP::ReadReply() {
  TNetConnection& c = Client()->Connection;
  const int timeout = c.ReadTimeout();
  // Seven bytes of header, the last of them the unit, and room for the PDU. The header's length
  // counts the unit too, so at most 254 - 1 = 253 bytes are read behind it.
  std::array<std::uint8_t, 7 + 254> frame{};
  c.ReadBytes(frame.data(), 7, timeout);
  const int length = frame[4] * 256 + frame[5];
  // Two is the least that makes sense, the unit and a function byte. Two registers give 7: unit,
  // function, byte count and four bytes of data, of which 6 are still to be read.
  bool whole = length >= 2 && length <= 254;
  if (whole) {
    try {
      c.ReadBytes(frame.data() + 7, static_cast<std::size_t>(length - 1), timeout);
    } catch (const ENetTimeout&) {
      whole = false;
    }
  }
  if (!whole) {
    DropBuffered(c);
    EndTransaction(kErrNoReply);
    return true;
  }
  // The answer to an earlier request that has already timed out carries an older number. It has
  // been read completely, so it is skipped and the wait goes on.
  if (frame[0] * 256 + frame[1] != ModbusTransactionId) return false;
  const TModbusReply reply = ModbusParsePdu(FunctionCode, DataPort() ? DataPort()->PinCount() : 0, frame.data() + 7,
                                            static_cast<std::size_t>(length - 1));
  // After an error the data pins keep the values of the last good reply.
  if (reply.Error == 0) PutValues(DataPort(), reply.Values);
  EndTransaction(reply.Error);
  return true;
}

// False when the step ends here.
bool TModbusTCP::AwaitReply() {
  bool accepted = false;
  try {
    accepted = ReadReply();
  } catch (const ENetError&) {
    // A reply cut off by the time-out must not be taken for the start of the next one.
    try {
      DropBuffered(Client()->Connection);
    } catch (const ENetError&) {
    }
    EndTransaction(5.0L);
    return false;
  }
  if (accepted) return true;
  Delay(1);
  // The simulation may have been stopped during Delay, and SimStop has then already released the
  // bus.
  if (!Running) return false;
  // Counts the passes that brought a reply to some other request; a missing reply ends in the
  // exception branch above.
  if (++WaitCounter > Options.TimeOut) {
    EndTransaction(5.0L);
    return false;
  }
  return true;
}

void TModbusTCP::MachEsJetzt() {
  // InDelay keeps a step from starting inside the Delay of another one.
  if (!Running || InDelay) return;
  auto* control = dynamic_cast<TPureTCPPort*>(ControlPort());
  if (!control || control->PinCount() < 1 || !StatusPort() || StatusPort()->PinCount() < 3) return;
  TPureClient* client = Client();
  if (client && client->Connection.Connected()) {
    if (RequestFlag && !ModbusTcpBusOwner) {
      if (SendRequest()) RequestFlag = false;
      return;
    }
    if (ModbusTcpBusOwner == this && !AwaitReply()) return;
    const bool clock = control->Pins[0]->GetLogic();
    if (clock != control->LastSendClock) {
      control->LastSendClock = clock;
      // Only the falling edge asks for a request. The flag holds one request, so several edges
      // during a running transaction lead to a single one after it.
      if (!clock) RequestFlag = true;
    }
  } else {
    SetPin(1, 0, kErrUnconnected);
    RetryClient(3000, true);
    // Fetched again, as the client may have changed in RetryClient.
    client = Client();
  }
  SetPin(1, 1, client && client->Connection.Connected() ? 5.0L : 0.0L);
}

void TModbusTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  TypRow = nullptr;
  HostRow = SyncRow = nullptr;
  DelimiterRow = FixedRow = nullptr;
  // This dialog has no rows for mode and framing, so their copies get fixed values before
  // setKonfigData passes through the base class.
  ModeCopy = 0;
  FramingCopy = 2;
  PortText = std::to_string(Options.Port);
  TakeChannels();
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("TCP");
  sheet.AddEdit("Host [IP]", Options.Host, 0, 120);
  sheet.AddEdit("Port [TCP]", PortText, 6, 60);
  AddFunctionRows(sheet, FunctionName(), FunctionCode, StartAddress, Channels);
  // The spin row works on an int while the unit is a byte; setKonfigData clamps the copy and
  // writes it back.
  unitCopy_ = UnitId;
  sheet.AddSpin("Unit ID", unitCopy_, 0, 255, 60);
  sheet.AddSpin("Response timeout [ms]", Options.TimeOut, 0, kModbusMaxTimeout, 60);
}

void TModbusTCP::setKonfigData() {
  TPureTCP::setKonfigData();
  UnitId = static_cast<std::uint8_t>(std::clamp(unitCopy_, 0, 255));
  ApplyChannels();
}

void TModbusTCP::writeToStream(TStream& stream, TWriter& w) {
  TPureTCP::writeToStream(stream, w);
  WriteUnitAndStart(w);
}

void TModbusTCP::readFromStream(TStream& stream, TReader& r) {
  TPureTCP::readFromStream(stream, r);
  // The base class has read its own part of the record. The time-out is brought into the dialog's
  // range, and mode and framing are set whatever was stored.
  Options.TimeOut = std::clamp(Options.TimeOut, 0, kModbusMaxTimeout);
  Options.Mode = 0;
  Options.FramingMode = 2;
  ReadUnitAndStart(r);
}

// ---- Modbus RTU ----

TRTUOutPort::TRTUOutPort() {
  Name = "Control";
  BuildPins();
}

void TRTUOutPort::BuildPins() {
  ClearPins();
  AddPin("Unit-ID", "UID", 0, 255, false);
  AddPin("Send Clock", "|CLK", 0, 5.0L, false);
  SetIsInput(false);
}

TRTUInPort::TRTUInPort() {
  Name = "Status";
  BuildPins();
}

void TRTUInPort::BuildPins() {
  StatusPins(*this, "Receive Data", "$RX");
  Pins[0]->Name = "Error";
  Pins[0]->ShortName = "ERR";
}

TModbusRTU::TModbusRTU() {
  Name = "Modbus/RTU";
  Ports.push_back(std::make_unique<TRTUOutPort>());
  Ports.push_back(std::make_unique<TRTUInPort>());
  Ports.push_back(std::make_unique<TModbusDataPort>());
  DataPort()->BuildPins(0, 1);
  RebuildPinList();
  UpdatePorts();
  HelpContext = 36010;
}

TModbusRTU::~TModbusRTU() {
  if (ModbusRtuBusOwner == this) ModbusRtuBusOwner = nullptr;
}

TRTUOutPort* TModbusRTU::ControlPort() const { return dynamic_cast<TRTUOutPort*>(Port(0)); }
TRTUInPort* TModbusRTU::StatusPort() const { return dynamic_cast<TRTUInPort*>(Port(1)); }

void TModbusRTU::ForcePins() {
  if (TRTUOutPort* c = ControlPort(); c && c->PinCount() != 2) c->BuildPins();
  if (TRTUInPort* s = StatusPort(); s && s->PinCount() != 3) s->BuildPins();
  if (TModbusDataPort* data = DataPort()) data->FitPins(FunctionCode);
}

void TModbusRTU::SimStart() {
  TSerialInterface::SimStart();
  ModbusRtuBusOwner = nullptr;
  ReplyWait = false;
}

void TModbusRTU::SimStop() {
  if (ModbusRtuBusOwner == this) ModbusRtuBusOwner = nullptr;
  ReplyWait = false;
  TSerialInterface::SimStop();
}

bool TModbusRTU::SendRequest() {
  const std::vector<Extended> values = PinValues(DataPort());
  if (!Sendable(FunctionCode, values)) return false;
  RequestTime = Clock().TickCount();
  // MachEsJetzt keeps taking UnitId from the pin while the reply is awaited. The reply has to be
  // matched with the unit that was asked.
  sentUnit_ = UnitId;
  const std::vector<std::uint8_t> frame = ModbusRtuFrame(UnitId, ModbusPdu(FunctionCode, StartAddress, values));
  TCate& comm = GetComm();
  // An RTU frame names no transaction: what arrived outside one (a reply later
  // than its time-out, line noise) would be read with this request's reply.
  comm.PurgeIn();
  try {
    comm.Write(frame.data(), static_cast<int>(frame.size()));
  } catch (const ECommError&) {
    // A port that fails to write shows as a request without reply.
  }
  // Unit 0 addresses every slave and none of them answers. The bus is not taken, and the request
  // counts as done without an error.
  if (UnitId != 0) {
    StatusPort()->Pins[2]->SetLogic(true);
    ReplyWait = true;
    ModbusRtuBusOwner = this;
  } else {
    StatusPort()->Pins[0]->SetValue(0);
  }
  return true;
}

void TModbusRTU::ReadReply() {
  TCate& comm = GetComm();
  // At 9600 baud the wait comes to 200000 / 9600, about 20.8 ms for 20 characters of 10 bits. The
  // lower bound of 1 avoids a division by 0.
  const int baud = std::max(1, comm.BaudRateValue());
  // The time of about 20 characters: a short reply is whole after it, a longer one
  // (many registers, a slow line) is still coming as long as the line is not quiet
  // that long, within the response time-out.
  const double quiet = 200000.0 / baud;
  std::array<std::uint8_t, kMaxRtuReply> buffer{};
  std::size_t got = 0;
  bool any = false;
  TModbusReply reply;
  for (;;) {
    Delay(quiet);
    // After a stop SimStop has already given up the bus, and the pins are left alone.
    if (!Running) return;
    const int n = std::max(0, comm.InQueCount());
    any = any || n > 0;
    try {
      const int k = comm.Read(buffer.data() + got, std::min<int>(n, static_cast<int>(buffer.size() - got)));
      got += static_cast<std::size_t>(std::max(0, k));
      // More than a reply can hold: what was queued beyond it goes, nothing more.
      for (int left = n - std::max(0, k); left > 0;) {
        std::uint8_t drop[256];
        const int d = comm.Read(drop, std::min<int>(left, static_cast<int>(sizeof drop)));
        if (d <= 0) break;
        left -= d;
      }
    } catch (const ECommError&) {
    }
    // Parsed from the start of the buffer after each read, because the frame may begin behind
    // noise and be completed only now.
    reply = ModbusParseRtu(FunctionCode, DataPort()->PinCount(), sentUnit_, buffer.data(), got);
    // Ends on a good reply or a refusal, when a whole wait brought no byte, when the buffer is
    // full, or after the time-out. The unsigned difference stays right when the tick counter
    // wraps: 0x10 - 0xFFFFFFF0 is 32.
    if (reply.Error != kErrNoReply || n == 0 || got == buffer.size() ||
        Clock().TickCount() - RequestTime > static_cast<std::uint32_t>(TimeOut))
      break;
  }
  TRTUInPort& status = *StatusPort();
  ModbusRtuBusOwner = nullptr;
  // Connected tells that something arrived, even if it was no valid reply.
  status.Pins[1]->SetLogic(any);
  if (reply.Error == 0) PutValues(DataPort(), reply.Values);
  status.Pins[0]->SetValue(reply.Error);
}

void TModbusRTU::MachEsJetzt() {
  if (!Running || InDelay) return;
  TRTUOutPort* control = ControlPort();
  TRTUInPort* status = StatusPort();
  if (!control || !status || control->PinCount() < 2 || status->PinCount() < 3 || !DataPort()) return;
  // A unit pin that is no number names no slave: the request waits for a number, as
  // it does for register values, rather than go to the unit of before (or to 0, every slave).
  const auto unit = ClampedDeviceInteger(control->Pins[0]->GetValue(), 0, 255);
  if (unit) UnitId = static_cast<std::uint8_t>(*unit);
  if (ReplyWait) {
    if (GetComm().InQueCount() > 0) {
      // Clearing ReplyWait does not release the bus. The next step therefore reaches the ReadReply
      // branch, after a time-out too, where the silent line leads to the Error pin being set.
      ReplyWait = false;
    } else if (Clock().TickCount() - RequestTime > static_cast<std::uint32_t>(TimeOut)) {
      ReplyWait = false;
      status->Pins[1]->SetLogic(false);
    }
  } else if (RequestFlag && !ModbusRtuBusOwner) {
    // The flag stays set while the unit or a register value is no number, and the request goes out
    // as soon as both are.
    if (unit && SendRequest()) RequestFlag = false;
    return;
  } else if (ModbusRtuBusOwner == this) {
    ReadReply();
    if (!Running) return;
    status->Pins[2]->SetLogic(false);
  }
  const bool clock = control->Pins[1]->GetLogic();
  // A step that returned above has not looked at the clock; LastClock is unchanged then, and the
  // next step still finds the difference.
  if (clock != control->LastClock) {
    control->LastClock = clock;
    if (!clock) RequestFlag = true;
  }
}

void TModbusRTU::getKonfigData() {
  TSerialInterface::getKonfigData();
  TakeChannels();
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption(Translate("Parameter"));
  sheet.AddCombo("Baud", serialdlg::BaudIndex, serialdlg::BaudRates(), 90);
  sheet.AddCombo("Data", serialdlg::DataIndex, serialdlg::DataBits(), 90);
  sheet.AddCombo("Parity", serialdlg::ParityIndex, serialdlg::Parities(), 90);
  sheet.AddCombo("Stop", serialdlg::StopIndex, serialdlg::StopBits(), 90);
  AddFunctionRows(sheet, FunctionName(), FunctionCode, StartAddress, Channels);
  sheet.AddSpin("Response timeout [ms]", TimeOut, 0, kModbusMaxTimeout, 60);
}

void TModbusRTU::setKonfigData() {
  TSerialInterface::setKonfigData();
  ApplyChannels();
}

void TModbusRTU::writeToStream(TStream& stream, TWriter& w) {
  // Calls past the serial base class, so the port's settings are written here. readFromStream has
  // to take them in the same order.
  TIOInterface::writeToStream(stream, w);
  const TCate& c = GetComm();
  WriteUnitAndStart(w);
  w.WriteInteger(TimeOut);
  w.WriteInteger(ComNumber());
  w.WriteInteger(static_cast<int>(c.BaudRate()));
  w.WriteInteger(static_cast<int>(c.Parity()));
  w.WriteInteger(static_cast<int>(c.Databits()));
  w.WriteInteger(static_cast<int>(c.Stopbits()));
}

void TModbusRTU::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  ReadUnitAndStart(r);
  TimeOut = std::clamp(r.ReadInteger(), 0, kModbusMaxTimeout);
  const int com = r.ReadInteger();
  const int baud = r.ReadInteger();
  const int parity = r.ReadInteger();
  const int data = r.ReadInteger();
  const int stop = r.ReadInteger();
  // The record is read to its end before the port is touched, so a refused setting cannot leave
  // the reader in the middle of it.
  SetComPort(std::clamp(com, 0, kMaxComNumber));
  TCate& c = GetComm();
  // Each setting is guarded on its own: if the port refuses one, the others are still applied.
  const auto quietly = [](auto f) {
    try {
      f();
    } catch (const ECommError&) {
    }
  };
  quietly([&] { c.SetBaudRate(static_cast<TBaudRate>(std::clamp(baud, 0, kBaudRateCount - 1))); });
  quietly([&] { c.SetParity(static_cast<TParity>(std::clamp(parity, 0, 4))); });
  quietly([&] { c.SetDatabits(static_cast<TDataBits>(std::clamp(data, 0, 4))); });
  quietly([&] { c.SetStopbits(static_cast<TStopBits>(std::clamp(stop, 0, 2))); });
  // Last, because the stored pins may not fit this function; the pin list is then built from the
  // corrected ports.
  ForcePins();
  RebuildPinList();
}
