// Publishing end to end: the front-panel window offscreen, the real companion web
// server as a child process, and a browser's requests from another thread while
// the window answers on the main event loop.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <future>
#include <signal.h>

#include "PanelAppFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Element.h"
#include "testsupport/frontpanel/Companion.h"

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
  // A browser's request on its own thread; the window answers on this one meanwhile.
  static THttpAnswer Browse(std::uint16_t port, const std::string& target) {
    auto answer = std::async(std::launch::async, [=] { return HttpGet(port, target); });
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

}  // namespace
