// What the serial I/O module drivers share: their line settings put into the
// port object without letting a refused setting stop the configuration, the
// port calls that never throw into the simulation cycle, the reading of an
// awaited answer, and a bounded receive text kept in a fixed array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/framework/IO_srial.h"
#include "hardware/modules/IO_PortCards.h"

namespace serialmod {

struct TLine {
  TBaudRate Baud;
  TParity Parity;
  TStopBits Stop;
  bool Multimeter;
};
void ApplyLine(TCate& c, const TLine& line);
void SetBaud(TCate& c, TBaudRate baud);

// The port object of a serial port's driver, or nullptr while its COM port is closed.
TCate* Open(const TSerialPort& port);
void Send(TCate& c, const std::uint8_t* data, std::size_t count);
inline void Send(TCate& c, std::initializer_list<std::uint8_t> bytes) { Send(c, bytes.begin(), bytes.size()); }
// Bytes waiting to be read (0 when closed or failing).
int Available(TCate& c);
// True when one byte was read into b.
bool ReadOne(TCate& c, std::uint8_t& b);
// Bytes read into buffer, at most count.
int ReadSome(TCate& c, std::uint8_t* buffer, int count);
// The transmit queue holds nothing.
bool TransmitEmpty(TCate& c);
// Empties the input before a request: bytes still waiting then belong to an answer given up
// (or to noise), and read as this request's answer they would put every later one out of step.
void DropStale(TCate& c);

enum class TAnswerState { Awaited, Whole, GivenUp };
// Reads an awaited answer one byte a step, each handed to take (true once the answer is
// whole). Once the answer is overdue, a slow step's or a slow device's, every byte that has
// come is read before it is given up; never more than waited when the step began, so a
// device that keeps sending cannot hold the step.
template <class Take>
TAnswerState ReadAnswer(TCate& c, TAnswerWait& wait, Take take) {
  const bool overdue = wait.Expired();
  std::uint8_t b = 0;
  for (int left = Available(c); left > 0 && ReadOne(c, b); --left) {
    if (take(b)) return TAnswerState::Whole;
    if (!overdue) return TAnswerState::Awaited;
  }
  return overdue ? TAnswerState::GivenUp : TAnswerState::Awaited;
}

// Pin i of a port, or nullptr: a stored record may bring fewer pins (the port
// cards' own, so that the two never meet as rival overloads).
using portcards::PinAt;

template <std::size_t N>
struct TRxText {
  std::array<std::uint8_t, N> Bytes{};
  std::size_t Count = 0;
  // Bytes beyond the bound are dropped.
  void Add(std::uint8_t b) {
    if (Count < N) Bytes[Count++] = b;
  }
  void Clear() { Count = 0; }
  std::uint8_t At(std::size_t i) const { return i < Count ? Bytes[i] : 0; }
};

}  // namespace serialmod

// A module driver whose record is the port record followed by its COM number as one byte.
class TComByteInterface : public TSerialInterface {
 public:
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};
