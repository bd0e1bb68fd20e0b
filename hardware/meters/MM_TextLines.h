// Meters that send their reading as printable text, as rows of one table: the
// line settings, channels and their names, the request, how the bytes come in
// (the reception cycle, a line of its own, or polled by the watchdog) and the
// timer intervals, with one decode routine per line format. The decoders are
// functions of the bytes and the channels they write, so other transports use
// them too. TRowMeter runs a row; the handheld meters' rows use it as well.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "hardware/meters/IO_DMM.h"

enum class TDecodeResult {
  Keep,   // the buffer stays as it is
  Empty,  // the buffer is emptied
  Purge,  // the port's input is purged and the buffer emptied
};
using TMeterDecoder = TDecodeResult (*)(std::string_view bytes, TMultimeter& meter);

enum class TReception {
  Cycle,    // receive event, completion, watchdog
  Line,     // own receive event up to a line feed
  Frames,   // polled by the watchdog, frames between STX bytes
  Records,  // polled by the watchdog, 11-byte records
};

struct TMeterRow {
  const char* ClassName;
  int Type;
  TBaudRate Baud;
  TDataBits Data;
  TParity Parity;
  TStopBits Stop;
  int Channels;
  // Renames channels after they are made (nullptr: the default names).
  void (*Rename)(TMultimeter& meter);
  std::string_view Request;  // empty: none
  bool RequestTwiceOnOpen;
  bool RequestDelayed;  // sent 400 ms after the request
  TReception Reception;
  int CompletionMs;
  int WatchdogMs;
  int BufferSize;  // 0: the protocol base's
  bool Rts;
  bool SevenBit;
  int MissLimit;
  TMeterDecoder Decode;
};

// The row of a text-line type; nullptr for other types.
const TMeterRow* TextLineRow(int type);
// The row of the type in a table; nullptr when it has none.
const TMeterRow* FindRow(std::span<const TMeterRow> rows, int type);

// Shorthands of the row tables.
namespace rowline {
constexpr auto Bd600 = TBaudRate::____600, Bd1200 = TBaudRate::___1200, Bd2400 = TBaudRate::___2400,
               Bd4800 = TBaudRate::___4800, Bd9600 = TBaudRate::___9600, Bd19200 = TBaudRate::__19200;
constexpr auto D7 = TDataBits::_7, D8 = TDataBits::_8;
constexpr auto PN = TParity::None, PO = TParity::Odd;
constexpr auto S1 = TStopBits::_1, S2 = TStopBits::_2;
}  // namespace rowline

class TRowMeter : public TSerialMultimeter {
 public:
  explicit TRowMeter(const TMeterRow& row);
  const TMeterRow& Row() const { return row_; }
  int ProtocolType() const { return row_.Type; }
  const std::string& Accumulation() const { return accum_; }

  void SetKanalAnz(int n) override;
  void Shutdown() override;
  void SetPort(int n) override;
  void Decode() override;
  void Request() override;
  void WatchdogTick() override;
  void DoRxChar(int count) override;

  // Bounds of the polled readers.
  static constexpr std::size_t kMaxAccumulation = 4096;
  static constexpr int kMaxPollRead = 2000;

 private:
  void Apply(TDecodeResult r);
  void PollFrames();
  void PollRecords();
  const TMeterRow& row_;
  TMMTimer delayed_;
  std::string accum_;
  int pollCounter_ = 0;
};

// The decoders, each over one reading's bytes (Windows-1252).
TDecodeResult DecodeMetex(std::string_view b, TMultimeter& m);
TDecodeResult DecodeVC6x0(std::string_view b, TMultimeter& m);
TDecodeResult DecodePR506(std::string_view b, TMultimeter& m);
TDecodeResult DecodeGDM70x(std::string_view b, TMultimeter& m);
TDecodeResult DecodeVC350(std::string_view b, TMultimeter& m);
TDecodeResult DecodeVC6x5(std::string_view b, TMultimeter& m);
TDecodeResult DecodeLX1108(std::string_view b, TMultimeter& m);
TDecodeResult DecodeBenningMM10(std::string_view b, TMultimeter& m);
TDecodeResult DecodeDPM8xx(std::string_view b, TMultimeter& m);
TDecodeResult DecodeManometer910(std::string_view b, TMultimeter& m);
