// The HYGROSENS USB modules on their fake libraries: the locate step, the
// exchanges of each module with their byte and block layouts, the 100 ms
// spacing per port (also across a wrapping tick), the 8841's input modes and
// its dialog, and modules that stay idle without a device or a library.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/DLL_HygroSens_USB_8841.h"
#include "hardware/boards/IO_HygrosensUSB.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

using TLines = std::vector<std::string>;

// The libraries are staged before a test body runs, so a module created there finds its fake. Time
// moves only when a test advances a virtual clock, which makes the spacing checks exact.
class HygrosensModules : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_USB8IO);
    StageFakeVendor(FAKE_USB32IO);
    StageFakeVendor(FAKE_USB8IOADD);
  }
  // The fake of a module's library, loaded, with devices placed on it.
  TFakeVendor Fake(THygrosensUSB& module, std::vector<std::pair<int, int>> devices) {
    // The load has to come first, because the fake is reached through the module handle of the
    // binding. The reset gives every call of this helper an empty log, which tests that run
    // several cases in a loop rely on when they count calls.
    module.Calls().Load();
    TFakeVendor fake(module.Calls().Binding().Module());
    fake.Reset();
    // A pair is the device number and the id it answers with, passed as two 32-bit integers: {2,
    // 0x100} puts id 0x100 on device 2.
    for (auto [device, id] : devices) {
      const std::int32_t v[2] = {device, id};
      fake.Script("device", v, sizeof v);
    }
    return fake;
  }
  void Start(THygrosensUSB& module) {
    module.SimPrepare();
    module.SimStart();
  }
  // The calls of one cycle (the fake's model stays as scripted).
  TLines Step(THygrosensUSB& module, const TFakeVendor& fake, std::int64_t advanceMs) {
    // Advance takes nanoseconds, so 101 ms becomes 101,000,000.
    Clock->Advance(advanceMs * 1'000'000);
    // The log keeps growing over a test, so its length before the cycle marks where the new lines
    // begin.
    const std::size_t before = fake.Log().size();
    module.MachEsJetzt();
    // Held in one local vector so that both iterators of the returned range belong to the same
    // container.
    const TLines log = fake.Log();
    return TLines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  }
  static TPin& PinOf(TIOInterface& d, int port, int pin) {
    return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
  }
  // As a member it is in force before SetUp and stays so until the fixture is destroyed, so
  // modules local to a test live entirely on virtual time.
  TVirtualClockScope Clock{1'000'000};
};

TEST_F(HygrosensModules, LocateMatchesIdBasePlusCardAndClosesEveryProbeThatAnswered) {
  THT_USB_REL rel;
  THT_USB_32In32Out io32;
  // The relay card searches for 0x100 plus its card number and the 32-line module for 0x200 plus
  // it. Card 3 is therefore 0x103 on device 4 for the first and 0x203 on device 1 for the second.
  // Nobody answers to 0x105, which leaves the device number at 255.
  const struct {
    THygrosensUSB* Module;
    int Card;
    int Device;
  } cases[] = {{&rel, 3, 4}, {&io32, 3, 1}, {&rel, 5, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Module->Name);
    TFakeVendor fake = Fake(*c.Module, {{1, 0x203}, {4, 0x103}});
    c.Module->BaseAddress = static_cast<std::uint16_t>(c.Card);
    c.Module->SimPrepare();
    EXPECT_EQ(c.Module->DeviceNumber, c.Device);
    const TLines opened = fake.Calls("OpenDevice");
    // The search starts at device 0 and ends with the match: device 4 takes five probes, and a
    // search without a match goes through all 32.
    const std::size_t probes = c.Device == 255 ? 32 : static_cast<std::size_t>(c.Device) + 1;
    ASSERT_EQ(opened.size(), probes);
    EXPECT_EQ(opened[0], "OpenDevice 0 EZUSB 0 0");
    // Only the devices that are there (no error) are closed again.
    TLines closed{"CloseDevice 1"};
    // Device 1 lies on the way of every search here, but the one that ends at device 1 never
    // reaches device 4 and so must not close it.
    if (c.Device == 4 || c.Device == 255) closed.push_back("CloseDevice 4");
    EXPECT_EQ(fake.Calls("CloseDevice"), closed);
  }
}

