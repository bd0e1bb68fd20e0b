// The browser element and its component on Qt WebEngine, offscreen, with pages the
// test writes or serves on the loopback: the loading page's address and title reach
// the outputs, every navigation input moves between the pages, snapshots show the
// page, and a script's alert shows nothing and holds up nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <functional>
#include <map>

#include "TestPaths.h"
#include "core/Globals.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/bound/BT_Media.h"
#include "platform/Browser.h"
#include "platform/GraphicsQt.h"
#include "platform/ui/QtLanguage.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/WaitCap.h"

namespace fs = std::filesystem;

namespace {

std::string WritePage(const fs::path& file, const std::string& title, const std::string& colour,
                      const std::string& script = {}) {
  std::ofstream(file) << "<html><head><title>" << title << "</title></head><body style=\"background:" << colour
                      << "\">" << title << script << "</body></html>";
  return "file://" + file.string();
}

// Serves "/<name>" as a page titled "<name> <n>" for its n-th request, on a colour
// per name, never to be cached: a reload or a navigation shows a new count.
class TPageServer {
 public:
  TPageServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/" + name;
  }
  std::map<std::string, int> Hits;
  std::map<std::string, std::string> Colours;

 private:
  void Answer(QTcpSocket& socket) {
    request_ += socket.readAll().toStdString();
    const auto end = request_.find("\r\n\r\n");
    if (end == std::string::npos) return;
    const auto from = request_.find(" /") + 2;
    const std::string name = request_.substr(from, request_.find(' ', from) - from);
    request_.erase(0, end + 4);
    std::string body;
    if (name != "favicon.ico") {
      const std::string title = name + " " + std::to_string(++Hits[name]);
      body = "<html><head><title>" + title + "</title></head><body style=\"background:" + Colours[name] + "\"><h1>" +
             title + "</h1></body></html>";
    }
    const std::string head = std::string(body.empty() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                             "Connection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    socket.write(QByteArray::fromStdString(head + body));
    socket.disconnectFromHost();
  }
  QTcpServer server_;
  std::string request_;
};

class WebEngineBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program has it: the engine's library, loaded by the first control.
    previous_ = browser::SetBrowserFactory(nullptr);
    browser::SetBrowserModule(KORVIX_BROWSER_MODULE_FILE);
    first = WritePage(dir / "eins.html", "Seite Eins", "#ff0000");
    second = WritePage(dir / "zwei.html", "Seite Zwei", "#0000ff");
    parent.resize(400, 300);
    b.element.SetBounds(0, 0, 300, 200);
    for (int i = 1; i <= 5; ++i) drive.Bit(i, true);
    drive.Text(0, "");
  }
  void TearDown() override {
    browser::SetBrowserModule({});
    browser::SetBrowserFactory(previous_);
  }

  // Cycles, with the queued navigations and the engine's events between them, until
  // the component reports the page loaded at `url`.
  bool CycleUntilLoaded(const std::string& url, bool* sawBusy = nullptr) {
    return QTest::qWaitFor(
        [&] {
          drive.Step();
          QCoreApplication::processEvents();
          const bool busy = b.component->Outputs[0]->Value > 2.5L;
          if (busy && sawBusy) *sawBusy = true;
          return !busy && b.element.Control()->LocationUrl() == url && !b.component->NavigationPending();
        },
        10000);
  }
  // Cycles until `done`, with the engine's events between the cycles.
  bool CycleUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
          drive.Step();
          QCoreApplication::processEvents();
          return b.component->Outputs[0]->Value < 2.5L && !b.component->NavigationPending() && done();
        },
        10000);
  }
  // A falling edge on an input that rests high.
  void Pulse(int input) {
    drive.Bit(input, false).Step();
    drive.Bit(input, true);
  }
  std::string Out(int i) const { return b.component->Outputs[static_cast<std::size_t>(i)]->GetText(); }

  TTempDir dir;
  std::string first, second;
  QWidget parent;
  TBound<TBTBrowser, TFP_Browser> b;
  TDrive drive{*b.component};
  browser::TBrowserFactory previous_ = nullptr;
};

TEST_F(WebEngineBrowser, OutputsFollowThePageAndBackReturns) {
  b.element.CurrentUrl = first;
  b.element.SetParent(&parent);
  parent.show();
  ASSERT_NE(b.element.Control(), nullptr);
  b.component->SimStart();
  bool sawBusy = false;
  ASSERT_TRUE(CycleUntilLoaded(first, &sawBusy));
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(Out(2), first);
  EXPECT_EQ(Out(1), "Seite Eins");
  EXPECT_EQ(b.element.CurrentUrl, first);

  drive.Text(0, second).Step();
  ASSERT_TRUE(CycleUntilLoaded(second));
  EXPECT_EQ(Out(1), "Seite Zwei");
  drive.Bit(4, false);
  ASSERT_TRUE(CycleUntilLoaded(first));
  EXPECT_EQ(Out(2), first);
}

