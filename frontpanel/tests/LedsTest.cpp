// LEDs and the plastic lamp: the lamp's colour by voltage, the components driving
// their elements, the LED's pixels, old records, the mouse sensor and the LED's dialog.
#include <QApplication>
#include <QDir>
#include <QTest>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/bound/BT_LED.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/ThreadTime.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Leds = PanelTest;

// The lamp's glow reaches past the lamp onto its panel: each pixel of the glow's
// box brightens by g x (lens colour) / 255, g falling from the centre outwards.
TEST_F(Leds, TheLampsHaloShinesOnThePanelAroundTheLamp) {
  // The expected pixels are worked out here from the glow's formula and compared exactly, once at
  // the lamp's first place and once after a move.
  QWidget panel;
  panel.resize(200, 160);
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, QColor(40, 40, 40));
  panel.setPalette(palette);
  auto* lamp = new TPLampe;
  lamp->setParent(&panel);
  lamp->SetBounds(60, 50, 32, 32);
  TIAgaloLED& light = lamp->Light();
  // A constant noise of zero makes the picture repeatable; exact pixel comparison depends on it.
  light.SetNoise([](int) { return 0; });
  light.SetGaloSize(12);
  light.SetGaloIntensity(7);
  light.SetGaloON(true);
  lamp->SetNennSpannung(12);
  lamp->SetIstSpannung(12);
  panel.show();
  // Read once, because moving the lamp does not change its voltage and so not its colour either.
  const TColor lens = ColorToRGB(light.LedPlasticColor());

  // The expected pixel at (x, y) of the panel, the light's box being where it is now.
  auto expected = [&](int x, int y) {
    // Mapped anew on each call, so the same function serves after the move without being told the
    // new place.
    const QPoint at = light.mapTo(&panel, QPoint(0, 0));
    const int g0 = light.GaloSize(), bw = light.width() + 2 * g0, bh = light.height() + 2 * g0;
    const int bx = x - (at.x() - g0), by = y - (at.y() - g0);
    int g = 0;
    if (bx >= 0 && by >= 0 && bx < bw && by < bh) {
      // The box is scaled to run from -1 to 1 in both directions, so the glow is an ellipse if the
      // light is not square.
      const double nx = 2.0 * bx / bw - 1, ny = 2.0 * by / bh - 1;
      // The 7 is the intensity set above, out of 10. Half way out the distance is 0.5: (255 -
      // 127.5) x 7 / 10 = 89.25, so g is 89. Outside the ellipse the distance exceeds 1, the value
      // turns negative and the clamp makes it 0, which leaves the panel's colour as it is.
      g = std::clamp(static_cast<int>(std::nearbyint((255 - 255 * std::sqrt(nx * nx + ny * ny)) * 7 / 10)), 0, 255);
    }
    // With g = 89 and a lens channel of 255 the panel's 40 becomes 129; a lens channel of 0 leaves
    // it at 40.
    auto channel = [&](int background, int c) { return std::min(255, background + g * c / 255); };
    return RGBColor(channel(40, GetRValue(lens)), channel(40, GetGValue(lens)), channel(40, GetBValue(lens)));
  };
  const struct {
    const char* where;
    int x, y;  // relative to the lamp's top left corner
  } cases[] = {
      {"left of the lamp", -3, 16},   {"above the lamp", 16, -2},  {"right of the lamp", 35, 16},
      {"below the lamp", 10, 36},     {"at the edge of the glow", -11, 16},
      {"outside the glow's ellipse", -11, -11}, {"beyond the glow", -14, 16},
  };
  for (int move = 0; move < 2; ++move) {
    if (move == 1) lamp->SetBounds(110, 90, 32, 32);  // the glow goes along
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.where) + (move ? " after the move" : ""));
      const int x = lamp->Left + k.x, y = lamp->Top + k.y;
      EXPECT_EQ(Pixel(shot, x, y), expected(x, y));
    }
    // Inside the glow a pixel is brighter than the panel.
    EXPECT_GT(GetRValue(Pixel(shot, lamp->Left - 3, lamp->Top + 16)), 40);
  }
  // Where the lamp stood the panel is as it was.
  EXPECT_EQ(Pixel(panel.grab().toImage().convertToFormat(QImage::Format_RGB32), 57, 66), RGBColor(40, 40, 40));
}

