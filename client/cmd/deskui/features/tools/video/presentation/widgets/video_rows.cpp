/*
 * Lets parts of a video card adapt to the width they get. A resize ends in place(), which moves a
 * trailing widget between two rows, in elide(), which shortens a path to fit, or in a callback
 * that receives the new width. place() remembers the last arrangement in wide_, while elide()
 * starts from the full path_ each time, so shortened text never feeds the next shortening.
 */
#include "features/tools/video/presentation/widgets/video_rows.h"

#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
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
  // An empty wide_ equals neither true nor false, so place() runs for the new widget even when the
  // arrangement stays the same.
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

VideoWidthWatch::VideoWidthWatch(QObject* owner, QWidget* watched, std::function<void(int)> onWidth)
    : QObject(owner), onWidth_(std::move(onWidth)) {
  watched->installEventFilter(this);
  onWidth_(watched->width());
}

bool VideoWidthWatch::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Resize) onWidth_(static_cast<QResizeEvent*>(event)->size().width());
  // Returning false lets the watched widget handle the resize itself as usual.
  return false;
}

VideoPathLabel::VideoPathLabel(const QString& path, QWidget* parent) : QLabel(parent), path_(path) {
  setTextFormat(Qt::PlainText);
  // Ignored keeps the length of the text from claiming width in the layout; the label takes what
  // is left and elides to it.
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
  // A new text asks the layout for new geometry, so an unchanged one is not set again during a
  // resize.
  if (shown != text()) core::widgets::setPlainText(this, shown);
  core::widgets::setPlainToolTip(this, path_);
}

}  // namespace features::video_tools
