// The classes of every component family and of the front panel as the program
// registers them, and the bodies of the suites each of them runs: its own record
// read back, damaged records within time and memory limits, cycles, run-time
// states, painting and stop. A test program that links
// the suites (korvix_every_class_suites, korvix_every_class_alloc) runs them over
// every class in the program's registry when its tests are listed, so a class a
// family or a test registers there needs no test code of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/CircuitBuilder.h"
#include "platform/ClassRegistry.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

// Installs the families, registers the program's classes in ClassRegistry() and
// returns every sheet component among them but the base and circuit classes, in
// registration order.
std::vector<std::string> EveryComponentClass();
// Those of EveryComponentClass() that are hardware components with a driver.
std::vector<std::string> EveryDriverClass();
// Those of EveryComponentClass() that the list names, in registration order: a
// suite over a few classes runs only the ones the program registers.
std::vector<std::string> EveryComponentClassAmong(std::span<const char* const> names);
// The test name of a class's row in a suite: the class name.
std::string ClassTestName(const ::testing::TestParamInfo<std::string>& info);

// A component on a sheet of its own at (1200, 500): a source that toggles every
// cycle on input 0, a probe on output 0.
struct TClassRig {
  explicit TClassRig(std::unique_ptr<TIOBauteil> component);
  // One cycle, input 0 high on odd cycles.
  void Step(int cycle);

  TPlatine Sheet;
  TTestSource* Source = Place<TTestSource>(Sheet, 200, 300);
  TTestProbe* Probe = Place<TTestProbe>(Sheet, 2400, 300);
  TIOBauteil* Component = nullptr;
};

// Installs the families and returns every panel element class the program
// registers, in registration order, without making any (no application exists
// while tests are listed).
std::vector<std::string> EveryPanelElementClass();

// A fresh component reads its own record and writes the same bytes again.
void ExpectOwnRecordReadsBack(const std::string& name, const TClassRegistry& registry = ClassRegistry());
// Pin counts 0, 1 and 40 with the class's own fields, and hostile variants of those
// fields: each record is rejected with a stream error, or gives a component within
// its pins and ranges that runs ten cycles with input 0 toggling and timer ticks,
// saves and loads its run-time state, paints and stops. Only the record the class
// wrote itself must be accepted. Each record, read, run and painted, stays within
// the limits kRecordTimeSeconds and kRecordMemoryBytes.
void ExpectDamagedRecordsStayWithinThePins(const std::string& name, const TClassRegistry& registry = ClassRegistry());
// The same damage to every field of a panel element's record, head included (a
// size of 2^31-1, a panel number of 2^31-1): each record is rejected with a stream
// error, or gives an element that paints on a panel, saves and loads its run-time
// state and writes its record again, within the same limits.
void ExpectDamagedElementRecordsStayWithinLimits(const std::string& name);

// What reading, running and painting one record may take, in the thread's
// processor seconds: some fifty times what the slowest sound record needs (0.2 s),
// far below the minutes and gigabytes of a reader that trusts a size or a count it
// read. The sanitizer build runs several times slower, and keeps freed blocks
// aside before it reuses them, so there the peak counts all a record allocated
// rather than what it held at once.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kRecordTimeSeconds = 60;
constexpr std::int64_t kRecordMemoryBytes = std::int64_t{512} << 20;
#else
constexpr double kRecordTimeSeconds = 10;
constexpr std::int64_t kRecordMemoryBytes = std::int64_t{64} << 20;
#endif
