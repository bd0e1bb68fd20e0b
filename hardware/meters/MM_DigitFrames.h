// Meters whose frames carry their display as bytes rather than text: digit
// codes in the low nibbles (this file), LCD segment bits and BCD digits
// (MM_SegmentFrames.h). Each protocol is a row: its line settings and
// reception, and a decoder that turns one buffer into a reading without any
// port or timer, so the USB cables that carry the same frames reuse it. The
// few protocols that remember something between frames keep it in a
// TFrameState the caller owns.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "hardware/meters/MM_TextLines.h"

// What one buffer gave. Channels not written keep their values.
struct TFrameReading {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);

  bool Decoded = false;
  std::array<double, 3> Value{};
  std::array<bool, 3> Written{};
  bool HasText = false;
  std::string Text;  // Windows-1252
  bool Overload = false;
  // Bytes the receive buffer loses from its front after the decode (kAll: all).
  std::size_t Drop = 0;
  bool Purge = false;          // the port's input is purged as well
  bool LostReception = false;  // the frame shows the meter is not sending properly

  void Set(int channel, double x) {
    if (channel < 1 || channel > 3) return;
    Value[static_cast<std::size_t>(channel - 1)] = x;
    Written[static_cast<std::size_t>(channel - 1)] = true;
  }
  double Get(int channel) const {
    return channel >= 1 && channel <= 3 ? Value[static_cast<std::size_t>(channel - 1)] : 0.0;
  }
  void Show(std::string text) {
    Text = std::move(text);
    HasText = true;
  }
};

// Kept between frames: the last function, range and second-display flag of
// the meters that drop the first frame after a switch, the point code of the
// hex-text meter.
struct TFrameState {
  int Function = 0;
  int Range = 0;
  int Second = 0;
  int Point = 0;
};

using TFrameDecoder = TFrameReading (*)(std::string_view bytes, TFrameState& state);

// How the bytes of a frame protocol reach its decoder.
enum class TFrameReceive {
  Cycle,       // the base cycle: first chunk replaces the buffer, completion decodes
  Append,      // as the cycle, but chunks are appended to what is left
  Positioned,  // own receive event: frames aligned on their position nibble
  Polled,      // the watchdog reads and decodes the aligned frames
  HexText,     // own receive event: hex pairs up to "]"
  Completion,  // the receive event only starts the completion, which decodes
};

struct TFrameRow {
  TMeterRow Line;
  TFrameDecoder Decode;
  TFrameReceive Receive;
  // The meter's cable is powered from DTR and needs RTS off; it is sent nothing.
  bool PowerFromDtr = false;
};

// The row of the type in a table; nullptr when it has none.
const TFrameRow* FindFrameRow(std::span<const TFrameRow> rows, int type);

// The row of a frame type (digit or segment family); nullptr for other types.
const TFrameRow* FrameRow(int type);
const TFrameRow* DigitFrameRow(int type);
const TFrameRow* SegmentFrameRow(int type);

// One buffer through the row's decoder.
TFrameReading DecodeFrame(const TFrameRow& row, std::string_view bytes, TFrameState& state);

// What the frame rows share: the decoder of their text-line rows (never
// called, the frame decoder takes its place), the name of the "Overrange"
// channel, and the hex-text pairs of one reading (the first character is the
// opening mark, then low and high digit of each byte).
TDecodeResult KeepAll(std::string_view, TMultimeter&);
void OverrangeLast(TMultimeter& m);
std::string HexPairs(std::string_view text);

// The factor of a unit text's prefix, as every meter reads it.
double FrameUnitFactor(std::string_view unit);

// A frame row run on a serial port.
class TFrameMeter : public TRowMeter {
 public:
  explicit TFrameMeter(const TFrameRow& row);
  const TFrameRow& Frames() const { return frames_; }
  const TFrameState& State() const { return state_; }
  const std::string& HexText() const { return hex_; }

  void SetPort(int n) override;
  void Decode() override;
  void Request() override;
  void WatchdogTick() override;
  void DoRxChar(int count) override;

  // The hex-text meter's accumulation without "]" keeps at most this much.
  static constexpr std::size_t kMaxHexText = 512;
  static constexpr int kPolledMissLimit = 10;

 private:
  void Apply(const TFrameReading& r);
  void ReadAll();
  void Align();
  const TFrameRow& frames_;
  TFrameState state_;
  std::string hex_;
};
