// SNMP on the real network of this machine: the boards against an agent the
// test starts on 127.0.0.1 (checked with the command-line client), and the
// library's backend against the test's own UDP sockets. Real clock; every
// wait polls for its outcome with a cap.
#include "testsupport/hardware/HwFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "hardware/framework/IO_SNMP.h"
#include "testsupport/platform/FieldLength.h"
#include "testsupport/platform/TempDir.h"

// Checks SNMP over real loopback sockets in two layers. The SnmpLibrary tests put the Net-SNMP
// backend in force and play the peer themselves: TUdp receives a request, Fields takes its BER
// apart, and Response builds the answer. The SnmpAgent tests add a TAgent, which runs snmpd with
// chosen values, and call a board's MachEsJetzt until Awaiting falls. Waiting for an outcome goes
// through PollFor, so a test goes on as soon as the result is there.
extern char** environ;

namespace {

enum { kWrite = 0, kRead = 1, kControl = 2 };
constexpr auto kCap = std::chrono::seconds(10);

// The condition is looked at before the deadline and before the first step, so an outcome that
// already holds returns true without a step being run. False means that kCap ran out.
bool PollFor(const std::function<bool()>& done, const std::function<void()>& step = [] {}) {
  const auto end = std::chrono::steady_clock::now() + kCap;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A UDP socket on 127.0.0.1 with a port of the system's choice.
class TUdp {
 public:
  // The address starts zeroed, so bind sees port 0 and the system picks a free one; getsockname
  // then reads the number back, in network byte order.
  TUdp() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TUdp() { ::close(fd_); }
  std::uint16_t Port() const { return port_; }
  // The next datagram within the wait, and where it came from.
  bool Receive(std::string& data, sockaddr_in& from, int waitMs) const {
    // recvfrom on this blocking socket would hang if nothing came, so poll bounds the wait.
    // Time-out (0) and error (negative) both count as no datagram.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char buf[2048];
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return false;
    data.assign(buf, static_cast<std::size_t>(n));
    return true;
  }
  void SendTo(const std::string& data, const sockaddr_in& to) const {
    ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Just enough BER for the test's own peer: the request id of a request, and a
// GetResponse carrying one INTEGER. Lengths in BER's short form only.
std::string Tlv(std::uint8_t tag, const std::string& body) {
  // The short form puts the length into one byte with its top bit clear, hence the limit of 127.
  // BerInt(5) comes out as 02 01 05.
  return std::string(1, static_cast<char>(tag)) + static_cast<char>(FieldLength(body, 127)) + body;
}
// Bytes are put in front from the lowest up until only sign is left. For the non-negative numbers
// passed here, a first byte with its top bit set needs a zero before it, or it would read as
// negative: 0xBEEF gives EF, then BE EF, then 00 BE EF, as 02 03 00 BE EF.
std::string BerInt(std::int64_t v) {
  std::string b;
  do {
    b.insert(b.begin(), static_cast<char>(v & 0xFF));
    v >>= 8;
  } while (v != 0 && v != -1);
  if (static_cast<unsigned char>(b[0]) & 0x80) b.insert(b.begin(), '\0');
  return Tlv(0x02, b);
}
std::string Response(std::int64_t requestId, const std::string& community) {
  // The explicit length 8 keeps the trailing zero byte; a string made from the bare literal would
  // end before it.
  const std::string oid = Tlv(0x06, std::string("\x2B\x06\x01\x02\x01\x01\x03\x00", 8));
  const std::string vbl = Tlv(0x30, Tlv(0x30, oid + BerInt(5)));
  // After the request id come the error status and the error index, both 0 for success, then the
  // list of variables.
  const std::string pdu = Tlv(0xA2, BerInt(requestId) + BerInt(0) + BerInt(0) + vbl);
  return Tlv(0x30, BerInt(0) + Tlv(0x04, community) + pdu);
}
// The community and the request id of a request as they stand in its BER:
// the message's second field, and the first INTEGER inside the PDU.
struct TRequestFields {
  std::string Community;
  std::int64_t Id = 0;
};
// Walks the message with one index. A header call leaves the index on the first byte of the
// field's body: containers are entered by reading the next header, plain fields are passed by
// adding their length. Truncated input throws std::out_of_range, through at() or the two explicit
// checks.
TRequestFields Fields(const std::string& d) {
  std::size_t i = 0;
  const auto header = [&](std::size_t& len) {
    ++i;
    std::size_t l = static_cast<unsigned char>(d.at(i++));
    // With the top bit set, the low seven bits tell how many length bytes follow, highest first:
    // 81 CB has one such byte and gives 203.
    if (l & 0x80) {
      const std::size_t n = l & 0x7F;
      l = 0;
      for (std::size_t k = 0; k < n; ++k) l = l << 8 | static_cast<unsigned char>(d.at(i++));
    }
    len = l;
  };
  TRequestFields f;
  std::size_t len = 0;
  header(len);  // message
  // The outer length has to end exactly at the datagram's end, so bytes after the message are
  // caught as well as missing ones.
  if (i + len != d.size()) throw std::out_of_range("the message's length is not the datagram's");
  header(len);  // version
  i += len;
  header(len);  // community
  f.Community = d.substr(i, len);
  // substr shortens its result at the end of the string instead of throwing, so a community that
  // is cut off shows only in its size.
  if (f.Community.size() != len) throw std::out_of_range("the community runs past the datagram");
  i += len;
  header(len);  // PDU
  header(len);  // request id
  // BER integers are two's complement, so the first byte is taken as signed and the others are
  // shifted in unsigned: 00 BE EF becomes 0, 0xBE, 0xBEEF.
  f.Id = static_cast<signed char>(d.at(i));
  for (std::size_t k = 1; k < len; ++k) f.Id = f.Id << 8 | static_cast<unsigned char>(d.at(i + k));
  return f;
}
std::int64_t RequestId(const std::string& d) { return Fields(d).Id; }

// Makes zero and control bytes visible in failure messages. The cast to unsigned keeps both digit
// indexes within 0 to 15 for bytes from 0x80 up.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// SetUp keeps the backend that SetSnmpBackend hands back, and TearDown puts it in again before the
// base fixture is taken down, so later tests don't inherit the real library.
class SnmpLibrary : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    previous_ = SetSnmpBackend(&NetSnmpBackend());
  }
  void TearDown() override {
    SetSnmpBackend(previous_);
    HwTest::TearDown();
  }
  ISnmpBackend* previous_ = nullptr;
};

// HOME and the library's persistent directory are pointed at empty temporary directories first, so
// that the end of the test can show that the session leaves no files behind.
TEST_F(SnmpLibrary, RepliesAreMatchedToRequestsAndCarryTheirSender) {
  const TTempDir home;
  const TTempDir persistent;
  // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.Path().c_str(), 1);
  setenv("SNMP_PERSISTENT_DIR", persistent.Path().c_str(), 1);
  {
    TUdp board;
    TUdp other;
    std::unique_ptr<ISnmpSession> s = SnmpBackend().Open("127.0.0.1", board.Port(), 2000);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Send({false, "tarmel", {{"1.3.6.1.2.1.1.3.0", 0}}, 0xBEEF}));
    std::string request;
    sockaddr_in from{};
    ASSERT_TRUE(board.Receive(request, from, 5000));
    const std::int64_t id = RequestId(request);
    // The driver's request id goes out as it stands.
    EXPECT_EQ(id, 0xBEEF);
    TSnmpReply reply;
    // Another request id: the library keeps it from the driver.
    board.SendTo(Response(id + 1, "tarmel"), from);
    std::string ignored;
    sockaddr_in unused{};
    // Nothing is sent to this socket. The call serves as a pause of 50 ms in which the reply with
    // the wrong id can reach the session.
    other.Receive(ignored, unused, 50);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(s->Poll(reply));
    // The right id from another port arrives, with its sender for the driver to judge.
    other.SendTo(Response(id, "tarmel"), from);
    ASSERT_TRUE(PollFor([&] { return s->Poll(reply); }));
    EXPECT_EQ(reply.SenderHost, "127.0.0.1");
    EXPECT_EQ(reply.SenderPort, other.Port());
    ASSERT_EQ(reply.Variables.size(), 1u);
    EXPECT_EQ(reply.Variables[0].Oid, "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(reply.Variables[0].Number, 5);
  }
  // Checked once the block has destroyed the session, so files written on closing would be found
  // too.
  EXPECT_TRUE(home.Listing().empty());
  EXPECT_TRUE(persistent.Listing().empty());
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("SNMP_PERSISTENT_DIR");
}

TEST_F(SnmpLibrary, RequestsToASilentPeerGoOutOnceAndExpire) {
  TUdp silent;
  std::unique_ptr<ISnmpSession> s = SnmpBackend().Open("127.0.0.1", silent.Port(), 100);
  ASSERT_NE(s, nullptr);
  std::set<std::int64_t> ids;
  int datagrams = 0;
  // Only the first look waits; after a datagram the wait drops to 0, so the loop ends when the
  // queue is empty.
  const auto drain = [&](int waitMs) {
    std::string d;
    sockaddr_in from{};
    while (silent.Receive(d, from, waitMs)) {
      ++datagrams;
      ids.insert(RequestId(d));
      waitMs = 0;
    }
  };
  TSnmpReply reply;
  for (int i = 0; i < 1000; ++i) {
    // The ids run from 1 to 1000 without a repeat, which lets the size of the set show that each
    // one arrived.
    ASSERT_TRUE(s->Send({true, "gondrik", {{"1.3.6.1.4.1.38783.3.1.3.0", 1}}, static_cast<std::uint16_t>(i + 1)}));
    s->Poll(reply);
    // Emptying the socket every hundred requests keeps its receive buffer from filling up; the
    // system would drop datagrams then and the count would come out short.
    if (i % 100 == 0) drain(0);
  }
  EXPECT_TRUE(PollFor([&] {
    s->Poll(reply);
    return s->Outstanding() == 0;
  })) << s->Outstanding() << " requests never expired";
  // Waits up to 200 ms for stragglers; a repeated request would push the count above 1000.
  drain(200);
  EXPECT_EQ(datagrams, 1000) << "nothing is sent twice";
  EXPECT_EQ(ids.size(), 1000u) << "each with the id it was given";
}

// Communities are counted texts in a project: what goes on the wire is the text,
// every byte of it and nothing after it, in a GetRequest and a SetRequest alike.
TEST_F(SnmpLibrary, CommunityGoesOutByteForByte) {
  using namespace std::string_literals;
  // The s suffix keeps embedded zero bytes. The first case is 3 + 200 = 203 bytes long, which
  // needs BER's long length form; the others cover empty text, zero bytes at either end and bytes
  // from 0x80 up.
  const std::string cases[] = {
      "pw\0"s + std::string(200, 'A'), "tarmel"s, ""s, "\0"s, "\0\0pw\0"s, "\x80\xff\x01 end"s};
  TUdp board;
  std::unique_ptr<ISnmpSession> s = SnmpBackend().Open("127.0.0.1", board.Port(), 2000);
  ASSERT_NE(s, nullptr);
  for (const std::string& community : cases) {
    SCOPED_TRACE(Hex(community));
    for (const bool set : {false, true}) {
      ASSERT_TRUE(s->Send({set, community, {{"1.3.6.1.4.1.38783.3.1.3.0", 1}}}));
      std::string request;
      sockaddr_in from{};
      ASSERT_TRUE(board.Receive(request, from, 5000));
      EXPECT_EQ(Hex(Fields(request).Community), Hex(community)) << (set ? "SetRequest" : "GetRequest");
    }
  }
}

// Open answers a refused host with nullptr. The last check shows that a name is accepted as well
// as a dotted address.
TEST_F(SnmpLibrary, OnlyPlainHostTextsOpen) {
  for (const char* host : {"127.0.0.1;reboot", "a b", "", "udp:127.0.0.1", "-x", "[::1]", "host/1"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(SnmpBackend().Open(host, 161, 1000), nullptr);
  }
  EXPECT_NE(SnmpBackend().Open("localhost", 161, 1000), nullptr);
}

// ---- boards against a local agent ----

class TAgent {
 public:
  explicit TAgent(const std::vector<std::string>& lines) {
    {
      // The probe only finds a free port. It has to be closed by the end of this block, or snmpd
      // could not bind the same number.
      TUdp probe;
      port_ = probe.Port();
    }
    const std::string conf = (dir_ / "snmpd.conf").string();
    std::ofstream f(conf);
    // The boards read with the first community and set with the second by default, so the tests
    // need not change either on the driver.
    f << "rocommunity tarmel 127.0.0.1\nrwcommunity gondrik 127.0.0.1\n";
    for (const std::string& l : lines) f << l << "\n";
    f.close();
    std::filesystem::create_directories(dir_ / "persist");
    const std::string address = "udp:127.0.0.1:" + std::to_string(port_);
    // With -f the agent stays in the foreground, so pid_ is the agent itself and not a parent that
    // has already left. -C with -c makes this file the only configuration read.
    std::vector<std::string> args = {"snmpd", "-f", "-C", "-c", conf, "-Lf", (dir_ / "log").string(), address};
    // The pointers lead into the strings of args, which therefore must not change until the spawn;
    // the null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + (dir_ / "persist").string(), "HOME=" + dir_.Path().string(),
                                    "MIBS=", "MIBDIRS="};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The value of pid_ is not defined after a failed spawn, so it is set back to -1, which the
    // destructor takes as no process.
    if (posix_spawn(&pid_, "/usr/sbin/snmpd", nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    // snmpd needs a moment to open its port, so an OID it answers itself is asked for until a
    // value comes. After a failed spawn the test of pid_ saves the ten seconds.
    ready_ = pid_ > 0 && PollFor([&] { return !Get("1.3.6.1.2.1.1.3.0").empty(); });
  }
  ~TAgent() {
    // kill with -1 would signal every process the user may reach, so the check is essential.
    // waitpid returns once the agent has ended, and only afterwards is the member dir_ destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool Ready() const { return ready_; }
  std::uint16_t Port() const { return port_; }
  // The value as the command-line client shows it ("INTEGER: 1"), empty when it gets none.
  std::string Get(const std::string& oid) const {
    // No retries and a wait of 0.3 s keep a failed try short, as the constructor repeats this call
    // while the agent starts.
    const std::string cmd = "MIBS= MIBDIRS= snmpget -v1 -c tarmel -r0 -t0.3 -On -Oq 127.0.0.1:" + std::to_string(port_) +
                            " " + oid + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    const std::size_t blank = out.find(' ');
    return blank == std::string::npos ? std::string() : out.substr(blank + 1, out.find_last_not_of("\r\n") - blank);
  }

 private:
  TTempDir dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class SnmpAgent : public SnmpLibrary {
 protected:
  // A request has to be under way already: with Awaiting false this returns at once without a
  // step.
  static void StepUntilIdle(TSNMPC& d) {
    EXPECT_TRUE(PollFor([&] { return !d.Awaiting; }, [&] { d.MachEsJetzt(); })) << "no answer";
  }
};

// Lines for snmpd's override directive, which gives an OID a fixed type and value. Those with -rw
// also accept a SetRequest and keep the new value, which the test reads back afterwards.
std::vector<std::string> Tcw100Overrides(const std::string& prefix) {
  return {"override -rw " + prefix + ".3.1.1.0 integer 1", "override -rw " + prefix + ".3.1.2.0 integer 0",
          "override " + prefix + ".3.3.1.0 integer 1",     "override " + prefix + ".3.3.2.0 integer 0",
          "override " + prefix + ".3.2.1.0 octet_str 12.5", "override " + prefix + ".3.2.3.0 integer 7",
          "override " + prefix + ".3.4.0 octet_str 21.3",  "override -rw " + prefix + ".3.1.3.0 integer 0"};
}

TEST_F(SnmpAgent, BoardReadsSetsAndReadsAgain) {
  TAgent agent(Tcw100Overrides(".1.3.6.1.4.1.38783"));
  ASSERT_TRUE(agent.Ready()) << "snmpd did not start";
  TCW100 d;
  d.SnmpPort = agent.Port();
  d.SimStart();
  d.MachEsJetzt();
  StepUntilIdle(d);
  EXPECT_EQ(d.EnterpiseID(), "1.3.6.1.4.1.38783.");
  const auto read = [&](int pin) -> TPin& { return *d.Ports[kRead]->Pins[static_cast<std::size_t>(pin)]; };
  EXPECT_TRUE(read(0).GetLogic());
  EXPECT_FALSE(read(1).GetLogic());
  EXPECT_TRUE(read(2).GetLogic());
  EXPECT_EQ(read(4).GetValue(), 12.5L);
  EXPECT_EQ(read(5).GetValue(), 7);
  EXPECT_EQ(read(6).Text, "21.3");
  // A falling "Pulse REL1" between polls.
  TPin& pulse = *d.Ports[kControl]->Pins[1];
  // The driver finds an edge by comparing two steps, so the high level needs a MachEsJetzt of its
  // own before the pin falls.
  pulse.SetLogic(true);
  d.MachEsJetzt();
  pulse.SetLogic(false);
  d.MachEsJetzt();
  ASSERT_TRUE(d.Awaiting);
  ASSERT_TRUE(d.Query.Set);
  StepUntilIdle(d);
  // Asked of the agent by the command-line client, independently of the driver; the value was 0 at
  // the start.
  EXPECT_EQ(agent.Get(".1.3.6.1.4.1.38783.3.1.3.0"), "1");
  d.MachEsJetzt();
  EXPECT_TRUE(d.Awaiting) << "the GetRequest follows at once";
  EXPECT_FALSE(d.Query.Set);
  StepUntilIdle(d);
  d.SimStop();
}

TEST_F(SnmpAgent, BoardOfTheOtherPrefixIsFoundOnTheNextRequest) {
  TAgent agent(Tcw100Overrides(".1.3.6.1.4.1.17095"));
  ASSERT_TRUE(agent.Ready()) << "snmpd did not start";
  TCW100 d;
  d.SnmpPort = agent.Port();
  // Without a delay the second request is due at the very next step.
  d.RequestDelay = 0;
  d.SimStart();
  d.MachEsJetzt();
  StepUntilIdle(d);
  // The agent knows nothing under the first prefix, so the whole request counts as unanswered and
  // each read pin shows it.
  for (auto& p : d.Ports[kRead]->Pins) {
    EXPECT_EQ(p->Text, "no reply");
    EXPECT_EQ(p->GetValue(), 0);
  }
  d.MachEsJetzt();
  StepUntilIdle(d);
  EXPECT_EQ(d.EnterpiseID(), "1.3.6.1.4.1.17095.");
  EXPECT_TRUE(d.Ports[kRead]->Pins[0]->GetLogic());
  EXPECT_EQ(d.Ports[kRead]->Pins[4]->GetValue(), 12.5L);
  d.SimStop();
}

TEST_F(SnmpAgent, HumidityIsGivenInTenths) {
  std::vector<std::string> lines;
  // One variable for each of the ten read pins, since an SNMPv1 agent answers the whole GetRequest
  // with an error if a single one is missing. Number 11 is the ninth in the list and so belongs to
  // pin 8, whose text stays "455" while its value is 455 / 10 = 45.5.
  for (int n : {1, 2, 3, 5, 7, 8, 9, 10, 11, 12})
    lines.push_back("override .1.3.6.1.4.1.38783.3." + std::to_string(n) + ".0 integer " + (n == 11 ? "455" : "1"));
  TAgent agent(lines);
  ASSERT_TRUE(agent.Ready()) << "snmpd did not start";
  TCW121 d;
  d.SnmpPort = agent.Port();
  d.SimStart();
  d.MachEsJetzt();
  StepUntilIdle(d);
  EXPECT_EQ(d.Ports[kRead]->Pins[8]->Text, "455");
  EXPECT_EQ(d.Ports[kRead]->Pins[8]->GetValue(), 45.5L);
  EXPECT_FALSE(d.Ports[kControl]->Pins.back()->GetLogic());
  d.SimStop();
}

}  // namespace
