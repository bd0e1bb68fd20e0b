// The recorder data file: the golden file of a small recording, old files
// without an index line or a version, write-read-write over special values,
// the real format, and damaged files that end the load with a message.
#include <cmath>
#include <limits>

#include "RecorderFixture.h"
#include "TestPaths.h"
#include "core/Globals.h"
#include "instruments/GrfFile.h"
#include "platform/Numeric.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/ProcessLocale.h"

#include <sys/stat.h>

namespace {

using GrfFile = RecorderTest;

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Expects a CRLF after the last line too, as Lines writes it, because the next start is the place
// of the terminator plus its two characters. Empty lines are kept, so an entry's index plus one is
// the line number that a load message names.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The eight range and limit lines of a hand-written file.
const std::vector<std::string> kRanges = {"0", "10", "-5", "5", "-1E33", "1E33", "-1E20", "1E20"};

// Takes the left list by value and appends to that copy, so kRanges can stand in the middle of
// several files and stays unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(GrfFile, ThreeSamplesOnChannelOneGiveTheGoldenFile) {
  element->SetStartZeit(45000.5);
  element->Graf->SetRange(0, 10, -10, 10);
  element->AddSample(0, 0.0, 1.0);
  element->AddSample(0, 0.1, 2.5);
  element->AddSample(0, 0.2, -0.75);
  ASSERT_TRUE(element->SaveGrf((temp / "three.GRF").string()));
  EXPECT_EQ(FileText(temp / "three.GRF"), FileText(KORVIX_TEST_DATA_DIR "/three-samples.GRF"));
}

TEST_F(GrfFile, TheFirstLinesTellOldFilesFromNewOnes) {
  // A new file starts with the time base index, then come the axis label, the unit and the eight
  // range lines, which makes the headline the twelfth line. Without an index the axis label comes
  // first, and the load has to fall back to index 6 with a period of 0.1. After the version marker
  // follow the time mode, the start time and a counted list of comments.
  const struct {
    std::vector<std::string> file;
    int index;
    double period;
    std::string axis, headline;
    int mode;
  } cases[] = {
      // No index line, no version: no time-mode and start-time lines either.
      {std::vector<std::string>{"t", "V"} + kRanges + std::vector<std::string>{"Old", "0", "0", "0"}, 6, 0.1, "t",
       "Old", 1},
      {std::vector<std::string>{"0", "x", "V"} + kRanges + std::vector<std::string>{"#FileVersion40", "2", "45000", "0", "0", "0"},
       0, 0.001, "x", "", 2},
      {std::vector<std::string>{"12", "t", "V"} + kRanges + std::vector<std::string>{"Test#FileVersion40", "1", "0", "1", "note", "0", "0"},
       12, 10, "t", "Test", 1},
      // A first line too large for an index is the axis label.
      {std::vector<std::string>{"1E300", "V"} + kRanges + std::vector<std::string>{"", "0", "0", "0"}, 6, 0.1, "1E300", "",
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file[0]);
    WriteText(temp / "old.GRF", Lines(k.file));
    dialogs.Requests.clear();
    EXPECT_TRUE(element->LoadGrf((temp / "old.GRF").string()));
    EXPECT_TRUE(dialogs.Requests.empty());
    EXPECT_EQ(element->SampleRateIndex, k.index);
    // The expected period goes through the same rounding as the stored one; a plain double 0.1
    // need not compare equal to it.
    EXPECT_EQ(element->SamplePeriod, RoundToReal48(k.period));
    EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), k.index);
    EXPECT_EQ(element->Graf->AxisLabel->Caption, k.axis);
    EXPECT_EQ(element->Graf->UnitLabel->Caption, "V");
    EXPECT_EQ(element->Graf->PrintSettings.Headline, k.headline);
    EXPECT_EQ(element->Graf->TimeMode(), k.mode);
    // kRanges holds the Y limits as its third and fourth entries, -5 and 5, and as its sixth the
    // 1E33 that MaxX must take.
    EXPECT_DOUBLE_EQ(YMin(), -5);
    EXPECT_DOUBLE_EQ(YMax(), 5);
    EXPECT_DOUBLE_EQ(element->Graf->MaxX, 1e33);
  }
}

