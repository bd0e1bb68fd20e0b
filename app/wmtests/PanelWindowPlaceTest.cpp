// The front-panel window under a real window manager: it stays in front of the
// main window it belongs to, keeps its place over runs, never lies with its title
// bar off the screen, and first opens clear of the main window's tool bars and
// palette header. What the window manager did is read from X itself (xprop, and
// the application's X connection), not from Qt's idea of it.
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <QGuiApplication>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

#include <xcb/xcb.h>

#include "PanelAppFixture.h"
#include "UserInput.h"
#include "app/SheetView.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"
#include "WindowManager.h"

// Found by the test framework for its messages.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {

std::string Text(const QRect& r) {
  std::ostringstream text;
  PrintTo(r, &text);
  return text.str();
}

QString Hex(WId id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

QString Tool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(10000);
  return QString::fromLatin1(p.readAllStandardOutput());
}

// ---- what X itself holds, read on the application's own connection ----

xcb_connection_t* X() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}
xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

xcb_atom_t Atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
      xcb_intern_atom_reply(X(), xcb_intern_atom(X(), 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr), &free);
  return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> Property(xcb_window_t window, const char* name) {
  const xcb_atom_t atom = Atom(name);
  if (atom == XCB_ATOM_NONE) return {};
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(X(), xcb_get_property(X(), 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
      &free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The client area on the screen.
QRect Client(WId id) {
  const auto window = static_cast<xcb_window_t>(id);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> size(
      xcb_get_geometry_reply(X(), xcb_get_geometry(X(), window), nullptr), &free);
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
      xcb_translate_coordinates_reply(X(), xcb_translate_coordinates(X(), window, Root(), 0, 0), nullptr), &free);
  if (!size || !at) return {};
  return {at->dst_x, at->dst_y, size->width, size->height};
}

// The client area with the frame the window manager put around it.
QRect Frame(WId id) {
  const std::vector<std::uint32_t> e = Property(static_cast<xcb_window_t>(id), "_NET_FRAME_EXTENTS");
  const QRect c = Client(id);
  if (e.size() != 4) return c;
  return c.adjusted(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

QRect WorkArea() {
  const std::vector<std::uint32_t> a = Property(Root(), "_NET_WORKAREA");
  return a.size() >= 4 ? QRect(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]))
                       : QRect();
}

// Lowest first.
std::vector<std::uint32_t> Stacking() { return Property(Root(), "_NET_CLIENT_LIST_STACKING"); }

class PanelUnderWindowManager : public PanelOnTheServerTest {
 protected:
  // The program as a user starts it: main window maximised, the panel window shown.
  TForm1& Started(int language = 0) {
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(language) + "\n");
    TForm1& form = Make();
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    Settle();
    EXPECT_TRUE(Panel().isVisible());
    return form;
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }
  QWidget& Panel() { return Fp(); }

  // Until the window manager has done what it was asked: the windows' places, their
  // stacking and the active window stay the same for a while (the cap only ends a
  // wait that fails).
  void Settle() {
    using TState = std::tuple<std::vector<std::uint32_t>, std::vector<std::uint32_t>, QRect, QRect, QRect, QWidget*>;
    TState last;
    int same = 0;
    for (int i = 0; i < 500 && same < 5; ++i) {
      QTest::qWait(20);
      TState now{Stacking(),
                 Property(Root(), "_NET_ACTIVE_WINDOW"),
                 Frame(Panel().winId()),
                 Client(Panel().winId()),
                 Client(Form->winId()),
                 QApplication::activeWindow()};
      same = now == last ? same + 1 : 0;
      last = now;
    }
  }
  // Settle() alone can end before a busy window manager has even begun: nothing
  // moves for a while either way. Where the test knows what it waits for, it waits
  // for that first (the cap only ends a wait that fails).
  template <typename TPred>
  void SettleUntil(TPred done) {
    for (int i = 0; i < 250 && !done(); ++i) QTest::qWait(20);
    Settle();
  }
  bool PanelAboveMainWindow() {
    const std::vector<std::uint32_t> s = Stacking();
    const auto at = [&](WId id) { return std::find(s.begin(), s.end(), static_cast<std::uint32_t>(id)) - s.begin(); };
    return at(Panel().winId()) < static_cast<long>(s.size()) && at(Panel().winId()) > at(Form->winId());
  }
  QString TransientFor() { return Tool("xprop", {"-id", Hex(Panel().winId()), "WM_TRANSIENT_FOR"}).trimmed(); }

  // A click with the real mouse on the sheet, away from the panel window.
  void ClickOnTheSheet() {
    const QRect sheet(Form->SheetView->mapToGlobal(QPoint(0, 0)), Form->SheetView->size());
    const QPoint at = sheet.bottomRight() - QPoint(60, 60);
    ASSERT_FALSE(Frame(Panel().winId()).contains(at));
    Tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    Settle();
  }
  void StartAndStop() {
    Form->StartSimulation();
    Settle();
    Form->SB_StopClick();
    Settle();
  }
};

TEST_F(PanelUnderWindowManager, PanelWindowStaysAboveTheMainWindowItBelongsTo) {
  struct TRow {
    const char* Name;
    std::function<void()> Before;
  };
  // Each way leaves the panel window with a native window of its own making:
  // the changes of window kind at start and stop make it again.
  const TRow rows[] = {
      {"as started", [] {}},
      {"after a run with a small title bar",
       [this] {
         Fp().SmallTitleBar = true;
         StartAndStop();
       }},
      {"after a full-screen run",
       [this] {
         Fp().FullScreen = true;
         StartAndStop();
       }},
      {"closed, then F12 on the main window",
       [this] {
         Panel().close();
         ClickOnTheSheet();
         Tool("xdotool", {"key", "F12"});
         Settle();
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Started();
    row.Before();
    ASSERT_TRUE(Panel().isVisible());
    EXPECT_EQ(TransientFor(), "WM_TRANSIENT_FOR(WINDOW): window id # " + Hex(Form->winId()));
    ClickOnTheSheet();
    EXPECT_TRUE(QApplication::activeWindow() == Form.get());
    EXPECT_TRUE(PanelAboveMainWindow()) << "stacking " << Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).toStdString()
                                        << "panel " << Hex(Panel().winId()).toStdString() << " at "
                                        << Text(Frame(Panel().winId())) << ", main window "
                                        << Hex(Form->winId()).toStdString();
    Form.reset();
  }
}

TEST_F(PanelUnderWindowManager, TenRunsLeaveThePanelWindowWhereItWas) {
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember ? "remembering the last setting" : "not remembering");
    Started();
    Fp().Remember = remember;
    // A first run writes the state file a remembering panel reads at every later start.
    StartAndStop();
    const QRect client = Client(Panel().winId());
    const QRect frame = Frame(Panel().winId());
    ASSERT_GT(frame.height(), client.height()) << "the window manager framed no title bar";
    for (int run = 1; run <= 10; ++run) {
      StartAndStop();
      EXPECT_EQ(Client(Panel().winId()), client) << "after run " << run;
      EXPECT_EQ(Frame(Panel().winId()), frame) << "after run " << run;
    }
    Form.reset();
    std::filesystem::remove(Dir / "UNSAVED_Default.set");
  }
}

