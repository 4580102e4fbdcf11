#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace core::router {

class PageStack;
class Router;

// The branch container of the stateful shell: one page stack per branch, side by side,
// of which the current branch's is shown. The shell frame (sidebar, bars) embeds it.
class NavigationShell final : public QWidget {
  Q_OBJECT

 public:
  NavigationShell(Router* router, int branchCount, QWidget* parent = nullptr);

  // -1 until the first branch opens.
  [[nodiscard]] int currentIndex() const { return current_; }
  [[nodiscard]] int branchCount() const { return static_cast<int>(branches_.size()); }
  [[nodiscard]] Router* router() const { return router_; }

  // Shows the branch as it was left (its whole stack), or at its initial location when it
  // was never visited or `initialLocation` is set. Runs the router's redirect first.
  void goBranch(int index, bool initialLocation = false);

  [[nodiscard]] PageStack* branchStack(int index) const { return branches_.value(index); }

  // The user asked for the branch that is already shown, at its root (its sidebar entry again):
  // a page that stacks views of its own returns to its first one.
  void reselectBranch(int index) { emit branchReselected(index); }

 signals:
  void currentIndexChanged(int index);
  void branchReselected(int index);

 private:
  friend class Router;
  void setCurrentIndex(int index);

  QPointer<Router> router_;
  QStackedWidget* stack_ = nullptr;
  QList<PageStack*> branches_;
  int current_ = -1;
};

}  // namespace core::router
