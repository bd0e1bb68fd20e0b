// Design surfaces: stacking order, duplication, the design block, web actions,
// transparency and the picture of a design with selected elements.
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Decorations.h"
#include "platform/GraphicsQt.h"
#include "testsupport/frontpanel/StateElement.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Records what the web sends it; throws on "boom".
class TWebProbe : public TPanelElement {
 public:
  std::vector<std::string> Values;
  std::vector<int> Actions;
  void WebValue(const std::string& text) override {
    if (text == "boom") throw std::runtime_error("bad value");
    Values.push_back(text);
  }
  void WebAction(int code) override { Actions.push_back(code); }
};

class DesignSurface : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ClassRegistry().RegisterClass<TWebProbe>("TTestWebProbe");
  }
  std::vector<TFP_Element*> Order(const TDesign& d) {
    std::vector<TFP_Element*> out;
    for (const auto& c : d.ElementList()) out.push_back(c->Element);
    return out;
  }
};

TEST_F(DesignSurface, SendSelectionToBackKeepsTheRelativeOrder) {
  TDesign d;
  d.SetSize(400, 300);
  TFP_Element* e1 = d.AddElement("TRahmen");
  TFP_Element* e2 = d.AddElement("TRahmen");
  TFP_Element* e3 = d.AddElement("TRahmen");
  d.SelectElement(0);
  d.SelectElement(2);
  EXPECT_FALSE(d.Selection()[0]->Sizeable());
  d.SendSelectionToBack();
  EXPECT_EQ(Order(d), (std::vector<TFP_Element*>{e1, e3, e2}));
  EXPECT_EQ(e3->Id, 2);
  d.BringSelectionToFront();
  EXPECT_EQ(Order(d), (std::vector<TFP_Element*>{e2, e1, e3}));
  // The frames stack as the list does.
  const QObjectList& children = d.children();
  EXPECT_LT(children.indexOf(panel::WidgetOf(e2)), children.indexOf(d.Selection()[0]));
}

TEST_F(DesignSurface, DuplicateLiesFourPixelsOffWithTheSameRecord) {
  TDesign d;
  d.SetSize(400, 300);
  auto* s = static_cast<TSkale*>(d.AddElement("TSkale"));
  s->SetBounds(40, 50, 150, 25);
  s->SetSKTeile(7);
  s->Hint = "Skala";
  d.SelectElement(0);
  d.DuplicateSelection();
  ASSERT_EQ(d.ElementCount(), 2);
  auto* copy = static_cast<TSkale*>(d.Element(1));
  EXPECT_TRUE(d.Selection().empty());
  EXPECT_EQ(copy->BoundsRect(), (TRect{44, 54, 194, 79}));
  EXPECT_EQ(copy->Id, 2);
  copy->Id = s->Id;
  auto record = [](TFP_Element* e) { return Written([&](TStream& st, TWriter& w) { e->WriteToStream(st, w); }); };
  EXPECT_EQ(record(copy), record(s));
}

TEST_F(DesignSurface, ElementAtFindsTheTopmostAndFramesCountSixPixels) {
  TDesign d;
  d.SetSize(400, 300);
  d.AddElement("TRahmen")->SetBounds(10, 10, 100, 50);
  d.AddElement("TRahmen")->SetBounds(60, 30, 100, 50);
  EXPECT_EQ(d.ElementAt({70, 40}), 1);
  EXPECT_EQ(d.ElementAt({20, 20}), 0);
  EXPECT_EQ(d.ElementAt({5, 5}), -1);
  d.SelectElement(0);
  EXPECT_EQ(d.ElementAt({5, 5}), 0);
}

// The block of a design with one scale: version 39 ends after the decorations,
// 42 after the frame fields, 43 has the web fields.
std::string DesignBlock(int version) {
  TBytes b;
  b.Int(1).Str("TSkale").Int(40).Int(50);
  b.Int(1).Bool(false);
  if (version >= 3) b.Int(-10000).I16(200).I16(30).Str("").Bool(false);
  if (version >= 40) b.Int(0).Int(1).Int(0).Int(0).Int(14215660).Int(14215660).Bool(true).Bool(false);
  if (version >= 43) b.Int(1).Bool(false).Bool(true).Int(0).Int(0);
  b.I16(20).I16(1).I16(5).Raw({2}).I16(200).I16(30);
  if (version >= 40) b.Int(255);
  if (version >= 40) b.Int(2).Int(1).Int(1).Int(2).Int(255).Int(65280).Bool(false).Bool(false);
  if (version >= 43) b.Int(4).Bool(false).Bool(false).Int(1).Str("<i>").Int(0);
  return b.s;
}

