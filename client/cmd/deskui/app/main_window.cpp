/*
 * Sets the window's object name and title, and adds no content.
 */
#include "app/main_window.h"

namespace app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main_window"));
  setWindowTitle(QStringLiteral("Corvane"));
}

}  // namespace app
