// SNMP boards with the SNMP fake on the virtual clock: what each request
// carries, the set handshake of the clock pins, replies from elsewhere, the
// time-out and the switch of the enterprise prefix, the value texts; the
// board classes and their records.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/DriverPins.h"
#include "testsupport/hardware/HwFixtures.h"

#include <functional>

#include <QFrame>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_SNMP.h"
#include "platform/Clock.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeSnmp.h"

namespace {

// Steps the boards against a fake SNMP session while a virtual clock moves 1 ms per step, so that
// time-outs and delays can be counted in steps. SimStart opens the session and the first Step
// sends a request; Answer queues a reply, which the next Step takes in; then the tests look at the
// pins, at Awaiting and at the requests in Sent. The fake is shared through TestSnmp(), so tests
// that run several boards reset it before each one. The enumerators are positions in a board's
// Ports.
enum { kSnmpWrite = 0, kSnmpRead = 1, kSnmpControl = 2 };
// Both prefixes stand here without the final dot that EnterpiseID() returns.
const std::string k38783 = "1.3.6.1.4.1.38783";
const std::string k17095 = "1.3.6.1.4.1.17095";

// Numeric types carry their value in number, while texts and addresses carry theirs in bytes;
// Octets therefore passes 0 as the number.
TSnmpVariable Var(const std::string& oid, std::uint8_t type, std::int64_t number, const std::string& bytes = {}) {
  TSnmpVariable v;
  v.Oid = oid;
  v.Type = type;
  v.Number = number;
  v.Bytes.assign(bytes.begin(), bytes.end());
  return v;
}
TSnmpVariable Octets(const std::string& oid, const std::string& text) { return Var(oid, snmptype::OctetString, 0, text); }

class SnmpBoards : public HwTest {
 protected:
  // 1 ms per step.
  TVirtualClockScope clock_{1'000'000};

  // The clock moves before the driver runs, so steps is also the number of milliseconds that the
  // driver sees go by.
  void Step(TSNMPC& d, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      clock_->AdvanceCycle();
      d.MachEsJetzt();
    }
  }
  // A board on a fresh fake, started, its first request sent.
  std::unique_ptr<TTeracomSNMP> Started(const std::function<std::unique_ptr<TTeracomSNMP>()>& make) {
    // Drops the sessions of earlier boards, so that Session(), which takes the first one, means
    // this board's.
    TestSnmp().Reset();
    std::unique_ptr<TTeracomSNMP> d = make();
    d->SimStart();
    Step(*d);
    return d;
  }
  // at(0) throws when the board has opened no session, which ends the test instead of reading past
  // the vector.
  static TFakeSnmp::TSession& Session() { return *TestSnmp().Sessions.at(0); }
  // The board's answer to its last request: every variable asked for with the given values.
  static void Answer(const std::vector<TSnmpVariable>& vars, int errorStatus = 0) {
    // From() supplies a reply with the sender the driver expects; only the content is filled in
    // here. It stays queued until the next Step.
    TSnmpReply r = Session().From();
    r.Variables = vars;
    r.ErrorStatus = errorStatus;
    Session().Replies.push_back(r);
  }
  // A set also shows its value, as in "….3.1.3.0=1"; for a read the value says nothing and is left
  // out. One comparison of lists thus checks OIDs, values and their order.
  static std::vector<std::string> Oids(const TSnmpRequest& q) {
    std::vector<std::string> oids;
    for (const auto& [oid, value] : q.Variables) oids.push_back(oid + (q.Set ? "=" + std::to_string(value) : ""));
    return oids;
  }
};

