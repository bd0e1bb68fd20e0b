// The registration of the families in their fixed order. (The registered names
// against the list of stored class names, with every family linked: families_tests.)
#include <gtest/gtest.h>

#include "testsupport/core/StreamFixtures.h"

namespace {

TEST(Registration, RegisteringAgainIsSilent) {
  TClassRegistry registry;
  RegisterComponentClasses(registry);
  EXPECT_NO_THROW(RegisterComponentClasses(registry));
}

TEST(Registration, FamiliesRegisterInTheirOrderAfterTheCircuitClasses) {
  std::vector<std::string> order;
  static std::vector<std::string>* sOrder = nullptr;
  sOrder = &order;
  SetGroupRegistration(TClassGroup::Analog, [](TClassRegistry&) { sOrder->push_back("analog"); });
  SetGroupRegistration(TClassGroup::Digital, [](TClassRegistry& r) {
    sOrder->push_back(r.GetClass("TMakro") ? "digital after circuit" : "digital first");
  });
  TClassRegistry registry;
  RegisterComponentClasses(registry);
  SetGroupRegistration(TClassGroup::Analog, nullptr);
  SetGroupRegistration(TClassGroup::Digital, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"digital after circuit", "analog"}));
}

}  // namespace