TEST_F(DesignSurface, PanelDesignBlockGatesAndBytes) {
  for (int version : {39, 42, 43}) {
    SCOPED_TRACE(version);
    TDesign d;
    d.Id = 6;
    ReadBytes(DesignBlock(version) + "x", [&](TStream& s, TReader& r) {
      d.ReadFromStream(s, r, static_cast<std::uint8_t>(version));
      EXPECT_EQ(r.Position(), static_cast<std::int64_t>(DesignBlock(version).size()));
    });
    ASSERT_EQ(d.ElementCount(), 1);
    auto* scale = dynamic_cast<TSkale*>(d.Element(0));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->BoundsRect(), (TRect{40, 50, 240, 80}));
    EXPECT_EQ(scale->TickColor, version >= 40 ? 255u : 0u);
    EXPECT_EQ(d.BorderWidth, version >= 40 ? 2 : 0);
    EXPECT_EQ(d.HintergrundFarbe, version >= 40 ? 255u : 14215660u);
    EXPECT_EQ(d.SortIndex, version >= 43 ? 4 : (version >= 40 ? 6 : 0));
    EXPECT_EQ(d.HtmlHead.Count(), version >= 43 ? 1 : 0);
  }
  TDesign d;
  ReadBytes(DesignBlock(43), [&](TStream& s, TReader& r) { d.ReadFromStream(s, r, 43); });
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { d.WriteToStream(s, w); }), DesignBlock(43));
}

TEST_F(DesignSurface, UnknownClassStopsTheReadAndKeepsEarlierElements) {
  TBytes b;
  b.Int(2).Str("TRahmen").Int(1).Int(2).Int(1).Bool(false);
  b.I16(30).I16(20).Raw({0, 0});
  b.Str("TFoo");
  TDesign d;
  try {
    ReadBytes(b.s, [&](TStream& s, TReader& r) { d.ReadFromStream(s, r, 2); });
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Klasse TFoo nicht gefunden");
  }
  EXPECT_EQ(d.ElementCount(), 1);
}

TEST_F(DesignSurface, NestedDesignsCarryTheirElementsAndNames) {
  panel::RootPanelName = "R";
  TDesign root;
  root.Designation = "R";
  auto* nested = static_cast<TDesign*>(root.AddElement("TDesign"));
  nested->Designation = "N";
  TFP_Element* inner = nested->AddElement("TTestWebProbe");
  inner->Designation = "LED1";
  root.SetFrontplattenNR(2);
  EXPECT_EQ(inner->FrontplattenNR, 2);
  root.AssignFullName("MainModul", "");
  EXPECT_EQ(inner->FullName, "MainModul.R.N.LED1");
  EXPECT_EQ(inner->GetWebName(), "MainModul.N.LED1");
  EXPECT_FALSE(DesignHasOnlyDesigns(root));
  nested->DeleteElement(inner);
  EXPECT_TRUE(DesignHasOnlyDesigns(root));
}

