// The switch's look dialog through its handlers, the six switch components through
// the harness, and the screenshots of the pictures, a panel of switches and the dialog.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <fstream>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "core/Translate.h"
#include "frontpanel/DLG_Schalter_Taster.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/PictureResources.h"
#include "frontpanel/bound/BT_Schalter.h"
#include "platform/Clock.h"
#include "platform/GraphicsQt.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

using SwitchDialog = PanelTest;

std::string Title(QGroupBox* g) { return g->title().toStdString(); }

// The element asks for Default on, yet Fill shows off and locks the choice, because push mode
// takes precedence. The mode also decides the window title.
TEST_F(SwitchDialog, OnAPushButtonTheDefaultIsFixedToOff) {
  TSchalter e;
  e.SetTaster(true);
  e.Default = true;
  TSchalterDlg dlg(e);
  dlg.Fill();
  EXPECT_FALSE(dlg.DefaultBox->isEnabled());
  EXPECT_FALSE(dlg.RB_DefOn->isEnabled());
  EXPECT_TRUE(dlg.RB_DefOff->isChecked());
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Taster");
}

TEST_F(SwitchDialog, TurnsAndPreviews) {
  TSchalter e;
  TSchalterDlg dlg(e);
  dlg.Fill();
  dlg.FormShow();
  // Four turns of a quarter each lead back to 0. One step the other way from 0 wraps to 3 and not
  // to -1.
  for (int i = 0; i < 4; ++i) dlg.BitBtn2Click();
  EXPECT_EQ(dlg.Rotation, 0);
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.Rotation, 3);
  // Goes from 3 back to 0, so that the size check below sees an unturned picture.
  dlg.BitBtn2Click();

  // A kind-5 picture is shown at half its size, centred.
  dlg.Typ->setCurrentIndex(Wippe1);
  dlg.UpdatePicturePreview();
  // The picture measures 100 x 144, so half is 50 x 72. With the corner at 43, 28 its centre lies
  // at 43 + 25 = 68 and 28 + 36 = 64.
  EXPECT_EQ(dlg.Image1->geometry(), QRect(43, 28, 50, 72));

  // The timer flips looks 0, 2 and 3; look 1 stays still.
  dlg.Typ->setCurrentIndex(Kippschalter2);
  dlg.UpdatePicturePreview();
  const QImage off = dlg.Image1->pixmap().toImage();
  // The handler is called directly, so the test neither waits for the timer nor depends on its
  // interval.
  dlg.VorschauTimerTimer();
  EXPECT_NE(dlg.Image1->pixmap().toImage(), off);
  dlg.TypCombo->setCurrentIndex(3);
  dlg.TypComboChange();
  // The dialog is not on screen here, so isVisible() would be false for both boxes. isVisibleTo()
  // tells whether a box would appear together with the dialog.
  EXPECT_TRUE(dlg.GB_Plastik->isVisibleTo(&dlg));
  EXPECT_FALSE(dlg.GB_Bitmap->isVisibleTo(&dlg));
  // The lamp's state is remembered rather than assumed, since the check is about the change from
  // one tick to the next.
  const bool lit = dlg.Lampe->LedOn();
  dlg.VorschauTimerTimer();
  EXPECT_NE(dlg.Lampe->LedOn(), lit);
  dlg.TypCombo->setCurrentIndex(2);
  dlg.TypComboChange();
  // Two different sizes make the alternation measurable through Image2 without comparing pixels.
  // The first tick settles on one of the pictures, the second must show the other.
  dlg.OnPicture.Bitmap.SetSize(4, 4);
  dlg.OffPicture.Bitmap.SetSize(6, 6);
  dlg.VorschauTimerTimer();
  const QSize first = dlg.Image2->size();
  dlg.VorschauTimerTimer();
  EXPECT_NE(dlg.Image2->size(), first);
  dlg.TypCombo->setCurrentIndex(1);
  dlg.TypComboChange();
  // Look 1 is held still in two ways: the timer is stopped, and a tick that arrives anyway leaves
  // the button's colours alone.
  EXPECT_FALSE(dlg.VorschauTimer->isActive());
  const TColor begin = dlg.GradBtn1->BeginColor();
  dlg.VorschauTimerTimer();
  EXPECT_EQ(dlg.GradBtn1->BeginColor(), begin);
}

