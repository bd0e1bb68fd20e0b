// The switch element: quarter turns of its pictures, the pictures made at build
// time, its defaults and push-button mode, keys, wheel, mouse, hotkeys, the web
// press on the virtual clock, the run-time state and its record in every version.
#include <QApplication>
#include <QTest>

#include "PanelFixture.h"
#include "frontpanel/BmpRot.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/PictureResources.h"
#include "platform/Bmp.h"
#include "platform/Clock.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Switch = PanelTest;

// Opaque colours as 0xAARRGGBB. Black and white stand first because one-bit pictures use only the
// first two entries.
const std::vector<std::uint32_t> kPalette{0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                                          0xFF0000FF, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF};

// A picture whose every pixel tells where it came from, in the colours a depth can hold.
std::string Picture(int w, int h, int bits) {
  QImage image(w, h, QImage::Format_RGB32);
  // The palette index is (5x + 3y) modulo 8, or modulo 2 for one bit. In a picture of 27 x 40 the
  // top right pixel gives 130 % 8 = 2 and the bottom left 117 % 8 = 5, so these corners can be
  // told apart. With 24 bits, 26 * 9 and 39 * 6 both reach 234 and stay within a byte.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, bits <= 8 ? kPalette[static_cast<std::size_t>(x * 5 + y * 3) % (bits == 1 ? 2 : 8)]
                                     : qRgb(x * 9, y * 6, 100));
  // Above 8 bits a pixel holds its colour itself, so the palette is left empty.
  return bmp::Encode(image, bits, bits <= 8 ? kPalette : std::vector<std::uint32_t>{});
}

// Runs each depth through left turns, the encoded file and a left turn undone by a right one. The
// depth survives left turns, while the right turn leaves 24 bits whatever came in.
TEST_F(Switch, TurnsMovePixelsAndKeepTheDepth) {
  for (const int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    TBmpPicture b;
    b.LoadFromBmp(Picture(27, 40, bits));
    // Two opposite corners are enough to tell the direction: a left turn brings the top right
    // pixel to the top left and the bottom left one to the bottom right, 39, 26 in the turned
    // picture.
    const TColor topRight = b.Pixel(26, 0), bottomLeft = b.Pixel(0, 39);
    RotateBitmapLeft(b);
    ASSERT_EQ(b.Width(), 40);
    ASSERT_EQ(b.Height(), 27);
    EXPECT_EQ(b.Pixel(0, 0), topRight);
    EXPECT_EQ(b.Pixel(39, 26), bottomLeft);
    EXPECT_EQ(b.BitCount(), bits);
    // Every file the turns give opens in Qt's own reader with the same pixels.
    const std::string once = b.SaveToBmp();
    QImage byQt;
    ASSERT_TRUE(byQt.loadFromData(reinterpret_cast<const uchar*>(once.data()), static_cast<int>(once.size()), "BMP"));
    EXPECT_EQ(byQt.convertToFormat(QImage::Format_RGB32), BitmapImage(b.Bitmap));
    EXPECT_EQ(bmp::ReadHeader(reinterpret_cast<const std::uint8_t*>(once.data()), once.size(), once.size()).FileSize,
              once.size());
    // Four more turns make a full circle from the once-turned picture, so the file must be the
    // same down to its bytes, palette and header included.
    for (int i = 0; i < 4; ++i) RotateBitmapLeft(b);
    EXPECT_EQ(b.SaveToBmp(), once);

    TBmpPicture original, turned;
    original.LoadFromBmp(Picture(27, 40, bits));
    turned.Assign(original);
    RotateBitmapLeft(turned);
    RotateBitmapRight(turned);
    EXPECT_EQ(BitmapImage(turned.Bitmap), BitmapImage(original.Bitmap));
    EXPECT_EQ(turned.BitCount(), 24);
  }
}

struct TKindSize {
  int w, h;
};
// Indexed by kind. These are the sizes of the pictures alone; an element is larger by its frame.
constexpr TKindSize kSizes[11] = {{20, 20}, {20, 20}, {25, 34}, {40, 40},  {27, 40}, {100, 144},
                                  {102, 143}, {102, 143}, {66, 104}, {50, 50}, {33, 33}};

