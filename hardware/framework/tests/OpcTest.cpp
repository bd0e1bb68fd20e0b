// OPC clients: configured through their dialog against the in-memory server,
// the exchange rules of the read and write clients on the virtual clock, and
// the program's own backend, which has no OPC DA to offer.
#include "testsupport/hardware/HwFixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/ui/DLG_Default.h"
#include "hardware/framework/DLG_OPC.h"
#include "hardware/framework/IO_OPC.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "testsupport/hardware/MemoryOpc.h"
#include "testsupport/hardware/Screenshots.h"

namespace {

// Drives the OPC read and write clients against an in-memory server whose log shows each call they
// make. Every test starts with that server as the backend, configures a client through its dialog,
// starts it and steps the virtual clock, so an exchange can be tied to a tick. Expectations are
// read from the server's log on one side and from the client's pins on the other. The dialog tests
// work on the widgets directly, and the last test swaps in the program's own backend to see a
// start without any server.
class Opc : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    server_.Servers["Mem.Server"] = {{"A", {kVtR8, "2.5"}}, {"S", {kVtBstr, "hello"}}, {"B", {kVtR8, "0"}}};
    server_.Servers["Mem.Other"] = {{"X", {kVtR8, "1"}}};
    previous_ = SetOpcBackend(&server_);
  }
  void TearDown() override {
    // The earlier backend has to return here, because the in-memory server is a member of the
    // fixture and is destroyed with it.
    SetOpcBackend(previous_);
    HwTest::TearDown();
  }
  // The dialog as the user leaves it with OK.
  static void Configure(TOPC_DA2_Client& d, const std::string& server, const std::vector<std::string>& items,
                        int rate = 500) {
    d.CreateKonfigDialog();
    // The dialog is filled from the client first; done after the setters below, it would overwrite
    // the server, items and rate just chosen.
    d.getKonfigData();
    d.Dialog()->SetServerText(server);
    d.Dialog()->SetUsedItems(items);
    d.Dialog()->SetUpdateRate(rate);
    d.setKonfigData();
  }
  static TPin& Pin(TOPC_DA2_Client& d, int i) { return *d.ItemPort()->Pins[static_cast<std::size_t>(i)]; }
  // Steps of 1 ms on the virtual clock.
  static void Run(TVirtualClock& clock, TOPC_DA2_Client& d, int steps) {
    for (int i = 0; i < steps; ++i) {
      clock.AdvanceCycle();
      d.MachEsJetzt();
    }
  }

  TMemoryOpc server_;
  IOpcBackend* previous_ = nullptr;
};

TEST_F(Opc, ConfigurationNamesThePinsAfterTheItemsAndTheirTypes) {
  TOPC_DA2_WriteClient w;
  EXPECT_EQ(w.Name, "OPC Data Access V2 Client (Write)");
  EXPECT_EQ(w.Ports[0]->Name, "Write items");
  EXPECT_EQ(w.Praefix(), "OPCW-");
  Configure(w, "Mem.Server", {"A", "S"});
  // Two items and the EN pin, which only the write client has; the read client further down ends
  // up with two pins. A "$" before the short name marks an item the server reports as a string.
  ASSERT_EQ(w.ItemPort()->Pins.size(), 3u);
  EXPECT_EQ(Pin(w, 0).ShortName, "W0");
  EXPECT_EQ(Pin(w, 0).Name, "A");
  EXPECT_EQ(Pin(w, 1).ShortName, "$W1");
  EXPECT_EQ(Pin(w, 2).ShortName, "EN");
  EXPECT_EQ(w.Name, "Mem.Server");
  EXPECT_FALSE(w.Running) << "the connection only learnt the types";
  EXPECT_FALSE(w.Connected());
  TOPC_DA2_ReadClient r;
  EXPECT_EQ(r.BiboName(), "OPC DA V2 Client\r(READ)");
  Configure(r, "Mem.Server", {"S", "A"});
  EXPECT_EQ(Pin(r, 0).ShortName, "$R0");
  EXPECT_EQ(Pin(r, 1).ShortName, "$R1");
  EXPECT_EQ(r.ItemPort()->Pins.size(), 2u);
  // Each client added one group while being configured, with the helper's default rate of 500,
  // although neither was started.
  EXPECT_EQ(server_.Count("AddGroup RereDeva 500"), 2);
}

