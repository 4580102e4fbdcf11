/*
 * Swaps one settings panel for another in a column without margins, carrying over the scroll
 * offset and the object name of the focused control. setPanel reads both from the outgoing panel,
 * or takes the pending offset when an earlier restore has not run yet. It then installs the new
 * panel and gives the focus at once, but sets the scroll offset on the next pass of the event
 * loop.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "core/theme/spacing.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

ImageToolSettingsHolder::ImageToolSettingsHolder(QWidget* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  setObjectName(QStringLiteral("image_tool_settings_holder"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  if (panel != nullptr) column->addWidget(panel);
}

namespace {

// The named scroll area wins, as a panel may hold others; without it the first one found is used,
// and null means the panel does not scroll.
QScrollArea* holderSettingsScroll(QWidget* panel) {
  if (auto* named = panel->findChild<QScrollArea*>(QStringLiteral("image_tool_settings_scroll"))) return named;
  return panel->findChild<QScrollArea*>();
}

}  // namespace

void ImageToolSettingsHolder::setPanel(QWidget* panel) {
  // A panel whose place is still to be restored (two changes in a row) hands that place on, not
  // the top it shows until it is laid out.
  int scrolled = pendingScroll_.value_or(0);
  QString focused = pendingFocus_;
  if (panel_) {
    if (auto* scroller = holderSettingsScroll(panel_); scroller != nullptr && !pendingScroll_) {
      scrolled = scroller->verticalScrollBar()->value();
    }
    QWidget* focus = QApplication::focusWidget();
    // A focused control without an object name gives an empty string, and the new panel then gets
    // no focus.
    if (focus != nullptr && panel_->isAncestorOf(focus)) focused = focus->objectName();
    QWidget* old = panel_;
    layout()->removeWidget(old);
    // Hidden at once because deleteLater waits for the event loop; that delay lets a control in
    // the old panel start the swap from its own signal.
    old->hide();
    old->deleteLater();
  }
  panel_ = panel;
  pendingScroll_.reset();
  pendingFocus_.clear();
  if (panel == nullptr) return;
  layout()->addWidget(panel);
  panel->show();
  if (!focused.isEmpty()) {
    QWidget* again = panel->findChild<QWidget*>(focused);
    (again != nullptr ? again : panel)->setFocus(Qt::OtherFocusReason);
  }
  // The new panel knows its height only once laid out.
  pendingScroll_ = scrolled;
  pendingFocus_ = focused;
  QPointer<QWidget> held(panel);
  QTimer::singleShot(0, this, [this, held, scrolled] {
    if (!held) return;
    if (auto* scroller = holderSettingsScroll(held)) scroller->verticalScrollBar()->setValue(scrolled);
    // After two quick swaps from A to B to C with offset 120, the timer for B finds C in place and
    // leaves the pending 120 for C's own timer to clear.
    if (held == panel_) {
      pendingScroll_.reset();
      pendingFocus_.clear();
    }
  });
}

}  // namespace features::image_tools