TEST_F(GrfFile, TheHeadlineStandsBeforeTheVersionMarker) {
  element->Graf->PrintSettings.Headline = "Test";
  ASSERT_TRUE(element->SaveGrf((temp / "h.GRF").string()));
  EXPECT_EQ(SplitLines(FileText(temp / "h.GRF")).at(11), "Test#FileVersion40");
}

// A file may name a time base this program's list has not got; the settings dialog then
// shows no time base, and OK with nothing picked writes the file's index out again.
TEST_F(GrfFile, TheSettingsDialogConfirmedUnchangedKeepsTheFilesTimeBase) {
  const struct {
    const char* index;
    // -1 is what a combo box reports when no entry is selected. -3 is a whole number and is still
    // taken as an index, unlike the 1E300 of the test above.
    int shown;
  } cases[] = {{"25", -1}, {"-3", -1}, {"12", 12}};
  // Version 40, a first curve of two samples (t 0: 1, t 1: 2), three empty ones, no comments.
  const std::vector<std::string> curves = {
      "#FileVersion40", "1",        "0", "0", "4",     "",      "Kurve", "255", "2",     "0",        "1", "1", "2", "",
      "Kurve",          "16711680", "0", "",  "Kurve", "32768", "0",     "",    "Kurve", "16711935", "0", "0"};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    WriteText(temp / "in.GRF", Lines(std::vector<std::string>{k.index, "t", "V"} + kRanges + curves));
    ASSERT_TRUE(element->LoadGrf((temp / "in.GRF").string()));
    // currentIndex does not return -2, so a dialog that never opened cannot pass for one that
    // shows no time base.
    int listed = -2;
    modal.Then([&](QDialog& d) {
      listed = d.findChildren<QComboBox*>().at(0)->currentIndex();
      return mrOk;
    });
    ASSERT_EQ(element->EditProperties(), mrOk);
    EXPECT_EQ(listed, k.shown);
    EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), k.shown);
    ASSERT_TRUE(element->SaveGrf((temp / "out.GRF").string()));
    const std::vector<std::string> saved = SplitLines(FileText(temp / "out.GRF"));
    EXPECT_EQ(saved.at(0), k.index);
    // Entries 20 to 23 are the first curve's two samples as pairs of time and value. Before them,
    // 12 to 19 hold time mode, start time, comment count, curve count, label, name, colour and
    // sample count. The sample times must come back as read although the time base is not in the
    // list.
    EXPECT_EQ(std::vector<std::string>(saved.begin() + 20, saved.begin() + 24),
              (std::vector<std::string>{" 0.00000000000000E+0000", " 1.00000000000000E+0000", " 1.00000000000000E+0000",
                                        " 2.00000000000000E+0000"}));
  }
}

TEST_F(GrfFile, WriteReadWriteKeepsEveryByteWithSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {1.5, std::numeric_limits<double>::quiet_NaN(), inf, -inf, -0.0, 1e-300, -123456.789012345};
  // Each channel starts one value further on, so the four channels hold the same seven values in
  // different order. On channel 0 sample k is values[k], which puts the NaN at 1 and the negative
  // zero at 4, where the checks below look.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 7; ++k) element->AddSample(c, 0.1 * k, values[(k + c) % 7]);
  element->Graf->Curves[2]->LabelText = "Druck";
  element->Graf->Curves[2]->Name = "p";
  element->Graf->PrintSettings.Comments = {"first", "second"};
  element->Graf->SetTimeMode(tmUhrzeit);
  element->SetStartZeit(45123.25);
  TKommentar* k = element->Graf->Raster->AddComment(40, 30);
  k->SetCaption("peak");
  ASSERT_TRUE(element->SaveGrf((temp / "a.GRF").string()));

  TFPGraf again;
  ASSERT_TRUE(again.LoadGrf((temp / "a.GRF").string()));
  ASSERT_TRUE(again.SaveGrf((temp / "b.GRF").string()));
  // The files are compared instead of the samples because NaN is unequal to itself and a double
  // can have more digits than the fifteen written. What was written once has to stay the same text
  // from then on.
  EXPECT_EQ(FileText(temp / "b.GRF"), FileText(temp / "a.GRF"));
  // -0.0 compares equal to 0.0, so it takes the sign bit to tell whether the minus survived.
  EXPECT_TRUE(std::signbit(again.Channel(0)[4].Value));
  EXPECT_TRUE(std::isnan(again.Channel(0)[1].Value));
  EXPECT_EQ(again.Graf->Raster->Comments.size(), 1u);
}

