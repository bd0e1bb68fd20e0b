// The printer-port devices: the relay card through the system's printer device
// (a FIFO stands in for it), and the three register cards against a model of
// the port's data, status and control registers, access by access.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PortCardsFixtures.h"
#include "hardware/modules/IO_PrinterPort.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/PrinterDevice.h"

namespace portcards_test {
namespace {

using TLines = std::vector<std::string>;

// Every byte asked for, opened or not.
class TRecordingPrinter : public IPrinterDevice {
 public:
  std::vector<std::pair<int, int>> Writes;
  // The answer is false for every byte, so the tests count what the driver asked for and not what
  // a device took.
  bool WriteByte(int lpt, std::uint8_t b) override {
    Writes.emplace_back(lpt, b);
    return false;
  }
};

// Installs a printer device for one block and puts the former one back at its end. It owns
// neither, so the device has to be declared before the scope and outlive it.
class TPrinterScope {
 public:
  explicit TPrinterScope(IPrinterDevice& d) : old_(SetPrinterDevice(&d)) {}
  ~TPrinterScope() { SetPrinterDevice(old_); }

 private:
  IPrinterDevice* old_;
};

// Maps a printer number to a path through the ini file; an empty path deletes the key and so ends
// the mapping.
void MapLpt(int n, const std::string& path) {
  std::filesystem::create_directories(files::ProgramDir() / "Settings");
  TIniFile ini(files::ProgramFile("Settings\\ComPorts.ini"));
  if (path.empty()) ini.DeleteKey("Ports", "LPT" + std::to_string(n));
  else ini.WriteString("Ports", "LPT" + std::to_string(n), path);
  ini.UpdateFile();
}

class PrinterPort : public PortCardTest {
 protected:
  // The ini file outlives a test, so a mapping left behind would send a later test's bytes to a
  // stale path.
  void TearDown() override {
    for (int n = 1; n <= 3; ++n) MapLpt(n, {});
    PortCardTest::TearDown();
  }
  // Clears all pins first, so exactly the listed ones are high. Indexes count from 0 and match the
  // bits: {0, 2} becomes 05.
  static void High(TIOPort& port, std::initializer_list<int> pins) {
    for (auto& p : port.Pins) p->SetValue(0);
    for (int i : pins) port.Pins[static_cast<std::size_t>(i)]->SetValue(5.0L);
  }
};

// ---- relay card ----

TEST_F(PrinterPort, RelayCardWritesOneByteToTheMappedDeviceOnlyWhenItsPinsChange) {
  const std::filesystem::path dir = files::ProgramDir() / "lpt";
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "lp1").string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  MapLpt(2, fifo);
  // The reading end must be open before the driver writes, because a non-blocking open for writing
  // fails on a FIFO without a reader. O_NONBLOCK lets this open return although no writer exists
  // yet.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TPrinterScope device(FilePrinterDevice());

  TRelaiskarte d;
  d.BaseAddress = 2;
  d.UpdatePorts();
  d.SimStart();
  High(*d.Ports[0], {0, 2});
  d.MachEsJetzt();
  std::uint8_t got[4];
  ASSERT_EQ(read(reader, got, sizeof got), 1);
  EXPECT_EQ(got[0], 0x05);
  d.MachEsJetzt();
  // read gives 0 when no writer has the FIFO open and -1 when one has but sent nothing; either
  // means no byte came.
  EXPECT_LE(read(reader, got, sizeof got), 0) << "the same pins write nothing";
  close(reader);

  // No reader left: the open fails at once and the byte counts as written.
  High(*d.Ports[0], {1});
  d.MachEsJetzt();
  EXPECT_EQ(static_cast<TRelaiskarteOutPort&>(*d.Ports[0]).LastByte, 0x02);

  // A plain file behind the name is never written.
  const std::string plain = (dir / "plain").string();
  std::ofstream(plain).close();
  MapLpt(2, plain);
  High(*d.Ports[0], {7});
  d.MachEsJetzt();
  EXPECT_EQ(std::filesystem::file_size(plain), 0u);
  d.SimStop();
}

TEST_F(PrinterPort, ADeviceThatTakesNothingIsGivenUpAndCountsAsWritten) {
  const std::filesystem::path dir = files::ProgramDir() / "lpt";
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "full").string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  MapLpt(1, fifo);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A printer that is busy: the FIFO is full and nobody reads it.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  std::size_t queued = 0;
  const std::vector<std::uint8_t> block(4096, 0xAA);
  // A non-blocking write of a block this small is taken whole or not at all, so up to a block of
  // room may remain. The single bytes of the next loop fill that rest, leaving no place for the
  // driver's byte.
  for (ssize_t n; (n = write(filler, block.data(), block.size())) > 0;) queued += static_cast<std::size_t>(n);
  for (std::uint8_t one = 0xAA; write(filler, &one, 1) == 1;) ++queued;
  // The queued bytes survive this close because the reader still holds the FIFO open.
  close(filler);
  TPrinterScope device(FilePrinterDevice());

