// The tool-bar and palette-menu pictures: names, places and masks.
#include <gtest/gtest.h>

#include "app/ToolbarBitmaps.h"

namespace {

TEST(ToolbarBitmaps, NamesAndPlaces) {
  const auto all = ToolbarBitmaps();
  ASSERT_EQ(all.size(), 28u);
  int toolBar = 0;
  int palette = 0;
  for (const TToolbarBitmap& b : all) {
    int& next = b.List == TBitmapList::ToolBar ? toolBar : palette;
    EXPECT_EQ(b.Index, next++) << b.Name;
  }
  EXPECT_EQ(toolBar, 21);
  EXPECT_EQ(palette, 7);
  EXPECT_STREQ(all[12].Name, "ZOOMPLUS");
  EXPECT_EQ(all[12].Mask, clr::White);
  EXPECT_STREQ(all[19].Name, "CONFIGUREHW");
  EXPECT_EQ(all[19].Mask, clr::Silver);
  EXPECT_STREQ(all[27].Name, "BIBO");
}

TEST(ToolbarBitmaps, EachIsDrawnOnItsMaskColour) {
  for (const TToolbarBitmap& b : ToolbarBitmaps()) {
    auto bitmap = DrawToolbarBitmap(b.Name);
    ASSERT_NE(bitmap, nullptr) << b.Name;
    EXPECT_EQ(bitmap->Width(), 20);
    EXPECT_EQ(bitmap->Height(), 20);
    EXPECT_EQ(bitmap->TransparentColor(), b.Mask);
    TCanvas& c = bitmap->Canvas();
    EXPECT_EQ(c.Pixels(0, 0), b.Mask) << b.Name;
    int drawn = 0;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 20; ++y) drawn += c.Pixels(x, y) != b.Mask;
    EXPECT_GT(drawn, 10) << b.Name;
  }
  EXPECT_EQ(DrawToolbarBitmap("NOSUCH"), nullptr);
}

}  // namespace