TEST_F(SwitchDialog, AFileThatIsNoBitmapIsReported) {
  TTempDir dir;
  const auto path = dir.Path() / "not.bmp";
  {
    // The inner scope closes the stream, so the text is on disk before the dialog opens the file.
    std::ofstream out(path);
    out << "no picture";
  }
  TSchalter e;
  TSchalterDlg dlg(e);
  dlg.Fill();
  TRecordingDialogs dialogs;
  // Answers the open-file request with the path; the error message is the second request recorded.
  dialogs.AnswerValue(path.string());
  dlg.BitBtn3Click(0);
  // An ASSERT, because the next lines index both entries.
  ASSERT_EQ(dialogs.Requests.size(), 2u);
  EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::OpenFile);
  EXPECT_EQ(dialogs.Requests[1].Type, mtError);
  // The dialog's picture is the element's still.
  EXPECT_EQ(dlg.OffPicture.Width(), e.OffPicture.Width());
}

// EditProperties runs the dialog, and the queued script step plays the user in it. The step's
// return value ends the dialog: 1 applies the changes and is also what EditProperties returns.
// Each call uses up one step, so a step is queued before each call.
TEST_F(SwitchDialog, ApplyingLookOneAndLookThree) {
  TSchalter e;
  TModalScript script;
  TRecordingDialogs dialogs;
  // The answers are used in order: the click on VonColShape takes 0x0000FF, the one on bisColShape
  // 0x00FF00.
  dialogs.AnswerColor(0x0000FF).AnswerColor(0x00FF00);
  script.Then([&](QDialog& d) {
    auto& dlg = static_cast<TSchalterDlg&>(d);
    dlg.TypCombo->setCurrentIndex(1);
    dlg.TypComboChange();
    dlg.VonColShapeMouseDown();
    dlg.bisColShapeMouseDown();
    dlg.RB_DefOn->setChecked(true);
    return 1;
  });
  EXPECT_EQ(e.EditProperties(), 1);
  EXPECT_EQ(e.Look, 1);
  // The default position is on, so the button shows the colours exchanged.
  EXPECT_TRUE(e.GetEingeschaltet());
  // While on, the button has its two colours swapped and would report 0x00FF00 as its first.
  // Switching off first lets the next lines read them as they were chosen.
  e.SetEingeschaltet(false);
  EXPECT_EQ(e.Button().BeginColor(), 0x0000FF);
  EXPECT_EQ(e.Button().TxtHiliteClr(), 0x0000FF);
  EXPECT_EQ(e.Button().EndColor(), 0x00FF00);
  EXPECT_TRUE(e.Button().isVisibleTo(&e));

  // A second pass over the same element, which now starts from look 1. It shows that a change of
  // look swaps the visible control.
  script.Then([&](QDialog& d) {
    auto& dlg = static_cast<TSchalterDlg&>(d);
    dlg.TypCombo->setCurrentIndex(3);
    dlg.CB_Form->setCurrentIndex(5);
    dlg.CB_FormChange();
    // Entry 3 is the last of the four angles 0, 900, 1800 and -900, given in tenths of a degree.
    dlg.cbWinkel->setCurrentIndex(3);
    dlg.cbWinkelChange();
    return 1;
  });
  e.EditProperties();
  EXPECT_EQ(e.Lamp().LedClass(), ialcRomb);
  // The light keeps a quarter turn back as -90 degrees.
  EXPECT_EQ(e.Lamp().Angle(), -900);
  EXPECT_TRUE(e.Lamp().isVisibleTo(&e));
}

