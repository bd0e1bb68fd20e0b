// Web publishing as the main window drives it: the web server a project names is
// never run, the program folder's own companion is, and the 10-second timer
// reconnects only while the keep-alive count allows it.
#include <fstream>

#include "core/DataFiles.h"
#include "frontpanel/FrontPanel.h"
#include "platform/Shell.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/frontpanel/WebPeer.h"

namespace fs = std::filesystem;

namespace {

class WebPublishRun : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_ = panel::FrontPanelFactory;
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
  }
  void TearDown() override {
    Form.reset();
    panel::FrontPanelFactory = previous_;
  }
  panel::TFrontplatte& Panel() { return dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel); }
  static void WriteScript(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  }

 private:
  TFrontPanelFactory previous_ = nullptr;
};

TEST_F(WebPublishRun, AProjectNeverRunsTheWebServerItNames) {
  SetSlow();
  const fs::path marker = Dir / "marker";
  const fs::path evil = Dir / "evil.sh";
  WriteScript(evil, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  const fs::path args = Dir / "KXWebServer" / "args";
  // Writes the argument count before the arguments, so the expected "4 --language 0 --idle-exit
  // 30" also proves that they arrive as four separate words.
  WriteScript(Dir / "KXWebServer" / "kxwebserver", "#!/bin/sh\necho \"$# $*\" > '" + args.string() + "'\n");
  TForm1& form = Make();
  form.NewProject();
  Panel().WebServerPath = evil.string();
  Panel().PublishMode = 2;
  const fs::path prj = Dir / "web.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  const std::string saved = FileBytes(prj);
  // Clears the mode and starts a new project, so the path and mode used below come from the opened
  // file.
  Panel().PublishMode = 0;
  form.NewProject();
  {
    TShellServiceScope desktop(nullptr);
    ASSERT_TRUE(form.OpenProjectFile(prj.string()));
    form.StartSimulation();
    form.SimTimerTimer();
    form.SB_StopClick();
    // The shell creates the file before echo fills it, so existence alone could let the comparison
    // below read an empty file.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(args) && fs::file_size(args) > 0; }));
  }
  EXPECT_EQ(FileBytes(args), "4 --language 0 --idle-exit 30\n");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(Panel().WebServerPath, evil.string());
  ASSERT_TRUE(form.Speichern1Click());
  EXPECT_TRUE(FileBytes(prj) == saved);
}

TEST_F(WebPublishRun, UnconfirmedPagesEndPublishingUntilTheAppearanceSwitches) {
  TWebPeer peer(fs::path(WebServerDataDir()).parent_path());
  TForm1& form = Make();
  Panel().SetPublishMode(2);
  ASSERT_TRUE(peer.WaitConnected());
  // Each page answered with "nope" takes one from the count: 24 after page 1, 0 after page 25,
  // when the link closes.
  for (int page = 1; page <= 25; ++page) {
    peer.Send("FPL=0\n\n");
    ASSERT_FALSE(peer.ReadPage().empty()) << page;
    peer.Send("nope\n");
    ASSERT_TRUE(peer.Pump([&] { return Panel().WebKeepAlive() == 25 - page; })) << page;
    if (page < 25) {
      EXPECT_TRUE(Panel().WebServerConnected()) << page;
    }
  }
  EXPECT_TRUE(peer.WaitClosed());
  form.Timer10SecTimer();
  EXPECT_FALSE(Panel().WebServerConnected());
  EXPECT_EQ(peer.Connections(), 1);

  // With the count at 0 the timer call above made no connection; after this switch the same call
  // makes the second.
  Panel().SetRunning(false);
  form.Timer10SecTimer();
  EXPECT_TRUE(Panel().WebServerConnected());
  EXPECT_TRUE(peer.WaitConnections(2));
}

}  // namespace