// What the user makes of the window with the window manager, at a stop with the last
// setting remembered: a window maximised is stored so and without bounds; one stored
// maximised and made normal is stored normal, with its bounds. The user double-clicks
// the window's title bar, which maximises a window and makes a maximised one normal.
TEST_F(PanelUnderWindowManager, AWindowStateItsUserGaveWhileRunningIsStoredAtTheStop) {
  struct TRow {
    const char* Name;
    // The state file's window state before the run.
    const char* Stored;
    bool Maximised;
  };
  const TRow rows[] = {
      {"maximised", "", true},
      {"stored maximised, made normal", "Window state=2\r\n", false},
  };
  const auto state = Dir / "UNSAVED_Default.set";
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteBytes(state, std::string("[Korvix]\r\nAutoSave=1\r\nSkalierbar=1\r\n") + row.Stored);
    Started();
    // "Grösse einstellbar" as the project has it: the window manager sizes no window of a fixed size.
    Fp().Resizable = true;
    Fp().Remember = true;
    Form->StartSimulation();
    Settle();
    ASSERT_EQ(Panel().isMaximized(), !row.Maximised);
    // Once the window manager has done what the start asked of it.
    const auto maximised = [this] { return Frame(Panel().winId()) == WorkArea(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return maximised() == !row.Maximised; },
                                static_cast<int>(std::chrono::milliseconds(kWaitCap).count())))
        << "frame at " << Text(Frame(Panel().winId()));
    Settle();
    const QRect frame = Frame(Panel().winId()), client = Client(Panel().winId());
    const QPoint title(frame.center().x(), (frame.top() + client.top()) / 2);
    Tool("xdotool", {"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "--repeat", "2",
                     "--delay", "60", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().isMaximized() == row.Maximised && maximised() == row.Maximised; },
                                static_cast<int>(std::chrono::milliseconds(kWaitCap).count())))
        << "the window manager left the window as it was, frame at " << Text(frame);
    Settle();
    Form->SB_StopClick();
    Settle();
    const TIniFile ini(state);
    EXPECT_EQ(ini.ReadInteger("Korvix", "Window state", -1), row.Maximised ? 2 : 0);
    for (const char* key : {"Left", "Top", "Width", "Height"})
      EXPECT_EQ(ini.ValueExists("Korvix", key), !row.Maximised) << key;
    if (!row.Maximised) {
      const QRect stored(ini.ReadInteger("Korvix", "Left", -1), ini.ReadInteger("Korvix", "Top", -1),
                         ini.ReadInteger("Korvix", "Width", -1), ini.ReadInteger("Korvix", "Height", -1));
      // Where the program put it for the stored state without bounds; its user moved nothing.
      EXPECT_EQ(stored, QRect(10, 10, 600, 400));
    }
    Form.reset();
  }
}