TEST_F(SnmpBoards, ClassesNamesAndPins) {
  // Class is the name the registry creates by, Name and Caption are what the user sees, and they
  // may differ: the class TCW100 shows itself as TCW120. LastRead is the short name of the last
  // read pin.
  struct TCase {
    const char* Class;
    const char* Name;
    const char* Caption;
    const char* Prefix;
    std::size_t Writes, Reads, Controls;
    const char* LastRead;
  } cases[] = {
      {"TCW100", "Teracom TCW120", "TCW120", "TCW2B-", 2, 7, 4, "T"},
      {"TCW110", "Teracom TCW110", "TCW110", "TCW110-", 1, 4, 3, "T"},
      {"TCW180", "Teracom TCW180", "TCW180", "TCW180-", 8, 9, 20, "DI"},
      {"TCW121", "Teracom TCW121", "TCW121", "TCW121-", 2, 10, 5, "H2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TObject> o = ClassRegistry().CreateObject(c.Class);
    auto* d = dynamic_cast<TTeracomSNMP*>(o.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Name, c.Name);
    EXPECT_EQ(d->BiboName(), c.Name);
    EXPECT_EQ(d->Beschriftung(), c.Caption);
    EXPECT_EQ(d->Praefix(), c.Prefix);
    EXPECT_EQ(d->Host, "127.0.0.1");
    EXPECT_EQ(d->SnmpPort, 161);
    EXPECT_EQ(d->EnterpiseID(), k38783 + ".");
    ASSERT_EQ(d->Ports.size(), 3u);
    EXPECT_EQ(d->Ports[kSnmpWrite]->Name, "Status (Write)");
    EXPECT_EQ(d->Ports[kSnmpWrite]->Pins.size(), c.Writes);
    EXPECT_EQ(d->Ports[kSnmpRead]->Pins.size(), c.Reads);
    EXPECT_EQ(d->Ports[kSnmpRead]->Pins.back()->ShortName, c.LastRead);
    ASSERT_EQ(d->Ports[kSnmpControl]->Pins.size(), c.Controls);
    EXPECT_EQ(d->Ports[kSnmpControl]->Pins.back()->ShortName, "BSY");
    EXPECT_EQ(d->Ports[kSnmpControl]->Pins.back()->Direction, 0) << "Busy is an input of the driver";
    // The list of OIDs to ask for has one entry per read pin.
    EXPECT_EQ(d->ReadOIDs.size(), c.Reads);
  }
  // The order matters, because BaseAddress picks the prefix by its position: 0 means 17095.
  EXPECT_EQ(TeracomEnterprisePrefixes, (std::vector<std::string>{k17095, k38783}));
}

TEST_F(SnmpBoards, RecordRoundTripsAndRebuildsTheListsForItsPrefix) {
  TCW100 d;
  d.Host = "127.0.0.2";
  d.SnmpPort = 1161;
  d.RequestDelay = 3;
  d.ReadCommunity = "r";
  d.WriteCommunity = "w";
  // A prefix other than the default, so that ReadOIDs can only be right after loading if the list
  // was built again for the loaded value.
  d.BaseAddress = 0;
  const TBytes written = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  TCW100 back;
  ReadBytes(written, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Host, "127.0.0.2");
  EXPECT_EQ(back.SnmpPort, 1161);
  EXPECT_EQ(back.RequestDelay, 3);
  EXPECT_EQ(back.ReadCommunity, "r");
  EXPECT_EQ(back.WriteCommunity, "w");
  EXPECT_EQ(back.ReadOIDs.at(0), k17095 + ".3.1.1.0");
  // Writing the loaded board again has to give the same bytes, which also covers fields not
  // compared above.
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.writeToStream(s, w); }), written);
}

TEST_F(SnmpBoards, RepliesMapOntoTheReadPins) {
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<TTeracomSNMP>()> Make;
    std::vector<TSnmpVariable> Reply;
    int Pin;
    Extended Value;
    std::string Text;
  } cases[] = {
      {"relay 1 is high", [] { return std::make_unique<TCW100>(); }, {Var(k38783 + ".3.1.1.0", snmptype::Integer, 1)}, 0, 5.0L, "1"},
      {"relay 0 is low", [] { return std::make_unique<TCW100>(); }, {Octets(k38783 + ".3.1.1.0", "0")}, 0, 0, "0"},
      {"analog text", [] { return std::make_unique<TCW100>(); }, {Octets(k38783 + ".3.2.1.0", "12.5")}, 4, 12.5L, "12.5"},
      {"humidity in tenths", [] { return std::make_unique<TCW121>(); }, {Var(k38783 + ".3.11.0", snmptype::Integer, 455)}, 8, 45.5L, "455"},
      {"gauge", [] { return std::make_unique<TCW110>(); }, {Var(k38783 + ".3.2.1.0", snmptype::Gauge32, 4000000000)}, 2, 4000000000.0L, "4000000000"},
      {"timeticks", [] { return std::make_unique<TCW110>(); }, {Var(k38783 + ".3.4.0", snmptype::TimeTicks, 77)}, 3, 77, "77"},
      {"text in Windows-1252", [] { return std::make_unique<TCW110>(); }, {Octets(k38783 + ".3.4.0", "21\xB0")}, 3, 21, "21°"},
      {"IP address", [] { return std::make_unique<TCW110>(); }, {Var(k38783 + ".3.4.0", snmptype::IpAddress, 0, std::string("\x7F\0\0\1", 4))}, 3, 127, "127.0.0.1"},
      {"NULL", [] { return std::make_unique<TCW110>(); }, {Var(k38783 + ".3.4.0", snmptype::Null, 0)}, 3, 0, ""},
      {"an OID not asked for", [] { return std::make_unique<TCW110>(); }, {Var(k38783 + ".3.9.0", snmptype::Integer, 1)}, 3, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TTeracomSNMP> d = Started(c.Make);
    ASSERT_EQ(Session().Sent.size(), 1u);
    // Busy, the last control pin, is high from the sending of the request until its reply has been
    // taken in.
    EXPECT_TRUE(PinOf(*d, kSnmpControl, static_cast<int>(d->Ports[kSnmpControl]->Pins.size()) - 1).GetLogic());
    Answer(c.Reply);
    Step(*d);
    EXPECT_FALSE(d->Awaiting);
    EXPECT_EQ(PinOf(*d, kSnmpRead, c.Pin).GetValue(), c.Value);
    EXPECT_EQ(PinOf(*d, kSnmpRead, c.Pin).Text, c.Text);
    EXPECT_FALSE(PinOf(*d, kSnmpControl, static_cast<int>(d->Ports[kSnmpControl]->Pins.size()) - 1).GetLogic());
    d->SimStop();
  }
}

