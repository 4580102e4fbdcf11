#pragma once

// A window with a router whose shell is a ShellPage over the sixteen branches, each showing
// a plain page named after its entry ("/settings/profile" and "/auth/required" are there
// too). For tests and previews of the frame; the program builds its own table.

#include "core/router/route.h"
#include "features/shell/presentation/shell_page.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace core::router {
class Router;
}
namespace core::state {
class ProviderContainer;
}

namespace features::shell {

// The demo route table: branch order as the sidebar's, shell frame a ShellPage with parts.
[[nodiscard]] core::router::RouterConfig shellDemoRouterConfig(ShellPageParts parts = {},
                                                               QString initialLocation = QStringLiteral("/"));

class ShellDemo final {
 public:
  // The window is the root scope of container, which must outlive the demo.
  explicit ShellDemo(core::state::ProviderContainer& container, ShellPageParts parts = {},
                     const QString& initialLocation = QStringLiteral("/"));
  ~ShellDemo();
  ShellDemo(const ShellDemo&) = delete;
  ShellDemo& operator=(const ShellDemo&) = delete;

  [[nodiscard]] QWidget& window() { return *window_; }
  [[nodiscard]] core::router::Router& router() { return *router_; }
  // Null until a shell location has opened.
  [[nodiscard]] ShellPage* shellPage() const;

 private:
  std::unique_ptr<core::router::Router> router_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace features::shell
