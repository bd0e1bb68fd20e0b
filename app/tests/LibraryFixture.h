// A main window in a program folder that holds the shipped library files, with
// every component class of the program registered.
#pragma once

#include "AppFixture.h"
#include "TestPaths.h"
#include "app/LibraryFile.h"
#include "components/Families.h"
#include "core/Registration.h"

class LibraryAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    RegisterBaseClasses(ClassRegistry());
    RegisterCircuitClasses(ClassRegistry());
    RegisterComponentClasses(ClassRegistry());
    WriteLibraryFiles(Dir / "TAV_BIBO", ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST));
  }
};
