// Every test starts from the same program-wide state, whatever ran before it in
// the same process: a GoogleTest listener puts back every hook and global of
// the list before each test. The list itself is testsupport/Hooks.cpp.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class THookList {
 public:
  // A variable, put back to the value it has now.
  template <class T>
  void Keep(T& variable) {
    resets_.push_back([&variable, saved = variable] { variable = saved; });
  }
  // A service behind a setter that returns the one it replaces, put back to the one installed now.
  template <class T>
  void KeepInstalled(T (*install)(T)) {
    T current = install(T{});
    install(current);
    resets_.push_back([install, current] { install(current); });
  }
  // Anything else, with a reset of its own.
  void Add(std::function<void()> reset) { resets_.push_back(std::move(reset)); }

  void ResetAll() const {
    for (const auto& reset : resets_) reset();
  }

 private:
  std::vector<std::function<void()>> resets_;
};

// Appends the listener that resets `hooks` before every test and, when a test
// failed, names the random seed that repeats the order. `hooks` must outlive
// RUN_ALL_TESTS. KORVIX_TEST_REPEAT, when set, says how many times the tests run,
// over what the command line says: the runs under other desktop locales look at
// what a locale changes, and the first run has already tried the orders.
void InstallIsolation(const THookList& hooks);
