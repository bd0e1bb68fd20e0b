// The data recorder's files and lines, and the sampler's frames on the virtual
// clock, both on a program folder of their own.
#include <cstdlib>
#include <cstring>
#include <string>

using namespace std::string_literals;

#include "NoFileAtName.h"
#include "components/system/BT_Recorder.h"
#include "core/Services.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

class Recorder : public TProgramFolderTest {
 protected:
  void SetUp() override {
    TProgramFolderTest::SetUp();
    // The separator and both patterns go straight into the recorded lines, so they are fixed for
    // the byte comparisons.
    userlocale::SetOverride(userlocale::Override{",", "%H:%M:%S", "%d.%m.%Y"});
  }
  // The channels come first, then |Add on input `channels` and /RST on `channels` + 1, hence two
  // more inputs than channels. With one channel these are inputs 0, 1 and 2.
  std::unique_ptr<TBTMesswertRecorder> Make(int channels) {
    auto r = CreateAs<TBTMesswertRecorder>("TBTMesswertRecorder");
    r->Channels = channels;
    r->SetInputCount(channels + 2);
    return r;
  }
  // A falling "|Add": one line.
  static void Add(TFeed& feed, int channels) { feed.Set(channels, High()).Step().Set(channels, Low()).Step(); }
};

TEST_F(Recorder, NumberedFilesTakeTheSmallestFreeNumberAtStartAndAtAFallingReset) {
  // Numbers 1 and 2 are both taken although one name is in lower case, because the search ignores
  // case. The start therefore takes 3.
  Put("data/Datei1.TXT", "x");
  Put("data/datei2.txt", "y");
  auto r = Make(1);
  r->Overwrite = false;
  r->FilePrefix = "Datei";
  TFeed feed(*r);
  r->SimStart();
  EXPECT_EQ(r->FilePath(), (Folder() / "data" / "Datei3.TXT").string());
  EXPECT_TRUE(std::filesystem::exists(r->FilePath()));
  // The start has already created Datei3.TXT, so the falling reset finds 4 as the next free
  // number.
  feed.Set(2, High()).Step().Set(2, Low()).Step();
  EXPECT_EQ(r->FilePath(), (Folder() / "data" / "Datei4.TXT").string());
  EXPECT_TRUE(std::filesystem::exists(r->FilePath()));
  EXPECT_EQ(Bytes(Folder() / "data" / "datei2.txt"), "y");
}

TEST_F(Recorder, OverwriteEmptiesTheOneFileAtStartAndAtAFallingResetAndDataIsMadeWhenMissing) {
  auto r = Make(1);
  r->FilePrefix = "Log";
  r->RecordTime = false;
  TFeed feed(*r);
  feed.Set(0, N(1));
  r->SimStart();
  const std::filesystem::path file = Folder() / "Data" / "Log.TXT";
  EXPECT_EQ(r->FilePath(), file.string());
  Add(feed, 1);
  Add(feed, 1);
  // A fixed format writes a sign position, four digits, the decimal comma and two digits: 1
  // becomes " 0001,00".
  EXPECT_EQ(Bytes(file), " 0001,00\r\n 0001,00\r\n");
  // /RST was open until now, and lines were written all the same; going from open to low counts as
  // a falling reset.
  feed.Set(2, Low()).Step();
  EXPECT_EQ(Bytes(file), "");
  feed.Set(2, High()).Step();
  // Puts one line into the file, so that the empty file after the restart is the work of the
  // start.
  Add(feed, 1);
  r->SimStop();
  r->SimStart();
  EXPECT_EQ(Bytes(file), "");
}

