// The Y(t) recorder's circuit component bound to its element, on the virtual
// clock through the panel harness: the update step and timer per time base,
// the sample limit, edge inputs, playback, the automatic save, its pins and
// record, and the import file at start.
#include <QDir>
#include <QLineEdit>
#include <QToolButton>

#include <charconv>
#include <cmath>

#include "RecorderFixture.h"
#include "TestPaths.h"
#include "core/Globals.h"
#include "instruments/BT_Graf.h"
#include "instruments/GrfFile.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/ProcessLocale.h"

namespace {

// Drives a recorder component and its on-screen element together, with the tests calling the
// component's Tick and the drive's Step by hand. SetUp joins the two through Bind, Start runs the
// component's start sequence, and samples then pass from the driven inputs through Tick into the
// element's channels. With an ExportPrefix set, the end of a recording writes them to a GRF file
// under temp/Data. Record, Stop and Play are reached by method calls, by edges on the pins or by
// the element's buttons. Expected times use the period rounded to a six-byte real, because sample
// times are multiples of that rounded value.
class RecorderComponent : public RecorderTest {
 protected:
  // ProgramDir points at the temporary folder before the component is made, and Data is created up
  // front because saved recordings land there. AFailedSaveEndsIdleWithOneMessage gets its error by
  // removing that folder again.
  void SetUp() override {
    RecorderTest::SetUp();
    globals::ProgramDir = temp.Path();
    std::filesystem::create_directories(temp / "Data");
    component = MakeObject<TBTGraf>();
    Bind();
  }
  // The drive is built on the component and the component points at the element, so they go in
  // reverse order, ahead of the base fixture.
  void TearDown() override {
    drive.reset();
    component.reset();
    RecorderTest::TearDown();
  }
  // The link is made in both directions: the component gets its element, and the element's events
  // are bound to the component. LayoutPins runs before the drive is built on the component. Inputs
  // 2 to 5 are the pins E1 to E4 and get 10, 20, 30 and 40, so a sample's value tells which
  // channel it came from.
  void Bind() {
    component->SetPanelElement(element.get());
    element->Component = component.get();
    component->BindElementEvents(*element);
    component->LayoutPins();
    drive = std::make_unique<TDrive>(*component);
    for (int c = 0; c < 4; ++c) drive->Value(2 + c, 10 * (c + 1));
  }
  void Start() {
    component->PrepareStart();
    component->SimStart();
  }
  // Calls the sampling tick directly, so the number of samples depends on n and not on the
  // interval the timer was given.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) component->Tick();
  }
  // Switching the option on takes the component from 6 inputs and no outputs to 7 and 6, so a new
  // drive is made for the new pins and the four channel values are set again.
  void Allow() {
    component->SetAllowPlayback(true);
    drive = std::make_unique<TDrive>(*component);
    for (int c = 0; c < 4; ++c) drive->Value(2 + c, 10 * (c + 1));
  }

  // The wall clock stands at 2 June 2024, 13:05:07. AStoppedRecordingIsSavedUnderItsName expects
  // exactly this moment in the dated file name.
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 13, 5, 7)}};
  std::unique_ptr<TBTGraf> component;
  std::unique_ptr<TDrive> drive;
};

TEST_F(RecorderComponent, TheTimeBaseSetsTheUpdateStepAndTheTimer) {
  // Up to index 6 the step times the interval in milliseconds gives 100, for example 20 x 5 at
  // index 2, so the display moves about ten times a second. Slower time bases update at every
  // sample. The interval stops growing at 60000 ms, so index 19, which is 30 minutes, has to count
  // ticks between its samples.
  const struct {
    int index, step, interval;
  } cases[] = {{0, 100, 1}, {1, 50, 2}, {2, 20, 5}, {3, 10, 10}, {4, 5, 20}, {5, 2, 50},
               {6, 1, 100}, {9, 1, 1000}, {14, 1, 60000}, {19, 1, 60000}};
  Start();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    element->SampleRateIndex = static_cast<std::int16_t>(k.index);
    component->Record();
    EXPECT_TRUE(component->Running);
    EXPECT_EQ(component->UpdateStep, k.step);
    EXPECT_EQ(element->Timer.Interval(), k.interval);
    EXPECT_TRUE(element->Timer.Enabled());
    EXPECT_EQ(element->Bar->StatusLabel->text().toStdString(), "REC");
    component->Stop();
    EXPECT_FALSE(element->Timer.Enabled());
    EXPECT_EQ(element->Bar->StatusLabel->text().toStdString(), "STOP");
  }
}