// The main window as its user leaves it, with the window manager: maximised and closed,
// it comes back maximised; made normal again (a double click on its title bar) it goes
// back to where it stood before; closed at once while maximised, the settings keep that
// place. A normal window's place is stored with it.
TEST_F(PanelUnderWindowManager, AMainWindowClosedMaximisedComesBackSoAndMadeNormalReturnsToItsPlace) {
  const auto settings = Dir / "Settings" / "TAVKOR.INI";
  WriteBytes(settings, "[HAUPTFENSTER]\r\nMAX=0\r\nX=150\r\nY=120\r\nW=800\r\nH=600\r\n");
  const QRect place(150, 120, 800, 600);
  const auto maximised = [this] { return Form->isMaximized() && Frame(Form->winId()) == WorkArea(); };
  const auto normalAt = [this](const QRect& r) { return !Form->isMaximized() && Client(Form->winId()) == r; };
  const auto doubleClickTitle = [this] {
    const QRect frame = Frame(Form->winId()), client = Client(Form->winId());
    const QPoint title(frame.center().x(), (frame.top() + client.top()) / 2);
    Tool("xdotool", {"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "--repeat", "2",
                     "--delay", "60", "1"});
  };
  struct TStored {
    bool Max;
    QRect Bounds;
    bool operator==(const TStored&) const = default;
  };
  const auto closeAndRead = [&] {
    Form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, kWaitCapMs)) << "the window did not close";
    Form.reset();
    const TIniFile ini(settings);
    return TStored{ini.ReadBool("HAUPTFENSTER", "MAX", false),
                   QRect(ini.ReadInteger("HAUPTFENSTER", "X", -1), ini.ReadInteger("HAUPTFENSTER", "Y", -1),
                         ini.ReadInteger("HAUPTFENSTER", "W", -1), ini.ReadInteger("HAUPTFENSTER", "H", -1))};
  };
  const auto text = [](const TStored& s) { return (s.Max ? "maximised, " : "normal, ") + Text(s.Bounds); };

  Started();
  SettleUntil([&] { return normalAt(place); });
  ASSERT_TRUE(normalAt(place)) << "normal at " << Text(Client(Form->winId()));
  doubleClickTitle();
  SettleUntil(maximised);
  ASSERT_TRUE(maximised()) << "the window manager left the window at " << Text(Frame(Form->winId()));
  const TStored closedMaximised = closeAndRead();
  EXPECT_TRUE((closedMaximised == TStored{true, place})) << "maximised and closed: " << text(closedMaximised);

  Started();
  SettleUntil(maximised);
  ASSERT_TRUE(maximised()) << "came back at " << Text(Frame(Form->winId()));
  const TStored closedAtOnce = closeAndRead();
  EXPECT_TRUE((closedAtOnce == TStored{true, place})) << "closed at once while maximised: " << text(closedAtOnce);

  Started();
  SettleUntil(maximised);
  ASSERT_TRUE(maximised()) << "came back at " << Text(Frame(Form->winId()));
  doubleClickTitle();
  SettleUntil([&] { return normalAt(place); });
  EXPECT_TRUE(normalAt(place)) << "made normal at " << Text(Client(Form->winId()));
  const TStored closedNormal = closeAndRead();
  EXPECT_TRUE((closedNormal == TStored{false, place})) << "made normal and closed: " << text(closedNormal);
}

