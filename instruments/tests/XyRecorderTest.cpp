// The X/Y recorder element and its circuit component: the slots of the pixel
// columns, points replacing each other, the plot starting afresh after a resize,
// the edge inputs, the marker, hot keys, the element block and run-time state,
// printouts and a screenshot.
#include <gtest/gtest.h>

#include <QPrinter>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "BoundElementTest.h"
#include "PrintOutputs.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "instruments/BT_XYSchreiber.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/Graf.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();

class XyRecorderTest : public TBoundElementTest<TFPXY, TBTXY> {
 protected:
  // A plot area 320 pixels wide: a column is 1/16 of the range -10 .. 10, exactly.
  void Width320() { element->SetSize(320 + 30 + 2, 192); }
  // 20 / 320 is 0.0625, a power of two and so exact in binary. Half a column can then be hit
  // exactly, which the rounding cases need.
  static constexpr double kColumn = 20.0 / 320;
  int W() const { return element->Graf->PlotPanel->width(); }
  // The points the curve shows, in order.
  std::vector<TSamplePoint> Shown() const {
    std::vector<TSamplePoint> out;
    for (std::size_t i : element->Curve->DisplayList) out.push_back(element->Slots[i]);
    return out;
  }

  // Answers for dialogs are queued here before the call that opens one, since that call returns
  // only after the dialog has closed.
  TModalScript modal;
};

TEST_F(XyRecorderTest, ANewElementShowsMinusTenToTenInMillivoltsAndMilliamperes) {
  EXPECT_EQ(element->Width, 320);
  EXPECT_EQ(element->Height, 192);
  EXPECT_EQ(element->XLow, -10);
  EXPECT_EQ(element->XHigh, 10);
  EXPECT_EQ(element->YLow, -10);
  EXPECT_EQ(element->YHigh, 10);
  // The label on the x axis carries the x unit and the unit label the y unit, a pairing that the
  // stored blocks below follow too.
  EXPECT_EQ(element->Graf->AxisLabel->Caption, "mV");
  EXPECT_EQ(element->Graf->UnitLabel->Caption, "mA");
  EXPECT_DOUBLE_EQ(element->Graf->XScale->XMin, -10);
  EXPECT_DOUBLE_EQ(element->Graf->YScale->YMax, 10);
  EXPECT_EQ(element->Graf->TimeMode(), tmNone);
  EXPECT_TRUE(element->Graf->Raster->SelectionDisabled);
  EXPECT_EQ(element->Curve->Color, clr::Red);
  EXPECT_EQ(element->Hint, "XY-Schreiber");
  // The position in this list is the action index that hotkeys and Command use: 1 clears, 2 adds,
  // 3 copies and 4 prints.
  EXPECT_EQ(element->HotkeyActionNames, (std::vector<std::string>{" ---", "= RST", "= ADD", "= CPY", "= PRT"}));
  // Sizes below the least the element takes are raised to it.
  element->SetSize(20, 20);
  EXPECT_EQ(element->Width, TFPXY::kMinWidth);
  EXPECT_EQ(element->Height, TFPXY::kMinHeight);
}

TEST_F(XyRecorderTest, EachXValueFindsItsColumn) {
  Width320();
  // Clearing fits the slots to the new plot width before columns are looked up.
  element->Clear();
  ASSERT_EQ(W(), 320);
  // The slot is the distance from the lower limit in columns, rounded with halves to even: 0.5
  // gives 0, while 1.5 and 2.5 both give 2. At the upper end 319.4 gives 319, but 319.5 gives 320,
  // which is no longer a slot, so -1. The limits are tested before rounding, otherwise -10.001,
  // only 0.016 columns too low, would round into slot 0.
  const struct {
    double x;
    int slot;
  } cases[] = {
      {-10, 0},
      {-10 + 0.5 * kColumn, 0},  // halves go to the even neighbour
      {-10 + 1.5 * kColumn, 2},
      {-10 + 2.5 * kColumn, 2},
      {0, 160},
      {10 - 0.6 * kColumn, 319},
      {10 - 0.5 * kColumn, -1},  // the last half column is no column
      {10 - 0.4 * kColumn, -1},
      {10, -1},
      {-10.001, -1},
      {10.001, -1},
      {kNaND, -1},
      {std::numeric_limits<double>::infinity(), -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.x);
    EXPECT_EQ(element->SlotOf(k.x), k.slot);
  }
}