TEST_F(DesignSurface, ApplyWebActionReachesPublishedElementsOnly) {
  panel::RootPanelName = "R";
  TDesign root;
  root.Designation = "R";
  auto* n1 = static_cast<TWebProbe*>(root.AddElement("TTestWebProbe"));
  n1->Designation = "N1";
  auto* hidden = static_cast<TWebProbe*>(root.AddElement("TTestWebProbe"));
  hidden->Designation = "N2";
  hidden->Publish = false;
  auto* nested = static_cast<TDesign*>(root.AddElement("TDesign"));
  nested->Designation = "M";
  auto* deep = static_cast<TWebProbe*>(nested->AddElement("TTestWebProbe"));
  deep->Designation = "N3";
  auto* after = static_cast<TWebProbe*>(root.AddElement("TTestWebProbe"));
  after->Designation = "N4";
  root.AssignFullName("MainModul", "");

  const struct {
    const char* query;
    int code;
    std::vector<std::string> n1, n2, n3, n4;
    std::vector<int> n1Actions;
  } cases[] = {
      {"Client1.FPL0.MainModul.N1=12&x", 12, {"12"}, {}, {}, {}, {}},
      {"Client1.FPL0.MainModul.N2=5", 12, {}, {}, {}, {}, {}},
      {"Client1.FPL0.MainModul.M.N3=7", 12, {}, {}, {"7"}, {}, {}},
      {"MainModul.N1", 12, {"MainModul.N1"}, {}, {}, {}, {}},
      {"ClientNo=1&FPLNo=0&Control=MainModul.N1&Action=3", 3, {}, {}, {}, {}, {3}},
      // The thrower is skipped; the next field still applies.
      {"Client1.FPL0.MainModul.N1=boom&Client1.FPL0.MainModul.N4=9", 12, {}, {}, {}, {"9"}, {}},
      // Each field is decoded after the split: encoded "+", "&" and "=" reach the element.
      {"Client1.FPL0.MainModul.N1=a+b%2B&Client1.FPL0.MainModul.N4=A%26B%3D", 12, {"a b+"}, {}, {}, {"A&B="}, {}},
      {"Client1.FPL0.MainModul.N1=%C3%BC%zz%4", 12, {"ü%zz%4"}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    for (TWebProbe* p : {n1, hidden, deep, after}) p->Values.clear(), p->Actions.clear();
    root.ApplyWebAction(c.query, c.code);
    EXPECT_EQ(n1->Values, c.n1);
    EXPECT_EQ(hidden->Values, c.n2);
    EXPECT_EQ(deep->Values, c.n3);
    EXPECT_EQ(after->Values, c.n4);
    EXPECT_EQ(n1->Actions, c.n1Actions);
  }
}

// A transparent element shows what lies under it in place of its background and
// border, and its own content over that: a label is text on the panel, a scale
// its ticks, a frame its bevel, an area its shape, a picture the picture. On the
// panel of hidden tabs it paints as an opaque one.
TEST_F(DesignSurface, TransparentElementShowsWhatLiesUnderIt) {
  constexpr TColor kPanel = 0x00FF00, kOwnBackground = 0xFF0000, kUnder = 0x0000FF;
  TDesign d;
  d.SetSize(320, 240);
  d.HintergrundFarbe = d.Color = kPanel;
  d.AdaptBackground = d.AdaptColor = false;
  auto* under = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
  under->SetBounds(0, 0, 60, 60);
  under->BrushColor = kUnder;
  under->PenWidth = 0;
  under->HintergrundFarbe = kUnder;
  under->AdaptBackground = false;
  const struct {
    const char* Class;
    TRect Bounds;
  } cases[] = {
      {"TRahmen", {40, 20, 120, 60}},     // over the area and the design
      {"TBeschriftung", {140, 20, 240, 50}},
      {"TSkale", {20, 80, 220, 110}},
      {"TFlaeche", {20, 130, 120, 180}},
      {"TLogo", {160, 130, 202, 172}},
  };
  std::vector<TFP_Element*> glass;
  for (const auto& c : cases) {
    TFP_Element* e = d.AddElement(c.Class);
    e->SetBounds(c.Bounds.Left, c.Bounds.Top, c.Bounds.Right - c.Bounds.Left, c.Bounds.Bottom - c.Bounds.Top);
    e->HintergrundFarbe = kOwnBackground;
    e->AdaptBackground = false;
    e->SetBisteTransparent(true);
    glass.push_back(e);
  }
  auto* label = static_cast<TBeschriftung*>(glass[1]);
  label->SetText("Drehzahl");
  label->Font.Height = -16;
  d.RefreshTransparentElements();

  const QImage frame = panel::WidgetOf(glass[0])->grab().toImage();
  EXPECT_EQ(FromQColor(frame.pixelColor(5, 20)), kUnder);  // the area under it
  EXPECT_EQ(FromQColor(frame.pixelColor(50, 20)), kPanel);  // the design
  for (std::size_t i = 0; i < glass.size(); ++i) {
    SCOPED_TRACE(cases[i].Class);
    QWidget* w = panel::WidgetOf(glass[i]);
    const QImage seeThrough = w->grab().toImage();
    w->setParent(panel::HiddenPanel());
    const QImage opaque = w->grab().toImage();
    w->setParent(&d);
    ASSERT_EQ(seeThrough.size(), opaque.size());
    // Content: what differs from the background, in each picture.
    int content = 0, stray = 0;
    for (int y = 0; y < opaque.height(); ++y)
      for (int x = 0; x < opaque.width(); ++x) {
        const TColor shown = FromQColor(seeThrough.pixelColor(x, y));
        const bool own = FromQColor(opaque.pixelColor(x, y)) != kOwnBackground;
        EXPECT_NE(shown, kOwnBackground) << x << "," << y;
        if (shown != kPanel && shown != kUnder) (own ? content : stray) += 1;
      }
    EXPECT_GT(content, 20) << "the element's own content over what lies under it";
    EXPECT_EQ(stray, 0) << "nothing but its content";
  }
  // On the panel of hidden tabs it paints as an opaque one.
  panel::WidgetOf(glass[0])->setParent(panel::HiddenPanel());
  const QImage opaque = panel::WidgetOf(glass[0])->grab().toImage();
  EXPECT_EQ(FromQColor(opaque.pixelColor(50, 20)), kOwnBackground);
  panel::WidgetOf(glass[0])->setParent(&d);
}

// Counts the paints each element's window receives.
class TPaintCounter : public QObject {
 public:
  std::map<const QObject*, int> Paints;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints[watched];
    return false;
  }
};

