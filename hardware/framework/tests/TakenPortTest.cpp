// A server device whose port another program holds: the user hears why, in the program's
// language, whatever the desktop's, and the run goes on without the listener.
#include "testsupport/hardware/NetFixtures.h"

#include <map>

#include "core/Globals.h"
#include "core/Messages.h"
#include "testsupport/platform/DesktopLanguage.h"
#include "testsupport/platform/ProcessLocale.h"

namespace {

// Starts server devices on a TCP port that the test already holds and compares the one message
// that results. The message localizer and the language index are global, so the fixture saves both
// and puts them back after each test. The test combines two desktop languages, three program
// languages and two kinds of server; each run creates the registries, starts, activates and stops
// a server, and frees the registries before the recorded dialogs are checked.
class TakenPort : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    language_ = globals::LanguageIndex;
    localizer_ = SetMessageLocalizer(&LocalizedMessage);
  }
  void TearDown() override {
    SetMessageLocalizer(localizer_);
    globals::LanguageIndex = language_;
    NetTest::TearDown();
  }

 private:
  int language_ = 0;
  TMessageLocalizer localizer_ = nullptr;
};

TEST_F(TakenPort, IsReportedInTheProgramsLanguageWhateverTheDesktop) {
  // Lives to the end of the test, so the port stays taken in each run.
  const TPeerListener holder;
  const std::string port = std::to_string(holder.Port());
  // Indexed by the program's language: 0 German, 1 English, 2 French. The reason after the port
  // must follow it too.
  const std::string shown[] = {"TCP-Port " + port + ": Die Adresse wird schon verwendet",
                               "TCP port " + port + ": Address already in use",
                               "Port TCP " + port + " : Adresse déjà utilisée"};
  // A raw TCP server and a value-link server.
  const std::function<std::unique_ptr<TIOInterface>()> servers[] = {
      [&] {
        // Mode 1 makes the device a server, which needs the port for itself.
        auto d = std::make_unique<TPureTCP>();
        d->Options.Mode = 1;
        d->Options.Port = holder.Port();
        return d;
      },
      [&] {
        auto d = std::make_unique<TTCP>();
        d->Mode = 1;
        d->TcpPort = holder.Port();
        return d;
      },
  };
  for (const char* desktop : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // LANGUAGE gets the first two letters only: "de_DE.UTF-8" becomes "de".
    const TDesktopLanguage environment(
        std::map<std::string, std::string>{{"LANGUAGE", std::string(desktop).substr(0, 2)}, {"LC_ALL", desktop}});
    const TProcessLocale locale(desktop);
    for (int language : {0, 1, 2}) {
      for (std::size_t kind = 0; kind < std::size(servers); ++kind) {
        SCOPED_TRACE(std::string(desktop) + ", language " + std::to_string(language) + ", server " +
                     std::to_string(kind));
        globals::LanguageIndex = language;
        // A new recorder per run, so the count of one dialog belongs to this server alone.
        TRecordingDialogs dialogs;
        netlinks::CreateRegistries();
        {
          // The inner block destroys the server before the registries are freed.
          const std::unique_ptr<TIOInterface> server = servers[kind]();
          server->SimStart();
          netlinks::ActivateServers();
          server->SimStop();
        }
        netlinks::FreeRegistries();
        ASSERT_EQ(dialogs.Requests.size(), 1u);
        EXPECT_EQ(dialogs.Requests[0].Text, shown[language]);
      }
    }
  }
}

}  // namespace
