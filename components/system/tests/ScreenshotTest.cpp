// Pictures for a look by eye, saved into the build tree: a sheet holding every
// text component, a running sheet with jumps, a test point and DDE symbols, and
// the parts dialog with its separator list open.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "TestPaths.h"
#include "components/system/BT_DDE.h"
#include "components/system/BT_Email.h"
#include "components/system/BT_Jump.h"
#include "components/system/BT_Recorder.h"
#include "components/system/BT_SimStop.h"
#include "components/system/BT_Sound.h"
#include "components/system/BT_StringParts.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/platform/FakeAudio.h"
#include "testsupport/platform/TestModal.h"

namespace {

QString ScreenshotPath(const char* name) {
  // An existing folder is fine for mkpath. Its result is not looked at; a folder that could not be
  // made shows up later, when saving the picture fails.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(name);
}

constexpr int kScale = 2;  // sheet units per pixel

// The sheet's objects on white, at kScale sheet units per pixel.
QImage SheetImage(TPlatine& sheet) {
  // The picture starts at the sheet's origin, not at the objects' left and top edge, so a sheet
  // position divided by kScale is its pixel. The 100 units added are a margin of 50 pixels on the
  // right and at the bottom.
  const TRect bounds = sheet.GetObjectsBounds(false);
  TBitmap bitmap((bounds.Right + 100) / kScale, (bounds.Bottom + 100) / kScale);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = clr::White;
  canvas.Brush.Style = bsSolid;
  // Filled before the mapping is set, while coordinates are still pixels; afterwards this
  // rectangle would cover only a quarter of the bitmap.
  canvas.FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
  canvas.SetMapMode(mmAnisotropic);
  // A window of 2 units on a viewport of 1 pixel halves everything drawn. As in Windows GDI, the
  // extents count only in the anisotropic mode, so the mode is set first.
  canvas.SetWindowExt(kScale, kScale);
  canvas.SetViewportExt(1, 1);
  sheet.PaintObjects(canvas);
  // Drawing has to be finished before the bitmap's pixels are taken as an image.
  canvas.Release();
  return BitmapImage(bitmap);
}

TEST(Screenshots, SheetWithEveryTextComponent) {
  TClassRegistry registry;
  RegisterSystemClasses(registry);
  TPlatine sheet;
  // Rows of six, each row as high as its highest component.
  constexpr int kColumns = 6, kStepX = 420, kGap = 40;
  std::vector<TIOBauteil*> placed;
  int y = 100, rowHeight = 0;
  for (const std::string& cls : registry.RegistrationOrder()) {
    if (!cls.starts_with("TBTStr") && !cls.starts_with("TBT_Str")) continue;
    // Counted from the components placed, not from the classes visited, so skipped classes leave
    // no holes in the grid.
    const int column = static_cast<int>(placed.size()) % kColumns;
    // The first component also has column 0, but no row lies above it; without the second
    // condition the sheet would start 40 units lower.
    if (column == 0 && !placed.empty()) {
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    TIOBauteil* c = PlaceClass(sheet, cls, 100 + column * kStepX, y);
    const TRect b = c->GetBounds();
    // The upper edge of the bounds need not be at the position given for placing, so the component
    // is shifted until it is at y. The height stays the same, which is why the bounds taken before
    // the move still serve for the row height.
    c->MoveBy({0, y - b.Top});
    rowHeight = std::max(rowHeight, b.Bottom - b.Top);
    placed.push_back(c);
  }
  // Stops here if a text class was added or lost; 22 components fill three rows and four places of
  // a fourth.
  ASSERT_EQ(placed.size(), 22u);
  const QImage image = SheetImage(sheet);
  // Every body was drawn: its outline is not white.
  for (TIOBauteil* c : placed) {
    const TPoint corner = c->Body.TopLeft();
    // Looks at the left edge of the body, 10 pixels or 20 units below its top corner. A component
    // that painted nothing would leave the white background there.
    EXPECT_NE(image.pixel(corner.X / kScale, corner.Y / kScale + 10), QColor(Qt::white).rgb()) << c->Prefix;
  }
  EXPECT_TRUE(image.save(ScreenshotPath("string-components.png")));
}

// A running sheet with a jump pair (the target mirrored), a test point showing its value
// with component states on, and DDE server and client symbols.
TEST(Screenshots, RunningSheetWithJumpsTestPointAndDde) {
  InstallDdeBusBackend();
  TPlatine sheet;
  auto* value = Place<TTestSource>(sheet, 100, 200);
  value->Value = 3.14159L;
  auto* jump = static_cast<TBTJump*>(PlaceClass(sheet, "TBTJump", 700, 200));
  jump->Caption = "PI";
  // The source feeds both the jump and, further down, the probe. The probe is wired directly, so
  // its value does not depend on the jump; the jump and its target have no wire between them, only
  // the same caption.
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
  // A global flag that outlives this test, so it has to be cleared again at the end.
  globals::SimulationRunning = true;
  for (int i = 0; i < 3; ++i) sheet.SimulationStep();
  sheet.ShowComponentStates(true);
  // Compared exactly: the value must arrive in full long double precision. EXPECT lets the test
  // run on after a mismatch, so the simulation is still stopped and the flag cleared.
  EXPECT_EQ(probe->TestValue(), 3.14159L);

  const QImage image = SheetImage(sheet);
  // The probe's value is red: some pixel inside its frame is.
  bool red = false;
  // 20 units, or 10 pixels, are left out at the top and bottom so that the frame itself is not
  // searched.
  for (int y = (probe->Body.Top + 20) / kScale; y < (probe->Body.Bottom - 20) / kScale; ++y)
    for (int x = probe->Body.Left / kScale; x < probe->Body.Right / kScale; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Pure red passes; white fails on green and blue, black on red. The thresholds leave room
      // for slightly blended pixels at the edges of the digits.
      red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(image.save(ScreenshotPath("system-dde-jumps-testpoint.png")));
  sheet.StopSimulation();
  globals::SimulationRunning = false;
}

// The dialog with the list of its first row's combo open.
QImage ShotWithFirstRowListOpen(QDialog& d) {
  // The cast is unchecked: the first row of the open dialog must have a combo box editor, or this
  // reads a wrong type.
  auto* combo = static_cast<TComboPropEditor*>(Default_Dlg().PropScrollbox->Row(0)->Editor.get())->Combo;
  combo->showPopup();
  // The popup has to be laid out and shown before its position and contents can be used.
  QCoreApplication::processEvents();
  QWidget* popup = combo->view()->window();
  EXPECT_TRUE(popup->isVisible());
  // The list is a window of its own: both are drawn where they stand on the screen.
  const QRect list = popup->geometry();
  // Large enough for both windows even where the list reaches beyond the dialog.
  const QRect all = d.frameGeometry().united(list);
  QImage shot(all.size(), QImage::Format_RGB32);
  shot.fill(Qt::darkGray);
  QPainter painter(&shot);
  // Screen positions become picture positions by subtracting the common corner: with the corner at
  // (100, 100), a list at (150, 300) is drawn at (50, 200). The dialog uses geometry() and not
  // frameGeometry(), since grab() draws it without its window frame; the frame's place stays gray.
  painter.drawPixmap(d.geometry().topLeft() - all.topLeft(), d.grab());
  painter.drawPixmap(list.topLeft() - all.topLeft(), popup->grab());
  painter.end();
  // Closed before the script answers the dialog, so that no popup stays open over it.
  combo->hidePopup();
  return shot;
}

TEST(Screenshots, PartsDialogWithTheSeparatorListOpen) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TModalScript modal;
  auto parts = CreateAs<TBTStrParts>("TBTStrParts");
  QImage shot;
  // Must be set up before EditProperties, which returns only when the dialog is closed; the
  // function runs while it is open. The picture is therefore kept in a variable outside.
  modal.Then([&](QDialog& d) {
    QCoreApplication::processEvents();
    shot = ShotWithFirstRowListOpen(d);
    return mrCancel;
  });
  parts->EditProperties();
  // Also catches a dialog that never opened: the script then did not run and the picture is still
  // null.
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(ScreenshotPath("part-dialog-separators.png")));
}

// The dialog as it opens: its rows' captions, and the picture saved under `file`.
std::vector<std::string> DialogShot(TIOBauteil& c, const char* file) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TModalScript modal;
  std::vector<std::string> captions;
  QImage shot;
  modal.Then([&](QDialog& d) {
    QCoreApplication::processEvents();
    const TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    // Copied while the dialog is open, since its rows are at hand only then.
    for (int i = 0; i < sheet.RowCount(); ++i) captions.push_back(sheet.Row(i)->Caption);
    shot = d.grab().toImage();
    return mrCancel;
  });
  c.EditProperties();
  // ASSERT cannot be used here, because it returns without a value and this function has one to
  // return.
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(ScreenshotPath(file)));
  return captions;
}

