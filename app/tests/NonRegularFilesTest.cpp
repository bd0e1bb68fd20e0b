// A pipe or a folder named wherever the program opens a file the user or a project
// names. Opening a pipe for reading waits until a writer comes, so a reader that opened
// it before asking what it is would hold the program for good. Each way in returns at
// once, says why in the program's language where it reports at all, and takes nothing in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "PanelAppFixture.h"
#include "app/Bibo.h"
#include "app/DLG_SList.h"
#include "components/digital/BT_Memory.h"
#include "components/system/BT_Files.h"
#include "frontpanel/DLG_Schalter_Taster.h"
#include "frontpanel/FP_Schalter.h"
#include "instruments/FP_Graf.h"
#include "platform/DynLib.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `open` here while a guard watches the pipe: a reader still holding it open after
// seconds is waiting for a writer (a refusal holds it for microseconds, so the wide wait
// only keeps a busy machine from mistaking one for the other), and the guard lets it go by opening the pipe for writing
// and closing it at once (which succeeds only while a reader has it open). Whether it had to.
bool HeldOnThePipe(const fs::path& pipe, const std::function<void()>& open) {
  std::atomic<bool> done{false};
  std::atomic<bool> released{false};
  std::thread guard([&] {
    // A blocked reader spends no processor time, so the wait is counted in naps.
    for (int naps = 0; !done; ++naps) {
      if (naps >= 1000 && naps % 20 == 0) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ::close(fd);
          released = true;
        }
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  open();
  done = true;
  guard.join();
  return released;
}

class NonRegularFiles : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    // The program in German, as its users mostly run it.
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\r\nSprache=0\r\n");
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    fs::create_directories(Folder);
    // A socket file stays when the socket bound to it is closed; it cannot be opened at all.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // A socket's address holds a path of 107 bytes at most, which a deep temporary folder
    // exceeds; reached through a descriptor of the folder, the path is short wherever it lies.
    const int folder = ::open(Dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string name = "/proc/self/fd/" + std::to_string(folder) + "/" + Socket.filename().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ::close(folder);
    ASSERT_TRUE(fs::is_socket(Socket));
  }

  fs::path Pipe = Dir / "pipe.prj";
  fs::path Folder = Dir / "ordner.prj";
  fs::path Socket = Dir / "socket.prj";
};

// Each way in: opens `path` as the user or a project does and tells whether nothing was
// taken in. `message`: a part of the one message it shows in German, or none when it
// stays silent as for a missing file; `reason`: that message also says what the name is.
struct TOpening {
  const char* way;
  std::function<bool(const fs::path& path)> open;
  const char* message;
  bool reason;
};

TEST_F(NonRegularFiles, EveryWayInReturnsAtOnceWithTheReasonAndTakesNothing) {
  Make();
  const std::vector<TOpening> ways = {
      {"project through File > Open",
       [&](const fs::path& path) {
         Dialogs.AnswerValue(path.string());
         Form->ffnen2Click();
         return Form->RootSheet->Objects.empty() && globals::ProjectFileName.empty();
       },
       "kann nicht geöffnet werden", true},
      {"project from the command line",
       [&](const fs::path& path) {
         Form.reset();
         Make({path.string()}).FormShow();
         return Form->RootSheet->Objects.empty() && globals::ProjectFileName.empty();
       },
       "kann nicht geöffnet werden", true},
      {"macro import",
       [&](const fs::path& path) {
         Form->ImportMacroFile(path.string(), false, Form->RootSheet.get());
         return Form->RootSheet->Objects.empty();
       },
       "kann nicht geöffnet werden", true},
      {"palette library",
       [&](const fs::path& path) {
         Form->Bibo->LoadFile(path.string());
         return Form->Bibo->Prototypes.empty();
       },
       nullptr, false},
      {"panel settings",
       [&](const fs::path& path) {
         auto& panel = dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel);
         return !panel.LoadSettingsFile(path.string());
       },
       "keine gültigen Einstellungen", false},
      {"run-time state",
       [&](const fs::path& path) {
         // The state of a project "pipe.prj" or "ordner.prj" is "PIPE_Default.set" beside it.
         const fs::path state = RuntimeStateFileName(path.string());
         fs::remove(state);
         if (fs::is_directory(path))
           fs::create_directories(state);
         else
           ::mkfifo(state.c_str(), 0600);
         Place<TTestCounter>(*Form->RootSheet, 400, 400)->Count = 7;
         const bool released = HeldOnThePipe(state, [&] { Form->LoadRuntimeStates(path.string()); });
         const bool kept = All<TTestCounter>().front()->Count == 0 && !released;
         Form->NewProject();
         return kept;
       },
       nullptr, false},
      {"recorder file",
       [&](const fs::path& path) {
         TFPGraf recorder;
         recorder.AddSample(0, 0.0, 1.0);
         return !recorder.LoadGrf(path.string()) && recorder.Channel(0).empty();
       },
       "kann nicht geöffnet werden", true},
      {"switch picture",
       [&](const fs::path& path) {
         TSchalter element;
         TSchalterDlg dialog(element);
         dialog.Fill();
         const int width = dialog.OffPicture.Width();
         Dialogs.AnswerValue(path.string());
         dialog.BitBtn3Click(0);
         return dialog.OffPicture.Width() == width;
       },
       "Bilddatei", true},
      {"memory data file",
       [&](const fs::path& path) {
         std::vector<std::uint8_t> image(16, 0);
         return LoadDataFile(path.string(), image.data(), 16) == 0 &&
                image == std::vector<std::uint8_t>(16, 0);
       },
       nullptr, false},
      {"file-read component",
       [&](const fs::path& path) {
         const auto reader = MakeObject<TBTFileReadLine>();
         reader->FileName = path.string();
         reader->SimStart();
         return reader->Lines().empty();
       },
       nullptr, false},
      {"parts list",
       [&](const fs::path& path) {
         Form->SB_SListClick();
         const auto before = Form->SList->Lines();
         Dialogs.AnswerValue(path.string());
         Form->SList->SB_LoadClick();
         return Form->SList->Lines() == before;
       },
       "kann nicht geöffnet werden", true},
      {"library a project imports",
       [&](const fs::path& path) { return LoadLibrary(path.string()) == nullptr; }, nullptr, false},
  };
  for (const TOpening& way : ways) {
    for (const auto& [what, path, reason] : {std::tuple{"a pipe", Pipe, "Keine gewöhnliche Datei"},
                                              std::tuple{"a folder", Folder, "Es ist ein Ordner"},
                                              std::tuple{"a socket", Socket, "Keine gewöhnliche Datei"}}) {
      SCOPED_TRACE(std::string(way.way) + ", " + what);
      const std::size_t before = Messages();
      bool nothingTaken = false;
      EXPECT_FALSE(HeldOnThePipe(Pipe, [&, &path = path] { nothingTaken = way.open(path); }))
          << "it waited on the pipe for a writer";
      EXPECT_TRUE(nothingTaken);
      if (!way.message) {
        EXPECT_EQ(Messages(), before);
        continue;
      }
      ASSERT_EQ(Messages(), before + 1);
      const std::string text = Dialogs.Last().Text;
      EXPECT_NE(text.find(way.message), std::string::npos) << text;
      if (way.reason) {
        EXPECT_NE(text.find(reason), std::string::npos) << text;
      }
      for (const char* english : {"Cannot", "Not a regular", "It is a folder"})
        EXPECT_EQ(text.find(english), std::string::npos) << text;
    }
  }
}

