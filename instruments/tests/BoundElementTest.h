// What the tests of the plotting elements share: the element shown and its
// component tied to it as the main window ties them, its inputs driven through
// `drive`, under fixed number, time and date formats and the translation table.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/Translate.h"
#include "platform/Locale.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

template <class ElementT, class ComponentT>
class TBoundElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userlocale::SetOverride(userlocale::Override{".", "%H:%M:%S", "%d.%m.%Y"});
    if (!TranslationTableExists()) BuildTranslationTable();
    BeforeElement();
    element = std::make_unique<ElementT>();
    element->show();
    component = MakeObject<ComponentT>();
    component->SetPanelElement(element.get());
    element->Component = component.get();
    component->LayoutPins();
    drive = std::make_unique<TDrive>(*component);
  }
  void TearDown() override {
    drive.reset();
    component.reset();
    element.reset();
    AfterElement();
    userlocale::SetOverride(std::nullopt);
  }
  // What a test sets up before the element is made, and takes down after it is gone.
  virtual void BeforeElement() {}
  virtual void AfterElement() {}

  TRecordingDialogs dialogs;
  TTempDir temp;
  std::unique_ptr<ElementT> element;
  std::unique_ptr<ComponentT> component;
  std::unique_ptr<TDrive> drive;
};
