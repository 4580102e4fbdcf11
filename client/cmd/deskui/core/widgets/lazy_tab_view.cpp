/*
 * Keeps one builder per tab and at most one built content widget. A click on the bar and
 * setCurrentIndex() both end in showTab(), which lets the old content go, moves the bar, builds
 * the new content and then emits currentChanged. The bar's own signal is blocked whenever the code
 * itself changes the bar, so only a change from outside comes in through the connection.
 */
#include "core/widgets/lazy_tab_view.h"
#include "core/theme/spacing.h"
#include "core/widgets/leaving.h"
#include "core/widgets/plain_text.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

LazyTabView::LazyTabView(QWidget* parent)
    : QWidget(parent), tabBar_(new QTabBar(this)), contentArea_(new QWidget(this)), layout_(new QVBoxLayout(contentArea_)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  layout_->setContentsMargins(Insets::none);
  layout_->setSpacing(Spacing::none);
  tabBar_->setExpanding(false);
  tabBar_->setDrawBase(false);
  column->addWidget(tabBar_);
  column->addWidget(contentArea_, 1);
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    // The bar reports -1 when it has no current tab, which has no builder to run.
    if (index >= 0) {
      showTab(index);
    }
  });
}

int LazyTabView::addTab(const QString& label, ContentBuilder builder) {
  // Stored before showTab() can run, which looks the builder up by this index.
  builders_.append(std::move(builder));
  const int index = count() - 1;
  {
    // The bar makes its first tab current by itself; build through showTab below instead.
    const QSignalBlocker blocker(tabBar_);
    tabBar_->addTab(escapeMnemonics(label));
  }
  if (current_ < 0) {
    showTab(index);
  }
  return index;
}

void LazyTabView::setTabText(int index, const QString& label) {
  tabBar_->setTabText(index, escapeMnemonics(label));
}

void LazyTabView::setCurrentIndex(int index) {
  if (index < 0 || index >= count()) {
    return;
  }
  showTab(index);
}

void LazyTabView::showTab(int index) {
  if (index == current_) {
    return;
  }
  if (content_ != nullptr) {
    // Later, so that the leaving content may switch tabs from its own event handler.
    announceLeaving(content_);
    layout_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  current_ = index;
  {
    // After a click the bar is already on index; after setCurrentIndex() or the first addTab() it
    // may not be.
    const QSignalBlocker blocker(tabBar_);
    tabBar_->setCurrentIndex(index);
  }
  const ContentBuilder& builder = builders_.at(index);
  QWidget* content = builder ? builder() : nullptr;
  // An empty builder or a null result gives a blank page, so the code below has a widget to add
  // and show.
  content_ = content != nullptr ? content : new QWidget;
  layout_->addWidget(content_);
  content_->show();
  emit currentChanged(index);
}

}  // namespace core::widgets
