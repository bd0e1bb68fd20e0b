// The classes the program registers, with every family installed, against the
// list of class names stored in projects.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "TestPaths.h"
#include "core/Bauteil.h"
#include "core/Registration.h"
#include "platform/StringList.h"
#include "registry/Families.h"

namespace {

std::vector<std::string> ListedClasses() {
  std::ifstream in(KORVIX_CLASS_LIST);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// What the program, the example maker and the tests register.
TClassRegistry& ProgramClasses() {
  static TClassRegistry* registry = [] {
    InstallComponentFamilies();
    auto* r = new TClassRegistry();
    RegisterComponentClasses(*r);
    return r;
  }();
  return *registry;
}

TEST(ProgramClasses, AreSpelledAsListedAndInTheListedOrder) {
  const std::vector<std::string> listed = ListedClasses();
  ASSERT_EQ(listed.size(), 439u);
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < listed.size(); ++i) position.emplace(listed[i], i);
  ASSERT_EQ(position.size(), listed.size());

  const std::vector<std::string> names = ProgramClasses().RegistrationOrder();
  std::optional<std::size_t> previous;
  std::string previousName;
  for (const std::string& name : names) {
    const auto it = position.find(name);
    if (it == position.end()) {
      ADD_FAILURE() << name << " is not spelled as listed";
      continue;
    }
    if (previous) {
      EXPECT_GT(it->second, *previous) << name << " is registered after " << previousName << " but listed before it";
    }
    previous = it->second;
    previousName = name;
  }

  // A stored class the program does not register makes every project that holds it unreadable.
  const std::set<std::string> registered(names.begin(), names.end());
  std::vector<std::string> missing;
  for (const std::string& name : listed)
    if (!registered.count(name)) missing.push_back(name);
  EXPECT_EQ(missing, std::vector<std::string>{}) << "stored class names that are not registered";
}

TEST(ProgramClasses, AreCreatedUnderAnyLetterCase) {
  TClassRegistry& registry = ProgramClasses();
  for (const std::string& name : registry.RegistrationOrder()) {
    const std::string lower = LowerCase(name);
    std::unique_ptr<TBauteil> o = CreateObjectByName(lower, registry);
    ASSERT_NE(o, nullptr) << name;
    // A driver comes inside the hardware component that hosts it.
    const auto* host = dynamic_cast<const TIOBauteil*>(o.get());
    const bool hosted = host && IsHardwareComponent(*host) && hardware::Classes;
    EXPECT_EQ(hosted ? hardware::Classes->DriverClassName(*host) : std::string(o->ClassName()), name);
  }
}

}  // namespace
