// The element record head, cascade placement, names and web texts.
#include <QApplication>

#include <filesystem>

#include "PanelFixture.h"
#include "core/Hotkey.h"
#include "frontpanel/FP_Decorations.h"
#include "platform/GraphicsQt.h"
#include "testsupport/platform/TempDir.h"

namespace {

// An element with one hot key, so the hot-key gate is visible in the bytes.
class TKeyElement : public TPanelElement {
 public:
  // The head stores the hot keys without a count, so an element must already have its keys when it
  // is read. With another number of keys the fields after them would be read from the wrong place.
  TKeyElement() { Hotkeys.push_back(std::make_unique<THotkey>()); }
};

// The head as written for: id 7, transparent, panel 2, 120 x 40, hint "H", run-time
// editable, border 3, bevel 2, lowered inner, raised outer, colours 255 and 65280,
// adapt colour off, adapt background on, hot key 65 with Ctrl and action 1, sort 9,
// published, no title, head "<b>", no foot.
std::string GoldenHead() {
  TBytes b;
  // A panel number less 10000 says that width and height follow as two 16-bit values. Panel 2 is
  // therefore stored as -9998.
  b.Int(7).Bool(true).Int(2 - 10000).I16(120).I16(40).Str("H").Bool(true);
  b.Int(3).Int(2).Int(1).Int(2).Int(255).Int(65280).Bool(false).Bool(true);
  // The three flags are the modifier keys, of which Ctrl is the second.
  b.Int(65).Bool(false).Bool(true).Bool(false).Int(1);
  // The head and foot texts each start with their number of lines, so the empty foot is a single
  // 0.
  b.Int(9).Bool(true).Bool(false).Int(1).Str("<b>").Int(0);
  return b.s;
}

void Fill(TKeyElement& e) {
  e.Id = 7;
  e.BisteTransparent = true;
  e.FrontplattenNR = 2;
  // The position 10, 20 has no place in the head: only the size is stored.
  e.SetBounds(10, 20, 120, 40);
  e.Hint = "H";
  e.RuntimeEditable = true;
  e.BorderWidth = 3;
  e.BevelWidth = 2;
  e.BevelInner = panel::bvLowered;
  e.BevelOuter = panel::bvRaised;
  e.HintergrundFarbe = 255;
  e.Color = 65280;
  e.AdaptColor = false;
  e.AdaptBackground = true;
  e.Hotkeys[0]->KeyCode = 65;
  e.Hotkeys[0]->Modifiers = ss::Ctrl;
  e.Hotkeys[0]->ActionIndex = 1;
  e.SortIndex = 9;
  e.Publish = true;
  e.ShowTitle = false;
  e.HtmlHead.Add("<b>");
}

using ElementBlock = PanelTest;

TEST_F(ElementBlock, PanelElementBlockIsWrittenByteExact) {
  TKeyElement e;
  Fill(e);
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { e.WriteToStream(s, w); }), GoldenHead());
}

// The bytes are just what a file of that version holds. The flags tell which blocks they contain,
// and so whether the checks expect the stored values or those the element had before.
struct TGateCase {
  const char* name;
  std::uint8_t version;
  std::string bytes;
  bool panelAndHint, frame, web;
};

// Versions 42 and 43 lie on either side of the web block's gate and so fix it exactly. The other
// two gates are only known to lie between the versions tried. Version 42 takes the id 7 as its
// sort index, while 2 and 39 leave it at 0.
TEST_F(ElementBlock, PanelElementBlockReadGatesByVersion) {
  const std::string full = GoldenHead();
  TBytes v2;
  v2.Int(7).Bool(true);
  TBytes v39;
  v39.Int(7).Bool(true).Int(2 - 10000).I16(120).I16(40).Str("H").Bool(true);
  // A copy, so the frame fields added to it do not get into the bytes for version 39.
  TBytes v42 = v39;
  v42.Int(3).Int(2).Int(1).Int(2).Int(255).Int(65280).Bool(false).Bool(true);
  v42.Int(65).Bool(false).Bool(true).Bool(false).Int(1);
  const TGateCase cases[] = {
      {"v2", 2, v2.s, false, false, false},    {"v39", 39, v39.s, true, false, false},
      {"v42", 42, v42.s, true, true, false},   {"v43", 43, full, true, true, true},
      {"v255", 255, full, true, true, true},
  };
  for (const TGateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKeyElement e;
    // The size differs from the stored 120 x 40, so a version without a size shows by keeping 185
    // x 41.
    e.SetBounds(50, 60, 185, 41);
    // The text behind the record stands for whatever follows in a file. The position check shows
    // that the element read its own bytes to the end and none of those after them.
    ReadBytes(c.bytes + "tail", [&](TStream& s, TReader& r) {
      e.ReadFromStream(s, r, c.version);
      EXPECT_EQ(r.Position(), static_cast<std::int64_t>(c.bytes.size()));
    });
    EXPECT_EQ(e.Id, 7);
    EXPECT_TRUE(e.BisteTransparent);
    EXPECT_EQ(e.FrontplattenNR, c.panelAndHint ? 2 : 0);
    EXPECT_EQ(e.Width, c.panelAndHint ? 120 : 185);
    EXPECT_EQ(e.Height, c.panelAndHint ? 40 : 41);
    // The position is not stored, so it stays as it was in every version.
    EXPECT_EQ(e.Left, 50);
    EXPECT_EQ(e.Hint, c.panelAndHint ? "H" : "");
    EXPECT_EQ(e.RuntimeEditable, c.panelAndHint);
    EXPECT_EQ(e.BorderWidth, c.frame ? 3 : 0);
    EXPECT_EQ(e.BevelOuter, c.frame ? panel::bvRaised : panel::bvNone);
    EXPECT_EQ(e.AdaptBackground, c.frame);
    EXPECT_EQ(e.Hotkeys[0]->KeyCode, c.frame ? 65 : 0);
    // Below the web gate the sort index is the id.
    EXPECT_EQ(e.SortIndex, c.web ? 9 : (c.frame ? 7 : 0));
    EXPECT_EQ(e.ShowTitle, !c.web);
    EXPECT_EQ(e.HtmlHead.Count(), c.web ? 1 : 0);
  }
}