TEST_F(Switch, EveryPictureIsThereAtItsSize) {
  for (int colour = 0; colour < 5; ++colour)
    for (int kind = 0; kind < 11; ++kind) {
      SCOPED_TRACE(testing::Message() << "colour " << colour << " kind " << kind);
      TBmpPicture off, on;
      // Off has the even number and on the next one. The last pair, colour 4 and kind 10, is 12100
      // + 400 + 20 = 12520 and 12521.
      const int base = 12100 + 100 * colour + 2 * kind;
      ASSERT_TRUE(LoadPictureResource(off, base));
      ASSERT_TRUE(LoadPictureResource(on, base + 1));
      // The off picture of kind 8 is one pixel narrower than its on picture in the first two
      // colours.
      const int offWidth = kind == 8 && colour <= 1 ? 65 : kSizes[kind].w;
      EXPECT_EQ(off.Width(), offWidth);
      EXPECT_EQ(on.Width(), kSizes[kind].w);
      EXPECT_EQ(off.Height(), kSizes[kind].h);
      EXPECT_EQ(on.Height(), kSizes[kind].h);
      // The first four kinds are stored with 4 bits a pixel, the others with 8.
      EXPECT_EQ(off.BitCount(), kind <= 3 ? 4 : 8);
      EXPECT_EQ(on.BitCount(), off.BitCount());
      // Cutting both to the same size keeps a mere difference in width, 65 against 66, from
      // counting as a different picture. Where a picture is smaller, copy() fills the rest alike
      // on both sides.
      EXPECT_NE(BitmapImage(off.Bitmap).copy(0, 0, 65, 104),
                BitmapImage(on.Bitmap).copy(0, 0, 65, 104));
      if (TSchalter::TransparentKind(kind)) {
        // Transparent kinds carry the key colour in their top left corner.
        EXPECT_EQ(off.Pixel(0, 0), 0xFF00FF);
        EXPECT_EQ(on.Pixel(0, 0), 0xFF00FF);
      }
    }
  TBmpPicture none;
  // One past the last picture of colour 0: 12100 + 2 * 11 = 12122. A failed load must leave the
  // picture empty.
  EXPECT_FALSE(LoadPictureResource(none, 12122));
  EXPECT_TRUE(none.Empty());
}

TEST_F(Switch, ANewElementAndAPushButton) {
  TSchalter e;
  EXPECT_EQ(e.Typ, Kippschalter2);
  EXPECT_EQ(e.Farbe, schwarz);
  // The picture of 27 x 40 plus 3 of frame on each side gives 33 x 46. The push button's 26 is a
  // picture of 20 with the same frame.
  EXPECT_EQ(e.Width, 33);
  EXPECT_EQ(e.Height, 46);
  EXPECT_FALSE(e.GetEingeschaltet());
  EXPECT_FALSE(e.Taster);
  EXPECT_EQ(e.Hint, "Schalter");
  EXPECT_EQ(e.HotkeyActionNames, (std::vector<std::string>{" ---", "= TOG", "= ON", "= OFF", "= RST"}));
  EXPECT_EQ(e.Hotkeys.size(), 10u);
  EXPECT_TRUE(e.OnPicture.Bitmap.Transparent());
  EXPECT_FALSE(e.GetBisteHSkalierbar());

  e.SetTaster(true);
  EXPECT_EQ(e.Width, 26);
  EXPECT_EQ(e.Height, 26);
  EXPECT_EQ(e.Typ, Druckschalter);
  EXPECT_EQ(e.Hint, "Taster");
  EXPECT_EQ(e.HotkeyActionNames, (std::vector<std::string>{" --- ", "= PSH"}));
  e.SetTaster(false);
  // Going back to switch mode restores the five hotkey actions but leaves the hint at "Taster".
  EXPECT_EQ(e.Hint, "Taster");
  EXPECT_EQ(e.HotkeyActionNames.size(), 5u);
}

