// Publishing end to end: the front-panel window offscreen, the real companion web
// server as a child process, and a browser's requests from another thread while
// the window answers on the main event loop.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "PanelAppFixture.h"
#include "TestPaths.h"
#include "core/DataFiles.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/FP_Slider.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/frontpanel/Companion.h"

extern char** environ;

namespace {

// A published element that records what the web does to it.
class TWebRecordingElement : public TPanelElement {
 public:
  std::vector<int> Actions;
  std::vector<std::string> Values;
  void WebAction(int code) override {
    Actions.push_back(code);
    TPanelElement::WebAction(code);
  }
  void WebValue(const std::string& text) override { Values.push_back(text); }
};

class WebPublishEndToEnd : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    ClassRegistry().RegisterClass<TWebRecordingElement>("TTestWebRecordingElement");
  }
  panel::TFrontplatte& Panel() { return dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel); }
  static std::unique_ptr<TCompanionProcess> StartCompanion() {
    // The test process's own data folder: the window accepts no other.
    return std::make_unique<TCompanionProcess>(
        KORVIX_WEBSERVER_PROGRAM,
        std::vector<std::string>{"--link-port", "0", "--http", "127.0.0.1:0", "--link-timeout", "3000"});
  }
  // The user's password, as the companion keeps it in the data folder.
  static std::string Password() { return CompanionSecret(WebServerDataDir()); }
  // A browser's request on its own thread, with the password; the window answers on
  // this one meanwhile.
  static THttpAnswer Browse(std::uint16_t port, const std::string& target) {
    const auto authorization = BasicAuthorization(Password());
    auto answer = std::async(std::launch::async, [=] { return HttpGet(port, target, {authorization}); });
    Pump([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
  }
  static bool Pump(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(8000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  // The client number the index links the window with, once it lists the caption; "" when it never does.
  static std::string Listed(std::uint16_t port, const std::string& escapedCaption) {
    std::string index;
    if (!Pump([&] { return (index = Browse(port, "/").Body).find(escapedCaption) != std::string::npos; })) return {};
    const std::string link = "/Front?ClientNo=";
    const std::size_t at = index.find(link) + link.size();
    return index.substr(at, index.find('&', at) - at);
  }
};

TEST_F(WebPublishEndToEnd, ABrowserSeesAndOperatesThePublishedPanel) {
  TForm1& form = Make();
  panel::TFrontplatte& window = Panel();
  window.Title.SetText("Bench <1>");
  window.Tabs = {"Main", "Second"};
  auto* element = static_cast<TWebRecordingElement*>(window.AddElement(window.Root(), "TTestWebRecordingElement"));
  element->Designation = "S1";
  element->ShowTitle = false;
  element->SetBounds(10, 10, 40, 30);
  auto* other = window.AddElement(window.Root(), "TTestWebRecordingElement");
  other->Designation = "S2";
  other->SetFrontplattenNR(1);

  auto companion = StartCompanion();
  ASSERT_TRUE(companion->Started()) << companion->FirstLine;
  const std::uint16_t port = companion->HttpPort;
  window.SetPublishMode(2);
  const std::string n = Listed(port, "Bench &lt;1&gt;");
  ASSERT_FALSE(n.empty());

  // Without the password the page is not given.
  EXPECT_EQ(HttpGet(port, "/Front?ClientNo=" + n + "&FPLNo=0").Status, 401);
  const THttpAnswer overview = Browse(port, "/Front?ClientNo=" + n + "&FPLNo=0");
  ASSERT_EQ(overview.Status, 200);
  EXPECT_EQ(overview.Body.rfind("<html><head>", 0), 0u);
  EXPECT_NE(overview.Body.find("<A HREF=\"/Details?ClientNo=" + n + "&FPLNo=0&Control=MainModul.S1&Action=1\">"
                               "<IMG BORDER=\"0\" SRC=\"\\TempFiles\\MainModul.S1.jpg\""),
            std::string::npos)
      << overview.Body;
  EXPECT_NE(overview.Body.find("/Front?ClientNo=" + n + "&FPLNo=1\">Second</A>"), std::string::npos);
  EXPECT_EQ(overview.Body.find("MainModul.S2"), std::string::npos);
  const THttpAnswer snapshot = Browse(port, "/TempFiles/mainmodul.s1.jpg");
  EXPECT_EQ(snapshot.Status, 200);
  EXPECT_EQ(snapshot.Header("Content-Type"), "image/jpeg");
  EXPECT_EQ(snapshot.Body.substr(0, 2), "\xFF\xD8");

  // The action once; the page it redirects to, fetched again and again, repeats nothing.
  const THttpAnswer action = Browse(port, "/Details?ClientNo=" + n + "&FPLNo=0&Control=MainModul.S1&Action=2");
  ASSERT_EQ(action.Status, 303);
  const std::string detail = action.Header("Location");
  EXPECT_EQ(detail, "/Details?ClientNo=" + n + "&FPLNo=0&Control=MainModul.S1");
  for (int i = 0; i < 2; ++i) {
    const THttpAnswer page = Browse(port, detail);
    EXPECT_EQ(page.Status, 200);
    EXPECT_NE(page.Body.find("<meta http-equiv=\"refresh\" content=\"3\">"), std::string::npos);
  }
  EXPECT_EQ(element->Actions, std::vector<int>{2});

  const THttpAnswer submit = Browse(port, "/Submit?Client" + n + ".FPL0.MainModul.S1=12%2B1");
  ASSERT_EQ(submit.Status, 303);
  EXPECT_EQ(Browse(port, submit.Header("Location")).Status, 200);
  EXPECT_EQ(element->Values, std::vector<std::string>{"12+1"});

  // Stopping the companion disconnects the window; the 10-second timer finds the next one.
  companion->Signal(SIGTERM);
  EXPECT_TRUE(Pump([&] { return !window.WebServerConnected(); }));
  EXPECT_EQ(companion->Wait(), 0);
  companion = StartCompanion();
  ASSERT_TRUE(companion->Started()) << companion->FirstLine;
  form.Timer10SecTimer();
  EXPECT_TRUE(window.WebServerConnected());
  const std::string again = Listed(companion->HttpPort, "Bench &lt;1&gt;");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(Browse(companion->HttpPort, "/Front?ClientNo=" + again + "&FPLNo=1").Status, 200);
}

// "user:password" as the part of a URL before "@": every byte but letters, digits
// and the colon between them percent-encoded.
std::string UserInfo(const std::string& credentials) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const std::size_t colon = credentials.find(':');
  for (std::size_t i = 0; i < credentials.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(credentials[i]);
    if (i == colon || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      out += static_cast<char>(c);
    else
      out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out;
}

// A headless Chromium from the distribution, or "" when none is installed.
std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path.toStdString();
  }
  return {};
}

// Mean difference per colour channel between the part's rectangle and the page
// with the part placed at `at`, over every second pixel.
double Difference(const QImage& page, const QImage& part, QPoint at, const QRect& rect) {
  long sum = 0, n = 0;
  for (int y = rect.top(); y <= rect.bottom(); y += 2) {
    const QRgb* a = reinterpret_cast<const QRgb*>(page.constScanLine(at.y() + y)) + at.x();
    const QRgb* b = reinterpret_cast<const QRgb*>(part.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); x += 2, ++n)
      sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
             std::abs(qBlue(a[x]) - qBlue(b[x]));
  }
  return n ? static_cast<double>(sum) / (3.0 * static_cast<double>(n)) : 255;
}

// Where in the left strip of the page the part fits best.
QPoint BestPlace(const QImage& page, const QImage& part, int strip) {
  QPoint best;
  double least = 256;
  for (int top = 0; top + part.height() <= page.height(); ++top)
    for (int left = 0; left <= strip && left + part.width() <= page.width(); ++left) {
      const double d = Difference(page, part, {left, top}, part.rect());
      if (d < least) least = d, best = {left, top};
    }
  return best;
}

// The published page as a browser shows it: a slider and a numeric input, the
// page opened in headless Chromium, its screenshot compared with the panel.
TEST_F(WebPublishEndToEnd, ABrowserShowsTheSlidersKnobAndTheNumber) {
  const std::string chromium = FindChromium();
  if (chromium.empty())
    SKIP_FOR_MISSING_PEER() << "no Chromium found (scripts/bootstrap installs the package chromium)";
  Make();
  panel::TFrontplatte& window = Panel();
  window.Title.SetText("Kessel");
  auto* slider = static_cast<TSlider*>(window.AddElement(window.Root(), "TSlider"));
  slider->Designation = "R1";
  slider->SetBounds(16, 16, 40, 160);
  slider->SetWert(70);
  auto* number = static_cast<TNumEingabe*>(window.AddElement(window.Root(), "TNumEingabe"));
  number->Designation = "N1";
  number->SetBounds(80, 16, 120, 30);
  number->WebValue("47.25");
  window.ShowWindow();
  ProcessEvents();

  auto companion = StartCompanion();
  ASSERT_TRUE(companion->Started()) << companion->FirstLine;
  window.SetPublishMode(2);
  const std::string n = Listed(companion->HttpPort, "Kessel");
  ASSERT_FALSE(n.empty());

  const std::string shot = (Dir / "published-panel.png").string();
  // Nothing but the page: no traffic of the browser's own beyond this machine.
  std::vector<std::string> args = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--no-first-run",
                                   "--hide-scrollbars",
                                   "--force-device-scale-factor=1",
                                   "--window-size=640,900",
                                   "--user-data-dir=" + (Dir / "chromium-profile").string(),
                                   "--screenshot=" + shot,
                                   "http://" + UserInfo(Password()) + "@127.0.0.1:" +
                                       std::to_string(companion->HttpPort) + "/Front?ClientNo=" + n + "&FPLNo=0"};
  // Its own sandbox refuses to run as root.
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Chromium binds its instance socket in a folder it makes in TMPDIR; a socket's address
  // holds 107 bytes at most, which a deep temporary folder exceeds. Its TMPDIR is the
  // test's folder, reached through this program's descriptor of it: short wherever it lies.
  struct TFolder {
    int Fd;
    ~TFolder() {
      if (Fd >= 0) ::close(Fd);
    }
  } folder{::open(Dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  ASSERT_GE(folder.Fd, 0);
  std::string tmpdir = "TMPDIR=/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(folder.Fd);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) envp.push_back(*e);
  envp.push_back(tmpdir.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, chromium.c_str(), &quiet, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&quiet);
  // The window answers the page requests on this thread meanwhile.
  int status = 0;
  const QDeadlineTimer deadline(60000);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "Chromium did not finish its screenshot";
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const QImage page = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());

  // Each element's picture is on the page as its window shows it, and so is what
  // its controls show there: the knob, the number.
  for (TFP_Element* e : std::initializer_list<TFP_Element*>{slider, number}) {
    SCOPED_TRACE(e->Designation);
    QWidget& widget = *panel::WidgetOf(e);
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = BestPlace(page, shown, 40);
    EXPECT_LT(Difference(page, shown, at, shown.rect()), 6.0);
    ASSERT_FALSE(widget.childrenRect().isEmpty());
    EXPECT_LT(Difference(page, shown, at, widget.childrenRect()), 8.0);
  }
}

}  // namespace