TEST_F(RecorderComponent, AtOneMillisecondTheDisplayFollowsEveryHundredSamples) {
  Start();
  element->SampleRateIndex = 0;
  component->Record();
  // The first sample already moves the display, and its time is 0. Samples 2 to 100 leave it
  // alone, and sample 101, at 100 periods, moves it again.
  Ticks(1);
  EXPECT_DOUBLE_EQ(XMax(), 0);
  Ticks(99);
  EXPECT_DOUBLE_EQ(XMax(), 0);
  Ticks(1);
  EXPECT_DOUBLE_EQ(XMax(), 100 * RoundToReal48(0.001));
  EXPECT_EQ(element->Channel(0).size(), 101u);
}

TEST_F(RecorderComponent, ThirtyMinutesSampleOnEveryThirtiethMinute) {
  Start();
  element->SampleRateIndex = 19;
  component->Record();
  // The timer ticks once a minute here, so 29 ticks give no sample and the 30th gives the first.
  // The second sample follows 30 ticks later and lies one period, 1800 s, along the time axis.
  Ticks(29);
  EXPECT_TRUE(element->Channel(0).empty());
  Ticks(1);
  ASSERT_EQ(element->Channel(0).size(), 1u);
  Ticks(29);
  EXPECT_EQ(element->Channel(0).size(), 1u);
  Ticks(1);
  ASSERT_EQ(element->Channel(0).size(), 2u);
  EXPECT_DOUBLE_EQ(element->Channel(0)[1].Time, 1800);
}

TEST_F(RecorderComponent, ARecordingStopsByItselfWithExactlyTheMostSamples) {
  // The prefix together with OverwriteExport gives the fixed name full.GRF, which is read back
  // below.
  element->ExportPrefix = "full";
  element->OverwriteExport = true;
  Start();
  element->SampleRateIndex = 0;
  component->Record();
  // No Stop is called: the 72000th sample of a channel ends the recording, and all four channels
  // must have received their sample from that same tick. The five ticks further down show that a
  // late tick adds nothing.
  Ticks(72000);
  EXPECT_FALSE(component->Running);
  EXPECT_FALSE(element->Recording);
  EXPECT_FALSE(element->Timer.Enabled());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(element->Channel(c).size(), 72000u);
  Ticks(5);
  EXPECT_EQ(element->Channel(0).size(), 72000u);
  // The saved recording has every channel's last sample.
  grf::TData d;
  EXPECT_TRUE(grf::Read(FileText(temp / "Data" / "full.GRF"), "full.GRF", d).Error.empty());
  ASSERT_EQ(d.Curves.size(), 4u);
  for (const grf::TCurve& c : d.Curves) EXPECT_EQ(c.Samples.size(), 72000u);
}

// ---- the saved recording, from the data file's rules alone ----

// The 6-byte real nearest to v: 40 significant bits, (1 + fraction / 2^39) x 2^e.
long double SixByteReal(long double v) {
  // A time window of 0 comes through here and has to stay exactly 0, because the caller takes only
  // a value above 0 as a fixed window.
  if (v == 0) return 0;
  int e = 0;
  // frexp gives a fraction from 0.5 up to 1, so scaling it by 2^40 leaves a whole number of 40
  // bits to round. For 0.001 the fraction is 0.512 and e is -9. The scaled value 562949953421.312
  // becomes 562949953421, and dividing by 2^49 gives 0.000999999999999446.
  const long double f = std::frexp(v, &e);
  return std::ldexp(std::nearbyint(std::ldexp(f, 40)), e - 40);
}

