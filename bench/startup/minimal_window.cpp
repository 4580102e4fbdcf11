// The yardstick: one Qt Widgets window, reporting when it is first shown.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("Corvane")));
  window.resize(1280, 850);
  window.show();
  std::fprintf(stderr, "window shown\n");
  std::fflush(stderr);
  QTimer::singleShot(0, [] {
    std::fprintf(stderr, "application ready\n");
    std::fflush(stderr);
  });
  return QApplication::exec();
}