// TColor keeps red in the low byte, so 0x0000FF is full red. At 9 V of 12 V red is 255 x 9 / 12 =
// 191.25, taken as 191, and -9 V gives the same, so the sign does not matter. At 5 V a plain
// proportion would give 106, but 76 is expected: the dimming is not linear all the way down. Above
// the nominal voltage full red stays as it is, while the dark red 0x000080 turns lighter.
TEST_F(Leds, TheLampColourFollowsTheVoltage) {
  const struct {
    TColor base;
    Extended volts;
    TColor colour;
  } cases[] = {
      {0x0000FF, 12, 0x0000FF}, {0x0000FF, 9, RGBColor(191, 0, 0)}, {0x0000FF, 5, RGBColor(76, 0, 0)},
      {0x0000FF, 24, 0x0000FF}, {0x0000FF, 30, 0x0000FF},          {0x000080, 24, 0x7F7FFF},
      {0x0000FF, -9, RGBColor(191, 0, 0)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<double>(k.volts));
    TPLampe lamp;
    lamp.BaseColour = k.base;
    lamp.SetNennSpannung(12);
    // Another voltage goes first, so that the second call is a real change in each row, whatever
    // the lamp starts with.
    lamp.SetIstSpannung(k.volts + 1);
    lamp.SetIstSpannung(k.volts);
    EXPECT_EQ(lamp.Light().LedPlasticColor(), k.colour);
    EXPECT_TRUE(lamp.Eingeschaltet);
    EXPECT_TRUE(lamp.Light().LedOn());
  }
}

TEST_F(Leds, ALampWithoutANominalVoltageKeepsItsColour) {
  // None of these nominal values can serve as a divisor for the brightness: zero, a negative one
  // and NaN, which also fails every ordered comparison.
  for (const Extended nominal : {0.0L, -3.0L, std::numeric_limits<Extended>::quiet_NaN()}) {
    TPLampe lamp;
    lamp.SetNennSpannung(nominal);
    lamp.SetIstSpannung(0);
    // The step from 0 to 7 would light a lamp with a usable nominal voltage; here it changes
    // neither the colour nor the on state.
    lamp.SetIstSpannung(7);
    EXPECT_EQ(lamp.Light().LedPlasticColor(), 0x0000FF);
    EXPECT_FALSE(lamp.Eingeschaltet);
  }
}

TEST_F(Leds, ComponentsDriveTheirElements) {
  TBound<TBTRGB_LED, TRGBLED> rgb;
  // An input of 5 V is full brightness: 2.5 V gives 127.5, rounded to 128, 5 V gives 255, and 10 V
  // is held at 255 as well.
  TDrive(*rgb.component).Value(0, 2.5L).Value(1, 5).Value(2, 10).Step();
  EXPECT_EQ(rgb.element.RGBFarbe, 128 + 255 * 256 + 255 * 65536);

  TBound<TBTDuoLED, TDuoLED> duo;
  TDrive drive(*duo.component);
  // Both inputs high mix the two colours: 0x00FFFF has red and green full.
  drive.Bit(0, true).Bit(1, true).Step();
  EXPECT_EQ(duo.element.CurrentColor(), 0x00FFFF);
  // A status out of range is not kept but falls back to 0, which shows the off colour.
  duo.element.SetDuoLEDStatus(7);
  EXPECT_EQ(duo.element.DuoLEDStatus, 0);
  EXPECT_EQ(duo.element.CurrentColor(), TPLED::kOffColor);

  TBound<TBTLed, TPLED> led;
  led.component->SimStart();
  // An input left open reads as high, so the LED lights without a signal.
  TDrive(*led.component).Open(0).Step();
  EXPECT_TRUE(led.element.Eingeschaltet);
  // A new start puts the LED out before any cycle has run.
  led.component->SimStart();
  EXPECT_FALSE(led.element.Eingeschaltet);

  TBound<TBTLampe, TPLampe> lamp;
  lamp.element.SetNennSpannung(10);
  // 5 V of 10 V is half of 255, 127.5, rounded to 128.
  TDrive(*lamp.component).Value(0, 5).Step();
  EXPECT_EQ(lamp.element.Light().LedPlasticColor(), RGBColor(128, 0, 0));
}