TEST_F(XyRecorderTest, ANewerPointInAColumnReplacesTheOlder) {
  Width320();
  // x = 1 lies 11 / 0.0625 = 176 columns from the left edge and x = -5 lies 80, so the point added
  // second comes first in the list.
  element->AddPoint(1, 1);
  element->AddPoint(-5, 3);
  // The same column as x = 1: the second point wins.
  element->AddPoint(1 + 0.3 * kColumn, 2);
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Time, -5);  // in slot order, not in the order they came
  EXPECT_DOUBLE_EQ(shown[1].Time, 1 + 0.3 * kColumn);
  EXPECT_EQ(shown[1].Value, 2);
  // The same y again in the filled column changes nothing, not even x.
  element->AddPoint(1 - 0.3 * kColumn, 2);
  shown = Shown();
  EXPECT_DOUBLE_EQ(shown[1].Time, 1 + 0.3 * kColumn);
  // Outside the range nothing is added.
  element->AddPoint(10, 7);
  element->AddPoint(kNaND, 7);
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(XyRecorderTest, TheFirstPointAfterAResizeStartsAfresh) {
  // The comment is set before the first point, because starting afresh has to remove comments as
  // well as points.
  element->Graf->Raster->AddComment(20, 20);
  // The very first point after creation: the slot list starts empty.
  element->AddPoint(0, 0);
  EXPECT_TRUE(element->Graf->Raster->Comments.empty());
  EXPECT_EQ(element->Slots.size(), static_cast<std::size_t>(W()));
  element->AddPoint(2, 2);
  element->Graf->Raster->AddComment(20, 20);
  // The new size changes the plot's width, so the number of slots no longer matches it. The next
  // point notices this and starts over, as old slots would stand for other x values.
  element->SetSize(400, 250);
  // The resize alone keeps what is there; the next point clears it.
  EXPECT_EQ(Shown().size(), 2u);
  element->AddPoint(5, 5);
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(element->Graf->Raster->Comments.empty());
  EXPECT_EQ(element->Slots.size(), static_cast<std::size_t>(W()));
}

