// Program start through the shell's "execute" stand-in, never through a shell,
// the start components' triggers, show commands and records, and the window-message
// component with a fake window service.
#include <QElapsedTimer>
#include <QThread>
#include <QStandardPaths>

#include <functional>
#include <sstream>

#include "testsupport/components/SystemFixtures.h"

#include "components/system/BT_Exe.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/ObjectStream.h"
#include "platform/Shell.h"
#include "platform/Streams.h"
#include "platform/WindowMessages.h"
#include "testsupport/classes/Records.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

// One falling edge on the trigger input.
void Fire(TFeed& feed, int trigger) { feed.Set(trigger, High()).Step().Set(trigger, Low()).Step(); }

// The five texts and the show command of a TBTEXEPARAM.
void FeedParam(TFeed& feed, const std::string& program, const std::string& params, const std::string& dir,
               Extended show) {
  // The folder pin stays open when `dir` is empty, so the component sees a missing text there and
  // not a blank one. The fourth text is left open in every test. Pin 5, the trigger, is not
  // touched here: nothing starts until Fire is called on it.
  feed.Set(0, T(program)).Set(1, T(params)).Set(2, dir.empty() ? Open() : T(dir)).Set(3, Open()).Set(4, N(show));
}

class ProgramStart : public TProgramFolderTest {};

// The parameters come from a text pin: quotes group words, and nothing in them is
// ever read by a shell.
TEST_F(ProgramStart, ParametersAreSplitAndNeverSeenByAShell) {
  // No recording shell in this test: touch has to run for real, because the proof is in the files
  // it leaves behind.
  TShellServiceScope desktop(nullptr);
  const std::filesystem::path dir = Folder() / "work";
  std::filesystem::create_directories(dir);
  // The bait. A shell would take the semicolon in the parameters as the end of a command and then
  // delete this file.
  std::ofstream(dir / "z") << "keep";
  auto exe = CreateAs<TBTEXEPARAM>("TBTEXEPARAM");
  TFeed feed(*exe);
  // Without the C++ escapes the parameter text is "x y" "; rm -f z", which must reach touch as
  // exactly two arguments and so become two file names.
  FeedParam(feed, "/usr/bin/touch", "\"x y\" \"; rm -f z\"", dir.string(), 1);
  exe->SimStart();
  Fire(feed, 5);
  QElapsedTimer waited;
  waited.start();
  // The started program runs on its own, so its files are polled for every 10 ms. Running out of
  // the 30 seconds is no failure in itself; the expectations after the loop decide.
  while (!(std::filesystem::exists(dir / "x y") && std::filesystem::exists(dir / "; rm -f z")) &&
         waited.elapsed() < 30000)
    QThread::msleep(10);
  EXPECT_TRUE(std::filesystem::exists(dir / "x y"));
  EXPECT_TRUE(std::filesystem::exists(dir / "; rm -f z"));
  EXPECT_TRUE(std::filesystem::exists(dir / "z"));
}

TEST_F(ProgramStart, ShowCommandIsRoundedHalfToEvenAndAnEmptyFolderIsTheProgramFolder) {
  TRecordingShell shell;
  auto exe = CreateAs<TBTEXEPARAM>("TBTEXEPARAM");
  TFeed feed(*exe);
  exe->SimStart();
  // Both halves are needed to pin the rounding down: 2.5 must give 2 and 3.5 must give 4. Rounding
  // half up would give 3 and 4, cutting off 2 and 3.
  FeedParam(feed, "/usr/bin/touch", "", "", 2.5L);
  Fire(feed, 5);
  FeedParam(feed, "/usr/bin/touch", "", "", 3.5L);
  Fire(feed, 5);
  ASSERT_EQ(shell.Executes.size(), 2u);
  EXPECT_EQ(shell.Executes[0].ShowCommand, 2);
  EXPECT_EQ(shell.Executes[1].ShowCommand, 4);
  EXPECT_EQ(shell.Executes[0].Folder, "") << "passed as no text";
  ASSERT_EQ(shell.Calls.size(), 2u);
  // The empty folder is still empty in the recorded execute request and has become the program
  // folder in the call that follows from it, so the replacement happens between those two.
  EXPECT_EQ(shell.Calls[0].WorkingDir, files::ProgramDir().string());
  // The last Fire left the trigger low. Opening the pin is therefore a rise, and the second step
  // shows that it then stays high without a falling edge.
  feed.Set(5, Open()).Step().Step();
  EXPECT_EQ(shell.Executes.size(), 2u) << "an open trigger reads high and never fires";
}

