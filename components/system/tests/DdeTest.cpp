// The DDE components on sheets that run with the event loop between cycles and
// the virtual clock at 1 ms per cycle: the items a server offers, the order in
// which servers publish, clients that follow items, relinking, and pokes.
#include "testsupport/components/SystemFixtures.h"

#include "components/system/BT_DDE.h"
#include "core/Platine.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Application.h"
#include "platform/Dde.h"
#include "platform/Graphics.h"
#include "testsupport/classes/Records.h"
#include "testsupport/core/DialogFixtures.h"

namespace {

class DdeComponents : public ::testing::Test {
 protected:
  void SetUp() override { InstallDdeBusBackend(); }
  void TearDown() override {
    if (running_) sheet.StopSimulation();
  }

  TBT_DDE_Server* Server(int inputs, int y) {
    auto* s = static_cast<TBT_DDE_Server*>(PlaceClass(sheet, "TBT_DDE_Server", 300, y));
    s->SetInputCount(inputs);
    sheet.SetSheetName(sheet.Name);
    sheet.CreateDdeItems();
    return s;
  }
  // A text on every input: "<tag><index>".
  void FeedTexts(TIOBauteil& c, const std::string& tag) {
    for (int i = 0; i < c.InputCount; ++i) {
      auto* src = Place<TTestSource>(sheet, 2000, 300 + 200 * (sources_++));
      src->Outputs[0]->Name = "$";
      src->WriteAs = TTestSource::Kind::Text;
      src->Text = tag + std::to_string(i);
      Wire(sheet, *src->Outputs[0], *c.Inputs[static_cast<std::size_t>(i)]);
    }
  }
  template <class T = TBT_DDE_Client>
  T* Client(const std::string& className, const std::string& topic, const std::string& item, int y) {
    auto* c = static_cast<T*>(PlaceClass(sheet, className, 900, y));
    c->ServiceName = dde::ServiceName();
    c->TopicName = topic;
    c->ItemName = item;
    return c;
  }
  void Start() {
    sheet.StartSimulation();
    running_ = true;
  }
  void Stop() {
    sheet.StopSimulation();
    running_ = false;
  }
  // One cycle, then the event loop: what the cycle published is delivered before the next.
  void Cycle() {
    sheet.SimulationStep();
    ProcessEvents();
  }
  static std::string ItemText(const std::string& name) {
    const TDdeServerItem* item = TBT_DDE_Server::SharedConversation().FindItem(name);
    return item ? item->Text() : "<none>";
  }

  TVirtualClockScope clock{1'000'000};
  TPlatine sheet;

 private:
  int sources_ = 0;
  bool running_ = false;
};

// Every item a conversation delivers, in order.
class TItemSpy {
 public:
  TItemSpy(const std::string& topic, const std::vector<std::string>& items) {
    EXPECT_TRUE(conv_.SetLink(dde::ServiceName(), topic));
    for (const std::string& name : items) {
      auto item = std::make_unique<TDdeClientItem>();
      item->SetDdeConv(&conv_);
      item->SetDdeItem(name);
      TDdeClientItem* raw = item.get();
      item->OnChange = [this, raw, name] { Log.push_back(name + "=" + raw->Text()); };
      items_.push_back(std::move(item));
    }
    ProcessEvents();
    Log.clear();
  }
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
  std::vector<std::string> Log;

 private:
  TDdeClientConv conv_;
  std::vector<std::unique_ptr<TDdeClientItem>> items_;
};

TEST_F(DdeComponents, ServerOffersOneItemPerInputWithZero) {
  Server(4, 300);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ItemText("MAIN_DDES1_S" + std::to_string(i)), "0") << i;
  EXPECT_EQ(ItemText("MAIN_DDES1_S4"), "<none>");
  EXPECT_EQ(ItemText("main_ddes1_s2"), "0") << "item names compare ignoring case";
}

