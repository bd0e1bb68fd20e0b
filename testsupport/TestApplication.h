// The application object of a test process. Tests of the headless model link
// no widgets and get a Gui application (painting on images, fonts, the
// clipboard); tests of windows and dialogs get a widget application whose
// modal dialogs are cancelled unless a test scripts them.
#pragma once

#include <QGuiApplication>

#include <memory>

std::unique_ptr<QGuiApplication> MakeTestApplication(int& argc, char** argv);