TEST(Screenshots, RecorderDialogWithFourChannelsAndTheirFormatRows) {
  auto recorder = CreateAs<TBTMesswertRecorder>("TBTMesswertRecorder");
  recorder->Channels = 4;
  // One channel differs from the others, so the picture shows format rows of two kinds.
  recorder->Formats[2].Kind = fk::Floating;
  const std::vector<std::string> captions = DialogShot(*recorder, "recorder-dialog.png");
  // The rows from the first channel's up to, but not including, the options row: one per channel,
  // so four.
  const std::vector<std::string> formatRows(std::find(captions.begin(), captions.end(), Translate("Kanal") + " 1"),
                                            std::find(captions.begin(), captions.end(), Translate("Optionen")));
  EXPECT_EQ(formatRows.size(), 4u);
  EXPECT_EQ(recorder->InputCount, 6) << "the pins follow the channels whatever the result";
}

TEST(Screenshots, SamplerDialog) {
  auto sampler = CreateAs<TBTSampler>("TBTSampler");
  const std::vector<std::string> captions = DialogShot(*sampler, "sampler-dialog.png");
  EXPECT_NE(std::find(captions.begin(), captions.end(), Translate("Datei") + " [*.smp]"), captions.end());
}

TEST(Screenshots, EmailDialogWithItsPasswordMasked) {
  auto mail = CreateAs<TBTEmailSenden>("TBTEmailSenden");
  // Text beyond ASCII here and in the mail's text shows in the picture whether umlauts and the
  // degree sign come out right.
  mail->SetCaption("Pr\u00fcfstand 1");
  mail->Host = "smtp.example.org";
  mail->User = "pruefer";
  mail->Password = "geheim";
  mail->SenderAddress = "anlage@example.org";
  mail->Recipients.Add("leitstand@example.org");
  mail->Text.Add("Temperatur: $P1 \u00b0C");
  mail->Attachments.Add("Data\\messwerte.csv");
  const std::vector<std::string> captions = DialogShot(*mail, "email-dialog.png");
  // Only the presence of the row is checked; whether the password is masked is left to the look at
  // the picture.
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Password"), captions.end());
}

TEST(Screenshots, AudioInputDialogWithItsDeviceList) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TFakeAudioCapture capture;
  capture.Devices = {"Built-in Audio Analog Stereo", "USB Microphone Mono", "Sine source at 1000 Hz"};
  auto input = CreateAs<TBTAudioTrigger>("TBTAudioTrigger");
  // Entry 0 stands for no device, so entry 2 is the second one, the USB microphone.
  input->InputEntry = 2;
  TModalScript modal;
  QImage shot;
  modal.Then([&](QDialog& d) {
    QCoreApplication::processEvents();
    // Three devices and the entry for none.
    EXPECT_EQ(static_cast<TComboPropEditor*>(Default_Dlg().PropScrollbox->Row(0)->Editor.get())->ItemCount(), 4);
    shot = ShotWithFirstRowListOpen(d);
    return mrCancel;
  });
  input->EditProperties();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(ScreenshotPath("audio-input-dialog.png")));
}

}  // namespace
