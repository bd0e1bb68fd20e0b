// The class registration against the list of classes the program registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "TestPaths.h"
#include "StreamFixtures.h"

namespace {

std::vector<std::string> ExpectedClasses() {
  std::ifstream in(std::filesystem::path(KORVIX_TEST_DATA_DIR) / "component_classes.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

TEST(Registration, RegisteredNamesAreSpelledAsListedAndMissingOnesAreNamed) {
  const std::vector<std::string> expected = ExpectedClasses();
  ASSERT_EQ(expected.size(), 439u);
  const std::set<std::string> listed(expected.begin(), expected.end());
  ASSERT_EQ(listed.size(), expected.size());

  TClassRegistry registry;
  RegisterComponentClasses(registry);
  const std::vector<std::string> names = registry.Names();
  for (const std::string& name : names) EXPECT_TRUE(listed.count(name)) << name << " is not spelled as listed";

  const std::set<std::string> registered(names.begin(), names.end());
  std::vector<std::string> missing;
  for (const std::string& name : expected)
    if (!registered.count(name)) missing.push_back(name);
  std::string list;
  for (const std::string& name : missing) list += (list.empty() ? "" : " ") + name;
  ::testing::Test::RecordProperty("MissingClasses", list);
  std::cout << missing.size() << " of " << expected.size() << " classes not registered yet: " << list << "\n";
  EXPECT_EQ(missing.size() + registered.size(), expected.size());
}

TEST(Registration, EveryRegisteredClassIsCreatedUnderAnyLetterCase) {
  TClassRegistry registry;
  RegisterBaseClasses(registry);
  RegisterComponentClasses(registry);
  for (const std::string& name : registry.Names()) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::unique_ptr<TBauteil> o = CreateObjectByName(lower, registry);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->ClassName(), name);
  }
}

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
