// The EASYBus components on the fake bus library: turns taken in list order,
// the busy flag, the copy-back of a finished transmission, stops and ends of
// a driver that leave a transmission the library still holds to finish, and
// the dialog's shared lists.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/DLL_EasyBus.h"
#include "hardware/boards/IO_EasyBus.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

using TLines = std::vector<std::string>;
using namespace std::chrono_literals;

// Owns the drivers in a list whose order is the order of their turns. Transmissions run on a
// worker beside the test, so the helpers wait for that worker where a test needs a fixed sequence.
class EasyBusDrivers : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    ResetEasyBusTurns();
    StageFakeVendor(FAKE_B32E);
    LoadEasyBusLibrary();
    Fake = std::make_unique<TFakeVendor>(easybus::Binding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    // Lets go of a transmission still held in the library before the drivers are destroyed and the
    // bindings torn down. The check is needed because one test gives up the fake early.
    if (Fake) Fake->Script("hold", 0);
    Drivers.clear();
    ResetEasyBusTurns();
    VendorDriverTest::TearDown();
  }
  // The returned reference stays valid while more drivers are added, since the list stores
  // pointers, but it ends when Drivers is cleared.
  TEasyBus& Add(int address, int function = 0) {
    Drivers.push_back(std::make_unique<TEasyBus>());
    TEasyBus& d = *Drivers.back();
    d.BaseAddress = static_cast<std::uint16_t>(address);
    d.Function = function;
    d.UpdatePorts();
    return d;
  }
  void StartAll() {
    for (auto& d : Drivers) d->SimPrepare();
    for (auto& d : Drivers) d->SimStart();
  }
  // One circuit cycle, then every posted transmission finished (unless held).
  void Cycle(bool settle = true) {
    // All drivers step before any waiting is done. A transmission started in this cycle is
    // therefore finished by the next one, which is when its results come out.
    for (auto& d : Drivers) d->MachEsJetzt();
    if (settle)
      for (auto& d : Drivers)
        if (d->Worker()) d->Worker()->WaitForTransmission(kWaitCap);
  }
  static void Trigger(TEasyBus& d, bool high) { d.Ports[0]->Pins[TEasyBusOutPort::TRG]->SetLogic(high); }
  static Extended Out(TEasyBus& d, int pin) { return d.Ports[1]->Pins[static_cast<std::size_t>(pin)]->GetValue(); }
  // Starts a transmission of d that the library holds until "hold" is lifted.
  bool HoldATransmission(TEasyBus& d) {
    Fake->Script("hold", 1);
    Trigger(d, true);
    Cycle();
    Trigger(d, false);
    // Must not settle, because the held transmission would use up the whole waiting time.
    Cycle(false);
    const auto end = std::chrono::steady_clock::now() + kWaitCap;
    // The worker enters the call at its own pace, so the flag is polled with a deadline instead of
    // being read once.
    while (!Fake->Script("entered", nullptr, 0))
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::yield();
    return true;
  }
  std::unique_ptr<TFakeVendor> Fake;
  std::vector<std::unique_ptr<TEasyBus>> Drivers;
};

