#pragma once

#include <QMainWindow>

// Placeholder main window until the editor's main form exists.
class TMainWindowShell : public QMainWindow {
 public:
  explicit TMainWindowShell(QWidget* parent = nullptr);
};