TEST_F(HygrosensModules, RelayCardSendsTheOutputByteAndSetsTheInputsFromTheAnswer) {
  THT_USB_REL rel;
  TFakeVendor fake = Fake(rel, {{2, 0x100}});
  Start(rel);
  // Outputs 0 and 7 give 0x01 + 0x80 = 0x81, the byte in the expected call. The scripted answer
  // 0x05 has bits 0 and 2 set, so just those two inputs go high.
  PinOf(rel, 0, 0).SetLogic(true);
  PinOf(rel, 0, 7).SetLogic(true);
  fake.Script("answer", 0x05);
  EXPECT_EQ(Step(rel, fake, 101), TLines{"PB_ReadByte 2 81"});
  for (int k = 0; k < 8; ++k) EXPECT_EQ(PinOf(rel, 1, k).GetLogic(), k == 0 || k == 2) << k;
  // The locate step has already closed device 2 once, so the test looks at the increase caused by
  // the stop and not at the total.
  const std::size_t closed = fake.Calls("CloseDevice").size();
  rel.SimStop();
  EXPECT_EQ(fake.Calls("CloseDevice").size(), closed + 1);
  EXPECT_EQ(fake.Calls("CloseDevice").back(), "CloseDevice 2");
}

TEST_F(HygrosensModules, StartOpensAndEnablesTheDeviceFound) {
  THT_USB_8841 module;
  TFakeVendor fake = Fake(module, {{7, 0x400}});
  module.SimPrepare();
  // Drops the probes of the locate step from the log, so that what remains was called by the start
  // alone.
  fake.Reset();
  module.SimStart();
  EXPECT_EQ(fake.Log(), (TLines{"OpenDevice 7 EZUSB 0 0", "SetDeviceEnabled 7 1"}));
  module.SimStop();
  EXPECT_EQ(fake.Calls("CloseDevice"), TLines{"CloseDevice 7"});
}

TEST_F(HygrosensModules, EachPortExchangesAtMostEvery100MillisecondsAlsoWhenTheTickWraps) {
  // The second start value lies 0x100 = 256 ticks before the 32-bit counter wraps, so the 300 ms
  // step further down crosses the wrap.
  for (std::uint32_t startTick : {0u, 0xFFFFFF00u}) {
    SCOPED_TRACE(startTick);
    // This scope replaces the fixture's clock for one pass in order to choose the starting tick.
    // The steps must therefore advance this clock and not the fixture's, which is why the helper
    // Step is not used here.
    TVirtualClockScope clock(1'000'000, TVirtualClockStart{0, startTick, 0, 0});
    THT_USB_REL rel;
    TFakeVendor fake = Fake(rel, {{0, 0x100}});
    Start(rel);
    const auto exchanges = [&](std::int64_t ms) {
      clock->Advance(ms * 1'000'000);
      const std::size_t before = fake.Calls("PB_ReadByte").size();
      rel.MachEsJetzt();
      return fake.Calls("PB_ReadByte").size() - before;
    };
    if (startTick == 0) {
      // Exactly 100 ms is not enough, it takes more. With the stamp at 0 nothing happens at 0 and
      // 100, and 101 exchanges. Counting from there, 151 and 201 are too early and 202 exchanges
      // again.
      const std::pair<std::int64_t, std::size_t> steps[] = {{0, 0}, {100, 0}, {1, 1}, {50, 0}, {50, 0}, {1, 1}};
      for (auto [ms, n] : steps) EXPECT_EQ(exchanges(ms), n) << ms;
    } else {
      // The stamp starts at 0, so the first step exchanges; across the wrap the interval restarts.
      const std::pair<std::int64_t, std::size_t> steps[] = {{0, 1}, {300, 0}, {100, 0}, {1, 1}};
      for (auto [ms, n] : steps) EXPECT_EQ(exchanges(ms), n) << ms;
    }
    rel.SimStop();
  }
}

