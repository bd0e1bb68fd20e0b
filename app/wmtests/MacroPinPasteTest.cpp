// A named macro pin copied or cut on a macro's sheet and pasted back with the real
// keys (xdotool on the test's X server), dropped with a click: the macro's symbol
// names each of its pins after the macro pin of that number at once, the pasted one
// among them, as it does after the project was saved and opened again.
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "app/SheetView.h"
#include "core/Makro.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// The names the macro's symbol shows, inputs first, "|" between the sides.
std::string SymbolNames(const TMakro& macro) {
  std::string names;
  for (const auto& pin : macro.Inputs) names += "[" + pin->Name + "]";
  names += "|";
  for (const auto& pin : macro.Outputs) names += "[" + pin->Name + "]";
  return names;
}

TBTPin* MacroPinNamed(TPlatine& sheet, const std::string& name) {
  for (TBauteil* o : sheet.Objects)
    if (auto* pin = dynamic_cast<TBTPin*>(o); pin && pin->Name == name) return pin;
  return nullptr;
}

// A macro file with the macro pins IN (1) and OUT (2): one input, one output; they
// lie far enough from the sheet's corner to be centred in the view.
std::filesystem::path PairMacroFile(TForm1& form, TRecordingDialogs& dialogs, const std::filesystem::path& path) {
  form.NewProject();
  Place<TBTPin>(*form.RootSheet, 3000, 3000)->Name = "IN";
  Place<TBTPin>(*form.RootSheet, 3000, 3400)->Name = "OUT";
  dialogs.AnswerValue(path.string());
  form.MakroSpeichern1Click();
  form.NewProject();
  return path;
}

struct TPinPaste {
  const char* What;
  const char* Key;      // what takes the pin into the copy buffer
  const char* Pin;      // the macro pin taken
  const char* Symbol;   // the macro's pin names after the paste
};

const TPinPaste kPinPastes[] = {
    // IN, OUT and the copy of IN as 3: inputs 1 and 2, outputs 3 and 4 (none).
    {"IN copied and pasted", "ctrl+c", "IN", "[IN][OUT]|[IN][]"},
    // OUT becomes 1 when IN goes; IN comes back as 2.
    {"IN cut and pasted", "ctrl+x", "IN", "[OUT]|[IN]"},
    {"OUT copied and pasted", "ctrl+c", "OUT", "[IN][OUT]|[OUT][]"},
};

class MacroPinPaste : public MainWindowOnTheServerTest {};

TEST_F(MacroPinPaste, APastedMacroPinNamesItsPinOnTheMacroAtOnce) {
  if (IsSkipped()) return;
  TForm1& form = *Form;
  form.resize(1100, 800);
  TSheetView& view = *form.SheetView;
  QWidget& port = *view.viewport();
  TXUser user;
  const auto macroFile = PairMacroFile(form, Dialogs, Dir / "Paar.mak");

  for (const TPinPaste& c : kPinPastes) {
    SCOPED_TRACE(c.What);
    form.NewProject();
    form.ImportMacroFile(macroFile.string(), false, form.RootSheet.get());
    ASSERT_EQ(All<TMakro>().size(), 1u);
    TMakro& macro = *All<TMakro>()[0];
    ASSERT_EQ(SymbolNames(macro), "[IN]|[OUT]");
    form.ShowMacroSheet(&macro);
    TPlatine& inner = *macro.InnerSheet;
    ASSERT_EQ(form.ShownSheet, &inner);
    TBTPin* pin = MacroPinNamed(inner, c.Pin);
    ASSERT_NE(pin, nullptr);
    const TRect body = pin->Body;
    const TPoint centre{body.Left + body.Width() / 2, body.Top + body.Height() / 2};
    // The pin at the lower right of the view, away from the panel window, which
    // lies over the sheet's upper left.
    view.CentreOn(&inner, centre);
    const QPoint middle = view.SheetToScreen(centre);
    const QPoint lowerRight(port.width() * 3 / 4, port.height() * 3 / 4);
    view.CentreOn(&inner, view.ScreenToSheet(middle - (lowerRight - middle)));

    // Each point is on the sheet, not under the front panel window.
    auto onSheet = [&](QPoint px) {
      return QTest::qWaitFor([&] { return QApplication::widgetAt(port.mapToGlobal(px)) == &port; }, kWaitCapMs);
    };
    const QPoint pinPx = view.SheetToScreen(centre);
    ASSERT_TRUE(onSheet(pinPx));
    ASSERT_TRUE(user.Click(port, pinPx));
    ASSERT_EQ(inner.GetSingleSelected(), pin);

    ASSERT_TRUE(TXUser::Activate(form));
    ASSERT_TRUE(user.Key(c.Key));
    if (std::string(c.Key) == "ctrl+x") {
      ASSERT_TRUE(QTest::qWaitFor([&] { return MacroPinNamed(inner, c.Pin) == nullptr; }, kWaitCapMs));
    }
    ASSERT_TRUE(user.Key("ctrl+v"));
    ASSERT_EQ(inner.EditMode, TEditMode::Paste);
    // Dropped beside where it was taken.
    const QPoint dropPx = pinPx + QPoint(port.width() / 10, port.height() / 10);
    ASSERT_TRUE(onSheet(dropPx));
    ASSERT_TRUE(user.Click(port, dropPx));
    EXPECT_NE(inner.EditMode, TEditMode::Paste);

    EXPECT_EQ(SymbolNames(macro), c.Symbol);

    // What the project gives when it is opened again.
    const std::filesystem::path project = Dir / "Paar.prj";
    ASSERT_TRUE(form.SaveProjectFile(project.string()));
    form.NewProject();
    ASSERT_TRUE(form.OpenProjectFile(project.string()));
    ASSERT_EQ(All<TMakro>().size(), 1u);
    EXPECT_EQ(SymbolNames(*All<TMakro>()[0]), c.Symbol) << "opened again";
  }
}

}  // namespace
