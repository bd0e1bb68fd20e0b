// What the framed byte protocols of serial and USB I/O modules share: the
// escape rule that keeps a frame's control bytes out of its data (an escape
// byte, then the byte shifted by an offset), with the escape byte, the offset,
// the bytes that need it and the value of an unknown pair as data; and the
// give-up clock of an awaited answer on the millisecond tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TByteEscape {
  std::uint8_t Escape;
  std::uint8_t Offset;
  // The bytes sent as Escape, byte + Offset.
  std::array<std::uint8_t, 3> Special;
  // What an escape followed by no known byte stands for.
  std::uint8_t Unknown;

  bool NeedsEscape(std::uint8_t b) const { return b == Special[0] || b == Special[1] || b == Special[2]; }
  // Writes b (one or two bytes) at out[n]; returns the new n. out needs two bytes of room.
  template <std::size_t N>
  std::size_t Put(std::array<std::uint8_t, N>& out, std::size_t n, std::uint8_t b) const {
    if (n + 2 > N) return n;
    if (NeedsEscape(b)) {
      out[n++] = Escape;
      b = static_cast<std::uint8_t>(b + Offset);
    }
    out[n++] = b;
    return n;
  }
  // The byte that an escape followed by `follow` stands for.
  std::uint8_t Unescape(std::uint8_t follow) const {
    for (std::uint8_t s : Special)
      if (follow == static_cast<std::uint8_t>(s + Offset)) return s;
    return Unknown;
  }
  // The byte at text[i], unescaped when it is an escape; i moves past it.
  // Bytes beyond count read as 0.
  std::uint8_t Take(const std::uint8_t* text, std::size_t count, std::size_t& i) const {
    const auto at = [&](std::size_t k) -> std::uint8_t { return k < count ? text[k] : 0; };
    const std::uint8_t b = at(i++);
    if (b != Escape) return b;
    return Unescape(at(i++));
  }
};

// The three rules in use: values 2, 3, 5 after 0x05; SOH, EOT, DLE after DLE
// shifted by 0x80 or by 0x10.
inline constexpr TByteEscape kStuff05{0x05, 0x10, {0x02, 0x03, 0x05}, 0x00};
inline constexpr TByteEscape kDle80{0x10, 0x80, {0x01, 0x04, 0x10}, 0x10};
inline constexpr TByteEscape kDle10{0x10, 0x10, {0x01, 0x04, 0x10}, 0x10};

// An answer awaited since a tick: given up once more than Limit milliseconds
// passed. A tick found below the start (the counter wrapped) restarts the interval.
class TAnswerWait {
 public:
  static constexpr std::uint32_t Limit = 1000;
  void Start();
  bool Expired();

 private:
  std::uint32_t since_ = 0;
};
