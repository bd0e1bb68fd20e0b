// The hardware groups of the palette as a user meets them: the multimeters with
// their captions and greyed entries (pictures for a look), a placed multimeter's
// dialog, the information box and the makers' links the program brings, quick
// find over the drivers, the hidden create command, and a Modbus/TCP device from
// the palette reading a local server in a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

#include "HardwarePaletteFixture.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_Hardware.h"
#include "hardware/framework/IO_Modbus.h"
#include "platform/IniFiles.h"
#include "platform/Net.h"
#include "platform/StringList.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/ModbusPeer.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Plays a user's work with the hardware palette on a shown main window: clicks on prototypes and
// information boxes, quick find, the create command and a dialog's rows. A modal dialog keeps the
// call that opens it from returning, so a test queues its answer in a TModalScript before that
// call and afterwards checks that no step is pending. Placed devices are then inspected through
// the root sheet's selection or their driver. The last test goes furthest, wiring a placed device
// and polling a local server. The two constants are indexes into the palette's group table and
// must follow its order.
constexpr int kMultimeter = 24;
constexpr int kModbusTcp = 51;

// A component that is no hardware, or hardware without a driver, counts as black.
bool Grey(const TBauteil& prototype) {
  const auto* h = dynamic_cast<const TBTHardware*>(&prototype);
  return h && h->Driver && h->Driver->GreyInPalette;
}

// The editor of the row with this caption in a driver's open dialog.
template <class Editor>
Editor* RowCaptioned(TIOInterface& driver, const std::string& caption) {
  // Null comes back in three cases: no dialog, no row with exactly this caption, or an editor of
  // another type than the one asked for. Callers have to check before use.
  if (!driver.KonfigDlg) return nullptr;
  TPropScrollbox& rows = DialogSheet(*driver.KonfigDlg);
  for (int i = 0; i < rows.RowCount(); ++i)
    if (rows.Row(i)->Caption == caption) return dynamic_cast<Editor*>(rows.Row(i)->Editor.get());
  return nullptr;
}

TEST_F(HardwarePaletteTest, MultimeterGroupListsGreyDriversLastAndItsDialogOpensByDoubleClick) {
  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(kMultimeter));
  EXPECT_EQ(form.Action("BiboGroup")->text().toStdString(), "Multimeter");
  const auto& protos = form.Bibo->Prototypes;
  ASSERT_GE(protos.size(), 2u);
  const auto firstGrey = std::find_if(protos.begin(), protos.end(), [](auto& p) { return Grey(*p); });
  // From the first grey entry on, each one must be grey: black, black, grey passes, black, grey,
  // black does not.
  EXPECT_TRUE(std::all_of(firstGrey, protos.end(), [](auto& p) { return Grey(*p); }))
      << "a grey driver before a black one";
  // At least one black entry has to lead the group; the information box test relies on this when
  // it takes entry 0 as black.
  EXPECT_NE(firstGrey, protos.begin());
  // Two-line captions: the palette text breaks where the driver's text has a carriage return.
  EXPECT_TRUE(std::any_of(protos.begin(), protos.end(), [](auto& p) {
    return dynamic_cast<const TIOBauteil&>(*p).GetTypeName().find('\r') != std::string::npos;
  }));
  ProcessEvents();

  TBTHardware* meter = PlaceShown(ShowDriver(kMultimeter, "TDMMInterface"));
  ASSERT_NE(meter, nullptr);
  TModalScript modal;
  std::string title;
  // Queued before the double click, which returns only once the dialog is closed. The title is
  // copied out here because the dialog is open only during this step.
  modal.Then([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    if (meter->Driver->KonfigDlg) meter->Driver->KonfigDlg->FitToRows();
    d.show();
    ProcessEvents();
    return static_cast<int>(mrCancel);
  });
  const TRect b = meter->GetBounds();
  // Bounds are in sheet units while the mouse works in viewport pixels, so the midpoint is taken
  // on the sheet and then converted.
  const QPoint centre = form.SheetView->SheetToScreen({(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  QTest::mouseDClick(form.SheetView->viewport(), Qt::LeftButton, {}, centre);
  ProcessEvents();
  EXPECT_EQ(modal.PendingSteps(), 0u) << "no dialog opened on the double click";
  EXPECT_EQ(title, "Multimeter (COM)");
}

TEST_F(HardwarePaletteTest, ScreenshotsOfTheMultimeterGroupAndItsDialog) {
  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(kMultimeter));
  ProcessEvents();
  EXPECT_TRUE(SaveScreenshot(*form.P_Bibo, "palette-multimeter-de.png"));
  // The whole group, the grey entries at its end.
  EXPECT_TRUE(SaveScreenshot(*form.Bibo, "palette-multimeter-whole-de.png"));

  TBTHardware* meter = PlaceShown(ShowDriver(kMultimeter, "TDMMInterface"));
  ASSERT_NE(meter, nullptr);
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    if (meter->Driver->KonfigDlg) meter->Driver->KonfigDlg->FitToRows();
    d.show();
    ProcessEvents();
    // Taken inside the step, after the dialog has been shown and its events handled; once the step
    // returns, the dialog closes.
    EXPECT_TRUE(SaveScreenshot(d, "multimeter-dialog-de.png"));
    return static_cast<int>(mrCancel);
  });
  const TRect b = meter->GetBounds();
  QTest::mouseDClick(form.SheetView->viewport(), Qt::LeftButton, {},
                     form.SheetView->SheetToScreen({(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2}));
  ProcessEvents();
  EXPECT_EQ(modal.PendingSteps(), 0u);
}

