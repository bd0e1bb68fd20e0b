// The companion web server as a real child process: programs on its link, browsers
// on its HTTP side, and the hostile requests it must turn away before anything
// reaches a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestPaths.h"
#include "platform/LineClient.h"
#include "testsupport/frontpanel/Companion.h"
#include "testsupport/platform/TempDir.h"

namespace fs = std::filesystem;

namespace {

// What a program is expected to receive as the third line of a page request, after the panel line
// and the control line, once its page has been taken.
const char* const kToken = "53f907362";
// Short enough that a silent program costs the test a moment only.
const char* const kTestLinkTimeout = "1000";

// Starts one server per test in a temporary home folder and offers the two sides that talk to it:
// Get as the browser, Connect as a linked program. Tests compare what the browser was answered
// with what the program saw, which shows whether a request got through.
class KxWebCompanion : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use the ports without
  // checking them.
  void SetUp() override {
    companion_ = Start();
    ASSERT_TRUE(companion_->Started()) << companion_->FirstLine;
  }
  // Port 0 lets the system pick free ports, so test runs do not collide. The loopback address is
  // added only when the caller brings no --http of its own. Each call uses the same home folder,
  // so a second server meets the lock and the password of the first.
  std::unique_ptr<TCompanionProcess> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--link-port", "0", "--link-timeout", kTestLinkTimeout};
    if (std::find(extra.begin(), extra.end(), "--http") == extra.end()) extra.insert(extra.end(), {"--http", "127.0.0.1:0"});
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<TCompanionProcess>(KORVIX_WEBSERVER_PROGRAM, args, home_.Path());
  }
  TCompanionProcess& Companion() { return *companion_; }
  fs::path Data() const { return home_ / "KXWebServer10"; }
  // As the user's browser asks, with the password from the data folder, unless the
  // request brings an Authorization of its own.
  THttpAnswer Get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {},
                  const std::string& method = "GET") {
    // The secret is read from the file for each request, so it is right after a restart as well. A
    // test that wants to send wrong credentials passes its own Authorization header; one that
    // wants none must call HttpGet directly.
    if (std::none_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "Authorization"; }))
      headers.push_back(BasicAuthorization(CompanionSecret(Data())));
    return HttpGet(Companion().HttpPort, target, headers, method);
  }
  // Waits until the server has given a number, so a request that follows finds the program linked.
  // old is the number the program asks to have back; "0" is the default for one that had none.
  std::unique_ptr<TScriptedProgram> Connect(const std::string& caption, const std::string& old = "0") {
    auto program = std::make_unique<TScriptedProgram>(Companion().LinkPort, CompanionSecret(Data()), caption, old);
    EXPECT_NE(program->WaitNumber(), 0);
    return program;
  }
  std::string Own() const { return "http://127.0.0.1:" + std::to_string(companion_->HttpPort); }

  // Declared before companion_ and so destroyed after it: the process object goes first, then the
  // folder the process works in.
  TTempDir home_;
  std::unique_ptr<TCompanionProcess> companion_;
};

