// The start every test of the serial module drivers shares: German texts,
// the module drivers registered, and the fake device on COM 3.
#pragma once

#include "core/Translate.h"
#include "hardware/modules/Modules.h"
#include "testsupport/hardware/SerialFixtures.h"

class ModuleSerialTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    if (!TranslationTableExists()) BuildTranslationTable();
    RegisterModuleDrivers(ClassRegistry());
  }
  TFakeSerialLine& Line() { return FakeCom(3); }
};