TEST_F(HygrosensModules, In32Out32AlternatesOutputAndInputWithTheirBlocks) {
  THT_USB_32In32Out io;
  TFakeVendor fake = Fake(io, {{3, 0x200}});
  Start(io);
  for (int k : {0, 15, 16, 31}) PinOf(io, 0, k).SetLogic(true);
  fake.Script("block", std::vector<std::uint8_t>{0x01, 0x80, 0x02, 0x40});
  EXPECT_EQ(Step(io, fake, 101), TLines{"PB_WriteBlockInc 3 0 6 01 80 01 80 00 00"});
  // No time passes before this step, yet the input is read: the two directions take turns by
  // cycle, and each has its own 100 ms interval.
  EXPECT_EQ(Step(io, fake, 0), TLines{"PB_ReadBlockInc 3 0 4"});
  for (int k = 0; k < 32; ++k) EXPECT_EQ(PinOf(io, 1, k).GetLogic(), k == 0 || k == 15 || k == 17 || k == 30) << k;
  // The output's turn again, within its 100 ms: nothing.
  EXPECT_TRUE(Step(io, fake, 0).empty());
  io.SimStop();
}

TEST_F(HygrosensModules, AnalogModesReadSignedAndUnsignedBytesAndTheOutputWritesTheControlByte) {
  const struct {
    int Mode;
    TLines Names;
    std::vector<Extended> Values;  // for bytes FF, 80, 01, 7F after the skipped one
    const char* Control;
  } cases[] = {
      {0, {"AD0", "AD1", "AD2", "AD3"}, {255, 128, 1, 127}, "44"},
      {1, {"AD0-AD3", "AD1-AD3", "AD2-AD3"}, {-1, -128, 1}, "54"},
      {2, {"AD0", "AD1", "AD2-AD3"}, {255, 128, 1}, "64"},
      {3, {"AD0-AD1", "AD2-AD3"}, {-1, -128}, "74"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    THT_USB_8841 module;
    module.AnalogInputs().SetMode(c.Mode);
    // The mode decides how many analog pins there are and what they are called, so the list is
    // rebuilt before the module starts.
    module.RebuildPinList();
    TFakeVendor fake = Fake(module, {{0, 0x400}});
    // The first byte, 0x99, must not show up in any pin. Of the others, single inputs are read
    // unsigned (FF is 255) and differential ones signed (FF is -1, 80 is -128).
    fake.Script("block", std::vector<std::uint8_t>{0x99, 0xFF, 0x80, 0x01, 0x7F});
    Start(module);
    PinOf(module, 3, 0).SetRaw(0x80);
    const TLines calls = Step(module, fake, 101);
    ASSERT_EQ(calls.size(), 3u);
    // One byte per analog pin plus the skipped one: 5 in mode 0 and 3 in mode 3.
    EXPECT_EQ(calls[1], "I2C_ReadBlock 0 90 " + std::to_string(c.Names.size() + 1));
    // The control byte is 0x44 plus 0x10 times the mode, and the raw value of the analog output
    // follows it.
    EXPECT_EQ(calls[2], std::string("I2C_WriteBlock 0 90 2 ") + c.Control + " 80");
    ASSERT_EQ(module.AnalogInputs().Pins.size(), c.Names.size());
    for (std::size_t k = 0; k < c.Names.size(); ++k) {
      EXPECT_EQ(PinOf(module, 2, static_cast<int>(k)).Name, c.Names[k]);
      EXPECT_EQ(PinOf(module, 2, static_cast<int>(k)).GetValue(), c.Values[k]) << k;
    }
    module.SimStop();
  }
}

TEST_F(HygrosensModules, WithoutADeviceOrALibraryNothingIsExchanged) {
  THT_USB_REL rel;
  // No device answering card 0.
  TFakeVendor fake = Fake(rel, {});
  Start(rel);
  // Set by hand so that a read would be noticed: the input must still be high after the idle
  // cycles.
  PinOf(rel, 1, 0).SetLogic(true);
  // Each step is longer than the 100 ms interval, so the silence cannot come from the spacing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Step(rel, fake, 150).empty());
  EXPECT_TRUE(PinOf(rel, 1, 0).GetLogic());
  rel.SimStop();
  EXPECT_TRUE(fake.Calls("PB_ReadByte").empty());
  EXPECT_EQ(fake.Calls("OpenDevice").size(), 32u);  // the locate step alone
  // No library: nothing to call, no message.
  ResetVendorBindings();
  // The bindings are reset and the staged library is removed before the next module is created, so
  // that it cannot pick up a library loaded earlier.
  UnstageFakeVendor(FAKE_USB8IOADD);
  THT_USB_8841 module;
  module.SimPrepare();
  EXPECT_EQ(module.DeviceNumber, 255);
  module.SimStart();
  Clock->Advance(200'000'000);
  module.MachEsJetzt();
  module.SimStop();
  EXPECT_FALSE(usb8ioadd::Binding().Loaded());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(HygrosensModules, The8841KeepsItsModeInTheRecordWithinTheList) {
  THT_USB_8841 module;
  module.AnalogInputs().SetMode(3);
  module.BaseAddress = 12;
  module.RebuildPinList();
  const TBytes saved = Written([&](TStream& s, TWriter& w) { module.writeToStream(s, w); });
  THT_USB_8841 back;
  ReadBytes(saved, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.AnalogInputs().Mode, 3);
  EXPECT_EQ(back.AnalogInputs().Pins.size(), 2u);
  EXPECT_EQ(back.BaseAddress, 12);
  // A stored mode past the list is kept to it.
  TBytes hostile(saved.begin(), saved.end() - 2);
  Append(hostile, Int(9));
  ReadBytes(hostile, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.AnalogInputs().Mode, 3);
  TIniFile ini(files::ProgramDir() / "hygrosens.ini");
  // The setting is hexadecimal: 0040 is 64, which is limited to 31 and written back as 001F.
  ini.WriteString("H", "Device", "0040");
  back.ReadSettings(ini, "H");
  EXPECT_EQ(back.BaseAddress, 31);
  back.WriteSettings(ini, "H");
  EXPECT_EQ(ini.ReadString("H", "Device", ""), "001F");
}

TEST_F(HygrosensModules, The8841DialogRebuildsTheAnalogPinsWhenTheModeChanges) {
  THT_USB_8841 module;
  TModalScript modal;
  modal.Then([&](QDialog& dialog) {
    QComboBox* mode = nullptr;
    // The mode list is recognised by its four entries, as the dialog may hold other lists. EXPECT
    // is used with the null check because ASSERT returns without a value and does not compile in a
    // lambda that returns int.
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
      if (combo->count() == 4) mode = combo;
    EXPECT_NE(mode, nullptr);
    if (mode) {
      EXPECT_EQ(mode->itemText(2).toStdString(), "2 SE / 1 DIFF");
      mode->setCurrentIndex(1);
      QCoreApplication::processEvents();
      // At once, before the dialog is applied.
      EXPECT_EQ(module.AnalogInputs().Pins.size(), 3u);
    }
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(module), mrOk);
  EXPECT_EQ(module.AnalogInputs().Mode, 1);
  EXPECT_EQ(PinOf(module, 2, 2).ShortName, "AD23");
}

TEST_F(HygrosensModules, ScreenshotOfThe8841DialogInItsSecondMode) {
  THT_USB_8841 module;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
      if (combo->count() == 4) combo->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "hygrosens-8841-dialog.png"));
    // On cancel RunKonfigDialog does not take the values over, so the picture is the only result.
    return mrCancel;
  });
  RunKonfigDialog(module);
}

}  // namespace