// In switch mode the key-down decides and the key-up changes nothing. In push mode all five keys
// do the same: on while held, off on release, even those that mean off for a switch.
TEST_F(Switch, KeysSwitchAndPush) {
  constexpr std::uint16_t space = 0x20, pageUp = 0x21, pageDown = 0x22, end = 0x23, home = 0x24, other = 0x41;
  // Switch mode: the state after key-down and after key-up, from off and from on.
  const struct {
    std::uint16_t key;
    bool fromOff, fromOn;
  } switchRows[] = {{space, true, false}, {pageUp, true, true},  {end, true, true},
                    {pageDown, false, false}, {home, false, false}, {other, false, true}};
  for (const auto& k : switchRows)
    for (const bool start : {false, true}) {
      TSchalter e;
      e.SetEingeschaltet(start);
      e.SchalterKeyDown(k.key);
      EXPECT_EQ(e.GetEingeschaltet(), start ? k.fromOn : k.fromOff) << k.key;
      e.SchalterKeyUp(k.key);
      EXPECT_EQ(e.GetEingeschaltet(), start ? k.fromOn : k.fromOff) << k.key;
    }
  for (const std::uint16_t key : {space, pageUp, pageDown, end, home}) {
    TSchalter e;
    e.SetTaster(true);
    e.SchalterKeyDown(key);
    EXPECT_TRUE(e.GetEingeschaltet()) << key;
    e.SchalterKeyUp(key);
    EXPECT_FALSE(e.GetEingeschaltet()) << key;
  }
  // Through Qt's key events on the element.
  TSchalter e;
  // keyClick sends the press and the release, so the state read afterwards has passed through both
  // handlers.
  QTest::keyClick(&e, Qt::Key_Space);
  EXPECT_TRUE(e.GetEingeschaltet());
  QTest::keyClick(&e, Qt::Key_Home);
  EXPECT_FALSE(e.GetEingeschaltet());
}

