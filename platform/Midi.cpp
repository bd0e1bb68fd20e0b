/*
 * Talks to the ALSA sequencer as one client with an input and an output port, and converts between
 * packed short messages and sequencer events. A device number is an index into the port list as it
 * stands at the call; opening a device yields a handle that stands for its address. SetReceiver
 * starts a thread that decodes incoming events and passes them on with their device number, and
 * ends it through a pipe. The handle maps are shared with that thread and guarded by a mutex.
 */
#include "platform/Midi.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

namespace midi {

// The length counts the status byte: 0x90 gives 3, 0xC0 gives 2, 0xF8 gives 1. 0 means that no
// short message starts with this byte, as with data bytes and the two SysEx bytes.
int MessageLength(std::uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xC0) return 3;
  if (status < 0xE0) return 2;
  if (status < 0xF0) return 3;
  switch (status) {
    case 0xF0:
    case 0xF7: return 0;
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
  }
}

bool ShortMessageOf(const std::uint8_t* bytes, std::size_t count, std::uint32_t& message) {
  if (count < 1 || count > 3) return false;
  const int length = MessageLength(bytes[0]);
  // The bytes must be exactly one whole message: 90 3C is refused, since 0x90 needs three bytes.
  if (length == 0 || static_cast<std::size_t>(length) != count) return false;
  for (std::size_t i = 1; i < count; ++i)
    if (bytes[i] >= 0x80) return false;
  message = Pack(bytes[0], count > 1 ? bytes[1] : 0, count > 2 ? bytes[2] : 0);
  return true;
}

// The status is the lowest byte and the data bytes follow above it: 0x403C90 gives 90 3C 40, and
// 0x05C0 gives C0 05.
std::vector<std::uint8_t> BytesOf(std::uint32_t message) {
  const auto status = static_cast<std::uint8_t>(message & 0xFF);
  std::vector<std::uint8_t> b{status, static_cast<std::uint8_t>((message >> 8) & 0x7F),
                              static_cast<std::uint8_t>((message >> 16) & 0x7F)};
  // At least the status byte stays, even where MessageLength gives 0, so the result is never
  // empty.
  b.resize(static_cast<std::size_t>(std::max(MessageLength(status), 1)));
  return b;
}

namespace {

// A parser pair of the sequencer library; messages carry their own status
// byte every time (no running status), as the receive ports expect.
class TEventCoder {
 public:
  explicit TEventCoder(std::size_t bufferSize) {
    // Without a parser the coder stays usable: each conversion just returns false.
    if (snd_midi_event_new(bufferSize, &coder_) < 0) coder_ = nullptr;
    if (coder_) snd_midi_event_no_status(coder_, 1);
  }
  ~TEventCoder() {
    if (coder_) snd_midi_event_free(coder_);
  }
  // A copy would free the same parser twice.
  TEventCoder(const TEventCoder&) = delete;
  TEventCoder& operator=(const TEventCoder&) = delete;

  bool Encode(std::uint32_t message, snd_seq_event_t& ev) {
    if (!coder_) return false;
    // Drops what an earlier, incomplete message may have left in the parser.
    snd_midi_event_reset_encode(coder_);
    snd_seq_ev_clear(&ev);
    const std::vector<std::uint8_t> b = BytesOf(message);
    const long used = snd_midi_event_encode(coder_, b.data(), static_cast<long>(b.size()), &ev);
    // Bytes can be consumed without completing an event; the type then remains NONE.
    return used > 0 && ev.type != SND_SEQ_EVENT_NONE;
  }
  // One byte of a stream: true when it completed an event.
  bool EncodeByte(std::uint8_t byte, snd_seq_event_t& ev) {
    // No reset here: the parser has to keep the partial message from one byte to the next.
    return coder_ && snd_midi_event_encode_byte(coder_, byte, &ev) == 1;
  }
  bool Decode(const snd_seq_event_t& ev, std::uint32_t& message) {
    if (!coder_ || ev.type == SND_SEQ_EVENT_SYSEX) return false;
    snd_midi_event_reset_decode(coder_);
    std::uint8_t bytes[8];
    const long n = snd_midi_event_decode(coder_, bytes, sizeof bytes, &ev);
    // A negative count is the library's error for an event that has no MIDI bytes.
    return n > 0 && ShortMessageOf(bytes, static_cast<std::size_t>(n), message);
  }

 private:
  snd_midi_event_t* coder_ = nullptr;
};

}  // namespace

bool ThroughSequencerEvent(std::uint32_t message, std::uint32_t& back) {
  TEventCoder coder(16);
  snd_seq_event_t ev;
  return coder.Encode(message, ev) && coder.Decode(ev, back);
}

