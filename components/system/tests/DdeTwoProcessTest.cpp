// The DDE bus between two program instances on this machine: the peer program of
// the tests under a service name of its own, and a peer written in Python from
// the line protocol alone. Waits are bounded by half a minute of real time: a
// busy machine may need it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <functional>

#include "TestPaths.h"
#include "components/system/BT_DDE.h"
#include "core/Platine.h"
#include "platform/Application.h"
#include "platform/Dde.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

std::string Unique(const char* stem) { return stem + std::to_string(QCoreApplication::applicationPid()); }

// Lets events run until the condition holds, at most half a minute.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 30000) return false;
    step();
  }
  return true;
}

class TPeerProcess {
 public:
  // The peer serves `service`; `plainName` when no other program of that name runs,
  // so that its listener lies under the plain name and not beside the first one's.
  bool Start(const QString& program, const QStringList& args, const std::string& service, bool plainName) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.start();
    const bool started = process_.waitForStarted(30000);
    if (started) {
      const std::string path = dde::SocketPath(service).string();
      listener_ = plainName ? path : path + "@" + std::to_string(process_.processId());
    }
    return started && WaitFor([this] { return Has("READY"); }, [this] { Read(10); });
  }
  // A killed peer cannot remove its listener itself.
  void Kill() {
    process_.kill();
    process_.waitForFinished(5000);
    std::error_code ec;
    if (!listener_.empty()) std::filesystem::remove(listener_, ec);
    listener_.clear();
  }
  ~TPeerProcess() { Kill(); }
  // Collects what the peer printed, waiting at most `ms` for more.
  void Read(int ms = 0) {
    if (ms > 0) process_.waitForReadyRead(ms);
    output_ += process_.readAllStandardOutput().toStdString();
  }
  bool Has(const std::string& line) {
    Read();
    return output_.find(line + "\n") != std::string::npos;
  }

 private:
  QProcess process_;
  std::string output_;
  std::string listener_;
};

class DdeTwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDdeBusBackend();
    dde::SetServiceName(own);
    TBT_DDE_Server::SharedConversation();
    ASSERT_TRUE(dde::Listening());
  }
  void TearDown() override {
    if (running) sheet.StopSimulation();
  }
  void Cycle() {
    sheet.SimulationStep();
    ProcessEvents();
  }
  TIOBauteil* TextSource(const std::string& text, int y) {
    auto* src = Place<TTestSource>(sheet, 2000, y);
    src->Outputs[0]->Name = "$";
    src->WriteAs = TTestSource::Kind::Text;
    src->Text = text;
    return src;
  }
  template <class T>
  T* Client(const std::string& className, const std::string& service, const std::string& item, int y) {
    auto* c = static_cast<T*>(PlaceClass(sheet, className, 900, y));
    c->ServiceName = service;
    c->TopicName = "DDE";
    c->ItemName = item;
    return c;
  }
  // A poke component on the item that pokes `text` when the returned clock falls.
  struct TPoke {
    TBT_DDE_Client_Poke* Poke;
    TTestSource* Clock;
  };
  TPoke PokeOn(const std::string& service, const std::string& item, const std::string& text) {
    auto* poke = Client<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke", service, item, 1600);
    Wire(sheet, *TextSource(text, 700)->Outputs[0], *poke->Inputs[0]);
    auto* clk = Place<TTestSource>(sheet, 2000, 1100);
    clk->WriteAs = TTestSource::Kind::Bit;
    clk->Bit = true;
    Wire(sheet, *clk->Outputs[0], *poke->Inputs[1]);
    return {poke, clk};
  }

  const std::string own = Unique("korvixtest");
  TVirtualClockScope clock{1'000'000};
  TPlatine sheet;
  bool running = false;
};

TEST_F(DdeTwoProcesses, PeerProgramFollowsAndIsFollowed) {
  const std::string peerService = Unique("korvixpeer");
  auto* server = static_cast<TBT_DDE_Server*>(PlaceClass(sheet, "TBT_DDE_Server", 300, 300));
  server->SetInputCount(1);
  sheet.SetSheetName("MAIN");
  sheet.CreateDdeItems();
  Wire(sheet, *TextSource("from test", 300)->Outputs[0], *server->Inputs[0]);
  auto* client = Client<TBT_DDE_Client>("TBT_DDE_Client", peerService, "PEER_ITEM", 1000);
  const auto [poke, clk] = PokeOn(peerService, "peer_item", "poked by test");

  const QStringList args{QString::fromStdString(peerService), QString::fromStdString(own), "MAIN_DDES1_S0"};
  auto peer = std::make_unique<TPeerProcess>();
  ASSERT_TRUE(peer->Start(KORVIX_DDE_PEER, args, peerService, true));
  sheet.StartSimulation();
  running = true;
  EXPECT_TRUE(client->Connected);
  EXPECT_TRUE(poke->Connected);
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == "peer-initial"; }, [&] { Cycle(); }));

  clk->Bit = false;
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == "poked by test"; }, [&] { Cycle(); }))
      << "the poke reached the peer's item, which the client follows";
  EXPECT_TRUE(WaitFor([&] { return peer->Has("GOT from%20test"); }, [&] { Cycle(); }))
      << "the peer's client follows the server's item";

  peer->Kill();
  EXPECT_TRUE(WaitFor([&] { return !client->Connected && !poke->Connected; }, [&] { Cycle(); }));

  peer = std::make_unique<TPeerProcess>();
  ASSERT_TRUE(peer->Start(KORVIX_DDE_PEER, args, peerService, true));
  const std::int64_t lost = clock->ElapsedNs();
  EXPECT_TRUE(WaitFor([&] { return client->Connected && poke->Connected; }, [&] { Cycle(); }));
  EXPECT_LE(clock->ElapsedNs() - lost, 3'001'000'000) << "linked again within 3 s of simulation time";
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == "peer-initial"; }, [&] { Cycle(); }));
}