TEST_F(Leds, ARoundLedShowsItsColourOnAndGreyOff) {
  TPLED led;
  led.SetBisteTransparent(false);
  // The pixel checks below take (8, 8) as the middle of the LED, which holds only at this size.
  ASSERT_EQ(led.Width, 16);
  led.SetEingeschaltet(true);
  EXPECT_EQ(Pixel(RenderElement(led), 8, 8), 0x00FF00);
  led.SetEingeschaltet(false);
  EXPECT_EQ(Pixel(RenderElement(led), 8, 8), 0x808080);
  EXPECT_EQ(led.GetAspectRatio(), 1);
}

TEST_F(Leds, OldRecordsSizeTheLedFromTheReservedField) {
  const struct {
    std::uint8_t style;
    int width, height, styleAfter;
  } cases[] = {{0, 20, 20, 0}, {1, 20, 10, 1}, {2, 10, 20, 1}, {4, 16, 16, 4}};
  // The reserved field holds 20 in each record. Style 0 takes it for both sides, style 1 halves it
  // for the height, and style 2 halves it for the width and is turned into style 1. Style 4 leaves
  // the field alone and stays 16 x 16.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.style);
    // The head of those files ends after the run-time flag.
    TBytes head;
    head.Int(0).Bool(false).Int(-10000).I16(16).I16(16).Str("LED").Bool(false);
    TBytes tail;
    // The field after the style byte is 20, unlike the 16s in the head, so the result tells which
    // of the two was used.
    tail.U32(0x00FF00).U32(0x00FFFFFF).Raw({k.style}).I16(20).U32(0x0000FF).U32(0x00FFFF);
    TPLED read;
    // The last argument is the file version; 30 selects the old layout built here.
    ReadBytes(head.s + tail.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 30); });
    EXPECT_EQ(read.Width, k.width);
    EXPECT_EQ(read.Height, k.height);
    EXPECT_EQ(read.Style, k.styleAfter);
  }
}

// Whole records are compared instead of single fields, so a value that is written but read back
// wrongly shows up without a check of its own.
TEST_F(Leds, RecordsRoundTripByteForByte) {
  TPLED led;
  led.Text = "Hi";
  led.Style = 3;
  led.Font.Style = fsBold | fsStrikeOut;
  led.Colour2 = 0x123456;
  const std::string record = ElementRecord(led);
  TPLED read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(ElementRecord(read), record);

  // A style byte out of range takes the round LED.
  std::string damaged = record;
  const std::string tail = ElementTail(led);
  // The style byte follows two colours of four bytes each, hence 8 bytes into the element's own
  // part of the record.
  damaged[record.size() - tail.size() + 8] = static_cast<char>(9);
  // The same LED is read into again. It held style 3, so the 0 below comes from this record.
  ReadBytes(damaged, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Style, 0);

  TPLampe lamp;
  lamp.Light().SetLedClass(ialcRomb);
  lamp.Light().SetOuterBorderStyle(iablsUp);
  lamp.SetNennSpannung(12);
  const std::string lampRecord = ElementRecord(lamp);
  TPLampe lampRead;
  ReadBytes(lampRecord, [&](TStream& s, TReader& r) { lampRead.ReadFromStream(s, r, 44); });
  EXPECT_EQ(ElementRecord(lampRead), lampRecord);
  // Checked by itself too: equal records would not reveal a shape that is not written at all.
  EXPECT_EQ(lampRead.Light().LedClass(), ialcRomb);
}