// Checks the mapping in three ways: the static function alone, Fill choosing the entry for a lamp
// already turned, and every entry set on the preview lamp and mapped back.
TEST_F(SwitchDialog, TheAngleListMapsFourAngles) {
  const int angles[] = {0, 900, 1800, -900};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TSchalterDlg::AngleIndex(angles[i]), i);
  // An angle outside the list gives -1, which a combo box takes as no selection.
  EXPECT_EQ(TSchalterDlg::AngleIndex(450), -1);
  TSchalter e;
  e.Lamp().SetAngle(-900);
  TSchalterDlg dlg(e);
  dlg.Fill();
  EXPECT_EQ(dlg.cbWinkel->currentIndex(), 3);
  for (int i = 0; i < 4; ++i) {
    dlg.cbWinkel->setCurrentIndex(i);
    dlg.cbWinkelChange();
    EXPECT_EQ(TSchalterDlg::AngleIndex(dlg.Lampe->Angle()), i);
  }
}

// Hotkeys are edited in a dialog of their own that writes to the element when it is accepted.
// Cancelling the outer dialog afterwards does not take them back, while look, hint and rotation
// stay as they were.
TEST_F(SwitchDialog, CancelKeepsAllButTheHotkeys) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TSchalter e;
  // The whole record serves as reference, so a change to any stored property shows up, not just to
  // those checked by name.
  const std::string before = ElementRecord(e);
  TModalScript script;
  script.Then([&](QDialog& d) {
    auto& dlg = static_cast<TSchalterDlg&>(d);
    dlg.TypCombo->setCurrentIndex(1);
    dlg.HintEdit->setText("Changed");
    dlg.BitBtn2Click();
    // Opens the nested dialog, which consumes the second script step while the first is still
    // running. That step has to be queued before EditProperties is called.
    dlg.HotBtnClick();
    return 2;
  });
  script.Then([&](QDialog&) {
    // One row for each of the element's ten hotkeys.
    EXPECT_EQ(DialogRowCaptions().size(), 10u);
    auto* row = DialogRow<THotkeyPropEditor>(0);
    row->KeyCombo->setCurrentIndex(KeyCodeToIndex('Q'));
    row->ActionCombo->setCurrentIndex(2);
    // Accepts the inner dialog alone; the outer one ends with the 2 returned by the first step.
    return mrOk;
  });
  EXPECT_EQ(e.EditProperties(), 2);
  EXPECT_EQ(e.Hint, "Schalter");
  EXPECT_EQ(e.Look, 0);
  EXPECT_EQ(e.Hotkeys[0]->KeyCode, 'Q');
  EXPECT_EQ(e.Hotkeys[0]->ActionIndex, 2);
  // Puts the one permitted change back by hand, so that the record must match the earlier one byte
  // for byte.
  e.Hotkeys[0]->KeyCode = 0;
  e.Hotkeys[0]->ActionIndex = 0;
  EXPECT_EQ(ElementRecord(e), before);
}

TEST_F(SwitchDialog, TextsInEnglishAndFrench) {
  // LanguageIndex is global, so it is restored at the end. The checks in between are EXPECTs,
  // which do not leave the test early and skip that.
  const int saved = globals::LanguageIndex;
  const struct {
    int language;
    const char* form;
    const char* hint;
    const char* preview;
    const char* cancel;
    const char* hotkeys;
    const char* firstLook;
    const char* shape;
  } cases[] = {
      {1, "Switch / Push button", "Hint", "Preview", "&Cancel", "&Hotkeys...", "Switch / Push button", "Rectangle"},
      {2, "Interrupteur / Bouton-poussoir", "Commentaire", "Vue préliminaire", "&Annuler", "&Raccourcis...",
       "Interrupteur / Bouton-poussoir", "Rectangle"},
  };
  for (const auto& k : cases) {
    // The language has to be set before the dialog is built: the texts are checked straight after
    // construction, without a call of Fill.
    globals::LanguageIndex = k.language;
    TSchalter e;
    TSchalterDlg dlg(e);
    EXPECT_EQ(dlg.windowTitle().toStdString(), k.form);
    EXPECT_EQ(Title(dlg.GB_Hint), k.hint);
    EXPECT_EQ(Title(dlg.GroupBox5), k.preview);
    EXPECT_EQ(Title(dlg.GroupBox8), k.preview);
    EXPECT_EQ(dlg.Button2->text().toStdString(), k.cancel);
    EXPECT_EQ(dlg.HotBtn->text().toStdString(), k.hotkeys);
    EXPECT_EQ(dlg.TypCombo->itemText(0).toStdString(), k.firstLook);
    EXPECT_EQ(dlg.CB_Form->itemText(0).toStdString(), k.shape);
    EXPECT_EQ(dlg.Button1->text().toStdString(), "&OK");
  }
  globals::LanguageIndex = 2;
  TSchalter e;
  TSchalterDlg french(e);
  EXPECT_EQ(french.Typ->itemText(10).toStdString(), "Modèle à poussoir rond");
  EXPECT_EQ(french.Farbe->itemText(0).toStdString(), "Noir / Blanc");
  EXPECT_EQ(french.BitBtn3->text().toStdString(), "Charger image pour état OFF");
  globals::LanguageIndex = saved;
}

