/*
 * Routes each byte or word access to the device model whose range holds the port, passing an
 * offset counted from that model's base, and logs the result. Both views lead to the same private
 * methods of the space and differ only in the path they record. The models keep latches, busy
 * counters and selected channels between accesses, so a read can change state and drivers must
 * keep the order a card needs: select, start, poll, then fetch.
 */
#include "testsupport/hardware/PortSpace.h"

#include <algorithm>
#include <cstdio>

#include "hardware/framework/IO_PortAccess.h"

// Reads are written without their value and no line names the path, so texts can match where the
// entries differ.
std::string ToText(const TPortLogEntry& e) {
  char text[32];
  switch (e.Kind) {
    case TPortLogEntry::InByte:
      std::snprintf(text, sizeof text, "r %X", e.Port);
      break;
    case TPortLogEntry::InWord:
      std::snprintf(text, sizeof text, "R %X", e.Port);
      break;
    case TPortLogEntry::OutByte:
      std::snprintf(text, sizeof text, "w %X %02X", e.Port, e.Value);
      break;
    case TPortLogEntry::OutWord:
      std::snprintf(text, sizeof text, "W %X %04X", e.Port, e.Value);
      break;
  }
  return text;
}

std::vector<std::string> ToText(const std::vector<TPortLogEntry>& log) {
  std::vector<std::string> lines;
  lines.reserve(log.size());
  for (const TPortLogEntry& e : log) lines.push_back(ToText(e));
  return lines;
}

std::uint16_t TPortDevice::InWord(unsigned offset) {
  // The low byte is read in a statement of its own because a read can have side effects, and the
  // operands of | have no fixed order. Bytes 0x34 and 0x12 give 0x1234.
  const std::uint8_t low = In(offset);
  return static_cast<std::uint16_t>(low | (In(offset + 1) << 8));
}