// The lamp's own size fields allow 32767 x 32767, which no screen shows: such a
// record opens at once, and the lamp paints the part of it its panel shows.
TEST_F(Leds, AGiantLampOpensAtOnceAndPaintsWhatThePanelShows) {
  TPLampe sample;
  const std::string record = ElementRecord(sample);
  const std::string tail = ElementTail(sample);
  // Two Ints fill four bytes, so each is 16 bits wide and 32767 is the largest size a record can
  // hold. The check also ensures that the replacement below hits the size fields.
  ASSERT_EQ(tail.substr(0, 4), TBytes().Int(32).Int(32).s);  // width and height
  const std::string giant =
      record.substr(0, record.size() - tail.size()) + TBytes().Int(32767).Int(32767).s + tail.substr(4);

  QWidget panel;
  panel.resize(300, 200);
  auto* lamp = new TPLampe;
  lamp->setParent(&panel);
  lamp->show();
  lamp->Light().SetNoise([](int) { return 0; });
  // Measuring starts after the setup, so it covers reading, lighting and painting the giant lamp.
  const TPeakMemoryScope memory;
  const TThreadTimer spent;
  ReadBytes(giant, [&](TStream& s, TReader& r) { lamp->ReadFromStream(s, r, 44); });
  lamp->SetIstSpannung(lamp->NennSpannung);
  const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Bounds that only the whole pictures (gigabytes, minutes of processor time) would break.
  EXPECT_LT(spent.Seconds(), 5);
  // One whole picture of 32767 x 32767 pixels at four bytes each would take about 4 GB, far beyond
  // these 64 MB.
  EXPECT_LT(memory.GrowthBytes(), 64 << 20);

  EXPECT_EQ(lamp->Width, 32767);
  EXPECT_EQ(lamp->Light().width(), 32767 - 2 * lamp->FrameWidth());
  // The sunken ring's top edge is shaded, and the lens inside it lit red.
  const int x = lamp->x() + lamp->FrameWidth(), y = lamp->y() + lamp->FrameWidth();
  EXPECT_EQ(Pixel(shot, x + 50, y), 0x606060);
  const TColor lens = Pixel(shot, x + 50, y + 50);
  EXPECT_GT(GetRValue(lens), 0);
  EXPECT_EQ(GetGValue(lens), 0);
  // Writing gives back the size that was read: limiting what is painted must not reach the record.
  EXPECT_EQ(ElementTail(*lamp), giant.substr(record.size() - tail.size()));

  // Its picture for a web page or a file is what a screen could show of it.
  TTempDir dir;
  const TPeakMemoryScope snapshotMemory;
  WriteElementJpeg(dir / "lamp.jpg", *lamp);
  // The limit is looser than for the screen, as the snapshot is a picture of its own with up to
  // kMaxSnapshotSide pixels each way.
  EXPECT_LT(snapshotMemory.GrowthBytes(), 512 << 20);
  const QImage picture(QString::fromStdString((dir / "lamp.jpg").string()));
  EXPECT_EQ(picture.size(), QSize(panel::kMaxSnapshotSide, panel::kMaxSnapshotSide));
}

// The LED has one input and either no outputs or the three of its sensor. A count of 0 is kept and
// any other count tried here becomes 3. The two-colour LED has two inputs and no outputs, whatever
// the record says.
TEST_F(Leds, PinCountsReadFromAFileAreForced) {
  const struct {
    int outputs, read;
  } cases[] = {{0, 0}, {3, 3}, {5, 3}, {1, 3}};
  for (const auto& k : cases) {
    auto written = MakeObject<TBTLed>();
    written->SetInputCount(4);
    written->SetOutputCount(k.outputs);
    auto read = MakeObject<TBTLed>();
    ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
    EXPECT_EQ(read->InputCount, 1);
    EXPECT_EQ(read->OutputCount, k.read) << k.outputs;
  }
  auto duo = MakeObject<TBTDuoLED>();
  duo->SetInputCount(7);
  duo->SetOutputCount(2);
  auto duoRead = MakeObject<TBTDuoLED>();
  ReadBytes(ComponentRecordOf(*duo), [&](TStream& s, TReader& r) { duoRead->ReadFromStream(s, r, 44); });
  EXPECT_EQ(duoRead->InputCount, 2);
  EXPECT_EQ(duoRead->OutputCount, 0);
}

