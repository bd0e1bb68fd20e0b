// What the panel tests share: hand-made typed-value bytes, a fixture that
// registers the panel classes on fresh globals, and a design holding elements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/Globals.h"
#include "core/Translate.h"
#include "frontpanel/FP_Designer.h"
#include "testsupport/frontpanel/ElementBytes.h"

// The typed-value builder shared with the other tests of panel elements.
using TBytes = TElementBytes;

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel::RegisterPanelClasses();
    panel::ElementCascade = {0, 0};
    panel::GridSize = 16;
    panel::GridVisible = false;
    panel::RootPanelName.clear();
    globals::FrontPanelColor = 14215660;
    globals::SimulationRunning = false;
    globals::ProjectModified = false;
  }
  void TearDown() override {
    panel::RootPanelName.clear();
    globals::UndoSnapshotHook = nullptr;
  }
};

// The panel tests whose elements open their property dialog or show translated texts.
class PanelDialogTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    globals::LanguageIndex = 0;
    PanelTest::TearDown();
  }
};