TEST_F(ProgramStart, WindowModeGivesTheShowCommand) {
  // Pairs of window mode and expected show command. The -1 is this test's own mark for a mode in
  // which the trigger must start nothing.
  const std::pair<int, int> modes[] = {{0, 5}, {1, 6}, {2, 3}, {3, -1}};
  for (const auto& [mode, show] : modes) {
    SCOPED_TRACE(mode);
    TRecordingShell shell;
    auto exe = CreateAs<TBTEXE>("TBTEXE");
    exe->File = "/usr/bin/true";
    exe->Parameters = "-a";
    exe->Action = "open";
    exe->WindowMode = mode;
    TFeed feed(*exe);
    exe->SimStart();
    Fire(feed, 0);
    if (show < 0) {
      EXPECT_TRUE(shell.Executes.empty()) << "nothing started";
      continue;
    }
    ASSERT_EQ(shell.Executes.size(), 1u);
    EXPECT_EQ(shell.Executes[0].ShowCommand, show);
    EXPECT_EQ(shell.Executes[0].Verb, "open");
    EXPECT_EQ(shell.Executes[0].Parameters, "-a");
  }
}

TEST_F(ProgramStart, VerbsOpenStartPrintOrDoNothing) {
  const std::string doc = Put("Data/report.txt", "text").string();
  const std::string folder = (Folder() / "Data").string();
  // The print case depends on the machine: with lp installed a start with the document as its
  // argument is expected, without it no call at all.
  const QString lp = QStandardPaths::findExecutable("lp");
  using C = TRecordingShell::Call;
  struct TCase {
    const char* Verb;
    std::string File;
    std::vector<C> Expected;
  };
  // Verbs are matched regardless of case, and an empty one acts as open. Documents, folders and
  // web addresses are opened, while a bare program name is searched for and started by its full
  // path. An unknown verb does nothing.
  const std::vector<TCase> cases = {
      {"", doc, {{C::Open, doc, {}, {}}}},
      {"OPEN", folder, {{C::Open, folder, {}, {}}}},
      {"open", "https://example.org/a", {{C::Open, "https://example.org/a", {}, {}}}},
      {"Open", "true", {{C::Start, QStandardPaths::findExecutable("true").toStdString(), {"a b", "c"}, files::ProgramDir().string()}}},
      {"EXPLORE", folder, {{C::Open, folder, {}, {}}}},
      {"PRINT", doc,
       lp.isEmpty() ? std::vector<C>{} : std::vector<C>{{C::Start, lp.toStdString(), {doc}, files::ProgramDir().string()}}},
      {"FOO", doc, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Verb) + " " + c.File);
    TRecordingShell shell;
    // Every case gets the same parameters, yet only the started program shows them, split into "a
    // b" and "c". Opened targets and the printed document must drop them.
    ShellExecute({c.Verb, c.File, "\"a b\" c", {}, 5});
    ASSERT_EQ(shell.Calls.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(shell.Calls[i].What, c.Expected[i].What);
      EXPECT_EQ(shell.Calls[i].Target, c.Expected[i].Target);
      EXPECT_EQ(shell.Calls[i].Args, c.Expected[i].Args);
      EXPECT_EQ(shell.Calls[i].WorkingDir, c.Expected[i].WorkingDir);
    }
  }
}