TEST_F(Leds, TheSensorOutputsFollowTheMouse) {
  TBound<TBTLed, TPLED> led;
  led.component->SetOutputCount(3);
  led.component->NameOutputs();
  EXPECT_EQ(led.component->Outputs[2]->Name, "L");
  led.element.show();
  TDrive drive(*led.component);
  // The pins change only in a cycle, so each look at them runs one first. The order is pointer
  // inside, right button, left button.
  auto outputs = [&] {
    drive.Step();
    return std::vector<bool>{Out(*led.component, 0) > 2.5L, Out(*led.component, 1) > 2.5L,
                             Out(*led.component, 2) > 2.5L};
  };
  QWidget& w = led.element;
  QTest::mouseMove(&w, QPoint(5, 5));
  EXPECT_EQ(outputs(), (std::vector<bool>{true, false, false}));
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(outputs(), (std::vector<bool>{true, false, true}));
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(5, 5));
  // The left button was released before, so its output falls while the right one's rises.
  QTest::mousePress(&w, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(outputs(), (std::vector<bool>{true, true, false}));
  // Leaving with a button held keeps the pointer inside until it moves out.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w, &leave);
  EXPECT_EQ(outputs(), (std::vector<bool>{true, true, false}));
  QTest::mouseRelease(&w, Qt::RightButton, {}, QPoint(5, 5));
  // The first leave was held back by the pressed button, so it is sent again once the button is
  // up.
  QApplication::sendEvent(&w, &leave);
  EXPECT_EQ(outputs(), (std::vector<bool>{false, false, false}));
}

TEST_F(Leds, TheLedDialogSwitchesTheSensorOutputs) {
  // The caption is compared in its translated form, which needs the table.
  if (!TranslationTableExists()) BuildTranslationTable();
  TBound<TBTLed, TPLED> led;
  EXPECT_EQ(led.component->OutputCount, 0);
  // The order matters: the first pass switches the sensor on, the second finds it on and switches
  // it off.
  for (const bool sensor : {true, false}) {
    TModalScript script;
    // The step is queued here and runs while EditProperties below has the dialog open.
    script.Then([&](QDialog&) {
      EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{Translate("Sensorausgänge")});
      auto* check = DialogRow<TCheckPropEditor>(0);
      EXPECT_EQ(check->Checked(), !sensor);
      check->SetChecked(sensor);
      return mrOk;
    });
    led.component->EditProperties();
    EXPECT_EQ(led.component->OutputCount, sensor ? 3 : 0);
  }
}

TEST_F(Leds, ScreenshotOfAPanelOfLedsAndLamps) {
  QWidget panel;
  panel.resize(340, 120);
  panel.setAutoFillBackground(true);
  for (int style = 0; style < 7; ++style) {
    auto* led = new TPLED;
    // The panel owns the elements through setParent and deletes them with itself.
    led->setParent(&panel);
    led->Style = static_cast<std::uint8_t>(style);
    led->Text = style == 6 ? "ON" : "";
    led->SetBisteTransparent(false);
    led->SetBounds(10 + style * 30, 10, 24, 24);
    led->SetEingeschaltet(style % 2 == 0);
  }
  auto* duo = new TDuoLED;
  duo->setParent(&panel);
  duo->SetBisteTransparent(false);
  duo->SetBounds(230, 10, 24, 24);
  duo->SetDuoLEDStatus(3);
  auto* rgb = new TRGBLED;
  rgb->setParent(&panel);
  rgb->SetBisteTransparent(false);
  rgb->SetBounds(260, 10, 24, 24);
  rgb->SetRGBFarbe(RGBColor(128, 0, 255));
  // Against the nominal 12 V these show a dim lamp, a normal one and one above its voltage.
  const Extended volts[] = {3, 12, 20};
  for (int i = 0; i < 3; ++i) {
    auto* lamp = new TPLampe;
    lamp->setParent(&panel);
    lamp->SetBounds(20 + i * 80, 50, 48, 48);
    lamp->Light().SetLedClass(static_cast<TIALedClass>(i + 1));
    lamp->Light().SetGaloON(true);
    lamp->SetNennSpannung(12);
    lamp->SetIstSpannung(volts[i]);
  }
  panel.show();
  // Saving a picture does not create the folder. Only the saving is checked; how the panel looks
  // is left to the eye.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(panel.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/leds-and-lamps.png")));
}

}  // namespace
