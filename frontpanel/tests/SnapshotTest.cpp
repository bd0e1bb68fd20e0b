// Snapshots of panel elements for web pages and JPEG files: the element with its
// child controls (knobs, edits, lists, buttons), pixel for pixel as its window shows it.
#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QWidget>

#include <fstream>
#include <functional>
#include <set>

#include "PanelFixture.h"
#include "core/Globals.h"
#include "frontpanel/FP_Counter.h"
#include "frontpanel/FP_Digits.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_TextInput.h"
#include "frontpanel/FP_Zeiger.h"
#include "platform/ClassRegistry.h"
#include "platform/GraphicsQt.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Two QImages compare unequal when their formats differ, even if they look alike. Bringing both
// sides to Format_RGB32 leaves only the pixels to compare and drops the alpha channel.
QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// grab() renders the widget with its child widgets and also works while the window is hidden,
// which the closed-window check below depends on.
QImage Shown(QWidget& widget) { return Rgb(widget.grab().toImage()); }

QImage Rgb(const TBitmap& bitmap) { return Rgb(BitmapImage(bitmap)); }

// The picture as the program's JPEG writer stores it, read back.
QImage ThroughJpeg(const QImage& image, const std::filesystem::path& file) {
  // The expected image takes the same lossy way as the written file. Comparing a decoded JPEG with
  // the untouched grab would fail on compression differences alone.
  TBitmap bitmap(image.width(), image.height());
  bitmap.Canvas().Release();
  // Converting to the bitmap's own format first keeps that format when its image is replaced.
  BitmapImage(bitmap) = image.convertToFormat(BitmapImage(bitmap).format());
  bitmap.SaveToJpegFile(file);
  return Rgb(QImage(QString::fromStdString(file.string())));
}

// Elements placed on a shown window, each with a visible state of its child controls.
class ElementSnapshot : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    host.resize(500, 400);
  }
  void TearDown() override {
    // The TSetliste case sets this global to the temporary folder. Clearing it keeps the path from
    // reaching the tests that run afterwards.
    globals::ProjectDir.clear();
    PanelTest::TearDown();
  }
  // Created by class name, as a project creates it, and placed on the host.
  std::unique_ptr<TObject> Place(const std::string& className) {
    // The caller owns the result, although the element also gets host as its parent. Both tests
    // destroy it while host still exists. An object that is no TFP_Element comes back unplaced, so
    // callers repeat the cast and check it.
    std::unique_ptr<TObject> object = ClassRegistry().CreateObject(className);
    if (auto* e = dynamic_cast<TFP_Element*>(object.get())) {
      e->SetParent(&host);
      e->SetBounds(20, 20, e->Width, e->Height);
      if (QWidget* w = panel::WidgetOf(e)) w->show();
    }
    return object;
  }
  // Looks at direct children only and skips those that are windows of their own. isVisible() also
  // needs shown ancestors, so host must be shown before the answer means anything.
  static bool HasShownChild(QWidget& widget) {
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible() && !child->isWindow()) return true;
    return false;
  }

  QWidget host;
  TTempDir dir;
};

struct TSnapshotCase {
  // Not unique: TSchalter has two rows, one per look, and the coverage test folds them together in
  // a set.
  const char* className;
  std::function<void(TFP_Element&, const std::filesystem::path& folder)> show;
};

