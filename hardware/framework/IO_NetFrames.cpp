/*
 * Turns received network bytes into frames or value packets and holds the resulting state for
 * other threads. Raw bytes enter through Append and leave one frame per Take call; a packet is
 * decoded first and then applied to the value slots and, on a server, to the request flags. The
 * splitter has no locking, whereas slots and flags are atomics that threads can share.
 */
#include "hardware/framework/IO_NetFrames.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Numeric.h"

// ---- raw frames ----

void TFrameSplitter::Append(const std::uint8_t* data, std::size_t size) {
  // The front is dropped only when at least as long as the rest: with 10 bytes stored and start_
  // at 6, the last 4 move to the front. scanFrom_ counts from start_, so it stays valid.
  if (start_ > 0 && start_ >= buffer_.size() - start_) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(reinterpret_cast<const char*>(data), size);
}

void TFrameSplitter::Clear() {
  buffer_.clear();
  start_ = 0;
  scanFrom_ = 0;
}

bool TFrameSplitter::Take(const TFraming& framing, std::string& frame) {
  const std::string_view held(buffer_.data() + start_, buffer_.size() - start_);
  std::size_t length = 0;
  std::size_t consumed = 0;
  if (framing.Mode == 1) {
    // The lower bound of 1 matters: a length of 0 would let Take succeed forever without consuming
    // a byte.
    const auto fixed = static_cast<std::size_t>(std::clamp(framing.FixedLength, 1, 1000));
    if (held.size() < fixed) return false;
    length = consumed = fixed;
  } else if (framing.Mode == 0 && framing.Delimiter.empty()) {
    if (held.empty()) return false;
    length = consumed = 1;
  } else if (framing.Mode == 0) {
    const std::string& delimiter = framing.Delimiter;
    if (scannedFor_ != delimiter) {
      scannedFor_ = delimiter;
      scanFrom_ = 0;
    }
    // Goes on where the last failed search stopped: with a 2-byte delimiter and 10 bytes held that
    // is offset 9, as the last byte may begin a delimiter.
    const std::size_t at = held.find(delimiter, std::min(scanFrom_, held.size()));
    if (at != std::string_view::npos && at <= MaxDelimitedFrame) {
      length = at;
      // The delimiter is consumed but left out of the frame, so two in a row give an empty frame.
      consumed = at + delimiter.size();
    } else if (held.size() >= MaxDelimitedFrame) {
      length = consumed = MaxDelimitedFrame;
    } else {
      // A delimiter may begin in the bytes already searched but end in bytes to come.
      scanFrom_ = held.size() >= delimiter.size() ? held.size() - delimiter.size() + 1 : 0;
      return false;
    }
  } else {
    return false;
  }
  // Copied before start_ moves, because held only points into buffer_.
  frame.assign(held.data(), length);
  start_ += consumed;
  scanFrom_ = 0;
  return true;
}

// ---- value packets ----

std::array<std::uint8_t, ValuePacket::Size> ValuePacket::Encode() const {
  // Zeroed at the start, so the reserved bytes 12 to 15 go out as 0.
  std::array<std::uint8_t, Size> bytes{};
  DoubleBitsToExt80(std::bit_cast<std::uint64_t>(Value), bytes.data());
  bytes[10] = Kind;
  bytes[11] = Channel;
  return bytes;
}

ValuePacket ValuePacket::Decode(const std::uint8_t* bytes) {
  ValuePacket p;
  p.Value = std::bit_cast<double>(Ext80ToDoubleBits(bytes));
  p.Kind = bytes[10];
  p.Channel = bytes[11];
  return p;
}

double DigitalWordValue(std::uint16_t word) { return word + 0.1; }

std::uint16_t WordOfValue(long double value) {
  // Beyond what rounding can hold (NaN too) the word is 0, as a rounding error would leave it.
  if (!(std::fabs(value) < 9.0e18L)) return 0;
  // The unsigned detour makes negative values wrap: -1 gives 0xFFFF, and 65537.1 gives 1.
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(DelphiRound(value)) & 0xFFFFu);
}

double TValueSlots::Get(std::uint8_t channel) const {
  return std::bit_cast<double>(bits_[channel].load(std::memory_order_acquire));
}

void TValueSlots::Set(std::uint8_t channel, double value) {
  bits_[channel].store(std::bit_cast<std::uint64_t>(value), std::memory_order_release);
}

void TValueSlots::Clear() {
  for (auto& b : bits_) b.store(std::bit_cast<std::uint64_t>(0.0), std::memory_order_relaxed);
}

void TRequestSet::Clear() {
  for (auto& f : flags_) f.store(false, std::memory_order_relaxed);
}

void ApplyServerPacket(const ValuePacket& packet, TValueSlots& slots, TRequestSet& requests) {
  if (packet.Kind == ValuePacket::KindValue)
    slots.Set(packet.Channel, packet.Value);
  else if (packet.Kind == ValuePacket::KindRequest)
    requests.Add(packet.Channel);
}

void ApplyClientPacket(const ValuePacket& packet, TValueSlots& slots) {
  if (packet.Kind == ValuePacket::KindValue) slots.Set(packet.Channel, packet.Value);
}
