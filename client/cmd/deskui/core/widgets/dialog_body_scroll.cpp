/*
 * Takes a scroll area's preferred height from its content, so that the dialog's layout gives it
 * that much when there is room. sizeHint() measures the content at the body width, and
 * minimumSizeHint() derives the floor from that result. The event filter on the content reports
 * its layout requests to the surrounding layout, which then asks for both again.
 */
#include "core/widgets/dialog_body_scroll.h"

#include <QEvent>

#include <algorithm>

namespace core::widgets {

DialogBodyScroll::DialogBodyScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("dialog_body_scroll"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, content->sizePolicy().verticalPolicy());
  viewport()->setAutoFillBackground(false);
  setWidget(content);
  content->setAutoFillBackground(false);
  content->installEventFilter(this);
}

void DialogBodyScroll::setBodyWidth(int width) {
  if (width != width_) {
    width_ = width;
    updateGeometry();
  }
}

QSize DialogBodyScroll::sizeHint() const {
  const QWidget* content = widget();
  if (content == nullptr) {
    return {width_, 0};
  }
  const int width = width_ > 0 ? width_ : viewport()->width();
  // A width of 1 or less is no use for wrapping, so the content's plain hint serves instead.
  const int wanted = width > 1 && content->hasHeightForWidth() ? content->heightForWidth(width)
                                                               : content->sizeHint().height();
  // Content wanting 600 under a maximum of 400 gives 400, and the rest scrolls.
  const int height = std::min(std::max({0, wanted, content->minimumHeight()}) + 2 * frameWidth(), maximumHeight());
  return {width_ > 0 ? width_ : content->sizeHint().width(), height};
}

// A hint of 60 stays 60, while one of 500 may shrink to 96.
QSize DialogBodyScroll::minimumSizeHint() const { return {0, std::min(sizeHint().height(), kMinimumHeight)}; }

bool DialogBodyScroll::eventFilter(QObject* watched, QEvent* event) {
  // The content asked for another size: the dialog lays itself out again.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace core::widgets
