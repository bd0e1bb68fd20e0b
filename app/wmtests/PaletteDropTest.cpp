// Components placed from the library palette with the real mouse (xdotool on the
// test's X server), every way a person does it: the entry clicked and the sheet
// clicked after a slow or a straight move, or the entry pressed, dragged onto the
// sheet and released there. Each component lands where the placing click or the
// release was, and the one after it is placed as well.
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/Bibo.h"
#include "app/SheetView.h"
#include "testsupport/platform/WaitCap.h"
#include "WindowManager.h"

namespace {



// Counts the releases the program's windows get from the server.
class TReleases : public QObject {
 public:
  TReleases() { qApp->installEventFilter(this); }
  ~TReleases() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType() && event->type() == QEvent::MouseButtonRelease) ++Count;
    return false;
  }
  int Count = 0;
};

// What the user does between the palette entry and the target on the sheet, and
// the releases the program gets from it.
struct TWay {
  const char* Name;
  QStringList (*Commands)(const QStringList& entry, const QStringList& target, const QStringList& halfway);
  int Releases;
};

const TWay kWays[] = {
    {"entry clicked, moved over in steps, sheet clicked",
     [](const QStringList& entry, const QStringList& target, const QStringList& halfway) {
       return QStringList(entry) << "click" << "1" << "sleep" << "0.1" << halfway << "sleep" << "0.1" << target
                                 << "sleep" << "0.1" << "click" << "1";
     },
     2},
    {"entry clicked, moved straight to the target and clicked at once",
     [](const QStringList& entry, const QStringList& target, const QStringList&) {
       return QStringList(entry) << "click" << "1" << target << "click" << "1";
     },
     2},
    {"entry pressed, dragged onto the sheet in steps, released",
     [](const QStringList& entry, const QStringList& target, const QStringList& halfway) {
       return QStringList(entry) << "mousedown" << "1" << "sleep" << "0.1" << halfway << "sleep" << "0.1" << target
                                 << "sleep" << "0.1" << "mouseup" << "1";
     },
     1},
    {"entry pressed, dragged straight to the target, released",
     [](const QStringList& entry, const QStringList& target, const QStringList&) {
       return QStringList(entry) << "mousedown" << "1" << target << "mouseup" << "1";
     },
     1},
};

class PaletteDrop : public PanelOnTheServerTest {};

TEST_F(PaletteDrop, EveryWayOfPlacingPutsTheComponentWhereTheUserLetGo) {
  if (IsSkipped()) return;
  ShowMainWindow();
  TForm1& form = *Form;
  form.resize(1100, 800);
  TBibo& palette = *form.Bibo;
  palette.Prototypes.clear();
  palette.Prototypes.push_back(MakeObject<TTestAnd>());
  palette.Layout();
  palette.update();
  QTest::qWait(50);
  palette.Layout();  // its width in palette units is known once it was painted
  ASSERT_FALSE(palette.Positions.empty());
  TPlatine& sheet = *form.RootSheet;
  TSheetView& view = *form.SheetView;
  QWidget* port = view.viewport();
  const WId window = form.winId();
  auto at = [&](QWidget* w, QPoint local) {
    const QPoint p = w->mapTo(&form, local);
    return QStringList{"mousemove", "--window", QString::number(static_cast<int>(window)), QString::number(p.x()), QString::number(p.y())};
  };
  const QPoint entry(palette.ToPixels(200), palette.ToPixels(palette.Positions[0] - 60));

  TReleases releases;
  int way = 0;
  for (const TWay& w : kWays) {
    // Targets spread over the lower sheet, clear of the front panel window,
    // so that no two components share a place.
    const QPoint target(port->width() / 5 + way * port->width() / 6, port->height() * 2 / 3 + (way % 2) * 80);
    const QPoint halfway(target.x() / 2, target.y());
    const int before = releases.Count;
    const std::size_t count = All<TTestAnd>().size();
    QProcess x;
    x.start("xdotool", w.Commands(at(&palette, entry), at(port, target), at(port, halfway)));
    ASSERT_TRUE(x.waitForFinished(kWaitCapMs)) << w.Name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.Count >= before + w.Releases; }, kWaitCapMs)) << w.Name;
    QTest::qWait(20);

    EXPECT_EQ(sheet.EditMode, TEditMode::Standard) << w.Name << ": the component still hangs at the mouse";
    ASSERT_EQ(All<TTestAnd>().size(), count + 1) << w.Name << ": no component was placed";
    const TRect b = All<TTestAnd>().back()->GetBounds();
    const TPoint centre(b.Left + b.Width() / 2, b.Top + b.Height() / 2);
    const TPoint wanted = view.ScreenToSheet(target);
    // Placed on the grid: within one grid step of the point.
    EXPECT_LE(std::abs(centre.X - wanted.X), sheet.Grid)
        << w.Name << ": landed at " << centre.X << "," << centre.Y << " for " << wanted.X << "," << wanted.Y;
    EXPECT_LE(std::abs(centre.Y - wanted.Y), sheet.Grid)
        << w.Name << ": landed at " << centre.X << "," << centre.Y << " for " << wanted.X << "," << wanted.Y;
    ++way;
  }
}

}  // namespace
