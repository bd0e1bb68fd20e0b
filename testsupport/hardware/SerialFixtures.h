// What the serial tests share: the program's port table and COM map emptied
// around every test, COM numbers mapped to devices, pseudo-terminal pairs
// made by the test, and the fake serial devices of the test main.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hardware/framework/DRV_Com.h"
#include "hardware/framework/IO_srial.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Serial.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/FakeSerial.h"

// COM n names the device at path ("Settings\ComPorts.ini" in the program folder).
inline void MapCom(int n, const std::string& path) {
  std::filesystem::create_directories(files::ProgramDir() / "Settings");
  TIniFile ini(files::ProgramFile("Settings\\ComPorts.ini"));
  ini.WriteString("Ports", "COM" + std::to_string(n), path);
  ini.UpdateFile();
}

class SerialTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    ClearComPortTable();
  }
  void TearDown() override {
    ClearComPortTable();
    HwTest::TearDown();
  }
  // A fake device behind COM n.
  static TFakeSerialLine& FakeCom(int n) {
    const std::string path = "fake-com" + std::to_string(n);
    MapCom(n, path);
    return TestSerialBackend().Line(path);
  }
};

// A pseudo-terminal pair; the termios backend is installed while it lives.
class TPty {
 public:
  TPty() {
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) == 0) {
      SlavePath = name;
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    previous_ = SetSerialBackend(&TermiosSerialBackend());
  }
  ~TPty() {
    SetSerialBackend(previous_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  bool Ok() const { return master_ >= 0 && !SlavePath.empty(); }
  int Slave() const { return slave_; }
  int Master() const { return master_; }
  std::string SlavePath;

  // The other end sends.
  void Send(const std::vector<std::uint8_t>& bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  // What arrived at the other end so far.
  std::vector<std::uint8_t> Received() {
    std::uint8_t buf[4096];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got_.insert(got_.end(), buf, buf + n);
    }
    return got_;
  }
  // Waits (real clock, capped) until count bytes arrived at the other end.
  std::vector<std::uint8_t> Expect(std::size_t count, int ms = 5000) {
    PollUntil([&] { return Received().size() >= count; }, ms);
    return Received();
  }
  void Forget() {
    Received();
    got_.clear();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::vector<std::uint8_t> got_;
  ISerialBackend* previous_ = nullptr;
};

using TByteVec = std::vector<std::uint8_t>;

// COM 5 on the pseudo-terminal, opened by the port object.
inline void OpenOnPty(TPty& pty, TCate& comm) {
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  comm.SetPort(5);
  ASSERT_TRUE(comm.Connected());
}
// A serial driver on COM 5, the pseudo-terminal, started.
inline void StartOnPty(TPty& pty, TSerialInterface& driver) {
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  driver.SetComPort(5);
  driver.SimStart();
  ASSERT_TRUE(driver.GetComm().Connected());
}
