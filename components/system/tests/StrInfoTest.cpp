// The information component on a fixture folder that stands for the machine, on
// a fake of the system's sources, and on the machine itself.
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>

#include "components/system/BT_StringInfo.h"
#include "core/PanelServices.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/platform/TestSystemInfo.h"

namespace {

// 2024-03-01 12:00:00 UTC, a whole second.
constexpr std::int64_t kNoon = 1'709'294'400'000;
// Clock steps are in nanoseconds while kNoon is in milliseconds, so one second is 1000 * kMs for
// Advance but 1000 when added to kNoon.
constexpr std::int64_t kMs = 1'000'000;

// Gives the program items a front panel without a window: the tests set the two fields and the
// component reads them back through the interface.
class TPanelStandIn final : public IFrontPanel {
 public:
  void ConnectWebServer() override {}
  void DisconnectWebServer() override {}
  std::string Caption() const override { return Title; }
  int ActivePanel() const override { return Shown; }
  std::string Title;
  // Counted from 0, while item 69 shows the panel counted from 1: 2 here is read as "3".
  int Shown = 0;
};

// Base of the information tests. It fixes the decimal comma and the time format, so that expected
// texts do not depend on the machine, and offers a folder that can take the place of the Linux
// root. A test writes its files, calls UseFixture and then makes components with Info; tests that
// use TFakeSystemInfo skip the folder.
class StrInfo : public TTempFolderTest {
 protected:
  void SetUp() override { userlocale::SetOverride(userlocale::Override{",", "%H:%M:%S", ""}); }
  void TearDown() override {
    // The previous source goes back before fixture_ is destroyed with the test object; otherwise
    // the process-wide pointer would point to a dead object in the next test. The flag records the
    // installation, so a null previous_ needs no special meaning.
    if (installed_) sysinfo::SetSystemInfo(previous_);
    userlocale::SetOverride(std::nullopt);
    TTempFolderTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = Folder() / relative;
    std::filesystem::create_directories(path.parent_path());
    // Opening truncates the file, so a second Write to the same path replaces the snapshot instead
    // of adding to it.
    std::ofstream(path, std::ios::binary) << text;
  }
  // The Linux sources on the fixture folder.
  void UseFixture() {
    // Call this once per test: a second call would destroy the installed source while it is in use
    // and then remember a fixture as the previous one. The member keeps ownership, and the
    // installation gets a plain pointer.
    fixture_ = sysinfo::MakeLinuxSystemInfo(Folder());
    previous_ = sysinfo::SetSystemInfo(fixture_.get());
    installed_ = true;
  }
  // The index is set before the start, as in a sheet that is loaded and then run. A new component
  // is made on each call, so samples and times kept by one do not reach another.
  std::unique_ptr<TBTStrInfo> Info(int index) {
    auto info = CreateAs<TBTStrInfo>("TBTStrInfo");
    info->InfoIndex = index;
    info->SimStart();
    return info;
  }
  // Output 1 carries the value of the item; output 0 carries its name from the list.
  static std::string Item(TBTStrInfo& info) { return OutText(info, 1); }

