// The five decorations: records, the painting the tests can pin down, and the
// design block that carries them.
#include "PanelFixture.h"
#include "frontpanel/FP_Decorations.h"
#include "testsupport/platform/CanvasCalls.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

namespace {

using Decorations = PanelTest;

template <class T>
std::string Record(T& e) {
  return Written([&](TStream& s, TWriter& w) { e.WriteToStream(s, w); });
}

TEST_F(Decorations, RecordsRoundTripAndTailsAreRaw) {
  TSkale scale;
  scale.SetSKTeile(12);
  scale.SetOrientation(rechts);
  scale.TickColor = 0x123456;
  TBeschriftung label;
  label.SetText("Drehzahl");
  label.Alignment = taCenter;
  label.Font.Style = fsBold;
  TRahmen frame;
  frame.Shape = bsTopLine;
  frame.Style = bsRaised;
  TLogo logo;
  TFlaeche area;
  area.Shape = stCircle;
  area.PenWidth = 3;
  // The target is freshly built, filled from the record and written again, so comparing bytes
  // covers the stored fields at once. A field that is written but not read back shows up as a
  // difference once its value is not the default.
  auto roundTrip = [](auto& source, auto& target) {
    const std::string bytes = Record(source);
    ReadBytes(bytes, [&](TStream& s, TReader& r) { target.ReadFromStream(s, r, 255); });
    EXPECT_EQ(Record(target), bytes);
  };
  {
    TSkale back;
    roundTrip(scale, back);
    EXPECT_EQ(back.Width, 30);
    EXPECT_EQ(back.SKOrientierung, rechts);
  }
  {
    TBeschriftung back;
    roundTrip(label, back);
    EXPECT_EQ(back.Text(), "Drehzahl");
  }
  {
    TRahmen back;
    roundTrip(frame, back);
  }
  {
    TLogo back;
    roundTrip(logo, back);
  }
  {
    TFlaeche back;
    roundTrip(area, back);
    EXPECT_EQ(back.Shape, stCircle);
  }
  // The scale's tail after the head: 3 x int16, orientation byte, size, tick colour.
  const std::string head = Written([&](TStream& s, TWriter& w) { scale.TFP_Element::WriteToStream(s, w); });
  TBytes tail;
  // rechts is stored as byte 0. Width 30 comes before height 200, already swapped by
  // SetOrientation.
  tail.I16(12).I16(1).I16(5).Raw({0}).I16(30).I16(200).Raw({0x04}).U32(0x123456);
  EXPECT_EQ(Record(scale), head + tail.s);
}

TEST_F(Decorations, ScaleTicks) {
  TSkale scale;
  scale.SetBounds(0, 0, 200, 30);
  TBitmap b(200, 30);
  scale.PaintToBitmap(b);
  EXPECT_EQ(b.Canvas().Pixels(0, 5), 0u);    // long tick, i = 1
  EXPECT_EQ(b.Canvas().Pixels(9, 25), 0u);   // short tick, i = 2
  // At x = 199 div 20 = 9 the short tick begins lower down, so the background colour still shows
  // at y = 5.
  EXPECT_EQ(b.Canvas().Pixels(9, 5), 14215660u);
  TRecordingCanvas rec(200, 30);
  scale.Paint(rec);
  std::vector<int> longAt;
  const auto lines = rec.CallsNamed("LineTo");
  // Long ticks run from the top frame edge: their MoveTo has y = 0.
  const auto moves = rec.CallsNamed("MoveTo");
  for (const auto& m : moves)
    if (m.Args.size() == 2 && m.Args[1] == 0) longAt.push_back(m.Args[0]);
  // x = (199 * (i - 1)) div 20 for i = 1, 6, 11, 16, 21.
  EXPECT_EQ(longAt, (std::vector<int>{0, 49, 99, 149, 199}));
  EXPECT_EQ(lines.size(), 26u);
}

TEST_F(Decorations, ScaleOrientationSwapsSizeOnlyAcrossAxes) {
  TSkale scale;
  // unten lies on the axis the scale starts with, so the width stays 200; rechts turns the scale
  // to 30 x 200.
  scale.SetOrientation(unten);
  EXPECT_EQ(scale.Width, 200);
  scale.SetOrientation(rechts);
  EXPECT_EQ(scale.Width, 30);
  EXPECT_EQ(scale.Height, 200);
}

TEST_F(Decorations, LogoPlaceholderAndStoredSizeZero) {
  TLogo logo;
  EXPECT_TRUE(logo.HasPlaceholder());
  EXPECT_EQ(logo.Width, 40);
  const TBitmap& p = logo.Picture();
  auto& c = const_cast<TBitmap&>(p).Canvas();
  EXPECT_EQ(c.Pixels(0, 0), 0u);
  EXPECT_EQ(c.Pixels(20, 20), 0u);
  EXPECT_EQ(c.Pixels(20, 5), 0xFFFFFFu);
  // A stored size of 0 loads nothing, not even the name's file.
  TBytes b;
  b.Int(1).Bool(false);
  TBytes tail;
  tail.Short("gibtsnicht.bmp", 255).I16(0).I16(40);
  TLogo back;
  ReadBytes(b.s + tail.s, [&](TStream& s, TReader& r) { back.ReadFromStream(s, r, 2); });
  EXPECT_EQ(back.FileName(), "gibtsnicht.bmp");
  EXPECT_TRUE(back.HasPlaceholder());
}

// JPEG goes through its own decoder, the other formats through the image readers;
// a damaged file shows the placeholder instead of failing the project.
TEST_F(Decorations, LogoReadsJpegAndOtherPictures) {
  TTempDir dir;
  TBitmap red(24, 16);
  TCanvas& c = red.Canvas();
  c.Brush.Color = 0x0000FF;
  c.Brush.Style = bsSolid;
  c.FillRect({0, 0, 24, 16});
  c.Release();
  red.SaveToJpegFile(dir / "rot.jpg");
  red.SaveToFile(dir / "rot.bmp");
  // The first 40 bytes keep the JPEG signature but end well before the picture data; leer.jpg
  // holds nothing but the signature.
  std::string damaged = FileBytes(dir / "rot.jpg").substr(0, 40);
  damaged[20] = '\x7F';
  WriteBytes(dir / "kaputt.jpg", damaged);
  WriteBytes(dir / "leer.jpg", "\xFF\xD8\xFF");
  // ROT.JPG was saved as rot.jpg, so the file must be found whatever the case of its name, also on
  // a file system that tells them apart.
  const struct {
    const char* name;
    bool placeholder;
  } cases[] = {{"rot.jpg", false}, {"ROT.JPG", false}, {"rot.bmp", false}, {"kaputt.jpg", true}, {"leer.jpg", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TLogo logo;
    logo.LoadPicture((dir / k.name).string());
    ASSERT_EQ(logo.HasPlaceholder(), k.placeholder);
    if (k.placeholder) continue;
    logo.FitToPicture();
    EXPECT_EQ(logo.Picture().Width(), 24);
    EXPECT_EQ(logo.Picture().Height(), 16);
    const TColor px = const_cast<TBitmap&>(logo.Picture()).Canvas().Pixels(12, 8);
    // TColor keeps red in the low byte. JPEG is lossy, so each channel gets some tolerance instead
    // of an exact 0x0000FF.
    EXPECT_GE(px & 0xFF, 0xF0u);
    EXPECT_LE((px >> 8) & 0xFF, 0x10u);
    EXPECT_LE((px >> 16) & 0xFF, 0x10u);
  }
}

TEST_F(Decorations, AreaShapes) {
  // Circle and square are centred with the shorter side as their size: in 100 x 50 they span x =
  // 25 to 75, so x = 20 is background and x = 30 is inside the square. The rectangle fills the
  // area; its -1 means there is no outside point to test.
  const struct {
    TShapeType shape;
    TPoint inside, outside;
  } cases[] = {{stRectangle, {2, 2}, {-1, -1}}, {stCircle, {50, 25}, {20, 3}}, {stSquare, {30, 25}, {20, 25}}};
  for (const auto& c : cases) {
    TFlaeche area;
    area.SetBounds(0, 0, 100, 50);
    area.Shape = c.shape;
    area.BrushColor = 0x0000FF;
    TBitmap b(100, 50);
    area.PaintToBitmap(b);
    EXPECT_EQ(b.Canvas().Pixels(c.inside.X, c.inside.Y), 0x0000FFu) << int(c.shape);
    if (c.outside.X >= 0) {
      EXPECT_EQ(b.Canvas().Pixels(c.outside.X, c.outside.Y), 14215660u) << int(c.shape);
    }
  }
}

TEST_F(Decorations, OldDesignBlockDefaultsAndOnlyThePictureIsPublished) {
  TBytes b;
  b.Int(2);
  b.Str("TSkale").Int(0).Int(0).Int(1).Bool(false);
  // This scale record ends after width and height, with no tick colour, and the label's below has
  // no alignment. Both fields must fall back to defaults, and nothing may be taken from the bytes
  // that follow. Orientation byte 3 is unten.
  b.I16(10).I16(1).I16(5).Raw({3}).I16(150).I16(20);
  b.Str("TBeschriftung").Int(0).Int(40).Int(2).Bool(false);
  b.Short("Arial", 31).I16(-12).Raw({0}).U32(0).Raw({2, 0, 0, 0}).Short("Alt", 60).I16(60).I16(20);
  TDesign d;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { d.ReadFromStream(s, r, 2); });
  ASSERT_EQ(d.ElementCount(), 2);
  auto* scale = dynamic_cast<TSkale*>(d.Element(0));
  auto* label = dynamic_cast<TBeschriftung*>(d.Element(1));
  ASSERT_TRUE(scale && label);
  EXPECT_EQ(scale->TickColor, 0u);
  EXPECT_EQ(scale->SKOrientierung, unten);
  EXPECT_EQ(label->Alignment, taLeftJustify);
  EXPECT_EQ(label->Text(), "Alt");

  TDesign all;
  // Publish is set on all five, yet IsPublished is true for the logo alone, so the flag by itself
  // does not decide.
  for (const char* name : {"TSkale", "TBeschriftung", "TRahmen", "TLogo", "TFlaeche"}) all.AddElement(name)->Publish = true;
  std::vector<bool> published;
  for (int i = 0; i < all.ElementCount(); ++i) published.push_back(all.Element(i)->IsPublished());
  EXPECT_EQ(published, (std::vector<bool>{false, false, false, true, false}));
}

TEST_F(Decorations, DamagedLengthBytesAreClamped) {
  TBytes b;
  b.Int(1).Bool(false);
  TBytes tail;
  // The length bytes claim 200 and 250 characters, but the fields are 31 and 60 bytes wide: one A
  // plus 30 B, then 60 C. The length must be cut to the field while the whole field is still
  // consumed; otherwise the values behind it would be read from the wrong place.
  tail.Raw({200}).Raw({'A'});
  tail.s.append(30, 'B');
  tail.I16(-12).Raw({0}).U32(0).Raw({0, 0, 0, 0}).Raw({250});
  tail.s.append(60, 'C');
  tail.I16(60).I16(20);
  TBeschriftung label;
  ReadBytes(b.s + tail.s, [&](TStream& s, TReader& r) {
    label.ReadFromStream(s, r, 2);
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  EXPECT_EQ(label.Font.Name.size(), 31u);
  EXPECT_EQ(label.Text().size(), 60u);
}

}  // namespace