// A page in a folder whose name has blanks and umlauts, given as the address a user
// types. The running circuit takes the engine's events only now and then, so its new
// address, its title and the end of its load may all come in one pump of the events:
// the first cycle after it still names the loaded page, not the one before.
TEST_F(WebEngineBrowser, OutputsNameThePageLoadedBetweenTwoCycles) {
  fs::create_directories(dir / "Pr\u00fcf stand \u00e4");
  const std::string page =
      WritePage(dir / "Pr\u00fcf stand \u00e4" / "Seite \u00f6.html", "Gr\u00fc\u00dfe Seite", "#00ff00");
  b.element.CurrentUrl = first;
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntilLoaded(first));
  ASSERT_EQ(Out(1), "Seite Eins");
  drive.Text(0, page).Step();
  browser::IBrowserControl& control = *b.element.Control();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !b.component->NavigationPending() && control.Busy(); }, 10000));
  // The engine loads the page with no cycle in between.
  ASSERT_TRUE(QTest::qWaitFor([&] { return control.LocationName() == "Gr\u00fc\u00dfe Seite"; }, 10000))
      << control.LocationName();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !control.Busy(); }, 10000));
  drive.Step();
  EXPECT_EQ(Out(2), page);
  EXPECT_EQ(Out(1), "Gr\u00fc\u00dfe Seite");
  EXPECT_EQ(b.element.CurrentUrl, page);
  EXPECT_LT(b.component->Outputs[0]->Value, 2.5L) << "/BSY";
}

TEST_F(WebEngineBrowser, SnapshotShowsThePageAndAlertsShowNothing) {
  const std::string alerting =
      WritePage(dir / "alarm.html", "Alarm", "#00ff00", "<script>alert('hallo'); confirm('ja?');</script>");
  b.element.CurrentUrl = alerting;
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntilLoaded(alerting));
  EXPECT_EQ(Out(1), "Alarm");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << "a dialog of the page";
  // On an X server the engine hands its frames over after the page reports it has loaded.
  TBitmap shot;
  const bool green = QTest::qWaitFor(
      [&] {
        b.element.PaintToBitmap(shot);
        return shot.Canvas().Pixels(150, 100) == 0x00FF00;
      },
      5000);
  EXPECT_TRUE(green) << "the snapshot shows " << shot.Canvas().Pixels(150, 100);
  // The cycles go on.
  drive.Text(0, first).Step();
  ASSERT_TRUE(CycleUntilLoaded(first));
}

// Every input of the component on served pages: a new address, "|BCK", "|FWD",
// "|RFR" (the page comes again from the server), "|NAV" (the address again,
// uncached) and "|HME"; the panel shows the page's text.
TEST_F(WebEngineBrowser, NavigationInputsOnServedPages) {
  TPageServer server;
  server.Colours = {{"eins", "#ff0000"}, {"zwei", "#0000ff"}, {"heim", "#00ff00"}};
  b.element.CurrentUrl = server.Url("eins");
  b.element.HomeUrl = server.Url("heim");
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntil([&] { return Out(1) == "eins 1"; })) << Out(1);
  EXPECT_EQ(Out(2), server.Url("eins"));

  drive.Text(0, server.Url("zwei")).Step();
  ASSERT_TRUE(CycleUntil([&] { return Out(1) == "zwei 1"; })) << Out(1);
  Pulse(4);
  ASSERT_TRUE(CycleUntil([&] { return Out(2) == server.Url("eins"); })) << Out(2);
  Pulse(3);
  ASSERT_TRUE(CycleUntil([&] { return Out(2) == server.Url("zwei"); })) << Out(2);
  const int before = server.Hits["zwei"];
  Pulse(1);
  ASSERT_TRUE(CycleUntil([&] { return server.Hits["zwei"] == before + 1 && Out(1) == "zwei " + std::to_string(before + 1); }))
      << Out(1);
  Pulse(2);
  ASSERT_TRUE(CycleUntil([&] { return Out(1) == "zwei " + std::to_string(before + 2); })) << Out(1);
  Pulse(5);
  ASSERT_TRUE(CycleUntil([&] { return Out(1) == "heim 1"; })) << Out(1);
  EXPECT_EQ(b.element.CurrentUrl, server.Url("heim"));

  // What the panel shows: the page's heading on its green.
  QTest::qWait(200);
  const QImage panel = parent.grab().toImage();
  EXPECT_EQ(panel.pixelColor(150, 150), QColor(0, 255, 0));
}

