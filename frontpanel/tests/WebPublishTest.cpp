// Web publishing from the program's side: the window connects to a scripted
// companion on loopback and answers its requests line by line.
#include <QImageReader>

#include <fstream>
#include <functional>

#include "PanelFixture.h"
#include "core/DataFiles.h"
#include "core/Translate.h"
#include "core/WebPublishing.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FrontPanel.h"
#include "platform/ClassRegistry.h"
#include "testsupport/frontpanel/WebPeer.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace fs = std::filesystem;

namespace {

using panel::TFrontplatte;

// Writes the line it is given into overview pages, and throws where told to.
class TWebLineElement : public TPanelElement {
 public:
  // Static, so a test can change the text without the element at hand; it outlives each test,
  // which is why SetUp puts the default back.
  static inline std::string Line = "<p>E1</p>";
  // The texts WebValue accepted, in order of arrival. "boom" throws before the push, so it leaves
  // no trace here.
  std::vector<std::string> Values;
  void WriteOverviewHtml(TStringList& lines) override { lines.Add(Line); }
  void WriteDetailHtml(TStringList& lines) override { lines.Add("<p>detail</p>"); }
  void WebValue(const std::string& text) override {
    if (text == "boom") throw std::runtime_error("bad value");
    Values.push_back(text);
  }
};

// The line the peer sends after each page it has read. KeepAliveCountAndShutDown sends another
// word in its place and sees the keep-alive count fall.
const char* const kToken = "53f907362";

// Runs a real window against a peer on the same machine. Tests drive the peer through Page and
// Register and then look at the page lines, the files in TempFiles and the values the element
// received.
class WebPublish : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The properties dialog saves the panel settings into the program folder.
    globals::ProgramDir = programDir_.Path();
    // AddElement makes the element from this name, so the class has to be registered before the
    // window is filled, and the static_cast there relies on the two names matching.
    ClassRegistry().RegisterClass<TWebLineElement>("TTestWebLineElement");
    TWebLineElement::Line = "<p>E1</p>";
    // The timeout is static and shared with other tests, so TearDown gives it back.
    savedTimeout_ = TWebThread::ReadTimeoutMs;
    TWebThread::ReadTimeoutMs = 200;
    globals::WebRefreshSeconds = 5;
    // The number the peer gets back as the old one in the name exchange, and the ClientNo in the
    // tab links.
    panel::WebClientNo = 3;
    // The parent folder is kept because the password file and TempFiles both lie directly in it;
    // TearDown removes the whole tree.
    data_ = fs::path(WebServerDataDir()).parent_path();
    peer_ = std::make_unique<TWebPeer>(data_);
    window_ = std::make_unique<TFrontplatte>();
    TFrontplatte& w = *window_;
    w.Title.SetText("Panel");
    w.Root().Designation = "Panel";
    w.Tabs = {"A", "B"};
    element_ = static_cast<TWebLineElement*>(w.AddElement(w.Root(), "TTestWebLineElement"));
    element_->Designation = "E1";
    element_->ShowTitle = false;
    // Panel numbers count from 0, so 1 is tab "B": the element's line is expected on the page for
    // FPL=1.
    element_->SetFrontplattenNR(1);
  }
  void TearDown() override {
    // The window goes first, so its end of the link is gone before the peer it talks to.
    window_.reset();
    peer_.reset();
    TWebThread::ReadTimeoutMs = savedTimeout_;
    // With an error code a failed removal does not throw, and the fixture's own TearDown still
    // runs.
    std::error_code ec;
    fs::remove_all(data_, ec);
    PanelTest::TearDown();
  }
  TWebPeer& Peer() { return *peer_; }
  TTempDir programDir_;
  TFrontplatte& Window() { return *window_; }
  // Mode 2 connects in the edit and the run appearance alike, so tests need not start the panel. A
  // failed ASSERT_TRUE leaves only this helper, not the test that called it.
  void Connect() {
    Window().SetPublishMode(2);
    ASSERT_TRUE(Peer().WaitConnected());
  }
  // A request is two lines: "FPL=" with the panel index, then an element path, left empty for the
  // overview. The first entry of the result is the number of lines that follow; the token has to
  // go out after the page is read, not before.
  std::vector<std::string> Page(const std::string& request) {
    Peer().Send(request);
    auto page = Peer().ReadPage();
    Peer().Send(std::string(kToken) + "\n");
    return page;
  }
  // "Name?" with the folder and the new number; the caption and old number that came back.
  std::vector<std::string> Register(const std::string& folder, const std::string& number) {
    Peer().Send("Name?\n" + folder + "\n");
    std::vector<std::string> answer;
    // A line that does not come is left out, so the answer is shorter than two entries and the
    // caller's comparison fails.
    for (int i = 0; i < 2; ++i)
      if (const auto l = Peer().ReadLine()) answer.push_back(*l);
    Peer().Send(number + "\n");
    return answer;
  }
  fs::path Temp() const { return data_ / "TempFiles"; }

  fs::path data_;
  TWebLineElement* element_ = nullptr;

 private:
  int savedTimeout_ = 0;
  std::unique_ptr<TWebPeer> peer_;
  std::unique_ptr<TFrontplatte> window_;
};