// A real line: a blank or "-", one digit, ".", 14 digits, "E", the exponent's sign and four digits.
std::string RealLine(double v) {
  char buf[64];
  // The sign is left out here and put in front at the end, so that a positive number gets its
  // blank. to_chars does not depend on the locale and writes an exponent of at least two digits,
  // such as e-04.
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  const std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  int exponent = 0;
  // Reading starts two places after the e, past the exponent's sign, because from_chars does not
  // accept a plus sign. The sign itself is copied over in the last line.
  std::from_chars(s.data() + e + 2, s.data() + s.size(), exponent);
  std::string digits = std::to_string(exponent);
  // An exponent of 4 becomes 0004. A double's decimal exponent has at most three digits, so the
  // count of zeros cannot go below one.
  digits.insert(0, 4 - digits.size(), '0');
  return (std::signbit(v) ? "-" : " ") + s.substr(0, e) + "E" + s[e + 1] + digits;
}

TEST_F(RecorderComponent, ASavedRecordingHasTheTimesOfTheStoredSixBytePeriod) {
  // The cases mix both kinds of window: 0 follows over the width of the grid, a positive value is
  // a fixed span in seconds. The sample counts put the end of the recording between two display
  // updates for indexes 0 to 2, while index 6 updates at every sample.
  const struct {
    int index, samples;
    double window;
  } cases[] = {{0, 250, 0}, {1, 120, 0.05}, {2, 7, 0.3}, {6, 3, 0}};
  element->ExportPrefix = "run";
  element->OverwriteExport = true;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    element->TimeWindow = k.window;
    element->SampleRateIndex = static_cast<std::int16_t>(k.index);
    Start();
    component->Record();
    Ticks(k.samples);
    component->Stop();

    const long double p = SixByteReal(yt::kTimeBaseTable[static_cast<std::size_t>(k.index)].Period);
    // The display follows at the first sample and then every step samples (about ten times a second).
    const long long step = std::max(1LL, std::llrint(0.1L / p));
    // The integer division drops the samples taken since the last display update. With 250 samples
    // and a step of 100, 249 / 100 * 100 is 200, so the window ends at 201 periods although the
    // recording went on to 250.
    const long double tEnd = p * (1 + (k.samples - 1) / step * step);
    const long double window = SixByteReal(k.window);
    // With a fixed window the right edge lies one period past the newest displayed sample. Without
    // one it lies on that sample, and the left edge is as many periods back from tEnd as the grid
    // has pixels.
    double xLo = static_cast<double>(window > 0 ? tEnd - window : tEnd - p * GridWidth());
    double xHi = static_cast<double>(window > 0 ? tEnd : tEnd - p);
    // The upper bound is kept above the lower one by at least a ten-thousandth and then a
    // thousandth of the lower bound's size. The second step is figured in long double and rounded
    // once, since the text is compared to its last digit.
    xHi = std::max(xHi, xLo + std::fabs(xLo) / 10000);
    xHi = static_cast<double>(std::max<long double>(xHi, xLo + std::fabs(static_cast<long double>(xLo)) / 1000));
    std::string expected;
    auto line = [&](const std::string& l) { expected += l + "\r\n"; };
    line(std::to_string(k.index));
    line("t");
    line("mV");
    for (double v : {xLo, xHi, -10.0, 10.0, -1e33, 1e33, -1e20, 1e20}) line(RealLine(v));
    line("#FileVersion40");
    line("1");
    // The start time is taken from the graph itself, so this line shows that the file agrees with
    // the graph, not which time that is.
    line(RealLine(element->Graf->StartZeit()));
    line("0");
    line("4");
    // Red is in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. The file holds them as
    // decimal numbers, 255 for the first curve.
    const int colours[] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
    for (int c = 0; c < 4; ++c) {
      line("");
      line("Kurve");
      line(std::to_string(colours[c]));
      line(std::to_string(k.samples));
      for (int i = 0; i < k.samples; ++i) {
        // Each time is a single product of the index and the rounded period, not a running sum, so
        // no rounding error builds up along the recording.
        line(RealLine(static_cast<double>(p * i)));
        line(RealLine(10.0 * (c + 1)));
      }
    }
    line("0");
    const std::string written = FileText(temp / "Data" / "run.GRF");
    EXPECT_EQ(written, expected);
    // A literal checks the helpers above as well: sample 1 at the 1 ms time base must show the
    // six-byte rounding of 0.001 and not 1.00000000000000E-0003.
    if (k.index == 0) {
      EXPECT_NE(written.find("\r\n 9.99999999999446E-0004\r\n"), std::string::npos);
    }
  }
}