TEST_F(HardwarePaletteTest, InformationBoxOpensTheMakersLinksOnlyForBlackEntries) {
  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(kMultimeter));
  TBibo& p = *form.Bibo;
  const auto& protos = p.Prototypes;
  const auto greyAt = static_cast<std::size_t>(
      std::find_if(protos.begin(), protos.end(), [](auto& x) { return Grey(*x); }) - protos.begin());
  // With no grey entry the index would equal the size and reach past the end of Positions below.
  ASSERT_LT(greyAt, protos.size());
  struct Row {
    std::size_t index;
    bool opens;
  } rows[] = {{0, true}, {greyAt, false}};
  for (const Row& r : rows) {
    // A new script for each row, so Shown counts only the dialogs of this click.
    TModalScript modal;
    const int e = p.Positions[r.index];
    // The point is worked out in palette units and then scaled: for an entry at 500 it is x =
    // ToPixels(20), y = ToPixels(430). HitInfoBox confirms it before the click, so a changed
    // layout fails there and is not mistaken for a link that did not open.
    const QPoint info(p.ToPixels(20), p.ToPixels(e - 70));
    EXPECT_TRUE(p.HitInfoBox(info));
    QTest::mouseClick(&p, Qt::LeftButton, {}, info);
    ProcessEvents();
    EXPECT_EQ(modal.Shown.size(), r.opens ? 1u : 0u) << PlacedClassName(*protos[r.index]);
    // A click on the prototype itself would switch the sheet to Paste, as PlaceShown expects.
    EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard) << "the information box placed a component";
  }
}

TEST_F(HardwarePaletteTest, TheMakersLinksComeWithTheProgramForItsDrivers) {
  const std::filesystem::path staged = std::filesystem::path(KORVIX_BUILD_DIR) / "program" / "Settings" / "HardwareLinks.ini";
  ASSERT_TRUE(std::filesystem::is_regular_file(staged)) << staged;
  {
    TIniFile links(staged);
    TStringList sections;
    links.ReadSections(sections);
    EXPECT_GT(sections.Count(), 0);
    for (int i = 0; i < sections.Count(); ++i) {
      const std::string name = sections[i];
      const std::unique_ptr<TObject> object = ClassRegistry().CreateObject(name);
      // The cast gives null for a class that is no driver, and the check below tests that before
      // it asks for the name.
      auto* driver = dynamic_cast<TIOInterface*>(object.get());
      EXPECT_TRUE(driver && driver->ClassName() == name) << name << " is no driver";
      // rfind with position 0 matches only at the start, so this is a prefix test; a section
      // without Link1 yields the empty default and fails.
      EXPECT_EQ(links.ReadString(name, "Link1", "").rfind("https://", 0), 0u) << name;
    }
  }
  std::filesystem::create_directories(Dir / "Settings");
  // Copied before Shown() is called, so the links are in place when the window comes up.
  std::filesystem::copy_file(staged, Dir / "Settings" / "HardwareLinks.ini");
  TForm1& form = Shown();
  int shown = -1;
  // ShowDriver leaves the group it searched on display, so stopping at the first hit keeps the
  // right group shown and makes the index valid for Positions below.
  for (int group : HardwareGroups())
    if ((shown = ShowDriver(group, "TK8055")) >= 0) break;
  ASSERT_GE(shown, 0);
  TBibo& p = *form.Bibo;
  std::string link;
  TModalScript modal;
  modal.Then([&link](QDialog& d) {
    // Any other dialog leaves the link empty, and the comparison at the end fails.
    if (auto* info = dynamic_cast<THerstellerDlg*>(&d)) link = info->LinkEdit1->text().toStdString();
    return mrOk;
  });
  QTest::mouseClick(&p, Qt::LeftButton, {},
                    QPoint(p.ToPixels(20), p.ToPixels(p.Positions[static_cast<std::size_t>(shown)] - 70)));
  ProcessEvents();
  EXPECT_EQ(link, "https://www.velleman.eu/");
}