// A place kept in the settings from a larger screen, or from one no longer there: the
// main window, started normal or maximised and then made normal with a double click on
// its title bar, comes onto the screen with its title bar where the mouse takes it.
TEST_F(PanelUnderWindowManager, AMainWindowStoredOffTheScreenComesOntoItWhenNormal) {
  struct TRow {
    const char* Name;
    QRect Stored;
  };
  const TRow rows[] = {
      {"right of and below the screen", {40000, 30000, 800, 600}},
      {"left of and above the screen", {-3000, -2000, 800, 600}},
      {"larger than the screen", {-50, -30, 5000, 4000}},
  };
  const auto settings = Dir / "Settings" / "TAVKOR.INI";
  for (const TRow& row : rows)
    for (const bool max : {false, true}) {
      SCOPED_TRACE(std::string(row.Name) + (max ? ", stored maximised" : ", stored normal"));
      const QRect& s = row.Stored;
      WriteBytes(settings, "[HAUPTFENSTER]\r\nMAX=" + std::string(max ? "1" : "0") + "\r\nX=" + std::to_string(s.x()) +
                               "\r\nY=" + std::to_string(s.y()) + "\r\nW=" + std::to_string(s.width()) +
                               "\r\nH=" + std::to_string(s.height()) + "\r\n");
      Started();
      if (max) {
        SettleUntil([this] { return Form->isMaximized(); });
        ASSERT_TRUE(Form->isMaximized());
        const QRect frame = Frame(Form->winId()), client = Client(Form->winId());
        Tool("xdotool", {"mousemove", QString::number(frame.center().x()),
                         QString::number((frame.top() + client.top()) / 2), "click", "--repeat", "2", "--delay", "60", "1"});
        SettleUntil([this] { return !Form->isMaximized(); });
        ASSERT_FALSE(Form->isMaximized());
      }
      const QRect frame = Frame(Form->winId()), client = Client(Form->winId()), work = WorkArea();
      const QPoint title(frame.center().x(), (frame.top() + client.top()) / 2);
      EXPECT_TRUE(work.contains(title) && work.contains(frame.topLeft()) && client.width() <= work.width() &&
                  client.height() <= work.height())
          << "frame at " << Text(frame) << " in the work area " << Text(work);
      Form->close();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, kWaitCapMs)) << "the window did not close";
      Form.reset();
    }
}

TEST_F(PanelUnderWindowManager, BoundsFarOffTheScreenLeaveTheTitleBarOnIt) {
  struct TSource {
    const char* Name;
    std::function<void(const std::string& section)> Load;
  };
  const TSource sources[] = {
      {"settings file",
       [this](const std::string& section) {
         const auto file = Dir / "anlage.EST";
         WriteBytes(file, "[Korvix]\r\nProject=ANLAGE\r\n" + section);
         EXPECT_TRUE(Fp().LoadSettingsFile(file.string()));
       }},
      {"run-time state file",
       [this](const std::string& section) {
         WriteBytes(Dir / "UNSAVED_Default.set", "[Korvix]\r\nAutoSave=1\r\n" + section);
         Fp().Remember = true;
         Form->StartSimulation();
       }},
  };
  const QPoint places[] = {{-99999, -99999}, {40000, 40000}};
  for (const TSource& source : sources)
    for (const QPoint place : places) {
      SCOPED_TRACE(std::string(source.Name) + " at " + std::to_string(place.x()));
      Started();
      std::ostringstream section;
      section << "Left=" << place.x() << "\r\nTop=" << place.y() << "\r\nWidth=500\r\nHeight=300\r\n";
      source.Load(section.str());
      Settle();
      const QRect frame = Frame(Panel().winId());
      ASSERT_GT(frame.height(), Client(Panel().winId()).height()) << "the window manager framed no title bar";
      EXPECT_TRUE(WorkArea().contains(frame)) << "frame at " << Text(frame);
      if (globals::SimulationRunning) Form->SB_StopClick();
      Form.reset();
    }
}

TEST_F(PanelUnderWindowManager, WithoutAStoredPlaceThePanelWindowLeavesToolBarsAndPaletteHeaderFree) {
  for (int language : {0, 2}) {
    SCOPED_TRACE(language == 0 ? "German" : "French");
    TForm1& form = Started(language);
    ASSERT_TRUE(form.isMaximized());
    const QRect panel = Frame(Panel().winId());
    std::vector<QToolBar*> free;
    for (QToolBar* bar : form.findChildren<QToolBar*>())
      if (bar->isVisible() && (form.toolBarArea(bar) == Qt::TopToolBarArea || bar->objectName().startsWith("Bibo")))
        free.push_back(bar);
    ASSERT_GE(free.size(), 3u);
    for (QToolBar* bar : free) {
      const QRect r(bar->mapToGlobal(QPoint(0, 0)), bar->size());
      EXPECT_FALSE(panel.intersects(r)) << bar->objectName().toStdString() << " at " << Text(r) << ", panel window at "
                                        << Text(panel);
    }
    EXPECT_TRUE(WorkArea().contains(panel));
    Form.reset();
  }
}

TEST_F(PanelUnderWindowManager, AStoredPlaceIsKept) {
  const auto project = Dir / "anlage.prj";
  {
    TForm1& form = Started();
    Panel().setGeometry(150, 120, 431, 348);
    Settle();
    ASSERT_TRUE(form.SaveProjectFile(project.string()));
    Form.reset();
  }
  Make({project.string()}).show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Settle();
  EXPECT_EQ(Client(Panel().winId()), QRect(150, 120, 431, 348));
}

