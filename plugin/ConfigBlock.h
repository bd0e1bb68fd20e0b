// The settings of one plug-in component: a 218-byte block at the start of the
// host's user values, read and written in place as raw little-endian bytes, and
// the pin lists it gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quilomid {

constexpr std::uint32_t kMagic = 0xA7D1F3E6u;
constexpr int kBlockSize = 218;
constexpr int kPairs = 7;
constexpr int kIoLines = 20;
constexpr int kFilterSize = 32;
constexpr int kErrorTextSize = 128;
constexpr std::int32_t kFirstDeviceKey = 12345678;
// Range code 4: chosen every cycle by a range input.
constexpr int kExternalRange = 4;

// A view of a block in memory that belongs to someone else (user values, the built-in
// block, the dialog's working copy).
class Block {
 public:
  explicit Block(std::uint8_t* bytes) : b_(bytes) {}
  std::uint8_t* Bytes() const { return b_; }

  static bool HasMagic(const void* bytes) {
    std::uint32_t m;
    std::memcpy(&m, bytes, 4);
    return m == kMagic;
  }
  // The built-in values: magic, version 1, everything else up to the error text zero.
  // The current range codes and the last counter-reset level are left as they are.
  void Reset();

  std::uint32_t IoMask() const { return U32(5); }
  void SetIoMask(std::uint32_t m) { SetU32(5, m); }
  bool Combined(int k) const { return b_[9 + 4 * k] != 0; }
  void SetCombined(int k, bool on) { b_[9 + 4 * k] = on ? 1 : 0; }
  // Range code of single-ended input AI-n.
  int InputRange(int n) const { return b_[10 + 4 * (n / 2) + n % 2]; }
  void SetInputRange(int n, int code) { b_[10 + 4 * (n / 2) + n % 2] = static_cast<std::uint8_t>(code); }
  int PairRange(int k) const { return b_[12 + 4 * k]; }
  void SetPairRange(int k, int code) { b_[12 + 4 * k] = static_cast<std::uint8_t>(code); }
  bool CounterEnabled() const { return b_[37] != 0; }
  void SetCounterEnabled(bool on) { b_[37] = on ? 1 : 0; }
  // At most 31 characters: the field always keeps its terminating zero.
  std::string Filter() const { return Text(38, kFilterSize); }
  void SetFilter(const std::string& text) { SetText(38, kFilterSize, text); }
  std::int32_t DeviceKey() const { return static_cast<std::int32_t>(U32(70)); }
  void SetDeviceKey(std::int32_t key) { SetU32(70, static_cast<std::uint32_t>(key)); }
  bool ErrorFlag() const { return b_[74] != 0; }
  void SetErrorFlag(bool on) { b_[74] = on ? 1 : 0; }
  std::string ErrorText() const { return Text(75, kErrorTextSize); }
  void SetErrorText(const std::string& text) { SetText(75, kErrorTextSize, text); }
  // Current range code of AI-n (of the combined pair n / 2 for an even n).
  int CurrentRange(int n) const { return b_[203 + n]; }
  void SetCurrentRange(int n, int code) { b_[203 + n] = static_cast<std::uint8_t>(code); }
  bool LastCounterReset() const { return b_[217] != 0; }
  void SetLastCounterReset(bool high) { b_[217] = high ? 1 : 0; }

  std::vector<std::string> InputNames() const;
  std::vector<std::string> OutputNames() const;

 private:
  std::uint32_t U32(int at) const {
    std::uint32_t v;
    std::memcpy(&v, b_ + at, 4);
    return v;
  }
  void SetU32(int at, std::uint32_t v) { std::memcpy(b_ + at, &v, 4); }
  std::string Text(int at, int size) const {
    return std::string(reinterpret_cast<const char*>(b_ + at), strnlen(reinterpret_cast<const char*>(b_ + at), size - 1));
  }
  void SetText(int at, int size, const std::string& text) {
    std::memset(b_ + at, 0, static_cast<std::size_t>(size));
    std::memcpy(b_ + at, text.data(), std::min(text.size(), static_cast<std::size_t>(size - 1)));
  }
  std::uint8_t* b_;
};

}  // namespace quilomid