// A German, French or Turkish desktop writes the file a C one writes, and reads it back.
TEST_F(GrfFile, ARecordingSavedUnderEveryDesktopLocaleIsTheOneSavedUnderC) {
  element->Graf->SetRange(0, 10, -0.5, 0.5);
  // Even k go to channel 0 and odd k to channel 1, so Channel(0)[1] is the sample of k = 2: -0.125
  // * 2 + 1e-7, the value checked after the load.
  for (int k = 0; k < 5; ++k) element->AddSample(k % 2, 0.25 * k, -0.125 * k + 1e-7);
  element->AddSample(2, 1.5, std::numeric_limits<double>::infinity());
  element->SetStartZeit(45000.75);
  const std::string c = (temp / "C.GRF").string();
  {
    TProcessLocale plain("C");
    ASSERT_TRUE(element->SaveGrf(c));
  }
  // Pins the reference itself: the lower limit -0.5 is written with a point. Otherwise a reference
  // with a comma could match files that are wrong in the same way.
  EXPECT_NE(FileText(c).find("-5.00000000000000E-0001"), std::string::npos);
  for (const std::string& name : DesktopLocales()) {
    TProcessLocale locale(name);
    if (!locale.Active()) continue;
    SCOPED_TRACE(name);
    const std::string own = (temp / (name + ".GRF")).string();
    ASSERT_TRUE(element->SaveGrf(own));
    EXPECT_EQ(FileText(own), FileText(c));
    TFPGraf again;
    dialogs.Requests.clear();
    // The C file is read while the desktop's locale is in force and then written again under it,
    // so parsing and formatting are both put to the test.
    ASSERT_TRUE(again.LoadGrf(c));
    EXPECT_TRUE(dialogs.Requests.empty());
    EXPECT_DOUBLE_EQ(again.Channel(0)[1].Value, -0.25 + 1e-7);
    ASSERT_TRUE(again.SaveGrf(own));
    EXPECT_EQ(FileText(own), FileText(c));
  }
}