// A size its user gives the panel window while editing, by dragging the frame's corner,
// holds through runs started with F9 and stopped with Escape on the panel, whether the
// last setting is remembered or not, and is the size the project stores. A remembered
// run before the drag has left a state file with the older size. A full-screen run
// covers the screen and gives the window back at the dragged size at the stop.
TEST_F(PanelUnderWindowManager, ASizeDraggedWhileEditingHoldsThroughRunsAndIsSaved) {
  const auto project = Dir / "anlage.prj";
  const auto stateFile = Dir / "ANLAGE_Default.set";
  const struct {
    const char* Name;
    bool Remember, FullScreen;
  } rows[] = {{"remembering the last setting", true, false},
              {"not remembering", false, false},
              {"full screen, remembering", true, true},
              {"full screen, not remembering", false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    std::filesystem::remove(stateFile);
    TForm1& form = Started();
    // Slow, so that F9 returns to the event loop and the test sees the run going.
    form.cbSpeed->setCurrentIndex(1);
    Fp().Remember = row.Remember;
    Fp().FullScreen = row.FullScreen;
    ASSERT_TRUE(form.SaveProjectFile(project.string()));
    const auto runByKey = [&](const char* key, bool running) {
      ASSERT_TRUE(TXUser::Activate(Panel()));
      Tool("xdotool", {"key", key});
      ASSERT_TRUE(QTest::qWaitFor([&] { return globals::SimulationRunning == running; }, kWaitCapMs)) << key;
      Settle();
    };
    const QRect before = Client(Panel().winId());
    runByKey("F9", true);
    runByKey("Escape", false);
    ASSERT_EQ(Client(Panel().winId()), before) << "after a first run";

    const QPoint corner = Frame(Panel().winId()).bottomRight() - QPoint(2, 2);
    QStringList drag{"mousemove", QString::number(corner.x()), QString::number(corner.y()), "mousedown", "1"};
    for (int step = 1; step <= 8; ++step)
      drag << "sleep" << "0.03" << "mousemove" << QString::number(corner.x() + 15 * step)
           << QString::number(corner.y() + 10 * step);
    drag << "mouseup" << "1";
    Tool("xdotool", drag);
    SettleUntil([&] { return Client(Panel().winId()).size() != before.size(); });
    const QRect sized = Client(Panel().winId());
    ASSERT_GT(sized.width(), before.width()) << "the window manager did not size it";
    ASSERT_GT(sized.height(), before.height()) << "the window manager did not size it";

    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      runByKey("F9", true);
      if (!row.FullScreen) {
        EXPECT_EQ(Client(Panel().winId()).size(), sized.size()) << "running";
      }
      runByKey("Escape", false);
      EXPECT_EQ(Client(Panel().winId()), sized) << "stopped";
    }
    ASSERT_TRUE(form.SaveProjectFile(project.string()));
    Form.reset();
    Make({project.string()}).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
    EXPECT_EQ(QRect(Fp().WindowLeft, Fp().WindowTop, Fp().WindowWidth, Fp().WindowHeight), sized) << "stored";
    EXPECT_EQ(Client(Panel().winId()), sized) << "opened again";
    Form.reset();
  }
  std::filesystem::remove(stateFile);
}

// A project whose panel window lies at the top of the screen, where the main window has
// its Start and Stop buttons: it opens where it was left, and every run keeps its whole
// frame on the screen, clear of the run buttons where there is room below them. The
// screen is 1280x1024.
class PanelAtTheTopOfTheScreen : public PanelUnderWindowManager {
 protected:
  // The project saved with the panel window's client area at `bounds` and opened.
  void OpenWithPanelAt(const QRect& bounds, bool remember) {
    const auto project = Dir / "anlage.prj";
    {
      TForm1& form = Started();
      Fp().WindowLeft = static_cast<std::int16_t>(bounds.x());
      Fp().WindowTop = static_cast<std::int16_t>(bounds.y());
      Fp().WindowWidth = static_cast<std::int16_t>(bounds.width());
      Fp().WindowHeight = static_cast<std::int16_t>(bounds.height());
      Fp().Remember = remember;
      ASSERT_TRUE(form.SaveProjectFile(project.string()));
      Form.reset();
    }
    std::filesystem::remove(Dir / "ANLAGE_Default.set");
    Make({project.string()}).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
  }
  QRect RunButtons() {
    const TRect a = Fp().KeepClearArea();
    return {a.Left, a.Top, a.Width(), a.Height()};
  }
  // What the window manager puts around the panel window's client area, and where
  // the main window has its run buttons.
  void Measure() {
    Started();
    const QRect frame = Frame(Panel().winId()), client = Client(Panel().winId());
    Around = QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                      frame.bottom() - client.bottom());
    Buttons = RunButtons();
    Form.reset();
  }
  // The client area whose frame fills the work area.
  QRect FillingTheWorkArea() const { return WorkArea() - Around; }
  // The client height whose frame just fits between the run buttons and the work area's bottom.
  int RoomBelowTheRunButtons() const {
    return WorkArea().bottom() - Buttons.bottom() - Around.top() - Around.bottom();
  }
  QMargins Around;
  QRect Buttons;
};

