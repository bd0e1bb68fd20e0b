// A Quilo device seen from its own side of the USB cable: it parses the
// framed bulk transfers, keeps the register map, the calibration storage, the
// acquisition input buffer and the output buffer, and runs on virtual time.
// Written from the device's protocol, independently of the library's models.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quilosim {

enum class Model { Mid, Pen, Core };

struct Access {
  bool write = false;
  uint32_t address = 0;
  bool increment = true;
  std::vector<uint8_t> data;  // written bytes, or the bytes answered to a read
};

class QuiloSim {
 public:
  explicit QuiloSim(Model model);

  Model GetModel() const { return model_; }
  int ProductId() const;

  // --- the USB side: one call per bulk transfer
  void ReceiveOut(const uint8_t* data, int length);
  // Bytes delivered, or -1 when no answer is waiting (the host times out).
  int SendIn(uint8_t* data, int length);

  // --- framing of the device's firmware (protocol version 2)
  int headerArea = 64;
  int alignment = 64;
  bool mute = false;        // takes every OUT transfer and never answers
  int protocolErrors = 0;   // transfers whose size or header did not fit

  // --- contents the tests set
  uint32_t versionRegister = 0x00010200;
  std::optional<std::string> serial;  // none: the length word reads 0xFFFF
  uint16_t temperatureWord = 0x0C80;
  uint32_t counter = 0;
  uint32_t calibrationAddress = 0x08001000;
  std::array<uint16_t, 5> timing = {5, 20, 40, 80, 160};  // minimum, then ranges 0..3
  std::array<uint16_t, 64> analogCodes{};                  // converter code per analog index
  std::array<uint8_t, 4> portInputs{};                     // levels of the input lines
  uint16_t triggerLevel = 0;
  int inputBufferSize = 4096;
  int outputBufferSize = 1024;
  int minimumPeriod = 1000;               // ns; shorter periods read back -2
  std::optional<int32_t> periodReadBack;  // forces what 0x50 reads back
  // Overrides the word sampled for a channel code in frame number n.
  std::function<uint16_t(uint8_t code, uint64_t frame)> sampler;

  // Calibration storage, in the device's layout.
  void SetOutputRecord(int output, uint16_t top, uint16_t mid, uint16_t bottom);
  void SetInputRecord(int analogIndex, int range, uint16_t hi, uint16_t mid, uint16_t lo);
  void SetReferenceCurrents(uint32_t first, uint32_t second);
  void SetPenRecord(int input, uint32_t zero, uint32_t gain);
  void Poke(uint32_t address, const std::vector<uint8_t>& bytes);

  // --- state the tests observe
  std::array<uint8_t, 4> portOutputEnable{};
  std::array<uint8_t, 4> portOutputs{};
  std::vector<uint8_t> inputMask;
  std::vector<uint8_t> outputMask;
  std::array<uint16_t, 4> dac{};
  uint32_t triggerCode = 0;
  int32_t period = -1;
  int32_t frameCount = 0;
  uint32_t mode = 0;
  bool led = false;
  bool counterRunning = false;
  std::map<int, int> rangeOf;       // analog index -> range index written to 0x28
  std::map<int, int> delayOf;       // analog index -> delay written to 0x5C
  std::vector<std::vector<uint8_t>> outputFramesTaken;  // frames applied or generated
  std::vector<Access> log;

  // Data of every write to the address, in order.
  std::vector<std::vector<uint8_t>> WritesTo(uint32_t address) const;
  // 4-byte writes to the address as values.
  std::vector<uint32_t> RegisterWrites(uint32_t address) const;
  int ReadsOf(uint32_t address) const;
  void ClearLog() { log.clear(); }

  // --- acquisition on virtual time
  void Advance(int64_t nanoseconds);
  void Trigger(int events = 1);  // trigger-line events in external mode
  bool Acquiring() const { return acquiring_; }
  uint64_t FramesAcquired() const { return framesAcquired_; }
  bool overflow = false;
  bool earlyTrigger = false;
  bool underrun = false;
  std::deque<uint8_t> inputFifo;
  std::deque<uint8_t> outputFifo;

 private:
  std::vector<uint8_t> Read(uint32_t address, int length, bool increment);
  void Write(uint32_t address, const std::vector<uint8_t>& data, bool increment);
  uint16_t Sample(uint8_t code) const;
  std::vector<uint8_t> SampleFrame() const;
  void PushFrame();
  void TakeOutputFrame();
  void ApplyOutputFrame(const std::vector<uint8_t>& frame);
  void Reset();
  uint8_t PortLevel(int port) const;
  int InputStart() const;

  Model model_;
  std::map<uint32_t, uint8_t> memory_;
  std::deque<uint8_t> pendingIn_;
  int64_t now_ = 0;
  int64_t nextFrame_ = 0;
  int32_t remaining_ = 0;
  bool acquiring_ = false;
  bool streaming_ = false;
  uint64_t framesAcquired_ = 0;
};

}  // namespace quilosim
