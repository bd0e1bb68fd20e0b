// A picture for a look by eye, saved into the build tree: a running sheet with a
// jump pair (the target mirrored), a test point showing its value with component
// states on, and DDE server and client symbols.
#include <QDir>
#include <QImage>

#include "SystemFixtures.h"
#include "TestPaths.h"
#include "components/system/BT_DDE.h"
#include "components/system/BT_Jump.h"
#include "components/system/BT_SimStop.h"
#include "core/Platine.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"

namespace {

TEST(Screenshots, RunningSheetWithJumpsTestPointAndDde) {
  InstallDdeBusBackend();
  TPlatine sheet;
  auto* value = Place<TTestSource>(sheet, 100, 200);
  value->Value = 3.14159L;
  auto* jump = static_cast<TBTJump*>(PlaceClass(sheet, "TBTJump", 700, 200));
  jump->Caption = "PI";
  Wire(sheet, *value->Outputs[0], *jump->Inputs[0]);
  auto* target = static_cast<TBTJumpTarget*>(PlaceClass(sheet, "TBTJumpTarget", 1400, 200));
  target->Caption = "PI";
  target->SetMirrored(true);
  auto* probe = static_cast<TBTTestpunkt*>(PlaceClass(sheet, "TBTTestpunkt", 1400, 600));
  Wire(sheet, *value->Outputs[0], *probe->Inputs[0]);
  auto* server = PlaceClass(sheet, "TBT_DDE_Server", 100, 900);
  auto* client = static_cast<TBT_DDE_Client*>(PlaceClass(sheet, "TBT_DDE_Client", 900, 900));
  client->ServiceName = "korvix40";
  client->TopicName = "DDE";
  client->ItemName = "MAIN_DDES1_S0";
  (void)server;
  sheet.StartSimulation();
  globals::SimulationRunning = true;
  for (int i = 0; i < 3; ++i) sheet.SimulationStep();
  sheet.ShowComponentStates(true);
  EXPECT_EQ(probe->TestValue(), 3.14159L);

  const TRect bounds = sheet.GetObjectsBounds(false);
  constexpr int kScale = 2;
  TBitmap bitmap((bounds.Right + 100) / kScale, (bounds.Bottom + 100) / kScale);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = clr::White;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(kScale, kScale);
  canvas.SetViewportExt(1, 1);
  sheet.PaintObjects(canvas);
  canvas.Release();
  const QImage& image = BitmapImage(bitmap);
  // The probe's value is red: some pixel inside its frame is.
  bool red = false;
  for (int y = (probe->Body.Top + 20) / kScale; y < (probe->Body.Bottom - 20) / kScale; ++y)
    for (int x = probe->Body.Left / kScale; x < probe->Body.Right / kScale; ++x) {
      const QColor c = image.pixelColor(x, y);
      red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
    }
  EXPECT_TRUE(red);
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(image.save(KORVIX_BUILD_DIR "/screenshots/system-dde-jumps-testpoint.png"));
  sheet.StopSimulation();
  globals::SimulationRunning = false;
}

}  // namespace