TEST_F(PanelAtTheTopOfTheScreen, ItOpensWhereItWasLeft) {
  Measure();
  const QRect places[] = {{300, 30, 600, 960}, {600, 30, 400, 300}, {500, 300, 431, 348}, FillingTheWorkArea()};
  for (const QRect& place : places) {
    SCOPED_TRACE(Text(place));
    OpenWithPanelAt(place, false);
    EXPECT_EQ(Client(Panel().winId()), place);
    Form.reset();
  }
}

// A smaller screen: a dock along the right and the bottom edge of the 1280x1024 screen,
// which the window manager keeps free of other windows, leaves them 1024x768, as the
// screen tells the program too.
class TSmallerScreen {
 public:
  TSmallerScreen() : window_(xcb_generate_id(X())) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(X())).data;
    xcb_create_window(X(), XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(X(), XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // Right 256 and bottom 256, each along the whole edge.
    const std::uint32_t strut[12] = {0, 256, 0, 256, 0, 0, 0, 1023, 0, 0, 0, 1279};
    xcb_change_property(X(), XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        strut);
    xcb_map_window(X(), window_);
    xcb_flush(X());
  }
  ~TSmallerScreen() {
    xcb_destroy_window(X(), window_);
    xcb_flush(X());
  }
  TSmallerScreen(const TSmallerScreen&) = delete;
  TSmallerScreen& operator=(const TSmallerScreen&) = delete;

 private:
  xcb_window_t window_;
};

// Until the window manager and the program's screen both leave `area` to windows.
bool AreaBecomes(const QRect& area) {
  return QTest::qWaitFor(
      [&] { return WorkArea() == area && QGuiApplication::primaryScreen()->availableGeometry() == area; },
      static_cast<int>(std::chrono::milliseconds(kWaitCap).count()));
}

// A panel window too tall for a smaller screen opens fitted to it. That is the
// program's doing: a save there keeps the bounds the project had, and on the larger
// screen the window comes back as it was. What its user moves or sizes is saved.
TEST_F(PanelAtTheTopOfTheScreen, ASaveOnASmallerScreenKeepsTheStoredBoundsUnlessItsUserChangedThem) {
  const QRect stored(300, 30, 600, 960);
  const QRect small(0, 0, 1024, 768), large(0, 0, 1280, 1024);
  struct TRow {
    const char* Name;
    // What the user does to the window fitted to the client area given, through the
    // window manager as with the mouse; none: the window is left as the program fitted it.
    std::function<void(WId, const QRect&)> User;
    // The bounds saved, from the client area after that: what the user changed.
    std::function<QRect(const QRect&)> Saved;
  };
  const auto size = [](WId id) { Tool("xdotool", {"windowsize", Hex(id), "500", "600"}); };
  const auto move = [](WId id, const QRect& fitted) {
    Tool("xdotool", {"windowmove", Hex(id), "100", QString::number(fitted.y())});
  };
  const TRow rows[] = {
      {"untouched", nullptr, [&](const QRect&) { return stored; }},
      {"sized by its user", [&](WId id, const QRect&) { size(id); },
       [&](const QRect& client) { return QRect(stored.topLeft(), client.size()); }},
      {"moved by its user", move, [&](const QRect& client) { return QRect(client.topLeft(), stored.size()); }},
      {"moved and sized by its user",
       [&](WId id, const QRect& fitted) {
         move(id, fitted);
         size(id);
       },
       [](const QRect& client) { return client; }},
  };
  const auto project = Dir / "anlage.prj";
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    OpenWithPanelAt(stored, false);
    ASSERT_EQ(Client(Panel().winId()), stored);
    Form.reset();
    QRect saved;
    {
      TSmallerScreen screen;
      ASSERT_TRUE(AreaBecomes(small)) << "work area " << Text(WorkArea());
      Make({project.string()}).show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
      Settle();
      const QRect fitted = Client(Panel().winId());
      ASSERT_TRUE(small.contains(Frame(Panel().winId()))) << "frame at " << Text(Frame(Panel().winId()));
      ASSERT_LT(fitted.height(), stored.height());
      if (row.User) {
        row.User(Panel().winId(), fitted);
        Settle();
        ASSERT_NE(Client(Panel().winId()), fitted) << "the window manager left it as it was";
      }
      saved = row.Saved(Client(Panel().winId()));
      ASSERT_TRUE(Form->Speichern1Click());
      Form.reset();
    }
    ASSERT_TRUE(AreaBecomes(large)) << "work area " << Text(WorkArea());
    std::filesystem::remove(Dir / "ANLAGE_Default.set");
    Make({project.string()}).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
    EXPECT_EQ(Client(Panel().winId()), saved);
    Form.reset();
  }
}