TEST_F(Recorder, LineBytesFromFormatsTimeAndUnformattedText) {
  // The wall clock stands at a fixed local time, so time and date can be compared exactly. The 250
  // ms do not appear in the line.
  TVirtualClockScope clock(1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 13, 5, 7, 250)});
  const struct {
    const char* What;
    bool Unformatted, Time, Date;
    const char* Line;
  } rows[] = {
      {"two fixed channels and the time", false, true, false, " 0001,50;-0002,00;13:05:07\r\n"},
      {"time before date", false, true, true, " 0001,50;-0002,00;13:05:07;02.06.2024\r\n"},
      {"date alone", false, false, true, " 0001,50;-0002,00;02.06.2024\r\n"},
      {"an unformatted channel writes its input's text", true, false, false, "Kessel 1;-0002,00\r\n"},
  };
  for (const auto& row : rows) {
    auto r = Make(2);
    // The rows share one file name. The start of each run empties the file, so the comparison sees
    // exactly one line.
    r->FilePrefix = "Line";
    r->RecordTime = row.Time;
    r->RecordDate = row.Date;
    if (row.Unformatted) r->Formats[0].Kind = fk::Unformatted;
    TFeed feed(*r);
    feed.Set(0, row.Unformatted ? T("Kessel 1") : N(1.5)).Set(1, N(-2));
    r->SimStart();
    Add(feed, 2);
    EXPECT_EQ(Bytes(r->FilePath()), row.Line) << row.What;
  }
}

TEST_F(Recorder, OnlyAFallingAddWithResetHighWritesALine) {
  auto r = Make(1);
  r->RecordTime = false;
  TFeed feed(*r);
  feed.Set(0, N(3)).Set(1, Low()).Set(2, High());
  r->SimStart();
  feed.Step().Set(1, High()).Step();
  EXPECT_EQ(Bytes(r->FilePath()), "") << "a rising |Add alone";
  // /RST falls first and |Add a cycle later. The falling |Add would write a line if /RST were
  // high.
  feed.Set(2, Low()).Step().Set(1, Low()).Step();
  EXPECT_EQ(Bytes(r->FilePath()), "") << "/RST low";
  feed.Set(2, High()).Step();
  Add(feed, 1);
  EXPECT_EQ(Bytes(r->FilePath()), " 0003,00\r\n");
}

TEST_F(Recorder, ALineThatCannotBeWrittenIsReportedOncePerRunAndTheRunGoesOn) {
  std::vector<std::string> messages;
  services::StatusMessage = [&](const std::string& text) { messages.push_back(text); };
  auto r = Make(1);
  TFeed feed(*r);
  r->SimStart();
  // With the folder gone, neither of the two lines can be written, yet only the first failure is
  // reported.
  std::filesystem::remove_all(Folder() / "Data");
  Add(feed, 1);
  Add(feed, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(r->FilePath()), std::string::npos);
  r->SimStart();
  Add(feed, 1);
  EXPECT_EQ(messages.size(), 1u) << "the start made the folder again";
  // The 19 bytes are 8 for the value, 1 for the separator, 8 for the time and 2 for the line end.
  EXPECT_EQ(Bytes(r->FilePath()).size(), 19u) << "one line of value and time";
}

TEST_F(Recorder, WhatIsNoFileIsReportedAsNotWritableAndGetsNoLine) {
  std::filesystem::create_directories(Folder() / "Data");
  for (const TNoFileAtName::TKind kind : TNoFileAtName::kKinds) {
    TNoFileAtName noFile(kind, Folder() / "Data" / "Log.TXT");
    SCOPED_TRACE(noFile.What());
    ASSERT_TRUE(noFile.Made());
    std::vector<std::string> messages;
    // The list is new for each kind, so the expected single message belongs to this recorder's run
    // alone.
    services::StatusMessage = [&](const std::string& text) { messages.push_back(text); };
    auto r = Make(1);
    r->FilePrefix = "Log";
    TFeed feed(*r);
    r->SimStart();
    Add(feed, 1);
    Add(feed, 1);
    EXPECT_EQ(messages.size(), 1u);
    for (const std::string& message : messages) EXPECT_NE(message.find(r->FilePath()), std::string::npos);
    EXPECT_EQ(noFile.Arrived(), "");
  }
}