// The wheel sets a direction, up for on and down for off, and does not toggle. A push button
// ignores it.
TEST_F(Switch, WheelAndMouse) {
  TSchalter e;
  e.SchalterWheel(true);
  EXPECT_TRUE(e.GetEingeschaltet());
  e.SchalterWheel(false);
  EXPECT_FALSE(e.GetEingeschaltet());
  e.SetTaster(true);
  e.SchalterWheel(true);
  EXPECT_FALSE(e.GetEingeschaltet());

  QWidget panel;
  auto* s = new TSchalter;
  s->setParent(&panel);
  panel.show();
  QTest::mouseClick(s, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(s->GetEingeschaltet());
  // Focus can be checked only if the test platform made the window active; otherwise the last
  // condition lets the line pass.
  EXPECT_TRUE(s->hasFocus() || QApplication::focusWidget() == s || !panel.isActiveWindow());
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(s->GetEingeschaltet());
  // Look 1: a press on the button's face toggles the element.
  s->Look = 1;
  s->ShowLook();
  // The switch is on from the left click above, so one toggle through the button turns it off. The
  // right click that follows must not toggle it again.
  QTest::mouseClick(&s->Button(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(s->GetEingeschaltet());
  QTest::mouseClick(&s->Button(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(s->GetEingeschaltet());
  // A push button is on while held.
  s->SetTaster(true);
  // Press and release are sent apart, because the state in between is the one that matters for a
  // push button.
  QTest::mousePress(&s->Button(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(s->GetEingeschaltet());
  QTest::mouseRelease(&s->Button(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(s->GetEingeschaltet());
}

TEST_F(Switch, HotkeysInBothModes) {
  const struct {
    // The index into HotkeyActionNames: 0 does nothing, 1 toggles or pushes, 2 is on, 3 off and 4
    // reset. In push mode only action 1 lets go on key-up; action 2 stays on after the key is
    // released.
    int action;
    bool push, start, afterDown, afterUp;
  } cases[] = {
      {1, false, false, true, true},   {1, false, true, false, false}, {2, false, false, true, true},
      {3, false, true, false, false},  {4, false, true, false, false}, {0, false, true, true, true},
      {1, true, false, true, false},   {2, true, false, true, true},   {3, true, true, false, false},
      {4, true, true, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "action " << k.action << (k.push ? " push" : " switch"));
    TSchalter e;
    // The mode comes first, so that the starting state is set on an element already in its final
    // mode.
    e.SetTaster(k.push);
    e.SetEingeschaltet(k.start);
    // A slot in the middle, to show that the key is looked up in the list and not just in the
    // first entry.
    e.Hotkeys[3]->KeyCode = 'K';
    e.Hotkeys[3]->ActionIndex = k.action;
    e.KeyDown('K', 0);
    EXPECT_EQ(e.GetEingeschaltet(), k.afterDown);
    e.KeyUp('K', 0);
    EXPECT_EQ(e.GetEingeschaltet(), k.afterUp);
  }
  // Action 4 goes to the default position.
  TSchalter e;
  // Sets only the field; the element itself is still off until the hotkey takes it to the default.
  // The rows above cover a default of off.
  e.Default = true;
  e.Hotkeys[0]->KeyCode = 'R';
  e.Hotkeys[0]->ActionIndex = 4;
  e.KeyDown('R', 0);
  EXPECT_TRUE(e.GetEingeschaltet());
}

TEST_F(Switch, AWebPressLastsFor250Milliseconds) {
  const struct {
    const char* what;
    std::uint32_t startTick;
    // Milliseconds of the readings after the press (a negative value: a second press then).
    std::vector<int> readings;
    // One state for each reading only; a second press takes an entry in readings but none here.
    // The second row thus has five readings and four states.
    std::vector<bool> states;
  } cases[] = {
      {"one press", 1000, {0, 250, 251, 252}, {true, true, true, false}},
      {"a second press restarts it", 1000, {100, -150, 300, 401, 402}, {true, true, true, false}},
      {"across the wrap of the tick", 0xFFFFFF80u, {127, 129, 251, 252}, {true, true, true, false}},
  };
  // A press ends at the first reading more than 250 ms after it, and that reading still gives on.
  // With a second press at 150 ms the limit moves to 400: 401 is on, 402 off. In the last row the
  // tick starts 128 below its 32-bit wrap, so 127 and 129 lie on either side of it.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // One cycle is 1,000,000 ns, or 1 ms. The tick's starting value is given as well, so that the
    // wrap can be reached at once.
    TVirtualClockScope clock(1'000'000, TVirtualClockStart{.Tick = k.startTick});
    TSchalter e;
    e.SetTaster(true);
    e.WebAction(2);
    int now = 0;
    std::size_t s = 0;
    for (const int at : k.readings) {
      // The times in the table count from the first press, while Advance takes a distance. From
      // 100 to 150 ms it moves the clock by 50 * 1,000,000 ns.
      clock->Advance(static_cast<std::int64_t>(std::abs(at) - now) * 1'000'000);
      now = std::abs(at);
      if (at < 0) {
        e.WebAction(2);
        continue;
      }
      EXPECT_EQ(e.GetEingeschaltet(), k.states[s]) << at << " ms";
      ++s;
    }
  }
  // A switch toggles.
  TSchalter e;
  e.WebAction(2);
  EXPECT_TRUE(e.GetEingeschaltet());
  e.WebAction(2);
  EXPECT_FALSE(e.GetEingeschaltet());
}

TEST_F(Switch, RunTimeStateOnlyInSwitchMode) {
  TTempDir dir;
  for (const bool push : {false, true}) {
    // A file for each mode, so the state saved by the switch cannot be found by the push button.
    TIniFile ini(dir.Path() / (push ? "push.ini" : "switch.ini"));
    TSchalter e;
    e.Designation = "S1";
    e.SetTaster(push);
    e.SetEingeschaltet(true);
    e.SaveState(ini, "FP");
    // The section is the prefix, a dot and the designation. A push button writes no Status, since
    // its state lasts only as long as the press.
    EXPECT_EQ(ini.ValueExists("FP.S1", "Status"), !push);
    TSchalter read;
    read.Designation = "S1";
    read.SetTaster(push);
    // Found in switch mode; a push button never looks.
    EXPECT_TRUE(read.LoadState(ini, "FP", true));
    TSchalter fresh;
    // A designation that was never saved: the switch reports false, while the push button again
    // has nothing to look for.
    fresh.Designation = "S2";
    fresh.SetTaster(push);
    EXPECT_EQ(fresh.LoadState(ini, "FP", true), push);
    // With the last argument false the call succeeds and leaves the state from the first load in
    // place, as the next line shows.
    EXPECT_TRUE(read.LoadState(ini, "FP", false));
    EXPECT_EQ(read.GetEingeschaltet(), !push);
  }
}

// ---- records ----

// The record head of the old versions: id and transparency, then from version 3 the
// size, hint and run-time flag.
std::string OldHead(int version, int w, int h) {
  TBytes b;
  b.Int(0).Bool(false);
  // The fields must follow in just this order, because the reader takes them by position. A
  // version below 3 must not contain them, or everything after would be read shifted.
  if (version >= 3) b.Int(-10000).I16(static_cast<std::int16_t>(w)).I16(static_cast<std::int16_t>(h)).Str("S").Bool(false);
  return b.s;
}

// Items 4 to 15: look 1 flag, caption, colours, styles, size and font.
std::string ButtonItems(bool lookOne, TColor first, TColor second, int w, int h) {
  TBytes b;
  // The first colour is the one shown at the start of the gradient while off, and also becomes the
  // highlight colour of the text.
  b.Bool(lookOne).Str("Go").U32(static_cast<std::uint32_t>(first)).U32(static_cast<std::uint32_t>(second));
  b.Raw({gsVertical, tsInset}).Int(w).Int(h).Short("Arial", 31).I16(-13).Raw({fsBold | fsUnderline}).U32(0x123456);
  return b.s;
}

void Read(TSchalter& e, const std::string& bytes, int version) {
  ReadBytes(bytes, [&](TStream& s, TReader& r) { e.ReadFromStream(s, r, static_cast<std::uint8_t>(version)); });
}

// Version 1 ends after colour, kind and default; version 2 adds the button items. Neither holds a
// look number, so look 1 comes from the flag in the button items and rotation stays 0.
TEST_F(Switch, RecordsOfVersionsOneAndTwo) {
  TSchalter v1;
  Read(v1, OldHead(1, 0, 0) + TBytes().Raw({gelb, Drehschalter2}).Bool(true).s, 1);
  EXPECT_EQ(v1.Farbe, gelb);
  EXPECT_EQ(v1.Typ, Drehschalter2);
  EXPECT_TRUE(v1.Default);
  // A record holds the default position, not the current one; an element that has been read starts
  // at its default.
  EXPECT_TRUE(v1.GetEingeschaltet());
  // The width is not in a version 1 record and follows from the picture: 50 plus 6 of frame.
  EXPECT_EQ(v1.Width, 56);
  EXPECT_EQ(v1.Look, 0);

  TSchalter v2;
  Read(v2, OldHead(2, 0, 0) + TBytes().Raw({gruen, Wippe1}).Bool(false).s + ButtonItems(true, 0x0000FF, 0x00FF00, 120, 60), 2);
  EXPECT_EQ(v2.Look, 1);
  EXPECT_TRUE(v2.Button().isVisibleTo(&v2));
  EXPECT_EQ(v2.Button().Caption(), "Go");
  EXPECT_EQ(v2.Button().BeginColor(), 0x0000FF);
  EXPECT_EQ(v2.Button().EndColor(), 0x00FF00);
  EXPECT_EQ(v2.Button().TxtHiliteClr(), 0x0000FF);
  EXPECT_EQ(v2.Button().GradientStyle(), gsVertical);
  EXPECT_EQ(v2.Button().TextStyle(), tsInset);
  EXPECT_EQ(v2.Width, 120);
  EXPECT_EQ(v2.Height, 60);
  EXPECT_EQ(v2.Button().Font.Name, "Arial");
  EXPECT_EQ(v2.Button().Font.Height, -13);
  EXPECT_EQ(v2.Button().Font.Style, fsBold | fsUnderline);
  EXPECT_EQ(v2.Button().Font.Color, 0x123456);
  EXPECT_EQ(v2.Rotation, 0);
}

TEST_F(Switch, RecordsOfVersionThreeInEachLook) {
  // Common start of the version 3 records below. Each adds the button items, the look as 16 bits,
  // the rotation as one byte, and then whatever its look needs.
  const std::string first = OldHead(3, 30, 30) + TBytes().Raw({rot, Kippschalter2}).Bool(false).s;
  // Look 0, turned once: the picture stands across.
  TSchalter look0;
  Read(look0, first + ButtonItems(false, 0, 0, 10, 10) + TBytes().I16(0).Raw({1}).s, 3);
  EXPECT_EQ(look0.Rotation, 1);
  // The unturned 27 x 40 becomes 40 x 27, and with 6 of frame 46 x 33. Neither the 30 x 30 of the
  // head nor the 10 x 10 of the button items decides the size.
  EXPECT_EQ(look0.Width, 46);
  EXPECT_EQ(look0.Height, 33);
  EXPECT_EQ(look0.OnPicture.BitCount(), 24);
  // Look 1.
  TSchalter look1;
  Read(look1, first + ButtonItems(true, 0x0000FF, 0x00FF00, 80, 30) + TBytes().I16(1).Raw({0}).s, 3);
  EXPECT_EQ(look1.Look, 1);
  EXPECT_TRUE(look1.Button().isVisibleTo(&look1));
  // Look 2: the on picture, then the off picture, as they are.
  const std::string on = Picture(5, 3, 4), off = Picture(4, 6, 4);
  TSchalter look2;
  Read(look2, first + ButtonItems(false, 0, 0, 50, 40) + TBytes().I16(2).Raw({0}).Raw(on).Raw(off).s, 3);
  // Comparing the encoded bytes shows that the pictures keep their 4-bit depth and palette on the
  // way through.
  EXPECT_EQ(look2.OnPicture.SaveToBmp(), on);
  EXPECT_EQ(look2.OffPicture.SaveToBmp(), off);
  EXPECT_EQ(look2.Width, 50);
  // Look 3: the lamp.
  TSchalter look3;
  Read(look3, first + ButtonItems(false, 0, 0, 50, 40) + TBytes().I16(3).Raw({0}).U32(0x00FFFF).Raw({ialcTriangle}).Int(900).Int(4).s, 3);
  EXPECT_EQ(look3.Lamp().LedPlasticColor(), 0x00FFFF);
  EXPECT_EQ(look3.Lamp().LedClass(), ialcTriangle);
  EXPECT_EQ(look3.Lamp().Angle(), 900);
  EXPECT_EQ(look3.Lamp().OuterBorderDepth(), 4);
  EXPECT_TRUE(look3.Lamp().isVisibleTo(&look3));
  EXPECT_FALSE(look3.Button().isVisibleTo(&look3));
  // Out-of-range looks and rotations take their defaults.
  TSchalter damaged;
  // Look 9 and rotation 7 are out of range. Both fall back to 0 and the record is still read
  // without an error.
  Read(damaged, first + ButtonItems(false, 0, 0, 50, 40) + TBytes().I16(9).Raw({7}).s, 3);
  EXPECT_EQ(damaged.Look, 0);
  EXPECT_EQ(damaged.Rotation, 0);
}

// A switch that is on shows its gradient colours swapped. Writing must undo this, otherwise each
// save made while on would exchange them for good.
TEST_F(Switch, ALookOneSwitchWrittenWhileOnStoresItsColoursAsSet) {
  TSchalter e;
  e.Look = 1;
  e.ShowLook();
  e.Button().SetBeginColor(0x0000FF);
  e.Button().SetEndColor(0x00FF00);
  for (const bool def : {false, true}) {
    // Tried with both defaults, because the default decides whether the element read back starts
    // on, and so swapped, before it is written again.
    e.Default = def;
    e.SetEingeschaltet(true);
    EXPECT_EQ(e.Button().BeginColor(), 0x00FF00);
    const std::string tail = ElementTail(e);
    // Colour, kind, default, look-1 flag, caption "Click": then the colours.
    const std::size_t at = 2 + 1 + 1 + 2 + 5;
    EXPECT_EQ(tail.substr(at, 8), TBytes().U32(0x0000FF).U32(0x00FF00).s);
    // Read back and written again: the same bytes, twice.
    TSchalter read;
    Read(read, ElementRecord(e), 44);
    // A second generation is compared with the first, so a swap that happened in reading or
    // writing would show in the bytes.
    TSchalter again;
    Read(again, ElementRecord(read), 44);
    EXPECT_EQ(ElementRecord(again), ElementRecord(read));
    EXPECT_EQ(ElementTail(read).substr(at, 8), tail.substr(at, 8)) << def;
  }
}

TEST_F(Switch, UserPicturesRoundTripByteForByte) {
  TSchalter e;
  e.Look = 2;
  e.OnPicture.LoadFromBmp(Picture(7, 5, 4));
  e.OffPicture.LoadFromBmp(Picture(3, 9, 4));
  e.SetBisteTransparent(true);
  const std::string record = ElementRecord(e);
  TSchalter read;
  Read(read, record, 44);
  EXPECT_EQ(ElementRecord(read), record);
  EXPECT_EQ(BitmapImage(read.OnPicture.Bitmap),
            BitmapImage(e.OnPicture.Bitmap));
  // The transparency is stored with the element and must be passed on to the loaded pictures.
  EXPECT_TRUE(read.OffPicture.Bitmap.Transparent());
}

TEST_F(Switch, DamagedPicturesRaiseTheReadError) {
  TSchalter e;
  e.Look = 2;
  e.OnPicture.LoadFromBmp(Picture(7, 5, 4));
  e.OffPicture.LoadFromBmp(Picture(3, 9, 4));
  const std::string record = ElementRecord(e);
  // The two pictures are the last items of a look 2 record, on before off, so taking both sizes
  // from the end gives the start of the on picture. An item added after them would shift this
  // offset.
  const std::size_t at = record.size() - e.OnPicture.SaveToBmp().size() - e.OffPicture.SaveToBmp().size();
  // Copies the record and writes four bytes, lowest first as BMP files have them, at an offset
  // within the on picture. In a BMP header offset 2 is the file size and 18 the width.
  auto put32 = [&](std::size_t offset, std::uint32_t v) {
    std::string r = record;
    for (int i = 0; i < 4; ++i) r[at + offset + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return r;
  };
  std::string signature = record;
  signature[at] = 'X', signature[at + 1] = 'X';
  std::string bits = record;
  // The BMP header keeps the bits per pixel at offset 28, and 7 is no depth the format knows.
  bits[at + 28] = 7;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"truncated", record.substr(0, at + 70)},
               {"size beyond the stream", put32(2, 100000)},
               {"width 100000", put32(18, 100000)},
               {"signature XX", signature},
               {"bit count 7", bits}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The element read before the damaged one keeps what it read.
    TSchalter before, damaged;
    // A good record and the damaged one stand in the same stream and are read by the same TReader,
    // as two elements in one file would be.
    TMemoryStream m;
    const std::string good = ElementRecord(e);
    m.Write(good.data(), static_cast<std::int64_t>(good.size()));
    m.Write(k.bytes.data(), static_cast<std::int64_t>(k.bytes.size()));
    // Writing left the position at the end, so the stream has to be rewound before reading.
    m.Seek(0, soFromBeginning);
    TReader r(m);
    before.ReadFromStream(m, r, 44);
    EXPECT_THROW(damaged.ReadFromStream(m, r, 44), EReadError);
    EXPECT_EQ(before.Look, 2);
    EXPECT_EQ(before.OnPicture.Width(), 7);
  }
}

// The pictures cover colours 0 to 4, so 7 finds none. Reading must not fail on it: both pictures
// stay empty and the size shrinks to the frame, 2 * 3 = 6.
TEST_F(Switch, AColourWithoutPicturesLeavesTheFrame) {
  TSchalter e;
  e.Farbe = 7;
  const std::string record = ElementRecord(e);
  TSchalter read;
  Read(read, record, 44);
  EXPECT_TRUE(read.OnPicture.Empty());
  EXPECT_TRUE(read.OffPicture.Empty());
  EXPECT_EQ(read.Width, 6);
  EXPECT_EQ(read.Height, 6);
  // The unknown colour is kept rather than replaced, so it is written again unchanged as the first
  // byte of the tail.
  EXPECT_EQ(read.Farbe, 7);
  EXPECT_EQ(ElementTail(read)[0], 7);
}

TEST_F(Switch, LargeRockersStretchAndSmallKindsSnapBack) {
  TSchalter e;
  e.SetTyp(Wippe1);
  EXPECT_TRUE(e.GetBisteHSkalierbar());
  // Set after the kind, because the kind decides whether the element may be stretched and sets a
  // size from its picture.
  e.SetSize(150, 200);
  e.SetEingeschaltet(true);
  e.SetBisteTransparent(false);
  const QImage stretched = RenderElement(e);
  EXPECT_EQ(stretched.size(), QSize(150, 200));
  EXPECT_EQ(e.Width, 150);

  TSchalter small;
  small.BorderWidth = 5;
  TModalScript script;
  small.EditFrame();
  // This kind cannot be stretched, so its size follows the picture and the frame: the new border
  // of 5 on both sides turns 27 x 40 into 37 x 50.
  EXPECT_EQ(small.Width, 27 + 10);
  EXPECT_EQ(small.Height, 40 + 10);
}

}  // namespace