 private:
  std::unique_ptr<sysinfo::ISystemInfo> fixture_;
  sysinfo::ISystemInfo* previous_ = nullptr;
  bool installed_ = false;
};

TEST_F(StrInfo, ProcessorLoadsFromTwoSnapshots) {
  TVirtualClockScope clock(10 * kMs, {.WallClockMs = kNoon});
  // cpuN user nice system idle iowait irq softirq steal guest guest_nice
  Write("proc/stat",
        "cpu  30 0 35 120 15 0 0 0 0 0\n"
        "cpu0 10 0 15 70 5 0 0 0 0 0\n"
        "cpu1 20 0 20 50 10 0 0 0 0 0\n");
  UseFixture();
  // Item 72 is the total, 73 to 78 are processors 0 to 5, and 79 is their number; 75 therefore
  // asks for a processor that the snapshot does not have.
  auto cpu0 = Info(73);
  auto total = Info(72);
  auto cpu2 = Info(75);
  auto count = Info(79);
  for (auto* c : {cpu0.get(), total.get(), cpu2.get(), count.get()}) c->Calculate();
  EXPECT_EQ(Item(*cpu0), "25,00%") << "the first sample: since boot";
  EXPECT_EQ(Item(*total), "32,50%") << "the mean of 25 and 40";
  EXPECT_EQ(Item(*cpu2), "-1") << "two processors";
  EXPECT_EQ(Item(*count), "2");
  EXPECT_EQ(OutText(*cpu0, 0), "CPU - CPU0_Usage");

  // 100 more units on processor 0, 95 of them idle.
  Write("proc/stat",
        "cpu  32 0 38 210 20 0 0 0 0 0\n"
        "cpu0 12 0 18 160 10 0 0 0 0 0\n"
        "cpu1 20 0 20 50 10 0 0 0 0 0\n");
  clock->Advance(990 * kMs);
  cpu0->Calculate();
  EXPECT_EQ(Item(*cpu0), "25,00%") << "within the same second: no new sample";
  clock->Advance(10 * kMs);
  cpu0->Calculate();
  total->Calculate();
  EXPECT_EQ(Item(*cpu0), " 5,00%");
  EXPECT_EQ(Item(*total), " 2,50%") << "processor 1 stood still: no elapsed time counts as 0";
  // The component remembers the time as formatted text, and a new sample is due when that text
  // changes, here from 12:00:00 to 12:00:01 in UTC terms.
  EXPECT_EQ(cpu0->LastSampleTime, userlocale::FormatTime("%H:%M:%S", LocalTimeOf(kNoon + 1000)));
}

// Sizes in kB are turned into bytes by 1024. Memory load uses MemAvailable, not MemFree: (8000000
// - 2000000) / 8000000 is 75 %. Item 38 is the commit limit less what is committed, 1500000 kB or
// 1536000000 bytes. The stat file names cpu0, cpu1 and cpu3, and the count is 3, so lines are
// counted rather than the highest number taken. The first model name wins over the later one.
TEST_F(StrInfo, SystemItemsFromTheFixtureFolder) {
  Write("proc/meminfo",
        "MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    2000000 kB\n"
        "CommitLimit:     6000000 kB\nCommitted_AS:    4500000 kB\n");
  Write("proc/self/status", "Name:\tkorvix40\nVmSize:\t    1000 kB\nVmRSS:\t     500 kB\n");
  Write("etc/os-release", "NAME=\"Test OS\"\nPRETTY_NAME=\"Test OS 1\"\nID=test\n");
  Write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: Test\nmodel name\t: Test CPU\n\nprocessor\t: 1\nmodel name\t: Other\n");
  Write("proc/stat", "cpu  1 2 3 4\ncpu0 1 2 3 4\ncpu1 1 2 3 4\ncpu3 1 2 3 4\nintr 5\n");
  Write("sys/class/leds/input0::capslock/brightness", "1\n");
  Write("sys/class/leds/input0::numlock/brightness", "0\n");
  UseFixture();
  const std::pair<int, const char*> rows[] = {
      {37, "75"},
      {38, "1536000000"},
      {39, "6144000000"},
      {40, "2048000000"},
      {41, "8192000000"},
      {42, "0"},
      {43, "140737487331328"},  // 2^47 less 1000 kB
      {44, "140737488355328"},
      {46, "Test OS 1"},
      {48, "3"},
      {49, "Test CPU"},
      {1, "True"},
      {45, "False"},
      {57, "False"},
      {79, "3"},
  };
  for (const auto& [index, text] : rows) {
    auto info = Info(index);
    info->Calculate();
    EXPECT_EQ(Item(*info), text) << index;
    EXPECT_EQ(OutText(*info, 0), TBTStrInfo::InfoList()[static_cast<std::size_t>(index)]);
  }
}

// The loop covers one second in steps of 10 ms. Item 37 and the processor count are refreshed on
// the 250 ms grid, while the host name is read once and kept until the next start.
TEST_F(StrInfo, ItemsThatMayChangeAreReadEvery250MsTheOthersOncePerStart) {
  TVirtualClockScope clock;
  TFakeSystemInfo fake;
  fake.Items = {{37, "50"}, {3, "host"}};
  fake.Times = {{10, 20}};
  auto memory = Info(37);
  auto host = Info(3);
  auto count = Info(79);
  for (int cycle = 0; cycle < 100; ++cycle) {
    for (auto* c : {memory.get(), host.get(), count.get()}) c->Calculate();
    // The change comes at 300 ms, between two reads, so it is picked up by the read at 500 ms.
    if (cycle == 30) fake.Items[37] = "51";
    clock->Advance(10 * kMs);
  }
  EXPECT_EQ(fake.ItemReads[37], 4) << "at 0, 250, 500 and 750 ms";
  EXPECT_EQ(Item(*memory), "51");
  EXPECT_EQ(fake.ItemReads[3], 1);
  EXPECT_EQ(fake.TimeReads, 4);
  host->SimStop();
  host->SimStart();
  host->Calculate();
  EXPECT_EQ(fake.ItemReads[3], 2) << "again after a start";
  EXPECT_EQ(Item(*host), "host");
}

TEST_F(StrInfo, LoadsAreSampledOncePerSecondOfTheTimeText) {
  // Half past the second, the first 50 cycles fall into one time text and the other 50 into the
  // next, although the loop lasts no longer than a second.
  TVirtualClockScope clock(10 * kMs, {.WallClockMs = kNoon + 500});
  TFakeSystemInfo fake;
  fake.Times = {{10, 20}};
  auto load = Info(72);
  for (int cycle = 0; cycle < 100; ++cycle) {
    load->Calculate();
    clock->Advance(10 * kMs);
  }
  EXPECT_EQ(fake.TimeReads, 2) << "one second from half past: two time texts";
  EXPECT_EQ(Item(*load), " 0,00%") << "no time elapsed since the previous sample";
}

TEST_F(StrInfo, ProgramItems) {
  TFakeSystemInfo fake;
  TPanelStandIn panel;
  panel.Title = "Kesselhaus";
  // The panel pointer and the cycle count are process-wide, so both are saved and put back at the
  // end; the pointer would otherwise outlast the local panel. The checks between are EXPECT, which
  // carry on after a failure, so the restore is reached.
  IFrontPanel* const before = panel::FrontPanel;
  panel::FrontPanel = &panel;
  const int cycles = globals::CyclesPerSecond;
  globals::CyclesPerSecond = 48213;
  const std::pair<int, const char*> rows[] = {
      {67, "Kesselhaus"}, {68, "48213"}, {69, "1"}, {70, "False"}, {71, "False"},
  };
  for (const auto& [index, text] : rows) {
    auto info = Info(index);
    info->Calculate();
    EXPECT_EQ(Item(*info), text) << index;
  }
  // Item 69 is refreshed at intervals too, so the clock must be stepped by 250 ms before the new
  // panel number can show.
  TVirtualClockScope clock;
  auto shown = Info(69);
  shown->Calculate();
  panel.Shown = 2;
  clock->Advance(250 * kMs);
  shown->Calculate();
  EXPECT_EQ(Item(*shown), "3") << "the third panel";
  panel::FrontPanel = nullptr;
  auto headless = Info(69);
  headless->Calculate();
  EXPECT_EQ(Item(*headless), "1");
  panel::FrontPanel = before;
  globals::CyclesPerSecond = cycles;
}

// The item chosen at run time, one cycle each, all within one second: every cycle
// shows the text of the item it has, never the one an item before it made.
TEST_F(StrInfo, AnItemSwitchedToShowsItsOwnText) {
  TVirtualClockScope clock(10 * kMs, {.WallClockMs = kNoon});
  TFakeSystemInfo fake;
  fake.Items = {{3, "host"}, {46, "Linux"}, {65, "/usr"}};
  fake.Times = {{10, 20}};
  const int cycles = globals::CyclesPerSecond;
  globals::CyclesPerSecond = 4321;
  const struct {
    std::vector<int> items;
    std::vector<std::string> texts;
  } rows[] = {
      {{3, 68, 3}, {"host", "4321", "host"}},
      {{46, 70, 46}, {"Linux", "False", "Linux"}},
      {{65, 70, 65}, {"/usr", "False", "/usr"}},
      {{3, 71, 3}, {"host", "False", "host"}},
      {{71, 3, 71}, {"False", "host", "False"}},
      {{3, 72, 3}, {"host", "50,00%", "host"}},
      // Sampled again at once: no time has passed since the sample before.
      {{72, 3, 72}, {"50,00%", "host", " 0,00%"}},
  };
  for (const auto& row : rows) {
    auto info = Info(row.items[0]);
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      // The index changes without a new start, so whatever the component has cached for the item
      // before must not be taken for the new one. In the row 72, 3, 72 the load is sampled anew
      // within the same second; the times have not moved, and " 0,00%" follows.
      info->InfoIndex = row.items[i];
      info->Calculate();
      EXPECT_EQ(Item(*info), row.texts[i]) << "cycle " << i << " of the items " << ::testing::PrintToString(row.items);
    }
  }
  globals::CyclesPerSecond = cycles;
}

