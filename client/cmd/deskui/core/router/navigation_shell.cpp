/*
 * Builds one PageStack per branch inside a stacked widget and shows the current one. goBranch only
 * passes the request to the router; the shown branch changes in setCurrentIndex, which is private
 * and open to Router as a friend.
 */
#include "core/router/navigation_shell.h"

#include "core/router/page_stack.h"
#include "core/router/router.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace core::router {

NavigationShell::NavigationShell(Router* router, int branchCount, QWidget* parent)
    : QWidget(parent), router_(router), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("navigation_shell"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  for (int i = 0; i < branchCount; ++i) {
    auto* branch = new PageStack(stack_);
    branch->setObjectName(QStringLiteral("branch_%1").arg(i));
    stack_->addWidget(branch);
    branches_.append(branch);
  }
}

void NavigationShell::goBranch(int index, bool initialLocation) {
  // The QPointer is null once the router is destroyed.
  if (router_ != nullptr) {
    router_->goBranch(index, initialLocation);
  }
}

void NavigationShell::setCurrentIndex(int index) {
  if (index == current_) {
    return;
  }
  // Set before the signal, so slots that ask currentIndex get the new branch.
  current_ = index;
  stack_->setCurrentWidget(branches_.at(index));
  emit currentIndexChanged(index);
}

}  // namespace core::router
