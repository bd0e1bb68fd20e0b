// The Y(t) recorder element's block in project files against bytes written by
// hand for each version that changed it, and its run-time state keys.
#include <QLineEdit>

#include <functional>

#include "RecorderFixture.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/ElementBytes.h"

namespace {

using RecorderRecord = RecorderTest;

std::string Float(Extended v) {
  return Written([&](TStream&, TWriter& w) { w.WriteFloat(v); });
}

// The record head as each version stores it (the hot keys from version 40, no web settings before 43).
TElementBytes Head(int version) {
  TElementBytes b;
  b.Int(0).Bool(false);
  if (version < 3) return b;
  b.Int(-10000).I16(320).I16(192).Str("Y(t)-Schreiber").Bool(false);
  if (version < 40) return b;
  b.Int(0).Int(1).Int(0).Int(0).Int(0xFFFFFF).Int(0xFFFFFF).Bool(true).Bool(false);
  for (int i = 0; i < 10; ++i) b.Int(0).Bool(false).Bool(false).Bool(false).Int(0);
  return b;
}

// Items 1 to 8: size 400 x 250, period 0.5, y range -10 .. 10, "V", soft scroll off.
TElementBytes RawItems(std::int16_t index) {
  TElementBytes b;
  b.I16(400).I16(250);
  b.Raw({0x80, 0x00, 0x00, 0x00, 0x00, 0x00});  // 0.5
  b.Raw({0x84, 0x00, 0x00, 0x00, 0x00, 0xA0});  // -10
  b.Raw({0x84, 0x00, 0x00, 0x00, 0x00, 0x20});  // 10
  b.Short("V", 10).Raw({0x00}).I16(index);
  return b;
}

// Items 9 to 38 with a few values that differ from a new element's.
TElementBytes TypedItems() {
  TElementBytes b;
  b.Bool(true);
  for (int c : {0x0000FF, 0xFF0000, 0x008000, 0x123456}) b.Int(c);
  b.Int(0xC0C0C0).Int(0).Int(0x000080);
  for (int w : {0, 2, 0, 0}) b.Int(w);
  b.Str("run").Str("").Bool(true).Bool(false).Int(2);
  for (int v : {0, 0, 0, 0, 120}) b.Int(v);
  b.Raw(Float(0.5L)).Str("Head").Bool(false).Bool(true).Bool(false).Int(-1).Int(1).Int(1).Str("line");
  return b;
}

TEST_F(RecorderRecord, SixByteRealsAreSpelledOutByHand) {
  const std::string tail = ElementTail(*element);
  // Period 0.1 at first, then y low -10 and y high 10.
  EXPECT_EQ(tail.substr(10, 6), std::string("\x84\x00\x00\x00\x00\xA0", 6));
  EXPECT_EQ(tail.substr(16, 6), std::string("\x84\x00\x00\x00\x00\x20", 6));
  EXPECT_EQ(tail.substr(22, 11), std::string("\x02mV\0\0\0\0\0\0\0\0", 11));
}

TEST_F(RecorderRecord, EveryVersionReadsItsOwnItems) {
  const struct {
    int version;
    std::int16_t storedIndex;
    int index;
    bool typed, window;
  } cases[] = {{2, 0, 6, false, false}, {39, 8, 8, false, false}, {40, 8, 8, true, false}, {41, 3, 3, true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.version);
    TElementBytes b = Head(k.version);
    b.Raw(RawItems(k.storedIndex).s);
    if (k.typed) b.Raw(TypedItems().s);
    if (k.window) b.Raw(Float(10));
    TFPGraf read;
    ReadBytes(b.s, [&](TStream& s, TReader& r) {
      read.ReadFromStream(s, r, static_cast<std::uint8_t>(k.version));
      EXPECT_EQ(r.BytesLeft(), 0);
    });
    EXPECT_EQ(read.Width, 400);
    EXPECT_EQ(read.Height, 250);
    EXPECT_EQ(read.SampleRateIndex, k.index);
    // The period follows the index, not the stored value.
    EXPECT_EQ(read.SamplePeriod, RoundToReal48(yt::kTimeBaseTable[static_cast<std::size_t>(k.index)].Period));
    EXPECT_EQ(read.Unit, "V");
    EXPECT_EQ(read.Graf->UnitLabel->Caption, "V");
    EXPECT_FALSE(read.Graf->SoftScroll);
    EXPECT_EQ(read.Graf->AutoZoom, k.typed);
    EXPECT_EQ(read.ExportPrefix, k.typed ? "run" : "");
    EXPECT_EQ(read.OverwriteExport, k.typed);
    EXPECT_EQ(read.BedienteilSichtbar, !k.typed);
    EXPECT_EQ(read.Graf->Curves[3]->Color, k.typed ? 0x123456 : 0xFF00FF);
    EXPECT_EQ(read.Graf->Curves[1]->PenWidth, k.typed ? 2 : 0);
    EXPECT_EQ(read.Graf->XScale->TextColor, k.typed ? 0x000080 : clr::Black);
    EXPECT_EQ(read.Graf->PrintSettings.Comments, k.typed ? std::vector<std::string>{"line"} : std::vector<std::string>{});
    EXPECT_EQ(read.Graf->TimeMode(), k.typed ? tmUhrzeit : tmZeit);
    // The range is reset: 0 .. window with one, the stored values range.
    EXPECT_DOUBLE_EQ(read.Graf->YScale->YMin, -10);
    EXPECT_DOUBLE_EQ(read.Graf->YScale->YMax, 10);
    if (k.window) {
      EXPECT_DOUBLE_EQ(read.TimeWindow, 10);
      EXPECT_DOUBLE_EQ(read.Graf->XScale->XMin, 0);
      EXPECT_DOUBLE_EQ(read.Graf->XScale->XMax, 10);
      // Written again, the tail is the bytes it was read from, with the period of the index.
      std::string expected = RawItems(3).s;
      const auto period = Real48ToBytes(0.01L);
      expected.replace(4, 6, std::string(period.begin(), period.end()));
      EXPECT_EQ(ElementTail(read), expected + TypedItems().s + Float(10));
    }
  }
}

TEST_F(RecorderRecord, SizesAndWindowsOutOfRangeAreMended) {
  TElementBytes b = Head(41);
  TElementBytes items;
  items.I16(-5).I16(30000).Raw(RawItems(6).s.substr(4));
  b.Raw(items.s).Raw(TypedItems().s).Raw(Float(-3));
  TFPGraf read;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 41); });
  EXPECT_EQ(read.Width, TFPGraf::kMinWidth);
  EXPECT_EQ(read.Height, TFPGraf::kMaxSize);
  EXPECT_EQ(read.TimeWindow, 0);
}