TEST_F(RecorderComponent, AnOpenChannelGetsNoSamplesWhileTheOthersGoOn) {
  // Input 3 is E2, which feeds channel 1. The other channels keep their own sample times, so a gap
  // in one does not shift the rest.
  drive->Open(3);
  Start();
  component->Record();
  Ticks(3);
  EXPECT_TRUE(element->Channel(1).empty());
  ASSERT_EQ(element->Channel(0).size(), 3u);
  EXPECT_DOUBLE_EQ(element->Channel(2)[2].Time, 2 * RoundToReal48(0.1));
  EXPECT_DOUBLE_EQ(element->Channel(3)[2].Value, 40);
}

TEST_F(RecorderComponent, FallingEdgesStartAndStop) {
  drive->Open(0).Open(1);
  Start();
  // An edge needs two steps, one that sees the old level and one that sees the new. Stepping with
  // both inputs open sets that old level to high, so the first low on input 0 counts as a falling
  // edge.
  for (int i = 0; i < 3; ++i) drive->Step();
  EXPECT_FALSE(component->Running);  // an open input reads high
  drive->Bit(0, false).Step();
  EXPECT_TRUE(component->Running);
  drive->Bit(1, false).Step();
  EXPECT_FALSE(component->Running);
  drive->Bit(0, true).Step();
  EXPECT_FALSE(component->Running);  // low to high starts nothing
  // The stop input goes back to high in a step of its own before the start input falls. That also
  // readies it for the falling edge that ends this second recording.
  drive->Bit(1, true).Step().Bit(0, false).Step();
  EXPECT_TRUE(component->Running);
  drive->Bit(1, false).Step();
  EXPECT_FALSE(component->Running);
}

TEST_F(RecorderComponent, PlaybackWritesTheRecordingToTheOutputsAndEnds) {
  Allow();
  Start();
  component->Record();
  for (int k = 0; k < 5; ++k) {
    // Channel and sample number are both in the value, 100 * c + k, so a swapped output or a
    // skipped sample shows up during playback.
    for (int c = 0; c < 4; ++c) drive->Value(2 + c, 100 * c + k);
    component->Tick();
  }
  component->Stop();
  // First the window as the recording left it, beginning long before its first sample.
  ASSERT_LT(element->FirstVisibleIndex(), -100);
  // The five samples lie at 0 to 0.4 s. Playback begins at the first sample even if the window
  // starts earlier, and ends at the window's right edge or the last sample: up to 0.2 s there are
  // three samples, up to 100 s all five.
  const struct {
    double xmax;  // 0: as the recording left it
    int plays;    // ticks that play before the playback ends
  } cases[] = {{0, 5}, {0.2, 3}, {100, 5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.xmax);
    if (k.xmax > 0) element->Graf->SetRange(0, k.xmax, -10, 500);
    component->Play();
    EXPECT_TRUE(component->Playing);
    EXPECT_EQ(element->Bar->StatusLabel->text().toStdString(), "PLAY");
    drive->Step();
    // Output 1 is PLY and output 0 is REC, and 2.5 divides high from low. A playback sets Running
    // too, so the pins are what tells it from a recording.
    EXPECT_GT(Out(*component, 1), 2.5L);
    EXPECT_LT(Out(*component, 0), 2.5L);
    for (int i = 0; i < k.plays; ++i) {
      component->Tick();
      ASSERT_TRUE(component->Running) << i;
      // The value outputs are laid out from O4 down to O1 at indexes 2 to 5, so channel 0 is read
      // at index 5.
      for (int c = 0; c < 4; ++c) EXPECT_EQ(Out(*component, 5 - c), 100 * c + i) << c;
      EXPECT_EQ(element->Graf->PlaybackCursor->x(),
                element->Graf->Raster->x() + element->Graf->Raster->XToPixel(0.1 * i));
    }
    // The tick after the last played sample ends the playback by itself, and the PLY output is
    // read as low after the next Step.
    component->Tick();
    EXPECT_FALSE(component->Running);
    EXPECT_FALSE(component->Playing);
    drive->Step();
    EXPECT_LT(Out(*component, 1), 2.5L);
  }
  // Stopping a playback writes no file.
  EXPECT_TRUE(temp.Listing().size() == 1 && std::filesystem::is_empty(temp / "Data"));
}