TEST_F(EasyBusDrivers, TwoTriggeredInOneCycleTransmitInListOrder) {
  TEasyBus& a = Add(1, 0);
  TEasyBus& b = Add(2, 3);
  StartAll();
  EXPECT_EQ(Fake->Calls("EBOpenCom"), (TLines{"EBOpenCom 0 4800 8", "EBOpenCom 0 4800 8"}));
  Fake->Reset();
  // The fake answers with values that can be worked out from the call: the integer comes back one
  // higher, 41 as 42, and the value is address times 100 plus function plus 0.5, so 100.5 for a
  // and 203.5 for b.
  a.Ports[0]->Pins[TEasyBusOutPort::INT]->SetValue(41);
  // A rising edge starts nothing.
  Trigger(a, true);
  Trigger(b, true);
  Cycle();
  EXPECT_TRUE(Fake->Log().empty());
  EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 0.0L);
  Trigger(a, false);
  Trigger(b, false);
  // Both see their falling edge and report busy, but the bus carries one transmission at a time
  // and a comes first in the list.
  Cycle();
  EXPECT_EQ(Fake->Calls("EBTransmit"), TLines{"EBTransmit 1 0 0 0 41"});
  EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 5.0L);
  EXPECT_EQ(Out(b, TEasyBusInPort::BSY), 5.0L);
  // The first one's results come out, and the second one transmits after them.
  Cycle();
  EXPECT_EQ(Out(a, TEasyBusInPort::VAL), 100.5L);
  EXPECT_EQ(Out(a, TEasyBusInPort::INT), 42.0L);
  EXPECT_EQ(Out(a, TEasyBusInPort::PRI), 1.0L);
  EXPECT_EQ(Fake->Calls("EBTransmit"), (TLines{"EBTransmit 1 0 0 0 41", "EBTransmit 2 3 0 0 0"}));
  // Busy falls one cycle after the results appear, so a circuit that waits for it finds the values
  // already on the pins. Meanwhile b delivers its own.
  Cycle();
  EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 0.0L);
  EXPECT_EQ(Out(b, TEasyBusInPort::VAL), 203.5L);
  Cycle();
  EXPECT_EQ(Out(b, TEasyBusInPort::BSY), 0.0L);
  for (auto& d : Drivers) d->SimStop();
}

TEST_F(EasyBusDrivers, AComponentNeverTriggeredPassesItsTurnEveryCycle) {
  TEasyBus& a = Add(1);
  TEasyBus& b = Add(2);
  StartAll();
  // The turn is an index into the list. a hands it on to 1, and b, being last, brings it back to
  // 0.
  for (int i = 0; i < 3; ++i) {
    a.MachEsJetzt();
    EXPECT_EQ(EasyBusTurn(), 1);
    b.MachEsJetzt();
    EXPECT_EQ(EasyBusTurn(), 0);
  }
  // The second one triggered: the first still passes, and the second's turn comes the same cycle.
  Trigger(b, true);
  Cycle();
  Trigger(b, false);
  Cycle();
  EXPECT_EQ(Fake->Calls("EBTransmit"), TLines{"EBTransmit 2 0 0 0 0"});
  for (auto& d : Drivers) d->SimStop();
}

TEST_F(EasyBusDrivers, IntegerOrPriorityWithoutANumberHoldsTheTransmissionBack) {
  for (const int pin : {TEasyBusOutPort::INT, TEasyBusOutPort::PRI}) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "pin " << pin << ", value " << static_cast<double>(bad));
      TEasyBus& a = Add(1);
      TEasyBus& b = Add(2);
      StartAll();
      // The bad value is present before the trigger falls. The request is accepted and reported as
      // busy, but no call goes out as long as the pin has no number.
      a.Ports[0]->Pins[static_cast<std::size_t>(pin)]->SetValue(bad);
      Trigger(a, true);
      Cycle();
      Trigger(a, false);
      Cycle();
      Cycle();
      EXPECT_TRUE(Fake->Calls("EBTransmit").empty());
      EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 5.0L) << "still asked for";
      // The bus goes on meanwhile.
      Trigger(b, true);
      Cycle();
      Trigger(b, false);
      Cycle();
      EXPECT_EQ(Fake->Calls("EBTransmit"), TLines{"EBTransmit 2 0 0 0 0"});
      // Huge values are held to 32 bits.
      a.Ports[0]->Pins[static_cast<std::size_t>(pin)]->SetValue(pin == TEasyBusOutPort::INT ? 1e300L : -1e300L);
      for (int i = 0; i < 3; ++i) Cycle();
      EXPECT_EQ(Fake->Calls("EBTransmit"),
                (TLines{"EBTransmit 2 0 0 0 0", pin == TEasyBusOutPort::INT ? "EBTransmit 1 0 0 0 2147483647"
                                                                           : "EBTransmit 1 0 -2147483648 0 0"}));
      for (auto& d : Drivers) d->SimStop();
      // Ends both drivers, and with them the references a and b, so the next value starts with an
      // empty list and turn 0.
      Drivers.clear();
      ResetEasyBusTurns();
      Fake->Reset();
    }
  }
}

