/*
 * Acts as the device end of the bulk protocol. ReceiveOut decodes one framed transfer and hands it
 * to Read or Write, and the answers to reads queue up until SendIn drains them. Register writes
 * set masks, period, frame count and mode. Advance and Trigger then use these to move sampled
 * frames into the input FIFO and queued frames out of the output FIFO. Addresses that are not
 * decoded as registers fall through to a sparse byte map, which also holds the calibration data.
 * Masks, period and frame count must be in place before the mode write starts an acquisition.
 */
#include "deviceapi/sim/QuiloSim.h"

#include <algorithm>

namespace quilosim {

namespace {

constexpr uint32_t kPenRecords = 0x08004400u;
// Covers the output records, the input records and the two reference currents, which sit at
// offsets 688 and 692, so the last byte is 695.
constexpr int kCalibrationSize = 696;

uint32_t Long(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes past the fourth stay zero and a shorter length cuts off the high bytes: 0x00010200 with
// length 2 gives 00 02.
std::vector<uint8_t> LittleEndian(uint32_t value, int length) {
  std::vector<uint8_t> bytes(size_t(std::max(length, 0)), 0);
  for (int i = 0; i < length && i < 4; ++i) bytes[size_t(i)] = uint8_t(value >> (8 * i));
  return bytes;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint16_t word) {
  bytes[at] = uint8_t(word);
  bytes[at + 1] = uint8_t(word >> 8);
}

}  // namespace

// The erased area is laid at the calibrationAddress in force during construction. If that field is
// changed later, the new area reads as zeros until it is poked.
QuiloSim::QuiloSim(Model model) : model_(model) {
  analogCodes.fill(0x8000);
  // Fresh flash reads as erased.
  for (int i = 0; i < kCalibrationSize; ++i) memory_[calibrationAddress + uint32_t(i)] = 0xFF;
  // Six pen records of eight bytes each, a zero and a gain word per input.
  for (int i = 0; i < 48; ++i) memory_[kPenRecords + uint32_t(i)] = 0xFF;
}

int QuiloSim::ProductId() const {
  switch (model_) {
    case Model::Mid: return 0x3201;
    case Model::Pen: return 0x3202;
    case Model::Core: return 0x3204;
  }
  return 0;
}

// Input records follow the output records of 8 bytes each: 8 leaves room for one output, 16 for
// two.
int QuiloSim::InputStart() const { return model_ == Model::Core ? 8 : 16; }

void QuiloSim::Poke(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) memory_[address + uint32_t(i)] = bytes[i];
}

void QuiloSim::SetOutputRecord(int output, uint16_t top, uint16_t mid, uint16_t bottom) {
  std::vector<uint8_t> record(6);
  PutWord(record, 0, top);
  PutWord(record, 2, mid);
  PutWord(record, 4, bottom);
  Poke(calibrationAddress + uint32_t(8 * output), record);
}

// Each input takes 32 bytes, four ranges of 8 bytes with 6 of them used. On a Mid, input 2 in
// range 1 lands at 16 + 64 + 8 = 88.
void QuiloSim::SetInputRecord(int analogIndex, int range, uint16_t hi, uint16_t mid, uint16_t lo) {
  std::vector<uint8_t> record(6);
  PutWord(record, 0, hi);
  PutWord(record, 2, mid);
  PutWord(record, 4, lo);
  Poke(calibrationAddress + uint32_t(InputStart() + 32 * analogIndex + 8 * range), record);
}

void QuiloSim::SetReferenceCurrents(uint32_t first, uint32_t second) {
  Poke(calibrationAddress + 688, LittleEndian(first, 4));
  Poke(calibrationAddress + 692, LittleEndian(second, 4));
}

void QuiloSim::SetPenRecord(int input, uint32_t zero, uint32_t gain) {
  Poke(kPenRecords + uint32_t(8 * input), LittleEndian(zero, 4));
  Poke(kPenRecords + uint32_t(8 * input + 4), LittleEndian(gain, 4));
}

// ---------------------------------------------------------------------------
// Framing

void QuiloSim::ReceiveOut(const uint8_t* data, int length) {
  if (mute) return;
  if (length < 8 || length < headerArea) {
    ++protocolErrors;
    return;
  }
  const uint32_t word0 = Long(data);
  const uint32_t address = Long(data + 4);
  // The low 30 bits of the first word are the payload size; the top two bits carry the direction
  // and the address increment.
  const int size = int(word0 & 0x3FFFFFFFu);
  const bool write = (word0 & 0x80000000u) != 0;
  const bool increment = (word0 & 0x40000000u) != 0;
  // Rounds the payload up to whole alignment units: with 64, a size of 4 becomes 64, 100 becomes
  // 128 and 0 stays 0.
  const int padded = (size + alignment - 1) / alignment * alignment;
  for (int i = 8; i < headerArea; ++i)
    if (data[i] != 0) {
      // Stops at the first nonzero filler byte, so a bad header counts as one error however many
      // bytes are set.
      ++protocolErrors;
      break;
    }
  if (write) {
    if (length != headerArea + padded) ++protocolErrors;
    // Missing padding only counts as an error and the write still takes effect; a payload that is
    // itself cut short is dropped before it reaches the log.
    if (length < headerArea + size) return;
    std::vector<uint8_t> bytes(data + headerArea, data + headerArea + size);
    log.push_back({true, address, increment, bytes});
    Write(address, bytes, increment);
  } else {
    if (length != headerArea) ++protocolErrors;
    std::vector<uint8_t> bytes = Read(address, size, increment);
    // The log keeps the answer at its requested size, before padding is added for the host.
    log.push_back({false, address, increment, bytes});
    bytes.resize(size_t(padded), 0);
    pendingIn_.insert(pendingIn_.end(), bytes.begin(), bytes.end());
  }
}

// Answers form one byte stream without transfer boundaries, so what a short read leaves behind
// comes first in the next one.
int QuiloSim::SendIn(uint8_t* data, int length) {
  if (pendingIn_.empty()) return -1;
  const int n = std::min<int>(length, int(pendingIn_.size()));
  std::copy_n(pendingIn_.begin(), n, data);
  pendingIn_.erase(pendingIn_.begin(), pendingIn_.begin() + n);
  return n;
}

// ---------------------------------------------------------------------------
// Register map

uint8_t QuiloSim::PortLevel(int port) const {
  const uint8_t enable = portOutputEnable[size_t(port)];
  return uint8_t((portInputs[size_t(port)] & ~enable) | (portOutputs[size_t(port)] & enable));
}

std::vector<uint8_t> QuiloSim::Read(uint32_t address, int length, bool increment) {
  switch (address) {
    // Reading consumes the FIFO. A request for more than it holds is filled up with zeros, so the
    // host has to take the byte count from 0x08 first.
    case 0x00: {
      std::vector<uint8_t> bytes(size_t(length), 0);
      const size_t n = std::min(bytes.size(), inputFifo.size());
      std::copy_n(inputFifo.begin(), n, bytes.begin());
      inputFifo.erase(inputFifo.begin(), inputFifo.begin() + long(n));
      return bytes;
    }
    case 0x08: {
      uint32_t state = uint32_t(inputFifo.size());
      if (earlyTrigger) state |= 0x40000000u;
      // Overflow replaces the whole word, byte count included, while an early trigger is only
      // OR-ed into it.
      if (overflow) state = 0x80000000u;
      return LittleEndian(state, length);
    }
    case 0x09: return LittleEndian(uint32_t(inputBufferSize), length);
    case 0x0C:
      return LittleEndian(underrun ? 0xFFFFFFFFu : uint32_t(outputBufferSize - int(outputFifo.size())),
                          length);
    case 0x14: case 0x15: case 0x16: case 0x17: return LittleEndian(PortLevel(int(address - 0x14)), length);
    // Samples the channels at once, leaving the FIFO and the frame number untouched.
    case 0x20: {
      std::vector<uint8_t> frame = SampleFrame();
      frame.resize(size_t(length), 0);
      return frame;
    }
    case 0x2C: {
      std::vector<uint8_t> bytes(10);
      for (size_t i = 0; i < timing.size(); ++i) PutWord(bytes, 2 * i, timing[i]);
      bytes.resize(size_t(length), 0);
      return bytes;
    }
    case 0x50: {
      // The written period is kept as it is; only the value read back turns into -2. With a
      // minimum of 1000, 500 reads back -2, while -1 passes unchanged.
      int32_t used = period;
      if (period != -1 && period < minimumPeriod) used = -2;
      if (periodReadBack) used = *periodReadBack;
      return LittleEndian(uint32_t(used), length);
    }
    case 0x70: return LittleEndian(temperatureWord, length);
    case 0xC0: return LittleEndian(counter, length);
    case 0xF0000004u: return LittleEndian(versionRegister, length);
    case 0xF0000030u: return LittleEndian(calibrationAddress, length);
    case 0xF0000008u: {
      std::vector<uint8_t> bytes(2, 0xFF);
      if (serial) {
        bytes = LittleEndian(uint32_t(serial->size()), 2);
        bytes.insert(bytes.end(), serial->begin(), serial->end());
      }
      bytes.resize(size_t(length), 0);
      return bytes;
    }
    default: break;
  }
  std::vector<uint8_t> bytes(size_t(length), 0);
  for (int i = 0; i < length; ++i) {
    // Without increment every byte comes from the same address. Bytes never stored read as 0.
    auto it = memory_.find(address + (increment ? uint32_t(i) : 0));
    bytes[size_t(i)] = it == memory_.end() ? 0 : it->second;
  }
  return bytes;
}

void QuiloSim::Write(uint32_t address, const std::vector<uint8_t>& data, bool increment) {
  // A payload too short for its register decodes as 0, so a 2-byte write to 0x58 would stop an
  // acquisition.
  const uint32_t value = data.size() >= 4 ? Long(data.data()) : 0;
  const uint16_t word = data.size() >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
  switch (address) {
    case 0x04:
      // Bytes beyond the buffer size are dropped. The write also arms output streaming, which a
      // write to 0x58 disarms, so frames are taken only once output data follows the mode write.
      for (uint8_t b : data)
        if (int(outputFifo.size()) < outputBufferSize) outputFifo.push_back(b);
      streaming_ = true;
      return;
    case 0x10: case 0x11: case 0x12: case 0x13:
      if (!data.empty()) portOutputEnable[address - 0x10] = data[0];
      return;
    case 0x14: case 0x15: case 0x16: case 0x17:
      if (!data.empty()) portOutputs[address - 0x14] = data[0];
      return;
    case 0x18: inputMask = data; return;
    case 0x1C: outputMask = data; return;
    case 0x24: ApplyOutputFrame(data); return;
    case 0x28:
      if (data.size() >= 2) rangeOf[data[0]] = data[1];
      return;
    case 0x40: case 0x44: case 0x48: dac[(address - 0x40) / 4] = word; return;
    case 0x4C: triggerCode = value; return;
    case 0x50: period = int32_t(value); return;
    case 0x54: frameCount = int32_t(value); return;
    case 0x58:
      mode = value;
      acquiring_ = value == 1 || value == 2;
      streaming_ = false;
      if (acquiring_) {
        // The first frame is due one period after the start, not at once. Period and frame count
        // are latched here, which is why they have to be written earlier.
        nextFrame_ = now_ + std::max(period, 1);
        remaining_ = frameCount;
      }
      return;
    case 0x5C:
      if (data.size() >= 3) delayOf[data[0]] = data[1] | data[2] << 8;
      return;
    case 0xC4:
      // 0xFF clears the count and leaves the running flag alone; of the other values only 1 sets
      // it.
      if (value == 0xFF) counter = 0;
      else counterRunning = value == 1;
      return;
    case 0xC8: led = (value & 1) != 0; return;
    case 0xF0000020u:
      if (value == 0xFFFFFFFFu) Reset();
      return;
    default: break;
  }
  for (size_t i = 0; i < data.size(); ++i) memory_[address + (increment ? uint32_t(i) : 0)] = data[i];
}

// Settings such as period, frame count, port latches and stored memory survive, as do the log and
// answers still waiting for the host.
void QuiloSim::Reset() {
  acquiring_ = false;
  streaming_ = false;
  mode = 0;
  inputFifo.clear();
  outputFifo.clear();
  overflow = earlyTrigger = underrun = false;
  inputMask.clear();
  outputMask.clear();
}

std::vector<std::vector<uint8_t>> QuiloSim::WritesTo(uint32_t address) const {
  std::vector<std::vector<uint8_t>> writes;
  for (const Access& a : log)
    if (a.write && a.address == address) writes.push_back(a.data);
  return writes;
}

std::vector<uint32_t> QuiloSim::RegisterWrites(uint32_t address) const {
  std::vector<uint32_t> values;
  for (const Access& a : log)
    if (a.write && a.address == address && a.data.size() == 4) values.push_back(Long(a.data.data()));
  return values;
}

int QuiloSim::ReadsOf(uint32_t address) const {
  return int(std::count_if(log.begin(), log.end(),
                           [&](const Access& a) { return !a.write && a.address == address; }));
}

// ---------------------------------------------------------------------------
// Frames and acquisition

uint16_t QuiloSim::Sample(uint8_t code) const {
  // A sampler overrides every channel code, not just the analog ones.
  if (sampler) return sampler(code, framesAcquired_);
  if (code < 0x40) return analogCodes[code];
  if (code >= 0x80 && code < 0x84) return PortLevel(code - 0x80);
  // The 32-bit counter takes two channels, high word first: 0x00012345 gives 0x0001 and 0x2345.
  if (code == 0xC0) return uint16_t(counter >> 16);
  if (code == 0xC1) return uint16_t(counter);
  if (code == 0xE0) return triggerLevel;
  return 0;
}

std::vector<uint8_t> QuiloSim::SampleFrame() const {
  std::vector<uint8_t> frame(2 * inputMask.size());
  for (size_t i = 0; i < inputMask.size(); ++i) PutWord(frame, 2 * i, Sample(inputMask[i]));
  return frame;
}

void QuiloSim::PushFrame() {
  const std::vector<uint8_t> frame = SampleFrame();
  // A frame goes in whole or not at all, so the FIFO never holds part of one. With 4096 bytes and
  // three channels, 682 frames fit and the next sets overflow.
  if (int(inputFifo.size() + frame.size()) > inputBufferSize) {
    overflow = true;
  } else {
    inputFifo.insert(inputFifo.end(), frame.begin(), frame.end());
  }
  // A dropped frame still advances the frame number and uses up the frame count. A count of 0 runs
  // without limit.
  ++framesAcquired_;
  if (frameCount > 0 && --remaining_ <= 0) acquiring_ = false;
}

void QuiloSim::ApplyOutputFrame(const std::vector<uint8_t>& frame) {
  // Words are matched to the mask by position; surplus words or channels are ignored. Used for
  // direct writes to 0x24 as well as for streamed frames.
  for (size_t i = 0; i < outputMask.size() && 2 * i + 1 < frame.size(); ++i) {
    const uint16_t w = uint16_t(frame[2 * i] | frame[2 * i + 1] << 8);
    const uint8_t code = outputMask[i];
    if (code >= 0x80 && code < 0x84) portOutputs[code - 0x80] = uint8_t(w);
    else if (code < 4) dac[code] = w;
  }
  outputFramesTaken.push_back(frame);
}

void QuiloSim::TakeOutputFrame() {
  const size_t bytes = 2 * outputMask.size();
  if (!streaming_ || bytes == 0) return;
  // A partial frame stays in the FIFO while underrun is raised; the flag holds until a reset.
  if (outputFifo.size() < bytes) {
    underrun = true;
    return;
  }
  std::vector<uint8_t> frame(outputFifo.begin(), outputFifo.begin() + long(bytes));
  outputFifo.erase(outputFifo.begin(), outputFifo.begin() + long(bytes));
  ApplyOutputFrame(frame);
}

void QuiloSim::Advance(int64_t nanoseconds) {
  now_ += nanoseconds;
  // Catches up on every frame that fell due: period 1000 started at time 0 and advanced by 3500
  // yields frames at 1000, 2000 and 3000. PushFrame may end the acquisition in between, so the
  // flag is tested on each pass.
  while (acquiring_ && mode == 1 && period > 0 && nextFrame_ <= now_) {
    PushFrame();
    TakeOutputFrame();
    nextFrame_ += period;
  }
}

void QuiloSim::Trigger(int events) {
  // Accepts events in mode 2, and in mode 1 when the period is -1, where Advance generates
  // nothing.
  for (int i = 0; i < events && acquiring_ && (mode == 2 || period == -1); ++i) {
    PushFrame();
    TakeOutputFrame();
  }
}

}  // namespace quilosim