// The message a project that is no file gives, in each of the program's languages.
TEST_F(NonRegularFiles, AProjectThatIsNoFileIsReportedInTheUsersLanguage) {
  const struct {
    const char* language;
    const char* cannotOpen;
    const char* notAFile;
    const char* folder;
  } languages[] = {
      {"0", "kann nicht geöffnet werden", "Keine gewöhnliche Datei", "Es ist ein Ordner"},
      {"1", "Cannot open file", "Not a regular file", "It is a folder"},
      {"2", "Impossible d´ouvrir le fichier", "Pas un fichier ordinaire", "C´est un dossier"},
  };
  for (const auto& language : languages) {
    WriteBytes(Dir / "SPRACHE.INI", std::string("[Sprache]\r\nSprache=") + language.language + "\r\n");
    Form.reset();
    Make();
    for (const auto& [what, path, reason] : {std::tuple{"a pipe", Pipe, language.notAFile},
                                              std::tuple{"a folder", Folder, language.folder},
                                              std::tuple{"a socket", Socket, language.notAFile}}) {
      SCOPED_TRACE(std::string("language ") + language.language + ", " + what);
      const std::size_t before = Messages();
      Dialogs.AnswerValue(path.string());
      Form->ffnen2Click();
      ASSERT_EQ(Messages(), before + 1);
      const std::string text = Dialogs.Last().Text;
      EXPECT_NE(text.find(language.cannotOpen), std::string::npos) << text;
      EXPECT_NE(text.find(path.string()), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(reason)) << text;
    }
  }
}

}  // namespace