// Grabbing what lies under a transparent element paints only what can lie under
// it, and each element's picture is what the design shows with that element and
// all above it taken away. Side by side nothing but the design's face is painted;
// where many lie stacked on one place (as new elements land on a few places) the
// paints stay within a few per element instead of one per element below. A
// selected element leaves its frame out too; an element on a panel not shown
// takes what lies under it there; an element that paints all its area
// (Qt then paints nothing under it) still lets the ones below it see what is there.
TEST_F(DesignSurface, TransparencyRefreshPaintsOnlyWhatLiesUnder) {
  const struct {
    const char* Name;
    int Places, PerPlace;
    bool EveryOtherOpaque, TwoBackgrounds;
    int OtherPanelEvery = 0, SelectedEvery = 0;
    bool OpaquePainting = false;
  } cases[] = {
      {"side by side", 60, 1, false, false},
      {"side by side, some opaque", 60, 1, true, false},
      {"stacked, glass over opaque", 3, 16, true, false},
      {"stacked, all glass", 3, 16, false, false},
      {"stacked, two background colours", 3, 16, false, true},
      {"stacked, some on a panel not shown", 3, 16, true, false, 3},
      {"stacked, some selected", 3, 16, true, false, 0, 5},
      {"stacked, glass over ones painting all their area", 3, 16, true, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDesign d;
    d.SetSize(1000, 800);
    TPaintCounter counter;
    std::vector<TFP_Element*> elements;
    for (int layer = 0; layer < c.PerPlace; ++layer)
      for (int place = 0; place < c.Places; ++place) {
        auto* e = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
        // Larger and smaller ones alternate on a place.
        const int side = layer % 2 ? 40 : 60;
        e->SetBounds((place % 10) * 90 + 10, (place / 10) * 90 + 10, side, side);
        e->Shape = layer % 3 == 0 ? stEllipse : stRoundRect;
        e->BrushColor = static_cast<TColor>(0x203040 * (layer + 1) & 0xFFFFFF);
        e->PenWidth = layer % 4;
        e->SetBisteTransparent(!(c.EveryOtherOpaque && (layer + place) % 2 == 0));
        if (c.TwoBackgrounds && layer % 2) e->HintergrundFarbe = 0x00FFFF;
        const int n = static_cast<int>(elements.size());
        if (c.OtherPanelEvery && n % c.OtherPanelEvery == 1) e->FrontplattenNR = 1;
        if (c.OpaquePainting && !e->GetBisteTransparent()) panel::WidgetOf(e)->setAttribute(Qt::WA_OpaquePaintEvent);
        panel::WidgetOf(e)->installEventFilter(&counter);
        elements.push_back(e);
      }
    for (std::size_t i = 0; c.SelectedEvery && i < elements.size(); i += static_cast<std::size_t>(c.SelectedEvery))
      d.SelectElement(static_cast<int>(i));
    d.SetAktiveFrontplatte(0);
    d.RefreshTransparentElements();
    int painted = 0;
    for (const auto& [w, n] : counter.Paints) painted += n;
    if (c.PerPlace == 1)
      EXPECT_EQ(painted, 0);
    else
      EXPECT_LE(painted, 2 * static_cast<int>(elements.size()));
    for (TFP_Element* e : elements) panel::WidgetOf(e)->removeEventFilter(&counter);

    // The window among its host's children: a selected element's frame.
    const auto windowOf = [&](std::size_t k) {
      QWidget* w = panel::WidgetOf(elements[k]);
      return dynamic_cast<TSizer*>(w->parentWidget()) ? w->parentWidget() : w;
    };
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i]->GetBisteTransparent()) continue;
      std::vector<bool> wasHidden;
      for (std::size_t k = i; k < elements.size(); ++k) wasHidden.push_back(windowOf(k)->isHidden());
      for (std::size_t k = i; k < elements.size(); ++k) windowOf(k)->hide();
      QWidget* w = panel::WidgetOf(elements[i]);
      QWidget* host = windowOf(i)->parentWidget();
      QImage under(w->size(), QImage::Format_RGB32);
      under.fill(ToQColor(elements[i]->HintergrundFarbe));
      host->render(&under, QPoint(), QRegion(QRect(w->mapTo(host, QPoint()), w->size())));
      for (std::size_t k = i; k < elements.size(); ++k) windowOf(k)->setVisible(!wasHidden[k - i]);
      const QImage grabbed = BitmapImage(elements[i]->TransparencyBitmap).convertToFormat(QImage::Format_RGB32);
      if (grabbed != under) differing.push_back(i);
    }
    EXPECT_EQ(differing, std::vector<std::size_t>{}) << "elements whose picture is not what lies under them";
  }
}

