/*
 * Line levels become device behaviour here: the base class reduces each state handed to it to
 * edges, and the models' edge hooks count clocks, gather command bits and choose the bit CTS shows
 * next. The 16550 registers feed the same path from port writes. No time is involved, so the order
 * of line changes decides the result.
 */
#include "testsupport/hardware/LineModels.h"

#include <algorithm>

void TLineModel::Set(bool dtr, bool rts, bool brk) {
  // The field is stored before its hook runs, while later lines keep their old level, so a Dtr
  // hook sampling rts_ sees RTS as it was before a change in the same call.
  if (dtr != dtr_) {
    dtr_ = dtr;
    Changes.push_back(dtr ? "DTR+" : "DTR-");
    Dtr(dtr);
  }
  if (rts != rts_) {
    rts_ = rts;
    Changes.push_back(rts ? "RTS+" : "RTS-");
    Rts(rts);
  }
  if (brk != break_) {
    break_ = brk;
    Changes.push_back(brk ? "BRK+" : "BRK-");
    Break(brk);
  }
}

std::uint8_t TUart16550Model::In(unsigned offset) {
  if (offset == 6) return static_cast<std::uint8_t>(Model.Status());
  if (offset == 0) return 0;
  return Regs[offset & 7];
}

void TUart16550Model::Out(unsigned offset, std::uint8_t value) {
  Regs[offset & 7] = value;
  // Each of these registers holds only part of the lines, so a write to either passes on both and
  // leaves the other's lines unchanged.
  if (offset == 3 || offset == 4) Model.Set(Regs[4] & 1, Regs[4] & 2, Regs[3] & 0x40);
}

void TSerai18Model::Rts(bool on) {
  if (!on) shift_ = Value;
}
void TSerai18Model::Dtr(bool on) {
  if (!on) shift_ = static_cast<std::uint8_t>(shift_ << 1);
}

void TSerai610Model::Dtr(bool on) {
  if (on) {
    if (clock_ == 0) {
      out_ = Raw[static_cast<std::size_t>(last_)];
      in_ = 0;
    }
    ++clock_;
    in_ = static_cast<std::uint16_t>(in_ * 2 + (rts_ ? 1 : 0));
    cts_ = (out_ >> (10 - clock_)) & 1u;
    return;
  }
  if (clock_ < 10) return;
  // Address bits for channel 3 arrive as 192, and 192 >> 6 is 3; larger numbers are held to the
  // last Raw entry, while Addressed keeps them as sent.
  last_ = std::min(5, in_ >> 6);
  Addressed.push_back(in_ >> 6);
  clock_ = 0;
}

void TSerai812Model::Dtr(bool on) {
  if (on) {
    high_ = true;
    if (falls_ < 8) control_ = static_cast<std::uint8_t>(control_ * 2 + (rts_ ? 1 : 0));
    return;
  }
  if (!std::exchange(high_, false)) return;
  ++falls_;
  if (falls_ == 8) {
    static constexpr std::array<int, 8> kCodes{7, 3, 6, 2, 5, 1, 4, 0};
    // Control byte 0xBE gives 0x30 / 16 = 3, found at index 1, so channel 1 is read; an unlisted
    // code leaves channel 0.
    const int code = (control_ - 0x8E) / 16;
    int channel = 0;
    for (int c = 0; c < 8; ++c)
      if (kCodes[static_cast<std::size_t>(c)] == code) channel = c;
    Controls.push_back(control_);
    value_ = Raw[static_cast<std::size_t>(channel)];
  }
  const int j = falls_ - 8;
  cts_ = j >= 1 && j <= 12 && ((value_ >> (12 - j)) & 1u);
  if (falls_ == 24) {
    falls_ = 0;
    control_ = 0;
  }
}

void TConradModel::Dtr(bool on) {
  if (!on) return;
  static constexpr std::array<const char*, 8> kWords{"111101110001", "111101110011", "111101111001", "111101111011",
                                                     "111101110101", "111101110111", "111101111101", "111101111111"};
  if (clock_ == 0) out_ = Raw[static_cast<std::size_t>(last_)];
  ++clock_;
  word_[static_cast<std::size_t>(12 - clock_)] = rts_ ? '1' : '0';
  cts_ = !((out_ >> (12 - clock_)) & 1u);
  if (clock_ < 12) return;
  clock_ = 0;
  for (int c = 0; c < 8; ++c)
    if (word_ == kWords[static_cast<std::size_t>(c)]) last_ = c;
  Channels.push_back(last_);
}

void TAds12Model::Break(bool on) {
  if (!on) {
    rises_ = falls_ = 0;
    control_ = 0;
    return;
  }
  if (rises_ == 8) {
    Controls.push_back(control_);
    const int d = control_ - 0x8E;
    // Bit 6 of d becomes channel bit 0, bits 4 and 5 become bits 1 and 2: control 0x9E gives d =
    // 0x10 and channel 2.
    const int channel = ((d >> 6) & 1) | ((d >> 3) & 6);
    word_ = static_cast<std::uint16_t>((Raw[static_cast<std::size_t>(channel & 7)] & 0xFFF) << 4 | (Tail & 0xF));
  }
}

void TAds12Model::Rts(bool on) {
  if (on) {
    ++rises_;
    if (rises_ <= 8) control_ = static_cast<std::uint8_t>(control_ * 2 + (dtr_ ? 1 : 0));
    return;
  }
  ++falls_;
  if (falls_ <= 16) cts_ = !((word_ >> (16 - falls_)) & 1u);
}

void TLtc2400Model::Rts(bool on) {
  if (!on) {
    bit_ = 31;
    ++Reads;
  }
}
void TLtc2400Model::Dtr(bool on) {
  if (!on && bit_ >= 0) --bit_;
}

void TMiniModuleModel::Dtr(bool on) {
  if (on || rts_) return;
  shift_ = Load();
  ++Loads;
}

void TMiniModuleModel::Rts(bool on) {
  if (on) {
    word_ = 0;
    bits_ = 0;
    return;
  }
  // The module reset pulses RTS without clocks: no write.
  if (bits_ == 0) return;
  Writes.push_back({word_, bits_});
  Written(Writes.back());
}

void TMiniModuleModel::Break(bool on) {
  if (!on) {
    shift_ = static_cast<std::uint16_t>(shift_ >> 1);
    return;
  }
  if (!rts_) return;
  // Bits past the sixteenth are counted but not stored, so Bits still shows an overlong write.
  if (dtr_ && bits_ < 16) word_ = static_cast<std::uint16_t>(word_ | (1u << bits_));
  ++bits_;
}

void TMiniModuleModel::ClockByte() {
  ++ByteClocks;
  if (!rts_) {
    shift_ = static_cast<std::uint16_t>(shift_ >> 1);
    return;
  }
  if (dtr_ && bits_ < 16) word_ = static_cast<std::uint16_t>(word_ | (1u << bits_));
  ++bits_;
}

void TMiniCounterModel::Written(const TWrite& w) {
  // The selection acts at the next load: with Count 0x12345, 0x8000 makes it give 1, and 0 makes
  // it give 0x2345.
  if (w.Word == 0) high_ = false;
  if (w.Word == 0x8000) high_ = true;
  if (w.Word == 0x6000) Count = 0;
}