TEST_F(SnmpBoards, FirstRequestReadsEveryPinUnderTheCurrentPrefix) {
  TCW100 d;
  d.SimStart();
  Step(d);
  // The OIDs are expected in the order of the read pins, all in a single request.
  const TSnmpRequest& q = Session().Sent.at(0);
  EXPECT_FALSE(q.Set);
  EXPECT_EQ(q.Community, "tarmel");
  EXPECT_EQ(Oids(q), (std::vector<std::string>{k38783 + ".3.1.1.0", k38783 + ".3.1.2.0", k38783 + ".3.3.1.0",
                                               k38783 + ".3.3.2.0", k38783 + ".3.2.1.0", k38783 + ".3.2.3.0",
                                               k38783 + ".3.4.0"}));
  EXPECT_EQ(Session().Host, "127.0.0.1");
  EXPECT_EQ(Session().Port, 161);
  EXPECT_GT(Session().LibraryTimeout, 10000) << "the library outlives the driver's own wait";
  d.SimStop();
  EXPECT_TRUE(Session().Closed);
}

TEST_F(SnmpBoards, SlowSetResponseGivesOneSetRequestPerFallingEdge) {
  TCW100 d;
  d.RequestDelay = 1;  // 100 ms
  d.SimStart();
  Step(d);
  // An empty reply ends the first request, so that the driver is free to act on the edge that
  // follows.
  Answer({});
  Step(d);
  // A falling "Pulse REL1" between polls.
  PinOf(d, kSnmpControl, 1).SetLogic(true);
  // This step records the high level; the next one sees the pin low and takes that as the falling
  // edge.
  Step(d);
  PinOf(d, kSnmpControl, 1).SetLogic(false);
  Step(d);
  ASSERT_EQ(Session().Sent.size(), 2u);
  const TSnmpRequest& set = Session().Sent.back();
  EXPECT_TRUE(set.Set);
  EXPECT_EQ(set.Community, "gondrik");
  EXPECT_EQ(Oids(set), std::vector<std::string>{k38783 + ".3.1.3.0=1"});
  // The reply takes five request delays.
  Step(d, 500);
  EXPECT_EQ(Session().Sent.size(), 2u);
  Answer({Var(k38783 + ".3.1.3.0", snmptype::Integer, 1)});
  Step(d);
  // The GetRequest follows at once, and every later one too is a GetRequest.
  Step(d);
  ASSERT_EQ(Session().Sent.size(), 3u);
  EXPECT_FALSE(Session().Sent.back().Set);
  // A round of 101 steps is longer than the delay of 100 ms, so it takes in the queued reply and
  // also sends the next request, which the following round answers.
  for (int i = 0; i < 5; ++i) {
    Answer({});
    Step(d, 101);
  }
  // Entry 0 is the first read and entry 1 the set, so the reads to check start at 2.
  for (std::size_t i = 2; i < Session().Sent.size(); ++i) EXPECT_FALSE(Session().Sent[i].Set) << i;
  d.SimStop();
}

