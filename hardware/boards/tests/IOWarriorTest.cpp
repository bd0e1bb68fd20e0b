// IO-Warrior chips on the fake library: the reports of each product, written
// on change (the 56 every cycle), read from the second cycle on and kept when
// nothing new came; the dialog's chip list; the library's device handle closed
// once when it is freed; and the drivers inert without the library.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/IO_IOWarrior.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class IOWarriorDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_IOWKIT);
    ASSERT_TRUE(LoadIowKitLibrary());
    Fake = std::make_unique<TFakeVendor>(IowKitBinding().Module());
    Fake->Reset();
    for (std::int32_t id : {0x1500, 0x1501, 0x1511, 0x1512, 0x1503, 0x1234}) Fake->Script("chip", id);
  }
  TVirtualClockScope Clock{1'000'000};
  std::unique_ptr<TFakeVendor> Fake;
};

TEST_F(IOWarriorDriver, ReportsOfEachProduct) {
  struct TCase {
    const char* Name;
    bool Is56;
    std::uint16_t Device;
    std::vector<std::pair<int, Extended>> Pins;  // flat pin, value
    Bytes Report;                                // what the chip answers in the second cycle
    std::vector<std::string> Writes;             // over three cycles
    std::vector<std::uint16_t> Reads;            // the read ports afterwards
    bool Waits;      // the 24/40 driver waits 10 ms every cycle, the 56 driver only on its own chip
    int Change = 1;  // the flat pin set before the third cycle
  };
  const TCase cases[] = {
      {"IOW40 writes once, then on change",
       false,
       1,
       {{0, 5}, {7, 5}, {24, 5}},
       {0, 0x11, 0x22, 0x33, 0x44},
       {"IowKitWrite 0 0 00 81 00 00 01", "IowKitWrite 0 0 00 83 00 00 01"},
       {0x11, 0x22, 0x33, 0x44},
       true},
      {"IOW24 W1.0 high",
       false,
       2,
       {{8, 5}},
       {0, 0xA5, 0x5A},
       {"IowKitWrite 1 0 00 00 01", "IowKitWrite 1 0 00 02 01"},
       {0xA5, 0x5A, 0, 0},
       true},
      {"IOW24 variant 0x1511",
       false,
       3,
       {},
       {},
       {"IowKitWrite 2 0 00 00 00", "IowKitWrite 2 0 00 02 00"},
       {0, 0, 0, 0},
       true},
      {"IOW24 variant 0x1512",
       false,
       4,
       {},
       {},
       {"IowKitWrite 3 0 00 00 00", "IowKitWrite 3 0 00 02 00"},
       {0, 0, 0, 0},
       true},
      {"IOW56 every cycle",
       true,
       5,
       {{48, 5}},
       {0, 1, 2, 3, 4, 5, 6, 7},
       {"IowKitWrite 4 0 00 00 00 00 00 00 00 01", "IowKitWrite 4 0 00 00 00 00 00 00 00 01",
        "IowKitWrite 4 0 00 02 00 00 00 00 00 01"},
       {1, 2, 3, 4, 5, 6, 7},
       true},
      {"another product", false, 6, {}, {}, {}, {0, 0, 0, 0}, true},
      {"IOW56 driver on an IOW40", true, 1, {}, {}, {}, {0, 0, 0, 0, 0, 0, 0}, false},
      {"no chip", false, 0, {}, {}, {}, {0, 0, 0, 0}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TWarrior> driver = c.Is56 ? std::make_unique<TWarrior56>() : std::make_unique<TWarrior>();
    driver->BaseAddress = c.Device;
    for (auto [pin, value] : c.Pins) driver->SetPinValue(pin, value);
    Fake->Reset();
    for (std::int32_t id : {0x1500, 0x1501, 0x1511, 0x1512, 0x1503, 0x1234}) Fake->Script("chip", id);
    driver->SimStart();
    ASSERT_TRUE(driver->Running);
    const std::int64_t before = Clock->ElapsedNs();
    driver->MachEsJetzt();  // the first cycle reads nothing, even with a report waiting
    EXPECT_EQ(Clock->ElapsedNs() - before >= 10'000'000, c.Waits);
    if (!c.Report.empty()) {
      Bytes report{static_cast<std::uint8_t>(c.Device - 1)};
      report.insert(report.end(), c.Report.begin(), c.Report.end());
      Fake->Script("report", report);
    }
    driver->MachEsJetzt();
    driver->SetPinValue(c.Change, 5);  // a change is written in the next cycle (an IOW56 writes anyway)
    driver->MachEsJetzt();             // nothing new: the read ports keep their values
    EXPECT_EQ(Fake->Calls("IowKitWrite"), c.Writes);
    std::vector<std::uint16_t> reads;
    for (int p = 0; p < static_cast<int>(driver->Ports.size()); ++p)
      if (driver->Ports[p]->IsInput) reads.push_back(driver->Ports[p]->GetPortWord());
    EXPECT_EQ(reads, c.Reads);
    driver->SimStop();
  }
}

TEST_F(IOWarriorDriver, SetsTheLibraryTimeoutOfItsChip) {
  TWarrior driver;
  driver.BaseAddress = 2;
  driver.SimStart();
  EXPECT_EQ(Fake->Calls("IowKitSetTimeout"), (std::vector<std::string>{"IowKitSetTimeout 1 1000"}));
  EXPECT_EQ(driver.ProductId(), 0x1501u);
  driver.SimStop();
}

// The list is read at every opening: a chip plugged in since is offered. A
// number beyond the list is shown as such and stays until another is picked.
TEST_F(IOWarriorDriver, TheDialogListsTheChipsAtEveryOpeningAndShowsABeyondNumberAsSuch) {
  TWarrior driver;
  driver.BaseAddress = 9;
  for (int opening = 0; opening < 2; ++opening) {
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      EXPECT_EQ(combos.size(), 1);
      if (combos.size() == 1) {
        EXPECT_EQ(combos[0]->count(), 8);
        EXPECT_EQ(combos[0]->itemText(6).toStdString(), "IO-Warrior #6");
        EXPECT_EQ(combos[0]->itemText(7).toStdString(),
                  opening == 0 ? "IO-Warrior #9 (hier nicht vorhanden)" : "IO-Warrior #7");
        EXPECT_EQ(combos[0]->currentIndex(), opening == 0 ? 7 : 3);
        combos[0]->setCurrentIndex(3);
      }
      return mrOk;
    });
    ASSERT_EQ(RunKonfigDialog(driver), mrOk);
    EXPECT_EQ(driver.BaseAddress, 3);
    EXPECT_EQ(driver.Ports[5]->BaseAddress, 3);
    Fake->Script("chip", 0x1500);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(IOWarriorDriver, TheLibrarysDeviceHandleIsClosedOnceWhenItIsFreed) {
  // A reference of our own keeps the fake's log readable after the binding freed it.
  HMODULE keep = LoadLibrary(DynLibPath(IowKitBinding().Module()));
  ASSERT_NE(keep, nullptr);
  TFakeVendor log(keep);
  UnloadIowKitLibrary();
  UnloadIowKitLibrary();
  EXPECT_EQ(log.Calls("IowKitCloseDevice"), (std::vector<std::string>{"IowKitCloseDevice 0"}));
  FreeLibrary(keep);
}

class IOWarriorWithoutLibrary : public VendorDriverTest {};

TEST_F(IOWarriorWithoutLibrary, DriversShowTheDriverMessageAndStayInert) {
  UnstageFakeVendor(FAKE_IOWKIT);
  for (bool is56 : {false, true}) {
    Dialogs.Requests.clear();
    std::unique_ptr<TWarrior> driver = is56 ? std::make_unique<TWarrior56>() : std::make_unique<TWarrior>();
    driver->BaseAddress = 1;
    TModalScript modal;
    driver->KonfigDlg = driver->CreateKonfigDialog();
    driver->getKonfigData();
    driver->ExecuteKonfigDialog();
    driver->KonfigDlg.reset();
    driver->SimStart();
    EXPECT_FALSE(driver->Running);
    driver->MachEsJetzt();
    driver->SimStop();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{driver->Name, driver->Name}));
  }
}

}  // namespace
