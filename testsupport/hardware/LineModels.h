// Device models of converter modules clocked on a serial port's handshake
// lines: each reacts to changes of DTR, RTS and the break state as the module
// does and drives CTS and DSR. A model plugs into a fake serial device (the
// twins) or into a 16550 register model of the simulated port space (the
// register drivers: MCR bit 0 DTR, bit 1 RTS, LCR bit 6 break, MSR bit 4
// CTS, bit 5 DSR).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/hardware/PortSpace.h"
#include "testsupport/platform/FakeSerial.h"

class TLineModel {
 public:
  virtual ~TLineModel() = default;
  // The lines after a change or a rewrite; the model sees only real changes,
  // DTR before RTS before break.
  void Set(bool dtr, bool rts, bool brk);
  virtual bool Cts() const = 0;
  virtual bool Dsr() const { return true; }
  std::uint32_t Status() const { return (Cts() ? 0x10u : 0u) | (Dsr() ? 0x20u : 0u); }
  // Line changes seen, as "DTR+", "RTS-", "BRK+".
  std::vector<std::string> Changes;

 protected:
  virtual void Dtr(bool on) = 0;
  virtual void Rts(bool on) = 0;
  virtual void Break(bool on) { (void)on; }
  bool dtr_ = false, rts_ = false, break_ = false;
};

// The model behind a fake serial device: Modem follows it after every line
// change; Refresh() after the test changed the model between changes.
inline void AttachLineModel(TFakeSerialLine& line, TLineModel& model) {
  line.With([&](TFakeSerialLine& l) {
    l.OnLineChange = [&model](TFakeSerialLine& x) {
      model.Set(x.Dtr, x.Rts, x.Break);
      x.Modem = model.Status();
    };
    l.Modem = model.Status();
    return 0;
  });
}
inline void RefreshLineModel(TFakeSerialLine& line, TLineModel& model) {
  line.With([&](TFakeSerialLine& l) { return l.Modem = model.Status(); });
}

// A 16550's registers at base for the model: +3 LCR, +4 MCR, +6 MSR; +0 reads 0.
class TUart16550Model : public TPortDevice {
 public:
  TUart16550Model(std::uint16_t base, TLineModel& model) : TPortDevice(base, 8), Model(model) {}
  TLineModel& Model;
  std::array<std::uint8_t, 8> Regs{};
  std::uint8_t In(unsigned offset) override;
  void Out(unsigned offset, std::uint8_t value) override;
};

// SERAI 1-8: an RTS pulse loads Value; CTS shows its bit 7; each falling DTR shifts it left.
class TSerai18Model : public TLineModel {
 public:
  std::uint8_t Value = 0;
  bool Cts() const override { return shift_ & 0x80; }

 protected:
  void Dtr(bool on) override;
  void Rts(bool on) override;

 private:
  std::uint8_t shift_ = 0;
};

// SERAI 6-10: ten rising DTR edges per transfer take the address on RTS (most
// significant first, channel x 16, then two zeros) and put out the previous
// channel's 10-bit value on CTS; DSR as set. Break on starts a new count (the
// drivers set it at their start, after the port's open moved DTR).
class TSerai610Model : public TLineModel {
 public:
  std::array<std::uint16_t, 6> Raw{};
  bool Ready = true;
  std::vector<int> Addressed;
  bool Cts() const override { return cts_; }
  bool Dsr() const override { return Ready; }

 protected:
  void Dtr(bool on) override;
  void Rts(bool) override {}
  void Break(bool on) override {
    if (on) clock_ = 0;
  }

 private:
  int clock_ = 0, last_ = 5;
  std::uint16_t in_ = 0, out_ = 0;
  bool cts_ = false;
};

// SERAI 8-12: 24 DTR clocks per read: eight take the control byte from RTS on
// the rising edge, then each falling edge puts out the next of the channel's
// twelve bits (most significant first), then zeros. Break on starts a new
// count; a falling edge without a rising one since then is no clock.
class TSerai812Model : public TLineModel {
 public:
  std::array<std::uint16_t, 8> Raw{};
  std::vector<std::uint8_t> Controls;
  bool Cts() const override { return cts_; }

 protected:
  void Dtr(bool on) override;
  void Rts(bool) override {}
  void Break(bool on) override {
    if (!on) return;
    falls_ = 0;
    control_ = 0;
    high_ = false;
  }

 private:
  bool high_ = false;
  int falls_ = 0;
  std::uint8_t control_ = 0;
  std::uint16_t value_ = 0;
  bool cts_ = false;
};