// Running status in the stream is resolved: 90 3C 40 3E 40 gives two messages, both with status
// 90. SysEx is consumed without a result, and so is an incomplete message at the end.
std::vector<std::uint32_t> ShortMessagesOfStream(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> out;
  TEventCoder encoder(256);
  TEventCoder decoder(16);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  for (std::uint8_t b : bytes) {
    if (!encoder.EncodeByte(b, ev)) continue;
    std::uint32_t m = 0;
    if (decoder.Decode(ev, m)) out.push_back(m);
    snd_seq_ev_clear(&ev);
  }
  return out;
}

}  // namespace midi

namespace {

struct TSeqAddress {
  int Client = -1;
  int Port = -1;
};

class TAlsaMidi : public IMidiBackend {
 public:
  ~TAlsaMidi() override {
    // The reading thread uses seq_, so it has to end before the sequencer is closed.
    SetReceiver({});
    if (seq_) snd_seq_close(seq_);
  }

  std::vector<std::string> InputNames() override { return Names(List(true)); }
  std::vector<std::string> OutputNames() override { return Names(List(false)); }

  // Returns 0 on failure. Handles start at 1 and are counted together for inputs and outputs, so
  // no number stands for both.
  int OpenIn(int device) override {
    const std::vector<TPortEntry> list = List(true);
    if (!seq_ || device < 0 || device >= static_cast<int>(list.size())) return 0;
    const TSeqAddress a = list[static_cast<std::size_t>(device)].Address;
    if (snd_seq_connect_from(seq_, inPort_, a.Client, a.Port) < 0) return 0;
    std::lock_guard lock(mu_);
    const int handle = ++lastHandle_;
    inputs_[handle] = {a, device};
    return handle;
  }
  void CloseIn(int handle) override {
    TSeqAddress a;
    {
      std::lock_guard lock(mu_);
      auto it = inputs_.find(handle);
      if (it == inputs_.end()) return;
      a = it->second.Address;
      // Once the entry is gone, DeviceOf no longer finds the device through this handle, even if
      // events still arrive before the disconnection below.
      inputs_.erase(it);
    }
    snd_seq_disconnect_from(seq_, inPort_, a.Client, a.Port);
  }
  // Makes no subscription, unlike OpenIn: Send puts the destination into each event itself.
  int OpenOut(int device) override {
    const std::vector<TPortEntry> list = List(false);
    if (!seq_ || device < 0 || device >= static_cast<int>(list.size())) return 0;
    std::lock_guard lock(mu_);
    const int handle = ++lastHandle_;
    outputs_[handle] = list[static_cast<std::size_t>(device)].Address;
    return handle;
  }
  void CloseOut(int handle) override {
    std::lock_guard lock(mu_);
    outputs_.erase(handle);
  }
  // An unknown handle or a message that gives no event is dropped silently.
  void Send(int handle, std::uint32_t message) override {
    TSeqAddress a;
    {
      std::lock_guard lock(mu_);
      auto it = outputs_.find(handle);
      if (it == outputs_.end()) return;
      a = it->second;
    }
    snd_seq_event_t ev;
    if (!sendCoder_.Encode(message, ev)) return;
    snd_seq_ev_set_source(&ev, outPort_);
    snd_seq_ev_set_dest(&ev, a.Client, a.Port);
    // Delivered at once, past any queue; the direct output below also bypasses the library's
    // buffer, so nothing has to be drained.
    snd_seq_ev_set_direct(&ev);
    snd_seq_event_output_direct(seq_, &ev);
  }
  // The sequencer itself then carries events from one device to the other, without passing them
  // through this program.
  void Connect(int inHandle, int outHandle) override { Subscribe(inHandle, outHandle, true); }
  void Disconnect(int inHandle, int outHandle) override { Subscribe(inHandle, outHandle, false); }

  // The old thread is joined before receiver_ changes, because it calls receiver_ without a lock.
  // Must not be called from within the receiver: the thread would join itself.
  void SetReceiver(TMidiReceiver receiver) override {
    if (reader_.joinable()) {
      const char stop = 1;
      [[maybe_unused]] const ssize_t n = write(wake_[1], &stop, 1);
      reader_.join();
      close(wake_[0]);
      close(wake_[1]);
    }
    receiver_ = std::move(receiver);
    // An empty receiver stops here, before the sequencer is opened, and leaves no thread running.
    if (!receiver_ || !Open() || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    reader_ = std::thread([this] { Read(); });
  }

 private:
  struct TPortEntry {
    TSeqAddress Address;
    std::string Name;
  };
  struct TInput {
    TSeqAddress Address;
    // The index given to OpenIn, kept because the receiver is told this number even if the port
    // list has changed since.
    int Device = -1;
  };

  // Opens the client at the first need. A failure is remembered and not retried: the lists then
  // stay empty and opening a device returns 0.
  bool Open() {
    if (seq_) return true;
    if (failed_) return false;
    // Non-blocking, so that the inner loop of Read ends when no event is waiting.
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
      seq_ = nullptr;
      failed_ = true;
      return false;
    }
    snd_seq_set_client_name(seq_, "Korvix");
    // Capabilities are seen from the other clients: they write to the input port and read from the
    // output port.
    inPort_ = snd_seq_create_simple_port(seq_, "MIDI in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    outPort_ = snd_seq_create_simple_port(seq_, "MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return true;
  }

  // Inputs: ports others can read and subscribe to; outputs: write and subscribe.
  // The program's own client and the system client are no devices.
  std::vector<TPortEntry> List(bool inputs) {
    std::vector<TPortEntry> list;
    if (!Open()) return list;
    const unsigned need = inputs ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                 : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const int self = snd_seq_client_id(seq_);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries return the entry after the given one, so -1 starts before the first; the port is
    // set back likewise for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
      const int c = snd_seq_client_info_get_client(client);
      if (c == self || c == SND_SEQ_CLIENT_SYSTEM) continue;
      snd_seq_port_info_set_client(port, c);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(seq_, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        // All the needed bits must be set; a port that can be read but not subscribed to is left
        // out.
        if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
        list.push_back({{c, snd_seq_port_info_get_port(port)}, snd_seq_port_info_get_name(port)});
      }
    }
    return list;
  }

