// MIDI through the system's sequencer: the input and output devices (the
// sequencer ports of other clients), opening and closing them, sending one
// short message, receiving on one reader thread, and routing an input to an
// output inside the sequencer. The program is one sequencer client. The ALSA
// backend is the program's default; tests install a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace midi {
// A short message: status byte in bits 0..7, first data byte in 8..15, second in 16..23.
constexpr std::uint32_t Pack(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  return status | (static_cast<std::uint32_t>(data1) << 8) | (static_cast<std::uint32_t>(data2) << 16);
}
// The bytes a message of this status carries, status included; 0 for SysEx
// (0xF0, 0xF7) and for bytes that are no status.
int MessageLength(std::uint8_t status);
// Only complete messages of 1 to 3 bytes that begin with a status byte other
// than SysEx pass; what else comes in (SysEx of any length, stray data) is dropped.
bool ShortMessageOf(const std::uint8_t* bytes, std::size_t count, std::uint32_t& message);
// The bytes of a short message, by its status.
std::vector<std::uint8_t> BytesOf(std::uint32_t message);

// The sequencer's own encoding both ways (no device needed): a short message
// into one sequencer event and back; nothing when the event does not come back
// as a short message.
bool ThroughSequencerEvent(std::uint32_t message, std::uint32_t& back);
// A byte stream as the sequencer would turn it into events, each event as the
// short message it gives; the events that give none (SysEx) are left out.
std::vector<std::uint32_t> ShortMessagesOfStream(const std::vector<std::uint8_t>& bytes);
}  // namespace midi

// A received message: the index of the input device it came from, and the message.
using TMidiReceiver = std::function<void(int device, std::uint32_t message)>;

class IMidiBackend {
 public:
  virtual ~IMidiBackend() = default;
  // The names of the devices; the index is the device number.
  virtual std::vector<std::string> InputNames() = 0;
  virtual std::vector<std::string> OutputNames() = 0;
  // A handle above 0, or 0 when the device does not open. Messages of an open
  // input go to the receiver.
  virtual int OpenIn(int device) = 0;
  virtual void CloseIn(int handle) = 0;
  virtual int OpenOut(int device) = 0;
  virtual void CloseOut(int handle) = 0;
  // Sends on an open output; nothing for handle 0.
  virtual void Send(int handle, std::uint32_t message) = 0;
  // Everything the input receives goes on to the output inside the system too.
  virtual void Connect(int inHandle, int outHandle) = 0;
  virtual void Disconnect(int inHandle, int outHandle) = 0;
  // Runs the receiver on the reader thread from now on. An empty receiver stops
  // that thread: when the call returns, the receiver runs no more.
  virtual void SetReceiver(TMidiReceiver receiver) = 0;
};

IMidiBackend& AlsaMidiBackend();
IMidiBackend& MidiBackend();
// nullptr: the ALSA backend. Returns the one it replaces.
IMidiBackend* SetMidiBackend(IMidiBackend* backend);
