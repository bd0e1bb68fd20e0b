// A simulated I/O port space: device models attached to address ranges, reached
// both as the direct port backend and as the port library that stands for
// /dev/port, so a card above the grantable ports answers like one below them.
// Every access is logged with the path it took; a port no model covers reads
// 0xFF (an empty bus) and drops writes. TPortSpaceScope installs a space for
// one test and puts the previous backends back.
//
// The models below are the register behaviour of plug-in cards as their
// drivers expect it; a new card adds a model of its own (derive TPortDevice).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PortIo.h"

enum class TPortPath { Direct, Library };

struct TPortLogEntry {
  enum TKind { InByte, InWord, OutByte, OutWord } Kind;
  std::uint16_t Port;
  std::uint16_t Value;
  TPortPath Path = TPortPath::Direct;
  friend bool operator==(const TPortLogEntry& a, const TPortLogEntry& b) {
    return a.Kind == b.Kind && a.Port == b.Port && a.Value == b.Value;
  }
};
// "w 303 8A", "r 302", "W 300 0800" (word write), "R 300" (word read): the
// issue-table notation, for comparing logs in tests.
std::string ToText(const TPortLogEntry& e);
std::vector<std::string> ToText(const std::vector<TPortLogEntry>& log);

// A card's registers at Base .. Base + Size - 1. Words are two byte accesses
// unless a model takes them whole.
class TPortDevice {
 public:
  TPortDevice(std::uint16_t base, std::uint16_t size) : Base(base), Size(size) {}
  virtual ~TPortDevice() = default;
  std::uint16_t Base, Size;
  std::vector<TPortLogEntry> Log;

  bool Covers(std::uint16_t port) const { return port >= Base && port - Base < Size; }
  virtual std::uint8_t In(unsigned offset) = 0;
  virtual void Out(unsigned offset, std::uint8_t value) = 0;
  virtual std::uint16_t InWord(unsigned offset);
  virtual void OutWord(unsigned offset, std::uint16_t value);
};

class TPortSpace {
 public:
  TPortSpace();
  ~TPortSpace();
  TPortSpace(const TPortSpace&) = delete;
  TPortSpace& operator=(const TPortSpace&) = delete;

  template <class T, class... A>
  T& Add(A&&... args) {
    auto d = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *d;
    devices_.push_back(std::move(d));
    return ref;
  }
  IPortIo& Direct();
  IPortIo& Library();

  // Every access of both paths in order; off while Recording is false.
  std::vector<TPortLogEntry> Log;
  bool Recording = true;
  std::vector<std::string> Text() const { return ToText(Log); }
  void ClearLogs();
  // No model left, logs empty.
  void Reset() {
    devices_.clear();
    ClearLogs();
  }

 private:
  friend class TPortSpaceView;
  std::uint8_t In(std::uint16_t port, TPortPath path);
  std::uint16_t InWord(std::uint16_t port, TPortPath path);
  void Out(std::uint16_t port, std::uint8_t value, TPortPath path);
  void OutWord(std::uint16_t port, std::uint16_t value, TPortPath path);
  TPortDevice* At(std::uint16_t port) const;
  void Note(TPortDevice* d, TPortLogEntry e);
  std::vector<std::unique_ptr<TPortDevice>> devices_;
  std::unique_ptr<IPortIo> direct_, library_;
};

// The space as the direct backend (the grant of the test main succeeding) and
// as the port library, for the life of the scope.
class TPortSpaceScope {
 public:
  explicit TPortSpaceScope(TPortSpace& space);
  ~TPortSpaceScope();
  TPortSpaceScope(const TPortSpaceScope&) = delete;
  TPortSpaceScope& operator=(const TPortSpaceScope&) = delete;

 private:
  IPortIo* direct_;
  IPortIo* library_;
  std::string devPort_;
};

// ---- card models ----

// An 8255: ports A, B, C and the control register. A mode word (bit 7 set)
// sets the directions and clears the outputs; without bit 7 it sets or resets
// one bit of port C. Inputs read the lines the test sets.
class T8255Model : public TPortDevice {
 public:
  explicit T8255Model(std::uint16_t base) : TPortDevice(base, 4) {}
  std::uint8_t Mode = 0x9B;
  std::array<std::uint8_t, 3> Latch{};  // what the card drives on A, B, C
  std::array<std::uint8_t, 3> Lines{};  // what the outside drives on A, B, C
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;
  bool AInput() const { return Mode & 0x10; }
  bool BInput() const { return Mode & 0x02; }
  bool CLowInput() const { return Mode & 0x01; }
  bool CHighInput() const { return Mode & 0x08; }
};

// AD12LC: its 8255 at +0..+3 (+1 selects the channel, bit 7 of +2 is busy),
// reading +4 starts a conversion of Raw[channel] that stays busy for
// BusyReads reads of +2, the 12-bit result at +6/+7.
class TAD12LCModel : public TPortDevice {
 public:
  explicit TAD12LCModel(std::uint16_t base) : TPortDevice(base, 8), Chip(base) {}
  T8255Model Chip;
  std::array<std::uint16_t, 16> Raw{};
  int BusyReads = 0;
  int Conversions = 0;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  int busyLeft_ = 0;
  std::uint16_t result_ = 0;
};

// ADGVT: the channel written at +0; control lines at +1 (bit 0 data phase,
// bit 1 clock). A rising clock with bit 0 low converts Raw[channel]; then the
// first rising clock with bit 0 high loads the shift register and each further
// one puts the next bit, most significant first, on +0 (0xFF for 1, 0x00 for 0).
class TADGVTModel : public TPortDevice {
 public:
  explicit TADGVTModel(std::uint16_t base) : TPortDevice(base, 2) {}
  std::array<std::uint16_t, 16> Raw{};
  bool Busy = false;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  std::uint8_t channel_ = 0, lines_ = 0;
  std::uint16_t shift_ = 0;
  int bit_ = -2;  // -2 idle, -1 converted, 16 loaded, 15..0 the bit on the data line
};