void TPortDevice::OutWord(unsigned offset, std::uint16_t value) {
  Out(offset, static_cast<std::uint8_t>(value & 0xFF));
  Out(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

// ---- the space ----

class TPortSpaceView : public IPortIo {
 public:
  TPortSpaceView(TPortSpace& space, TPortPath path) : space_(space), path_(path) {}
  std::uint8_t InByte(std::uint16_t port) override { return space_.In(port, path_); }
  std::uint16_t InWord(std::uint16_t port) override { return space_.InWord(port, path_); }
  void OutByte(std::uint16_t port, std::uint8_t value) override { space_.Out(port, value, path_); }
  void OutWord(std::uint16_t port, std::uint16_t value) override { space_.OutWord(port, value, path_); }

 private:
  TPortSpace& space_;
  TPortPath path_;
};

TPortSpace::TPortSpace()
    : direct_(std::make_unique<TPortSpaceView>(*this, TPortPath::Direct)),
      library_(std::make_unique<TPortSpaceView>(*this, TPortPath::Library)) {
  Log.reserve(1 << 16);
}

TPortSpace::~TPortSpace() = default;

IPortIo& TPortSpace::Direct() { return *direct_; }
IPortIo& TPortSpace::Library() { return *library_; }

void TPortSpace::ClearLogs() {
  Log.clear();
  for (auto& d : devices_) d->Log.clear();
}

TPortDevice* TPortSpace::At(std::uint16_t port) const {
  // Where ranges overlap, the device added first answers.
  for (const auto& d : devices_)
    if (d->Covers(port)) return d.get();
  return nullptr;
}

void TPortSpace::Note(TPortDevice* d, TPortLogEntry e) {
  // Turning recording off silences both logs, but the device has already acted on the access.
  if (!Recording) return;
  Log.push_back(e);
  if (d) d->Log.push_back(e);
}

std::uint8_t TPortSpace::In(std::uint16_t port, TPortPath path) {
  TPortDevice* d = At(port);
  const std::uint8_t v = d ? d->In(static_cast<unsigned>(port - d->Base)) : 0xFF;
  Note(d, {TPortLogEntry::InByte, port, v, path});
  return v;
}

std::uint16_t TPortSpace::InWord(std::uint16_t port, TPortPath path) {
  // The device at the first port takes the whole word, even if the second byte lies past its
  // range. The log gets one word entry, since any split into bytes happens inside the device.
  TPortDevice* d = At(port);
  const std::uint16_t v = d ? d->InWord(static_cast<unsigned>(port - d->Base)) : 0xFFFF;
  Note(d, {TPortLogEntry::InWord, port, v, path});
  return v;
}

void TPortSpace::Out(std::uint16_t port, std::uint8_t value, TPortPath path) {
  TPortDevice* d = At(port);
  if (d) d->Out(static_cast<unsigned>(port - d->Base), value);
  Note(d, {TPortLogEntry::OutByte, port, value, path});
}

void TPortSpace::OutWord(std::uint16_t port, std::uint16_t value, TPortPath path) {
  TPortDevice* d = At(port);
  if (d) d->OutWord(static_cast<unsigned>(port - d->Base), value);
  Note(d, {TPortLogEntry::OutWord, port, value, path});
}

// Each setter hands back what was installed before, kept here for the destructor. Only pointers to
// the views are installed, so the space must outlive the scope, and nested scopes must end in
// reverse order.
TPortSpaceScope::TPortSpaceScope(TPortSpace& space)
    : direct_(SetDirectPortIo(&space.Direct())),
      library_(SetPortLibraryIo(&space.Library())),
      devPort_(portio::SetDevPortPath({})) {}

TPortSpaceScope::~TPortSpaceScope() {
  SetPortLibraryIo(library_);
  SetDirectPortIo(direct_);
  portio::SetDevPortPath(devPort_);
}

// ---- 8255 ----

std::uint8_t T8255Model::In(unsigned offset) {
  switch (offset) {
    case 0:
      return AInput() ? Lines[0] : Latch[0];
    case 1:
      return BInput() ? Lines[1] : Latch[1];
    case 2: {
      // The halves of port C have separate directions. With the low half as input, Lines[2] = 0x5A
      // and Latch[2] = 0xC3 read as 0xCA.
      const std::uint8_t low = CLowInput() ? Lines[2] & 0x0F : Latch[2] & 0x0F;
      const std::uint8_t high = CHighInput() ? Lines[2] & 0xF0 : Latch[2] & 0xF0;
      return static_cast<std::uint8_t>(low | high);
    }
    default:
      return 0xFF;  // the control register cannot be read
  }
}

void T8255Model::Out(unsigned offset, std::uint8_t value) {
  if (offset < 3) {
    Latch[offset] = value;
    return;
  }
  // A mode word clears the latches, so a value written while a port was an input does not survive
  // the switch to output.
  if (value & 0x80) {
    Mode = value;
    Latch.fill(0);
    return;
  }
  // Bits 1..3 name the bit and bit 0 its new state: 0x07 sets bit 3 of port C, 0x06 clears it.
  const int bit = (value >> 1) & 7;
  if (value & 1)
    Latch[2] = static_cast<std::uint8_t>(Latch[2] | (1u << bit));
  else
    Latch[2] = static_cast<std::uint8_t>(Latch[2] & ~(1u << bit));
}

// ---- AD12LC ----

std::uint8_t TAD12LCModel::In(unsigned offset) {
  switch (offset) {
    case 2:
      // Polling itself runs the time down: with BusyReads = 2, two reads give 0x80 and the third
      // 0x00.
      if (busyLeft_ > 0) {
        --busyLeft_;
        return 0x80;
      }
      return 0x00;
    case 4:
      // The sample is taken at the start, so later changes to Raw show only after another
      // conversion.
      result_ = Raw[Chip.Latch[1] & 0x0F];
      busyLeft_ = BusyReads;
      ++Conversions;
      return 0xFF;
    case 6:
      // The 12 bits are left-aligned over two bytes: 0xABC reads as 0xAB here and 0xC0 at the next
      // offset.
      return static_cast<std::uint8_t>(result_ >> 4);
    case 7:
      return static_cast<std::uint8_t>((result_ & 0x0F) << 4);
    default:
      return offset < 4 ? Chip.In(offset) : 0xFF;
  }
}

void TAD12LCModel::Out(unsigned offset, std::uint8_t value) {
  if (offset < 4) Chip.Out(offset, value);
}

// ---- ADGVT ----

std::uint8_t TADGVTModel::In(unsigned offset) {
  if (offset != 0) return 0xFF;
  if (bit_ >= 0 && bit_ <= 15) return (shift_ >> bit_) & 1u ? 0xFF : 0x00;
  return Busy ? 0x01 : 0x00;
}

void TADGVTModel::Out(unsigned offset, std::uint8_t value) {
  if (offset == 0) {
    channel_ = value & 0x0F;
    return;
  }
  // The edge is judged against the previous lines, so this must come before lines_ is updated.
  // Rewriting a high clock does nothing.
  const bool rising = (value & 0x02) && !(lines_ & 0x02);
  lines_ = value;
  if (!rising) return;
  if (!(value & 0x01)) {
    shift_ = Raw[channel_];
    bit_ = -1;
  } else if (bit_ == -1) {
    // After a conversion, one edge loads, sixteen more step through bits 15 to 0, and the next
    // returns to idle, where +0 shows Busy again.
    bit_ = 16;
  } else if (bit_ > 0) {
    --bit_;
  } else {
    bit_ = -2;
  }
}

// ---- output latches ----

std::uint8_t TDacLatchModel::In(unsigned offset) {
  // A negative setting matches no offset, which disables that way of taking over.
  if (static_cast<int>(offset) == TakeOverRead) {
    Outputs = Pending;
    ++TakeOvers;
  }
  return 0xFF;
}

void TDacLatchModel::Out(unsigned offset, std::uint8_t value) {
  if (static_cast<int>(offset) == TakeOverWrite) {
    Outputs = Pending;
    ++TakeOvers;
    return;
  }
  // With a stride of 4, offset 5 is the high byte of word 1, while offset 6 falls through to
  // Other. Stride must not be zero.
  const unsigned i = offset / Stride, byte = offset % Stride;
  if (i < Pending.size() && byte < 2) {
    std::uint16_t& w = Pending[i];
    w = byte == 0 ? static_cast<std::uint16_t>((w & 0xFF00) | value)
                  : static_cast<std::uint16_t>((w & 0x00FF) | (value << 8));
    return;
  }
  if (offset < Other.size()) Other[offset] = value;
}

// ---- PCI analog ----

std::uint8_t TPCIAnalogModel::In(unsigned offset) {
  switch (offset) {
    case 0:
      return select_ == 1 ? static_cast<std::uint8_t>(result_ >> 8) : static_cast<std::uint8_t>(result_ & 0xFF);
    case 1:
      if (busyLeft_ > 0) {
        --busyLeft_;
        return 0x00;
      }
      return 0x01;
    case 0x11:
      return DigitalIn ? 0x02 : 0x00;
    case 0x1D:
      Outputs = Pending;
      return 0xFF;
    default:
      return 0xFF;
  }
}

void TPCIAnalogModel::Out(unsigned offset, std::uint8_t value) {
  if (offset == 0) {
    // Only the step from 1 to 0 converts. Going from 3 to 0 leaves the result alone, so both bytes
    // can be fetched without a new start.
    if (value == 0 && select_ == 1) {
      result_ = Raw[channel_];
      busyLeft_ = BusyReads;
    }
    select_ = value;
  } else if (offset == 4) {
    channel_ = value & 0x0F;
  } else if (offset == 0x10) {
    DigitalOut = value;
  } else if (offset >= 0x20 && offset < 0x40) {
    // Offset 0x2C gives i = 1 and k = 4, the high byte of output 1. Other values of k are ignored.
    const unsigned i = (offset - 0x20) / 8, k = (offset - 0x20) % 8;
    if (k == 0) Pending[i] = static_cast<std::uint16_t>((Pending[i] & 0xFF00) | value);
    if (k == 4) Pending[i] = static_cast<std::uint16_t>((Pending[i] & 0x00FF) | (value << 8));
  }
}

// ---- digital cards ----

std::uint8_t TDigitalCardModel::In(unsigned offset) {
  if (offset >= InOffset && offset < InOffset + InBytes) {
    // Lines has 32 bits, so InBytes may be at most 4. Lines = 0x1234 gives 0x12 for the second
    // byte, or 0xED when inverted.
    const auto b = static_cast<std::uint8_t>(Lines >> (8 * (offset - InOffset)));
    return Inverted ? static_cast<std::uint8_t>(~b) : b;
  }
  return 0xFF;
}

void TDigitalCardModel::Out(unsigned offset, std::uint8_t value) {
  if (offset >= OutOffset && offset < OutOffset + OutBytes) {
    const unsigned shift = 8 * (offset - OutOffset);
    Outputs = (Outputs & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
    return;
  }
  ++OtherWrites;
  if (offset < Other.size()) Other[offset] = value;
}

// ---- counter card ----

std::uint8_t TCounterCardModel::In(unsigned offset) {
  const unsigned i = offset / 32, k = offset % 32;
  if (i >= 3) return 0xFF;
  // The bytes come from the latched copy, so they belong together even if Counts changes between
  // reads. A count of -300 reads as 0x2C, 0x01, 0x00 with sign 1.
  const std::int32_t v = latched_[i];
  const auto magnitude = static_cast<std::uint32_t>(v < 0 ? -v : v);
  switch (k) {
    case 0:
      latched_[i] = Counts[i];
      return 0xFF;
    case 4:
      return static_cast<std::uint8_t>(magnitude);
    case 8:
      return static_cast<std::uint8_t>(magnitude >> 8);
    case 12:
      return static_cast<std::uint8_t>(magnitude >> 16);
    case 16:
      return v < 0 ? 1 : 0;
    default:
      return 0xFF;
  }
}

void TCounterCardModel::Out(unsigned offset, std::uint8_t value) {
  if (offset == 0xF8) {
    Clock = value;
  } else if (offset == 0xFC) {
    Outputs = value;
  } else if (offset % 32 == 0 && offset / 32 < 3 && value == 0) {
    // The latched copy keeps its old value until the next latching read.
    Counts[offset / 32] = 0;
  }
}

// ---- ADA8 ----

std::uint8_t TADA8Model::In(unsigned offset) { return offset == 0 ? result_ : 0xFF; }

void TADA8Model::Out(unsigned offset, std::uint8_t value) {
  switch (offset) {
    case 0:
      result_ = Raw[(Control >> 3) & 7];
      break;
    case 2:
      data_ = value;
      break;
    case 3:
      // Strobe and channel come from the old control value, so this must precede the assignment:
      // 0x42 followed by 0x02 sets Outputs[2].
      if ((Control & 0x40) && !(value & 0x40)) Outputs[Control & 7] = data_;
      Control = value;
      break;
    default:
      break;
  }
}

// ---- ADA16-2 ----

std::uint8_t TADA162Model::In(unsigned offset) {
  switch (offset) {
    case 0:
      return static_cast<std::uint8_t>(magnitude_ & 0xFF);
    case 1:
      return static_cast<std::uint8_t>(magnitude_ >> 8);
    default:
      if (busyLeft_ > 0) {
        --busyLeft_;
        // While busy only the done bit is held back; the range and sign bits already show.
        return static_cast<std::uint8_t>(status_ & ~0x01);
      }
      return status_;
  }
}

void TADA162Model::Out(unsigned offset, std::uint8_t value) {
  if (offset == 0) {
    const int resolution = value >> 4;
    const std::int32_t v = Value[value & 7];
    const std::uint32_t magnitude = static_cast<std::uint32_t>(v < 0 ? -v : v);
    // Resolution 4 allows 65535 >> 4 = 4095. A value of 5000 then gives status 0x07, and -5000
    // gives 0x03; the magnitude still reads 5000, as it is capped only at 16 bits.
    const std::uint32_t limit = resolution < 8 ? (65535u >> resolution) : 65535u;
    magnitude_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(magnitude, 65535));
    status_ = static_cast<std::uint8_t>(0x01 | (magnitude > limit ? 0x02 : 0) | (v >= 0 ? 0x04 : 0));
    busyLeft_ = BusyReads;
  } else if (offset == 1) {
    // The channel and high bits stay from the last write to +2: 0x3A there, then 0x5C here, sets
    // Outputs[3] to 0xA5C.
    Outputs[outChannel_] = static_cast<std::uint16_t>((outHigh_ << 8) | value);
  } else {
    outChannel_ = (value >> 4) & 7;
    outHigh_ = value & 0x0F;
  }
}