TEST_F(WebEngineBrowser, ScreenshotOfTheSnapshotOfAPage) {
  const std::string green = WritePage(dir / "gruen.html", "Gr\u00fcn", "#00ff00");
  b.element.CurrentUrl = green;
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntilLoaded(green));
  TBitmap shot;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        b.element.PaintToBitmap(shot);
        return shot.Canvas().Pixels(150, 100) == 0x00FF00;
      },
      std::chrono::milliseconds(kWaitCap).count()));
  EXPECT_TRUE(SaveScreenshot(BitmapImage(shot), "browser-page.png"));
}

// What the panel shows, as a picture to look at: the page's heading on its green.
TEST_F(WebEngineBrowser, ScreenshotOfAServedPageOnThePanel) {
  TPageServer server;
  server.Colours = {{"heim", "#00ff00"}};
  b.element.CurrentUrl = server.Url("heim");
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntil([&] { return Out(1) == "heim 1"; })) << Out(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return parent.grab().toImage().pixelColor(150, 150) == QColor(0, 255, 0); },
                              std::chrono::milliseconds(kWaitCap).count()));
  EXPECT_TRUE(SaveScreenshot(parent, "browser-panel.png"));
}

// The part of the next test that runs in a program of its own, on the desktop and with
// the language it is given: the engine learns its language once, at its start.
TEST_F(WebEngineBrowser, DISABLED_APageLearnsTheLanguage) {
  const char* chosen = std::getenv("KORVIX_CHOSEN_LANGUAGE");
  ASSERT_NE(chosen, nullptr);
  ASSERT_TRUE(SetQtLanguage(chosen[0] - '0')) << "Qt's translations are not installed";
  const std::string page = WritePage(
      dir / "sprache.html", "Sprache", "#ffffff",
      "<script>document.title = 'language: ' + navigator.languages.join(',') + ' ' + (1234.5).toLocaleString();"
      "</script>");
  b.element.CurrentUrl = page;
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntil([&] { return Out(1).rfind("language: ", 0) == 0; })) << Out(1);
  std::printf("%s\n", Out(1).c_str());
}

// What a page learns of the user's language (navigator.languages, and the conventions
// of its numbers): the language chosen in the program, with the desktop's country where
// the desktop names one, never another country's locale that Qt found closest to the
// desktop's conventions (German on an English desktop is no German of Liechtenstein).
struct TLanguageCase {
  const char* desktop;
  int chosen;  // 0 German, 1 English, 2 French
  const char* languages;  // navigator.languages
};

void PrintTo(const TLanguageCase& c, std::ostream* out) { *out << c.desktop << " with " << c.chosen; }

class WebEngineLanguage : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(WebEngineLanguage, IsTheChosenOneWithTheDesktopsCountry) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LC_MEASUREMENT", "LANGUAGE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LANG"), QString::fromLatin1(GetParam().desktop));
  env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam().desktop));
  env.insert(QStringLiteral("KORVIX_CHOSEN_LANGUAGE"), QString::number(GetParam().chosen));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=WebEngineBrowser.DISABLED_APageLearnsTheLanguage"),
                                                   QStringLiteral("--gtest_also_run_disabled_tests")});
  // The engine starts within seconds; the cap ends only a program that hangs.
  const bool ended = program.waitForFinished(60000);
  const std::string printed = program.readAll().toStdString();
  ASSERT_TRUE(ended) << printed;
  const auto at = printed.find("\nlanguage: ");
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string line = printed.substr(at + 11, printed.find('\n', at + 1) - at - 11);
  std::printf("%s, chosen %d: %s\n", GetParam().desktop, GetParam().chosen, line.c_str());
  EXPECT_EQ(line.substr(0, line.find(' ')), GetParam().languages) << line;
}

constexpr TLanguageCase kLanguageCases[] = {
    {"en_US.UTF-8", 0, "de-US"}, {"en_US.UTF-8", 2, "fr-US"}, {"fr_FR.UTF-8", 1, "en-FR"},
    {"de_DE.UTF-8", 1, "en-DE"}, {"de_DE.UTF-8", 0, "de-DE"}, {"fr_FR.UTF-8", 2, "fr-FR"},
    {"de_CH.UTF-8", 2, "fr-CH"}, {"en_GB.UTF-8", 0, "de-GB"}, {"C", 1, "en"},
    {"C", 0, "de"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, WebEngineLanguage, ::testing::ValuesIn(kLanguageCases));

}  // namespace