// A second copy of the program carries the same name as the first. A client that
// names the program finds the copy that serves items under the topic, whichever of
// the two listens under the plain name: here the peer is the second copy.
TEST_F(DdeTwoProcesses, SecondCopyOfTheProgramFollowsTheFirst) {
  auto* server = static_cast<TBT_DDE_Server*>(PlaceClass(sheet, "TBT_DDE_Server", 300, 300));
  server->SetInputCount(1);
  sheet.SetSheetName("MAIN");
  sheet.CreateDdeItems();
  Wire(sheet, *TextSource("from the first copy", 300)->Outputs[0], *server->Inputs[0]);

  // Its topic offers no item, as in a copy whose palette made a server component.
  TPeerProcess peer;
  ASSERT_TRUE(peer.Start(KORVIX_DDE_PEER, {QString::fromStdString(own), QString::fromStdString(own), "MAIN_DDES1_S0", "-"},
                         own, false));
  sheet.StartSimulation();
  running = true;
  EXPECT_TRUE(WaitFor([&] { return peer.Has("GOT from%20the%20first%20copy"); }, [&] { Cycle(); }));
}

// Here the test is the copy without items and the peer serves: the client and the
// poke component reach the peer, which listens beside the test's listener.
TEST_F(DdeTwoProcesses, FirstCopyFollowsAndPokesTheSecond) {
  ASSERT_TRUE(TBT_DDE_Server::SharedConversation().Items().empty());
  auto* client = Client<TBT_DDE_Client>("TBT_DDE_Client", own, "PEER_ITEM", 1000);
  const auto [poke, clk] = PokeOn(own, "PEER_ITEM", "poked by the first copy");

  TPeerProcess peer;
  ASSERT_TRUE(
      peer.Start(KORVIX_DDE_PEER, {QString::fromStdString(own), QString::fromStdString(own), "PEER_ITEM"}, own, false));
  sheet.StartSimulation();
  running = true;
  EXPECT_TRUE(client->Connected);
  EXPECT_TRUE(poke->Connected);
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == "peer-initial"; }, [&] { Cycle(); }));
  clk->Bit = false;
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == "poked by the first copy"; }, [&] { Cycle(); }));
  EXPECT_EQ(OutText(*poke, 0), "poked by the first copy") << "the poke component follows the item too";
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Blanks, "%", CR, LF and a character beyond ASCII cross unchanged both ways.
TEST_F(DdeTwoProcesses, PythonPeerFromTheProtocolAlone) {
  if (std::string(KORVIX_DDE_PYTHON).empty()) SKIP_FOR_MISSING_PEER() << "no python3 in /usr/bin";
  const std::string toPeer = "a b%c\r\n\u00e4 100%";
  const std::string fromPeer = "x\ny %20 \u00e4\r";
  const std::string pyService = Unique("pypeer");
  auto* server = static_cast<TBT_DDE_Server*>(PlaceClass(sheet, "TBT_DDE_Server", 300, 300));
  server->SetInputCount(2);
  sheet.SetSheetName("MAIN");
  sheet.CreateDdeItems();
  Wire(sheet, *TextSource(toPeer, 300)->Outputs[0], *server->Inputs[0]);
  std::vector<std::string> poked;
  TDdeClientConv spyConv;
  ASSERT_TRUE(spyConv.SetLink(own, "DDE"));
  TDdeClientItem spy;
  spy.SetDdeConv(&spyConv);
  spy.SetDdeItem("MAIN_DDES1_S1");
  spy.OnChange = [&] { poked.push_back(spy.Text()); };
  auto* client = Client<TBT_DDE_Client>("TBT_DDE_Client", pyService, "PY", 1000);

  TPeerProcess peer;
  ASSERT_TRUE(peer.Start(KORVIX_DDE_PYTHON,
                         {QString::fromStdString(std::string(KORVIX_TEST_DATA_DIR) + "/dde_peer.py"),
                          QString::fromStdString(dde::SocketFolder().string()), QString::fromStdString(pyService),
                          QString::fromStdString(own), "MAIN_DDES1_S0", "MAIN_DDES1_S1",
                          QString::fromStdString(Hex(fromPeer))},
                         pyService, true));
  sheet.StartSimulation();
  running = true;
  EXPECT_TRUE(client->Connected);
  EXPECT_TRUE(WaitFor([&] { return OutText(*client, 0) == fromPeer; }, [&] { Cycle(); }));
  EXPECT_TRUE(WaitFor([&] { return peer.Has("GOT " + Hex(toPeer)); }, [&] { Cycle(); }));
  EXPECT_TRUE(WaitFor([&] { return std::find(poked.begin(), poked.end(), fromPeer) != poked.end(); },
                      [&] { Cycle(); }))
      << "the peer's poke set the server's item";
}

}  // namespace