TEST(GrfReals, AreWrittenInTwentyThreeCharactersAndReadInAnyNotation) {
  // The width is a sign or blank, one digit, the point, fourteen decimals, E, the exponent's sign
  // and four digits: 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23. The last decimal is rounded, so
  // 1.234567890123456789 ends in 346. NaN and the infinities are filled up with blanks on the
  // left.
  const struct {
    double value;
    const char* text;
  } written[] = {
      {1.0, " 1.00000000000000E+0000"},        {-0.5, "-5.00000000000000E-0001"},
      {0.0, " 0.00000000000000E+0000"},        {-0.0, "-0.00000000000000E+0000"},
      {1e300, " 1.00000000000000E+0300"},      {123456789.0123456789, " 1.23456789012346E+0008"},
      {std::numeric_limits<double>::quiet_NaN(), "                    Nan"},
      {std::numeric_limits<double>::infinity(), "                   +Inf"},
      {-std::numeric_limits<double>::infinity(), "                   -Inf"},
  };
  for (const auto& w : written) EXPECT_EQ(grf::FormatReal(w.value), w.text) << w.text;

  // The text must be a number as a whole: trailing letters, a hexadecimal prefix and the
  // spelled-out infinity are refused, although strtod would take them or their beginning. Blanks
  // before or after the number do no harm.
  const struct {
    const char* text;
    bool ok;
    double value;
  } read[] = {{"  1.5", true, 1.5},  {"1e3", true, 1000},   {"-2.5E+0002 ", true, -250}, {"7", true, 7},
              {"abc", false, 0},     {"", false, 0},        {"0x10", false, 0},          {"1.5abc", false, 0},
              {"infinity", false, 0}, {"-INF", true, -std::numeric_limits<double>::infinity()}};
  for (const auto& r : read) {
    double v = 0;
    EXPECT_EQ(grf::ParseReal(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
}

TEST_F(GrfFile, ACurveLongerThanARecorderHoldsLoadsItsMaximum) {
  grf::TData d;
  d.Curves.resize(1);
  // Built as data and written by grf::Write, since a recorder would not hold 100000 samples. The
  // load reports failure, yet the samples up to kMaxSamples are kept.
  for (int i = 0; i < 100000; ++i) d.Curves[0].Samples.push_back({i * 0.1, 1});
  WriteText(temp / "long.GRF", grf::Write(d));
  EXPECT_FALSE(element->LoadGrf((temp / "long.GRF").string()));
  EXPECT_EQ(element->Channel(0).size(), grf::kMaxSamples);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_NE(dialogs.Last().Text.find("72000"), std::string::npos) << dialogs.Last().Text;
}

// Each damaged file ends its load with one message naming the file and the line;
// what was read before stays.
TEST_F(GrfFile, DamagedFilesEndTheLoadWithAMessage) {
  const std::string golden = FileText(KORVIX_TEST_DATA_DIR "/three-samples.GRF");
  const std::vector<std::string> lines = SplitLines(golden);
  struct TDamage {
    std::string name;
    std::string text;
    int line;
    std::size_t samples;  // kept on channel 1
  };
  std::vector<TDamage> cases;
  auto with = [&](std::size_t at, const std::string& l) {
    std::vector<std::string> v = lines;
    v[at] = l;
    return Lines(v);
  };
  cases.push_back({"huge curve count", with(15, "2147483647"), 39, 3});
  cases.push_back({"huge sample count", with(19, "2000000000"), 27, 3});
  cases.push_back({"negative count", with(14, "-1"), 15, 0});
  cases.push_back({"abc for a number", with(3, "abc"), 4, 0});
  cases.push_back({"abc for a sample", with(22, "abc"), 23, 1});
  cases.push_back({"bad version", with(11, "#FileVersionX"), 12, 0});
  {
    std::vector<std::string> five = lines;
    five[15] = "5";
    five.pop_back();
    for (int c = 0; c < 2; ++c)
      for (const char* l : {"", "Kurve", "0", "0"}) five.push_back(l);
    five.push_back("0");
    cases.push_back({"five curves", Lines(five), 39, 3});
  }
  // Stops short of the whole file, which would load. A file cut after n lines must fail at the
  // first absent line, n + 1. Samples begin at index 20 and take two lines each, so n = 23 leaves
  // one and a half, and (23 - 20) / 2 = 1 is kept; from n = 26 on it is three.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> cut(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
    cases.push_back({"cut after line " + std::to_string(n), Lines(cut), static_cast<int>(n) + 1,
                     n >= 22 ? std::min<std::size_t>(3, (n - 20) / 2) : 0});
  }
  for (const TDamage& d : cases) {
    SCOPED_TRACE(d.name);
    const auto file = temp / "damaged.GRF";
    WriteText(file, d.text);
    dialogs.Requests.clear();
    EXPECT_FALSE(element->LoadGrf(file.string()));
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    const std::string& message = dialogs.Last().Text;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("Zeile " + std::to_string(d.line) + ":"), std::string::npos) << message;
    // One element loads the damaged files in turn, so a count of 0 also shows that the samples of
    // the file before are gone.
    EXPECT_EQ(element->Channel(0).size(), d.samples);
    for (int c = 0; c < 4; ++c) EXPECT_LE(element->Channel(c).size(), grf::kMaxSamples);
  }
}

// Every whole number of a recording at the extremes a damaged file may hold: the
// load keeps within what a recorder holds, and at most one message tells of it.
TEST_F(GrfFile, EveryNumberOfARecordingAtItsExtremes) {
  const std::vector<std::string> lines = SplitLines(FileText(KORVIX_TEST_DATA_DIR "/three-samples.GRF"));
  const std::string marker = "#FileVersion";
  ResetPeakMemory();
  // The peak is reset first, so the limit after the loops measures what these loads add and not
  // what an earlier test needed.
  const std::size_t before = PeakMemoryBytes();
  int numbers = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    const bool version = line.rfind(marker, 0) == 0;
    // Picks the lines made of digits alone, and the version line by its prefix. Reals are passed
    // over, because they are written with a blank or sign, a point and an exponent.
    if (!version && (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)) continue;
    ++numbers;
    // Both ends of a 32-bit int are here, and a number of twenty digits that does not fit into 64
    // bits either. Memory reserved by an announced count would show in the peak.
    for (const char* value : {"0", "-1", "70000", "2147483647", "-2147483648", "99999999999999999999"}) {
      SCOPED_TRACE("line " + std::to_string(at + 1) + " = " + value);
      std::vector<std::string> v = lines;
      v[at] = version ? marker + value : value;
      WriteText(temp / "extreme.GRF", Lines(v));
      dialogs.Requests.clear();
      // The result is left open, since a value such as 0 may be legal in one place and damage in
      // another.
      element->LoadGrf((temp / "extreme.GRF").string());
      EXPECT_LE(dialogs.Requests.size(), 1u);
      for (int c = 0; c < 4; ++c) EXPECT_LE(element->Channel(c).size(), grf::kMaxSamples);
      EXPECT_LT(element->Bar->TB_Combo->currentIndex(), element->Bar->TB_Combo->count());
    }
  }
  // Makes sure the filter still finds the numbers; if it found none, the loops would check
  // nothing.
  EXPECT_GE(numbers, 10) << "index, version, time mode, the counts and the colours";
  EXPECT_LT(PeakMemoryBytes(), before + (std::size_t{256} << 20));
}