// Builds the part of a stored record that belongs to the recorder: count, file prefix, three
// switches, then the formats. Digits holds the index, so a format read into the wrong place is
// noticed. With a count of -1 the loop writes no format.
TBytes FormatRecords(int count) {
  TMemoryStream m;
  {
    // The writer's scope ends before the size is taken, so nothing it may still hold back is
    // missed.
    TWriter w(m);
    w.WriteInteger(count);
    w.WriteString("Datei");
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    for (int i = 0; i < count; ++i) {
      TFormat f;
      f.Digits = i % 90;
      f.WriteToStream(w);
    }
    w.WriteInteger(4711);  // whatever follows the record
  }
  TBytes b(static_cast<std::size_t>(m.Size()));
  m.Seek(0, soFromBeginning);
  m.Read(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}

TEST_F(Recorder, AStoredCountAbove64ReadsEveryFormatAndKeeps64) {
  auto r = Make(1);
  // 70 channels and the two control inputs make the 72 inputs of the record.
  const TBytes bytes = ComponentRecord(72, 0, FormatRecords(70));
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader reader(m);
  r->ReadFromStream(m, reader, kRecordVersion);
  // The six formats above the limit of 64 must still be read and dropped. If the reader stopped at
  // 64, the next integer would come from format 64 and not be 4711.
  EXPECT_EQ(reader.ReadInteger(), 4711) << "the stream is in step after the record";
  EXPECT_EQ(r->Channels, 64);
  EXPECT_EQ(r->InputCount, 66);
  EXPECT_EQ(r->Formats[63].Digits, 63);
  EXPECT_THROW(ReadInto(*r, ComponentRecord(3, 0, FormatRecords(-1))), EReadError);
}

// ---------------------------------------------------------------------------------------------

constexpr std::int64_t kTenMs = 10'000'000;  // 100 cycles per second

// Gives the raw bytes of 32-bit floats in the machine's order, which is how the sampler keeps its
// frames: one float per channel, one frame after the other.
std::string Floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

class Sampler : public TProgramFolderTest {
 protected:
  void SetUp() override {
    TProgramFolderTest::SetUp();
    sampler = CreateAs<TBTSampler>("TBTSampler");
    sampler->SetChannels(2);
    feed = std::make_unique<TFeed>(*sampler);
  }
  // Runs until the clock has made `cycles` cycles since the scope began.
  void RunTo(std::uint64_t cycles) {
    while (clock->Cycles() < cycles) Cycle(*sampler, *clock);
  }
  std::vector<Extended> Outs() { return {OutValue(*sampler, 1), OutValue(*sampler, 0)}; }  // A1, A2
  bool Ply() { return OutHigh(*sampler, 2); }
  bool Rec() { return OutHigh(*sampler, 3); }
  // The stream is a temporary and closes at the end of the statement, so the bytes are in the file
  // before the sampler opens it.
  void WriteTemp(const std::string& bytes) { std::ofstream(sampler->TempFile(), std::ios::binary) << bytes; }

  // Declared first, so the virtual clock is in place before the sampler is created and is still
  // there when the sampler is destroyed.
  TVirtualClockScope clock{kTenMs};
  std::unique_ptr<TBTSampler> sampler;
  std::unique_ptr<TFeed> feed;
};

TEST_F(Sampler, PinsChannelKOnOutputChannelsMinusK) {
  EXPECT_EQ(sampler->Inputs[2]->Name, "E1");
  EXPECT_EQ(sampler->Outputs[0]->Name, "A2");
  EXPECT_EQ(sampler->Outputs[1]->Name, "A1");
  EXPECT_EQ(sampler->Outputs[2]->Name, "PLY");
  EXPECT_EQ(sampler->Outputs[3]->Name, "REC");
  // Input 0 is RUN, input 1 chooses between recording (high or open) and playing (low), and the
  // channels start at input 2.
  feed->Set(0, Low()).Set(2, N(1.5)).Set(3, N(-7));
  sampler->SimStart();
  sampler->Calculate();
  EXPECT_EQ(Outs(), (std::vector<Extended>{1.5, -7})) << "idle: outputs follow inputs";
}

TEST_F(Sampler, RecordsOneFrameEveryPeriodFromTheFirstCycleOn) {
  // Frames are taken in cycles 1, 101, 201 and so on. 100 cycles therefore still give one frame,
  // and the 101st adds the second.
  const struct {
    std::uint64_t Cycles;
    int Frames;
  } rows[] = {{1, 1}, {100, 1}, {101, 2}, {201, 3}};
  // The s suffix keeps the zero bytes, at which a plain C string would end. The bytes are 1.0 and
  // -2.5 as little-endian floats.
  const std::string frame = "\x00\x00\x80\x3F\x00\x00\x20\xC0"s;
  for (const auto& row : rows) {
    feed->Set(0, High()).Set(1, Open()).Set(2, N(1.0)).Set(3, N(-2.5));
    sampler->SimStart();
    // The clock runs on from row to row, so each run is measured from its own start.
    const std::uint64_t start = clock->Cycles();
    while (clock->Cycles() < start + row.Cycles) {
      Cycle(*sampler, *clock);
      EXPECT_TRUE(Rec());
      EXPECT_FALSE(Ply());
    }
    // RUN falling ends the recording; the file is compared only after that.
    feed->Set(0, Low()).Step();
    EXPECT_FALSE(Rec());
    std::string expected;
    // Only this row's frames are expected, because a new recording replaces the one before it.
    for (int i = 0; i < row.Frames; ++i) expected += frame;
    EXPECT_EQ(Bytes(sampler->TempFile()), expected) << row.Cycles << " cycles";
    EXPECT_EQ(Outs(), (std::vector<Extended>{1.0, -2.5}));
  }
}

TEST_F(Sampler, PlaysFramesAtThePeriodThenEndsOrLoops) {
  // Three frames of two channels: (1, 10), (2, 20) and (3, 30). Both rounds play the same file,
  // since playing leaves it unchanged.
  WriteTemp(Floats({1, 10, 2, 20, 3, 30}));
  using V = std::vector<Extended>;
  for (bool loop : {false, true}) {
    sampler->Loop = loop;
    feed->Set(0, High()).Set(1, Low()).Set(2, N(-1)).Set(3, N(-2));
    sampler->SimStart();
    const std::uint64_t start = clock->Cycles();
    Cycle(*sampler, *clock);
    EXPECT_EQ(Outs(), (V{1, 10}));
    EXPECT_TRUE(Ply());
    RunTo(start + 100);
    EXPECT_EQ(Outs(), (V{1, 10})) << "held between samples";
    RunTo(start + 101);
    EXPECT_EQ(Outs(), (V{2, 20}));
    RunTo(start + 201);
    EXPECT_EQ(Outs(), (V{3, 30}));
    // Sample times fall in cycles 1, 101, 201 and 301. The one at 301 has no frame left: the
    // outputs hold the last one, and PLY falls unless Loop is set. With Loop the first frame
    // returns one full period later, at 401.
    RunTo(start + 301);
    EXPECT_EQ(Outs(), (V{3, 30})) << "the fourth sample time finds the end";
    EXPECT_EQ(Ply(), loop);
    RunTo(start + 302);
    EXPECT_EQ(Outs(), (loop ? V{3, 30} : V{-1, -2})) << "without loop the outputs follow the inputs again";
    RunTo(start + 401);
    if (loop) {
      EXPECT_EQ(Outs(), (V{1, 10})) << "the fifth sample time starts over";
    }
    feed->Set(0, Low()).Step();
    EXPECT_FALSE(Ply());
  }
}

TEST_F(Sampler, AnotherChannelCountRegroupsTheSameBytes) {
  WriteTemp(Floats({1, 10, 2, 20, 3, 30}));
  sampler->SetChannels(3);
  // The channel count has changed the pins, so this test uses a feed made afterwards.
  TFeed three(*sampler);
  three.Set(0, High()).Set(1, Low());
  sampler->SimStart();
  Cycle(*sampler, *clock);
  // The file holds no channel count, so six floats make two frames of three: (1, 10, 2) and (20,
  // 3, 30). A1 is now on output 2.
  EXPECT_EQ((std::vector<Extended>{OutValue(*sampler, 2), OutValue(*sampler, 1), OutValue(*sampler, 0)}),
            (std::vector<Extended>{1, 10, 2}));
  RunTo(101);
  EXPECT_EQ((std::vector<Extended>{OutValue(*sampler, 2), OutValue(*sampler, 1), OutValue(*sampler, 0)}),
            (std::vector<Extended>{20, 3, 30}));
}

TEST_F(Sampler, AFallingRunCopiesTheRecordingToTheSampleFileAndStoppingDoesNot) {
  sampler->RecordToFile = true;
  sampler->SampleFile = "DATA\\SAMPLE.SMP";
  std::filesystem::create_directories(Folder() / "data");
  const std::filesystem::path sampleFile = Folder() / "data" / "SAMPLE.SMP";
  feed->Set(0, High()).Set(1, High()).Set(2, N(4)).Set(3, N(5));
  sampler->SimStart();
  Cycle(*sampler, *clock);
  sampler->SimStop();
  EXPECT_FALSE(std::filesystem::exists(sampleFile)) << "stopped, not by RUN";
  sampler->SimStart();
  Cycle(*sampler, *clock);
  // RUN falls while the simulation is running, which is what triggers the copy. The SimStop above
  // ended its recording without one.
  feed->Set(0, Low()).Step();
  EXPECT_EQ(Bytes(sampleFile), Floats({4, 5}));
  // Played back from the sample file, which replaces what the temporary file holds.
  std::ofstream(sampleFile, std::ios::binary) << Floats({8, 9});
  // RUN rises with input 1 low, so the sampler plays. The temporary file still held 4 and 5;
  // seeing 8 and 9 proves that the sample file was loaded over it.
  feed->Set(0, High()).Set(1, Low()).Step();
  EXPECT_EQ(Outs(), (std::vector<Extended>{8, 9}));
  EXPECT_EQ(sampler->SampleFile, sampleFile.string());
  EXPECT_EQ(sampler->NamedFiles().size(), 1u);
}

// A recording kept over the user's private sample file, named itself or through a link of
// the user's own, stays private: the file keeps its bits, and the link stays a link.
TEST_F(Sampler, ARecordingKeptInAPrivateSampleFileStaysPrivate) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder() / "data");
  fs::create_directories(Folder() / "privat");
  const fs::path stored = Folder() / "privat" / "SAMPLE.SMP";
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through the user's link" : "the file itself");
    // The first round names the file directly, the second goes through a symbolic link in another
    // folder.
    const fs::path named = throughLink ? Folder() / "data" / "LINK.SMP" : stored;
    std::ofstream(stored, std::ios::binary) << "old";
    // The bits are set before the recording. If the copy put a newly created file in its place,
    // that file would have default permissions and the comparison below would notice.
    fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write);
    if (throughLink) fs::create_symlink(stored, named);
    sampler->RecordToFile = true;
    sampler->SampleFile = named.string();
    feed->Set(0, High()).Set(1, High()).Set(2, N(4)).Set(3, N(5));
    sampler->SimStart();
    Cycle(*sampler, *clock);
    feed->Set(0, Low()).Step();
    sampler->SimStop();
    EXPECT_EQ(Bytes(stored), Floats({4, 5}));
    EXPECT_EQ(fs::status(stored).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    // Replacing the name instead of writing through the link would leave a regular file here and
    // the old content in the target.
    EXPECT_EQ(fs::is_symlink(named), throughLink);
    fs::remove(named);
    // In the first round both names are the same file, so this second remove finds nothing, which
    // is no error for std::filesystem::remove.
    fs::remove(stored);
  }
}