// ---- components ----

template <class C>
struct TBoundSwitch {
  // Declared before element and therefore destroyed after it, so the raw Component pointer stays
  // valid for as long as the element lives.
  std::unique_ptr<C> component = MakeObject<C>();
  TSchalter element;
  // Joins the two in both directions: the component reads the element's state, and the element
  // knows its component. Push mode is set before they are joined.
  explicit TBoundSwitch(bool push = false) {
    if (push) element.SetTaster(true);
    component->SetPanelElement(&element);
    element.Component = component.get();
    component->LayoutPins();
  }
};

// The output is 5 for on and 0 for off. The element is already on when the simulation starts, and
// the first step must deliver that state without a further change.
TEST_F(SwitchDialog, LogicSwitchesDriveOnChange) {
  TBoundSwitch<TBTSchalter> s;
  s.element.SetEingeschaltet(true);
  s.component->SimStart();
  TDrive drive(*s.component);
  drive.Step();
  EXPECT_EQ(Out(*s.component, 0), 5.0L);
  s.element.SetEingeschaltet(false);
  drive.Step();
  EXPECT_EQ(Out(*s.component, 0), 0.0L);
  // An inverted output drives 0 while on.
  s.component->Outputs[0]->Inverted = true;
  s.element.SetEingeschaltet(true);
  drive.Step();
  EXPECT_EQ(Out(*s.component, 0), 0.0L);
}

TEST_F(SwitchDialog, AWebPressedPushButtonFallsInTheCycleAfterTheEndingReading) {
  // The clock counts in nanoseconds and stands still between calls, so the length of the press
  // does not depend on the speed of the machine.
  TVirtualClockScope clock(100'000'000);  // 100 ms a cycle
  TBoundSwitch<TBTTaster> t(true);
  t.component->SimStart();
  TDrive drive(*t.component);
  t.element.WebAction(2);
  // One value for each cycle from 0 to 500 ms. The press lasts 250 ms, but its end is noticed at a
  // reading: 300 ms still gives 5, and 400 ms is the first to give 0.
  const std::vector<Extended> expected{5.0L, 5.0L, 5.0L, 5.0L, 0.0L, 0.0L};
  std::vector<Extended> seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    drive.Step();
    seen.push_back(Out(*t.component, 0));
    // Advancing after the step puts the first reading at 0 ms, the moment of the press itself.
    clock->AdvanceCycle();
  }
  // Readings at 0, 100, 200, 300 ms: the one at 300 ends the press and still gives on.
  EXPECT_EQ(seen, expected);
}