// Fresh servers whose every input text changed, the first cycle 1 ms after the start:
// the turn alternates, a server that published skips its next turn, and no more than
// one item changes per millisecond.
TEST_F(DdeComponents, ServersTakeTurnsAtOneItemPerMillisecond) {
  struct TCase {
    int Servers;
    std::vector<std::vector<std::string>> PerCycle;
  };
  const TCase cases[] = {
      {1, {{"A1"}, {}, {"A2"}, {}, {"A3"}, {}, {"A0"}, {}}},
      {2, {{"A1"}, {"B1"}, {}, {"A2"}, {"B2"}, {}, {"A3"}, {"B3"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Servers);
    TPlatine local;
    std::vector<std::string> names;
    const char* tags[] = {"A", "B"};
    for (int s = 0; s < c.Servers; ++s) {
      auto* server = static_cast<TBT_DDE_Server*>(PlaceClass(local, "TBT_DDE_Server", 300, 300 + 1000 * s));
      for (int i = 0; i < 4; ++i) {
        auto* src = Place<TTestSource>(local, 2000, 300 + 1000 * s + 200 * i);
        src->Outputs[0]->Name = "$";
        src->WriteAs = TTestSource::Kind::Text;
        src->Text = std::string(tags[s]) + std::to_string(i);
        Wire(local, *src->Outputs[0], *server->Inputs[static_cast<std::size_t>(i)]);
        names.push_back("MAIN_DDES" + std::to_string(s + 1) + "_S" + std::to_string(i));
      }
    }
    TItemSpy spy("DDE", names);
    local.StartSimulation();
    for (const auto& expected : c.PerCycle) {
      local.SimulationStep();
      ProcessEvents();
      std::vector<std::string> published;
      for (const std::string& entry : spy.Take()) published.push_back(entry.substr(entry.find('=') + 1));
      EXPECT_EQ(published, expected);
    }
    local.StopSimulation();
  }
}

TEST_F(DdeComponents, AnUnchangedTextPublishesNothing) {
  auto* server = Server(2, 300);
  for (int i = 0; i < 2; ++i) {
    auto* src = Place<TTestSource>(sheet, 2000, 300 + 200 * i);
    src->Outputs[0]->Name = "$";
    src->WriteAs = TTestSource::Kind::Text;
    src->Text = "0";
    Wire(sheet, *src->Outputs[0], *server->Inputs[static_cast<std::size_t>(i)]);
  }
  TItemSpy spy("DDE", {"MAIN_DDES1_S0", "MAIN_DDES1_S1"});
  Start();
  for (int i = 0; i < 12; ++i) Cycle();
  EXPECT_TRUE(spy.Log.empty());
  EXPECT_EQ(TBT_DDE_Server::CurrentServer(), server) << "the turns went on all the same";
}

TEST_F(DdeComponents, ClientShowsAPublishedTextInTheNextCycleOnly) {
  auto* server = Server(4, 300);
  FeedTexts(*server, "in");
  auto* client = Client("TBT_DDE_Client", "DDE", "MAIN_DDES1_S2", 1500);
  Start();
  EXPECT_TRUE(client->Connected);
  // S1 in cycle 1, S2 in cycle 3: the client comes after the server in every cycle.
  for (int i = 0; i < 2; ++i) Cycle();
  sheet.SimulationStep();
  EXPECT_EQ(ItemText("MAIN_DDES1_S2"), "in2");
  EXPECT_EQ(OutText(*client, 0), "0") << "not within the cycle that published it";
  ProcessEvents();
  Cycle();
  EXPECT_EQ(OutText(*client, 0), "in2");

  // The first cycle after a start puts the item's text out though it is the one shown at the stop.
  sheet.StopSimulation();
  client->Outputs[0]->SetText("changed meanwhile");
  Start();
  sheet.SimulationStep();
  EXPECT_EQ(OutText(*client, 0), "in2");
}

TEST_F(DdeComponents, DialogFourToEightInputsGivesEightItemsAtOnce) {
  if (!TranslationTableExists()) BuildTranslationTable();
  auto* server = Server(4, 300);
  TModalScript modal;
  modal.Then([](QDialog&) {
    DialogRow<TComboPropEditor>(0)->SetItemIndex(7);
    return mrOk;
  });
  server->EditProperties();
  EXPECT_EQ(server->InputCount, 8);
  EXPECT_EQ(server->Items().size(), 8u);
  EXPECT_EQ(ItemText("MAIN_DDES1_S7"), "0");
}

TEST_F(DdeComponents, ClientDialogNamesServiceTopicAndItem) {
  if (!TranslationTableExists()) BuildTranslationTable();
  auto client = CreateAs<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke");
  TModalScript modal;
  modal.Then([](QDialog&) {
    EXPECT_EQ(DialogRowCaptions(), (std::vector<std::string>{"Server", "Thema", "Objekt", Translate("Optionen"),
                                                             Translate("Name"), Translate("Zur Laufzeit einstellbar")}));
    EXPECT_EQ(Default_Dlg().HelpContext, 0);
    EXPECT_EQ(DialogRow<TEditPropEditor>(0)->Edit->width(), 200);
    DialogRow<TEditPropEditor>(0)->SetText("Excel");
    DialogRow<TEditPropEditor>(1)->SetText("Sheet1");
    DialogRow<TEditPropEditor>(2)->SetText("R1C1");
    return mrOk;
  });
  client->EditProperties();
  auto back = CreateAs<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke");
  ReadInto(*back, RecordOf(*client));
  EXPECT_EQ(back->ServiceName, "Excel");
  EXPECT_EQ(back->TopicName, "Sheet1");
  EXPECT_EQ(back->ItemName, "R1C1");
}

TEST_F(DdeComponents, ServerWithNumberZeroPublishesNothing) {
  auto server = CreateAs<TBT_DDE_Server>("TBT_DDE_Server");
  server->SheetName = "MAIN";
  server->CreateItems();
  EXPECT_TRUE(server->Items().empty());
  TFeed feed(*server);
  feed.Set(0, T("x"));
  server->SimStart();
  for (int i = 0; i < 4; ++i) ::Cycle(*server, *clock);
  EXPECT_EQ(TBT_DDE_Server::CurrentServer(), nullptr);
}

// The removed server held the turn: the other one goes on without touching it.
TEST_F(DdeComponents, DeletingTheServerThatHoldsTheTurn) {
  auto a = CreateAs<TBT_DDE_Server>("TBT_DDE_Server");
  auto b = CreateAs<TBT_DDE_Server>("TBT_DDE_Server");
  for (auto* s : {a.get(), b.get()}) {
    s->SheetName = "T";
    s->SetNumber(s == a.get() ? 1 : 2);
    s->CreateItems();
  }
  TFeed feedB(*b);
  feedB.Set(1, T("b1")).Set(2, T("b2"));
  a->SimStart();
  b->SimStart();
  clock->AdvanceCycle();
  a->Calculate();
  b->Calculate();
  ASSERT_EQ(TBT_DDE_Server::CurrentServer(), a.get());
  a.reset();
  EXPECT_EQ(TBT_DDE_Server::CurrentServer(), nullptr);
  for (int i = 0; i < 3; ++i) {
    clock->AdvanceCycle();
    b->Calculate();
  }
  EXPECT_EQ(TBT_DDE_Server::CurrentServer(), b.get());
  EXPECT_EQ(ItemText("T_DDES2_S1"), "b1");
  EXPECT_EQ(ItemText("T_DDES2_S2"), "b2");
}

// At 7 ms per cycle the tick count is a multiple of 3000 only every 21 s; the client
// tries again at the first cycle 3000 ms or more after its last attempt.
TEST_F(DdeComponents, ClientRelinksEveryThreeSecondsOfSimulationTime) {
  clock->SetNsPerCycle(7'000'000);
  TFakeDde fake;
  SetDdeBackend(&fake);
  auto* client = Client("TBT_DDE_Client", "DDE", "X", 300);
  client->ServiceName = "nobody";
  Start();
  ASSERT_EQ(fake.Links, 1);
  std::vector<int> attempts;
  for (int cycle = 1; cycle <= 3000; ++cycle) {
    const int before = fake.Links;
    sheet.SimulationStep();
    if (fake.Links != before) attempts.push_back(cycle);
  }
  EXPECT_EQ(attempts, (std::vector<int>{429, 858, 1287, 1716, 2145, 2574}));
  EXPECT_FALSE(client->Connected);
  fake.Servers.insert({"nobody", "DDE"});
  for (int cycle = 0; cycle < 429; ++cycle) sheet.SimulationStep();
  EXPECT_TRUE(client->Connected);
  Stop();
}

TEST_F(DdeComponents, PokeSendsOncePerFallingEdgeAtMostAThousandCharacters) {
  TDdeServerConv topic;
  topic.SetName("PT");
  TDdeServerItem target(topic, "X", "");
  // The sources come first in the cycle, so the poke sees their levels of the same cycle.
  auto* text = Place<TTestSource>(sheet, 2000, 300);
  text->Outputs[0]->Name = "$";
  text->WriteAs = TTestSource::Kind::Text;
  const std::string longText = std::string(600, 'a') + std::string(600, 'b') + std::string(300, 'c');
  text->Text = longText;
  auto* clk = Place<TTestSource>(sheet, 2000, 700);
  clk->WriteAs = TTestSource::Kind::Bit;
  clk->Bit = true;
  auto* poke = Client<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke", "pt", "x", 300);
  Wire(sheet, *text->Outputs[0], *poke->Inputs[0]);
  Wire(sheet, *clk->Outputs[0], *poke->Inputs[1]);
  Start();
  ASSERT_TRUE(poke->Connected);
  Cycle();
  EXPECT_EQ(target.Text(), "");
  clk->Bit = false;
  Cycle();
  EXPECT_EQ(target.Text(), longText.substr(0, 1000));
  text->Text = "second";
  Cycle();
  clk->Bit = true;
  Cycle();
  EXPECT_EQ(target.Text(), longText.substr(0, 1000)) << "neither a held low nor a rising edge sends";
  clk->Bit = false;
  Cycle();
  EXPECT_EQ(target.Text(), "second");
}

// A poke to an item of the program's own server sets its text, which the item's
// clients receive; the server puts its input back at that input's next turn.
TEST_F(DdeComponents, PokeToAnOwnServerItem) {
  auto* server = Server(2, 300);
  FeedTexts(*server, "in");
  auto* clk = Place<TTestSource>(sheet, 4000, 3400);
  clk->WriteAs = TTestSource::Kind::Bit;
  clk->Bit = true;
  auto* text = Place<TTestSource>(sheet, 4000, 3000);
  text->Outputs[0]->Name = "$";
  text->WriteAs = TTestSource::Kind::Text;
  text->Text = "poked";
  auto* poke = Client<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke", "DDE", "MAIN_DDES1_S0", 3000);
  Wire(sheet, *clk->Outputs[0], *poke->Inputs[1]);
  Wire(sheet, *text->Outputs[0], *poke->Inputs[0]);
  Start();
  Cycle();  // S1 published
  clk->Bit = false;
  Cycle();  // the server skips; the poke lands
  EXPECT_EQ(ItemText("MAIN_DDES1_S0"), "poked");
  Cycle();  // S0's turn: the input differs from the poked text
  EXPECT_EQ(ItemText("MAIN_DDES1_S0"), "in0");
  EXPECT_EQ(OutText(*poke, 0), "poked") << "the poking client follows the item too";
}

}  // namespace

// Each of the three says "DDE" upwards in its body, between the top and the
// designator, black or red when selected: the client's low body included.
TEST(DdeSymbols, DdeReadsUpwardsInsideTheBody) {
  for (const char* cls : {"TBT_DDE_Server", "TBT_DDE_Client", "TBT_DDE_Client_Poke"}) {
    auto component = Create(cls);
    component->SetNumber(1);
    for (bool selected : {false, true}) {
      component->Selected = selected;
      TRecordingCanvas canvas(2000, 2000);
      component->Paint(canvas);
      std::vector<TCanvasCall> words;
      for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
        if (call.Text == "DDE") words.push_back(call);
      ASSERT_EQ(words.size(), 1u) << cls << " selected " << selected;
      const TCanvasCall& word = words.front();
      EXPECT_EQ(word.Font.Orientation, 900) << cls;
      EXPECT_EQ(word.Font.Color, selected ? clr::Red : clr::Black) << cls;
      canvas.Font = word.Font;
      canvas.Font.Orientation = 0;
      const int length = canvas.TextWidth("DDE");
      const TRect& body = component->Body;
      // Turned upwards, the text runs from its anchor up by its length.
      EXPECT_GE(word.Args[1] - length, body.Top) << cls;
      EXPECT_LE(word.Args[1], body.Bottom - 30) << cls << ": clear of the designator";
      EXPECT_GE(word.Args[0], body.Left) << cls;
      EXPECT_LE(word.Args[0] + canvas.TextHeight("DDE"), body.Right) << cls;
    }
  }
}
