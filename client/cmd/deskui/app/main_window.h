#pragma once

#include <QMainWindow>

namespace app {

// The one main window of the client. Start-up fills it with the shell.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
