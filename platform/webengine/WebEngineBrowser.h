// The web-browser control on Qt WebEngine, built when KORVIX_WEBENGINE is on: a
// QWebEngineView whose page answers script dialogs itself and refuses certificate
// errors, downloads, new windows, log-ins and permission requests, so that nothing
// pops up over a running panel.
#pragma once

#include <memory>

#include "platform/Browser.h"

namespace browser {

std::unique_ptr<IBrowserControl> CreateWebEngineControl(QWidget* parent, const TRect& bounds);
// Before the application object: the engine's process settings (shared OpenGL
// contexts; Chromium's sandbox refuses to start as root, so it is off only then).
void PrepareWebEngine();
// Makes it the program's browser control; called once at start.
void InstallWebEngine();

}  // namespace browser
