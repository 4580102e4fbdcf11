#include "app/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Corvane"));
  setMinimumSize(960, 640);
  resize(1280, 850);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* title = new QLabel(QStringLiteral("Corvane"), central);
  title->setObjectName(QStringLiteral("placeholder_title"));
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 2.4);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  auto* subtitle = new QLabel(QStringLiteral("端侧智能体运行与编排平台"), central);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setEnabled(false);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addStretch();
  setCentralWidget(central);
}

}  // namespace app
