// An IO-Warrior, whose name holds a line break between maker and product, met as a person
// meets it on a machine without its library: the warning that the maker's driver is
// needed, when its dialog is opened and when a run starts, and the dialog itself. Every
// window's title, as X hands it to the window manager, has a blank in place of the
// break: a break there is drawn as a box.
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "platform/ui/QtDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// The title X holds for a window: _NET_WM_NAME, which the window manager draws.
std::string XTitleOf(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return "(no X connection)";
  const auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  const xcb_atom_t name = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), name, utf8, 0, 1024), nullptr);
  std::string title = p ? std::string(static_cast<const char*>(xcb_get_property_value(p)),
                                      static_cast<std::size_t>(xcb_get_property_value_length(p)))
                        : "(no title)";
  std::free(p);
  return title;
}

// A line break made visible for the failure messages.
std::string Shown(std::string s) {
  for (std::size_t i = s.find('\r'); i != std::string::npos; i = s.find('\r', i)) s.replace(i, 1, "<CR>");
  return s;
}

// The warnings shown in the toolkit's own message boxes, each read once it is on the
// screen and then closed with a click on its button.
class TBoxReader : public QObject {
 public:
  explicit TBoxReader(TXUser& user) : user_(user) {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start(20);
  }
  std::vector<std::string> Titles;

 private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box == busy_) continue;
      busy_ = box;
      timer_.stop();
      if (!QTest::qWaitForWindowExposed(box)) ADD_FAILURE() << "the warning did not come up";
      Titles.push_back(XTitleOf(*box));
      QAbstractButton* ok = box->buttons().isEmpty() ? nullptr : box->buttons().front();
      if (!ok || !user_.Click(*ok)) box->reject();
      busy_ = nullptr;
      timer_.start(20);
      return;
    }
  }
  TXUser& user_;
  QTimer timer_;
  QMessageBox* busy_ = nullptr;
};

class DriverNameTitles : public MainWindowOnTheServerTest {
 protected:
  TXUser User;
};

TEST_F(DriverNameTitles, AnIOWarriorsWindowsShowItsNameOnOneLine) {
  const struct {
    const char* Driver;
    std::string Title;
  } rows[] = {
      {"TWarrior", "CodeMercs IO-Warrior 24/40"},
      {"TWarrior56", "CodeMercs IO-Warrior 56"},
  };
  TDialogServiceScope real(&QtDialogService());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Driver);
    TIOBauteil* c = PlaceByName(row.Driver);
    ASSERT_NE(c, nullptr);
    TBoxReader boxes(User);
    std::string dialog;
    TModalScript modal;
    modal.Then([&](QDialog& dlg) {
      if (!QTest::qWaitForWindowExposed(&dlg)) ADD_FAILURE() << "the dialog did not come up";
      dialog = XTitleOf(dlg);
      QPushButton* cancel = nullptr;
      for (QPushButton* b : dlg.findChildren<QPushButton*>())
        for (const char* text : {"Abbrechen", "Cancel", "Annuler"})
          if (b->isVisible() && b->text().remove('&') == QLatin1String(text)) cancel = b;
      if (!cancel || !User.Click(*cancel)) ADD_FAILURE() << "the dialog took no click on Cancel";
      if (!QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitCapMs)) ADD_FAILURE() << "the dialog stayed";
      return dlg.result();
    });
    c->EditProperties();
    Form->StartSimulation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Titles.size() >= 2; }, kWaitCapMs))
        << boxes.Titles.size() << " warnings";
    Form->SB_StopClick();
    EXPECT_EQ(Shown(dialog), row.Title);
    for (const std::string& title : boxes.Titles) EXPECT_EQ(Shown(title), row.Title);
    Form->RootSheet->SetAllSelected(true);
    Form->RootSheet->DeleteSelected();
  }
}

}  // namespace