// A file far larger than any recording, or one that never ends, is not read into
// memory: one message in the user's language, nothing loaded.
TEST_F(GrfFile, AHugeFileOrAPipeIsRefusedWithAMessage) {
  const auto huge = temp / "huge.GRF";
  WriteText(huge, FileText(KORVIX_TEST_DATA_DIR "/three-samples.GRF"));
  // One byte past the limit is enough. resize_file fills up with zero bytes, so the test need not
  // hold that content in memory itself.
  std::filesystem::resize_file(huge, grf::kMaxFileBytes + 1);
  const auto pipe = temp / "pipe.GRF";
  // Nothing opens this pipe for writing, so a plain blocking open for reading would wait for ever.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::filesystem::path file;
    int language;
    const char* says;  // empty: any message
  } cases[] = {
      {huge, 0, "Die Datei ist zu groß für eine Aufzeichnung."},
      {huge, 1, "The file is too large for a recording."},
      {huge, 2, "Le fichier est trop volumineux pour un enregistrement."},
      {pipe, 0, ""},
  };
  ResetPeakMemory();
  const std::size_t before = PeakMemoryBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + std::to_string(c.language));
    globals::LanguageIndex = c.language;
    // Gives the recorder something to lose: the empty channel afterwards shows that a refused load
    // still clears the old samples.
    element->AddSample(0, 0, 1);
    dialogs.Requests.clear();
    EXPECT_FALSE(element->LoadGrf(c.file.string()));
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Last().Text.rfind(c.file.string() + ":\r" + c.says, 0), 0u) << dialogs.Last().Text;
    EXPECT_TRUE(element->Channel(0).empty());
  }
  globals::LanguageIndex = 0;
  EXPECT_LT(PeakMemoryBytes(), before + (std::size_t{64} << 20));
}

TEST_F(GrfFile, AFileThatCannotBeReadOrWrittenGivesAMessage) {
  EXPECT_FALSE(element->LoadGrf((temp / "missing.GRF").string()));
  EXPECT_FALSE(element->SaveGrf((temp / "no-folder" / "x.GRF").string()));
  EXPECT_EQ(dialogs.Requests.size(), 2u);
}

}  // namespace

namespace {

TEST_F(GrfFile, TheSaveAndLoadCommandsAskForAGraphFile) {
  element->AddSample(1, 0, 4);
  element->AddSample(1, 0.1, 5);
  const std::string name = (temp / "asked.GRF").string();
  // The answer is prepared beforehand because the command runs the dialog itself. It serves one
  // dialog, so the last Command(8) below, with none prepared, counts as cancelled.
  dialogs.AnswerValue(name);
  element->Command(7);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  const TDialogRequest save = dialogs.Last();
  EXPECT_EQ(save.Kind, TDialogKind::SaveFile);
  EXPECT_EQ(save.Filter, "Graph (*.GRF)|*.GRF");
  EXPECT_EQ(save.DefaultExt, "GRF");
  EXPECT_TRUE(save.OverwritePrompt);
  EXPECT_TRUE(save.PathMustExist);
  ASSERT_TRUE(std::filesystem::exists(name));

  // Emptied first, so the two samples found on channel 1 must have come from the file.
  element->Clear();
  dialogs.AnswerValue(name);
  element->Command(8);
  EXPECT_EQ(dialogs.Last().Kind, TDialogKind::OpenFile);
  EXPECT_TRUE(dialogs.Last().FileMustExist);
  EXPECT_EQ(element->Channel(1).size(), 2u);
  // A cancelled dialog changes nothing.
  element->Command(8);
  EXPECT_EQ(element->Channel(1).size(), 2u);
}

}  // namespace