TEST_F(HardwarePaletteTest, QuickFindListsTheDriversByTheirNames) {
  TForm1& form = Shown();
  struct Row {
    const char* words;
    std::vector<std::string> drivers;  // each listed under its palette name
  } rows[] = {
      {"DMM", {"TDMMInterface", "THID_DMM"}},
      {"Modbus", {"TModbus_ReadRegs", "TModbus_WriteCoils", "TModbusRTU_ReadRegs", "TModbusRTU_WriteCoils"}},
      {"COM", {"TCOM_D", "TComByteSenden", "TComStringEmpfangen", "TComControl"}},
      {"LabJack", {"TLabJack_U12", "TLabJack_UE9", "TLabJack_U3", "TLabJack_U6"}},
      {"modbus tcp holding", {"TModbus_ReadRegs"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.words);
    form.SearchEdit->setText(QString::fromLatin1(r.words));
    std::vector<std::string> listed;
    for (int i = 0; i < form.SearchList->count(); ++i) listed.push_back(form.SearchList->item(i)->text().toStdString());
    for (const std::string& driver : r.drivers) {
      // The index keys a driver by "Hardware" and its class name, such as "HardwareTDMMInterface".
      const auto key = std::find(form.QuickFindClasses().begin(), form.QuickFindClasses().end(), "Hardware" + driver);
      ASSERT_NE(key, form.QuickFindClasses().end()) << driver << " is not in the quick-find index";
      // Classes and names run in parallel, so the key's offset finds the name; the assertion above
      // keeps that offset in range.
      const std::string& name = form.QuickFindNames()[static_cast<std::size_t>(key - form.QuickFindClasses().begin())];
      // Further hits are allowed; only the listed drivers must be there. The row "modbus tcp
      // holding" finds "Funktion 03 Read Holding Registers (Modbus/TCP, MBTCP)", so neither case
      // nor word order matters.
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << driver << " (" << name << ")";
    }
  }

  // Chosen from the list, a driver hangs at the mouse inside a hardware component.
  form.SearchEdit->setText("LabJack U3");
  ASSERT_GE(form.SearchList->count(), 1);
  form.SearchList->setCurrentItem(form.SearchList->item(0));
  // The handlers are called directly, in the order a real double click brings them: the double
  // click, then the release of the button.
  form.SearchResultListboxDblClick();
  form.SearchResultListboxMouseUp();
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  auto* placed = dynamic_cast<TBTHardware*>(form.RootSheet->GetSingleSelected());
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(placed->Driver, nullptr);
  EXPECT_EQ(std::string(placed->Driver->ClassName()), "TLabJack_U3");
}

TEST_F(HardwarePaletteTest, QuickFindNamesADriverWithItsGroupAndDesignator) {
  TForm1& form = Shown();
  // The same palette text on TCP and on RTU gives two names; components keep their type names.
  const std::pair<std::string, std::string> rows[] = {
      {"HardwareTModbus_ReadRegs", "Funktion 03 Read Holding Registers (Modbus/TCP, MBTCP)"},
      {"HardwareTModbusRTU_ReadRegs", "Funktion 03 Read Holding Registers (Modbus/RTU, MBRTU)"},
      {"HardwareTDMMInterface", "Multimeter (COM) (Multimeter, DMM)"},
      {"HardwareTComByteSenden", "COM Byte senden (RS-232, CBS)"},
      {"TBTAnd", dynamic_cast<TIOBauteil&>(*CreateObjectByName("TBTAnd")).GetTypeName()},
  };
  // A driver's name is its palette text followed by group and designator in brackets, even where
  // the text already ends in brackets: "Multimeter (COM)" becomes "Multimeter (COM) (Multimeter,
  // DMM)". The plain component's key has no "Hardware" in front.
  for (const auto& [key, name] : rows) {
    const auto at = std::find(form.QuickFindClasses().begin(), form.QuickFindClasses().end(), key);
    ASSERT_NE(at, form.QuickFindClasses().end()) << key;
    EXPECT_EQ(form.QuickFindNames()[static_cast<std::size_t>(at - form.QuickFindClasses().begin())], name);
  }
}

TEST_F(HardwarePaletteTest, CreateCommandWrapsADriverNamedByItsClass) {
  TForm1& form = Shown();
  form.CreateCombo->setCurrentText("TModbus_ReadRegs");
  form.Button1Click();
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  // The text typed names a driver, yet what lands on the sheet is a hardware component that holds
  // it.
  auto* placed = dynamic_cast<TBTHardware*>(form.RootSheet->GetSingleSelected());
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(placed->Driver, nullptr);
  EXPECT_EQ(std::string(placed->Driver->ClassName()), "TModbus_ReadRegs");
  // The designator that quick find shows in brackets, here with a dash.
  EXPECT_EQ(placed->Prefix, "MBTCP-");
  EXPECT_EQ(Messages(), 0u);
}

class ModbusFromPalette : public HardwarePaletteTest {
 protected:
  void SetUp() override {
    HardwarePaletteTest::SetUp();
    // SetNetBackend hands back the backend it replaces; it is kept so that TearDown can restore
    // it.
    previous_ = SetNetBackend(&RealNetBackend());
  }
  void TearDown() override {
    // Undone in reverse order, before the base class takes down its own part.
    SetNetBackend(previous_);
    HardwarePaletteTest::TearDown();
  }

 private:
  INetBackend* previous_ = nullptr;
};

TEST_F(ModbusFromPalette, ReadHoldingRegistersReadsALocalServerInARun) {
  TModbusPeer server;
  server.With([](modbus_mapping_t& m) {
    // Gives 1000, 1111 and 1222; distinct values reveal swapped channels.
    for (int i = 0; i < 3; ++i) m.tab_registers[i] = static_cast<std::uint16_t>(1000 + 111 * i);
    return 0;
  });
  TForm1& form = Shown();
  TBTHardware* device = PlaceShown(ShowDriver(kModbusTcp, "TModbus_ReadRegs"));
  ASSERT_NE(device, nullptr);

  // Host, port and three channels set in its dialog, as the user sets them.
  TModalScript modal;
  modal.Then([&](QDialog&) {
    auto* host = RowCaptioned<TEditPropEditor>(*device->Driver, "Host [IP]");
    auto* port = RowCaptioned<TEditPropEditor>(*device->Driver, "Port [TCP]");
    auto* channels = RowCaptioned<TSpinPropEditor>(*device->Driver, Translate("Kanäle"));
    // An ASSERT cannot be used here, since it returns without a value and this step must return an
    // int. The failure is recorded and the dialog cancelled, so that the call which opened it can
    // return.
    if (!host || !port || !channels) {
      ADD_FAILURE() << "rows not found";
      return static_cast<int>(mrCancel);
    }
    host->SetText("127.0.0.1");
    port->SetText(std::to_string(server.Port()));
    channels->SetValue(3);
    return static_cast<int>(mrOk);
  });
  form.RootSheet->SetAllSelected(false);
  // The properties command is given the device as the only selected object.
  form.RootSheet->SetObjectSelected(device, true);
  form.EigenschaftenClick();
  ASSERT_EQ(modal.PendingSteps(), 0u);
  ASSERT_EQ(device->OutputCount, 6) << "three registers and the three status pins";

  // A clock for the send input; a probe on each register output.
  auto pin = [](const std::vector<std::unique_ptr<TBauteilPin>>& pins, const std::string& name) -> TBauteilPin* {
    for (auto& p : pins)
      if (p->Name == name) return p.get();
    return nullptr;
  };
  // Pins are looked up after the dialog, because the channel count set there decides the outputs,
  // and by name, so their order does not matter.
  TBauteilPin* send = pin(device->Inputs, "|CLK");
  ASSERT_NE(send, nullptr);
  auto* clock = Place<TTestSource>(*form.RootSheet, 100, 2000);
  clock->WriteAs = TTestSource::Kind::Bit;
  clock->Bit = true;
  Wire(*form.RootSheet, *clock->Outputs[0], *send);
  std::vector<TTestProbe*> probes;
  for (int j = 1; j <= 3; ++j) {
    TBauteilPin* reg = pin(device->Outputs, "REG" + std::to_string(j));
    ASSERT_NE(reg, nullptr) << j;
    probes.push_back(Place<TTestProbe>(*form.RootSheet, 3000, 2000 + 400 * j));
    Wire(*form.RootSheet, *reg, *probes.back()->Inputs[0]);
  }

  form.StartSimulation();
  // One cycle with the clock high comes first; without it the device would have no high level to
  // fall from.
  form.SimTimerTimer();
  clock->Bit = false;  // the falling edge sends the request
  const bool read = WaitFor(
      [&] {
        // Each poll also runs a cycle, since the simulation timer is driven by hand here and the
        // reply has to travel to the probe. The third register, 1000 + 111 * 2 = 1222, ends the
        // wait.
        form.SimTimerTimer();
        return probes[2]->Value == 1222;
      },
      std::chrono::seconds(10));
  // Stopped before the results are checked, so the run ends even when no reply came.
  form.SB_StopClick();
  EXPECT_TRUE(read) << "no reply within ten seconds";
  EXPECT_EQ(probes[0]->Value, 1000);
  EXPECT_EQ(probes[1]->Value, 1111);
  EXPECT_EQ(probes[2]->Value, 1222);
  EXPECT_GE(server.Requests(), 1);
}

}  // namespace
