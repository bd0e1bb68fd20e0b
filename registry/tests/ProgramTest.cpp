// What the running program hands the families once its main window exists.
#include <gtest/gtest.h>

#include <QWidget>

#include "hardware/boards/AX_Controls.h"
#include "hardware/modules/DLG_Sendra.h"
#include "registry/Program.h"

namespace {

TEST(MainWindowFamilies, OwnTheBoardsControlsAndOfferTheModuleFormWhileTheWindowLives) {
  QWidget window;
  {
    const TMainWindowFamilies families(&window);
    EXPECT_EQ(ControlOwner(), &window);
    ASSERT_NE(SendraConfigForm(), nullptr);
    EXPECT_FALSE(SendraConfigForm()->StandAlone) << "the program's form, not the stand-alone one";
  }
  EXPECT_EQ(ControlOwner(), nullptr) << "no control outlives the window as its owner";
}

}  // namespace