// The dialog shows the range and the time window with fewer digits than they are stored
// with; what the user did not edit comes back from OK as it was read, byte for byte.
TEST_F(RecorderRecord, TheDialogConfirmedKeepsTheNumbersThatWereNotEdited) {
  const Extended low = RoundToReal48(-1.23456789012345L), high = RoundToReal48(9.87654321098765L);
  const Extended window = RoundToReal48(12.3456789012345L);
  std::string items = RawItems(3).s;
  const auto put = [&](std::size_t at, Extended v) {
    const auto b = Real48ToBytes(v);
    items.replace(at, b.size(), std::string(b.begin(), b.end()));
  };
  put(4, yt::kTimeBaseTable[3].Period);
  put(10, low);
  put(16, high);
  const struct {
    const char* what;
    std::function<void()> edit;
    Extended low, window;
  } cases[] = {
      {"nothing edited", [] {}, low, window},
      {"low typed", [] { DialogRow<TRangePropEditor>(1)->LowEdit->setText("-2"); }, -2, window},
      {"window typed", [] { DialogRow<TEditPropEditor>(6)->SetText("5"); }, low, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TFPGraf read;
    ReadBytes(Head(41).s + items + TypedItems().s + Float(window),
              [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 41); });
    ASSERT_EQ(ElementTail(read), items + TypedItems().s + Float(window));
    modal.Then([&](QDialog&) {
      k.edit();
      return mrOk;
    });
    ASSERT_EQ(read.EditProperties(), mrOk);
    EXPECT_EQ(read.YLow, k.low);
    EXPECT_EQ(read.YHigh, high);
    EXPECT_EQ(read.TimeWindow, k.window);
    if (std::string(k.what) == "nothing edited") {
      EXPECT_EQ(ElementTail(read), items + TypedItems().s + Float(window));
    }
  }
}

