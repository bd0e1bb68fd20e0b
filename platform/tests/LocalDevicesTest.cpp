// The system backends of the local devices, each installed by its own test:
// the sequencer's event coding of every MIDI message (no device needed), the
// joystick backend reading js_event records from a pipe in a folder of the
// test, and where the machine offers them a HID device the test creates and a
// note between two sequencer ports of the test's own.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <linux/uhid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/Hid.h"
#include "platform/Joystick.h"
#include "platform/Midi.h"
#include "testsupport/platform/TempDir.h"

namespace {


// Polls until done() holds or the generous cap runs out.
template <class F>
bool PollUntil(F done) {
  // The steady clock keeps the limit independent of changes to the system time. The condition is
  // tested before the time, so a result that is already there succeeds at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(SequencerEvents, EveryShortMessageBothWays) {
  // The packed values are a status byte and two data bytes, with 0 where a message has fewer. The
  // note-on with velocity 0 is a case of its own: it means note off, yet must come back as 0x92
  // and not as a note-off status.
  const std::uint32_t messages[] = {
      midi::Pack(0x80, 60, 64), midi::Pack(0x91, 60, 100), midi::Pack(0x92, 61, 0), midi::Pack(0xA3, 62, 30),
      midi::Pack(0xB4, 7, 99),  midi::Pack(0xC5, 12, 0),   midi::Pack(0xD6, 33, 0), midi::Pack(0xEF, 0x00, 0x40),
      midi::Pack(0xF1, 0x25, 0), midi::Pack(0xF2, 0x01, 0x02), midi::Pack(0xF3, 9, 0), midi::Pack(0xF6, 0, 0),
      midi::Pack(0xF8, 0, 0),   midi::Pack(0xFA, 0, 0),    midi::Pack(0xFB, 0, 0),  midi::Pack(0xFC, 0, 0),
      midi::Pack(0xFE, 0, 0),   midi::Pack(0xFF, 0, 0),
  };
  for (std::uint32_t m : messages) {
    // Starts at 0 in each round, so a result left from the previous message cannot pass for this
    // one.
    std::uint32_t back = 0;
    ASSERT_TRUE(midi::ThroughSequencerEvent(m, back)) << std::hex << m;
    EXPECT_EQ(back, m) << std::hex << m;
  }
}

TEST(SequencerEvents, SysExOfAnyLengthGivesNoMessage) {
  // A note, a SysEx of 64 KiB, a short SysEx and another note. The two notes must come out
  // unharmed, which shows that the parser finds its place again after each F7, however much data
  // came before.
  std::vector<std::uint8_t> stream = {0x90, 60, 1};
  std::vector<std::uint8_t> sysex(64 * 1024, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  stream.insert(stream.end(), sysex.begin(), sysex.end());
  for (std::uint8_t b : {0xF0, 0x7E, 0xF7, 0x90, 61, 1}) stream.push_back(b);
  EXPECT_EQ(midi::ShortMessagesOfStream(stream),
            (std::vector<std::uint32_t>{midi::Pack(0x90, 60, 1), midi::Pack(0x90, 61, 1)}));
  // The length has to match the status byte exactly: C0 takes one data byte, so a third byte makes
  // it invalid, while 90 needs two. The first byte must be a status byte and data bytes must stay
  // below 0x80.
  const struct {
    std::vector<std::uint8_t> Bytes;
    bool Short;
  } cases[] = {{{0x90, 1, 2}, true}, {{0xF8}, true},      {{0xC0, 5}, true}, {{0xC0, 5, 0}, false},
               {{0x90, 1}, false},   {{0xF0, 1, 0xF7}, false}, {{0x40}, false}, {{0x90, 0x80, 1}, false}};
  for (const auto& c : cases) {
    std::uint32_t m = 0;
    EXPECT_EQ(midi::ShortMessageOf(c.Bytes.data(), c.Bytes.size(), m), c.Short) << c.Bytes.size();
  }
}

class LinuxJoystickBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // A named pipe takes the place of the device node, so a test can feed it events. The plain
    // files js3 and jsx serve the counting test: one has a number in its name, the other does not.
    ASSERT_EQ(mkfifo((dir_ / "js0").c_str(), 0600), 0);
    std::ofstream(dir_ / "js3");
    std::ofstream(dir_ / "jsx");
    backend_ = MakeLinuxJoystickBackend(dir_.Path());
    SetJoystickBackend(backend_.get());
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
  }
  std::unique_ptr<IJoystickDevice> OpenWithWriter() {
    std::unique_ptr<IJoystickDevice> d = ::JoystickBackend().Open(0);
    // The order matters: a non-blocking open of a pipe for writing fails as long as nobody has it
    // open for reading, so the device is opened first.
    writer_ = open((dir_ / "js0").c_str(), O_WRONLY | O_NONBLOCK);
    return d;
  }
  void Send(std::uint8_t type, std::uint8_t number, std::int16_t value) {
    // The leading 0 is the time stamp. The record is far smaller than the size up to which pipe
    // writes are atomic, so a reader does not meet half an event.
    js_event e{0, value, type, number};
    ASSERT_EQ(write(writer_, &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  TTempDir dir_;
  std::unique_ptr<IJoystickBackend> backend_;
  int writer_ = -1;
};

TEST_F(LinuxJoystickBackend, CountsTheHighestNodeAndOpensOnlyNodesThatExist) {
  // The count is the highest number plus one, not the number of nodes: js3 gives 4 although js1
  // and js2 are missing. A caller that walks the indexes has to expect null from Open, as for 1
  // here.
  EXPECT_EQ(::JoystickBackend().DeviceCount(), 4);
  EXPECT_EQ(::JoystickBackend().Open(1), nullptr);
  EXPECT_NE(::JoystickBackend().Open(0), nullptr);
}

TEST_F(LinuxJoystickBackend, AxesHatAndButtonsFromEvents) {
  std::unique_ptr<IJoystickDevice> d = OpenWithWriter();
  ASSERT_NE(d, nullptr);
  TJoystickState s;
  // A poll without waiting events still succeeds and reports the rest position.
  ASSERT_TRUE(d->Poll(s));
  EXPECT_EQ(s.X, TJoystickState::Centre);
  EXPECT_EQ(s.Pov, TJoystickState::PovCentred);
  // An event with the INIT flag, which the driver sends for the starting state, counts like any
  // other. Values from -32767 to 32767 are mapped to 0 to 65535, and the two hat axes become one
  // angle in hundredths of a degree: right and up give 4500.
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, -32767);
  Send(JS_EVENT_AXIS, 1, 32767);
  Send(JS_EVENT_AXIS, 3, 0);
  Send(JS_EVENT_AXIS, 6, 32767);   // hat right
  Send(JS_EVENT_AXIS, 7, -32767);  // and up
  Send(JS_EVENT_BUTTON, 0, 1);
  Send(JS_EVENT_BUTTON, 2, 1);
  Send(JS_EVENT_BUTTON, 40, 1);  // beyond the word: ignored
  ASSERT_TRUE(d->Poll(s));
  EXPECT_EQ(s.X, 0);
  EXPECT_EQ(s.Y, 65535);
  EXPECT_EQ(s.U, TJoystickState::Centre);
  EXPECT_EQ(s.Z, TJoystickState::Centre);
  EXPECT_EQ(s.Pov, 4500u);
  EXPECT_EQ(s.Buttons, 0b101u);
  // The state carries over between polls: button 2 gets no new event and stays pressed, so
  // releasing button 0 leaves 0b100.
  Send(JS_EVENT_AXIS, 6, 0);
  Send(JS_EVENT_AXIS, 7, 0);
  Send(JS_EVENT_BUTTON, 0, 0);
  ASSERT_TRUE(d->Poll(s));
  EXPECT_EQ(s.Pov, TJoystickState::PovCentred);
  EXPECT_EQ(s.Buttons, 0b100u);
}

TEST_F(LinuxJoystickBackend, FloodEndsThePollAtAThousandEvents) {
  std::unique_ptr<IJoystickDevice> d = OpenWithWriter();
  ASSERT_NE(d, nullptr);
  // The 1500 records of 8 bytes make 12000 bytes, which fit into the usual 64 KiB pipe buffer, so
  // the writes succeed before anything is read. The first poll takes 1000 events and leaves 500
  // for the second.
  for (int k = 0; k < 1500; ++k) Send(JS_EVENT_AXIS, 0, static_cast<std::int16_t>(k));
  TJoystickState s;
  ASSERT_TRUE(d->Poll(s));
  const std::uint16_t afterFirst = s.X;
  ASSERT_TRUE(d->Poll(s));
  const std::uint16_t afterSecond = s.X;
  // Event k carries the value k: the first poll ends with event 999, the second with 1499.
  EXPECT_LT(afterFirst, afterSecond);
  // Works out the axis scaling for value 999: 33766 steps above the minimum, stretched by
  // 65535/65534, give about 33766.5. The tolerance of 1 allows for either direction of rounding.
  EXPECT_NEAR(afterFirst, (999 + 32767) * 65535.0 / 65534, 1);
  EXPECT_NEAR(afterSecond, (1499 + 32767) * 65535.0 / 65534, 1);
}

// Two vendor-defined devices with 4-byte input reports: one numbers no
// reports, the other has report 1 (Report ID item 0x85 0x01).
const std::vector<std::uint8_t> kUnnumberedDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                                                         0x00, 0x75, 0x08, 0x95, 0x04, 0x09, 0x01, 0x81, 0x02, 0xC0};
const std::vector<std::uint8_t> kNumberedDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x15, 0x00,
                                                       0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x04, 0x09, 0x01, 0x81, 0x02,
                                                       0xC0};