// With the last setting remembered, as a new project has it, every start reads the
// run-time state file and every stop writes it. The fit to a smaller screen is still the
// program's doing: neither the state file nor a save there keeps it, and on the larger
// screen the window comes back as it was. What its user moves and sizes is kept.
struct TRememberRow {
  const char* Name;
  bool UserMovesAndSizes;
  bool Save;
};
void PrintTo(const TRememberRow& row, std::ostream* os) { *os << row.Name; }

class RememberingOnASmallerScreen : public PanelAtTheTopOfTheScreen,
                                    public ::testing::WithParamInterface<TRememberRow> {
 protected:
  // What the run-time state file holds for the window.
  QRect StateFileBounds() const {
    const TIniFile ini(Dir / "ANLAGE_Default.set");
    return {ini.ReadInteger("Korvix", "Left", -1), ini.ReadInteger("Korvix", "Top", -1),
            ini.ReadInteger("Korvix", "Width", -1), ini.ReadInteger("Korvix", "Height", -1)};
  }
  // The window's bounds in the project just read, before the window is shown.
  QRect ProjectBounds() { return {Fp().WindowLeft, Fp().WindowTop, Fp().WindowWidth, Fp().WindowHeight}; }
};

TEST_P(RememberingOnASmallerScreen, RunsThereKeepTheStoredBoundsUnlessItsUserChangedThem) {
  const TRememberRow& row = GetParam();
  SCOPED_TRACE(row.Name);
  const QRect stored(300, 30, 600, 960);
  const QRect small(0, 0, 1024, 768), large(0, 0, 1280, 1024);
  const auto project = Dir / "anlage.prj";
  OpenWithPanelAt(stored, true);
  ASSERT_EQ(Client(Panel().winId()), stored);
  Form.reset();
  // What the state file is to hold after the runs on the smaller screen.
  QRect kept = stored;
  {
    TSmallerScreen screen;
    ASSERT_TRUE(AreaBecomes(small)) << "work area " << Text(WorkArea());
    Make({project.string()}).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
    const QRect fitted = Client(Panel().winId());
    ASSERT_LT(fitted.height(), stored.height());
    if (row.UserMovesAndSizes) {
      Tool("xdotool", {"windowmove", Hex(Panel().winId()), "100", QString::number(fitted.y())});
      Tool("xdotool", {"windowsize", Hex(Panel().winId()), "500", "600"});
      Settle();
      kept = Client(Panel().winId());
      ASSERT_NE(kept, fitted) << "the window manager left it as it was";
    }
    for (int run = 1; run <= 2; ++run) {
      StartAndStop();
      EXPECT_EQ(StateFileBounds(), kept) << "state file after run " << run << " there, fitted to " << Text(fitted);
    }
    if (row.Save) {
      ASSERT_TRUE(Form->Speichern1Click());
    }
    Form.reset();
  }
  ASSERT_TRUE(AreaBecomes(large)) << "work area " << Text(WorkArea());
  ASSERT_TRUE(Make().OpenProjectFile(project.string()));
  EXPECT_EQ(ProjectBounds(), row.Save ? kept : stored) << "project file";
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Settle();
  StartAndStop();
  EXPECT_EQ(Client(Panel().winId()), kept) << "window after a run on the larger screen";
  EXPECT_EQ(StateFileBounds(), kept) << "state file after a run on the larger screen";
  Form.reset();
}

INSTANTIATE_TEST_SUITE_P(Rows, RememberingOnASmallerScreen,
                         ::testing::Values(TRememberRow{"untouched, saved there", false, true},
                                           TRememberRow{"untouched, not saved", false, false},
                                           TRememberRow{"moved and sized by its user, saved there", true, true},
                                           TRememberRow{"moved and sized by its user, not saved", true, false}));

// A window its user moves while the circuit runs: a panel that remembers the last setting
// stays there after the stop, else the stop moves it back to where it was before the run.
// A save stores where the stop left it.
TEST_F(PanelAtTheTopOfTheScreen, AMoveWhileRunningIsSavedWhereTheStopLeftTheWindow) {
  const QRect place(500, 300, 431, 348);
  const auto project = Dir / "anlage.prj";
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember ? "remembering the last setting" : "not remembering");
    OpenWithPanelAt(place, remember);
    ASSERT_EQ(Client(Panel().winId()), place);
    Form->StartSimulation();
    Settle();
    Tool("xdotool", {"windowmove", Hex(Panel().winId()), "100", "400"});
    Settle();
    const QRect moved = Client(Panel().winId());
    ASSERT_NE(moved, place) << "the window manager left it where it was";
    Form->SB_StopClick();
    Settle();
    const QRect stopped = Client(Panel().winId());
    EXPECT_EQ(stopped, remember ? moved : place);
    ASSERT_TRUE(Form->Speichern1Click());
    Form.reset();
    Make({project.string()}).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
    EXPECT_EQ(Client(Panel().winId()), stopped) << "opened again";
    Form.reset();
  }
}

