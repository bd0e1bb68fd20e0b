// What the serial instrument ports share: a receive text of fixed capacity
// (reserved once, so appending and taking lines allocate nothing), the reads
// of what is waiting on the shared port object without ever waiting, writes of
// command texts, and the C-locale number conversions of their answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/framework/IO_srial.h"

// The line of an instrument: the base closes the port, then the settings; DTR
// on through the port object's Multimeter flag, else off.
void SetupInstrumentLine(TSerialInterface& driver, TBaudRate baud, TDataBits data, TParity parity, TStopBits stop,
                         bool dtr);

// The serial instrument drivers: their record is the driver record, then the
// COM number as one byte (reading it switches to that number).
class TInstrumentInterface : public TSerialInterface {
 public:
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

// True when the driver's port object holds a COM number other than 0 and its device is open.
bool InstrumentPortOpen(const TSerialPort& port);
// Reads at most max waiting bytes into buffer; 0 when nothing waits or the port is closed.
int ReadWaiting(const TSerialPort& port, std::uint8_t* buffer, int max);
// Writes the text as it is; nothing on a closed port.
void WriteText(const TSerialPort& port, std::string_view text);

// Text received from an instrument, bounded by its capacity.
class TReceiveText {
 public:
  explicit TReceiveText(std::size_t capacity) : capacity_(capacity) { text_.reserve(capacity); }

  std::string_view View() const { return text_; }
  std::size_t Size() const { return text_.size(); }
  void Clear() { text_.clear(); }
  // Appends bytes up to the first zero byte when stopAtZero. A text that would
  // outgrow the capacity keeps the lines it holds and loses the new bytes; a
  // text without a line end (a run of garbage) is dropped first.
  void Append(const std::uint8_t* bytes, int count, char lineEnd, bool stopAtZero = false);
  void Push(char c);
  // The characters before the first lineEnd, cut to maxLine, into line (a view
  // into scratch storage valid until the next call); the line, its end and
  // skipAfter further characters are removed. False without a line end.
  bool TakeLine(char lineEnd, std::size_t maxLine, std::size_t skipAfter, std::string_view& line);

 private:
  std::size_t capacity_;
  std::string text_;
  // The last line taken: the text moves on under it.
  char line_[64] = {};
};

// The whole text (blanks and control characters around it aside) as a C-locale
// decimal or integer number; false when it is none.
bool ParseDecimal(std::string_view text, double& value);
bool ParseInteger(std::string_view text, long& value);
// A signed 16-bit value from four hex digits (HexToWord).
int SignedHexWord(std::string_view text);