TEST_F(RecorderComponent, PlaybackNeedsItsOption) {
  Start();
  component->Play();
  EXPECT_FALSE(component->Running);
  Allow();
  // Input 6 is |PLY and is there only with the option on. Open, it reads high, so the first Step
  // sees high and the second sees the falling edge. Nothing has been recorded, yet Playing still
  // becomes true.
  drive->Open(6);
  Start();
  drive->Step().Bit(6, false).Step();
  EXPECT_TRUE(component->Playing);
}

TEST_F(RecorderComponent, AStoppedRecordingIsSavedUnderItsName) {
  element->ExportPrefix = "run";
  // Without overwriting, the date and time from the virtual clock join the prefix, with
  // underscores in place of the colons of the time.
  const struct {
    bool overwrite;
    const char* name;
  } cases[] = {{true, "run.GRF"}, {false, "run 02.06.2024 13_05_07.GRF"}};
  for (const auto& k : cases) {
    element->OverwriteExport = k.overwrite;
    Start();
    component->Record();
    Ticks(4);
    component->Stop();
    EXPECT_TRUE(std::filesystem::exists(temp / "Data" / k.name)) << k.name;
  }
  EXPECT_EQ(temp.Listing(), (std::vector<std::string>{"Data"}));
  EXPECT_TRUE(dialogs.Requests.empty());
  TFPGraf read;
  ASSERT_TRUE(read.LoadGrf((temp / "Data" / "run.GRF").string()));
  EXPECT_EQ(read.Channel(2).size(), 4u);
  // A prefix cannot lead out of the data folder.
  element->ExportPrefix = "../up";
  // The loop above left this false, which would put the date into the name. The slash in the
  // prefix becomes an underscore, so the file stays inside Data.
  element->OverwriteExport = true;
  Start();
  component->Record();
  Ticks(1);
  component->Stop();
  EXPECT_TRUE(std::filesystem::exists(temp / "Data" / ".._up.GRF"));
}

TEST_F(RecorderComponent, AFailedSaveEndsIdleWithOneMessage) {
  // remove deletes only an empty folder, which Data still is at this point. The save then has
  // nowhere to write, and the three samples must stay in the channels.
  std::filesystem::remove(temp / "Data");
  element->ExportPrefix = "run";
  element->OverwriteExport = true;
  Start();
  component->Record();
  Ticks(3);
  component->Stop();
  EXPECT_FALSE(component->Running);
  EXPECT_FALSE(element->Recording);
  EXPECT_FALSE(element->Timer.Enabled());
  EXPECT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(element->Channel(0).size(), 3u);
  // The run's stop does not try again.
  component->SimStop();
  EXPECT_EQ(dialogs.Requests.size(), 1u);
}

TEST_F(RecorderComponent, PlaybackSwitchesThePins) {
  EXPECT_EQ(component->InputCount, 6);
  EXPECT_EQ(component->OutputCount, 0);
  component->SetAllowPlayback(true);
  ASSERT_EQ(component->InputCount, 7);
  ASSERT_EQ(component->OutputCount, 6);
  std::vector<std::string> in, out;
  for (const auto& p : component->Inputs) in.push_back(p->Name);
  for (const auto& p : component->Outputs) out.push_back(p->Name);
  // |PLY comes last, so the first six inputs keep their indexes whether the option is on or off.
  EXPECT_EQ(in, (std::vector<std::string>{"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"}));
  EXPECT_EQ(out, (std::vector<std::string>{"REC", "PLY", "O4", "O3", "O2", "O1"}));
  component->SetAllowPlayback(false);
  EXPECT_EQ(component->InputCount, 6);
  EXPECT_EQ(component->OutputCount, 0);
}

