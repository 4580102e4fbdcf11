/*
 * Holds one settings panel and swaps it for another, carrying over the vertical scroll position
 * and the keyboard focus. Focus is matched by object name, so a control keeps it only if its
 * successor has the same name.
 */
#include "features/image_tools/presentation/pages/image_batch_watermark/settings_holder.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace features::image_tools {

ImageToolSettingsHolder::ImageToolSettingsHolder(QWidget* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  setObjectName(QStringLiteral("image_tool_settings_holder"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (panel != nullptr) column->addWidget(panel);
}

void ImageToolSettingsHolder::setPanel(QWidget* panel) {
  int scrolled = 0;
  QString focused;
  if (panel_) {
    if (auto* scroller = panel_->findChild<QScrollArea*>()) scrolled = scroller->verticalScrollBar()->value();
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && panel_->isAncestorOf(focus)) focused = focus->objectName();
    QWidget* old = panel_;
    layout()->removeWidget(old);
    old->hide();
    // Deferred, so that a swap set off by a control in the old panel does not destroy that control
    // while its handler runs.
    old->deleteLater();
  }
  panel_ = panel;
  if (panel == nullptr) return;
  layout()->addWidget(panel);
  panel->show();
  if (!focused.isEmpty()) {
    QWidget* again = panel->findChild<QWidget*>(focused);
    (again != nullptr ? again : panel)->setFocus(Qt::OtherFocusReason);
  }
  // The new panel knows its height only once laid out.
  QPointer<QWidget> held(panel);
  // A scroll bar clamps its value to its current range. The guarded pointer covers a panel
  // destroyed before the timer fires.
  QTimer::singleShot(0, this, [held, scrolled] {
    if (!held) return;
    if (auto* scroller = held->findChild<QScrollArea*>()) scroller->verticalScrollBar()->setValue(scrolled);
  });
}

}  // namespace features::image_tools
