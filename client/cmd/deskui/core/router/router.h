#pragma once

#include "core/router/location.h"
#include "core/router/navigation_shell.h"
#include "core/router/route.h"
#include "core/router/route_matcher.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace core::router {

class NavigationShell;
class PageStack;
class RouterView;

// The declarative router: a route table of shell branches and root-layer routes, turned
// into pages inside one root view. Every navigation first runs the redirect (which may
// suspend); the newest request wins over any still waiting for its redirect.
//
// go(): the location's branch (or the root layer) shows exactly the matched routes' pages;
// pages already there for the same route and path are kept. Other branches keep theirs.
// push(): one new page above the current one of the location's branch or the root layer.
// pop(): removes the top page, root layer first.
class Router final : public QObject {
  Q_OBJECT

 public:
  // Opens config.initialLocation at once (synchronously unless the redirect suspends).
  explicit Router(RouterConfig config, QObject* parent = nullptr);
  ~Router() override;

  // The root widget to place in the window. Whoever parents it owns it; an unplaced
  // view is deleted with the router. The router must outlive the view's use.
  [[nodiscard]] QWidget* view() const;
  // The layer above the shell, for dialogs and overlays that must cover every branch.
  [[nodiscard]] QWidget* rootLayer() const;
  // Built on the first visit of a shell location; null before.
  [[nodiscard]] NavigationShell* shell() const { return shell_; }

  // The location shown now; empty before the first navigation completes.
  [[nodiscard]] const Location& location() const { return location_; }
  [[nodiscard]] int currentBranch() const { return currentBranch_; }
  [[nodiscard]] bool isShowingNotFound() const { return notFoundPage_ != nullptr; }
  [[nodiscard]] bool isNavigating() const { return pending_.has_value(); }

  void go(const QString& location);
  void push(const QString& location);
  void goNamed(const QString& name, const QHash<QString, QString>& pathParameters = {},
               const QueryItems& query = {});
  void pushNamed(const QString& name, const QHash<QString, QString>& pathParameters = {},
                 const QueryItems& query = {});
  // The location of a named route; empty (and a warning) for an unknown name or a
  // missing path parameter.
  [[nodiscard]] QString namedLocation(const QString& name, const QHash<QString, QString>& pathParameters = {},
                                      const QueryItems& query = {}) const;

  [[nodiscard]] bool canPop() const;
  // False when there was nothing to pop. Does not run the redirect.
  bool pop();

  void goBranch(int index, bool initialLocation = false);

  // Pages, bottom first, for views and tests that need them.
  [[nodiscard]] QList<QWidget*> branchPages(int branch) const;
  [[nodiscard]] QList<QWidget*> rootPages() const;
  [[nodiscard]] QWidget* notFoundPage() const { return notFoundPage_; }
  // The page the user sees on top: a root-layer page, the not-found page or the branch's.
  [[nodiscard]] QWidget* currentPage() const;

 public slots:
  // Runs the redirect again for the current location (or restarts a waiting navigation).
  void refresh();

 signals:
  void locationChanged(const core::router::Location& location);
  // After every navigation request has been settled, also when nothing changed.
  void navigated();

 private:
  enum class Kind { go, push, restoreBranch, refresh };
  struct Request {
    Location target;
    Kind kind = Kind::go;
    int branch = -1;
  };
  struct PageEntry {
    const RouteNode* node = nullptr;
    RouteState state;
    Location location;  // where the router is when this page is on top
    QPointer<QWidget> page;
  };

  void request(Request request);
  QCoro::Task<> run(Request request, quint64 generation);
  void apply(const Request& request, const Location& target, bool redirected);
  void applyChain(const MatchChain& chain, const Location& target, bool push);
  QList<PageEntry> entriesFor(const MatchChain& chain, const Location& target, const QList<PageEntry>& current);
  PageEntry build(const RouteMatch& match, const Location& target, bool leaf);
  // A page from `build`, or the build-failure view when it throws.
  [[nodiscard]] QWidget* guarded(const std::function<QWidget*()>& build) const;
  void showNotFound(const Location& location);
  void leaveNotFound();
  void clearRootLayer();
  void ensureShell();
  void showBranch(int branch);
  void setLocation(const Location& location);
  [[nodiscard]] Location branchInitialLocation(int branch) const;
  static QList<QWidget*> widgets(const QList<PageEntry>& entries);

  RouterConfig config_;
  RouteMatcher matcher_;
  QPointer<RouterView> view_;
  QStackedWidget* base_ = nullptr;
  PageStack* overlay_ = nullptr;
  QPointer<NavigationShell> shell_;
  QPointer<QWidget> shellFrame_;
  QPointer<QWidget> notFoundPage_;

  QList<QList<PageEntry>> branchStacks_;
  QList<PageEntry> rootStack_;
  int currentBranch_ = -1;
  Location location_;

  std::optional<Request> pending_;
  quint64 generation_ = 0;
  quint64 pageCounter_ = 0;
  bool applying_ = false;
};

}  // namespace core::router
