// The main window's part of the shared network connections: the registries
// live with the window, the servers listen only while a circuit runs, and a
// second program instance exchanges values with this one over loopback.
#include "testsupport/app/AppFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "TestPaths.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"
#include "platform/Net.h"
#include "registry/Families.h"

namespace {

// Whether something accepts a connection on 127.0.0.1:port.
bool Listening(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class TcpLinks : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    SetNetBackend(&RealNetBackend());
  }
  // A hardware component with a new driver of the class, placed on the sheet.
  template <class TDriver>
  std::pair<TBTHardware*, TDriver*> Add(TPlatine& sheet, const char* cls, int x, int y) {
    std::unique_ptr<TIOBauteil> host = hardware::Classes->WrapDriver(ClassRegistry().CreateObject(cls));
    host->X = x;
    host->Y = y;
    host->LayoutPins();
    auto* hw = static_cast<TBTHardware*>(sheet.Add(std::move(host)));
    return {hw, static_cast<TDriver*>(hw->Driver.get())};
  }
};

TEST_F(TcpLinks, ServersListenOnlyWhileTheCircuitRunsAndTheRegistriesEmptyAtStop) {
  SetSlow();
  ASSERT_EQ(netlinks::Servers(), nullptr);
  TForm1& form = Make();
  ASSERT_NE(netlinks::Servers(), nullptr);
  TTCP* link = Add<TTCP>(*form.RootSheet, "TTCP", 400, 400).second;
  link->Mode = 1;
  link->TcpPort = 0;
  TPureTCP* raw = Add<TPureTCP>(*form.RootSheet, "TPureTCP", 1600, 400).second;
  raw->Options.Mode = 1;
  raw->Options.Port = 0;
  Add<TPureTCP>(*form.RootSheet, "TPureTCP", 2800, 400);  // a client nobody answers
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  const std::uint16_t ports[] = {link->Server()->Listener.BoundPort(), raw->Server()->Listener.BoundPort()};
  for (std::uint16_t port : ports) EXPECT_TRUE(Listening(port)) << port;
  EXPECT_EQ(netlinks::PureClients()->Count(), 1u);
  form.SB_StopClick();
  EXPECT_EQ(netlinks::Servers()->Count() + netlinks::Clients()->Count() + netlinks::PureServers()->Count() +
                netlinks::PureClients()->Count(),
            0u);
  for (std::uint16_t port : ports) EXPECT_FALSE(Listening(port)) << port;
  Form.reset();
  EXPECT_EQ(netlinks::Servers(), nullptr);
}

// This process serves channels 1 and 2; the second instance's client of
// channel 1 feeds its received value to its client of channel 2.
TEST_F(TcpLinks, ASecondInstanceSendsTheValuesBackOnOtherChannels) {
  SetSlow();
  TForm1& form = Make();
  TTCP one, two;
  for (auto [d, channel] : {std::pair{&one, 1}, std::pair{&two, 2}}) {
    d->Mode = 1;
    d->TcpPort = 0;
    d->Channel = static_cast<std::uint8_t>(channel);
    d->SimStart();
  }
  netlinks::ActivateServers();
  const std::uint16_t port = one.Server()->Listener.BoundPort();
  one.Ports[0]->Pins[0]->SetValue(4.5L);
  one.Ports[0]->Pins[1]->SetLogic(true);

  TPlatine& sheet = *form.RootSheet;
  auto [host1, client1] = Add<TTCP>(sheet, "TTCP", 400, 400);
  auto [host2, client2] = Add<TTCP>(sheet, "TTCP", 2000, 400);
  for (auto [d, channel] : {std::pair{client1, 1}, std::pair{client2, 2}}) {
    d->TcpPort = port;
    d->Channel = static_cast<std::uint8_t>(channel);
  }
  // RX of the first to TX of the second; unwired EN inputs are high.
  Connect(sheet, End(*host1->Outputs[1]), End(*host2->Inputs[0]), 1200);
  sheet.SetAllSelected(false);
  const std::filesystem::path project = Dir / "echo.prj";
  Dialogs.AnswerValue(project.string());
  ASSERT_TRUE(form.Speichernals1Click());
  std::filesystem::copy_file(KORVIX_PROGRAM_FILE, Dir / "korvix40");

  bool echoed = false;
  const int rc = RunProgram(Dir / "korvix40", Dir.Path(), {Q(project.string()), QStringLiteral("/RUN")}, [&](qint64) {
    one.MachEsJetzt();
    two.MachEsJetzt();
    echoed = two.Ports[1]->Pins[0]->GetValue() == 4.5L;
    return echoed;
  });
  EXPECT_TRUE(echoed) << "channel 2 never brought 4.5 back";
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(two.Ports[1]->Pins.back()->GetLogic());
  one.SimStop();
  two.SimStop();
}

}  // namespace
