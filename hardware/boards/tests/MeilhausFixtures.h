// What the Meilhaus driver tests share: every board fake staged, a driver
// started on its fake with the log cleared, cycles on the virtual clock, and
// the fake's log read back.
#pragma once

#include <sstream>

#include "TestPaths.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/hardware/VendorFixtures.h"

class MeilhausTest : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    std::istringstream fakes(FAKE_ME_BOARDS);
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
  }
  void TearDown() override {
    VendorDriverTest::TearDown();
    std::istringstream fakes(FAKE_ME_BOARDS);
    for (std::string path; std::getline(fakes, path, ':');) UnstageFakeVendor(path);
  }

  // The fake behind a binding (loaded by then).
  static TFakeVendor FakeOf(TVendorBinding& binding) {
    binding.Load();
    return TFakeVendor(binding.Module());
  }
  // The log's lines that begin with `prefix` (a call name and some of its arguments).
  static std::vector<std::string> Starting(const TFakeVendor& fake, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : fake.Log())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  static void Cycles(TIOInterface& d, int n = 1) {
    for (int i = 0; i < n; ++i) d.MachEsJetzt();
  }
  static void Script(const TFakeVendor& fake, const char* key, std::vector<std::int32_t> values) {
    fake.Script(key, values.data(), static_cast<int>(values.size() * sizeof(std::int32_t)));
  }

  TVirtualClockScope Clock;
};