TEST_F(KxWebCompanion, IndexAndPagesAsTheProgramWroteThem) {
  // Without --language the index is in English, the text of row "1" in the language test below.
  EXPECT_NE(Get("/").Body.find("No panel is published."), std::string::npos);
  // The caption is markup on purpose: the index must show it as text, which the two searches below
  // check from both sides.
  auto program = Connect("<b>&");
  EXPECT_EQ(program->WaitNumber(), 1);
  EXPECT_EQ(program->Folder(), Data().string() + "/");
  const THttpAnswer index = Get("/");
  EXPECT_NE(index.Body.find("&lt;b&gt;&amp;"), std::string::npos) << index.Body;
  EXPECT_EQ(index.Body.find("<b>&"), std::string::npos);
  EXPECT_NE(index.Body.find("href=\"/Front?ClientNo=1&amp;FPLNo=0\""), std::string::npos);
  EXPECT_NE(index.Body.find("src=\"/TempFiles/1.JPG\""), std::string::npos);
  // Captions lose their control characters and end after 200 characters (not bytes).
  auto second = Connect("Tab\there " + std::string(300, 'x'));
  auto third = Connect(std::string(250, 'x') + "\xC3\xA4");
  const std::string listed = Get("/").Body;
  // "Tabhere " is 8 characters once the tab is gone, so 192 of the 300 x bring the caption to
  // exactly 200.
  EXPECT_NE(listed.find("> Tabhere " + std::string(192, 'x') + "</a>"), std::string::npos) << listed;
  EXPECT_NE(listed.find("> " + std::string(200, 'x') + "</a>"), std::string::npos);
  // The 200th character is the first two-byte one, so the caption kept is 201 bytes long. A cut
  // after 200 bytes would split that character in half.
  auto umlauts = Connect(std::string(199, 'x') + "\xC3\xA4\xC3\xA4");
  EXPECT_NE(Get("/").Body.find("> " + std::string(199, 'x') + "\xC3\xA4</a>"), std::string::npos);

  // Each line loses one CR of its CR LF end: a CR-only line keeps its CR.
  program->SetPage({"<p>a</p>\r", "\r", "b"});
  const THttpAnswer front = Get("/Front?ClientNo=1&FPLNo=0");
  EXPECT_EQ(front.Status, 200);
  // The lines are joined without separators inside the html element. The CR that each of the first
  // two lines carries itself is still there; the line end sent after it is gone.
  EXPECT_EQ(front.Body, "<html><p>a</p>\r\rb</html>");
  EXPECT_EQ(front.Header("Content-Type"), "text/html; charset=UTF-8");
  EXPECT_EQ(front.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(front.Header("X-Content-Type-Options"), "nosniff");
  // A front page has no control, so the second line is sent empty rather than left out. The
  // Details request below fills the same place with the web name.
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"FPL=0", "", kToken}));

  // Clears what the program has recorded, so that Seen(3) below speaks of the next request and not
  // of this one.
  program->Forget();
  EXPECT_EQ(Get("/Details?ClientNo=1&FPLNo=3&Control=MainModul.S1").Status, 200);
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"FPL=3", "MainModul.S1", kToken}));

  // A page of no lines is no page, and still confirmed.
  program->Forget();
  program->SetPage({});
  EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=9").Status, 404);
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"FPL=9", "", kToken}));
}

// One row of the language test: the value given to --language and the two texts expected on an
// index without programs.
struct TIndexLanguage {
  const char* Language;
  const char* Title;
  const char* Empty;
};

class CompanionIndex : public KxWebCompanion, public ::testing::WithParamInterface<TIndexLanguage> {
 protected:
  // Leaves the start to the test body, which needs the language among the arguments. A server
  // started here would hold the data folder, and the one under test would be refused.
  void SetUp() override {}
};

TEST_P(CompanionIndex, SpeaksTheLanguageOfTheProgramThatStartedIt) {
  companion_ = Start({"--language", GetParam().Language});
  ASSERT_TRUE(companion_->Started()) << companion_->FirstLine;
  // No program is linked, so the body holds the text for an empty list along with the title.
  const std::string body = Get("/").Body;
  EXPECT_NE(body.find(std::string("<title>") + GetParam().Title + "</title>"), std::string::npos) << body;
  EXPECT_NE(body.find(GetParam().Empty), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CompanionIndex,
    ::testing::Values(TIndexLanguage{"0", "Veröffentlichte Frontplatten", "Keine Frontplatte ist veröffentlicht."},
                      TIndexLanguage{"1", "Published panels", "No panel is published."},
                      TIndexLanguage{"2", "Panneaux de contrôle publiés", "Aucun panneau de contrôle n´est publié."}));

TEST_F(KxWebCompanion, ActionsReachTheProgramAndRedirectWithoutTheAction) {
  auto program = Connect("Panel");
  const THttpAnswer action = Get("/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2");
  EXPECT_EQ(action.Status, 303);
  // The Location is the same page without its Action, so a reload in the browser asks for the page
  // again and does not run the action twice.
  EXPECT_EQ(action.Header("Location"), "/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1");
  // An action arrives as three lines: the word, the query and the code. Here the code is the
  // Action value itself.
  EXPECT_EQ(program->Seen(3),
            (std::vector<std::string>{"Action!", "ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2", "2"}));

  program->Forget();
  const THttpAnswer submit = Get("/Submit?Client1.FPL0.MainModul.N1=12%2B1");
  EXPECT_EQ(submit.Status, 303);
  EXPECT_EQ(submit.Header("Location"), "/Details?ClientNo=1&FPLNo=0&Control=MainModul.N1");
  // The query goes on still encoded, with %2B for the plus. The last line is kSubmitCode; that the
  // submitted value also begins with 12 is chance.
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"Action!", "Client1.FPL0.MainModul.N1=12%2B1", "12"}));

  // The lists of one element share their name: all of them go, as received.
  program->Forget();
  // Three fields with one name. Parameters would refuse them as duplicates on the other pages, but
  // Submit does not go through it.
  const std::string lists = "Client1.FPL0.MainModul.W1=H7&Client1.FPL0.MainModul.W1=M30&Client1.FPL0.MainModul.W1=D2";
  EXPECT_EQ(Get("/Submit?" + lists).Header("Location"), "/Details?ClientNo=1&FPLNo=0&Control=MainModul.W1");
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"Action!", lists, "12"}));

  // A name with characters of its own goes back encoded, so the redirect is one URL.
  program->Forget();
  // Control decodes to "A&B C". Written back raw, the ampersand would start a new parameter and
  // the blank would end the URL, so both come back as %26 and %20. The plus of the request is not
  // kept.
  EXPECT_EQ(Get("/Details?ClientNo=1&FPLNo=0&Control=A%26B+C&Action=1").Header("Location"),
            "/Details?ClientNo=1&FPLNo=0&Control=A%26B%20C");
  EXPECT_EQ(program->Seen(3)[1], "ClientNo=1&FPLNo=0&Control=A%26B%20C&Action=1");
}

