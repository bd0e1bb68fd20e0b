// Helpers for the analog component tests: components made through a registry of the
// analog family, their pin names, and the property dialog under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/analog/Analog.h"
#include "core/Registration.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"

inline TClassRegistry& AnalogRegistry() { return FamilyRegistry<RegisterAnalogClasses>(); }

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  return Create(className, AnalogRegistry());
}

template <class T>
std::unique_ptr<T> CreateAs(const std::string& className) {
  return CreateAs<T>(className, AnalogRegistry());
}

inline std::vector<std::string> PinNames(const TIOBauteil::PinList& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p->Name);
  return names;
}

// Every output's value, output 0 first.
inline std::vector<Extended> OutputValues(const TIOBauteil& c) {
  std::vector<Extended> values;
  for (int i = 0; i < c.OutputCount; ++i) values.push_back(Out(c, i));
  return values;
}

// Every output's logic level (1 from 2.5 on), output 0 first.
inline std::vector<int> OutputLevels(const TIOBauteil& c) {
  std::vector<int> levels;
  for (int i = 0; i < c.OutputCount; ++i) levels.push_back(Out(c, i) >= 2.5L ? 1 : 0);
  return levels;
}

using AnalogDialogs = TPropertyDialogTest;
