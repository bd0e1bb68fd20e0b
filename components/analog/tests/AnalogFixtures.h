// Helpers for the analog component tests: components made through a registry of the
// analog family, and the rows of the shared property dialog while a test's script runs.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <memory>
#include <string>
#include <vector>

#include "ComponentFixtures.h"
#include "components/analog/Analog.h"
#include "core/DLG_Default.h"
#include "core/DLG_PropSheet.h"
#include "core/Registration.h"
#include "core/Translate.h"
#include "platform/TestModal.h"
#include "testsupport/classes/EveryClass.h"

// Builds analog components by class name and reads back what the tests check: pin names, dialog
// rows and captions. The components come from a registry that is filled on the first call and then
// shared by every later one. For dialogs, a test queues a script in the fixture's modal member,
// and the script reaches the rows of the shared dialog while it is open.
inline TClassRegistry& AnalogRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterAnalogClasses(*r);
    return r;
  }();
  return *registry;
}

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  return CreateComponent(className, AnalogRegistry());
}

template <class T>
std::unique_ptr<T> CreateAs(const std::string& className) {
  // The component stays owned here until the cast has succeeded, so a class of another type is
  // destroyed on return and the caller gets nullptr.
  std::unique_ptr<TIOBauteil> c = Create(className);
  auto* t = dynamic_cast<T*>(c.get());
  if (!t) return nullptr;
  c.release();
  return std::unique_ptr<T>(t);
}

inline std::vector<std::string> PinNames(const TIOBauteil::PinList& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p->Name);
  return names;
}

// A dialog test: the language and the run flags are set back after it.
class AnalogDialogs : public ::testing::Test {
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
    // The cast is unchecked: Editor must be the type that row really holds.
    return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
  }
  static std::vector<std::string> Captions() {
    std::vector<std::string> out;
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    for (int i = 0; i < sheet.RowCount(); ++i) out.push_back(sheet.Row(i)->Caption);
    return out;
  }
  static std::vector<std::string> WithOptions(std::vector<std::string> rows) {
    // Just these three captions are translated here; the rows passed in must already read as the
    // dialog shows them.
    for (const char* o : {"Optionen", "Name", "Zur Laufzeit einstellbar"}) rows.push_back(Translate(o));
    return rows;
  }
  TModalScript modal;
};
