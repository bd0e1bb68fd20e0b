#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Main.h"
#include "frontpanel/FrontPanel.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/modules/DLG_Sendra.h"
#include "platform/Application.h"
#include "platform/Browser.h"
#include "platform/Files.h"
#include "platform/audio/QtAudio.h"
#include "platform/media/QtMedia.h"
#include "platform/ui/QtDialogs.h"
#include "registry/Families.h"

int main(int argc, char** argv) {
  // Qt 6.4's default GStreamer media backend crashes on plain MPEG-4 clips without
  // GStreamer's plug-in packages and drops a seek made right after loading; the ffmpeg
  // backend needs only the libraries Qt Multimedia depends on. A backend the user names wins.
  setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvix 4.0"));
  SetDialogService(&QtDialogService());
  audio::InstallQtAudio();
  media::InstallQtMedia();
#ifdef KORVIX_BROWSER_MODULE
  // Loaded with the first page shown; a compiled program has its copy beside it.
  browser::SetBrowserModule(files::ProgramDir() / KORVIX_BROWSER_MODULE);
#endif
  InstallComponentFamilies();
  panel::FrontPanelFactory = &panel::MakeFrontPanel;
  // Under the name of the SENDRA configuration program only its form runs.
  if (argc > 0 && IsSendraStandAlone(argv[0])) {
    RunSendraStandAlone();
    return 0;
  }
  TForm1::TStartOptions options;
  for (int i = 1; i < argc; ++i) options.Arguments.emplace_back(argv[i]);
  int rc = 0;
  {
    TForm1 form(std::move(options));
    SetControlOwner(&form);  // the boards' device controls live in the main window
    CreateSendraConfigForm();
    // SIGTERM and SIGINT end the program through the normal close, asking nothing.
    InstallTerminationHandler([&form] { form.Terminate(); });
    form.show();
    rc = QApplication::exec();
    RemoveTerminationHandler();
    SetControlOwner(nullptr);
  }
  return rc;
}
