#pragma once

#include "core/router/page_transition.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace core::router {

// A stack of pages that fill the widget; only the top one is shown. Covered pages are
// hidden, not destroyed, so they keep their state. Pages that leave the stack are
// deleted (later, so that a page may navigate from its own event handler).
class PageStack final : public QWidget {
  Q_OBJECT

 public:
  explicit PageStack(QWidget* parent = nullptr);

  // Replaces the stack. Pages not in the new list are deleted; new ones are adopted.
  // A new top page plays `transition` forward; when `reverse`, the old top page plays it
  // backwards while it leaves, above the page it reveals.
  void setPages(const QList<QWidget*>& pages, const PageTransition& transition, bool reverse);

  [[nodiscard]] QWidget* top() const;
  [[nodiscard]] qsizetype count() const { return pages_.size(); }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QPointer<QWidget>> pages_;
};

}  // namespace core::router
