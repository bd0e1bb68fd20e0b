// The main of every test program on Qt: windows offscreen, dialogs answered at
// once, a program folder of its own (CTest runs programs side by side), and the
// hooks of each layer the program links put back after every test.
#pragma once

#include <QGuiApplication>

#include <initializer_list>
#include <memory>

#include "testsupport/Isolation.h"

using TAddHooks = void (*)(THookList& hooks);
using TMakeApplication = std::unique_ptr<QGuiApplication> (*)(int& argc, char** argv);

// The headless model's tests link no widgets: a Gui application (painting on
// images, fonts, the clipboard).
std::unique_ptr<QGuiApplication> GuiTestApplication(int& argc, char** argv);
// Tests of windows and dialogs: a widget application whose modal dialogs are
// cancelled unless a test scripts them (korvix_testsupport_platform_ui).
std::unique_ptr<QGuiApplication> WidgetTestApplication(int& argc, char** argv);

int RunQtTests(int argc, char** argv, TMakeApplication makeApplication, std::initializer_list<TAddHooks> layers);