  TRelaiskarte d;
  d.BaseAddress = 1;
  d.UpdatePorts();
  d.SimStart();
  High(*d.Ports[0], {3});
  d.MachEsJetzt();
  EXPECT_EQ(static_cast<TRelaiskarteOutPort&>(*d.Ports[0]).LastByte, 0x08);
  // The 16 spare bytes leave room for a byte too many, which would otherwise go unseen.
  std::vector<std::uint8_t> got(queued + 16);
  std::size_t read_ = 0;
  for (ssize_t n; (n = read(reader, got.data() + read_, got.size() - read_)) > 0;) read_ += static_cast<std::size_t>(n);
  EXPECT_EQ(read_, queued) << "the byte the device did not take is not sent later";
  close(reader);
  d.SimStop();
}

// Number 0 gets an info line that says none, number 4 gets no line, and neither writes. Valid
// numbers count from 1 while the device names count from 0, so LPT 3 is /dev/lp2.
TEST_F(PrinterPort, RelayCardNumbersNameTheirDeviceOrNone) {
  struct TCase {
    std::uint16_t Number;
    const char* Info;  // nullptr: no line
    bool Writes;
  } cases[] = {{0, "LPT-Relaiskarte: keine", false},
               {1, "LPT-Relaiskarte: LPT 1", true},
               {3, "LPT-Relaiskarte: LPT 3", true},
               {4, nullptr, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TRecordingPrinter printer;
    TPrinterScope scope(printer);
    TRelaiskarte d;
    d.BaseAddress = c.Number;
    d.UpdatePorts();
    d.BuildInfo();
    if (c.Info) {
      ASSERT_EQ(d.InfoLines.Count(), 1);
      EXPECT_EQ(d.InfoLines[0], c.Info);
    } else {
      EXPECT_EQ(d.InfoLines.Count(), 0);
    }
    d.SimStart();
    High(*d.Ports[0], {7});
    d.MachEsJetzt();
    EXPECT_EQ(printer.Writes.size(), c.Writes ? 1u : 0u);
    if (c.Writes) {
      EXPECT_EQ(printer.Writes[0], (std::pair<int, int>(c.Number, 0x80)));
    }
    d.SimStop();
  }
  EXPECT_EQ(LptDevicePath(1), "/dev/lp0");
  EXPECT_EQ(LptDevicePath(3), "/dev/lp2");
  EXPECT_EQ(LptDevicePath(4), "");
}

TEST_F(PrinterPort, RelayCardResetForgetsTheLastByteAndKeepsTheRunState) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "stopped");
    TRecordingPrinter printer;
    TPrinterScope scope(printer);
    TRelaiskarte d;
    d.BaseAddress = 1;
    d.UpdatePorts();
    d.SimStart();
    High(*d.Ports[0], {0});
    d.MachEsJetzt();
    if (!running) d.SimStop();
    d.Reset();
    auto& port = static_cast<TRelaiskarteOutPort&>(*d.Ports[0]);
    EXPECT_EQ(d.Running, running);
    // -1 lies outside the byte range, so the next step finds a difference and writes even when all
    // pins are low and the byte is 00.
    EXPECT_EQ(port.LastByte, -1);
    EXPECT_EQ(port.Pins[0]->GetValue(), 0.0L);
    if (!running) d.SimStart();
    d.MachEsJetzt();
    ASSERT_EQ(printer.Writes.size(), 2u) << "the reset makes the next step write";
    EXPECT_EQ(printer.Writes[1].second, 0x00);
    d.SimStop();
  }
}

TEST_F(PrinterPort, RelayCardKeepsItsNumberUnderTheKeyLpt) {
  std::filesystem::create_directories(files::ProgramDir() / "Settings");
  TIniFile ini(files::ProgramFile("Settings\\relay-test.ini"));
  TRelaiskarte d;
  d.BaseAddress = 3;
  d.WriteSettings(ini, "Karte");
  EXPECT_EQ(ini.ReadString("Karte", "LPT", ""), "3");
  EXPECT_EQ(ini.ReadString("Karte", "Name", ""), "LPT-Relaiskarte");
  const std::pair<const char*, std::uint16_t> stored[] = {{"2", 2}, {"", 0}, {"-4", 0}, {"x", 0}};
  for (const auto& [text, number] : stored) {
    SCOPED_TRACE(text);
    ini.WriteString("Karte", "LPT", text);
    TRelaiskarte e;
    // A number other than the expected ones shows that unusable text really sets 0 and does not
    // just leave the old value.
    e.BaseAddress = 9;
    e.ReadSettings(ini, "Karte");
    EXPECT_EQ(e.BaseAddress, number);
    EXPECT_EQ(e.Ports[0]->BaseAddress, number);
  }
}