// The number itself tells the two forms apart, not the version: version 39 is read with and
// without a size. A plain 3 is the panel, and the hint follows at once. Looking for a size here
// would eat into the hint.
TEST_F(ElementBlock, OldPanelFieldIsThePanelNumberWithoutSize) {
  TKeyElement e;
  e.SetBounds(0, 0, 185, 41);
  TBytes b;
  b.Int(1).Bool(false).Int(3).Str("").Bool(false);
  ReadBytes(b.s, [&](TStream& s, TReader& r) { e.ReadFromStream(s, r, 39); });
  EXPECT_EQ(e.FrontplattenNR, 3);
  EXPECT_EQ(e.Width, 185);
}

// The frame dialog offers border and bevel widths of 0..100: a damaged record's
// width is held there, so the inside of the element (its size less the frame)
// stays a number the painting can reckon with.
TEST_F(ElementBlock, FrameWidthsAreHeldToWhatTheFrameDialogOffers) {
  // The values stand on both sides of each limit, and the two extremes of 32 bits would overflow
  // if the frame were added up before they are held.
  const struct {
    std::int32_t stored;
    int read;
  } cases[] = {{0, 0}, {7, 7}, {100, 100}, {101, 100}, {INT32_MAX, 100}, {-1, 0}, {INT32_MIN, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stored);
    TBytes b;
    b.Int(7).Bool(false).Int(2 - 10000).I16(120).I16(40).Str("H").Bool(true);
    b.Int(k.stored).Int(k.stored).Int(1).Int(2).Int(255).Int(65280).Bool(false).Bool(true);
    b.Int(65).Bool(false).Bool(true).Bool(false).Int(1);
    TKeyElement e;
    ReadBytes(b.s, [&](TStream& s, TReader& r) { e.ReadFromStream(s, r, 42); });
    EXPECT_EQ(e.BorderWidth, k.read);
    EXPECT_EQ(e.BevelWidth, k.read);
    // Inner and outer bevel are both set, so the frame counts the border once and the bevel twice:
    // 100 + 2 * 100 = 300 at most.
    EXPECT_EQ(e.FrameWidth(), 3 * k.read);
  }
}

// Comparing the bytes written a second time covers each stored field without naming it. A scale,
// in contrast, writes itself as not published although its flag is set.
TEST_F(ElementBlock, RoundTripAndDecorationsNeverWritePublished) {
  TKeyElement e;
  Fill(e);
  const std::string bytes = Written([&](TStream& s, TWriter& w) { e.WriteToStream(s, w); });
  TKeyElement back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.ReadFromStream(s, r, 255); });
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.WriteToStream(s, w); }), bytes);

  TSkale scale;
  scale.Publish = true;
  // The call names the base class so that only the head is written. The scale's own fields would
  // follow otherwise, and counting from the end would miss the flag.
  const std::string head = Written([&](TStream& s, TWriter& w) { scale.TFP_Element::WriteToStream(s, w); });
  // Field 18 is the fourth-last value: publish, title, 0 head lines, 0 foot lines.
  ASSERT_GE(head.size(), 6u);
  // A truth value takes one byte and a small number two, so the flag stands 1 + 1 + 2 + 2 = 6
  // bytes before the end.
  EXPECT_EQ(static_cast<std::uint8_t>(head[head.size() - 6]), 0x08);
}

