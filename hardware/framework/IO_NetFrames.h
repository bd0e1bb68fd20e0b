// What the network drivers read off a TCP stream: raw frames cut by a
// delimiter or a fixed length, and the 16-byte value packets of the link
// between program instances with the 256 value slots they fill. Nothing here
// touches a socket, so every byte a peer can send is tested and fuzzed here.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How a raw TCP stream is cut: mode 0 at a delimiter (empty: every byte is a
// frame), mode 1 every FixedLength bytes; any other mode never gives a frame.
struct TFraming {
  int Mode = 0;
  std::string Delimiter;
  int FixedLength = 1;
};

// The bytes of one connection not yet taken as frames. A frame is taken only
// when asked for, so the bytes after it wait for the next one.
class TFrameSplitter {
 public:
  // The longest frame in delimiter mode: a longer run without the delimiter is
  // delivered as one frame of this size.
  static constexpr std::size_t MaxDelimitedFrame = 65536;

  void Append(const std::uint8_t* data, std::size_t size);
  // The next complete frame's bytes into `frame`; false while there is none.
  bool Take(const TFraming& framing, std::string& frame);
  std::size_t Buffered() const { return buffer_.size() - start_; }
  void Clear();

 private:
  std::string buffer_;
  // Taken frames are consumed by moving the start; the front is dropped only
  // when it outweighs the rest, so taking n frames costs O(n) in all.
  std::size_t start_ = 0;
  // Where the delimiter search goes on (from start_), and for which delimiter.
  std::size_t scanFrom_ = 0;
  std::string scannedFor_;
};

// One value packet: 10-byte extended value, kind, channel, 4 reserved bytes.
struct ValuePacket {
  static constexpr std::size_t Size = 16;
  static constexpr std::uint8_t KindValue = 0;
  static constexpr std::uint8_t KindRequest = 1;

  double Value = 0;
  std::uint8_t Kind = KindValue;
  std::uint8_t Channel = 0;

  std::array<std::uint8_t, Size> Encode() const;
  static ValuePacket Decode(const std::uint8_t* bytes);
};

// A digital word travels as w + 0.1; the receiver rounds half to even and keeps
// the low 16 bits. A value out of range gives 0.
double DigitalWordValue(std::uint16_t word);
std::uint16_t WordOfValue(long double value);

// 256 values, one per channel, each written and read whole by any thread.
class TValueSlots {
 public:
  static constexpr std::size_t Channels = 256;
  TValueSlots() { Clear(); }
  double Get(std::uint8_t channel) const;
  void Set(std::uint8_t channel, double value);
  void Clear();

 private:
  std::array<std::atomic<std::uint64_t>, Channels> bits_;
};

// The requested channels of a value server, one flag each.
class TRequestSet {
 public:
  TRequestSet() { Clear(); }
  void Add(std::uint8_t channel) { flags_[channel].store(true, std::memory_order_release); }
  // True once per request: the flag is cleared as it is taken.
  bool Take(std::uint8_t channel) { return flags_[channel].exchange(false, std::memory_order_acq_rel); }
  bool Pending(std::uint8_t channel) const { return flags_[channel].load(std::memory_order_acquire); }
  void Clear();

 private:
  std::array<std::atomic<bool>, TValueSlots::Channels> flags_;
};

// What a server does with a packet from a peer (values and requests) and what a
// client does with one from its server (values only); other kinds are ignored.
void ApplyServerPacket(const ValuePacket& packet, TValueSlots& slots, TRequestSet& requests);
void ApplyClientPacket(const ValuePacket& packet, TValueSlots& slots);
