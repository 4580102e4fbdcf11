/*
 * Keeps a list of page widgets and shows the topmost. setPages retires pages missing from the new
 * list, adopts and sizes the rest, then shows the new top, with an animation where the top
 * changed. Entries are QPointers, so a page destroyed elsewhere reads as null and is skipped.
 */
#include "core/router/page_stack.h"

#include "core/widgets/leaving.h"

#include <QResizeEvent>

namespace core::router {

PageStack::PageStack(QWidget* parent) : QWidget(parent) {}

void PageStack::setPages(const QList<QWidget*>& pages, const PageTransition& transition, bool reverse) {
  // Taken before the list is rebuilt, to tell below whether the top changed.
  QWidget* oldTop = top();
  for (const QPointer<QWidget>& page : pages_) {
    if (page == nullptr || pages.contains(page.data())) {
      continue;
    }
    core::widgets::announceLeaving(page);
    if (page == oldTop && reverse) {
      detail::playLeaveAndDelete(page, transition);
    } else {
      page->hide();
      page->deleteLater();
    }
  }
  pages_.clear();
  for (QWidget* page : pages) {
    if (page->parentWidget() != this) {
      // Changing a widget's parent hides it, so the top page is shown explicitly further down.
      page->setParent(this);
    }
    page->setGeometry(rect());
    pages_.append(page);
  }
  QWidget* newTop = top();
  for (QWidget* page : pages) {
    if (page != newTop) {
      page->hide();
    }
  }
  if (newTop != nullptr) {
    newTop->show();
    // In reverse the new top is not raised: the old one must stay above it while it leaves.
    if (newTop != oldTop && !reverse) {
      newTop->raise();
      detail::playEnter(newTop, transition);
    }
  }
  updateGeometry();
}

QWidget* PageStack::top() const {
  for (qsizetype i = pages_.size() - 1; i >= 0; --i) {
    if (pages_[i] != nullptr) {
      return pages_[i];
    }
  }
  return nullptr;
}

QSize PageStack::sizeHint() const {
  QWidget* page = top();
  return page != nullptr ? page->sizeHint() : QWidget::sizeHint();
}

QSize PageStack::minimumSizeHint() const {
  QWidget* page = top();
  return page != nullptr ? page->minimumSizeHint() : QWidget::minimumSizeHint();
}

void PageStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const QPointer<QWidget>& page : pages_) {
    if (page != nullptr) {
      page->setGeometry(rect());
    }
  }
}

}  // namespace core::router
