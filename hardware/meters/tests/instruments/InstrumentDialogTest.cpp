// The instrument drivers' dialog rows: the temperature bus's channel spin that
// changes the pins at once, the humidity sensor's fixed count, the weather
// sensor's kind and address rows that rebuild the pins for a preview, and
// pictures of the weather dialog and the dual supply's pins for a look by eye.
#include "InstrumentFixtures.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>

#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_PinPort.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Opens a driver's dialog rows without showing a window, or scripts the real modal dialog through
// a host.
class InstrumentDialog : public InstrumentTest {
 protected:
  static void Open(TIOInterface& d, bool running = false) {
    // The running state must be set before the dialog is built, because it decides which rows
    // exist: a running weather sensor gets no "Sensor" row.
    d.InSimulation = running;
    d.KonfigDlg = d.CreateKonfigDialog();
    d.getKonfigData();
  }
  // Gives the first row with this caption, or nullptr, which one test uses to prove a row is
  // absent. The row keeps ownership of the editor.
  static TPropEditor* RowEditor(TIOInterface& d, const std::string& caption) {
    TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == caption) return sheet.Row(i)->Editor.get();
    return nullptr;
  }
  // The weather sensor's dialog with another kind chosen, then cancelled.
  static void EditWeatherSensorKind(TBTHardware& host, QImage* picture) {
    // The script has to be queued before EditProperties, which runs the dialog modally and returns
    // only once it is closed.
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      auto* kind = dynamic_cast<TComboPropEditor*>(RowEditor(*host.Driver, "Sensor"));
      if (kind) kind->SetItemIndex(7);
      // Lets Qt handle the events the new kind has queued, so that the picture shows the rebuilt
      // rows.
      QCoreApplication::processEvents();
      if (picture) *picture = dialog.grab().toImage();
      return mrCancel;
    });
    host.EditProperties();
  }
};

TEST_F(InstrumentDialog, ChannelSpinChangesTheSensorPinsAtOnce) {
  THT_Temp16 d;
  d.Ports[0]->Pins[2]->Name = "#28AB3C0D1E2F";
  Open(d);
  auto* spin = dynamic_cast<TSpinPropEditor*>(RowEditor(d, "Kanäle"));
  ASSERT_NE(spin, nullptr);
  EXPECT_TRUE(spin->Enabled());
  EXPECT_EQ(spin->Value(), 20);
  spin->SetValue(5);
  EXPECT_EQ(d.Ports[0]->Pins.size(), 5u) << "pins 6..20 gone while the dialog is open";
  EXPECT_EQ(d.InputPinCount(), 5);
  EXPECT_EQ(d.Ports[0]->Pins[2]->Name, "#28AB3C0D1E2F") << "the bound sensor stays";
  // Growing again makes fresh pins with default names and ranges, while those below the old count
  // keep theirs.
  spin->SetValue(7);
  EXPECT_EQ(d.Ports[0]->Pins[6]->Name, "Sensor 7");
  EXPECT_EQ(d.Ports[0]->Pins[6]->ShortName, "T7");
  EXPECT_EQ(d.Ports[0]->Pins[6]->RawMax, 65535);
  // The order matters: the sheet's rows are written back first, then the driver takes over the
  // dialog's data.
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.InputPinCount(), 7);

  THT_Feuchte humidity;
  Open(humidity);
  auto* fixed = dynamic_cast<TSpinPropEditor*>(RowEditor(humidity, "Kanäle"));
  ASSERT_NE(fixed, nullptr);
  EXPECT_FALSE(fixed->Enabled());
  EXPECT_EQ(fixed->Value(), 2);
  humidity.setKonfigData();
  EXPECT_EQ(humidity.InputPinCount(), 2);
}

// The code is the kind's base plus the address: kind 7 gives 48, and address 5 makes it 53.
// Passing through kind 0 only disables the address row; its 5 survives, so kind 12 ends at 104 + 5
// = 109. Each choice changes the driver at once, before anything is written back.
TEST_F(InstrumentDialog, WeatherKindAndAddressRebuildThePinsForAPreview) {
  TWettersensor d;
  Open(d);
  auto* kind = dynamic_cast<TComboPropEditor*>(RowEditor(d, "Sensor"));
  auto* address = dynamic_cast<TSpinPropEditor*>(RowEditor(d, "Adresse"));
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(kind->ItemCount(), 13);
  EXPECT_EQ(kind->ItemIndex(), 0);
  EXPECT_FALSE(address->Enabled()) << "the remote control has no address";
  kind->SetItemIndex(7);
  EXPECT_TRUE(address->Enabled());
  EXPECT_EQ(d.Code(), 48);
  EXPECT_EQ(d.Ports[0]->Name, "Windsensor V1.1");
  EXPECT_EQ(d.InputPinCount(), 3);
  address->SetValue(5);
  EXPECT_EQ(d.Code(), 53);
  kind->SetItemIndex(0);
  EXPECT_FALSE(address->Enabled());
  EXPECT_EQ(d.InputPinCount(), 5);
  kind->SetItemIndex(12);
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.Code(), 109);
  EXPECT_EQ(d.Ports[0]->Name, "Pyranometer V1.2");

  TWettersensor running;
  // 20 splits into base 16 and address 4, the value the spin shows below.
  running.SetCode(20);
  Open(running, true);
  EXPECT_EQ(RowEditor(running, "Sensor"), nullptr) << "the kind only in the editor while stopped";
  auto* spin = dynamic_cast<TSpinPropEditor*>(RowEditor(running, "Adresse"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Value(), 4);
  EXPECT_TRUE(spin->Enabled());
}

// Choosing kind 7 changes the live driver during the preview, so Cancel has to bring back the 127
// it had before the dialog opened.
TEST_F(InstrumentDialog, CancelRestoresTheWeatherSensorKind) {
  auto host = MakeHost("TWettersensor");
  EditWeatherSensorKind(*host, nullptr);
  EXPECT_EQ(static_cast<TWettersensor&>(*host->Driver).Code(), 127) << "Cancel restores the kind";
}

TEST_F(InstrumentDialog, ScreenshotsOfTheWeatherSensorAndSupplyPinDialogs) {
  auto host = MakeHost("TWettersensor");
  QImage weather;
  EditWeatherSensorKind(*host, &weather);
  ASSERT_FALSE(weather.isNull());
  EXPECT_TRUE(SaveScreenshot(weather, "weather-sensor-dialog.png"));

  // The pin dialog is shared and reached through PinPortDlg(), so it must exist before the ports
  // are handed over.
  CreatePinPortDlg();
  TMotech_LPS305 supply;
  SetPinPanelPorts(supply.Ports);
  PinPortDlg()->setWindowTitle(QString::fromStdString(supply.Name));
  // Selects the control port and then its first pin, so the picture shows a filled panel.
  PinPortDlg()->PinEdit->PortListClick(0);
  PinPortDlg()->PinEdit->GridClick(0);
  EXPECT_TRUE(SaveScreenshot(*PinPortDlg(), "lps305-pins-dialog.png"));
  // Freed while the supply still lives, since the panel was given that supply's ports.
  FreePinPortDlg();
}

}  // namespace
