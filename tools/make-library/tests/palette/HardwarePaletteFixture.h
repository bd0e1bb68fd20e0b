// A shown main window whose program folder holds the library files the build
// made, every class of the program registered, German texts and the slow run:
// hardware is placed from its palette group with the mouse, as a user does.
#pragma once

#include <QAction>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "TestPaths.h"
#include "app/Bibo.h"
#include "app/LibraryFile.h"
#include "app/SheetView.h"
#include "components/Families.h"
#include "core/Registration.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"

// The table's groups of hardware, in index order.
inline std::vector<int> HardwareGroups() {
  std::vector<int> out;
  for (int i = 0; i < kPaletteGroupCount; ++i)
    if (PaletteGroupTable()[static_cast<std::size_t>(i)].Kind == TPaletteKind::Hardware) out.push_back(i);
  return out;
}

// The components of a sheet (its wires left out).
inline std::vector<TIOBauteil*> Components(const TPlatine& sheet) {
  std::vector<TIOBauteil*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<TIOBauteil*>(o)) out.push_back(c);
  return out;
}

class HardwarePaletteTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    RegisterBaseClasses(ClassRegistry());
    RegisterCircuitClasses(ClassRegistry());
    RegisterComponentClasses(ClassRegistry());
    std::filesystem::copy(KORVIX_LIBRARY_DIR, Dir / "TAV_BIBO");
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=0\n");
    SetSlow();
  }

  // Shown, with its first show handled: the quick-find index built.
  TForm1& Shown() {
    TForm1& form = Make();
    form.showNormal();
    form.resize(1280, 800);
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    ProcessEvents();
    EXPECT_TRUE(form.ShowDone);
    return form;
  }

  QAction* GroupItem(int group) const {
    for (int top = 0; top < 5; ++top)
      for (QAction* a : Form->PaletteGroupItems(top))
        if (a->data().toInt() == group) return a;
    return nullptr;
  }

  static int GroupOfFile(const std::string& file) {
    for (int i = 0; i < kPaletteGroupCount; ++i)
      if (file == PaletteGroupTable()[static_cast<std::size_t>(i)].FileName) return i;
    return -1;
  }

  // A pixel inside prototype i of the shown group, right of its help and information boxes.
  QPoint Inside(int i) const {
    const TBibo& p = *Form->Bibo;
    return {p.ToPixels(200), p.ToPixels(p.Positions[static_cast<std::size_t>(i)] - 60)};
  }

  // Prototype i of the shown group clicked and the copy that hangs at the mouse
  // put down on the sheet; the new component, or nullptr when nothing came.
  TBTHardware* PlaceShown(int i) {
    TForm1& form = *Form;
    QTest::mouseClick(form.Bibo, Qt::LeftButton, {}, Inside(i));
    if (form.RootSheet->EditMode != TEditMode::Paste) return nullptr;
    QWidget* port = form.SheetView->viewport();
    const QPoint at(420, 320);
    QTest::mouseMove(port, at - QPoint(3, 3));
    QTest::mouseMove(port, at);
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    return dynamic_cast<TBTHardware*>(form.RootSheet->GetSingleSelected());
  }

  // The prototype of a driver class in a group, shown in the palette: its index, or -1.
  int ShowDriver(int group, const std::string& driver) {
    Form->ShowPaletteGroup(GroupItem(group));
    const auto& protos = Form->Bibo->Prototypes;
    for (std::size_t i = 0; i < protos.size(); ++i)
      if (PlacedClassName(*protos[i]) == driver) return static_cast<int>(i);
    return -1;
  }
};
