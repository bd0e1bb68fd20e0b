// Pictures of the sliders, knobs and pointer instruments for a look at them:
// sliders with each scale, the ten knobs, the eight meter layouts in the three
// colour schemes and the meter's dialog with its layout list.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QWidget>

#include <algorithm>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_Zeiger.h"
#include "testsupport/core/DialogFixtures.h"

namespace {

// These tests pass as soon as each picture is written. Nothing compares the pixels, so a wrong
// drawing shows only when someone looks at the files.
class AdjustorScreenshots : public PanelDialogTest {
 protected:
  void SetUp() override {
    PanelDialogTest::SetUp();
    // Saving a picture does not create its folder, so the folder has to exist before the first
    // call of Save. An existing folder is fine.
    QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  }
  static bool Save(QWidget& w, const char* name) {
    w.show();
    return w.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/%1.png").arg(QLatin1String(name)));
  }
};

TEST_F(AdjustorScreenshots, SlidersWithEachScale) {
  QWidget panel;
  panel.resize(560, 360);
  // The upright sliders stand side by side at x = 10, 60, 110 and 160. The flat ones form a grid
  // of two by two: scale 3 lands at x 390, y 60.
  for (int scale = 0; scale < 4; ++scale) {
    auto* v = new TSlider;
    // The parent owns the slider from here on and deletes it when the panel goes out of scope.
    v->setParent(&panel);
    v->SkalenCharakteristik = static_cast<std::uint8_t>(scale);
    v->SetBounds(10 + scale * 50, 10, 32, 160);
    v->SetWert(64 * scale);
    auto* h = new TSlider;
    h->setParent(&panel);
    h->SetSenkrecht(false);
    h->SkalenCharakteristik = static_cast<std::uint8_t>(scale);
    h->SetBounds(220 + (scale % 2) * 170, 10 + (scale / 2) * 50, 160, 32);
    h->SetWert(200 - 50 * scale);
  }
  EXPECT_TRUE(Save(panel, "sliders"));
}

TEST_F(AdjustorScreenshots, TheTenKnobs) {
  QWidget panel;
  panel.resize(5 * 90, 2 * 90);
  for (int i = 0; i < 10; ++i) {
    auto* k = new TPoti;
    k->setParent(&panel);
    k->SetKnopfIndex(i);
    // Runs through 1, 2, 3, so scale 0 does not appear on this picture.
    k->SkalenCharakteristik = static_cast<std::uint8_t>(1 + i % 3);
    k->SetBounds(5 + (i % 5) * 90, 5 + (i / 5) * 90, 80, 80);
    k->SetStep(20 * i);
  }
  EXPECT_TRUE(Save(panel, "knobs"));
}

TEST_F(AdjustorScreenshots, MeterLayoutsInTheThreeSchemes) {
  QWidget panel;
  panel.resize(8 * 130, 3 * 110);
  for (int style = 0; style < 3; ++style)
    for (int layout = 0; layout < 8; ++layout) {
      auto* m = new TMeter;
      m->setParent(&panel);
      m->SetLayout(layout);
      m->SetFarbStil(static_cast<TFarbStil>(style));
      m->SetMTraegheit(0);
      // Only layout 0 is 72 high; the other seven are 100.
      m->SetBounds(5 + layout * 130, 5 + style * 110, 120, layout >= 4 ? 100 : layout == 0 ? 72 : 100);
      m->SetCaption("Volt");
      m->SetMWert(30 + 5 * layout);
    }
  EXPECT_TRUE(Save(panel, "meters"));
}

TEST_F(AdjustorScreenshots, TheMeterDialogWithItsLayoutList) {
  TModalScript modal;
  TMeter m;
  // The handler has to be queued before EditProperties, which opens the dialog it works on.
  modal.Then([&](QDialog& d) {
    d.show();
    EXPECT_TRUE(d.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/meter-dialog.png")));
    // The layout list opened: the eight pictures.
    const auto captions = DialogRowCaptions();
    const auto typ = std::find(captions.begin(), captions.end(), Translate("Typ"));
    // Without a row of this caption the second picture is left out and the test still passes.
    if (typ != captions.end()) {
      QComboBox* combo = DialogRow<TComboPropEditor>(static_cast<int>(typ - captions.begin()))->Combo;
      combo->showPopup();
      // The opened list is a window of its own, so a grab of the dialog would not contain it.
      EXPECT_TRUE(combo->view()->window()->grab().save(
          QStringLiteral(KORVIX_BUILD_DIR "/screenshots/meter-layout-list.png")));
      combo->hidePopup();
    }
    return mrCancel;
  });
  m.EditProperties();
}

}  // namespace