// A new sampler names its file in the program's data folder as the disk spells it,
// and a recording lands there, not in a folder of another spelling beside it.
TEST_F(Sampler, ANewSamplersFileAndItsRecordingLieInTheProgramsDataFolder) {
  const struct {
    const char* OnDisk;  // nullptr: no data folder yet
    const char* Named;
  } rows[] = {{"Data", "Data"}, {"data", "data"}, {nullptr, "Data"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.OnDisk ? row.OnDisk : "no folder");
    // Clears every spelling the rows use, so that a folder from the row before cannot influence
    // the name.
    for (const char* name : {"Data", "data", "DATA"}) std::filesystem::remove_all(Folder() / name);
    if (row.OnDisk) std::filesystem::create_directories(Folder() / row.OnDisk);
    // The default name is chosen when the sampler is created, so a new one is needed after the
    // folder has been laid out.
    sampler = CreateAs<TBTSampler>("TBTSampler");
    sampler->SetChannels(2);
    feed = std::make_unique<TFeed>(*sampler);
    EXPECT_EQ(sampler->SampleFile, (Folder() / row.Named / "SAMPLE.SMP").string());
    // Without a folder only the proposed name is checked; nothing is recorded in that row.
    if (!row.OnDisk) continue;
    sampler->RecordToFile = true;
    feed->Set(0, High()).Set(1, High()).Set(2, N(4)).Set(3, N(5));
    sampler->SimStart();
    Cycle(*sampler, *clock);
    feed->Set(0, Low()).Step();
    sampler->SimStop();
    EXPECT_EQ(Bytes(Folder() / row.OnDisk / "SAMPLE.SMP"), Floats({4, 5}));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "DATA")) << "no second data folder";
  }
}