// The Conrad 8-channel converter: twelve rising DTR edges take the input word
// from RTS (its last character first) and put out the previous channel's
// 12-bit value inverted on CTS, most significant first. StuckHigh: CTS stays set.
class TConradModel : public TLineModel {
 public:
  std::array<std::uint16_t, 8> Raw{};
  bool StuckHigh = false;
  std::vector<int> Channels;
  bool Cts() const override { return StuckHigh || cts_; }

 protected:
  void Dtr(bool on) override;
  void Rts(bool) override {}

 private:
  int clock_ = 0, last_ = 7;
  std::string word_ = std::string(12, '0');
  std::uint16_t out_ = 0;
  bool cts_ = false;
};

// ADS12: a frame runs from break off to break on; in a control frame eight
// rising RTS edges take the control byte from DTR, its end converts the
// channel; after each falling RTS edge of a read frame CTS shows the next of
// sixteen bits (value x 16 + Tail), inverted.
class TAds12Model : public TLineModel {
 public:
  std::array<std::uint16_t, 8> Raw{};
  std::uint8_t Tail = 0;
  std::vector<std::uint8_t> Controls;
  bool Cts() const override { return cts_; }

 protected:
  void Dtr(bool) override {}
  void Rts(bool on) override;
  void Break(bool on) override;

 private:
  int rises_ = 0, falls_ = 0;
  std::uint8_t control_ = 0;
  std::uint16_t word_ = 0;
  bool cts_ = true;
};

// LTC2400: CTS set while Busy; an RTS pulse starts the output of Word, most
// significant bit first on CTS, the next bit after each falling DTR edge.
class TLtc2400Model : public TLineModel {
 public:
  std::uint32_t Word = 0;
  bool Busy = false;
  int Reads = 0;
  bool Cts() const override { return bit_ >= 0 ? (Word >> bit_) & 1u : Busy; }

 protected:
  void Dtr(bool on) override;
  void Rts(bool on) override;

 private:
  int bit_ = -1;
};

// A Kolter shift-register module (the mini modules and the V-Modul boards):
// RTS frames a write whose bits (least significant first) are DTR at each
// clock; a falling DTR edge with RTS off loads the module's register, bit 0 on
// CTS (inverted with InvertCts), shifted right at each clock after the load.
// The clock is a break pulse (rising edge takes, falling edge shifts) or, for
// the USB boards, one byte sent (ClockByte).
class TMiniModuleModel : public TLineModel {
 public:
  struct TWrite {
    std::uint16_t Word;
    int Bits;
    friend bool operator==(const TWrite&, const TWrite&) = default;
  };
  std::vector<TWrite> Writes;
  std::uint16_t Inputs = 0;
  int Loads = 0;
  int ByteClocks = 0;
  bool InvertCts = false;
  bool Cts() const override { return static_cast<bool>(shift_ & 1u) != InvertCts; }
  void ClockByte();

 protected:
  virtual std::uint16_t Load() { return Inputs; }
  virtual void Written(const TWrite&) {}
  void Dtr(bool on) override;
  void Rts(bool on) override;
  void Break(bool on) override;

 private:
  std::uint16_t shift_ = 0, word_ = 0;
  int bits_ = 0;
};

// The mini counter: writing 0 selects the low word, 0x8000 the high word,
// 0x6000 clears the count.
class TMiniCounterModel : public TMiniModuleModel {
 public:
  std::uint32_t Count = 0;

 protected:
  std::uint16_t Load() override { return static_cast<std::uint16_t>(high_ ? Count >> 16 : Count & 0xFFFFu); }
  void Written(const TWrite& w) override;

 private:
  bool high_ = false;
};

// The V-Modul A/D boards: the address written (channel + 1) picks the raw value a load gives.
class TVModulADModel : public TMiniModuleModel {
 public:
  std::array<std::uint16_t, 16> Raw{};

 protected:
  std::uint16_t Load() override {
    const int a = Writes.empty() ? 1 : Writes.back().Word;
    return a >= 1 && a <= 16 ? Raw[static_cast<std::size_t>(a - 1)] : 0;
  }
};

// Every byte the program sends on the fake device is one clock of the model.
inline void AttachByteClock(TFakeSerialLine& line, TMiniModuleModel& model) {
  line.With([&](TFakeSerialLine& l) {
    l.Responder = [&model](TFakeSerialLine& x, const std::uint8_t*, int n) {
      for (int i = 0; i < n; ++i) model.ClockByte();
      x.Modem = model.Status();
    };
    return 0;
  });
}