TEST_F(RecorderRecord, TheStateKeepsSevenKeysAndChecksForAll) {
  element->Designation = "YT1";
  element->YLow = -3;
  element->Unit = "bar";
  element->SampleRateIndex = 2;
  element->Graf->AutoZoom = true;
  const auto file = temp / "state.set";
  {
    TIniFile ini(file);
    element->SaveState(ini, "MainModul");
    ini.UpdateFile();
  }
  const char* keys[] = {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex", "Softscroll", "Autozoom", "Controls"};
  TIniFile ini(file);
  for (const char* k : keys) EXPECT_TRUE(ini.ValueExists("MainModul.YT1", k)) << k;
  EXPECT_TRUE(element->LoadState(ini, "MainModul", true));
  for (const char* k : keys) {
    const std::string value = ini.ReadString("MainModul.YT1", k, "");
    ini.DeleteKey("MainModul.YT1", k);
    EXPECT_FALSE(element->LoadState(ini, "MainModul", true)) << k;
    ini.WriteString("MainModul.YT1", k, value);
  }

  TFPGraf other;
  other.Designation = "YT1";
  ini.WriteString("MainModul.YT1", "yRangeUnit", "a very long unit");
  EXPECT_TRUE(other.LoadState(ini, "MainModul", false));
  EXPECT_EQ(other.YLow, -3);
  EXPECT_EQ(other.Unit, "a very lon");
  EXPECT_EQ(other.Graf->UnitLabel->Caption, "a very lon");
  EXPECT_EQ(other.SampleRateIndex, 2);
  EXPECT_EQ(other.SamplePeriod, RoundToReal48(0.005));
  EXPECT_TRUE(other.Graf->AutoZoom);
  EXPECT_DOUBLE_EQ(other.Graf->YScale->YMin, -3);

  // An element that loaded its import file at start keeps that file's settings.
  TFPGraf imported;
  imported.Designation = "YT1";
  imported.ImportLoaded = true;
  EXPECT_TRUE(imported.LoadState(ini, "MainModul", false));
  EXPECT_FALSE(imported.ImportLoaded);
  EXPECT_EQ(imported.Unit, "mV");
  EXPECT_EQ(imported.SampleRateIndex, 6);
}

// Between two runs the state remembered at the stop is read back at the next start; what
// the settings dialog changed in between is newer and outlasts that one start.
TEST_F(RecorderRecord, SettingsChangedInTheDialogAfterAStopOutlastTheStateRememberedThen) {
  element->Designation = "YT1";
  const auto file = temp / "state.set";
  const struct {
    const char* what;
    std::function<int(QDialog&)> dialog;
    int index;
    double low;
  } cases[] = {
      {"1 s picked", [](QDialog& d) { d.findChildren<QComboBox*>().at(0)->setCurrentIndex(9); return mrOk; }, 9, -10},
      {"range typed", [](QDialog& d) { d.findChildren<QLineEdit*>().at(0)->setText("-2"); return mrOk; }, 6, -2},
      {"nothing changed", [](QDialog&) { return mrOk; }, 3, -10},
      {"cancelled", [](QDialog& d) { d.findChildren<QComboBox*>().at(0)->setCurrentIndex(9); return mrCancel; }, 3, -10},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    element->SampleRateIndex = 6;
    element->ApplyTimeBase();
    element->YLow = -10;
    {
      // A state remembered with "10 ms" while the element shows "100 ms".
      TIniFile ini(file);
      element->SaveState(ini, "MainModul");
      ini.WriteInteger("MainModul.YT1", "TimebaseIndex", 3);
      ini.UpdateFile();
    }
    modal.Then(k.dialog);
    element->EditProperties();
    TIniFile ini(file);
    // Read as the starts read it.
    const TFP_Element::TRememberedStateRead remembered;
    ASSERT_TRUE(element->LoadState(ini, "MainModul", false));
    EXPECT_EQ(element->SampleRateIndex, k.index);
    EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), k.index);
    EXPECT_EQ(element->SamplePeriod, RoundToReal48(yt::kTimeBaseTable[static_cast<std::size_t>(k.index)].Period));
    EXPECT_EQ(element->YLow, k.low);
    // Only that one start: the next one takes what is remembered.
    ASSERT_TRUE(element->LoadState(ini, "MainModul", false));
    EXPECT_EQ(element->SampleRateIndex, 3);
  }
}

}  // namespace