// Moved by its user while editing, the window stays there when the properties dialog
// applies the edit appearance again, and a save stores that place.
TEST_F(PanelAtTheTopOfTheScreen, AMoveWhileEditingStaysThroughThePropertiesDialog) {
  const QRect place(500, 300, 431, 348);
  OpenWithPanelAt(place, false);
  ASSERT_EQ(Client(Panel().winId()), place);
  Tool("xdotool", {"windowmove", Hex(Panel().winId()), "100", "400"});
  Settle();
  const QRect moved = Client(Panel().winId());
  ASSERT_NE(moved, place) << "the window manager left it where it was";
  {
    TModalScript ok;
    ok.Answer(1);
    Fp().SetupBtnClick();
  }
  Settle();
  EXPECT_EQ(Client(Panel().winId()), moved);
  ASSERT_TRUE(Form->Speichern1Click());
  Form.reset();
  Make({(Dir / "anlage.prj").string()}).show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Settle();
  EXPECT_EQ(Client(Panel().winId()), moved) << "opened again";
}

// Where a row's panel window lies, by what the screen and the main window leave.
enum class TRunPlace { Tall, FillingTheWorkArea, Small, JustTheRoomBelowTheRunButtons, APixelTallerThanTheRoom };

struct TRunRow {
  const char* Name;
  TRunPlace Place;
  bool Remember;
  // Else it keeps its place while running: its frame has no room below them.
  bool ClearOfRunButtons;
};

// One row a test, so that the shards of the program share the rows' runs.
class PanelRunsAtTheTopOfTheScreen : public PanelAtTheTopOfTheScreen, public ::testing::WithParamInterface<TRunRow> {
 protected:
  QRect PlaceOf(TRunPlace place) const {
    switch (place) {
      case TRunPlace::Tall:
        return {300, 30, 600, 960};
      case TRunPlace::FillingTheWorkArea:
        return FillingTheWorkArea();
      case TRunPlace::Small:
        return {600, 30, 400, 300};
      case TRunPlace::JustTheRoomBelowTheRunButtons:
        return {600, 30, 400, RoomBelowTheRunButtons()};
      case TRunPlace::APixelTallerThanTheRoom:
        return {600, 30, 400, RoomBelowTheRunButtons() + 1};
    }
    return {};
  }
};

TEST_P(PanelRunsAtTheTopOfTheScreen, TenRunsKeepItsWholeFrameOnTheScreenWithoutCreeping) {
  ASSERT_TRUE(AreaBecomes(QRect(0, 0, 1280, 1024))) << "work area " << Text(WorkArea());
  Measure();
  const TRunRow& row = GetParam();
  const QRect place = PlaceOf(row.Place);
  SCOPED_TRACE(row.Name);
  OpenWithPanelAt(place, row.Remember);
  EXPECT_EQ(Client(Panel().winId()), place);
  ASSERT_TRUE(Frame(Panel().winId()).intersects(Buttons)) << "run buttons at " << Text(Buttons);
  QRect running, stopped = place;
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Form->StartSimulation();
    SettleUntil([&] {
      if (run > 1) return Client(Panel().winId()) == running;
      return !row.ClearOfRunButtons || !Frame(Panel().winId()).intersects(Buttons);
    });
    const QRect frame = Frame(Panel().winId()), client = Client(Panel().winId());
    EXPECT_TRUE(WorkArea().contains(frame)) << "frame at " << Text(frame);
    if (row.ClearOfRunButtons)
      EXPECT_FALSE(frame.intersects(Buttons)) << "frame at " << Text(frame) << ", run buttons at " << Text(Buttons);
    else
      EXPECT_EQ(client, place);
    if (run == 1) running = client;
    EXPECT_EQ(client, running);
    Form->SB_StopClick();
    // The last setting remembered, the window stays where the run had it.
    if (run == 1 && row.Remember) stopped = running;
    SettleUntil([&] { return Client(Panel().winId()) == stopped; });
    EXPECT_EQ(Client(Panel().winId()), stopped);
  }
  Form.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PanelRunsAtTheTopOfTheScreen,
    ::testing::Values(TRunRow{"tall", TRunPlace::Tall, false, false},
                      TRunRow{"tall, remembering the last setting", TRunPlace::Tall, true, false},
                      TRunRow{"filling the work area", TRunPlace::FillingTheWorkArea, false, false},
                      TRunRow{"filling the work area, remembering the last setting", TRunPlace::FillingTheWorkArea,
                              true, false},
                      TRunRow{"small", TRunPlace::Small, false, true},
                      TRunRow{"small, remembering the last setting", TRunPlace::Small, true, true},
                      TRunRow{"with just the room below the run buttons", TRunPlace::JustTheRoomBelowTheRunButtons,
                              false, true},
                      TRunRow{"a pixel taller than the room below the run buttons",
                              TRunPlace::APixelTallerThanTheRoom, false, false}));

}  // namespace