TEST_F(SnmpBoards, SeveralSetActionsGoOutInOneRequestRelaysFirst) {
  TCW180 d;
  d.SimStart();
  Step(d);
  Answer({});
  Step(d);
  // The level to which relay 3 is set; the falling edge on control pin 4 then sends it as the
  // value 1.
  PinOf(d, kSnmpWrite, 2).SetLogic(true);
  for (int pin : {4, 17}) PinOf(d, kSnmpControl, pin).SetLogic(true);  // set relay 3, ALL OFF
  Step(d);
  // Both pins fall before the same step, so the driver meets the two edges together and puts them
  // into one request.
  for (int pin : {4, 17}) PinOf(d, kSnmpControl, pin).SetLogic(false);
  Step(d);
  ASSERT_EQ(Session().Sent.size(), 2u);
  EXPECT_EQ(Oids(Session().Sent.back()), (std::vector<std::string>{k38783 + ".3.4.0=1", k38783 + ".3.19.0=1"}));
  d.SimStop();
}

TEST_F(SnmpBoards, RepliesFromElsewhereAreIgnored) {
  // One stranger differs from the board only in its address, the other only in its port; either is
  // enough to be ignored.
  for (const auto& [host, port] : std::vector<std::pair<std::string, std::uint16_t>>{{"127.0.0.2", 161}, {"127.0.0.1", 162}}) {
    SCOPED_TRACE(host + ":" + std::to_string(port));
    TestSnmp().Reset();
    TCW100 d;
    d.SimStart();
    Step(d);
    TSnmpReply stranger = Session().From();
    stranger.SenderHost = host;
    stranger.SenderPort = port;
    stranger.Variables = {Var(k38783 + ".3.1.1.0", snmptype::Integer, 1)};
    Session().Replies.push_back(stranger);
    Step(d);
    // The foreign reply does not end the wait, so the board's own answer could still come.
    EXPECT_TRUE(d.Awaiting);
    EXPECT_FALSE(PinOf(d, kSnmpRead, 0).GetLogic());
    d.SimStop();
  }
}

TEST_F(SnmpBoards, NoReplyWithinTenSecondsSwitchesThePrefixAndAsksAtOnce) {
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<TTeracomSNMP>()> Make;
    bool BusyStaysHigh;
  } cases[] = {{"TCW100", [] { return std::make_unique<TCW100>(); }, true},
               {"TCW180", [] { return std::make_unique<TCW180>(); }, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TTeracomSNMP> d = Started(c.Make);
    // The request went out at 1 ms, so these steps end at 10000 ms, 9999 ms after it. The one that
    // follows completes the ten seconds and gives up.
    Step(*d, 9999);
    EXPECT_TRUE(d->Awaiting);
    Step(*d);
    EXPECT_FALSE(d->Awaiting);
    EXPECT_EQ(PinOf(*d, kSnmpRead, 0).Text, "no reply");
    EXPECT_EQ(d->BaseAddress, 0);
    // After a time-out the boards differ: Busy stays high on TCW100 and falls on TCW180.
    TPin& busy = *d->Ports[kSnmpControl]->Pins.back();
    EXPECT_EQ(busy.GetLogic(), c.BusyStaysHigh);
    // The ten seconds have used up the request delay as well, so the next request leaves at the
    // very next step, under the other prefix.
    Step(*d);
    ASSERT_EQ(Session().Sent.size(), 2u);
    EXPECT_EQ(Session().Sent[1].Variables.at(0).first.substr(0, k17095.size()), k17095);
    d->SimStop();
  }
}

TEST_F(SnmpBoards, RequestIdIsTheTickCountOfItsStepModulo65536) {
  // The tick count passes 65536 between the requests.
  TVirtualClockScope late{1'000'000, TVirtualClockStart{0, 65533, 0, 0}};
  TestSnmp().Reset();
  TCW100 d;
  d.RequestDelay = 0;
  d.SimStart();
  std::vector<std::uint32_t> ticks;
  // Each round takes two steps, one to send and one to take in the reply, since no new request
  // goes out while one is awaited.
  for (int i = 0; i < 3; ++i) {
    late->AdvanceCycle();
    d.MachEsJetzt();
    ASSERT_EQ(Session().Sent.size(), static_cast<std::size_t>(i + 1));
    // Read without moving the clock again, so this is the tick the driver saw when it sent. A tick
    // of 65538, for instance, gives the id 65538 - 65536 = 2.
    ticks.push_back(Clock().TickCount());
    EXPECT_EQ(Session().Sent.back().RequestId, ticks.back() % 65536u) << "tick " << ticks.back();
    Answer({});
    late->AdvanceCycle();
    d.MachEsJetzt();
    ASSERT_FALSE(d.Awaiting);
  }
  // These two checks guard the test itself: unless the ticks pass 65536, the modulo would change
  // nothing.
  EXPECT_LT(ticks.front(), 65536u);
  EXPECT_GE(ticks.back(), 65536u);
  d.SimStop();
}