TEST_F(KxWebCompanion, OnlyThisServersOwnPagesAct) {
  auto program = Connect("Panel");
  const std::string action = "/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2";
  const std::string submit = "/Submit?Client1.FPL0.MainModul.N1=5";
  const std::string port = std::to_string(Companion().HttpPort);
  // A request without any of these headers is let through, as is one whose headers all name this
  // server. The last two rows begin with the server's own address and go on: with port 4321 the
  // referer is port 43210, which a comparison of beginnings alone would accept.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  } rows[] = {
      {"typed or curl", {}, 303},
      {"own page", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", Own()}, {"Referer", Own() + "/Front?ClientNo=1"}}, 303},
      {"typed in a browser", {{"Sec-Fetch-Site", "none"}}, 303},
      {"another site", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"a sibling site", {{"Sec-Fetch-Site", "same-site"}}, 403},
      {"foreign origin", {{"Origin", "http://example.org"}}, 403},
      {"opaque origin", {{"Origin", "null"}}, 403},
      {"foreign referer", {{"Referer", "http://example.org/page"}}, 403},
      {"referer of a longer port", {{"Referer", Own() + "0/"}}, 403},
      {"referer of a longer name", {{"Referer", Own() + ".evil.example/"}}, 403},
  };
  for (const auto& row : rows) {
    // Both ways to act are tried with each set of headers, since Details with an Action and Submit
    // take different paths through ParseRoute.
    for (const std::string& target : {action, submit}) {
      SCOPED_TRACE(std::string(row.name) + " " + target);
      program->Forget();
      EXPECT_EQ(Get(target, row.headers).Status, row.status);
      // A page fetch after it: what the program saw before the page is what the request sent.
      EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0").Status, 200);
      // An action that got through leaves three lines and the page fetched after it three more, 6
      // in all. A refused one leaves just the page's three, so the first line seen is then FPL=0.
      const std::size_t lines = row.status == 303 ? 6 : 3;
      const auto seen = program->Seen(lines);
      EXPECT_EQ(seen.size(), lines);
      EXPECT_EQ(seen.front(), row.status == 303 ? "Action!" : "FPL=0");
    }
  }
  // A page that is not this server's own name, as a rebinding site would send.
  const struct {
    std::string host;
    int status;
  } hosts[] = {{"evil.example", 400},        {"evil.example:" + port, 400}, {"127.0.0.1", 400},
               {"localhost:" + port, 200},   {"LOCALHOST:" + port, 200},    {"127.0.0.1:" + port, 200}};
  for (const auto& row : hosts) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(Get("/", {{"Host", row.host}}).Status, row.status);
  }
}