// ---- analyser ----

TEST_F(PrinterPort, AnalyserLatchesBothOutputBytesThenClearsTheDataLines) {
  Space.Add<TPrinterPortModel>(0x378);
  auto d = Started<TELVAnalyser>(0x378);
  // Toggle 1 makes this the outputs' turn. Pins 0 and 8 are each the lowest bit of their byte, so
  // both data writes carry 01; the control values 00 and 05 tell the two latch pulses apart.
  d->Toggle = 1;
  High(*d->Ports[0], {0, 8});
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }),
            (TLines{"w 378 01", "w 37A 00", "w 37A 06", "w 378 01", "w 37A 05", "w 37A 06", "w 378 00"}));
  EXPECT_EQ(d->Toggle, 0);
  d->SimStop();
}

TEST_F(PrinterPort, AnalyserSamplesTwelveInputsBySelectCode) {
  // Inputs 0 to 7 have codes 80 plus the number; 8 to 11 start at 08 and go up by 10 hex, so input
  // 11 is 38.
  const std::uint8_t codes[12] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x08, 0x18, 0x28, 0x38};
  for (int n = 0; n < 12; ++n) EXPECT_EQ(TELVAnalyser::SelectCode(n), codes[n]) << n;

  struct TCase {
    int Active;  // select code answered with bit 6 low
    int Input;   // the pin that goes high (1..12)
  } cases[] = {{0x38, 12}, {0x80, 1}, {0x87, 8}, {0x08, 9}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input);
    Space.Reset();
    Space.Add<TPrinterPortModel>(0x378).ActiveSelect = c.Active;
    auto d = Started<TELVAnalyser>(0x378);
    const TLines traffic = Traffic([&] { d->MachEsJetzt(); });
    // Twelve inputs take five accesses each, 60 in all. Sampling runs downwards from code 38, so
    // the last group starts at index 11 * 5 = 55 with code 80, the first input.
    ASSERT_EQ(traffic.size(), 12u * 5);
    EXPECT_EQ(TLines(traffic.begin(), traffic.begin() + 5),
              (TLines{"w 378 38", "w 37A 00", "w 37A 06", "r 379", "w 378 00"}));
    EXPECT_EQ(traffic[55], "w 378 80");
    std::vector<Extended> want(12, 0.0L);
    want[static_cast<std::size_t>(c.Input - 1)] = 5.0L;
    EXPECT_EQ(PinValues(*d->Ports[1]), want);
    d->SimStop();
  }
}

TEST_F(PrinterPort, AnalyserAlternatesInputsFirstKeepsItsTurnAcrossRunsAndParksAtStop) {
  Space.Add<TPrinterPortModel>(0x378);
  auto d = Started<TELVAnalyser>(0x378);
  // front() needs at least one access, so this helper suits only a driver at a usable address.
  auto firstWrite = [&] { return Traffic([&] { d->MachEsJetzt(); }).front(); };
  EXPECT_EQ(firstWrite(), "w 378 38") << "inputs first";
  EXPECT_EQ(firstWrite(), "w 378 00") << "then the outputs";
  EXPECT_EQ(firstWrite(), "w 378 38");
  // The three steps so far were inputs, outputs, inputs. The next turn therefore belongs to the
  // outputs, and the run after the restart must begin with them.
  EXPECT_EQ(Traffic([&] { d->SimStop(); }), TLines{"w 37A 04"});
  EXPECT_TRUE(Traffic([&] { d->SimStop(); }).empty()) << "a stopped driver stops once";
  d->SimStart();
  EXPECT_EQ(firstWrite(), "w 378 00") << "the turn is kept across runs";
  d->SimStop();

  // Below the card addresses nothing is touched, stop included.
  auto idle = Started<TELVAnalyser>(0x00FF - 1);
  EXPECT_TRUE(Traffic([&] {
                idle->MachEsJetzt();
                idle->MachEsJetzt();
                idle->SimStop();
              }).empty());
}

// ---- CSI 7001 ----