TEST_F(Sampler, TheDestructorRemovesTheTemporaryFile) {
  const std::string temp = sampler->TempFile();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(std::filesystem::path(temp).filename().string().substr(0, 3), "SMP");
  EXPECT_TRUE(std::filesystem::exists(temp));
  sampler.reset();
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(Sampler, WithoutItsTemporaryFolderTheSamplerStaysIdle) {
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string previous = old ? old : "";
  const std::filesystem::path temp = Folder() / "tmp";
  std::filesystem::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  auto s = CreateAs<TBTSampler>("TBTSampler");
  // The variable matters only while the sampler is being created, so it is restored at once, or
  // removed if it was not set before.
  if (old) setenv("TMPDIR", previous.c_str(), 1);
  else unsetenv("TMPDIR");
  // Makes sure the temporary file really lies in the folder that is about to be deleted; otherwise
  // the sampler would still have its file and the test would prove nothing.
  ASSERT_EQ(std::filesystem::path(s->TempFile()).parent_path(), temp);
  std::filesystem::remove_all(temp);
  TFeed f(*s);
  // One round tries to record and the other to play; both need the temporary file.
  for (TIn record : {High(), Low()}) {
    f.Set(0, High()).Set(1, record).Set(2, N(6));
    s->SimStart();
    for (int i = 0; i < 3; ++i) Cycle(*s, *clock);
    EXPECT_FALSE(s->Active());
    // This sampler keeps its default of four channels: A1 is on output 4 - 1 = 3, followed by PLY
    // on 4 and REC on 5.
    EXPECT_FALSE(OutHigh(*s, 4)) << "PLY";
    EXPECT_FALSE(OutHigh(*s, 5)) << "REC";
    EXPECT_EQ(OutValue(*s, 3), 6) << "A1 follows E1";
    // RUN falls with nothing recorded, and the next round starts from a low RUN again.
    f.Set(0, Low()).Step();
  }
}

}  // namespace