TEST_F(KxWebCompanion, MalformedRequestsReachNoProgram) {
  auto program = Connect("Panel");
  // 400 stands for a malformed request and 404 for a well-formed one whose target is not there,
  // such as client 99. Several rows sit just past a bound: panel 10000 has five digits where four
  // are allowed, action 1000000000 has ten where nine are, and the control of 1001 bytes is one
  // over kMaxControlBytes. Main%0AModul would put a line feed into a protocol line.
  const struct {
    std::string target;
    int status;
    std::string method = "GET";
  } rows[] = {
      {"/Front?ClientNo=abc&FPLNo=0", 400},
      {"/Front?ClientNo=-1&FPLNo=0", 400},
      {"/Front?ClientNo=99&FPLNo=0", 404},
      {"/Front?ClientNo=1&FPLNo=1e3", 400},
      {"/Front?ClientNo=1&FPLNo=10000", 400},
      {"/Front?ClientNo=1&FPLNo=%zz", 400},
      {"/Front?ClientNo=1", 400},
      {"/Front?ClientNo=1&ClientNo=1&FPLNo=0", 400},
      {"/Front?ClientNo=1&FPLNo=0&Extra=1", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2x", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=1000000000", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=1&Action=1", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=Main%0AModul&Action=1", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=" + std::string(1001, 'a'), 400},
      {"/Submit?Client1.FPL0.A=1&Client2.FPL0.B=2", 400},
      {"/Submit?Client1.FPL0.A=1&Client1.FPL1.B=2", 400},
      {"/Submit?Client99.FPL0.A=1", 404},
      {"/Submit?Client1.FPL0.=1", 400},
      {"/Submit?Client1.FPL0.A%01=1", 400},
      {"/Submit?ClientX.FPL0.A=1", 400},
      {"/Submit", 400},
      {"/Front?ClientNo=1&FPLNo=0", 405, "POST"},
      {"/Front?ClientNo=1&FPLNo=0", 405, "HEAD"},
      {"/front?ClientNo=1&FPLNo=0", 404},
      {"/index.html", 404},
  };
  for (const auto& row : rows) {
    // The trace is cut at 80 characters because one target holds a control of over a thousand.
    SCOPED_TRACE(row.method + " " + row.target.substr(0, 80));
    EXPECT_EQ(Get(row.target, {}, row.method).Status, row.status);
  }
  // Over the limits: a target above 16 KB, headers above 8 KB.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Companion().HttpPort) + "\r\n";
  // Sent as raw bytes with its own request line. 17000 characters lie above 16 KB, which is 16384,
  // and the target is turned away with 414 before its unknown parameter x matters.
  EXPECT_EQ(RawStatus(Companion().HttpPort, "GET /Front?ClientNo=1&FPLNo=0&x=" + std::string(17000, 'a') +
                                                " HTTP/1.1\r\n" + host + "\r\n"),
            414);
  std::vector<std::pair<std::string, std::string>> big;
  // Five headers of 2000 bytes make 10000, above 8 KB, though no single one reaches the limit: it
  // is the sum that counts.
  for (int i = 0; i < 5; ++i) big.emplace_back("X-Filler-" + std::to_string(i), std::string(2000, 'f'));
  EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0", big).Status, 431);
  // What an error page repeats of the request is text, never markup.
  const THttpAnswer echoed = Get("/Front?%3Cscript%3E=1");
  EXPECT_EQ(echoed.Status, 400);
  EXPECT_EQ(echoed.Body.find("<script>"), std::string::npos);
  EXPECT_NE(echoed.Body.find("&lt;script&gt;"), std::string::npos);

  EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0").Status, 200);
  // The program's record was not cleared in this test. That its first three lines belong to this
  // last page shows that none of the requests above reached it.
  EXPECT_EQ(program->Seen(3), (std::vector<std::string>{"FPL=0", "", kToken}));
}

TEST_F(KxWebCompanion, FilesOnlyFromTempFiles) {
  const fs::path temp = Data() / "TempFiles";
  // The server has already made the folder, so files can be written straight into it. The bytes FF
  // D8 are not valid UTF-8, so the comparison below also shows that a file is sent unchanged.
  std::ofstream(temp / "MainModul.S1.JPG") << "\xFF\xD8picture";
  std::ofstream(temp / "x.jpg") << "x";
  std::ofstream(temp / "notes.txt") << "t";
  TTempDir outside;
  std::ofstream(outside / "secret.jpg") << "secret";
  // The link has an allowed name and leads to an existing file, so its 404 comes from being a link
  // and not from a missing target.
  fs::create_symlink(outside / "secret.jpg", temp / "link.jpg");
  fs::create_directory(temp / "sub.jpg");
  // Lies one level above TempFiles and does exist: if "..%2Fabove.jpg" were followed, the answer
  // would be 200.
  std::ofstream(Data() / "above.jpg") << "above";
  // Names are found whatever their case, and an encoded backslash counts as a slash. The path is
  // matched as it stands, without resolving "..", so "/x/../TempFiles/x.jpg" fails on its
  // beginning. x.jpg%00 would name an existing file if the text ended at the zero byte.
  const struct {
    std::string target;
    int status;
    std::string type = {}, body = {};
  } rows[] = {
      {"/TempFiles/mainmodul.s1.jpg", 200, "image/jpeg", "\xFF\xD8picture"},
      {"/TempFiles/MainModul.S1.JPG", 200, "image/jpeg", "\xFF\xD8picture"},
      {"/TempFiles%5Cx.jpg", 200, "image/jpeg", "x"},
      {"/TempFiles/notes.txt", 200, "text/plain", "t"},
      {"/TempFiles/..%2F..%2Fetc%2Fpasswd", 404},
      {"/TempFiles/../../etc/passwd", 404},
      {"/TempFiles/..%2Fabove.jpg", 404},
      {"/TempFiles/%2e%2e", 404},
      {"/TempFiles/.", 404},
      {"/TempFiles/a%5Cb", 404},
      {"/x/../TempFiles/x.jpg", 404},
      {"/TempFiles/link.jpg", 404},
      {"/TempFiles/sub.jpg", 404},
      {"/TempFiles/", 404},
      {"/TempFiles/x.jpg%00", 404},
      {"/TempFiles/missing.jpg", 404},
      {"/TempFiles/x.jpg%", 404},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    const THttpAnswer answer = Get(row.target);
    EXPECT_EQ(answer.Status, row.status);
    // Type and body are compared for files that are served; the rows with 404 leave both empty.
    if (row.status == 200) {
      EXPECT_EQ(answer.Header("Content-Type"), row.type);
      EXPECT_EQ(answer.Body, row.body);
    }
  }
}

TEST_F(KxWebCompanion, ClientNumbersAndBrokenLinks) {
  auto first = Connect("First");
  // Asks for number 1, which First holds, and therefore gets the next free one, 2.
  auto second = Connect("Second", "1");
  EXPECT_EQ(first->WaitNumber(), 1);
  EXPECT_EQ(second->WaitNumber(), 2);
  second.reset();
  // The server learns of a closed link in its own time, so the index is asked until the caption is
  // gone. Without the wait, number 2 could still be taken when the next program asks for it.
  ASSERT_TRUE(RetryUntil([&] { return Get("/").Body.find("Second") == std::string::npos; }));
  auto again = Connect("Again", "2");
  EXPECT_EQ(again->WaitNumber(), 2);
  // Asks for 2 while Again holds it, so it gets 3 and the earlier holder keeps its number.
  auto taken = Connect("Taken", "2");
  EXPECT_EQ(taken->WaitNumber(), 3);

  const struct {
    const char* name;
    // The line count the program announces in place of the true one; nullopt leaves the true
    // count, so in the last row the silence alone is the fault.
    std::optional<std::string> count;
    bool silent;
  } rows[] = {
      {"count not a number", "x", false},
      {"too many lines", "100001", false},
      {"negative count", "-1", false},
      {"silent past the time-out", std::nullopt, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto broken = Connect("Broken");
    // Taken from the program instead of written down, since the number depends on which links are
    // open at that moment.
    const std::string n = std::to_string(broken->WaitNumber());
    broken->SetPage({"<p>x</p>"}, row.count, row.silent);
    EXPECT_EQ(Get("/Front?ClientNo=" + n + "&FPLNo=0").Status, 502);
    // After a broken answer the link is given up: the program sees it closed, and the same
    // request, 502 a moment ago, is now 404 for an unknown client. Client 1 goes on being served.
    EXPECT_TRUE(broken->WaitClosed());
    EXPECT_EQ(Get("/Front?ClientNo=" + n + "&FPLNo=0").Status, 404);
    EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0").Status, 200);
  }
}

// Given an idle limit, as the program that starts it gives one, the companion stays
// while any program is linked and ends by itself once none has been for that long,
// also when the last one went without a word, as a program killed outright goes:
// no server is left on the ports after the programs are gone.
TEST_F(KxWebCompanion, WithAnIdleLimitItEndsOnceNoProgramIsLinked) {
  const fs::path lock = Data() / "kxwebserver.lock";
  // The server from SetUp has no idle limit and holds the data folder, so it must be gone before
  // another can start there.
  Companion().Signal(SIGTERM);
  ASSERT_EQ(Companion().Wait(), 0);
  companion_ = Start({"--idle-exit", "1"});
  ASSERT_TRUE(Companion().Started()) << Companion().FirstLine;
  {
    // Both links end inside this block: b at once, a where the block closes. The limit of one
    // second can therefore run out only after the block.
    auto a = Connect("A");
    auto b = Connect("B");
    b.reset();
    // Several limits long, with one program still linked.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // A wait of zero just looks: -1 means that the process still runs.
    EXPECT_EQ(Companion().Wait(std::chrono::milliseconds(0)), -1) << "it ended while a program was linked";
    EXPECT_EQ(Get("/").Status, 200);
  }
  EXPECT_EQ(Companion().Wait(), 0);
  // An exit code of 0 alone would not show that the folder is free for the next server; the lock
  // is checked as well.
  EXPECT_FALSE(LockHolderRuns(lock));
  // Never linked at all, it ends too.
  companion_ = Start({"--idle-exit", "1"});
  ASSERT_TRUE(Companion().Started()) << Companion().FirstLine;
  EXPECT_EQ(Companion().Wait(), 0);
  EXPECT_FALSE(LockHolderRuns(lock));
  // A limit that is not a number must stop the start with a message naming the option, not run on
  // without a limit.
  auto wrong = Start({"--idle-exit", "soon"});
  EXPECT_FALSE(wrong->Started());
  EXPECT_EQ(wrong->Wait(), 1);
  EXPECT_NE(wrong->ErrorText().find("--idle-exit"), std::string::npos);
}

TEST_F(KxWebCompanion, OneServerPerFolderAndAStopThatTellsThePrograms) {
  const fs::path lock = Data() / "kxwebserver.lock";
  std::uint16_t port = 0;
  EXPECT_TRUE(LockHolderRuns(lock, &port));
  // The lock file also records the link port, and it must be the one the system really gave, not
  // the 0 asked for.
  EXPECT_EQ(port, Companion().LinkPort);
  // The folder holds the password, so group and others have no rights in it at all.
  EXPECT_EQ(fs::status(Data()).permissions() & fs::perms::all, fs::perms::owner_all);

  // Runs in the same home folder as the server from SetUp. The error text names the pid of the
  // process that holds the lock.
  auto second = Start();
  EXPECT_FALSE(second->Started());
  EXPECT_EQ(second->Wait(), 1);
  EXPECT_NE(second->ErrorText().find("kxwebserver: already running (pid "), std::string::npos);

  auto a = Connect("A");
  auto b = Connect("B");
  Companion().Signal(SIGTERM);
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_TRUE(b->WaitClosed());
  // The notice is the first line each program gets, as no page was asked for. The programs are
  // told before the links close, so they can tell a stop from a broken link.
  EXPECT_EQ(a->Seen(1), std::vector<std::string>{"ShutDown!"});
  EXPECT_EQ(b->Seen(1), std::vector<std::string>{"ShutDown!"});
  EXPECT_EQ(Companion().Wait(), 0);
  EXPECT_FALSE(LockHolderRuns(lock));
}

TEST_F(KxWebCompanion, OtherAddressesOnlyWithCredentials) {
  // Frees the data folder. Otherwise the starts below would be refused for the running server and
  // not for their arguments.
  companion_.reset();
  auto open = Start({"--http", "0.0.0.0:0"});
  EXPECT_FALSE(open->Started());
  EXPECT_EQ(open->Wait(), 1);
  EXPECT_NE(open->ErrorText().find("--auth-file"), std::string::npos);

  const fs::path auth = home_ / "auth";
  std::ofstream(auth) << "user:secret\n";
  // Read permission for the group alone is enough to have the file refused, even though its line
  // is well formed.
  fs::permissions(auth, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto readable = Start({"--http", "0.0.0.0:0", "--auth-file", auth.string()});
  EXPECT_EQ(readable->Wait(), 1);
  EXPECT_NE(readable->ErrorText().find("readable"), std::string::npos);

  fs::permissions(auth, fs::perms::owner_read | fs::perms::owner_write);
  companion_ = Start({"--http", "0.0.0.0:0", "--auth-file", auth.string()});
  ASSERT_TRUE(Companion().Started()) << Companion().FirstLine;
  // Get sends the password of the data folder here. With --auth-file that one is not accepted from
  // browsers, so the answer is 401.
  const THttpAnswer refused = Get("/");
  EXPECT_EQ(refused.Status, 401);
  EXPECT_NE(refused.Header("WWW-Authenticate").find("Basic"), std::string::npos);
  EXPECT_EQ(Get("/", {{"Authorization", "Basic dXNlcjp3cm9uZw=="}}).Status, 401);  // user:wrong
  EXPECT_EQ(Get("/", {{"Authorization", "Basic dXNlcjpzZWNyZXQ="}}).Status, 200);  // user:secret
  // Programs still prove themselves with the data folder's secret, not with this one.
  EXPECT_EQ(Connect("Panel")->WaitNumber(), 1);
}

// On loopback too, as any user of the machine reaches it: every page, picture and
// action wants the password the server keeps in its data folder.
TEST_F(KxWebCompanion, BrowsersNeedThePassword) {
  auto program = Connect("Panel");
  std::ofstream(Data() / "TempFiles" / "1.JPG") << "picture";
  const std::string secret = CompanionSecret(Data());
  // The user part alone, to build rows in which the name is right and the password is wrong.
  const std::string user = secret.substr(0, secret.find(':'));
  // The rows one character longer and one shorter than the secret try the length handling of
  // SameSecret: a comparison that stopped at the end of the shorter text would accept them.
  const struct {
    const char* name;
    std::optional<std::string> credentials;
    int status;
  } rows[] = {
      {"none", std::nullopt, 401},
      {"wrong password", user + ":wrong", 401},
      {"password with one more character", secret + "x", 401},
      {"password one character short", secret.substr(0, secret.size() - 1), 401},
      {"other user", "someone" + secret.substr(secret.find(':')), 401},
      {"empty", "", 401},
      {"right", secret, 200},
  };
  for (const auto& row : rows) {
    for (const std::string target : {"/", "/Front?ClientNo=1&FPLNo=0", "/TempFiles/1.JPG",
                                     "/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2"}) {
      SCOPED_TRACE(std::string(row.name) + " " + target);
      program->Forget();
      // The row without credentials calls HttpGet itself, because Get would add the right
      // password.
      const THttpAnswer answer = row.credentials ? Get(target, {BasicAuthorization(*row.credentials)})
                                                 : HttpGet(Companion().HttpPort, target);
      if (row.status == 401) {
        EXPECT_EQ(answer.Status, 401);
        EXPECT_NE(answer.Header("WWW-Authenticate").find("Basic realm="), std::string::npos);
        // Nothing reached the program before the next page (the last page's token may).
        EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0").Status, 200);
        // Searched, not compared as a whole: the token of the page before may arrive after Forget
        // and shift the lines by one.
        const auto seen = program->Seen(3);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), "Action!"), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), "FPL=0"), seen.end());
      } else {
        EXPECT_EQ(answer.Status, target.find("Action") == std::string::npos ? 200 : 303);
      }
    }
  }
}