  static std::vector<std::string> Names(const std::vector<TPortEntry>& list) {
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.Name);
    return names;
  }

  void Subscribe(int inHandle, int outHandle, bool on) {
    TSeqAddress from, to;
    {
      std::lock_guard lock(mu_);
      auto in = inputs_.find(inHandle);
      auto out = outputs_.find(outHandle);
      if (in == inputs_.end() || out == outputs_.end()) return;
      from = in->second.Address;
      to = out->second;
    }
    snd_seq_port_subscribe_t* sub;
    snd_seq_port_subscribe_alloca(&sub);
    snd_seq_addr_t sender{static_cast<unsigned char>(from.Client), static_cast<unsigned char>(from.Port)};
    snd_seq_addr_t dest{static_cast<unsigned char>(to.Client), static_cast<unsigned char>(to.Port)};
    snd_seq_port_subscribe_set_sender(sub, &sender);
    snd_seq_port_subscribe_set_dest(sub, &dest);
    if (on) {
      snd_seq_subscribe_port(seq_, sub);
    } else {
      snd_seq_unsubscribe_port(seq_, sub);
    }
  }

  // Gives -1 for events from a source that is not open as an input; Read drops those.
  int DeviceOf(const snd_seq_addr_t& source) {
    std::lock_guard lock(mu_);
    for (const auto& [h, in] : inputs_)
      if (in.Address.Client == source.client && in.Address.Port == source.port) return in.Device;
    return -1;
  }

  void Read() {
    midi::TEventCoder decoder(16);
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    // Slot 0 is the pipe that ends the thread, the others belong to the sequencer.
    std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
    fds[0] = {wake_[0], POLLIN, 0};
    snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      // Checked before the events, so that a stop is not held up by a steady stream of them.
      if (fds[0].revents) return;
      snd_seq_event_t* ev = nullptr;
      while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
        std::uint32_t message = 0;
        // Announcements of the sequencer itself and SysEx give no short message.
        if (ev->type < SND_SEQ_EVENT_CLIENT_START && decoder.Decode(*ev, message)) {
          const int device = DeviceOf(ev->source);
          // Runs on this thread with mu_ released, so the receiver may call Send.
          if (device >= 0) receiver_(device, message);
        }
        ev = nullptr;
      }
    }
  }

  snd_seq_t* seq_ = nullptr;
  bool failed_ = false;
  int inPort_ = -1;
  int outPort_ = -1;
  // Guards lastHandle_, inputs_ and outputs_; it is released before events are sent or
  // subscriptions changed.
  std::mutex mu_;
  int lastHandle_ = 0;
  std::map<int, TInput> inputs_;
  std::map<int, TSeqAddress> outputs_;
  // Used by Send outside mu_; the reading thread has a decoder of its own.
  midi::TEventCoder sendCoder_{16};
  TMidiReceiver receiver_;
  std::thread reader_;
  // Read end, then write end; open only while reader_ runs or waits to be joined.
  int wake_[2] = {-1, -1};
};

// Not owned; null selects the ALSA backend.
IMidiBackend* gMidiBackend = nullptr;

}  // namespace

// Built at the first call, so a program that installs another backend beforehand need not create
// this one.
IMidiBackend& AlsaMidiBackend() {
  static TAlsaMidi backend;
  return backend;
}

IMidiBackend& MidiBackend() { return gMidiBackend ? *gMidiBackend : AlsaMidiBackend(); }

// Returns null if the ALSA backend was in use by default; passing the result back restores the
// earlier choice.
IMidiBackend* SetMidiBackend(IMidiBackend* backend) {
  IMidiBackend* old = gMidiBackend;
  gMidiBackend = backend;
  return old;
}
