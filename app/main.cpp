#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Browser.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/audio/QtAudio.h"
#include "platform/media/QtMedia.h"
#include "platform/ui/QtDialogs.h"
#include "registry/Program.h"

int main(int argc, char** argv) {
  // Qt 6.4's default GStreamer media backend crashes on plain MPEG-4 clips without
  // GStreamer's plug-in packages and drops a seek made right after loading; the ffmpeg
  // backend needs only the libraries Qt Multimedia depends on. A backend the user names wins.
  setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvix 4.0"));
  // Before the first key: a held key then reaches every window as one press and its repeats.
  KeyRepeatsWithoutRelease();
  SetDialogService(&QtDialogService());
  audio::InstallQtAudio();
  media::InstallQtMedia();
#ifdef KORVIX_BROWSER_MODULE
  // Loaded with the first page shown; a compiled program has its copy beside it.
  browser::SetBrowserModule(files::ProgramDir() / KORVIX_BROWSER_MODULE);
#endif
  InstallProgramFamilies();
  // Under the name of a family's stand-alone program only that program runs.
  if (argc > 0 && RunFamilyStandAlone(argv[0])) return 0;
  TForm1::TStartOptions options;
  for (int i = 1; i < argc; ++i) options.Arguments.emplace_back(argv[i]);
  int rc = 0;
  {
    TForm1 form(std::move(options));
    const TMainWindowFamilies families(&form);
    // SIGTERM and SIGINT end the program through the normal close, asking nothing.
    InstallTerminationHandler([&form] { form.Terminate(); });
    form.show();
    rc = QApplication::exec();
    RemoveTerminationHandler();
  }
  return rc;
}