TEST_F(Opc, WriteClientSendsOnTheEnableEdgeAndOnChanges) {
  // The decimal comma is what turns the pin value 1.5 into the text "1,5" expected in the log.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  TVirtualClockScope clock(1'000'000);
  TOPC_DA2_WriteClient w;
  // At a rate of 10 ms, each run of 50 steps of 1 ms leaves room for several exchanges, so a
  // client that wrote on every exchange would show up in the counts.
  Configure(w, "Mem.Server", {"A", "S"}, 10);
  w.SimStart();
  Pin(w, 0).SetValue(1.5L);
  Pin(w, 1).Text = "on";
  const auto run = [&](int steps) { Run(*clock, w, steps); };
  // Drops the entries from configuring and starting, so that the whole log can be compared below
  // and RemoveGroup is counted for this run alone.
  server_.Log.clear();
  run(50);
  EXPECT_EQ(server_.Count("Write"), 0) << "EN low writes nothing";
  Pin(w, 2).SetLogic(true);
  run(50);
  EXPECT_EQ(server_.Log, (std::vector<std::string>{"Write A 1,5", "Write S on"}));
  Pin(w, 0).SetValue(2);
  run(50);
  EXPECT_EQ(server_.Log.back(), "Write A 2");
  // Two writes on the edge and one for the changed A; S was not sent again.
  EXPECT_EQ(server_.Count("Write"), 3);
  // Low, then high again: every item once more, changed or not.
  Pin(w, 2).SetLogic(false);
  run(50);
  Pin(w, 2).SetLogic(true);
  run(50);
  // The three writes so far plus both items on the new edge.
  EXPECT_EQ(server_.Count("Write"), 5);
  w.SimStop();
  EXPECT_EQ(server_.Count("RemoveGroup"), 1);
  // The group is removed before the server is released, so Release is the last entry.
  EXPECT_EQ(server_.Log.back(), "Release");
}

TEST_F(Opc, UpdateRateLimitsTheExchangeAlsoAcrossTheTickWrap) {
  // The second start lies 700 ticks before the largest 32-bit value, so the counter wraps to 0
  // within the first second of the run. A client comparing ticks by size instead of by difference
  // would stall or exchange too often there.
  for (std::uint32_t startTick : {0u, 0xFFFFFFFFu - 700u}) {
    SCOPED_TRACE(startTick);
    server_.Log.clear();
    TVirtualClockScope clock(1'000'000, {0, startTick, 0, 0});
    TOPC_DA2_ReadClient r;
    Configure(r, "Mem.Server", {"A"});
    r.SimStart();
    std::vector<std::uint32_t> exchanges;
    for (int i = 0; i < 3000; ++i) {
      clock->AdvanceCycle();
      // The log is counted around each call, which gives the exact tick of every exchange.
      const int before = server_.Count("Read");
      r.MachEsJetzt();
      if (server_.Count("Read") > before) exchanges.push_back(Clock().TickCount());
    }
    ASSERT_GE(exchanges.size(), 4u);
    // With gaps of at least 500 ms, 3000 ms hold six exchanges at most, for instance at 1, 501 and
    // so on up to 2501.
    EXPECT_LE(exchanges.size(), 6u);
    // The unsigned subtraction stays right over the wrap: from 0xFFFFFFFF to 499 it gives 500.
    for (std::size_t i = 1; i < exchanges.size(); ++i) EXPECT_GE(exchanges[i] - exchanges[i - 1], 500u) << i;
    EXPECT_EQ(Pin(r, 0).GetValue(), 2.5L);
    EXPECT_EQ(Pin(r, 0).Text, "2.5");
    r.SimStop();
  }
}

TEST_F(Opc, FailedReadKeepsTextAndPin) {
  TVirtualClockScope clock(1'000'000);
  TOPC_DA2_ReadClient r;
  Configure(r, "Mem.Server", {"S"}, 10);
  r.SimStart();
  Run(*clock, r, 20);
  EXPECT_EQ(Pin(r, 0).Text, "hello");
  // The server's value changes as well, so the check tells a kept text from one that was read
  // again or blanked.
  server_.Servers["Mem.Server"]["S"].Value = "changed";
  server_.FailRead = true;
  Run(*clock, r, 20);
  EXPECT_EQ(Pin(r, 0).Text, "hello");
  r.SimStop();
}

TEST_F(Opc, GroupRefusedLeavesThePinsAndStopsNothing) {
  TVirtualClockScope clock(1'000'000);
  TOPC_DA2_ReadClient r;
  Configure(r, "Mem.Server", {"A"}, 10);
  // Set only after configuring, which needs a group of its own to learn the item types.
  server_.FailGroup = true;
  EXPECT_NO_THROW(r.SimStart());
  // Differs from the server's 2.5, so any value the client put into the pin would be noticed.
  Pin(r, 0).SetValue(9);
  Run(*clock, r, 20);
  EXPECT_EQ(Pin(r, 0).GetValue(), 9);
  r.SimStop();
}

// The client's dialog made again and filled from the client, not yet shown.
TOPCclientDlg& OpenDialog(TOPC_DA2_ReadClient& r) {
  r.CreateKonfigDialog();
  r.getKonfigData();
  return static_cast<TOPCclientDlg&>(*r.Dialog());
}