TEST_F(SnmpBoards, ErrorStatusCountsAsNoReplyAndTheNextRequestWaitsItsDelay) {
  TCW100 d;
  d.SimStart();
  Step(d);
  Answer({}, 2);
  Step(d);
  EXPECT_EQ(PinOf(d, kSnmpRead, 3).Text, "no reply");
  EXPECT_EQ(PinOf(d, kSnmpRead, 3).GetValue(), 0);
  // An error switches the prefix just as a time-out does.
  EXPECT_EQ(d.EnterpiseID(), k17095 + ".");
  // The delay runs from the sending of the request, not from the error. Sent at 1 ms and refused
  // at 2 ms, the board stays quiet up to 1000 ms and sends again at 1001 ms.
  Step(d, 998);
  EXPECT_EQ(Session().Sent.size(), 1u);
  Step(d);
  EXPECT_EQ(Session().Sent.size(), 2u);
  d.SimStop();
}

TEST_F(SnmpBoards, RequestDelayZeroNeverTurnsClockEdgesIntoSets) {
  TCW110 d;
  d.RequestDelay = 0;
  // Each request finds its reply waiting as soon as it is sent, so the pace of the requests is set
  // by the driver alone.
  TestSnmp().OnSend = [](TFakeSnmp::TSession& s, const TSnmpRequest&) { s.Replies.push_back(s.From()); };
  d.SimStart();
  for (int i = 0; i < 20; ++i) {
    // High in even steps and low in odd ones, so every second step brings a falling edge, yet all
    // requests have to stay reads.
    PinOf(d, kSnmpControl, 1).SetLogic(i % 2 == 0);
    Step(d);
  }
  ASSERT_GE(Session().Sent.size(), 10u);
  for (const TSnmpRequest& q : Session().Sent) EXPECT_FALSE(q.Set);
  d.SimStop();
}

TEST_F(SnmpBoards, HostThatDoesNotOpenCountsAsRequestsWithoutReply) {
  TCW121 d;
  // A host text that the backend refuses. The driver goes on without a session: it still counts a
  // request as awaited and lets it run into the ten seconds.
  d.Host = "board;reboot";
  d.SimStart();
  EXPECT_TRUE(TestSnmp().Sessions.empty());
  Step(d);
  EXPECT_TRUE(d.Awaiting);
  Step(d, 10000);
  EXPECT_FALSE(d.Awaiting);
  EXPECT_EQ(PinOf(d, kSnmpRead, 0).Text, "no reply");
  d.SimStop();
}

// The dialog of a board at 192.0.2.10 as it opens, in English.
void OpenDialog(TCW180& d) {
  globals::LanguageIndex = 1;
  if (!TranslationTableExists()) BuildTranslationTable();
  d.Host = "192.0.2.10";
  d.KonfigDlg = d.CreateKonfigDialog();
  // Fills the rows from the driver, so the host has to be set before this.
  d.getKonfigData();
}

TEST_F(SnmpBoards, DialogTakesHostAndPort) {
  TCW180 d;
  OpenDialog(d);
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  std::vector<std::string> captions;
  for (int i = 0; i < sheet.RowCount(); ++i) captions.push_back(sheet.Row(i)->Caption);
  for (const char* row : {"IP", "SNMP Port", "Request Delay [x 100ms]", "Read Community", "Write Community"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), row), captions.end()) << row;
  for (int i = 0; i < sheet.RowCount(); ++i)
    if (sheet.Row(i)->Caption == "IP") static_cast<TEditPropEditor*>(sheet.Row(i)->Editor.get())->SetText("127.0.0.9");
  // SetText changes only the row's editor. WriteBack hands the rows' contents to the dialog, and
  // setKonfigData takes them from there into the driver, so the order of the two calls matters.
  sheet.WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.Host, "127.0.0.9");
  d.KonfigDlg.reset();
}

TEST_F(SnmpBoards, ScreenshotOfTheDialog) {
  TCW180 d;
  OpenDialog(d);
  // Sizes the dialog to its rows before the picture is taken. The test itself checks only that the
  // picture was saved.
  d.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*d.KonfigDlg), "tcw180-dialog.png"));
  d.KonfigDlg.reset();
}

}  // namespace
