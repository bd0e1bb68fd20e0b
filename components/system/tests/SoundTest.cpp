// The sound component with a player that records what it is asked to play, and the
// audio input with a capture backend that delivers a generated signal on the
// virtual clock: edges, records, device list, block hand-over and messages.
#include <QDialog>

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "components/system/BT_Sound.h"
#include "core/Translate.h"
#include "core/ui/DLG_PropSheet.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/FakeAudio.h"
#include "testsupport/platform/FieldLength.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// ---- Sound ----

class Sound : public TProgramFolderTest {
 protected:
  ~Sound() override {
    // The short folder name is valid only while the descriptor is open, so it is closed no earlier
    // than here.
    if (folder_ >= 0) ::close(folder_);
  }
  // Makes the program folder this process's descriptor of the test's folder, a name of a
  // few bytes: names resolved against it fit the record's 255 bytes however deep the
  // temporary folder lies.
  std::filesystem::path ShortProgramFolder() {
    // Opened once and used again by later calls. O_PATH gives a handle that serves for resolving
    // names only, and O_CLOEXEC keeps it from programs started by this process.
    if (folder_ < 0) folder_ = ::open(Folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw std::runtime_error("cannot open the test's folder");
    const std::filesystem::path shortName = "/proc/self/fd/" + std::to_string(folder_);
    // From here on the program folder has a name such as "/proc/self/fd/7", which leads to the
    // same files as Folder().
    files::SetProgramDirOverride(shortName);
    return shortName;
  }
  TRecordingAudioPlayer player;

 private:
  // -1 means not opened; 0 is a valid descriptor, hence the comparisons with 0.
  int folder_ = -1;
};

TEST_F(Sound, PlaysOnceOnEachFallingEdge) {
  struct TCase {
    const char* What;
    std::vector<TIn> Inputs;
    int Plays;
  };
  // An edge needs a high input before the low one. A low in the very first cycle plays nothing,
  // and staying low plays nothing more. An open input counts as high, so open followed by low is
  // an edge.
  const TCase cases[] = {
      {"1 then 0", {High(), Low()}, 1},
      {"held low", {High(), Low(), Low(), Low()}, 1},
      {"0 then 1", {Low(), High(), High()}, 0},
      {"open", {Open(), Open(), Open()}, 0},
      {"two edges", {High(), Low(), High(), Low()}, 2},
      {"open reads high", {Open(), Low()}, 1},
  };
  for (const TCase& c : cases) {
    // The player is shared by all rows; without this the plays of earlier rows would be counted
    // too.
    player.Played.clear();
    auto sound = CreateAs<TBTSound>("TBTSound");
    sound->FileName.SetText("Data\\ding.wav");
    sound->SimStart();
    TFeed feed(*sound);
    // One simulation step per entry, so the component sees each level for exactly one cycle.
    for (const TIn& in : c.Inputs) feed.Set(0, in).Step();
    EXPECT_EQ(static_cast<int>(player.Played.size()), c.Plays) << c.What;
    for (const std::string& played : player.Played)
      EXPECT_EQ(played, (Folder() / "Data" / "ding.wav").string()) << c.What;
  }
}

TEST_F(Sound, PinsHintAndTheFileACompiledProgramTakesAlong) {
  auto sound = CreateAs<TBTSound>("TBTSound");
  EXPECT_EQ(sound->InputCount, 1);
  EXPECT_EQ(sound->OutputCount, 0);
  EXPECT_EQ(sound->Inputs[0]->Name, "|E");
  EXPECT_EQ(sound->Prefix, "SND");
  EXPECT_EQ(sound->HelpContext, 18550);
  // Without a file name the hint is that of the base class; the qualified call goes past the
  // override to get it.
  EXPECT_EQ(sound->GetHint(), sound->TGrundBT::GetHint());
  sound->FileName.SetText("C:\\Sounds\\gong.wav");
  // Only the last part of the Windows path is shown in the hint, while NamedFiles gives the name
  // in full as it was set.
  EXPECT_EQ(sound->GetHint(), sound->TGrundBT::GetHint() + "\rgong.wav");
  ASSERT_EQ(sound->NamedFiles().size(), 1u);
  EXPECT_EQ(sound->NamedFiles()[0].Name, "C:\\Sounds\\gong.wav");
}

TBytes ShortStringField(const std::string& cp1252, std::uint8_t fill) {
  // One length byte and room for 255 characters. "ding.wav" gives 8, its eight bytes and 247 fill
  // bytes. A longer name must not get here, since the copy would run past the field.
  TBytes field(256, fill);
  field[0] = FieldLength(cp1252, 255);
  std::copy(cp1252.begin(), cp1252.end(), field.begin() + 1);
  return field;
}

TEST_F(Sound, RecordIs256BytesAndKeepsTheBytesAfterTheName) {
  // The file must exist before the record is read, as reading looks for it in the program's
  // folder.
  Put("Data/ding.wav", "RIFF");
  // A name that reading leaves as it is: the file as found in the program's "Data" folder.
  const std::string path = (ShortProgramFolder() / "Data" / "ding.wav").string();
  // The bytes after the name are left over from an older, longer name.
  const TBytes golden = ShortStringField(path, 0xA5);
  auto sound = CreateAs<TBTSound>("TBTSound");
  ReadInto(*sound, ComponentRecord(1, 0, golden));
  EXPECT_EQ(sound->FileName.Text(), path);
  // The 0xA5 bytes come back as well: as long as the name is not set anew, the field is written
  // exactly as it was read.
  EXPECT_EQ(OwnFieldsOf(*sound), golden);

  sound->FileName.SetText("b.wav");
  // Setting a name fills the rest of the field with zeros, so nothing of the longer old name
  // remains; an empty name gives 256 zeros.
  EXPECT_EQ(OwnFieldsOf(*sound), ShortStringField("b.wav", 0x00));
  sound->FileName.SetText("");
  EXPECT_EQ(OwnFieldsOf(*sound), ShortStringField("", 0x00));
}

TEST_F(Sound, ReadingResolvesTheNameAndCutsItTo255Characters) {
  Put("Data/ding.wav", "RIFF");
  const std::string data = (ShortProgramFolder() / "Data").string() + "/";
  // Fits the record on its own with 244 characters, but not with the folder in front.
  // "/proc/self/fd/7/Data/" has 21 characters, which makes 265, so the last ten are cut: the
  // extension and six letters.
  const std::string longName(240, 'k');
  struct TCase {
    std::string Stored;  // Windows-1252
    std::string Expected;
  };
  // The stored folder is dropped and the program's "Data" folder put in front, even if no such
  // file is there; an empty name stays empty. The single byte E4 of Windows-1252 turns into the
  // two-byte UTF-8 form of the letter.
  const TCase cases[] = {
      {"ding.wav", data + "ding.wav"},
      {"C:\\Sounds\\ding.wav", data + "ding.wav"},
      {"fehlt.wav", data + "fehlt.wav"},
      {"", ""},
      {"\xe4.wav", data + "\u00e4.wav"},
      {longName + ".wav", (data + longName + ".wav").substr(0, 255)},
  };
  for (const TCase& c : cases) {
    auto sound = CreateAs<TBTSound>("TBTSound");
    ReadInto(*sound, ComponentRecord(1, 0, ShortStringField(c.Stored, 0)));
    EXPECT_EQ(sound->FileName.Text(), c.Expected) << c.Stored;
  }
}

TEST_F(Sound, TheDialogRefusesANameTheRecordCannotHold) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TModalScript modal;
  TRecordingDialogs dialogs;
  struct TCase {
    std::string Typed;
    bool Taken;
  };
  // The limit is 255 bytes in Windows-1252: 252 + 4 is one too many, 251 + 4 just fits. 250
  // letters, the euro sign and ".wav" also make 255, though 257 in UTF-8. The Chinese character
  // has no code in Windows-1252 and is refused whatever the length.
  const TCase cases[] = {
      {"C:\\T\u00f6ne\\gong \u20ac.wav", true},
      {std::string(252, 'x') + ".wav", false},
      {std::string(251, 'x') + ".wav", true},
      // Counted in the record's bytes: the euro sign is one of them.
      {std::string(250, 'x') + "\u20ac.wav", true},
      {"\u4e2d.wav", false},
  };
  for (const TCase& c : cases) {
    auto sound = CreateAs<TBTSound>("TBTSound");
    // The name that has to survive a refusal.
    sound->FileName.SetText("alt.wav");
    dialogs.Requests.clear();
    modal.Then([&](QDialog&) {
      EXPECT_EQ(DialogRowCaptions()[0], Translate("Datei") + " [*.wav]");
      DialogRow<TFilePropEditor>(0)->SetText(c.Typed);
      return mrOk;
    });
    // The dialog ends with OK even for a refused name; the refusal shows in the unchanged name and
    // in one message.
    EXPECT_EQ(sound->EditProperties(), mrOk);
    EXPECT_EQ(sound->FileName.Text(), c.Taken ? c.Typed : "alt.wav") << c.Typed;
    EXPECT_EQ(dialogs.Requests.size(), c.Taken ? 0u : 1u) << c.Typed;
  }
}