// Covers both directions of routing. The first component passes one of two inputs to its output;
// the second sends its single input to one of two outputs and holds the other at 0.
TEST_F(SwitchDialog, RoutingSwitchesPickAndSend) {
  TBoundSwitch<TBTAnalogSchalter> pick;
  TDrive in(*pick.component);
  in.Value(0, 3.3L).Value(1, 7.0L).Step();
  EXPECT_EQ(Out(*pick.component, 0), 3.3L);
  pick.element.SetEingeschaltet(true);
  // No new values are given: the inputs keep theirs from the step before, and only the switch
  // position changes.
  in.Step();
  EXPECT_EQ(Out(*pick.component, 0), 7.0L);
  // Input 1 is the one being passed, so opening it brings the output to 0 instead of keeping the
  // last 7.
  in.Open(1).Step();
  EXPECT_EQ(Out(*pick.component, 0), 0.0L);

  TBoundSwitch<TBTAnalogSchalter2> send;
  // The outputs are stored in reverse of their names: index 0 is A1 and index 1 is A0. Off
  // therefore sends the value to index 1, on to index 0.
  EXPECT_EQ(send.component->Outputs[0]->Name, "A1");
  EXPECT_EQ(send.component->Outputs[1]->Name, "A0");
  TDrive one(*send.component);
  one.Value(0, 2.0L).Step();
  EXPECT_EQ(Out(*send.component, 0), 0.0L);
  EXPECT_EQ(Out(*send.component, 1), 2.0L);
  send.element.SetEingeschaltet(true);
  one.Step();
  EXPECT_EQ(Out(*send.component, 0), 2.0L);
  EXPECT_EQ(Out(*send.component, 1), 0.0L);
}

TEST_F(SwitchDialog, PrefixesPinsAndPushModeByClass) {
  const int saved = globals::LanguageIndex;
  const struct {
    int language;
    const char* prefix;
  } cases[] = {{0, "TA"}, {1, "PBA"}, {2, "PBA"}};
  for (const auto& k : cases) {
    // Set before MakeObject, since the prefix is read from the fresh component.
    globals::LanguageIndex = k.language;
    EXPECT_EQ(MakeObject<TBTAnalogTaster2>()->Prefix, k.prefix);
  }
  globals::LanguageIndex = saved;
  auto two = MakeObject<TBTAnalogSchalter>();
  EXPECT_EQ(two->Inputs[0]->Name, "E0");
  EXPECT_EQ(two->Inputs[1]->Name, "E1");
  EXPECT_EQ(two->PanelElementClass, "TSchalter");
  EXPECT_EQ(MakeObject<TBTTaster>()->InputCount, 0);
  // Pin counts read from a file are forced.
  auto written = MakeObject<TBTAnalogTaster2>();
  // Deliberately wrong counts of 5 and 0 go into the record. The reading component must still end
  // with the 1 input and 2 outputs that its class has.
  written->SetInputCount(5);
  written->SetOutputCount(0);
  auto read = MakeObject<TBTAnalogTaster2>();
  ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  EXPECT_EQ(read->InputCount, 1);
  EXPECT_EQ(read->OutputCount, 2);
}

// The end point of the blade: the last LineTo of width 2 before the contacts.
TPoint BladeEnd(TBTSwitchBase& c, bool mirrored) {
  c.SetMirrored(mirrored);
  // Mirroring changes where the pins lie, so they are laid out again before painting. The
  // component stays mirrored or not as asked after the return, which the callers rely on.
  c.LayoutPins();
  TRecordingCanvas canvas(400, 400);
  c.Paint(canvas);
  const auto lines = canvas.CallsNamed("LineTo");
  // Takes the last LineTo recorded, so it depends on Paint drawing the blade after any other line
  // and on at least one line being recorded.
  const auto& blade = lines[lines.size() - 1];
  return {blade.Args[0], blade.Args[1]};
}

// The switch is off and passes input 0, so the blade must end on that pin's side of the output: 14
// above it normally, 14 below it when mirrored.
TEST_F(SwitchDialog, SymbolsLeanTowardTheInputPassed) {
  TBoundSwitch<TBTAnalogSchalter> s;
  // Read before the first BladeEnd call and valid for the unmirrored layout only. The check after
  // mirroring reads the pin again.
  const int e0 = s.component->Inputs[0]->Y, e1 = s.component->Inputs[1]->Y;
  EXPECT_EQ(BladeEnd(*s.component, false).Y, s.component->Outputs[0]->Y - 14);
  EXPECT_LT(std::abs(BladeEnd(*s.component, false).Y - e0), std::abs(BladeEnd(*s.component, false).Y - e1));
  // Mirrored, the lower input is "E0" and the blade leans down.
  const TPoint mirrored = BladeEnd(*s.component, true);
  EXPECT_EQ(mirrored.Y, s.component->Outputs[0]->Y + 14);
  EXPECT_GT(s.component->Inputs[0]->Y, s.component->Outputs[0]->Y - 1);
  // The logic switch's blade lies flat while on.
  TBoundSwitch<TBTSchalter> logic;
  logic.element.SetEingeschaltet(true);
  TRecordingCanvas canvas(400, 400);
  logic.component->ShowComponentStates = true;
  logic.component->PaintComponentStates(canvas);
  EXPECT_TRUE(logic.component->Drawn());
}