TEST(HidReportLayout, DescriptorsAndTheReportNumberInFront) {
  EXPECT_FALSE(HidDescriptorNumbersReports(kUnnumberedDescriptor.data(), kUnnumberedDescriptor.size()));
  EXPECT_TRUE(HidDescriptorNumbersReports(kNumberedDescriptor.data(), kNumberedDescriptor.size()));
  // A long item whose data holds 0x85 is skipped whole; a cut item ends the walk.
  const std::uint8_t longItem[] = {0xFE, 0x02, 0x10, 0x85, 0x01, 0x09, 0x01};
  // The byte after 0xFE gives the data length, 2, and the next is the tag, so 85 01 is data and
  // the walk goes on at 09 01.
  EXPECT_FALSE(HidDescriptorNumbersReports(longItem, sizeof longItem));
  const std::uint8_t cut[] = {0x27, 0x85};
  // The prefix 0x27 announces four data bytes but one follows. The walk must stop there, neither
  // reading past the end nor taking 0x85 for an item.
  EXPECT_FALSE(HidDescriptorNumbersReports(cut, sizeof cut));
  // Callers find the report number in the first byte either way: a device without numbers gets a 0
  // put in front, which also uses up room, so a buffer of 3 holds 0 and two data bytes. An empty
  // report stays empty and gets no 0.
  const struct {
    bool Numbered;
    std::vector<std::uint8_t> Raw;
    int Size;
    std::vector<std::uint8_t> Out;
  } cases[] = {
      {false, {0xA, 0xB, 0xC}, 16, {0, 0xA, 0xB, 0xC}},
      {true, {1, 0xA, 0xB}, 16, {1, 0xA, 0xB}},
      {false, {0xA, 0xB, 0xC}, 3, {0, 0xA, 0xB}},  // cut to the buffer
      {false, {}, 16, {}},
  };
  for (const auto& c : cases) {
    std::uint8_t out[16] = {};
    const int n = HidReportLayout(c.Numbered, c.Raw.data(), static_cast<int>(c.Raw.size()), out, c.Size);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), c.Out) << c.Numbered << " " << c.Raw.size();
  }
}