// ---- Audio input ----

constexpr std::int64_t kNs = 1'000'000'000;

// Full scale is 32767, so 32767 gives 100 and -32768 slightly less than -100. The division is done
// in Extended, so the tests can compare the outputs exactly.
Extended Percent(Extended sample) { return sample / 32767 * 100; }

class AudioInput : public ::testing::Test {
 protected:
  AudioInput() { capture.Devices = {"Mikrofon", "Line-In"}; }

  std::unique_ptr<TBTAudioTrigger> Input(int entry) {
    auto c = CreateAs<TBTAudioTrigger>("TBTAudioTrigger");
    c->InputEntry = entry;
    return c;
  }
  // One cycle, then the clock moves on and the device delivers what it recorded meanwhile.
  void Cycle(TBTAudioTrigger& c) {
    // The component calculates before the new frames arrive, so a block completed by this delivery
    // can be taken in the next cycle at the earliest.
    c.Calculate();
    clock->AdvanceCycle();
    capture.Deliver();
  }
  // The right channel is output 0 and the left output 1, the reverse of the pairs the signal
  // delivers.
  static Extended L(const TIOBauteil& c) { return OutValue(c, 1); }
  static Extended R(const TIOBauteil& c) { return OutValue(c, 0); }

  // 0.7 ms per cycle, which is about 31 frames at 44100 per second; a quarter second takes 358
  // cycles.
  TVirtualClockScope clock{700'000};
  TFakeAudioCapture capture;
  TRecordingDialogs dialogs;
};

TEST_F(AudioInput, DeviceListStartsWithTheNoDeviceEntry) {
  // The entry for no device follows the language; the device names and the pin names do not.
  for (const auto& [language, none] : {std::pair{0, "KEIN"}, std::pair{1, "NONE"}, std::pair{2, "AUCUN"}}) {
    TLanguageScope scope(language);
    auto c = Input(0);
    EXPECT_EQ(c->AudioInput().DeviceNames(), (std::vector<std::string>{none, "Mikrofon", "Line-In"}));
    EXPECT_EQ(c->Outputs[0]->Name, "R");
    EXPECT_EQ(c->Outputs[1]->Name, "L");
  }
}

TEST_F(AudioInput, EntryKOpensDeviceKMinusOneAndNoneOpensNothing) {
  capture.Signal = [](std::uint64_t) { return std::pair<std::int16_t, std::int16_t>{1000, -1000}; };
  struct TCase {
    int Entry;
    std::vector<int> Opened;
  };
  // With two devices, 3 and 1000 lie beyond the list. They act like 0: nothing is opened, no
  // message is shown and the outputs stay at zero.
  const TCase cases[] = {{0, {}}, {1, {0}}, {2, {1}}, {3, {}}, {1000, {}}};
  for (const TCase& c : cases) {
    capture.Opened.clear();
    dialogs.Requests.clear();
    auto input = Input(c.Entry);
    input->PrepareStart();
    EXPECT_EQ(capture.Opened, c.Opened) << c.Entry;
    EXPECT_EQ(capture.IsRecording(), !c.Opened.empty()) << c.Entry;
    // 0.7 s, well beyond the first quarter second, in which the outputs would still be zero even
    // with a device.
    for (int i = 0; i < 1000; ++i) Cycle(*input);
    EXPECT_TRUE(dialogs.Requests.empty()) << c.Entry;
    if (c.Opened.empty()) {
      EXPECT_EQ(L(*input), 0) << c.Entry;
      EXPECT_EQ(R(*input), 0) << c.Entry;
    } else {
      EXPECT_EQ(L(*input), Percent(1000)) << c.Entry;
    }
    input->SimStop();
    EXPECT_FALSE(capture.IsOpen()) << c.Entry;
  }
}

// The outputs against a reference: the device records a ramp (left: the frame's number
// in its quarter second, right: the quarter second's number); the component takes a
// quarter second when the one it replays is over and replays it from that moment.
TEST_F(AudioInput, FollowsTheFrameOfTheMomentAndSwitchesBlocksAt11025) {
  // The pair is left, then right. Frame 11030 gives 5 on the left and 1 on the right, so the
  // outputs tell which frame of which block is being replayed.
  capture.Signal = [](std::uint64_t frame) {
    return std::pair<std::int16_t, std::int16_t>(static_cast<std::int16_t>(frame % 11025),
                                                 static_cast<std::int16_t>(frame / 11025));
  };
  auto input = Input(1);
  input->PrepareStart();
  std::int64_t start = clock->PerformanceCounter();
  std::int64_t block = -1;  // none yet: the fresh component's zeros
  int switches = 0;
  for (int cycle = 0; cycle < 2000; ++cycle) {
    // Read before Cycle moves the clock, so this is the same moment the component sees in its
    // calculation.
    const std::int64_t now = clock->PerformanceCounter();
    // Elapsed nanoseconds turned into whole frames, rounded down: 249.9 ms give 11020, still in
    // the old block; one cycle later 250.6 ms give 11051 and the block changes.
    std::int64_t e = (now - start) * 44100 / kNs;
    if (e >= 11025) {
      ++block;
      ++switches;
      // The new block starts at the current moment, not at the exact end of the old one, so the
      // overshoot is not carried on.
      start = now;
      e = 0;
    }
    Cycle(*input);
    EXPECT_EQ(L(*input), block < 0 ? 0 : Percent(static_cast<Extended>(e))) << cycle;
    EXPECT_EQ(R(*input), block < 0 ? 0 : Percent(static_cast<Extended>(block))) << cycle;
  }
  // 1.4 s of cycles: the first block is taken after a quarter second, then one every quarter second.
  EXPECT_EQ(switches, 5);
}

TEST_F(AudioInput, AfterAStallTheOldestBlockComesFirstAndAFullQueueDrops) {
  capture.Signal = [](std::uint64_t frame) {
    return std::pair<std::int16_t, std::int16_t>(0, static_cast<std::int16_t>(frame / 11025));
  };
  // One cycle lasts a whole quarter second, so each calculation finds its block finished and asks
  // for the next.
  clock->SetNsPerCycle(kNs / 4);
  auto input = Input(1);
  input->PrepareStart();
  std::vector<Extended> taken;
  // Unlike Cycle this delivers nothing; the test alone decides when blocks arrive.
  const auto quarter = [&] {
    input->Calculate();
    taken.push_back(R(*input));
    clock->AdvanceCycle();
  };
  capture.DeliverFrames(2 * 11025);
  // Lets the first quarter second after the start pass, so that the first calculation already
  // takes block 0.
  clock->AdvanceCycle();
  quarter();
  quarter();
  // Quarter seconds 2 .. 6 arrive while nothing is taken: four wait, the fifth is dropped.
  capture.DeliverFrames(5 * 11025);
  // The queue holds four blocks, and when it is full the arriving one is lost, not the oldest: 2
  // to 5 wait and 6 is gone.
  EXPECT_EQ(input->AudioInput().Blocks().Waiting(), 4);
  for (int i = 0; i < 3; ++i) quarter();
  // A place is free again: quarter second 7 comes after 5.
  capture.DeliverFrames(11025);
  // Takes 5, then 7; the third call finds the queue empty and goes on with 7.
  for (int i = 0; i < 3; ++i) quarter();
  const std::vector<Extended> expected = {Percent(0), Percent(1), Percent(2), Percent(3), Percent(4),
                                          Percent(5), Percent(7), Percent(7)};
  EXPECT_EQ(taken, expected) << "the last quarter second stays while none is done";
}

TEST_F(AudioInput, FullScaleReadsAsPercent) {
  capture.Signal = [](std::uint64_t) { return std::pair<std::int16_t, std::int16_t>{-32768, 32767}; };
  auto input = Input(1);
  input->PrepareStart();
  // 280 ms, enough for the first block to be taken.
  for (int i = 0; i < 400; ++i) Cycle(*input);
  EXPECT_NEAR(static_cast<double>(L(*input)), -100.0031, 5e-5);
  // The exact value, after the rough one above; the negative end is not limited to -100.
  EXPECT_EQ(L(*input), -32768.0L / 32767 * 100);
  EXPECT_EQ(R(*input), 100);
}

TEST_F(AudioInput, TheFirstQuarterSecondShowsWhatTheCurrentBlockHeld) {
  auto input = Input(1);
  // The same component is started twice. Stopping does not clear its current block, so the second
  // start first replays the 1000 of the first run, although the device already delivers 2000.
  for (const std::int16_t level : {std::int16_t{1000}, std::int16_t{2000}}) {
    capture.Signal = [level](std::uint64_t) { return std::pair<std::int16_t, std::int16_t>{level, 0}; };
    input->PrepareStart();
    const std::int64_t start = clock->PerformanceCounter();
    const Extended before = level == 1000 ? 0 : Percent(1000);
    // The same rounding as in the component's count of frames, so the loop ends exactly where the
    // first new block is due.
    while ((clock->PerformanceCounter() - start) * 44100 / kNs < 11025) {
      Cycle(*input);
      // ASSERT, so that one wrong value does not report the same failure for hundreds of cycles.
      ASSERT_EQ(L(*input), before) << level;
    }
    for (int i = 0; i < 100; ++i) Cycle(*input);
    EXPECT_EQ(L(*input), Percent(level));
    input->SimStop();
  }
}

TEST_F(AudioInput, AnOpenFailureIsShownOncePerStart) {
  capture.OpenError = "Device or resource busy";
  auto input = Input(2);
  for (int run = 1; run <= 2; ++run) {
    input->PrepareStart();
    for (int i = 0; i < 500; ++i) Cycle(*input);
    input->SimStop();
    // One message per start, not one per cycle: after the second run there are two in all. ASSERT,
    // because the lines below need a last request.
    ASSERT_EQ(dialogs.Requests.size(), static_cast<std::size_t>(run));
    EXPECT_EQ(dialogs.Last().Kind, TDialogKind::MessageBox);
    EXPECT_EQ(dialogs.Last().Caption, "Audio Device");
    EXPECT_EQ(dialogs.Last().Text, "Device or resource busy");
    EXPECT_EQ(L(*input), 0);
  }
  // Entry 2 is device 1, tried once in each run and not again during the cycles.
  EXPECT_EQ(capture.Opened, (std::vector<int>{1, 1}));
}

TEST_F(AudioInput, RecordAndDialog) {
  if (!TranslationTableExists()) BuildTranslationTable();
  auto input = Input(2);
  EXPECT_EQ(OwnFieldsOf(*input), IntegerField(2));
  // A number beyond the device list is kept, since the list may differ from one computer to the
  // next; negative ones become 0, the entry for no device.
  for (const auto& [stored, kept] : {std::pair{7, 7}, std::pair{-1, 0}, std::pair{INT_MIN, 0}}) {
    auto read = Input(0);
    ReadInto(*read, ComponentRecord(0, 2, IntegerField(stored)));
    EXPECT_EQ(read->InputEntry, kept) << stored;
  }
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), input->GetTypeName());
    EXPECT_EQ(DialogRowCaptions()[0], Translate("Eingang"));
    // Picks "Mikrofon", the entry after the one for no device, in place of the stored 2.
    DialogRow<TComboPropEditor>(0)->SetItemIndex(1);
    return mrOk;
  });
  EXPECT_EQ(input->EditProperties(), mrOk);
  EXPECT_EQ(input->InputEntry, 1);
  // An entry beyond the list shows none; OK leaves it.
  input->InputEntry = 9;
  // With three entries in the list, 9 selects none of them; confirming the dialog untouched must
  // not turn it into another device.
  modal.Answer(mrOk);
  input->EditProperties();
  EXPECT_EQ(input->InputEntry, 9);
}

}  // namespace
