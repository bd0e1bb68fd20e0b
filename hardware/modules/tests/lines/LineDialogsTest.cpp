// The dialogs of the handshake-line drivers offscreen: the rows they add, what
// OK takes over, and pictures left in the build folder.
#include <QFrame>

#include <algorithm>

#include "LinesFixtures.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_LineConverters.h"
#include "hardware/modules/IO_VModul.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/platform/Screenshots.h"

namespace lines_test {
namespace {

// Checks the settings dialogs by filling them and taking them over in code. Open has the driver
// create its dialog and load it, and Captions then reads the row texts from KonfigDlg, so Open
// must come first. The tests write straight into the fields behind the rows and call
// setKonfigData, which carries them to the driver and its ports.
std::vector<std::string> Captions(TIOInterface& d) {
  std::vector<std::string> out;
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  for (int i = 0; i < sheet.RowCount(); ++i) out.push_back(sheet.Row(i)->Caption);
  return out;
}

void Open(TIOInterface& d) {
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  d.KonfigDlg->FitToRows();
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(LinesTest, RegisterDriverDialogShowsTheComAddresses) {
  TSerai812 d;
  Open(d);
  const auto rows = Captions(d);
  EXPECT_TRUE(Has(rows, "COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"));
  EXPECT_TRUE(Has(rows, Translate("Adresse") + " [COM]"));
  EXPECT_EQ(d.AddressText, "03F8");
  // Stands for typing in the address row: the text is hexadecimal, and the port keeps an address
  // of its own that must follow the driver's.
  d.AddressText = "02F8";
  d.setKonfigData();
  EXPECT_EQ(d.BaseAddress, 0x02F8);
  EXPECT_EQ(d.Ports[0]->BaseAddress, 0x02F8);
}

TEST_F(LinesTest, VModulAdDialogHasComAndRangeRows) {
  TVModulAD d;
  Open(d);
  const auto rows = Captions(d);
  EXPECT_TRUE(Has(rows, "COM"));
  EXPECT_TRUE(Has(rows, Translate("Bereich") + " [Jumper]"));
  d.DlgCom = 2;
  d.DlgRange = 3;
  d.setKonfigData();
  // For this driver BaseAddress holds the COM number, not a port address.
  EXPECT_EQ(d.BaseAddress, 2);
  EXPECT_EQ(d.Range, 3);
  // Range 3 spans 0 to 5 V.
  EXPECT_EQ(d.Ports[0]->Pins[0]->High, 5.0L);
  EXPECT_EQ(d.Ports[0]->Pins[0]->Low, 0.0L);
}

TEST_F(LinesTest, ScreenshotsOfTheRegisterAndVModulDialogs) {
  TSerai812 serai;
  Open(serai);
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*serai.KonfigDlg), "serai812-register-dialog.png"));
  TVModulAD vmodul;
  Open(vmodul);
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*vmodul.KonfigDlg), "vmodul-ad-dialog.png"));
}

}  // namespace
}  // namespace lines_test
