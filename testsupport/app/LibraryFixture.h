// A main window in a program folder that holds the shipped library files, with
// every component class of the program registered.
#pragma once

#include <QAction>
#include <QTest>

#include "TestPaths.h"
#include "app/Bibo.h"
#include "app/LibraryFile.h"
#include "core/Registration.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"

class LibraryAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    RegisterBaseClasses(ClassRegistry());
    RegisterCircuitClasses(ClassRegistry());
    RegisterComponentClasses(ClassRegistry());
    StageLibraryFiles(Dir / "TAV_BIBO");
  }
  virtual void StageLibraryFiles(const std::filesystem::path& folder) {
    WriteLibraryFiles(folder, ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST));
  }

  // Shown, with its first show handled: the quick-find index built and group 16 shown.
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
  // The palette menu's item of a group.
  QAction* GroupItem(int group) const {
    for (int top = 0; top < 5; ++top)
      for (QAction* a : Form->PaletteGroupItems(top))
        if (a->data().toInt() == group) return a;
    return nullptr;
  }
  // A pixel inside prototype i of the shown group, right of its help and information boxes.
  QPoint Inside(int i) const {
    const TBibo& p = *Form->Bibo;
    return {p.ToPixels(200), p.ToPixels(p.Positions[static_cast<std::size_t>(i)] - 60)};
  }
};