// A design within (a macro's panel area) refreshes its own transparent elements,
// and a transparent element above it on the outer design sees them refreshed; a
// transparent design within shows what lies under it on the outer one.
TEST_F(DesignSurface, TransparencyRefreshReachesIntoDesignsWithin) {
  for (const bool innerGlass : {false, true}) {
    SCOPED_TRACE(innerGlass ? "transparent design within" : "design within with its own face");
    TDesign d;
    d.SetSize(400, 300);
    auto* area = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
    area->SetBounds(10, 10, 200, 150);
    area->BrushColor = 0x0000FF;
    auto* nested = static_cast<TDesign*>(d.AddElement("TDesign"));
    nested->SetBounds(40, 40, 200, 150);
    nested->HintergrundFarbe = nested->Color = 0x00FFFF;
    nested->AdaptBackground = nested->AdaptColor = false;
    nested->SetBisteTransparent(innerGlass);
    auto* innerUnder = static_cast<TFlaeche*>(nested->AddElement("TFlaeche"));
    innerUnder->SetBounds(10, 10, 60, 60);
    innerUnder->BrushColor = 0x00FF00;
    auto* inner = static_cast<TFlaeche*>(nested->AddElement("TFlaeche"));
    inner->SetBounds(30, 30, 80, 40);
    inner->Shape = stEllipse;
    inner->SetBisteTransparent(true);
    // Over the design within, or (when that one is transparent) beside it.
    auto* outer = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
    outer->SetBounds(innerGlass ? 260 : 60, innerGlass ? 200 : 60, 100, 60);
    outer->Shape = stRoundRect;
    outer->SetBisteTransparent(true);
    d.RefreshTransparentElements();
    // What lies under the element within changes: its picture before is stale.
    innerUnder->SetBounds(50, 20, 60, 60);
    d.RefreshTransparentElements();

    // What `host` shows under `e` with `e` and what lies above it taken away.
    const auto under = [](QWidget& host, TFP_Element* e, const std::vector<QWidget*>& away) {
      for (QWidget* w : away) w->hide();
      QWidget* w = panel::WidgetOf(e);
      QImage image(w->size(), QImage::Format_RGB32);
      image.fill(ToQColor(e->HintergrundFarbe));
      host.render(&image, QPoint(), QRegion(w->geometry()));
      for (QWidget* a : away) a->show();
      return image;
    };
    const auto picture = [](TFP_Element* e) {
      return BitmapImage(e->TransparencyBitmap).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(picture(inner) == under(*nested, inner, {panel::WidgetOf(inner)})) << "within";
    EXPECT_TRUE(picture(outer) == under(d, outer, {panel::WidgetOf(outer)})) << "above the design within";
    if (innerGlass) {
      EXPECT_TRUE(picture(nested) == under(d, nested, {nested, panel::WidgetOf(outer)})) << "the design within";
    }
  }
}

// Opening a project asks for refreshes as it reads, shows and hashes the panel:
// while they are held, each design is refreshed once as the last hold ends, as
// it stands then; a design gone meanwhile is passed over.
TEST_F(DesignSurface, HeldTransparencyRefreshesRunOnceAsTheLastHoldEnds) {
  TDesign d;
  d.SetSize(200, 120);
  auto* under = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
  under->SetBounds(10, 10, 80, 80);
  under->BrushColor = 0x0000FF;
  auto* glass = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
  glass->SetBounds(20, 20, 40, 40);
  glass->SetBisteTransparent(true);
  TPaintCounter counter;
  QWidget* underWindow = panel::WidgetOf(under);
  underWindow->installEventFilter(&counter);

  TDesign::HoldTransparencyRefreshes();
  TDesign::HoldTransparencyRefreshes();
  for (int i = 0; i < 5; ++i) d.RefreshTransparentElements();
  {
    TDesign gone;
    gone.SetBisteTransparent(true);
    gone.RefreshTransparentElements();
  }
  glass->SetBounds(50, 30, 40, 40);
  TDesign::ResumeTransparencyRefreshes();
  EXPECT_EQ(counter.Paints[underWindow], 0) << "refreshed while still held";
  TDesign::ResumeTransparencyRefreshes();
  EXPECT_EQ(counter.Paints[underWindow], 1);

  QWidget* w = panel::WidgetOf(glass);
  w->hide();
  QImage expected(w->size(), QImage::Format_RGB32);
  expected.fill(ToQColor(glass->HintergrundFarbe));
  d.render(&expected, QPoint(), QRegion(w->geometry()));
  w->show();
  EXPECT_TRUE(BitmapImage(glass->TransparencyBitmap).convertToFormat(QImage::Format_RGB32) == expected)
      << "what lies under it where it stands as the hold ends";
  counter.Paints.clear();
  d.RefreshTransparentElements();
  EXPECT_EQ(counter.Paints[underWindow], 1) << "no longer held";
  underWindow->removeEventFilter(&counter);
}

TEST_F(DesignSurface, ScreenshotOfSelectedElementsWithFrames) {
  panel::GridVisible = true;
  TDesign d;
  d.SetSize(420, 260);
  auto* scale = d.AddElement("TSkale");
  scale->SetBounds(20, 20, 200, 30);
  auto* label = static_cast<TBeschriftung*>(d.AddElement("TBeschriftung"));
  label->SetBounds(20, 70, 120, 24);
  label->SetText("Drehzahl");
  auto* area = static_cast<TFlaeche*>(d.AddElement("TFlaeche"));
  area->SetBounds(250, 30, 120, 80);
  area->Shape = stEllipse;
  area->BrushColor = 0x00C0FF;
  auto* frame = static_cast<TRahmen*>(d.AddElement("TRahmen"));
  frame->SetBounds(20, 130, 180, 90);
  auto* logo = d.AddElement("TLogo");
  logo->SetBounds(260, 150, 40, 40);
  d.SelectElement(1);
  d.SelectElement(2);
  const QImage shot = d.grab().toImage();
  const QString dir = QStringLiteral(KORVIX_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  ASSERT_TRUE(shot.save(dir + "/frontpanel-design-selection.png"));
  // A grey handle at the top-left of the label's frame (two are selected: none sizeable).
  EXPECT_EQ(FromQColor(shot.pixelColor(20 - 6 + 2, 70 - 6 + 2)), 8421504u);
  panel::GridVisible = false;
}

}  // namespace

namespace {

// The state keys of elements travel under their full names, nested designs
// included; the component names its element class, which the design creates.
TEST_F(DesignSurface, StateSectionsFollowTheNestingOfDesigns) {
  RegisterStateTestClasses();
  TStateTestBT component;
  component.Init();
  TDesign root;
  root.Designation = "FP";
  auto* top = dynamic_cast<TStateTestElement*>(root.AddElement(component.PanelElementClass));
  ASSERT_NE(top, nullptr);
  top->Designation = "S1";
  auto* nested = dynamic_cast<TDesign*>(root.AddElement("TDesign"));
  nested->Designation = "M1";
  auto* inner = dynamic_cast<TStateTestElement*>(nested->AddElement("TStateTestElement"));
  inner->Designation = "S2";
  top->On = true;
  inner->Value = 7;
  TTempDir dir;
  {
    TIniFile ini(dir / "state.ini");
    root.SaveState(ini, "MainModul");
    ini.UpdateFile();
  }
  TIniFile ini(dir / "state.ini");
  EXPECT_TRUE(ini.ReadBool("MainModul.FP.S1", "Status", false));
  EXPECT_EQ(ini.ReadInteger("MainModul.FP.M1.S2", "Value", 0), 7);
  root.ResetToDefault();
  EXPECT_FALSE(top->On);
  EXPECT_TRUE(root.LoadState(ini, "MainModul", true));
  EXPECT_EQ(inner->Value, 0);
  EXPECT_TRUE(root.LoadState(ini, "MainModul", false));
  EXPECT_TRUE(top->On);
  EXPECT_EQ(inner->Value, 7);
  ini.EraseSection("MainModul.FP.M1.S2");
  EXPECT_FALSE(root.LoadState(ini, "MainModul", true));
}

}  // namespace

namespace {

// A design's block names a design, whose block names the next: the program never
// writes that, and each level would cost a widget under all the levels before it.
TEST_F(DesignSurface, DesignsNestedInDesignBlocksEndTheReadPastThirtyTwoLevels) {
  for (const auto& [depth, error] :
       {std::pair{31, "unexpected end of stream"}, std::pair{33, "panel designs nested deeper than 32"},
        std::pair{100000, "panel designs nested deeper than 32"}}) {
    SCOPED_TRACE(depth);
    TBytes b;
    for (int i = 0; i < depth; ++i) b.Int(1).Str("TDesign").Int(0).Int(0);
    b.Int(0);
    TDesign d;
    try {
      ReadBytes(b.s, [&](TStream& s, TReader& r) { d.ReadFromStream(s, r, 44); });
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_TRUE(std::string_view(e.what()).ends_with(error)) << e.what();
    }
    EXPECT_EQ(d.ElementCount(), 1);
  }
}

}  // namespace

namespace {

// An element's place in a damaged block lies a million pixels off at most, so its
// right and bottom edges still fit; a place the program wrote reads as it stood.
TEST_F(DesignSurface, ElementPlacesFarOffAreClampedWhenRead) {
  TDesign source;
  TFP_Element* frame = source.AddElement("TRahmen");
  frame->SetBounds(5, 6, 40, 30);
  const std::string element = Written([&](TStream& s, TWriter& w) { source.WriteElement(frame, s, w); });
  ASSERT_EQ(element.substr(0, 4), std::string("\x02\x05\x02\x06", 4)) << "left, then top";
  const std::string tail = element.substr(4);
  for (const auto& [stored, read] :
       {std::pair{-300, -300}, std::pair{INT32_MAX, 1'000'000}, std::pair{INT32_MIN, -1'000'000}}) {
    SCOPED_TRACE(stored);
    TBytes b;
    b.Int(1).Str("TRahmen").Int(stored).Int(stored).Raw(tail);
    TDesign d;
    try {
      ReadBytes(b.s, [&](TStream& s, TReader& r) { d.ReadFromStream(s, r, 44); });
    } catch (const EReadError&) {
      // The block ends after the element: its own fields are not what this is about.
    }
    ASSERT_EQ(d.ElementCount(), 1);
    EXPECT_EQ(d.Element(0)->Left, read);
    EXPECT_EQ(d.Element(0)->Top, read);
  }
}

}  // namespace