// A document picked in the dialog's parameter row arrives as one argument, blanks,
// umlauts and a case of its own included; anything else is a command line.
TEST_F(ProgramStart, APickedDocumentIsOneParameter) {
  // The whole parameter text is tried as an existing file before it is split, so this path needs
  // no quotes despite its blanks.
  const std::string doc = Put("Mit Leer \u00e4/Brief f\u00fcr \u00d6.txt", "Dokument").string();
  std::string upper = doc;
  // Only the last "Brief" is changed, which leaves the folders above it alone. The expected
  // argument is the spelling on disk, not the one typed.
  upper.replace(upper.rfind("Brief"), 5, "BRIEF");
  const std::string missing = (Folder() / "Mit Leer \u00e4/fehlt noch.txt").string();
  // The expected words come from the full path, since the test folder's own path might hold blanks
  // too. For example "/t/Mit Leer ä/fehlt noch.txt" gives "/t/Mit", "Leer", "ä/fehlt" and
  // "noch.txt".
  std::vector<std::string> missingWords;
  std::istringstream words(missing);
  for (std::string w; std::getline(words, w, ' ');)
    if (!w.empty()) missingWords.push_back(w);
  const struct {
    std::string Parameters;
    std::vector<std::string> Args;
  } cases[] = {
      {doc, {doc}},
      {upper, {doc}},
      {"\"" + doc + "\" -p", {doc, "-p"}},
      {missing, missingWords},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Parameters);
    TRecordingShell shell;
    auto exe = CreateAs<TBTEXE>("TBTEXE");
    exe->File = "true";
    exe->Parameters = c.Parameters;
    TFeed feed(*exe);
    exe->SimStart();
    Fire(feed, 0);
    ASSERT_EQ(shell.Calls.size(), 1u);
    EXPECT_EQ(shell.Calls[0].What, TRecordingShell::Call::Start);
    EXPECT_EQ(shell.Calls[0].Args, c.Args);
  }
}

// A record of version `version` whose own fields are `fields`.
TBytes ExeRecord(int version, const std::function<void(TWriter&)>& fields) {
  TMemoryStream m;
  {
    // The order of these writes is the record's layout: version, four integers, three booleans and
    // a text come before the component's own fields. The inner block ends the writer before the
    // stream's bytes are taken.
    TWriter w(m);
    w.WriteInteger(version);
    for (int v : {1200, 500, 1, 0}) w.WriteInteger(v);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteString("Stored");
    fields(w);
  }
  return {m.Memory(), m.Memory() + m.Size()};
}

TEST_F(ProgramStart, OldRecordsAreSplitBeforeTheFileIsLookedFor) {
  // A version 4 record holds program and parameters in one text; reading it has to part them and
  // fill in window mode and action.
  const TBytes old = ExeRecord(4, [](TWriter& w) { w.WriteString("\"C:\\p\\a.exe\" -x"); });
  auto exe = CreateAs<TBTEXE>("TBTEXE");
  ReadInto(*exe, old);
  EXPECT_EQ(exe->File, "C:\\p\\a.exe") << "nothing found: kept as written";
  EXPECT_EQ(exe->Parameters, "-x");
  EXPECT_EQ(exe->WindowMode, 2);
  EXPECT_EQ(exe->Action, "");
  EXPECT_EQ(exe->Tag, TBTEXE::kRecordVersion);

  // The same bytes are read again, now with an a.exe in the Data folder. It can only be found if
  // "-x" was split off first.
  const std::filesystem::path inData = Put("Data/a.exe", "MZ");
  auto found = CreateAs<TBTEXE>("TBTEXE");
  ReadInto(*found, old);
  EXPECT_EQ(std::filesystem::path(found->File), inData);
  EXPECT_EQ(found->Parameters, "-x");
}

TEST_F(ProgramStart, NamesFoundNowhereKeepTheirText) {
  for (const std::string name : {"gedit", "https://example.org/a", "Data\\later.pdf"}) {
    auto exe = CreateAs<TBTEXE>("TBTEXE");
    exe->File = name;
    exe->Parameters = "p";
    exe->Action = "PRINT";
    exe->WindowMode = 1;
    auto back = CreateAs<TBTEXE>("TBTEXE");
    // Written by one object and read into a fresh one, so the values checked can only come from
    // the record.
    ReadInto(*back, RecordOf(*exe));
    EXPECT_EQ(back->File, name);
    EXPECT_EQ(back->Parameters, "p");
    EXPECT_EQ(back->Action, "PRINT");
    EXPECT_EQ(back->WindowMode, 1);
  }
}

// ---- window messages ----

