// The harness the display tests share: an element rendered as its window paints
// it, and the bytes of its record split into the head and its class's tail.
#include "PanelFixture.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/frontpanel/StateElement.h"

namespace {

using DisplayHarness = PanelTest;

TEST_F(DisplayHarness, RenderedPixelsCompareAsStoredColours) {
  TStateTestElement e;
  e.SetBounds(0, 0, 40, 20);
  e.AdaptColor = e.AdaptBackground = false;
  e.BorderWidth = 2;
  e.Color = RGBColor(10, 20, 30);
  e.HintergrundFarbe = RGBColor(200, 100, 50);
  const QImage image = RenderElement(e);
  ASSERT_EQ(image.size(), QSize(40, 20));
  EXPECT_EQ(Pixel(image, 0, 0), RGBColor(10, 20, 30));
  EXPECT_TRUE(FilledWith(image, {2, 2, 38, 18}, RGBColor(200, 100, 50)));
  EXPECT_FALSE(FilledWith(image, {1, 1, 38, 18}, RGBColor(200, 100, 50)));
}

TEST_F(DisplayHarness, RecordSplitsIntoTheHeadAndTheClassTail) {
  TStateTestElement e;
  e.Value = 300;
  TElementBytes value;
  value.Int(300);
  EXPECT_EQ(ElementTail(e), value.s);
  const std::string record = ElementRecord(e);
  EXPECT_EQ(record.substr(record.size() - value.s.size()), value.s);

  TStateTestElement read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Value, 300);
}

}  // namespace