TEST_F(RecorderComponent, TheRecordKeepsThePlaybackOptionFromVersionForty) {
  auto written = MakeObject<TBTGraf>();
  written->SetAllowPlayback(true);
  const std::string record = ComponentRecordOf(*written);
  auto read = MakeObject<TBTGraf>();
  // The last argument is the record's version. Writing the object again must give the same bytes,
  // which also covers the fields not checked one by one.
  ReadBytes(record, [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  EXPECT_TRUE(read->AllowPlayback);
  EXPECT_EQ(read->InputCount, 7);
  EXPECT_EQ(read->OutputCount, 6);
  EXPECT_EQ(read->Inputs[6]->Name, "|PLY");
  EXPECT_EQ(ComponentRecordOf(*read), record);
  // Before version 40 the record ends before the run-time flag, the caption and the option.
  const std::string v39 = record.substr(0, record.size() - 1 - (2 + written->Caption.size()) - 1);
  auto old = MakeObject<TBTGraf>();
  // The shortened record lacks the last byte for the option, the caption with its two length
  // bytes, and one byte for the flag. No byte may be left over, so the reader must have stopped
  // exactly at the old end.
  ReadBytes(v39, [&](TStream& s, TReader& r) {
    old->ReadFromStream(s, r, 39);
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  EXPECT_FALSE(old->AllowPlayback);
  EXPECT_EQ(old->InputCount, 6);
  EXPECT_EQ(old->OutputCount, 0);
  // Pin counts in the record that do not fit the option are forced.
  auto odd = MakeObject<TBTGraf>();
  // This record says 3 inputs and 9 outputs with the option off. It is read into the object that
  // still has the option on and 7 and 6 pins, so both the option and the counts must be replaced.
  odd->SetInputCount(3);
  odd->SetOutputCount(9);
  ReadBytes(ComponentRecordOf(*odd), [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  EXPECT_FALSE(read->AllowPlayback);
  EXPECT_EQ(read->InputCount, 6);
  EXPECT_EQ(read->OutputCount, 0);
  EXPECT_EQ(read->Inputs[5]->Name, "E4");
}

TEST_F(RecorderComponent, AnImportFileSurvivesTheRunUnlessStatesAreRestored) {
  element->AddSample(0, 0, 1);
  element->AddSample(0, 0.1, 2);
  ASSERT_TRUE(element->SaveGrf((temp / "import.GRF").string()));
  element->Clear();
  element->ImportFile = (temp / "import.GRF").string();
  Start();
  EXPECT_TRUE(element->ImportLoaded);
  EXPECT_EQ(element->Channel(0).size(), 2u);
  component->SimStop();
  EXPECT_EQ(element->Channel(0).size(), 2u);

  element->Designation = "YT1";
  TIniFile ini(temp / "state.set");
  element->SaveState(ini, "MainModul");
  // The second start loads the import again, and LoadState then takes the ImportLoaded flag back.
  // The same SimStop that kept the two samples before now leaves the channel empty.
  Start();
  element->LoadState(ini, "MainModul", false);
  EXPECT_FALSE(element->ImportLoaded);
  component->SimStop();
  EXPECT_TRUE(element->Channel(0).empty());

  // A missing import file is ignored.
  element->ImportFile = (temp / "gone.GRF").string();
  Start();
  EXPECT_FALSE(element->ImportLoaded);
  EXPECT_TRUE(dialogs.Requests.empty());
}

TEST_F(RecorderComponent, TheElementsButtonsReachTheComponent) {
  Start();
  element->Bar->SB_Start->click();
  EXPECT_TRUE(component->Running);
  element->Bar->SB_Stop->click();
  EXPECT_FALSE(component->Running);
  // The element outlives a component that is gone: its events are cleared.
  component.reset();
  element->Bar->SB_Start->click();
  EXPECT_FALSE(element->Recording);
}

TEST_F(RecorderComponent, ScreenshotWhileRecordingFourChannels) {
  element->SetBounds(0, 0, 640, 360);
  Start();
  element->SampleRateIndex = 3;
  component->Record();
  // At 10 ms per sample, 400 samples fill the 4 s set below. The largest curve swings between -9
  // and 7, so all four fit into -10 to 10.
  for (int k = 0; k < 400; ++k) {
    for (int c = 0; c < 4; ++c) drive->Value(2 + c, (c + 1) * 2 * std::sin(k * 0.03 + c) - 1);
    component->Tick();
  }
  component->Stop();
  element->Graf->SetRange(0, 4, -10, 10);
  TKommentar* k = element->Graf->Raster->AddComment(200, 60);
  k->SetCaption("Peak");
  const QImage picture = RenderElement(*element);
  // The curves are there in their colours.
  int red = 0;
  // 0x0000FF is the colour of channel 0. More than 100 such pixels are asked for, so a few stray
  // ones do not pass for a curve.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) red += Pixel(picture, x, y) == 0x0000FF;
  EXPECT_GT(red, 100);
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(KORVIX_BUILD_DIR "/screenshots/yt-recorder.png"));
}

// The range shows with the user's separator and reads back what was typed, with "," or
// ".", whatever locale the program runs under; an OK with nothing edited keeps it.
TEST_F(RecorderComponent, TheSettingsDialogReadsTypedRangesUnderEveryLocale) {
  userlocale::SetOverride(userlocale::Override{",", "%H:%M:%S", "%d.%m.%Y"});
  for (const std::string& name : InstalledTestLocales()) {
    SCOPED_TRACE(name);
    TProcessLocale locale(name);
    element->YLow = -0.5;
    element->YHigh = 0.5;
    std::string shown;
    // The answer is queued before EditProperties, which returns only once the dialog has been
    // closed. The shown text is copied out because the dialog's fields are not at hand afterwards.
    modal.Then([&](QDialog& d) {
      shown = d.findChildren<QLineEdit*>().at(0)->text().toStdString();
      return mrOk;
    });
    ASSERT_EQ(element->EditProperties(), mrOk);
    EXPECT_EQ(shown, "-0,5");
    EXPECT_EQ(element->YLow, -0.5);
    EXPECT_EQ(element->YHigh, 0.5);
    // Each opened dialog uses up one queued answer, so every typed text queues its own. Field 0 is
    // the lower end of the range, and YLow must equal the typed number exactly.
    for (const TTypedNumber& typed : kTypedNumbers) {
      modal.Then([&](QDialog& d) {
        d.findChildren<QLineEdit*>().at(0)->setText(typed.text);
        return mrOk;
      });
      ASSERT_EQ(element->EditProperties(), mrOk);
      EXPECT_EQ(element->YLow, typed.value) << typed.text;
    }
  }
}

TEST_F(RecorderComponent, ScreenshotOfTheSettingsDialog) {
  std::vector<std::string> captions;
  // Captions and picture are taken inside the answer, while the dialog is open. The size check
  // below comes first because the later lines index the list and use its last entry.
  modal.Then([&](QDialog& d) {
    captions = DialogRowCaptions();
    QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
    EXPECT_TRUE(d.grab().save(KORVIX_BUILD_DIR "/screenshots/yt-recorder-settings.png"));
    return mrCancel;
  });
  EXPECT_EQ(element->EditProperties(), mrCancel);
  ASSERT_GE(captions.size(), 10u);
  EXPECT_EQ(captions[0], "Bereich");
  EXPECT_EQ(captions[2], "Einheit");
  EXPECT_EQ(captions[6], "Zeitfenster [s]");
  EXPECT_EQ(captions.back(), "Hinweistext");
}

}  // namespace
