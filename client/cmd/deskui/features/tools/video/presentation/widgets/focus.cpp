/*
 * Blocks a page while work is pending: a scrim with a centred card is laid over the content, which
 * is disabled until the work ends. The boundary builds a new overlay on each entry and keeps it as
 * a child outside its layout, so it sizes the overlay itself. Focus changes are put off until
 * after the frame, and each one checks again that the state it was meant for still holds.
 */
#include "features/tools/video/presentation/widgets/focus.h"

#include "core/async/event_loop.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::video_tools {

// Takes the card over as a child, so it is drawn above the scrim and deleted with the overlay. The
// card must not be null.
ProcessingOverlay::ProcessingOverlay(QWidget* card, QString label, QWidget* parent) : QWidget(parent), card_(card) {
  setObjectName(QStringLiteral("video_processing_overlay"));
  setFocusPolicy(Qt::StrongFocus);
  // One live node that scopes the page while it waits; the role is set before anything asks for
  // the accessible object.
  core::widgets::setAccessibleRole(this, QAccessible::AlertMessage);
  setAccessibleName(label);
  setAccessibleDescription(label);
  card_->setParent(this);
}

void ProcessingOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // The event is accepted even with no action set, so Escape does not travel on to a parent
    // widget.
    if (onCancel_) onCancel_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProcessingOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor scrim = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).scrim);
  scrim.setAlphaF(0.54);
  p.fillRect(rect(), scrim);
}

void ProcessingOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width is fixed first because the height of the wrapped text depends on it; then the card
  // is sized and centred. At an overlay width of 1000 the card is 560 wide and starts at x = 220.
  // A card of another type is just sized and centred.
  if (auto* processing = qobject_cast<ProcessingCard*>(card_)) processing->fitTo(width());
  card_->adjustSize();
  card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

// The barrier cannot be dismissed: clicks outside the card go nowhere.
void ProcessingOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

ProcessingFocusBoundary::ProcessingFocusBoundary(QWidget* content, OverlayBuilder overlay, QWidget* parent)
    : QWidget(parent), content_(content), buildOverlay_(std::move(overlay)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->addWidget(content_);
}

QWidget* ProcessingFocusBoundary::overlay() const { return overlay_; }

void ProcessingFocusBoundary::setProcessing(bool processing, std::function<void()> onCancel) {
  onCancel_ = std::move(onCancel);
  // The action is passed on before the early return, so a repeated call with the same state can
  // still replace it without building a second overlay.
  if (overlay_) overlay_->setCancelAction(onCancel_);
  if (processing == processing_) return;
  processing_ = processing;
  if (processing_) {
    enterProcessing();
  } else {
    leaveProcessing();
  }
}

void ProcessingFocusBoundary::enterProcessing() {
  // Read before the content is disabled, since disabling a focused widget takes its focus away.
  QWidget* focused = QApplication::focusWidget();
  remembered_ = (focused != nullptr && focused != overlay_) ? focused : nullptr;
  // The covered page takes no focus and is not read out while the overlay stands.
  content_->setEnabled(false);
  content_->setAccessibleName(QString());
  // Without a builder, an empty widget serves as the card, so the overlay always has one to
  // position.
  QWidget* card = buildOverlay_ ? buildOverlay_(this) : new QWidget(this);
  overlay_ = new ProcessingOverlay(card, label_.isEmpty() ? card->accessibleName() : label_, this);
  overlay_->setCancelAction(onCancel_);
  overlay_->setGeometry(rect());
  overlay_->show();
  overlay_->raise();
  QPointer<ProcessingFocusBoundary> self(this);
  core::async::afterFrame(this, [self] {
    // By the time the frame is over, the boundary may be gone or processing may have ended; in
    // both cases focus is left alone.
    if (self && self->processing_ && self->overlay_) self->overlay_->setFocus(Qt::OtherFocusReason);
  });
  if (QAccessible::isActive()) {
    QAccessibleEvent live(overlay_.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&live);
  }
}

void ProcessingFocusBoundary::leaveProcessing() {
  QPointer<QWidget> back = remembered_;
  remembered_ = nullptr;
  if (overlay_) {
    overlay_->hide();
    // Deleted later, not at once, because this can run from the overlay's own Escape handler or
    // its card's cancel button.
    overlay_->deleteLater();
  }
  // Enabled before the focus is handed back, since a disabled widget cannot take it.
  content_->setEnabled(true);
  QPointer<ProcessingFocusBoundary> self(this);
  core::async::afterFrame(this, [self, back] {
    // If processing has started again within the frame, the new overlay keeps the focus.
    if (!self || self->processing_ || !back) return;
    if (back->isEnabled() && back->isVisible() && back->focusPolicy() != Qt::NoFocus) back->setFocus(Qt::OtherFocusReason);
  });
}

void ProcessingFocusBoundary::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizing the overlay also triggers its own resize handler, which fits and centres the card
  // again.
  if (overlay_) overlay_->setGeometry(rect());
}

}  // namespace features::video_tools