// ---- HID: a device of the test's own through the kernel's user-space HID ----

class UhidDevice {
 public:
  static constexpr std::uint16_t Vendor = 0x1D50, Product = 0x6A4B;
  // The device exists as long as fd_ stays open. If the open or the create request fails, fd_ ends
  // up as -1 and Made reports false, so the test can skip instead of failing.
  explicit UhidDevice(const std::vector<std::uint8_t>& descriptor) {
    fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    std::strcpy(reinterpret_cast<char*>(ev.u.create2.name), "korvix-test");
    std::copy(descriptor.begin(), descriptor.end(), ev.u.create2.rd_data);
    ev.u.create2.rd_size = static_cast<std::uint16_t>(descriptor.size());
    ev.u.create2.bus = BUS_USB;
    ev.u.create2.vendor = Vendor;
    ev.u.create2.product = Product;
    if (write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~UhidDevice() {
    if (fd_ < 0) return;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    [[maybe_unused]] const ssize_t n = write(fd_, &ev, sizeof ev);
    close(fd_);
  }
  // A copy would close the same descriptor a second time, and by then the number might belong to
  // another file.
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;
  bool Made() const { return fd_ >= 0; }
  // Passes the bytes on as the device would send them, including the report number where the
  // descriptor has one.
  void Input(const std::vector<std::uint8_t>& bytes) {
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    ev.u.input2.size = static_cast<std::uint16_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), ev.u.input2.data);
    [[maybe_unused]] const ssize_t n = write(fd_, &ev, sizeof ev);
  }

