#pragma once

#include <QMainWindow>

namespace app {

// The one main window of the client: the menu bar above whatever start-up puts in the middle
// (the start-up gate, then the application).
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