// The position belongs to the class and not to one element, so the test needs it to stand at its
// start. It moves right in steps of 32 to 160, then down a row, and the 26th call begins again at
// the first place.
TEST_F(ElementBlock, CascadeStepsThroughFiveByFivePositions) {
  std::vector<TPoint> at;
  for (int i = 0; i < 26; ++i) at.push_back(TFP_Element::NextCascadePosition());
  EXPECT_EQ(at[0], (TPoint{32, 32}));
  EXPECT_EQ(at[4], (TPoint{160, 32}));
  EXPECT_EQ(at[5], (TPoint{32, 64}));
  EXPECT_EQ(at[24], (TPoint{160, 160}));
  EXPECT_EQ(at[25], (TPoint{32, 32}));
}

TEST_F(ElementBlock, NamesAndWebTexts) {
  // The root panel's name is left out of web names, which turns MainModul.R.LED1 into
  // MainModul.LED1.
  panel::RootPanelName = "R";
  panel::WebClientNo = 3;
  TPanelElement e;
  e.Designation = "LED1";
  e.FrontplattenNR = 1;
  // The result tells whether the full name formed from the owner's name and the designation equals
  // the second argument.
  EXPECT_FALSE(e.AssignFullName("MainModul.R", "x"));
  EXPECT_TRUE(e.AssignFullName("MainModul.R", "MainModul.R.LED1"));
  EXPECT_EQ(e.GetWebName(), "MainModul.LED1");
  EXPECT_EQ(e.HtmlAreaRect(5, {1, 2, 30, 40}, "Taste"),
            "<area shape=\"rect\" coords=\"1,2,30,40\" HREF=\"/Details?ClientNo=3&FPLNo=1&Control=MainModul.LED1"
            "&Action=5\"alt=\"Taste\" title=\"Taste\">");
  // A "%" in a name stays text.
  e.Designation = "P%s%d";
  // The full name is formed anew here, since a changed designation alone does not alter it. The
  // result does not matter.
  e.AssignFullName("MainModul.R", "");
  EXPECT_EQ(e.WebImageLink("a.jpg", "%n", 1),
            "<A HREF=\"/Details?ClientNo=3&FPLNo=1&Control=MainModul.P%s%d&Action=1\"><IMG BORDER=\"0\" "
            "SRC=\"a.jpg\" Alt=\"%n\"></A> ");
  // The client number is global and would otherwise appear in the links of later tests.
  panel::WebClientNo = 0;
}

// A colon becomes a blank and slashes are dropped, while dots stay. Without a slash the dots
// cannot lead out of the folder: "../../etc/x" ends as "....etcx" behind "MainModul.".
TEST_F(ElementBlock, SnapshotNamesStayInsideTheWebFolder) {
  const struct {
    const char* designation;
    const char* file;
  } cases[] = {{"LED1", "MainModul.LED1"}, {"a:b", "MainModul.a b"}, {"../../etc/x", "MainModul.....etcx"}};
  panel::RootPanelName = "R";
  for (const auto& c : cases) {
    TPanelElement e;
    e.Designation = c.designation;
    e.AssignFullName("MainModul.R", "");
    EXPECT_EQ(e.SnapshotName(), c.file) << c.designation;
  }
  const TWebFolder web;
  TPanelElement e;
  e.Designation = "../x";
  e.AssignFullName("MainModul.R", "");
  // The action writes the snapshot to TempFiles in the web folder, so that folder has to be set up
  // before it.
  e.WebAction(1);
  QImage jpeg;
  EXPECT_TRUE(jpeg.load(QString::fromStdString((web.Path() / "TempFiles" / "MainModul...x.JPG").string())));
  EXPECT_EQ(jpeg.width(), e.Width);
}

// The longest leading part that forms a number counts, with a comma or a point: "-2.5e2x" gives
// -250, and "3e" gives 3 because its exponent has no digits. Without a number the result is 0.
TEST_F(ElementBlock, TextToFloatNeverThrows) {
  const struct {
    const char* text;
    Extended value;
  } cases[] = {{" 1,5", 1.5L}, {"-2.5e2x", -250.0L}, {"abc", 0.0L}, {"3e", 3.0L}, {"", 0.0L}};
  for (const auto& c : cases) EXPECT_EQ(TFP_Element::TextToFloat(c.text), c.value) << c.text;
}

TEST_F(ElementBlock, AdaptBackgroundPaintingTakesThePanelColour) {
  TPanelElement e;
  e.SetBounds(0, 0, 20, 10);
  e.AdaptBackground = true;
  e.HintergrundFarbe = 255;
  globals::FrontPanelColor = 0x00FF00;
  TBitmap b(20, 10);
  // Painting also changes the element: it takes over the panel's colour as its own background, so
  // the 255 set before is gone afterwards.
  e.PaintToBitmap(b);
  EXPECT_EQ(e.HintergrundFarbe, 0x00FF00u);
  EXPECT_EQ(b.Canvas().Pixels(10, 5), 0x00FF00u);
}

}  // namespace