// The lines every full page begins with: nine of them, or ten with a refresh line. The refresh
// text is taken whole, because its form differs between pages.
std::vector<std::string> HeadLines(const std::string& refresh) {
  std::vector<std::string> head{"<head>"};
  if (!refresh.empty()) head.push_back(refresh);
  for (const char* l :
       {"<meta http-equiv=\"cache-control\" content=\"no-cache\">", "<script type=\"text/JavaScript\">",
        "function detectScrollbar()",
        "{if (navigator.appName == \"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}",
        "else {window.name=window.pageYOffset;}}", "function doScroll()",
        "{if (window.name) window.scrollTo(0, window.name);}</script></head>",
        "<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">"})
    head.push_back(l);
  return head;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The server hears a link only when its first line is the secret of the password
// file, which the user alone can read; a file others could read or change, or a
// link in its place, is no secret, and nothing is sent from it.
TEST_F(WebPublish, TheLinkOpensWithTheUsersSecret) {
  Connect();
  EXPECT_EQ(Register(data_.string(), "7"), (std::vector<std::string>{"Panel", "3"}));
  EXPECT_EQ(Peer().Proofs(1), std::vector<std::string>{Peer().Secret});

  const fs::path file = data_ / "password.txt";
  TTempDir outside;
  const struct {
    const char* name;
    std::function<void()> make;
  } rows[] = {
      {"missing", [] {}},
      {"readable by others", [&] { std::ofstream(file) << Peer().Secret << "\n"; fs::permissions(file, fs::perms::owner_read | fs::perms::others_read); }},
      {"writable by the group", [&] { std::ofstream(file) << Peer().Secret << "\n"; fs::permissions(file, fs::perms::owner_read | fs::perms::group_write); }},
      {"a link to a private file", [&] {
         // The target is readable by its owner alone, so the link itself is the one thing left to
         // refuse.
         std::ofstream(outside / "secret") << Peer().Secret << "\n";
         fs::permissions(outside / "secret", fs::perms::owner_read);
         fs::create_symlink(outside / "secret", file);
       }},
      {"a folder", [&] { fs::create_directory(file); }},
      {"empty", [&] { std::ofstream{file}; fs::permissions(file, fs::perms::owner_read); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Back to mode 0 first, so that the switch to 2 below is a fresh attempt to connect under this
    // row's file.
    Window().SetPublishMode(0);
    ASSERT_TRUE(Peer().WaitClosed());
    // Removes whatever the row before left under the name: a file, an empty folder, or a link
    // without touching its target.
    fs::remove(file);
    fs::remove(outside / "secret");
    row.make();
    Window().SetPublishMode(2);
    EXPECT_FALSE(Window().WebServerConnected());
  }
  // Still only the link from Connect: none of the rows got as far as the peer.
  EXPECT_EQ(Peer().Connections(), 1);
  // The last row left a file its owner may only read, which could not be opened for writing, so it
  // is removed rather than overwritten.
  fs::remove(file);
  std::ofstream(file) << Peer().Secret << "\n";
  // A new file gets its rights from the umask and may be readable by others; narrowing them is
  // what makes this file acceptable again.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  Window().SetPublishMode(2);
  ASSERT_TRUE(Peer().WaitConnections(2));
  EXPECT_EQ(Peer().Proofs(2), (std::vector<std::string>{Peer().Secret, Peer().Secret}));
}

TEST_F(WebPublish, NameExchangeRegistersAndLeavesTheIcon) {
  Connect();
  EXPECT_EQ(Register(data_.string(), "7"), (std::vector<std::string>{"Panel", "3"}));
  const fs::path icon = Temp() / "7.JPG";
  // The icon is written some time after the number is sent, so the test serves events until the
  // file is there.
  ASSERT_TRUE(Peer().Pump([&] { return fs::exists(icon); }));
  EXPECT_EQ(panel::WebClientNo, 7);
  QImageReader reader(QString::fromStdString(icon.string()));
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.read().size(), QSize(32, 32));
  EXPECT_EQ(Peer().BareLines(), 0);
}

TEST_F(WebPublish, HelpDocumentIsCopiedOnlyFromTheProjectOrProgramFolder) {
  TTempDir project, elsewhere;
  globals::ProjectDir = project.Path();
  std::ofstream(project / "hilfe.txt") << "project help";
  std::ofstream(elsewhere / "secret.txt") << "key";
  const struct {
    const char* name;
    bool allow;
    fs::path help;
    std::string before;  // already in TempFiles
    std::string after;   // "" none
  } rows[] = {
      {"help off", false, project / "hilfe.txt", "", ""},
      {"in the project", true, project / "hilfe.txt", "", "project help"},
      {"relative to the project", true, "hilfe.txt", "", "project help"},
      {"already there", true, project / "hilfe.txt", "older", "older"},
      {"outside both folders", true, elsewhere / "secret.txt", "", ""},
  };
  Connect();
  // Counted up before use, so the rows register as 11 to 15 and each waits for an icon of its own.
  int number = 10;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptied for each row, or a copy made for an earlier row would pass for this one's.
    for (const auto& f : fs::directory_iterator(Temp())) fs::remove(f.path());
    if (!row.before.empty()) std::ofstream(Temp() / row.help.filename()) << row.before;
    Window().AllowHelp = row.allow;
    Window().HelpFile = row.help.string();
    const std::string n = std::to_string(++number);
    Register(data_.string(), n);
    // The icon marks the exchange as handled; the checks below count on the help file having been
    // copied by then.
    ASSERT_TRUE(Peer().Pump([&] { return fs::exists(Temp() / (n + ".JPG")); }));
    const fs::path copy = Temp() / row.help.filename();
    // A missing copy reads as "", the same value the table uses for none.
    EXPECT_EQ(fs::exists(copy) ? FileBytes(copy) : "", row.after);
    const auto page = Page("FPL=0\n\n");
    const std::string link = "<a href=\"\\TempFiles\\" + row.help.filename().string() + "\">Help</a>";
    // The link depends on AllowHelp alone: the row outside both folders shows it although nothing
    // was copied.
    EXPECT_EQ(Has(page, link), row.allow);
  }
  EXPECT_EQ(Peer().Connections(), 1);
}

TEST_F(WebPublish, OverviewPageOfTheSecondTab) {
  Connect();
  // The refresh line brings a second "<head>" of its own, after the one HeadLines always puts
  // first.
  auto expected = HeadLines("<head><meta http-equiv=\"refresh\" content=\"5\">");
  for (const char* l :
       {"<BASEFONT SIZE=\"2\">", "<BODY BGCOLOR=#ECE9D8>", "<TITLE>Panel - B</TITLE>",
        "<FONT Size=\"5\">Panel</FONT></BR></BR>", " | ",
        "<span style=\"font-weight:normal\"><A HREF=\"/Front?ClientNo=3&FPLNo=0\">A</A></span> | ",
        "<span style=\"font-weight:bold\"><A HREF=\"/Front?ClientNo=3&FPLNo=1\">B</A></span> | ", "</BR>",
        "<p>E1</p>"})
    expected.push_back(l);
  // The count does not include itself: ten head lines and the nine above make "19".
  expected.insert(expected.begin(), std::to_string(expected.size()));
  EXPECT_EQ(Page("FPL=1\n\n"), expected);
  EXPECT_EQ(Peer().BareLines(), 0);
}

TEST_F(WebPublish, PageVariants) {
  Connect();
  // The page after an action has this line without the leading "<head>" that the regular one
  // carries. Has compares whole lines, so the two cannot be confused.
  const std::string refresh5 = "<meta http-equiv=\"refresh\" content=\"5\">";
  const std::string refresh7 = "<head><meta http-equiv=\"refresh\" content=\"7\">";
  // Anything but 5, so that the single five-second refresh after an action can be told from the
  // configured period.
  globals::WebRefreshSeconds = 7;
  // Element page: the frame and the detail, no head.
  auto detail = Page("FPL=1\nMainModul.E1\n");
  // Ends the test on a short answer, before detail[1] would read past its end.
  ASSERT_GE(detail.size(), 2u);
  EXPECT_EQ(detail[1], "<BASEFONT SIZE=\"2\">");
  EXPECT_EQ(detail.back(), "<p>detail</p>");
  // After an action: five seconds once, then the configured period.
  Peer().Send("Action!\nClient3.FPL1.MainModul.E1=on\n12\n");
  EXPECT_TRUE(Has(Page("FPL=1\n\n"), refresh5));
  EXPECT_EQ(element_->Values, std::vector<std::string>{"on"});
  EXPECT_TRUE(Has(Page("FPL=1\n\n"), refresh7));
  globals::WebRefreshSeconds = 0;
  const auto quiet = Page("FPL=0\n\n");
  // Entry 0 is the count, so entries 1 to 9 are the nine head lines; a period of 0 leaves the
  // refresh line out.
  EXPECT_EQ(std::vector<std::string>(quiet.begin() + 1, quiet.begin() + 10), HeadLines(""));
  // One tab: no tab part in the title, no links.
  Window().Tabs = {"A"};
  const auto single = Page("FPL=0\n\n");
  EXPECT_TRUE(Has(single, "<TITLE>Panel</TITLE>"));
  EXPECT_FALSE(Has(single, " | "));
  // Publishing off: the head only.
  Window().PublishMode = 0;
  // The count and nine head lines; the refresh period is still 0 here.
  EXPECT_EQ(Page("FPL=0\n\n").size(), 10u);
}

TEST_F(WebPublish, BadInputNeverLeavesADeadConnection) {
  // More digits than a 64-bit integer can hold, so converting it overflows.
  const std::string thirty(30, '9');
  const struct {
    const char* name;
    std::string request;
    std::string elementLine;
    std::vector<std::string> answer;  // read before the good request
    bool disconnects;
  } rows[] = {
      {"panel not a number", "FPL=x\n\n", "<p>E1</p>", {"0"}, false},
      {"panel beyond the tabs", "FPL=99\n\n", "<p>E1</p>", {"0"}, false},
      {"thirty digits", "FPL=" + thirty + "\n\n", "<p>E1</p>", {"0"}, false},
      {"action code not a number", "Action!\nClient3.FPL1.MainModul.E1=x\nx\n", "<p>E1</p>", {}, false},
      {"element throws", "Action!\nClient3.FPL1.MainModul.E1=boom\n12\n", "<p>E1</p>", {}, false},
      {"line feed in a line", "", "a\nb", {}, false},
      {"carriage return kept", "", "a\rb", {}, false},
      {"client number not a number", "Name?\n" + std::string("DATA") + "\nabc\n", "<p>E1</p>", {"Panel", "3"}, true},
      {"foreign data folder", "Name?\nFOREIGN\n", "<p>E1</p>", {}, true},
  };
  TTempDir foreign;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Connect();
    TWebLineElement::Line = row.elementLine;
    std::string request = row.request;
    // DATA and FOREIGN in the table stand for folders known only at run time; the lengths 4 and 7
    // are those of the two words.
    if (const auto at = request.find("DATA"); at != std::string::npos) request.replace(at, 4, data_.string());
    if (const auto at = request.find("FOREIGN"); at != std::string::npos) request.replace(at, 7, foreign.Path());
    if (!request.empty()) Peer().Send(request);
    for (const std::string& expected : row.answer) EXPECT_EQ(Peer().ReadLine(), expected);
    // "0" is a page of no lines, so the token is due after it just as after a full one.
    if (row.answer == std::vector<std::string>{"0"}) Peer().Send(std::string(kToken) + "\n");
    if (row.disconnects) {
      EXPECT_TRUE(Peer().WaitClosed());
      // A refused exchange leaves no file behind, neither in TempFiles nor in the folder the peer
      // named.
      EXPECT_TRUE(fs::is_empty(Temp()));
      EXPECT_TRUE(fs::is_empty(foreign.Path()));
      // What the 10-second timer does.
      Window().ConnectWebServer();
      ASSERT_TRUE(Peer().WaitConnected());
    }
    // The point of each row: a good request right after the bad one still gets its full page.
    const auto page = Page("FPL=1\n\n");
    ASSERT_FALSE(page.empty());
    // A line feed would split the line and upset the count sent ahead of the page, so it arrives
    // as a space; a carriage return comes through unchanged.
    const std::string shown = row.elementLine == "a\nb" ? "a b" : row.elementLine;
    EXPECT_EQ(page.back(), shown);
    // Holds for both action rows: "boom" throws before it is stored, and the action with a bad
    // code does not reach the element.
    EXPECT_TRUE(element_->Values.empty());
  }
  EXPECT_EQ(Peer().BareLines(), 0);
}

TEST_F(WebPublish, KeepAliveCountAndShutDown) {
  Connect();
  EXPECT_EQ(Window().WebKeepAlive(), 25);
  // Written out instead of calling Page, which would send the right token. Each wrong one costs
  // one: 25 - 3 = 22.
  for (int i = 0; i < 3; ++i) {
    Peer().Send("FPL=0\n\n");
    Peer().ReadPage();
    Peer().Send("nope\n");
  }
  ASSERT_TRUE(Peer().Pump([&] { return Window().WebKeepAlive() == 22; }));
  Page("FPL=0\n\n");
  // One right token lifts the count to 10000, whatever it had dropped to.
  ASSERT_TRUE(Peer().Pump([&] { return Window().WebKeepAlive() == 10000; }));
  Window().SetRunning(true);
  EXPECT_EQ(Window().WebKeepAlive(), 25);
  Peer().Send("ShutDown!\n");
  EXPECT_TRUE(Peer().WaitClosed());
  EXPECT_FALSE(Window().WebServerConnected());
}

// Mode 0 stays unconnected, mode 1 connects only while the panel runs, and mode 2 connects in both
// states.
TEST_F(WebPublish, PublishModeDecidesTheConnection) {
  const struct {
    int mode;
    bool running, connected;
  } rows[] = {{0, false, false}, {0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}, {2, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + (row.running ? " running" : " editing"));
    // Starts each row without a link and sets the mode last, so the connection seen comes from
    // that switch and not from the row before.
    Window().SetPublishMode(0);
    Window().SetRunning(row.running);
    Window().SetPublishMode(row.mode);
    EXPECT_EQ(Window().WebServerConnected(), row.connected);
    if (row.connected) {
      EXPECT_TRUE(Peer().WaitConnected());
    }
  }
  // Switched from 1 to 2 in the properties dialog while editing: connected at once.
  Window().SetPublishMode(0);
  Window().SetRunning(false);
  // Mode 1 while editing has no link, so the one found after the dialog can only come from the
  // change made in it.
  Window().SetPublishMode(1);
  EXPECT_FALSE(Window().WebServerConnected());
  TModalScript modal;
  // Queued before SetupBtnClick, which opens the dialog and returns only once the script has
  // answered it.
  modal.Then([](QDialog&) {
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    // The row is looked up by its translated caption, so the test does not depend on its position
    // in the sheet.
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (auto* combo = dynamic_cast<TComboPropEditor*>(sheet.Row(i)->Editor.get());
          combo && sheet.Row(i)->Caption == Translate("Veröffentlichen"))
        combo->SetItemIndex(2);
    // 1 closes the dialog as OK, which takes the rows over.
    return 1;
  });
  Window().SetupBtnClick();
  EXPECT_EQ(Window().GetPublishMode(), 2);
  EXPECT_TRUE(Window().WebServerConnected());
  EXPECT_TRUE(Peer().WaitConnected());
}

TEST_F(WebPublish, ActionQueriesDecodeEachField) {
  Connect();
  // "+" has to become a space before %2B becomes "+": "a+b%2B" gives "a b+", while the other order
  // would give "a b ". Likewise the "&" from %26 belongs to the value. Both actions go out in one
  // piece, so they must be taken apart by lines.
  Peer().Send("Action!\nClient3.FPL1.MainModul.E1=a+b%2B\n12\nAction!\nClient3.FPL1.MainModul.E1=A%26B\n12\n");
  // Requests are answered in order, so once this page is back both actions have been handled.
  Page("FPL=1\n\n");
  EXPECT_EQ(element_->Values, (std::vector<std::string>{"a b+", "A&B"}));
}

}  // namespace
