// A person at the test's X server: clicks, drags, keys and wheel notches through
// xdotool, each one waited for until the program has taken it in (a wheel event seen by
// the window it went to; a key's or a mouse button's release read from the X server,
// since a dialog that a key or a click opens blocks its window before the release can
// reach it there).
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/DLG_Default.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

class TXUser : public QObject, public QAbstractNativeEventFilter {
 public:
  TXUser() {
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      xcb_connection_t* c = x11->connection();
      const xcb_query_extension_cookie_t cookie = xcb_query_extension(c, 15, "XInputExtension");
      if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, cookie, nullptr)) {
        if (reply->present) inputExtension_ = reply->major_opcode;
        free(reply);
      }
    }
  }
  ~TXUser() override {
    qApp->removeNativeEventFilter(this);
    qApp->removeEventFilter(this);
  }
  TXUser(const TXUser&) = delete;
  TXUser& operator=(const TXUser&) = delete;

  // Called with each key press and wheel event before it reaches its widget.
  std::function<void()> BeforeInput;

  // The window comes to the front and gets the keyboard.
  static bool Activate(QWidget& window) {
    // Asked again now and then, as a person clicks once more: a window manager busy placing
    // another window may pass over one request. The program's own answer is what counts, so
    // xdotool only asks and does not wait.
    constexpr int kAskEveryMs = 3000;
    for (int waited = 0; waited < kWaitMs; waited += kAskEveryMs) {
      Run({"windowactivate", QString::number(window.winId())});
      if (QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kAskEveryMs)) return true;
    }
    return false;
  }

  // A left click at a point of a widget (its centre when none is given).
  bool Click(QWidget& widget, std::optional<QPoint> at = std::nullopt) {
    if (!PointAt(widget, at.value_or(widget.rect().center()))) return false;
    return Released({"click", "1"}, MouseReleases);
  }
  // A right click at a point of a widget.
  bool RightClick(QWidget& widget, QPoint at) {
    if (!PointAt(widget, at)) return false;
    return Released({"click", "3"}, MouseReleases);
  }
  // Two left clicks in quick succession at a point of a widget (its centre when none is given).
  bool DoubleClick(QWidget& widget, std::optional<QPoint> at = std::nullopt) {
    if (!PointAt(widget, at.value_or(widget.rect().center()))) return false;
    return Released({"click", "--repeat", "2", "--delay", "60", "1"}, MouseReleases, 2);
  }
  // The left button pressed at one point of a widget and released at another.
  bool Drag(QWidget& widget, QPoint from, QPoint to) {
    if (!PointAt(widget, from)) return false;
    QStringList args{"mousedown", "1"};
    args << MoveTo(widget, to) << "mouseup" << "1";
    return Released(args, MouseReleases);
  }
  // One key or a chord ("Down", "ctrl+Down", "Tab"), typed `times` times.
  bool Key(const QString& key, int times = 1) {
    if (!KeyboardComesHere()) return false;
    QStringList args{"key", "--delay", "2"};
    for (int i = 0; i < times; ++i) args << key;
    return Released(args, KeyReleases, times);
  }
  // Notches of the wheel (up: away from the user) over the centre of a widget.
  bool Wheel(QWidget& widget, bool up, int notches) {
    if (!PointAt(widget, widget.rect().center())) return false;
    return Released({"click", "--repeat", QString::number(notches), "--delay", "2", up ? "4" : "5"}, Wheels, notches);
  }

  // The element dialog (Default_Dlg) as `open` brings it up, worked by `work` once it is shown
  // and active, and left with a click on its OK unless the work closed it already (Return may);
  // what `open` answered. A fatal failure in `work` leaves the dialog with Cancel.
  int WorkElementDialog(const std::function<int()>& open, const std::function<void(QDialog&)>& work) {
    TModalScript modal;
    modal.Then([&](QDialog& dlg) {
      if (&dlg != Default_Dlg().Form()) {
        ADD_FAILURE() << "another dialog came up";
        return mrCancel;
      }
      if (!QTest::qWaitForWindowExposed(&dlg) || !Activate(dlg)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      work(dlg);
      if (::testing::Test::HasFatalFailure() || (dlg.isVisible() && !Click(*Default_Dlg().OKBtn)) ||
          !QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitMs)) {
        ADD_FAILURE() << "the dialog did not close with OK";
        return mrCancel;
      }
      return dlg.result();
    });
    return open();
  }

  int KeyReleases = 0, MouseReleases = 0, Wheels = 0;

  static xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
  }
  // The windows from the root down to the innermost one the pointer is in.
  static std::vector<xcb_window_t> UnderThePointer() {
    std::vector<xcb_window_t> chain;
    xcb_connection_t* c = Connection();
    if (!c) return chain;
    xcb_window_t w = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    while (w != XCB_WINDOW_NONE && chain.size() < 64) {
      chain.push_back(w);
      xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, w), nullptr);
      if (!reply) break;
      w = reply->same_screen ? reply->child : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
      free(reply);
    }
    return chain;
  }
  // Whether the server gives the keys to a window of this program. A window that closes
  // leaves the keyboard to the root until the window manager hands it on, and a busy
  // machine has held the window manager for seconds: a key typed in between is lost.
  static bool KeyboardIsOurs() {
    xcb_connection_t* c = Connection();
    if (!c) return true;
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!focus) return false;
    xcb_window_t w = focus->focus;
    free(focus);
    std::set<xcb_window_t> ours;
    for (QWindow* window : QGuiApplication::allWindows())
      if (window->handle()) ours.insert(static_cast<xcb_window_t>(window->winId()));
    // Focus None and PointerRoot are 0 and 1; a native child of a window counts as the window.
    for (int depth = 0; w > 1 && depth < 64; ++depth) {
      if (ours.count(w)) return true;
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
      if (!tree) return false;
      const xcb_window_t parent = tree->parent;
      const bool top = parent == tree->root;
      free(tree);
      if (top) return false;
      w = parent;
    }
    return false;
  }

  // Mouse button releases (buttons 1 to 3; 4 to 7 are the wheel's) as the program reads them
  // from the X server, core or XInput 2 events alike, blocked window or not. XInput 2 reports
  // a release once for the master pointer and once for the device under it, at one time.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    std::uint32_t button = 0, time = 0;
    if (kind == XCB_BUTTON_RELEASE) {
      const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event);
      button = release->detail;
      time = release->time;
    } else if (kind == XCB_GE_GENERIC && inputExtension_ >= 0) {
      // Device events: the extension's opcode at byte 1, the event type at 8, the time at 12,
      // the button at 16.
      constexpr std::uint16_t kXIButtonRelease = 5;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(event);
      if (bytes[1] == inputExtension_ && reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type == kXIButtonRelease) {
        std::memcpy(&time, bytes + 12, sizeof time);
        std::memcpy(&button, bytes + 16, sizeof button);
      }
    }
    if (kind == XCB_KEY_RELEASE) {
      // Read from X: a key whose press opens a modal dialog has its release dropped
      // by the toolkit at the window the dialog blocks.
      ++KeyReleases;
      return false;
    }
    if (button < 1 || button > 3 || (button == lastButton_ && time == lastTime_)) return false;
    lastButton_ = button;
    lastTime_ = time;
    ++MouseReleases;
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && BeforeInput) BeforeInput();
        break;
      case QEvent::Wheel:
        if (BeforeInput) BeforeInput();
        ++Wheels;
        break;
      default: break;
    }
    return false;
  }

 private:
  static constexpr int kWaitMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());
  int inputExtension_ = -1;
  std::uint32_t lastButton_ = 0, lastTime_ = 0;

  static void Run(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(kWaitMs);
  }
  static bool KeyboardComesHere() {
    if (QTest::qWaitFor([] { return KeyboardIsOurs(); }, kWaitMs)) return true;
    ADD_FAILURE() << "the keyboard stayed with a window not of this program";
    return false;
  }
  // The pointer onto a point of a widget, once the widget's window is what the pointer is
  // in there: a window that has just closed over it, or one the window manager is still
  // placing, would take the press, or lose its release with its window.
  bool PointAt(QWidget& widget, QPoint at) {
    const xcb_window_t target = static_cast<xcb_window_t>(widget.window()->winId());
    constexpr int kMoveAgainMs = 3000;
    for (int waited = 0; waited < kWaitMs; waited += kMoveAgainMs) {
      Run(MoveTo(widget, at));
      if (QTest::qWaitFor([&] {
            const std::vector<xcb_window_t> chain = UnderThePointer();
            return std::find(chain.begin(), chain.end(), target) != chain.end();
          }, kMoveAgainMs))
        return true;
    }
    ADD_FAILURE() << "the pointer did not come into the window of the widget";
    return false;
  }
  // The pointer onto a point of a widget, relative to its window as X has it.
  static QStringList MoveTo(QWidget& widget, QPoint at) {
    const QPoint p = widget.mapTo(widget.window(), at);
    return {"mousemove", "--window", QString::number(widget.window()->winId()), QString::number(p.x()),
            QString::number(p.y())};
  }
  // Runs xdotool and waits until the program has seen `count` more of what the counter counts.
  bool Released(const QStringList& args, int& counter, int count = 1) {
    const int target = counter + count;
    Run(args);
    if (!QTest::qWaitFor([&] { return counter >= target; }, kWaitMs)) return false;
    // A release read from X reaches its window in the next turn of the event loop.
    QCoreApplication::processEvents();
    return true;
  }
};