 private:
  int fd_ = -1;
};

TEST(HidrawBackend, FindsOpensAndReadsDevicesOfItsOwnInOneLayout) {
  if (access("/dev/uhid", W_OK) != 0) GTEST_SKIP() << "/dev/uhid is not writable here: no HID device can be made";
  const struct {
    const std::vector<std::uint8_t>& Descriptor;
    std::vector<std::uint8_t> Sent;
    std::vector<std::uint8_t> Read;
  } cases[] = {
      {kUnnumberedDescriptor, {1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {kNumberedDescriptor, {1, 5, 6, 7, 8}, {1, 5, 6, 7, 8}},
  };
  SetHidBackend(&HidrawBackend());
  for (const auto& c : cases) {
    // Destroyed at the end of each round, before the next device with the same ids is created;
    // otherwise the search below could find two.
    UhidDevice device(c.Descriptor);
    if (!device.Made()) GTEST_SKIP() << "the kernel did not create the test's HID device";
    // Only the test's own ids: no other device of the machine is opened.
    std::vector<THidDeviceEntry> found;
    // The kernel sets up the node some time after the create request, so the search is repeated
    // until exactly one device shows.
    ASSERT_TRUE(PollUntil([&] {
      found = HidBackend().Enumerate(UhidDevice::Vendor, UhidDevice::Product);
      return found.size() == 1;
    }));
    EXPECT_EQ(found[0].VendorId, UhidDevice::Vendor);
    EXPECT_EQ(found[0].ProductId, UhidDevice::Product);
    if (!found[0].Opens) GTEST_SKIP() << found[0].Path << " does not open for this user";
    std::unique_ptr<IHidDevice> d = HidBackend().Open(found[0].Path);
    ASSERT_NE(d, nullptr);
    std::uint8_t buffer[16] = {};
    // With a timeout of 0 and nothing sent yet, Read returns 0 at once.
    EXPECT_EQ(d->Read(buffer, sizeof buffer, 0), 0);
    device.Input(c.Sent);
    int n = 0;
    // A negative result ends the wait as well as data does; the maximum below then turns it into
    // an empty range, and the comparison fails cleanly.
    ASSERT_TRUE(PollUntil([&] { return (n = d->Read(buffer, sizeof buffer, 100)) != 0; }));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + std::max(n, 0)), c.Read);
  }
}

// ---- MIDI: two ports of a sequencer client of the test's own ----