// Each row brings its controls into a state that differs from the bare element. A row with an
// empty function relies on what its element shows right after creation.
const TSnapshotCase kCases[] = {
    {"TSlider", [](TFP_Element& e, auto&) { static_cast<TSlider&>(e).SetWert(70); }},
    {"TDSlider", [](TFP_Element& e, auto&) { static_cast<TSlider&>(e).SetWert(40); }},
    {"TFPJoystick", [](TFP_Element& e, auto&) { static_cast<TFPJoystick&>(e).SetValue({50, -50}); }},
    {"TFPRaendel", [](TFP_Element&, auto&) {}},
    {"THexInput", [](TFP_Element& e, auto&) { static_cast<THexInput&>(e).SetStand(11); }},
    {"TNumEingabe", [](TFP_Element& e, auto&) { static_cast<TNumEingabe&>(e).SetEditText(" 12.5"); }},
    {"TAuswahlliste",
     [](TFP_Element& e, auto&) {
       auto& list = static_cast<TAuswahlliste&>(e);
       list.SetItems({"Aus", "Hand", "Automatik"});
       list.Select(2);
     }},
    {"TSetliste",
     [](TFP_Element& e, const std::filesystem::path& folder) {
       // The files and ProjectDir come before FillList, so that the list has a second entry for
       // Select(1). The two extensions differ in case on purpose of the row: both files count as
       // entries.
       for (const char* name : {"Tag.EST", "Nacht.est"}) std::ofstream(folder / name) << "[Korvix]\n";
       globals::ProjectDir = folder;
       auto& list = static_cast<TSetliste&>(e);
       list.FillList();
       list.Select(1);
     }},
    {"TASCII_Display",
     [](TFP_Element& e, auto&) {
       for (char c : std::string("Druck 4,2 bar\rPumpe an")) static_cast<TASCII_Display&>(e).PutChar(static_cast<std::uint8_t>(c));
     }},
    {"TTastatur", [](TFP_Element& e, auto&) { static_cast<TTastatur&>(e).Memo->setPlainText("Kessel 2"); }},
    {"TFP_Str_Edit", [](TFP_Element& e, auto&) { static_cast<TFP_Str_Edit&>(e).SetEditText("Pumpe 3"); }},
    // The gradient button and the lamp look; the picture looks paint without controls.
    {"TSchalter",
     [](TFP_Element& e, auto&) {
       auto& button = static_cast<TSchalter&>(e);
       button.Look = 1;
       button.ShowLook();
       button.SetEingeschaltet(true);
     }},
    {"TSchalter",
     [](TFP_Element& e, auto&) {
       auto& lamp = static_cast<TSchalter&>(e);
       lamp.Look = 3;
       lamp.ShowLook();
       lamp.SetEingeschaltet(true);
     }},
    {"TPLampe", [](TFP_Element& e, auto&) { static_cast<TPLampe&>(e).SetEingeschaltet(true); }},
    {"TLEDDisplay", [](TFP_Element& e, auto&) { static_cast<TLEDDisplay&>(e).SetNDValue(3.5); }},
    {"T7Segment", [](TFP_Element& e, auto&) { static_cast<T7Segment&>(e).Painter().SetValue(7); }},
    {"TCounter", [](TFP_Element& e, auto&) { static_cast<TCounter&>(e).SetCount(1234); }},
    {"TTabelle", [](TFP_Element&, auto&) {}},
    {"TMeter", [](TFP_Element& e, auto&) { static_cast<TMeter&>(e).SetMWert(60); }},
};

// For each case the grab of the live widget is the reference. The element's bitmap and its JPEG
// file are compared with it, then the bitmap once more with the window hidden.
TEST_F(ElementSnapshot, ShowsTheChildControlsAsTheWindowDoes) {
  for (const TSnapshotCase& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TObject> object = Place(c.className);
    auto* element = dynamic_cast<TFP_Element*>(object.get());
    ASSERT_NE(element, nullptr);
    QWidget& widget = *panel::WidgetOf(element);
    c.show(*element, dir.Path());
    // Needed in every pass, because the pass before ended with host hidden. The events are
    // processed before the grab so that pending layout and paint work is done.
    host.show();
    QApplication::processEvents();
    const QImage shown = Shown(widget);

    // The element's own painting alone misses what its controls show.
    TBitmap bare;
    // The qualified call bypasses the override and runs the base class painting, which gives the
    // picture without the controls.
    element->TFP_Element::PaintToBitmap(bare);
    // Guards the comparisons that follow: if the bare picture already equalled the grab, a
    // snapshot that lost its controls would pass too.
    ASSERT_NE(Rgb(bare), shown) << "the fixture shows nothing of the controls";

    TBitmap snapshot;
    element->PaintToBitmap(snapshot);
    EXPECT_EQ(Rgb(snapshot), shown);
    const std::filesystem::path jpeg = dir.Path() / (std::string(c.className) + ".JPG");
    WriteElementJpeg(jpeg, *element);
    // Both sides were compressed once and decoded once, so they can be compared exactly.
    EXPECT_EQ(Rgb(QImage(QString::fromStdString(jpeg.string()))), ThroughJpeg(shown, dir.Path() / "shown.JPG"));

    // Published while the window is closed: the controls are in the picture still.
    host.hide();
    TBitmap closed;
    element->PaintToBitmap(closed);
    // The reference is grabbed again here instead of reusing the earlier one, so both pictures
    // show the hidden state.
    EXPECT_EQ(Rgb(closed), Shown(widget));
    EXPECT_NE(Rgb(closed), Rgb(bare));
    object.reset();
  }
}

// A class whose element shows child controls is one of the cases above.
TEST_F(ElementSnapshot, EveryClassWithChildControlsIsCovered) {
  std::set<std::string> covered;
  for (const TSnapshotCase& c : kCases) covered.insert(c.className);
  // Without a shown host, HasShownChild would find nothing and the test would pass for every
  // class.
  host.show();
  std::vector<std::string> missing;
  for (const std::string& name : ClassRegistry().RegistrationOrder()) {
    std::unique_ptr<TObject> object = Place(name);
    auto* element = dynamic_cast<TFP_Element*>(object.get());
    QWidget* widget = element ? panel::WidgetOf(element) : nullptr;
    // Classes without a widget and elements that implement IPanelDesign need no row in the table.
    if (!widget || dynamic_cast<IPanelDesign*>(element)) continue;
    QApplication::processEvents();
    if (HasShownChild(*widget) && !covered.count(name)) missing.push_back(name);
  }
  // Comparing with an empty list, not just testing for emptiness, makes a failure print the names
  // of the uncovered classes.
  EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