TEST_F(PrinterPort, Csi7001LoadsAndClocksItsShiftRegisterByReadModifyWrite) {
  TPrinterPortModel& port = Space.Add<TPrinterPortModel>(0x378);
  port.Control = 0xC4;
  // A low bit 6 reads as a high input, so the single 00 at the head of the queue sets one pin, and
  // the 40s leave the others at 0.
  port.StatusQueue = {0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  auto d = Started<TCSI7001>(0x378);
  High(*d->Ports[0], {1, 7});
  const TLines traffic = Traffic([&] { d->MachEsJetzt(); });
  // 82 is pins 1 and 7. The load pulse sets bit 1 in the control value, C4 to C6, and the next
  // write leaves 04. Each of the eight rounds then reads the status first and pulses bit 0 as the
  // clock, 05 and back to 04; clocking before the read would lose the first bit.
  TLines want{"w 378 82", "r 37A", "w 37A C6", "r 37A", "w 37A 04"};
  for (int k = 0; k < 8; ++k) want.insert(want.end(), {"r 379", "r 37A", "w 37A 05", "r 37A", "w 37A 04"});
  EXPECT_EQ(traffic, want);
  std::vector<Extended> in(8, 0.0L);
  in[7] = 5.0L;
  EXPECT_EQ(PinValues(*d->Ports[1]), in) << "the first bit read is IN8";
  d->SimStop();
}

TEST_F(PrinterPort, Csi7001DropsTheStrobePinOfOlderRecords) {
  TCSI7001 old;
  // The extra pin goes behind the eight relay pins, so dropping it must leave R8 as the last.
  old.Ports[0]->AddPin("Strobe", "STR", 0, 5.0L, false);
  ASSERT_EQ(old.Ports[0]->Pins.size(), 9u);
  const TBytes record = RecordOf(old);
  auto d = ReadBack<TCSI7001>(record);
  ASSERT_EQ(d->Ports[0]->Pins.size(), 8u);
  EXPECT_EQ(d->Ports[0]->Pins[7]->ShortName, "R8");
  EXPECT_EQ(d->Ports[1]->Pins.size(), 8u);
}

// ---- relay card with watchdog ----

TEST_F(PrinterPort, WatchdogCardReadsItsStatusLines) {
  // A8 and 28 differ only in bit 7, and the third input changes from 0 to 5: that line is seen
  // inverted. 38 adds bit 4 to 28 and raises the second input. Even status 00 therefore gives one
  // high pin.
  struct TCase {
    std::uint8_t Status;
    std::vector<Extended> Inputs;
  } cases[] = {{0xA8, {5, 0, 0, 5}}, {0x28, {5, 0, 5, 5}}, {0x00, {0, 0, 5, 0}}, {0x38, {5, 5, 5, 5}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    Space.Reset();
    Space.Add<TPrinterPortModel>(0x278).Status = c.Status;
    auto d = Started<TWatchdogRel>(0x278);
    EXPECT_EQ(Traffic([&] { d->Ports[1]->MachEsJetzt(); }), TLines{"r 279"});
    EXPECT_EQ(PinValues(*d->Ports[1]), c.Inputs);
    d->SimStop();
  }
}

// The interval runs from the beginning of a refresh, not from its end. After the start, 5 ms are
// too short and 5 + 1 = 6 ms are enough. The strobe itself then takes 2 ms, so advancing by 4 ms
// is again 6 ms, and the step right after that refresh finds only its 2 ms gone.
TEST_F(PrinterPort, WatchdogCardRefreshesWithAStrobeAtMostEverySixMilliseconds) {
  Space.Add<TPrinterPortModel>(0x278);
  auto d = Started<TWatchdogRel>(0x278);
  TIOPort& relays = *d->Ports[0];
  High(relays, {0, 7});
  const TLines refresh{"w 278 81", "w 27A 01", "w 27A 00"};
  EXPECT_TRUE(Traffic([&] { relays.MachEsJetzt(); }).empty()) << "the start renews the tick";
  VirtualClock->Advance(5'000'000);
  EXPECT_TRUE(Traffic([&] { relays.MachEsJetzt(); }).empty());
  VirtualClock->Advance(1'000'000);
  EXPECT_EQ(Traffic([&] { relays.MachEsJetzt(); }), refresh);
  VirtualClock->Advance(4'000'000);  // the strobe waited 2 ms of them
  EXPECT_EQ(Traffic([&] { relays.MachEsJetzt(); }), refresh);
  EXPECT_TRUE(Traffic([&] { relays.MachEsJetzt(); }).empty());
  d->SimStop();
}

}  // namespace
}  // namespace portcards_test
