// A fresh folder for each test inside the process's own program folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

class FileTest : public ::testing::Test {
 protected:
  std::vector<std::string> Listing() const { return dir_.Listing(); }

  TTempDir dir_{files::ProgramDir()};
};
