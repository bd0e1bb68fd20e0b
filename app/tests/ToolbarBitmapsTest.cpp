// The tool-bar and palette-menu pictures: names, places and masks.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "app/ToolbarBitmaps.h"

namespace {

// The window finds a picture and its mask by name and puts it at its index: a name
// stands once, and each list, the tool bar's first, is numbered from 0 without a gap.
TEST(ToolbarBitmaps, EachNameOnceAndEachListNumberedFromZero) {
  std::set<std::string_view> names;
  int next[2] = {0, 0};
  for (const TToolbarBitmap& b : ToolbarBitmaps()) {
    EXPECT_TRUE(names.insert(b.Name).second) << b.Name << " twice";
    const bool palette = b.List == TBitmapList::PaletteMenu;
    if (!palette) {
      EXPECT_EQ(next[1], 0) << b.Name << " after the palette menu's";
    }
    EXPECT_EQ(b.Index, next[palette]++) << b.Name;
  }
  EXPECT_GT(next[0], 0);
  EXPECT_GT(next[1], 0);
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