class TestSequencerClient {
 public:
  TestSequencerClient() {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
      seq_ = nullptr;
      return;
    }
    snd_seq_set_client_name(seq_, "korvix-test-peer");
    // The capabilities are seen from the other client: it may read from the source port and
    // subscribe to it, and may write to the sink port.
    source_ = snd_seq_create_simple_port(seq_, "korvix-test-source", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    sink_ = snd_seq_create_simple_port(seq_, "korvix-test-sink", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }
  ~TestSequencerClient() {
    if (seq_) snd_seq_close(seq_);
  }
  TestSequencerClient(const TestSequencerClient&) = delete;
  TestSequencerClient& operator=(const TestSequencerClient&) = delete;
  bool Made() const { return seq_ && source_ >= 0 && sink_ >= 0; }
  // A note from the source port to whoever subscribed to it.
  void SendNote(std::uint8_t note) {
    // Addressed to the subscribers and sent past the queue, so the note goes out at once and
    // reaches nobody before OpenIn has subscribed.
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, source_);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    snd_seq_ev_set_noteon(&ev, 0, note, 100);
    snd_seq_event_output_direct(seq_, &ev);
  }
  // The note of the first note-on that reached the sink port, or -1.
  int ReceivedNote() {
    snd_seq_event_t* ev = nullptr;
    // The client is non-blocking, so an empty input gives a negative result and ends the loop.
    // Other events are passed over. The library owns the event, so it is not freed here.
    while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
      if (ev->type == SND_SEQ_EVENT_NOTEON && ev->dest.port == sink_) return ev->data.note.note;
      ev = nullptr;
    }
    return -1;
  }

 private:
  snd_seq_t* seq_ = nullptr;
  int source_ = -1;
  int sink_ = -1;
};

// The position in the name list is the device number that OpenIn and OpenOut take.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

TEST(AlsaSequencer, NoteBetweenPortsOfTheTestsOwn) {
  if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/snd/seq here: the sequencer cannot be reached";
  TestSequencerClient peer;
  if (!peer.Made()) GTEST_SKIP() << "the sequencer refused a client";
  SetMidiBackend(&AlsaMidiBackend());
  IMidiBackend& backend = MidiBackend();
  // Only the peer's ports by name: never "Midi Through" or another client's port.
  const int in = IndexOf(backend.InputNames(), "korvix-test-source");
  const int out = IndexOf(backend.OutputNames(), "korvix-test-sink");
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // Guards received, which the callback fills while this thread polls it; the backend may call
  // from a thread of its own.
  std::mutex mu;
  std::vector<std::pair<int, std::uint32_t>> received;
  backend.SetReceiver([&](int device, std::uint32_t m) {
    std::lock_guard lock(mu);
    received.emplace_back(device, m);
  });
  // A handle is not the device number: 0 means that opening failed, whereas 0 is a valid device
  // number.
  const int inHandle = backend.OpenIn(in);
  const int outHandle = backend.OpenOut(out);
  ASSERT_NE(inHandle, 0);
  ASSERT_NE(outHandle, 0);
  backend.Send(outHandle, midi::Pack(0x90, 64, 100));
  int note = -1;
  EXPECT_TRUE(PollUntil([&] { return (note = peer.ReceivedNote()) >= 0; }));
  EXPECT_EQ(note, 64);
  peer.SendNote(65);
  EXPECT_TRUE(PollUntil([&] {
    std::lock_guard lock(mu);
    return !received.empty();
  }));
  // The callback refers to the local variables received and mu, so it has to be removed before
  // they go out of scope. The lock is taken after closing, since a close that waits for a running
  // callback would otherwise never finish.
  backend.SetReceiver({});
  backend.CloseIn(inHandle);
  backend.CloseOut(outHandle);
  std::lock_guard lock(mu);
  ASSERT_FALSE(received.empty());
  // The receiver is given the device number passed to OpenIn, not the handle it returned.
  EXPECT_EQ(received[0], (std::pair<int, std::uint32_t>{in, midi::Pack(0x90, 65, 100)}));
}

}  // namespace
