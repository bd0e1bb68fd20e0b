// A shown main window whose program folder holds the built library files, every class
// of the program registered, German texts and the slow run: hardware is placed
// from its palette group with the mouse, as a user does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/SheetView.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "testsupport/app/LibraryFixture.h"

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

class HardwarePaletteTest : public LibraryAppTest {
 protected:
  void SetUp() override {
    LibraryAppTest::SetUp();
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=0\n");
    SetSlow();
  }
  // The files the build made: written anew for every test, they would take most of its time.
  void StageLibraryFiles(const std::filesystem::path& folder) override {
    std::filesystem::copy(KORVIX_LIBRARY_DIR, folder);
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