class TFakeWindows final : public IWindowMessages {
 public:
  // 77 is an arbitrary handle that SendMessage checks again; 0 means no such window. Failed
  // lookups are counted as well.
  TWindowHandle FindWindow(const std::string& className) override {
    ++Lookups;
    return className == "TTonvela" ? 77 : 0;
  }
  std::intptr_t SendMessage(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) override {
    EXPECT_EQ(window, 77u);
    EXPECT_EQ(message, 1024u);
    Sent.emplace_back(wParam, lParam);
    return 0;
  }
  int Lookups = 0;
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> Sent;
};

TEST(SendMessage, OncePerChangeWithinRange) {
  TFakeWindows windows;
  SetWindowMessages(&windows);
  auto c = CreateAs<TBtSendMessage>("TBtSendMessage");
  TFeed feed(*c);
  c->SimStart();
  // The second 440 is no change and 65535 is out of range, so four steps lead to two messages and
  // two lookups.
  for (Extended v : {440.0L, 440.0L, 65535.0L, 100.0L}) feed.Set(0, N(v)).Step();
  EXPECT_EQ(windows.Sent, (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{33, 440}, {33, 100}}));
  EXPECT_EQ(windows.Lookups, 2) << "the window is looked for at every sending";

  windows.Sent.clear();
  // A new start takes the first value seen as the starting point: -30000 differs from the 100 sent
  // last and still sends nothing.
  c->SimStart();
  for (int i = 0; i < 3; ++i) feed.Set(0, N(-30000)).Step();
  EXPECT_TRUE(windows.Sent.empty()) << "held at -30000 from the start";
  // The value is sent as a whole number, 2.5 as 2.
  feed.Set(0, N(2.5L)).Step();
  EXPECT_EQ(windows.Sent.back().second, 2);
}

TEST(SendMessage, NoAudioGeneratorHereNothingSentNothingReported) {
  TRecordingDialogs dialogs;
  auto c = CreateAs<TBtSendMessage>("TBtSendMessage");
  TFeed feed(*c);
  c->SimStart();
  EXPECT_EQ(WindowMessages().FindWindow("TTonvela"), 0u);
  // Each step brings a new value and so a reason to send; the missing window must not raise a
  // dialog.
  for (Extended v : {1.0L, 2.0L, 3.0L}) feed.Set(0, N(v)).Step();
  EXPECT_TRUE(dialogs.Requests.empty());
  // Checks the last line of the hint. Without a '\r' rfind gives npos, which plus one wraps to 0,
  // and the whole hint is compared.
  EXPECT_EQ(c->GetHint().substr(c->GetHint().rfind('\r') + 1), "MSG = 33");
}

}  // namespace

namespace {

class ExeDialogs : public TPropertyDialogTest {};

TEST_F(ExeDialogs, WindowItemsStandForModesAndTheFunctionCodeIsWrittenBack) {
  auto exe = CreateAs<TBTEXE>("TBTEXE");
  exe->WindowMode = 1;
  // The handler must be queued before EditProperties, which opens the dialog it answers.
  modal.Then([](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({Translate("Datei") + " [*.*]", Translate("Parameter"), Translate("Fenster"),
                                       Translate("Aktion")}));
    // List position and stored mode differ: mode 1 is shown as item 2, and choosing item 0 stores
    // mode 2.
    EXPECT_EQ(Row<TComboPropEditor>(2)->ItemIndex(), 2) << "minimised";
    Row<TComboPropEditor>(2)->SetItemIndex(0);
    Row<TComboPropEditor>(3)->SetText("EXPLORE");
    return mrOk;
  });
  exe->EditProperties();
  EXPECT_EQ(exe->WindowMode, 2) << "maximised";
  EXPECT_EQ(exe->Action, "EXPLORE");

  auto message = CreateAs<TBtSendMessage>("TBtSendMessage");
  modal.Then([](QDialog&) {
    EXPECT_EQ(Row<TComboPropEditor>(0)->ItemCount(), 54);
    EXPECT_EQ(Row<TComboPropEditor>(0)->Text(), "33 - Power On/Off");
    // The last of the 54 items. Here the position is the function code itself, so 53 must come
    // back unchanged.
    Row<TComboPropEditor>(0)->SetItemIndex(53);
    return mrOk;
  });
  message->EditProperties();
  EXPECT_EQ(message->FunctionCode, 53);
}

}  // namespace