// Output latches: words written at Stride x i (i < Channels) wait in Pending
// until the take-over access (a read of TakeOverRead, or a write at TakeOverWrite).
class TDacLatchModel : public TPortDevice {
 public:
  TDacLatchModel(std::uint16_t base, std::uint16_t size, unsigned stride, int takeOverRead, int takeOverWrite)
      : TPortDevice(base, size), Stride(stride), TakeOverRead(takeOverRead), TakeOverWrite(takeOverWrite) {}
  unsigned Stride;
  int TakeOverRead, TakeOverWrite;
  std::array<std::uint16_t, 4> Pending{}, Outputs{};
  int TakeOvers = 0;
  std::array<std::uint8_t, 256> Other{};  // any other register written
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;
};

// The PCI analog card: channel at +4, writing 1 then 0 to +0 starts a
// conversion of Raw[channel], done (bit 0 of +1) after BusyReads reads;
// writing 1 / 3 to +0 selects the high / low result byte; outputs as low and
// high bytes at +0x20+8i / +0x24+8i taken over by reading +0x1D; digital
// output at +0x10, digital input bit 1 of +0x11.
class TPCIAnalogModel : public TPortDevice {
 public:
  explicit TPCIAnalogModel(std::uint16_t base) : TPortDevice(base, 0x40) {}
  std::array<std::uint16_t, 16> Raw{};
  int BusyReads = 0;
  std::array<std::uint16_t, 4> Pending{}, Outputs{};
  std::uint8_t DigitalOut = 0;
  bool DigitalIn = false;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  std::uint8_t channel_ = 0, select_ = 0;
  int busyLeft_ = 0;
  std::uint16_t result_ = 0;
};

// Digital cards: a 16-bit output word at OutOffset, input bytes at InOffset,
// InOffset+1 .. (Lines, as the connector sees them; Inverted cards read a
// line that is on as 0), optional strobe register counted.
class TDigitalCardModel : public TPortDevice {
 public:
  TDigitalCardModel(std::uint16_t base, std::uint16_t size, unsigned outOffset, unsigned outBytes, unsigned inOffset,
                    unsigned inBytes, bool inverted)
      : TPortDevice(base, size), OutOffset(outOffset), OutBytes(outBytes), InOffset(inOffset), InBytes(inBytes),
        Inverted(inverted) {}
  unsigned OutOffset, OutBytes, InOffset, InBytes;
  bool Inverted;
  std::uint32_t Outputs = 0;
  std::uint32_t Lines = 0;
  std::array<std::uint8_t, 256> Other{};
  int OtherWrites = 0;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;
};

// The PCI counter card: three signed counts latched by a read of +32i, cleared
// by a write there; bytes at +4/+8/+12, sign at +16; clock select at +0xF8,
// outputs at +0xFC.
class TCounterCardModel : public TPortDevice {
 public:
  explicit TCounterCardModel(std::uint16_t base) : TPortDevice(base, 256) {}
  std::array<std::int32_t, 3> Counts{};
  std::uint8_t Clock = 0, Outputs = 0;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  std::array<std::int32_t, 3> latched_{};
};

// ADA8: control register at +3 (bits 0..2 output channel, 3..5 input channel,
// bit 6 strobe); the value at +2 goes to the output channel when the strobe
// falls; writing +0 converts Raw[input channel], read back at +0.
class TADA8Model : public TPortDevice {
 public:
  explicit TADA8Model(std::uint16_t base) : TPortDevice(base, 4) {}
  std::array<std::uint8_t, 8> Raw{}, Outputs{};
  std::uint8_t Control = 0;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  std::uint8_t data_ = 0, result_ = 0;
};

// ADA16-2: writing +0 (resolution x 16 + channel) converts Value[channel], a
// signed count; the status at +2 shows done after BusyReads reads, over range
// when the magnitude exceeds the resolution, positive for values >= 0; the
// magnitude at +0 (low) and +1 (high). Outputs: +2 (channel x 16 + bits 8..11)
// then +1 (low byte) sets Outputs[channel].
class TADA162Model : public TPortDevice {
 public:
  explicit TADA162Model(std::uint16_t base) : TPortDevice(base, 3) {}
  std::array<std::int32_t, 8> Value{};
  std::array<std::uint16_t, 8> Outputs{};
  int BusyReads = 0;
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;

 private:
  std::uint8_t status_ = 0, outChannel_ = 0, outHigh_ = 0;
  std::uint16_t magnitude_ = 0;
  int busyLeft_ = 0;
};

// A printer port: the data latch at +0, the status lines at +1, the control
// latch at +2 read back as last written. Status reads take the queued bytes
// first (one each), then Status.
class TPrinterPortModel : public TPortDevice {
 public:
  explicit TPrinterPortModel(std::uint16_t base) : TPortDevice(base, 3) {}
  std::uint8_t Data = 0, Status = 0x40, Control = 0;
  std::vector<std::uint8_t> StatusQueue;
  // When set, a status read while the data latch holds this code answers 0 (bit 6 low).
  int ActiveSelect = -1;
  std::uint8_t In(unsigned offset) override {
    if (offset == 0) return Data;
    if (offset == 2) return Control;
    if (next_ < StatusQueue.size()) return StatusQueue[next_++];
    if (ActiveSelect >= 0 && Data == ActiveSelect) return 0;
    return Status;
  }
  void Out(unsigned offset, std::uint8_t value) override {
    if (offset == 0) Data = value;
    if (offset == 2) Control = value;
  }

 private:
  std::size_t next_ = 0;
};
