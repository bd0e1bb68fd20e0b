// The property dialog under test: the translation table built, the modal script that
// answers the dialog, its rows and their captions, and the language and run flags set back
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <string>
#include <vector>

#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "testsupport/platform/TestModal.h"

// The editor of one row of the shared property dialog and the captions of all, as a
// scripted step sees them.
template <class Editor>
Editor* DialogRow(int index) {
  return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
}

inline std::vector<std::string> DialogRowCaptions() {
  std::vector<std::string> out;
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  for (int i = 0; i < sheet.RowCount(); ++i) out.push_back(sheet.Row(i)->Caption);
  return out;
}

class TPropertyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    globals::LanguageIndex = 0;
    globals::SimulationRunning = false;
    globals::RuntimeMode = false;
  }
  template <class Editor>
  static Editor* Row(int index) {
    return DialogRow<Editor>(index);
  }
  static std::vector<std::string> Captions() { return DialogRowCaptions(); }
  // `rows` followed by the options block.
  static std::vector<std::string> WithOptions(std::vector<std::string> rows) {
    for (const char* o : {"Optionen", "Name", "Zur Laufzeit einstellbar"}) rows.push_back(Translate(o));
    return rows;
  }
  TModalScript modal;
};