// ---- screenshots ----

void Save(QWidget& w, const char* name) {
  // Saving a picture does not create folders, so the path is made first. mkpath also succeeds when
  // the folder is already there.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(w.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/%1.png").arg(name)));
}

// The pictures are for looking at and are not compared with a reference; the checks cover only
// that each file could be written.
TEST_F(SwitchDialog, Screenshots) {
  if (!TranslationTableExists()) BuildTranslationTable();
  // Every picture: a row of off and on per kind, a column pair per colour.
  QImage sheet(5 * 230, 11 * 150, QImage::Format_RGB32);
  sheet.fill(Qt::lightGray);
  {
    // The block ends the painter before the sheet is saved.
    QPainter p(&sheet);
    for (int colour = 0; colour < 5; ++colour)
      for (int kind = 0; kind < 11; ++kind)
        for (int on = 0; on < 2; ++on) {
          TBmpPicture b;
          // Colours are 100 numbers apart, kinds 2, and on follows off. Colour 3, kind 2, off
          // gives 12100 + 300 + 4 = 12404, the same picture that look 2 loads below.
          LoadPictureResource(b, 12100 + 100 * colour + 2 * kind + on);
          // Colour 1, kind 2, on lands at 230 + 110 + 4 = 344 across and 2 * 150 + 3 = 303 down.
          // The cells of 110 x 150 hold the largest pictures, 102 wide and 144 high.
          p.drawImage(colour * 230 + on * 110 + 4, kind * 150 + 3, BitmapImage(b.Bitmap));
        }
  }
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(sheet.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/switch-pictures.png")));

  QWidget panel;
  panel.resize(560, 140);
  panel.setAutoFillBackground(true);
  for (int look = 0; look < 4; ++look)
    for (int on = 0; on < 2; ++on) {
      // The panel becomes the parent and deletes the switch with itself, so the bare new needs no
      // delete.
      auto* s = new TSchalter;
      s->setParent(&panel);
      s->SetBisteTransparent(false);
      s->Look = static_cast<std::int16_t>(look);
      if (look == 2) {
        LoadPictureResource(s->OffPicture, 12404);
        LoadPictureResource(s->OnPicture, 12405);
      }
      if (look == 1) s->Button().SetCaption("&Start");
      // Off and on of one look stand side by side, 64 apart. The last, look 3 on, starts at 10 + 7
      // * 64 = 458 and ends at 514, inside the panel's 560.
      s->SetBounds(10 + (2 * look + on) * 64, 10, 56, look == 0 ? 46 : 56);
      if (look == 0) s->SetFarbe(look);
      s->ShowLook();
      s->SetEingeschaltet(on == 1);
    }
  auto* push = new TSchalter;
  push->setParent(&panel);
  push->SetTaster(true);
  push->SetBisteTransparent(false);
  // Comes after SetTaster, which sets a size of its own.
  push->SetBounds(10, 80, 26, 26);
  push->SetFarbe(rot);
  panel.show();
  Save(panel, "switches");

  TSchalter e;
  TSchalterDlg dlg(e);
  dlg.Fill();
  // Indexed by look, in the order of the entries in TypCombo.
  const char* names[] = {"switch-dialog-pictures", "switch-dialog-button", "switch-dialog-user", "switch-dialog-lamp"};
  for (int look = 0; look < 4; ++look) {
    dlg.TypCombo->setCurrentIndex(look);
    dlg.FormShow();
    Save(dlg, names[look]);
  }
}

}  // namespace