TEST_F(StrInfo, AnIndexOutsideTheListLeavesBothOutputsEmpty) {
  TFakeSystemInfo fake;
  // The list ends at 79, so 80 is the first index past it. Both outputs are filled beforehand to
  // show that the component empties them, and the source is not asked.
  for (int index : {-1, 80, 85}) {
    auto info = Info(index);
    info->Outputs[0]->SetText("alt");
    info->Outputs[1]->SetText("alt");
    info->Calculate();
    EXPECT_EQ(OutText(*info, 0), "") << index;
    EXPECT_EQ(OutText(*info, 1), "") << index;
  }
  EXPECT_TRUE(fake.ItemReads.empty());
}

// Every item of the machine itself has a text of its kind.
TEST_F(StrInfo, EveryItemOnThisMachine) {
  // The machine's own locale is used here, which is why the pattern for loads accepts a comma or a
  // point.
  userlocale::SetOverride(std::nullopt);
  const std::set<int> booleans{1, 6, 45, 47, 54, 57, 58, 63, 64, 70, 71};
  const std::set<int> integers{0,  2,  7,  8,  10, 11, 16, 17, 18, 19, 22, 25, 26, 34, 36, 37, 38,
                               39, 40, 41, 42, 43, 44, 48, 52, 53, 55, 56, 61, 68, 69, 79};
  const std::regex integer("-?[0-9]+");
  // Blanks may pad the number on the left; "-1" stands for a processor that the machine does not
  // have.
  const std::regex load(" *[0-9]{1,3}[.,][0-9]{2}%|-1");
  for (int index = 0; index < TBTStrInfo::kItems; ++index) {
    auto info = Info(index);
    info->Calculate();
    const std::string text = Item(*info);
    if (booleans.count(index)) {
      EXPECT_TRUE(text == "True" || text == "False") << index << ": " << text;
    }
    if (integers.count(index)) {
      EXPECT_TRUE(std::regex_match(text, integer)) << index << ": " << text;
    }
    if (index >= TBTStrInfo::kFirstLoad && index <= TBTStrInfo::kLastLoad) {
      EXPECT_TRUE(std::regex_match(text, load)) << index << ": " << text;
    }
  }
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  auto count = Info(79);
  count->Calculate();
  EXPECT_EQ(Item(*count), std::to_string(processors));
  auto sixth = Info(78);
  sixth->Calculate();
  // Item 78 is the load of processor 5 counted from 0, so it needs at least six processors.
  if (processors <= 5) {
    EXPECT_EQ(Item(*sixth), "-1");
  } else {
    EXPECT_NE(Item(*sixth), "-1");
  }
}

}  // namespace
