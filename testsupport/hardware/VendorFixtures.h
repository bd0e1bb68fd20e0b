// What the tests of vendor-library drivers share: every binding unloaded around
// each test, fakes staged into the program folder, and the dialogs recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/VendorLibrary.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestDialogs.h"

class VendorDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override { ResetVendorBindings(); }

  // The captions of the message boxes shown so far.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> captions;
    for (const auto& r : Dialogs.Requests) captions.push_back(r.Caption);
    return captions;
  }

  TRecordingDialogs Dialogs;
};
