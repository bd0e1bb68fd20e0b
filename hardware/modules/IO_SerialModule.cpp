/*
 * Puts thin guards around the port object, so that drivers can configure, send and receive without
 * handling exceptions. Each guarded call starts from a neutral result, so a failed count or read
 * looks like no data. Drivers fetch the port through Open and pass it to the other helpers.
 */
#include "hardware/modules/IO_SerialModule.h"

#include "platform/ObjectStream.h"

namespace serialmod {

// Every setting has its own guard, so a refused baud rate still leaves data bits, parity and stop
// bits to be applied.
void ApplyLine(TCate& c, const TLine& line) {
  CommQuietly([&] { c.SetBaudRate(line.Baud); });
  CommQuietly([&] { c.SetDatabits(TDataBits::_8); });
  CommQuietly([&] { c.SetParity(line.Parity); });
  CommQuietly([&] { c.SetStopbits(line.Stop); });
  c.Multimeter = line.Multimeter;
}

void SetBaud(TCate& c, TBaudRate baud) {
  CommQuietly([&] { c.SetBaudRate(baud); });
}

TCate* Open(const TSerialPort& port) {
  TCate* c = port.Comm();
  return c && c->Port() != 0 && c->Connected() ? c : nullptr;
}

void Send(TCate& c, const std::uint8_t* data, std::size_t count) {
  CommQuietly([&] { c.Write(data, static_cast<int>(count)); });
}

int Available(TCate& c) {
  int n = 0;
  CommQuietly([&] { n = c.InQueCount(); });
  return n > 0 ? n : 0;
}

bool ReadOne(TCate& c, std::uint8_t& b) { return ReadSome(c, &b, 1) == 1; }

int ReadSome(TCate& c, std::uint8_t* buffer, int count) {
  int n = 0;
  CommQuietly([&] { n = c.Read(buffer, count); });
  return n > 0 ? n : 0;
}

// A failed query leaves n at 0 and therefore counts as empty.
bool TransmitEmpty(TCate& c) {
  int n = 0;
  CommQuietly([&] { n = c.OutQueCount(); });
  return n == 0;
}

void DropStale(TCate& c) {
  if (Available(c) > 0) CommQuietly([&] { c.PurgeIn(); });
}

}  // namespace serialmod

void TComByteInterface::writeToStream(TStream& stream, TWriter& w) {
  TSerialInterface::writeToStream(stream, w);
  w.WriteRawUInt8(static_cast<std::uint8_t>(ComNumber()));
}

void TComByteInterface::readFromStream(TStream& stream, TReader& r) {
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadRawUInt8());
}
