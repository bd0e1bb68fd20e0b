#include "hardware/modules/IO_SerialModule.h"

#include "platform/ObjectStream.h"

namespace serialmod {

namespace {
template <class F>
void Quietly(F f) {
  try {
    f();
  } catch (const ECommError&) {
  }
}
}  // namespace

void ApplyLine(TCate& c, const TLine& line) {
  Quietly([&] { c.SetBaudRate(line.Baud); });
  Quietly([&] { c.SetDatabits(TDataBits::_8); });
  Quietly([&] { c.SetParity(line.Parity); });
  Quietly([&] { c.SetStopbits(line.Stop); });
  c.Multimeter = line.Multimeter;
}

void SetBaud(TCate& c, TBaudRate baud) {
  Quietly([&] { c.SetBaudRate(baud); });
}

TCate* Open(const TSerialPort& port) {
  TCate* c = port.Comm();
  return c && c->Port() != 0 && c->Connected() ? c : nullptr;
}

void Send(TCate& c, const std::uint8_t* data, std::size_t count) {
  Quietly([&] { c.Write(data, static_cast<int>(count)); });
}

int Available(TCate& c) {
  int n = 0;
  Quietly([&] { n = c.InQueCount(); });
  return n > 0 ? n : 0;
}

bool ReadOne(TCate& c, std::uint8_t& b) { return ReadSome(c, &b, 1) == 1; }

int ReadSome(TCate& c, std::uint8_t* buffer, int count) {
  int n = 0;
  Quietly([&] { n = c.Read(buffer, count); });
  return n > 0 ? n : 0;
}

bool TransmitEmpty(TCate& c) {
  int n = 0;
  Quietly([&] { n = c.OutQueCount(); });
  return n == 0;
}

void WriteComByte(TSerialInterface& d, TWriter& w) { w.WriteRawUInt8(static_cast<std::uint8_t>(d.ComNumber())); }

void ReadComByte(TSerialInterface& d, TReader& r) { d.SetComPort(r.ReadRawUInt8()); }

TPin* PinAt(TIOPort& port, std::size_t i) { return i < port.Pins.size() ? port.Pins[i].get() : nullptr; }

}  // namespace serialmod