TEST_F(Opc, DialogKeepsTheItemsOfTheSameServerAndClearsThemForAnother) {
  TOPC_DA2_ReadClient r;
  Configure(r, "Mem.Server", {"S", "A"});
  auto& dlg = OpenDialog(r);
  // The dialog is not on screen, so visibility would be false for every widget; isHidden tells
  // whether the button itself was hidden.
  EXPECT_TRUE(dlg.BrowseBtn->isHidden());
  dlg.FormShow();
  EXPECT_EQ(dlg.cbServers->count(), 2);
  EXPECT_EQ(dlg.lbItems->count(), 3) << "the server's items are browsed";
  EXPECT_EQ(dlg.UsedItems(), (std::vector<std::string>{"S", "A"}));
  // Reordered by the user.
  dlg.lbUsedItems->setCurrentRow(1);
  dlg.UpBtnClick();
  EXPECT_EQ(dlg.UsedItems(), (std::vector<std::string>{"A", "S"}));
  EXPECT_FALSE(dlg.UpBtn->isEnabled());
  EXPECT_TRUE(dlg.DownBtn->isEnabled());
  dlg.lbItems->setCurrentRow(0);
  dlg.AddBtnClick();
  EXPECT_EQ(dlg.UsedItems().size(), 3u);

  // The new server is chosen in the box and the handler then called by hand, as for a choice by
  // the user. The chosen items belonged to the old server and must not be carried over to the new
  // one.
  dlg.cbServers->setCurrentIndex(dlg.cbServers->findText("Mem.Other"));
  dlg.cbServersChange(true);
  EXPECT_TRUE(dlg.UsedItems().empty());
  EXPECT_EQ(dlg.lbItems->count(), 1);
  r.RestoreKonfigData();
}

// The word Screenshot has to stay in the test's name, as the picture helper fails tests without
// it.
TEST_F(Opc, ScreenshotOfTheDialog) {
  TOPC_DA2_ReadClient r;
  Configure(r, "Mem.Server", {"S", "A"});
  auto& dlg = OpenDialog(r);
  dlg.FormShow();
  dlg.show();
  EXPECT_TRUE(SaveScreenshot(dlg, "opc-client-dialog.png"));
  dlg.hide();
  r.RestoreKonfigData();
}

TEST_F(Opc, ProgramBackendHasNoServersAndTheStartGoesOn) {
  SetOpcBackend(&UnavailableOpcBackend());
  EXPECT_TRUE(OpcBackend().ListServers("").empty());
  TRecordingDialogs dialogs;
  TOPC_DA2_WriteClient w;
  w.Server = "Vendor.Server.1";
  w.Items.Add("A");
  // No dialog runs here, since there is no server to browse, so the pin for the one item is built
  // by hand and the flat list renewed after it.
  w.ItemPort()->BuildPins(1, false);
  w.RebuildPinList();
  Pin(w, 0).SetValue(3);
  EXPECT_NO_THROW(w.SimStart());
  EXPECT_TRUE(w.Running);
  EXPECT_NO_THROW(w.SimStart());
  for (int i = 0; i < 5; ++i) w.MachEsJetzt();
  EXPECT_EQ(Pin(w, 0).GetValue(), 3);
  // Two starts and five cycles lead to a single message, because the second start found the client
  // already running.
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Requests[0].Text,
            "OPC-DA-Server \"Vendor.Server.1\" nicht verfügbar: OPC DA (COM) gibt es auf diesem System nicht.");
  w.SimStop();
  w.SimStart();
  EXPECT_EQ(dialogs.Requests.size(), 2u) << "once per run";
  w.SimStop();

  // The record comes back byte for byte.
  w.Host = "plant-pc";
  w.UpdateRate = 750;
  const TBytes written = Written([&](TStream& s, TWriter& wr) { w.writeToStream(s, wr); });
  TOPC_DA2_WriteClient back;
  ReadBytes(written, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Server, "Vendor.Server.1");
  EXPECT_EQ(back.Host, "plant-pc");
  EXPECT_EQ(back.UpdateRate, 750);
  ASSERT_EQ(back.Items.Count(), 1);
  EXPECT_EQ(back.Items[0].ItemID, "A");
  // Writing the client that was read back gives the same bytes, so no stored field is lost or
  // altered on the way.
  EXPECT_EQ(Written([&](TStream& s, TWriter& wr) { back.writeToStream(s, wr); }), written);
  // A stored rate beyond the dialog's range is brought back into it.
  const TBytes tail = Concat({Str("h"), Str("p"), Int(1), Int(0)});
  OpcClientRecord record;
  ReadBytes(tail, [&](TStream&, TReader& r) { record.Read(r); });
  // Both integers in the record are below 10, and the rate comes out as 10: a rate that is too
  // small is raised, not refused.
  EXPECT_EQ(record.UpdateRate, 10);
}

}  // namespace
