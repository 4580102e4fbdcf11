#pragma once

// The frame around every page of the main window: the navigation sidebar, the resize handle
// (expanded) or a hairline (collapsed), and the rounded content panel with the top bar above
// the current branch's page; the status bar runs along the bottom. The frame owns the
// sidebar's width (in memory only) and publishes where the content panel begins.

#include "core/state/consumer.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace core::router {
class NavigationShell;
}

namespace features::shell {

class NavigationSidebar;
class SidebarResizeHandle;
class ShellInsetPublisher;
class ShellContentPanel;

// The bars are built by their own library; an empty factory leaves its slot empty.
struct ShellPageParts {
  std::function<QWidget*(QWidget* parent)> topBar, statusBar;
};

class ShellPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ShellPage(core::router::NavigationShell* shell, ShellPageParts parts = {}, QWidget* parent = nullptr);
  ~ShellPage() override;

  [[nodiscard]] double sidebarWidth() const { return sidebarWidth_; }
  // Clamps to 200 to 400 and rebuilds the frame; every width change goes through here.
  void setSidebarWidth(double width);

  // As of the last build.
  [[nodiscard]] bool isSidebarExpanded() const { return expanded_; }
  [[nodiscard]] bool isFullBleed() const { return fullBleed_; }

  [[nodiscard]] NavigationSidebar* sidebar() const { return sidebar_; }
  [[nodiscard]] SidebarResizeHandle* resizeHandle() const { return handle_; }
  // The 1-pixel line shown instead of the handle while collapsed.
  [[nodiscard]] QWidget* collapsedDivider() const { return divider_; }
  [[nodiscard]] QWidget* contentPanel() const;
  // The column of top bar and page inside the panel.
  [[nodiscard]] QWidget* contentColumn() const { return column_; }
  [[nodiscard]] QWidget* topBar() const { return topBar_; }
  [[nodiscard]] QWidget* statusBar() const { return statusBar_; }

 protected:
  void attachedToScope() override;
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setupFrame(const ShellPageParts& parts);
  void applyColumnWidth();

  QPointer<core::router::NavigationShell> shell_;
  double sidebarWidth_;
  bool expanded_ = false;
  bool fullBleed_ = false;
  bool built_ = false;
  NavigationSidebar* sidebar_ = nullptr;
  SidebarResizeHandle* handle_ = nullptr;
  QWidget* divider_ = nullptr;
  ShellContentPanel* panel_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* topBar_ = nullptr;
  QWidget* statusBar_ = nullptr;
  std::unique_ptr<ShellInsetPublisher> publisher_;
};

}  // namespace features::shell