TEST_F(XyRecorderTest, MemoryIsBoundedByTheWidthNotByTheRunTime) {
  Width320();
  // The first point creates the slots, so the capacity taken after it is the one that must last
  // for the whole run.
  element->AddPoint(0, 0);
  const std::size_t capacity = element->Slots.capacity();
  // Sine and cosine times 10 stay within the ranges, so nearly all of these points reach a slot;
  // 200000 of them share 320 places.
  for (int i = 0; i < 200'000; ++i) element->AddPoint(10 * std::sin(i * 0.013), 10 * std::cos(i * 0.029));
  EXPECT_EQ(element->Slots.size(), 320u);
  // An unchanged capacity shows that the vector was not enlarged even for a while, which its size
  // alone would not tell.
  EXPECT_EQ(element->Slots.capacity(), capacity);
  EXPECT_EQ(element->Filled.size(), 320u);
  EXPECT_LE(element->Curve->DisplayList.size(), 320u);
}

TEST_F(XyRecorderTest, APlotAreaOfNoWidthHasNoSlots) {
  // A width of 30 is taken up by the y scale alone, so nothing is left for the plot.
  element->Graf->setGeometry(0, 0, 30, 100);
  element->Graf->Relayout();
  ASSERT_EQ(W(), 0);
  element->AddPoint(0, 0);
  // The lower limit is column 0 of a plot of any width, so it would be the first to write into a
  // slot list that has none.
  element->AddPoint(-10, 0);
  EXPECT_TRUE(element->Slots.empty());
  EXPECT_TRUE(element->Curve->DisplayList.empty());
}

TEST_F(XyRecorderTest, TheMarkerCentresTwoPixelsRightAndBelowThePlotPosition) {
  const struct {
    double x, y;
  } cases[] = {{0, 0}, {-10, 10}, {7.3, -2.1}};
  for (const auto& k : cases) {
    element->MoveMarker(k.x, k.y);
    // The marker is 8 pixels wide, so -4 centres it on the position and +2 then shifts it; -2
    // further down is the sum of both.
    EXPECT_EQ(element->Marker->x(), element->Graf->Raster->XToPixel(k.x) - 4 + 2);
    EXPECT_EQ(element->Marker->y(), element->Graf->Raster->YToPixel(k.y) - 4 + 2);
    EXPECT_EQ(element->Marker->size(), QSize(8, 8));
  }
  // The component moves it to its inputs at every timer tick.
  drive->Value(0, 5).Value(1, -5);
  component->TimerTick();
  EXPECT_EQ(element->Marker->x(), element->Graf->Raster->XToPixel(5) - 2);
  EXPECT_EQ(element->Marker->y(), element->Graf->Raster->YToPixel(-5) - 2);
}

TEST_F(XyRecorderTest, TheDialogsOkAppliesTheRangeAndErasesThePlot) {
  // Cancel comes first and has to leave the point in place; OK then has to remove it.
  for (const int result : {mrCancel, mrOk}) {
    SCOPED_TRACE(result);
    element->AddPoint(1, 1);
    modal.Then([&](QDialog&) { return result; });
    EXPECT_EQ(element->EditProperties(), result);
    EXPECT_EQ(Shown().empty(), result == mrOk);
  }
}

// Stopped, the component's tick no longer moves the marker: a range changed in the
// dialog shows the last input position again where it lies in the new range.
TEST_F(XyRecorderTest, AfterTheDialogsOkTheMarkerShowsTheLastInputInTheNewRange) {
  // Between -10 and 10 the input 5 lies three quarters of the way along the x axis. With 0 as the
  // lower limit it moves to the middle, with -20 to five sixths, so in both cases the marker has
  // to move to stay true.
  Width320();
  const struct {
    const char* what;
    bool ticked;
    const char* xLow;
    int result;
  } cases[] = {
      {"x range 0 .. 10", true, "0", mrOk},
      {"x range -20 .. 10", true, "-20", mrOk},
      {"typed, then cancelled", true, "0", mrCancel},
      {"never ticked: left where it was made", false, "0", mrOk},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh element without a component has never been given an input position, so there is
    // nothing its marker could be moved to.
    auto made = std::make_unique<TFPXY>();
    made->SetSize(320 + 30 + 2, 192);
    TFPXY& xy = k.ticked ? *element : *made;
    // An earlier case may have changed the range of the shared element. Confirming the dialog once
    // makes the scales take the limits set here before the marker is placed.
    xy.XLow = -10;
    xy.XHigh = 10;
    modal.Then([](QDialog&) { return mrOk; });
    ASSERT_EQ(xy.EditProperties(), mrOk);
    if (k.ticked) {
      drive->Value(0, 5).Value(1, -5);
      component->TimerTick();
    }
    // This is the position in the range -10 to 10, taken after the tick, so that only the second
    // dialog can change it.
    const QPoint before = xy.Marker->pos();
    modal.Then([&](QDialog&) {
      // Row 1 is the x range; the y range keeps its limits, so only the marker's x should change.
      DialogRow<TRangePropEditor>(1)->LowEdit->setText(k.xLow);
      return k.result;
    });
    ASSERT_EQ(xy.EditProperties(), k.result);
    const QPoint expected = k.ticked && k.result == mrOk
                                ? QPoint(xy.Graf->Raster->XToPixel(5) - 2, xy.Graf->Raster->YToPixel(-5) - 2)
                                : before;
    EXPECT_EQ(xy.Marker->pos(), expected);
    if (k.ticked && k.result == mrOk) {
      EXPECT_NE(xy.Marker->pos(), before) << "the range moved where 5 lies";
    }
  }
}

// ---- component ----

TEST_F(XyRecorderTest, TheComponentHasFourInputsAndNoOutputs) {
  EXPECT_EQ(component->InputCount, 4);
  EXPECT_EQ(component->OutputCount, 0);
  // The order of the inputs is their index: the tests below drive 0 and 1 with values and 2 and 3
  // with levels.
  const char* names[] = {"Xin", "Yin", "|Add", "|RST"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(component->Inputs[static_cast<std::size_t>(i)]->Name, names[i]);
  EXPECT_EQ(component->Prefix, "XY");
  EXPECT_EQ(component->HelpContext, 18070);
  EXPECT_TRUE(component->TimerService);
  EXPECT_EQ(component->PanelElementClass, "TFPXY");
  EXPECT_EQ(component->GetTypeName(), "X/Y-Schreiber");
}

TEST_F(XyRecorderTest, FallingEdgesAddAndClearClearingFirst) {
  Width320();
  component->SimStart();
  // Both edge inputs are high in the first cycle, which gives the following cycles a level to fall
  // from.
  drive->Value(0, -3).Value(1, 4).Bit(2, true).Bit(3, true).Step();
  EXPECT_TRUE(Shown().empty());
  drive->Bit(2, false).Step();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Value, 4);
  // A rising edge adds nothing.
  drive->Value(0, 3).Bit(2, true).Step();
  EXPECT_EQ(Shown().size(), 1u);
  // Both falling in one cycle: cleared, then the new point.
  drive->Value(0, 6).Value(1, -1).Bit(2, false).Bit(3, false).Step();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Time, 6);
  EXPECT_EQ(Shown()[0].Value, -1);
  // A start forgets the levels before: no edge from the last cycle's high.
  drive->Bit(2, true).Step();
  component->SimStart();
  drive->Bit(2, false).Step();
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(XyRecorderTest, AnOpenAddInputNeverAdds) {
  component->SimStart();
  drive->Open(2);
  // The reset input toggles and the values change in each step, so neither may be taken for an
  // edge on the open add input.
  for (int i = 0; i < 6; ++i) drive->Value(0, i).Value(1, i).Bit(3, i % 2 == 0).Step();
  EXPECT_TRUE(Shown().empty());
}

TEST_F(XyRecorderTest, TheAddHotkeyWorksOnlyAfterAFirstStart) {
  THotkey& key = *element->Hotkeys[0];
  key.KeyCode = 'A';
  key.ActionIndex = 2;
  // The inputs are set without a step, as the hotkey reads them by itself.
  drive->Value(0, 1).Value(1, 2);
  element->KeyDown('A', 0);
  element->KeyUp('A', 0);
  EXPECT_TRUE(Shown().empty());
  // One start followed by a stop is enough; the simulation need not run when the key is pressed.
  component->SimStart();
  component->SimStop();
  element->KeyDown('A', 0);
  element->KeyUp('A', 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Value, 2);
  // The points survive a stop and the next start.
  component->SimStart();
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(XyRecorderTest, HotkeysClearOnKeyDownAndPrintOnKeyUp) {
  FileOutput out(temp / "xy.pdf");
  // The point gives the clear key something to remove, so an empty plot after it means the key
  // worked.
  element->AddPoint(1, 1);
  element->Hotkeys[0]->KeyCode = 'R';
  element->Hotkeys[0]->ActionIndex = 1;
  element->Hotkeys[1]->KeyCode = 'P';
  element->Hotkeys[1]->ActionIndex = 4;
  element->KeyDown('R', 0);
  EXPECT_TRUE(Shown().empty());
  element->KeyUp('R', 0);
  element->KeyDown('P', 0);
  // Nothing may be printed on the press, which keeps a held key from starting several printouts.
  EXPECT_FALSE(std::filesystem::exists(out.Pdf()));
  element->KeyUp('P', 0);
  EXPECT_TRUE(std::filesystem::exists(out.Pdf()));
}

TEST_F(XyRecorderTest, ARecordWithThreeInputsReadsWithFourAndAnOpenReset) {
  auto old = MakeObject<TBTXY>();
  // The component is cut back to three inputs, so its record looks like one stored before the
  // reset input existed.
  old->SetInputCount(3);
  const std::string record = ComponentRecordOf(*old);
  auto read = MakeObject<TBTXY>();
  ReadBytes(record, [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  ASSERT_EQ(read->InputCount, 4);
  EXPECT_EQ(read->Inputs[3]->Name, "|RST");
  // An open input reads as high. The added reset input thus never falls by itself, and an old
  // circuit keeps its points.
  EXPECT_TRUE(read->GetInputBit(3));
}

// ---- element block and state ----

std::string Real48(Extended v) {
  const auto b = Real48ToBytes(v);
  return std::string(b.begin(), b.end());
}

// After the size, the y range and its unit come before those of x, each limit as a 6-byte real and
// each unit as a short string of up to ten characters. The values -2, 8, 0 and 0.5 are exact in
// that form, so reading and writing them gives the same bytes.
TElementBytes XyItems(std::int16_t w, std::int16_t h) {
  TElementBytes b;
  b.I16(w).I16(h).Raw(Real48(-2)).Raw(Real48(8)).Short("A", 10).Raw(Real48(0)).Raw(Real48(0.5L)).Short("s", 10);
  return b;
}

// The three colours are grid, zero line and scale text. The print settings follow, and the number
// 2 near the end announces the two comment strings, so it has to agree with how many are written.
TElementBytes XyTypedItems() {
  TElementBytes b;
  b.Int(0x00FF00).Int(0x0000FF).Int(0x800000);
  b.Int(3).Int(4).Int(5).Int(6).Int(100);
  b.Raw(Written([](TStream&, TWriter& w) { w.WriteFloat(0.25L); }));
  b.Str("Lissajous").Bool(true).Bool(false).Bool(true).Int(-1).Int(1).Int(2).Str("a").Str("b");
  return b;
}

TEST_F(XyRecorderTest, TheBlockOfANewElementStartsWithItsRawItems) {
  const std::string tail = ElementTail(*element);
  TElementBytes raw;
  raw.I16(320).I16(192);
  // The limits are given as literal bytes, so this test does not depend on the conversion that the
  // other tests use.
  raw.Raw({0x84, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x84, 0x00, 0x00, 0x00, 0x00, 0x20}).Short("mA", 10);
  raw.Raw({0x84, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x84, 0x00, 0x00, 0x00, 0x00, 0x20}).Short("mV", 10);
  TElementBytes typed;
  // The text colour is read from the element rather than fixed here, because a new element takes
  // it from its label's font.
  typed.Int(0xC0C0C0).Int(0).Int(element->Graf->UnitLabel->Font.Color);
  typed.Int(0).Int(0).Int(0).Int(0).Int(120).Raw(Written([](TStream&, TWriter& w) { w.WriteFloat(0.5L); }));
  typed.Str("").Bool(false).Bool(true).Bool(false).Int(-1).Int(0).Int(0);
  EXPECT_EQ(tail, raw.s + typed.s);
}

TEST_F(XyRecorderTest, BlocksOfEachVersionReadTheirItems) {
  const TColor defaultText = element->Graf->UnitLabel->Font.Color;
  for (const int version : {39, 44}) {
    SCOPED_TRACE(version);
    TElementBytes b;
    if (version > 39) {
      // A separate new element writes the part all elements share, so that only the recorder's own
      // items are built by hand.
      TFPXY written;
      b.Raw(Written([&](TStream& s, TWriter& w) { written.TFP_Element::WriteToStream(s, w); }));
    } else {
      // The record head before hot keys and web settings were stored.
      b.Int(0).Bool(false).Int(-10000).I16(320).I16(192).Str("XY-Schreiber").Bool(false);
    }
    b.Raw(XyItems(400, 250).s);
    if (version > 39) b.Raw(XyTypedItems().s);
    TFPXY read;
    ReadBytes(b.s, [&](TStream& s, TReader& r) {
      read.ReadFromStream(s, r, static_cast<std::uint8_t>(version));
      // All bytes must be used up, since another element's record may follow in a project.
      EXPECT_EQ(r.BytesLeft(), 0);
    });
    EXPECT_EQ(read.Width, 400);
    EXPECT_EQ(read.Height, 250);
    EXPECT_EQ(read.YLow, -2);
    EXPECT_EQ(read.YHigh, 8);
    EXPECT_EQ(read.XHigh, 0.5);
    EXPECT_EQ(read.Graf->UnitLabel->Caption, "A");
    EXPECT_EQ(read.Graf->AxisLabel->Caption, "s");
    EXPECT_DOUBLE_EQ(read.Graf->XScale->XMax, 0.5);
    // A version 39 block ends after the ranges and units. Colours and print settings then have to
    // keep the values of a new element.
    const bool typed = version > 39;
    EXPECT_EQ(read.Graf->Raster->GridColor, typed ? 0x00FF00 : 0xC0C0C0);
    EXPECT_EQ(read.Graf->Raster->ZeroLineColor, typed ? 0x0000FF : clr::Black);
    EXPECT_EQ(read.Graf->XScale->TextColor, typed ? 0x800000 : clr::Black);
    EXPECT_EQ(read.Graf->AxisLabel->Font.Color, typed ? 0x800000 : defaultText);
    const TPrintSettings& p = read.Graf->PrintSettings;
    EXPECT_EQ(p.Headline, typed ? "Lissajous" : "");
    EXPECT_EQ(p.ZoomPosition, typed ? 100 : 120);
    EXPECT_EQ(p.Scale, typed ? 0.25 : 0.5);
    EXPECT_EQ(p.Orientation, typed ? 1 : 0);
    EXPECT_EQ(p.Comments, typed ? (std::vector<std::string>{"a", "b"}) : std::vector<std::string>{});
    if (typed) {
      // Writing the element again gives the same bytes, so no item is lost, swapped or rounded on
      // the way.
      EXPECT_EQ(ElementTail(read), XyItems(400, 250).s + XyTypedItems().s);
    }
  }
}

TEST_F(XyRecorderTest, StoredSizesAndUnitsAreKeptToWhatTheElementTakes) {
  TElementBytes b;
  b.Raw(Written([&](TStream& s, TWriter& w) { element->TFP_Element::WriteToStream(s, w); }));
  // A width of -4 is raised to the minimum and a height of 32000 cut to the maximum.
  b.I16(-4).I16(32000).Raw(Real48(-1)).Raw(Real48(1));
  // A length byte beyond the ten characters.
  b.Raw({20}).Raw(std::string("0123456789"));
  b.Raw(Real48(-1)).Raw(Real48(1)).Short("x", 10).Raw(XyTypedItems().s);
  TFPXY read;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Width, TFPXY::kMinWidth);
  EXPECT_EQ(read.Height, TFPXY::kMaxSize);
  EXPECT_EQ(read.YUnit, "0123456789");
}

TEST_F(XyRecorderTest, TheRunTimeStateHoldsTheRangesAndUnits) {
  element->Designation = "XY1";
  element->XUnit = "Hz";
  TIniFile ini(temp / "state.ini");
  element->SaveState(ini, "Panel");
  const char* keys[] = {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"};
  for (const char* k : keys) EXPECT_TRUE(ini.ValueExists("Panel.XY1", k)) << k;
  EXPECT_EQ(ini.ReadString("Panel.XY1", "xRangeUnit", ""), "Hz");
  EXPECT_TRUE(element->LoadState(ini, "Panel", true));
  // The file is changed behind the element's back, so the values found after loading must come
  // from there.
  ini.WriteFloat("Panel.XY1", "xRangeLow", -2.5L);
  // Units are kept to ten characters; this one has eleven, so the last letter is cut off.
  ini.WriteString("Panel.XY1", "yRangeUnit", "Milliampere");
  element->AddPoint(5, 5);
  EXPECT_TRUE(element->LoadState(ini, "Panel", false));
  EXPECT_EQ(element->XLow, -2.5);
  EXPECT_DOUBLE_EQ(element->Graf->XScale->XMin, -2.5);
  EXPECT_EQ(element->YUnit, "Milliamper");
  EXPECT_EQ(element->Graf->UnitLabel->Caption, "Milliamper");
  // Never the points.
  EXPECT_EQ(Shown().size(), 1u);
  // Each key is removed once from an otherwise full state, so the check has to ask for all six and
  // not just for the section.
  for (const char* k : keys) {
    TIniFile partial(temp / (std::string(k) + ".ini"));
    element->SaveState(partial, "Panel");
    partial.DeleteKey("Panel.XY1", k);
    EXPECT_FALSE(element->LoadState(partial, "Panel", true)) << k;
  }
}

// The dialog shows a limit with fewer digits than its 6-byte real holds; what the user
// did not edit comes back from OK as it was stored.
TEST_F(XyRecorderTest, TheDialogConfirmedKeepsTheLimitsThatWereNotEdited) {
  TElementBytes items;
  items.I16(320).I16(192).Raw(Real48(-1.23456789012L)).Raw(Real48(9.87654321098L)).Short("A", 10);
  items.Raw(Real48(0.123456789012L)).Raw(Real48(2.98765432109876L)).Short("s", 10).Raw(XyTypedItems().s);
  const struct {
    const char* what;
    std::function<void()> edit;
    double xHigh;
  } cases[] = {
      {"nothing edited", [] {}, static_cast<double>(Real48FromBytes(Real48ToBytes(2.98765432109876L)))},
      {"x high typed", [] { DialogRow<TRangePropEditor>(1)->HighEdit->setText("5"); }, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TElementBytes b;
    b.Raw(Written([&](TStream& s, TWriter& w) { element->TFP_Element::WriteToStream(s, w); })).Raw(items.s);
    TFPXY read;
    ReadBytes(b.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    // The block must first survive reading and writing without the dialog, otherwise a difference
    // found later could not be blamed on it.
    ASSERT_EQ(ElementTail(read), items.s);
    const double xLow = read.XLow, yLow = read.YLow, yHigh = read.YHigh;
    modal.Then([&](QDialog&) {
      k.edit();
      return mrOk;
    });
    ASSERT_EQ(read.EditProperties(), mrOk);
    EXPECT_EQ(read.XHigh, k.xHigh);
    // The limits are compared exactly, also when only the upper x limit was typed: an edit of one
    // field must not round its neighbours to the shown digits.
    EXPECT_EQ(read.XLow, xLow);
    EXPECT_EQ(read.YLow, yLow);
    EXPECT_EQ(read.YHigh, yHigh);
    if (std::string(k.what) == "nothing edited") {
      // The whole block is compared byte by byte, which covers units, colours and print settings
      // too.
      EXPECT_EQ(ElementTail(read), items.s);
    }
  }
}

// Between two runs the state remembered at the stop is read back at the next start; a
// range or unit the dialog changed in between is newer and outlasts that one start.
TEST_F(XyRecorderTest, SettingsChangedInTheDialogAfterAStopOutlastTheStateRememberedThen) {
  element->Designation = "XY1";
  // A new upper limit of 5 also keeps the lower one at -10, and a new unit keeps both limits, so
  // one change holds back the remembered x values together. Without a change, or after Cancel, the
  // remembered -1 is taken.
  const struct {
    const char* what;
    std::function<int()> dialog;
    double xHigh, xLow;
    const char* xUnit;
  } cases[] = {
      {"x high typed",
       [] {
         DialogRow<TRangePropEditor>(1)->HighEdit->setText("5");
         return mrOk;
       },
       5, -10, "mV"},
      {"unit typed",
       [] {
         DialogRow<TEditPropEditor>(2)->SetText("V");
         return mrOk;
       },
       2.5, -10, "V"},
      {"nothing changed", [] { return mrOk; }, 2.5, -1, "mV"},
      {"cancelled",
       [] {
         DialogRow<TRangePropEditor>(1)->HighEdit->setText("5");
         return mrCancel;
       },
       2.5, -1, "mV"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The previous case ends with the remembered values in the element, so each one sets its
    // starting point again.
    element->XLow = -10;
    element->XHigh = 2.5;
    element->XUnit = "mV";
    TIniFile ini(temp / (std::string(k.what) + ".set"));
    element->SaveState(ini, "MainModul");
    // Remembered at the stop, while the element since shows -10: what a start reads back.
    ini.WriteFloat("MainModul.XY1", "xRangeLow", -1);
    modal.Then([&](QDialog&) { return k.dialog(); });
    element->EditProperties();
    // Read as the starts read it.
    const TFP_Element::TRememberedStateRead remembered;
    ASSERT_TRUE(element->LoadState(ini, "MainModul", false));
    EXPECT_EQ(element->XHigh, k.xHigh);
    EXPECT_EQ(element->XLow, k.xLow);
    EXPECT_EQ(element->XUnit, k.xUnit);
    // The scale is checked besides the field, because the plot is drawn from the scale.
    EXPECT_DOUBLE_EQ(element->Graf->XScale->XMax, k.xHigh);
    // Only that one start: the next one takes what is remembered.
    ASSERT_TRUE(element->LoadState(ini, "MainModul", false));
    // The dialog's change is used up by the first load, so the second brings back -1 and 2.5 in
    // all four cases.
    EXPECT_EQ(element->XLow, -1);
    EXPECT_EQ(element->XHigh, 2.5);
  }
}

// ---- printouts ----

TEST_F(XyRecorderTest, ThePrintedPageHoldsHeadlineCommentsAndGrid) {
  element->Graf->PrintSettings.Headline = "Kennlinie";
  element->Graf->PrintSettings.Comments = {"erste Zeile", "zweite Zeile"};
  element->AddPoint(-5, -5);
  element->AddPoint(5, 5);
  TRecordingCanvas canvas(2000, 2800);
  // The page is first drawn on a recording canvas, so its texts can be checked without a printer
  // or the PDF converter.
  element->Graf->DrawTo(canvas, false, false, {TDrawTarget::Printer, 2000, 2800});
  std::vector<std::string> texts;
  for (const TCanvasCall& c : canvas.CallsNamed("TextOut")) texts.push_back(c.Text);
  for (const char* t : {"Kennlinie", "erste Zeile", "zweite Zeile", "mV", "mA"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;

  // The skip stands after the first half, so the texts are checked even where the converter is not
  // installed.
  if (!HavePdfToPpm()) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
  FileOutput out(temp / "xy.pdf");
  // The comments are removed so that the height calculated below needs to allow only for the line
  // of text f.
  element->Graf->PrintSettings.Comments.clear();
  element->Graf->PrintSettings.Background = true;
  element->SetHintergrundFarbe(RGBColor(200, 220, 255));
  element->Graf->Print();
  const QImage page = RenderPdfPage(out.Pdf(), 50);
  ASSERT_FALSE(page.isNull());
  // Where the page's drawing starts and its scale, in the printer's pixels, as the widget prints.
  std::unique_ptr<QPrinter> printer = printing::SelectPrinter(-1, 0);
  const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
  const double dpi = printer->resolution();
  const int w = element->Graf->width(), h = element->Graf->height(), f = element->Graf->UnitLabel->Font.Height;
  // The drawing is fitted to the page by the tighter side, with a text line added to the height,
  // and then halved, as 0.5 is the default print scale. A fit of 6 would thus give a scale of 3.
  const double s = 0.5 * (paint.width() / double(w) >= paint.height() / double(h) ? paint.height() / (h + f + 0.0)
                                                                                     : paint.width() / double(w));
  const auto at = [&](double x, double y) {
    // Widget positions are scaled to printer pixels and then to the picture's 50 dots per inch.
    return page.pixelColor(static_cast<int>((paint.left() + x * s) * 50 / dpi),
                           static_cast<int>((paint.top() + y * s) * 50 / dpi));
  };
  // Inside the grid (the y scale is 30 wide) the background shows; right of the widget the page is white.
  int background = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      // The place is given from the plot's corner, with 30 pixels for the scale and 2 for the
      // offset added in x, and 2 in y.
      const QColor c = at(32 + 250 + dx, 2 + 25 + dy);
      background += std::abs(c.red() - 200) < 8 && std::abs(c.green() - 220) < 8 && c.blue() > 245;
    }
  // Of the 25 pixels more than half have to show the background, so a grid line running through
  // the square does no harm.
  EXPECT_GT(background, 12);
  EXPECT_EQ(at(w + 60, h / 2), QColor(Qt::white));
}

TEST_F(XyRecorderTest, CopyGivesAnImageOfTheWidgetsSize) {
  RecordingClipboard clipboard;
  SetClipboard(&clipboard);
  element->Command(3);
  // The clipboard object is local, so the global pointer has to be taken back before it goes out
  // of scope.
  SetClipboard(nullptr);
  EXPECT_EQ(clipboard.width, element->Graf->width());
  EXPECT_EQ(clipboard.height, element->Graf->height());
}

TEST_F(XyRecorderTest, ScreenshotOfALissajousFigureWithItsMarker) {
  element->SetSize(360, 300);
  // t runs from 0 to about 6.283, one full period, so the figure closes. Where several of its
  // branches cross a pixel column, only the point added last remains.
  for (int i = 0; i <= 2000; ++i) {
    const double t = i * 0.00314159;
    element->AddPoint(9 * std::sin(3 * t), 9 * std::sin(2 * t + 0.5));
  }
  // This is the figure's position at t = 1, so the marker lies on the curve.
  element->MoveMarker(9 * std::sin(3.0), 9 * std::sin(2.5));
  const QImage shot = RenderElement(*element);
  EXPECT_EQ(shot.size(), QSize(360, 300));
  // The marker is yellow where it lies.
  const QPoint m = element->Marker->mapTo(element.get(), QPoint(4, 4));
  EXPECT_EQ(Pixel(shot, m.x(), m.y()), clr::Yellow);
  EXPECT_TRUE(shot.save(ShotPath("XyRecorderLissajous.png")));
}

}  // namespace