// What a connection on the link port gets that does not open with the secret: no
// request, no client number, so no page and no action ever goes to it; the link is
// closed, at once when it said something else, after the time-out when silent.
TEST_F(KxWebCompanion, LinksWithoutTheSecretAreClosedUnheard) {
  // Holds number 1 throughout, so a link wrongly accepted would show up as client 2.
  auto real = Connect("Real");
  const std::string secret = CompanionSecret(Data());
  // The first row sends what a program would send after the secret, a caption and a number, to
  // show that registering without the secret has no effect. nullopt sends nothing at all.
  const struct {
    const char* name;
    std::optional<std::string> first;
  } rows[] = {
      {"registers straight away", "Impostor\r\n0"},
      {"wrong secret", secret.substr(0, secret.find(':')) + ":wrong"},
      {"secret and more", secret + " "},
      {"password alone", secret.substr(secret.find(':') + 1)},
      {"empty line", ""},
      {"silent", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A bare socket, since TScriptedProgram would send the secret it is given and then register.
    Poco::Net::StreamSocket link(Poco::Net::SocketAddress("127.0.0.1", Companion().LinkPort));
    // Far longer than kTestLinkTimeout, so in the silent row it is the server that ends the wait.
    link.setReceiveTimeout(Poco::Timespan(10, 0));
    if (row.first) {
      const std::string bytes = *row.first + "\r\n";
      link.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string received;
    char buffer[256];
    // receiveBytes returns 0 once the other side has closed, so leaving the loop without an
    // exception is itself the proof that the link was closed. Nothing may have been sent before
    // that.
    for (int n; (n = link.receiveBytes(buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(received, "");
    const std::string index = Get("/").Body;
    EXPECT_EQ(index.find("ClientNo=2"), std::string::npos) << index;
    EXPECT_EQ(index.find("Impostor"), std::string::npos);
    EXPECT_EQ(Get("/Details?ClientNo=2&FPLNo=0&Control=MainModul.S1&Action=2").Status, 404);
  }
  EXPECT_EQ(Get("/Front?ClientNo=1&FPLNo=0").Status, 200);
}

TEST_F(KxWebCompanion, ThePasswordFileIsTheUsersAlone) {
  const fs::path file = Data() / "password.txt";
  struct stat st {};
  // lstat looks at the name itself; with stat a link to a private file would pass for a regular
  // one.
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask takes in the set-id and sticky bits too, so the mode must be 0600 and nothing more.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::getuid());
  const std::string secret = CompanionSecret(Data());
  const std::size_t colon = secret.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_GT(colon, 0u);
  // A lower bound with some room: the server makes 24 characters, and the test holds as long as
  // there are at least 16.
  EXPECT_GE(secret.size() - colon - 1, 16u);
  EXPECT_EQ(secret.find_first_not_of(":abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-"),
            std::string::npos);

  // The next start keeps it.
  Companion().Signal(SIGTERM);
  ASSERT_EQ(Companion().Wait(), 0);
  companion_ = Start();
  ASSERT_TRUE(Companion().Started()) << Companion().FirstLine;
  EXPECT_EQ(CompanionSecret(Data()), secret);
  EXPECT_EQ(Get("/").Status, 200);
  // Stopped for the rows below, which must see a start fail because of the file and not because of
  // a server already running.
  Companion().Signal(SIGTERM);
  ASSERT_EQ(Companion().Wait(), 0);

  // Another user's server keeps a password of its own.
  TTempDir other;
  auto second = std::make_unique<TCompanionProcess>(
      KORVIX_WEBSERVER_PROGRAM, std::vector<std::string>{"--link-port", "0", "--http", "127.0.0.1:0"}, other.Path());
  ASSERT_TRUE(second->Started()) << second->FirstLine;
  EXPECT_NE(CompanionSecret(other / "KXWebServer10"), secret);
  second.reset();

  TTempDir outside;
  // A complete and private credential file, so the link row fails for being a link and not for
  // what it leads to.
  std::ofstream(outside / "elsewhere") << "user:elsewhere\n";
  fs::permissions(outside / "elsewhere", fs::perms::owner_read | fs::perms::owner_write);
  const struct {
    const char* name;
    // Spoils the sound file in one way. error is a part of the message that must come out, so each
    // row is refused for its own reason and not for some other.
    std::function<void()> make;
    const char* error;
  } rows[] = {
      {"readable by the group", [&] { fs::permissions(file, fs::perms::group_read, fs::perm_options::add); }, "by others"},
      {"readable by all", [&] { fs::permissions(file, fs::perms::others_read, fs::perm_options::add); }, "by others"},
      {"writable by the group", [&] { fs::permissions(file, fs::perms::group_write, fs::perm_options::add); }, "by others"},
      {"a link to a private file", [&] { fs::create_symlink(outside / "elsewhere", file); }, "link"},
      {"a dangling link", [&] { fs::create_symlink(outside / "missing", file); }, "link"},
      {"a folder", [&] { fs::create_directory(file); }, "regular file"},
      {"no password in it", [&] { std::ofstream(file) << "nothing\n"; fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace); }, "user:password"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes what the row before left. For a link this takes the link and leaves its target,
    // which the check at the end relies on.
    fs::remove(file);
    std::ofstream(file) << secret << "\n";
    // A new file gets its mode from the umask, which may let others read it. It is set to private
    // first, so the row's own change is the only thing wrong.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    // Links and the folder need the name free, as neither can be made over an existing file.
    if (std::string(row.name).find("link") != std::string::npos || std::string(row.name) == "a folder") fs::remove(file);
    row.make();
    auto refused = Start();
    if (refused->Started()) {
      // A server that did start would not exit by itself, so the checks for its exit code and
      // message are left out for this row.
      ADD_FAILURE() << "it started";
      continue;
    }
    EXPECT_EQ(refused->Wait(), 1);
    const std::string error = refused->ErrorText();
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    EXPECT_NE(error.find("password.txt"), std::string::npos) << error;
  }
  // What a link pointed at is left as it was.
  std::ifstream kept(outside / "elsewhere");
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "user:elsewhere");
  // Had the server written through the dangling link, the missing file would exist now.
  EXPECT_FALSE(fs::exists(outside / "missing"));
}

}  // namespace
