#include "features/tools/video/presentation/widgets/video_rows.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

VideoTrailingRow::VideoTrailingRow(int wideFrom, QWidget* parent) : QFrame(parent), wideFrom_(wideFrom) {
  column_ = new QVBoxLayout(this);
  column_->setSpacing(Spacing::xs);
  row_ = new QHBoxLayout;
  row_->setSpacing(Spacing::md);
  column_->addLayout(row_);
  under_ = new QHBoxLayout;
  under_->setContentsMargins(Insets::none);
  under_->addStretch(1);
  column_->addLayout(under_);
}

void VideoTrailingRow::setTrailing(QWidget* trailing) {
  trailing_ = trailing;
  trailing_->setParent(this);
  wide_.reset();
  place(width() >= wideFrom_);
}

void VideoTrailingRow::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place(event->size().width() >= wideFrom_);
}

void VideoTrailingRow::place(bool wide) {
  if (trailing_ == nullptr || wide_ == wide) return;
  wide_ = wide;
  row_->removeWidget(trailing_);
  under_->removeWidget(trailing_);
  (wide ? row_ : under_)->addWidget(trailing_);
}

VideoPathLabel::VideoPathLabel(const QString& path, QWidget* parent) : QLabel(parent), path_(path) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setAccessibleName(path_);
  elide();
}

void VideoPathLabel::setPath(const QString& path) {
  path_ = path;
  setAccessibleName(path_);
  elide();
}

QSize VideoPathLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void VideoPathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void VideoPathLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void VideoPathLabel::elide() {
  const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(0, contentsRect().width()));
  if (shown != text()) core::widgets::setPlainText(this, shown);
  core::widgets::setPlainToolTip(this, path_);
}

VideoTapCard::VideoTapCard(const QString& name, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The role first: naming makes the accessible object, which keeps the role it had then.
  core::widgets::setAccessiblePress(this, [this] {
    if (onTap_) onTap_();
  });
  setAccessibleName(name);
}

void VideoTapCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void VideoTapCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::video_tools