TEST_F(EasyBusDrivers, BusyStaysUpUntilTheResultsAreOut) {
  TEasyBus& a = Add(4);
  StartAll();
  ASSERT_TRUE(HoldATransmission(a));
  for (int i = 0; i < 5; ++i) {
    // Cycles pass while the library still holds the call: busy stays up and the value keeps its
    // old 0.
    Cycle(false);
    EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 5.0L);
    EXPECT_EQ(Out(a, TEasyBusInPort::VAL), 0.0L);
  }
  Fake->Script("hold", 0);
  a.Worker()->WaitForTransmission(kWaitCap);
  // The results come out in this cycle with busy still at 5; the drop follows one cycle later.
  Cycle();
  EXPECT_EQ(Out(a, TEasyBusInPort::VAL), 400.5L);
  EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 5.0L);
  Cycle();
  EXPECT_EQ(Out(a, TEasyBusInPort::BSY), 0.0L);
  a.SimStop();
}

TEST_F(EasyBusDrivers, AStopOrAnEndDuringATransmissionDoesNotWaitAndThePortClosesAfterIt) {
  // Both ways of ending a driver share the same checks. They act on the last driver in the list,
  // which is the single one added per case.
  struct TCase {
    const char* What;
    std::function<void()> End;
  };
  const TCase cases[] = {
      {"stop", [this] { Drivers.back()->SimStop(); }},
      {"end of the driver", [this] { Drivers.pop_back(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TEasyBus& a = Add(1);
    StartAll();
    Fake->Reset();
    ASSERT_TRUE(HoldATransmission(a));
    // The library lets go once the stop has returned, or at the cap: a stop that
    // waited for it would return only after that, having closed the port itself.
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false;
    std::atomic<bool> released{false};
    // Plays the library that is slow to return. It lets go when the test reports that the stop is
    // back, or at the cap, so a stop that did wait would fail the test instead of hanging it.
    std::thread library([&] {
      {
        std::unique_lock<std::mutex> held(lock);
        changed.wait_for(held, kWaitCap, [&] { return returned; });
      }
      // Set before the hold is lifted, so a stop that returned because the transmission finished
      // is certain to find it true.
      released = true;
      Fake->Script("hold", 0);
    });
    c.End();
    // Taken before the library is let go. In the expected case it shows the transmission alone,
    // with neither its return nor the closing of the port.
    const TLines atReturn = Fake->Log();
    const bool returnedFirst = !released;
    {
      // The flag changes under the mutex so that the helper cannot miss the wake-up between
      // testing its condition and going to sleep.
      const std::lock_guard<std::mutex> held(lock);
      returned = true;
    }
    changed.notify_all();
    // The thread uses the local mutex, condition and flags by reference, so it must end before
    // they do.
    library.join();
    EXPECT_TRUE(returnedFirst) << "waited for the transmission";
    if (returnedFirst) {
      EXPECT_EQ(atReturn, TLines{"EBTransmit 1 0 0 0 0"});
    }
    // The port is closed after the stop has already returned, so the third entry has to be waited
    // for. Its place after the transmit's return is the point of the next check.
    WaitFor([&] { return Fake->Log().size() >= 3; });
    EXPECT_EQ(Fake->Log(), (TLines{"EBTransmit 1 0 0 0 0", "EBTransmit-return", "EBCloseCom"}));
    Drivers.clear();
    ResetEasyBusTurns();
  }
}

TEST_F(EasyBusDrivers, ATransmissionLeftAtAStopComesOutInTheNextRun) {
  TEasyBus& a = Add(1);
  StartAll();
  Fake->Reset();
  ASSERT_TRUE(HoldATransmission(a));
  a.SimStop();
  Fake->Script("hold", 0);
  // The worker outlives SimStop and can still be waited on, and its finished result is kept.
  ASSERT_TRUE(a.Worker()->WaitForTransmission(kWaitCap));
  Fake->Reset();
  a.SimStart();
  // No trigger is given in this run; 100.5 can come just from the transmission left over from the
  // run before.
  Cycle();
  EXPECT_EQ(Out(a, TEasyBusInPort::VAL), 100.5L);
  a.SimStop();
}

TEST_F(EasyBusDrivers, WithoutTheLibraryNothingIsCalledAndNothingShown) {
  // SetUp has already loaded the library, so the binding is dropped first; otherwise the driver
  // would go on using the loaded module after the file is unstaged.
  ResetVendorBindings();
  Fake.reset();
  UnstageFakeVendor(FAKE_B32E);
  TEasyBus& a = Add(1);
  StartAll();
  Trigger(a, true);
  Cycle();
  Trigger(a, false);
  Cycle();
  // Without a library no worker is created, and unlike the other drivers' tests this one expects
  // no message box.
  EXPECT_EQ(a.Worker(), nullptr);
  a.SimStop();
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EasyBusDrivers, RecordsAndSettingsKeepIndexesWithinTheLists) {
  TEasyBus& a = Add(9, 254);
  a.Converter = 3;
  a.ComNumber = 30;
  const TBytes saved = Written([&](TStream& s, TWriter& w) { a.writeToStream(s, w); });
  TEasyBus back;
  ReadBytes(saved, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(std::tie(back.Converter, back.ComNumber, back.Function, back.BaseAddress),
            std::make_tuple(3, 30, 254, std::uint16_t{9}));
  EXPECT_EQ(back.Ports[0]->BaseAddress, 9);
  // The three fields take 2 + 2 + 3 bytes at the end.
  TBytes hostile(saved.begin(), saved.end() - 7);
  // The numbers fill exactly the seven bytes removed: 99 and -4 take two each and 100000 takes
  // three. They come back as 19, 0 and 512, the nearest valid indexes in lists of 20, 31 and 513
  // entries.
  Append(hostile, Concat({Int(99), Int(-4), Int(100000)}));
  ReadBytes(hostile, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(std::tie(back.Converter, back.ComNumber, back.Function), std::make_tuple(19, 0, 512));
  TIniFile ini(files::ProgramDir() / "easybus.ini");
  a.WriteSettings(ini, "E");
  // The address is written as four digits with leading zeros.
  EXPECT_EQ(ini.ReadString("E", "Device", ""), "0009");
  EXPECT_EQ(ini.ReadString("E", "Name", ""), "EasyBus - EBTransmit");
}

TEST_F(EasyBusDrivers, TheDialogShowsTheSharedListsWithTheFunctionNames) {
  const TLines functions(EasyBusFunctionList().begin(), EasyBusFunctionList().end());
  // Guards the indexing below, which goes up to 512.
  ASSERT_EQ(functions.size(), 513u);
  // A function code without a name is shown as the bare number, "2", while a converter without a
  // name keeps the blank after it, "2 ".
  const std::pair<int, const char*> rows[] = {
      {0, "0 EB_GetValue"}, {2, "2"},    {13, "13 EB_SetNewAddress"}, {254, "254 EB_GetSoftwareInfo"},
      {255, "255"},         {512, "512"}};
  for (auto [code, text] : rows) EXPECT_EQ(functions[static_cast<std::size_t>(code)], text);
  ASSERT_EQ(EasyBusConverterList().size(), 20u);
  EXPECT_EQ(EasyBusConverterList()[8], "8 GRS3100, GRS3105 (for hand-held devices)");
  EXPECT_EQ(EasyBusConverterList()[2], "2 ");
  ASSERT_EQ(EasyBusComList().size(), 31u);
  EXPECT_EQ(EasyBusComList()[30], "COM 30");
  EXPECT_EQ(&EasyBusFunctionList(), &EasyBusFunctionList());

  TEasyBus& a = Add(0);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 3);
    // The three lists differ in length, so the one with 513 entries is the function list, wherever
    // it stands in the dialog.
    for (QComboBox* combo : combos)
      if (combo->count() == 513) combo->setCurrentIndex(12);
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(a), mrOk);
  EXPECT_EQ(a.Function, 12);
}

TEST_F(EasyBusDrivers, ScreenshotOfTheDialogWithAFunctionChosen) {
  TEasyBus& a = Add(0);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
      if (combo->count() == 513) combo->setCurrentIndex(12);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "easybus-dialog.png"));
    // The choice is discarded; the test is about the picture, taken after the pending events have
    // run.
    return mrCancel;
  });
  RunKonfigDialog(a);
}

}  // namespace
