/*
 * Carries navigation requests through to page stacks and the widgets that show them. A request
 * goes from request() through the coroutine run(), which follows redirects, to apply(), which
 * matches the target and either swaps in a stack of pages or shows the not-found page.
 * branchStacks_ and rootStack_ are the record of what is open, and the PageStack widgets are
 * brought in line with them through setPages(). generation_ makes results of superseded requests
 * void, and applying_ holds back requests made while pages are being built. pop() works directly
 * on the stacks, outside this path.
 */
#include "core/router/router.h"

#include "core/router/navigation_shell.h"
#include "core/router/page_stack.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace core::router {

namespace {

Q_LOGGING_CATEGORY(lcRouter, "corvane.router")

QWidget* plainNotFoundPage(const Location& location) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  auto* title = new QLabel(QStringLiteral("Page not found"), page);
  title->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(location.toString(), page);
  // The location is shown literally; with automatic detection a label could render markup in it.
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addStretch();
  return page;
}

QWidget* plainBuildFailurePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("build_failure_view"));
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("This page could not be built"), page);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  return page;
}

// Navigation requests made while pages are built wait until the building is over,
// also when a builder throws.
class ApplyingScope final {
 public:
  explicit ApplyingScope(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag is cleared, not restored to its former value, so scopes on one flag must not nest.
  ~ApplyingScope() { flag_ = false; }
  ApplyingScope(const ApplyingScope&) = delete;
  ApplyingScope& operator=(const ApplyingScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// The root widget: the shell (or the not-found page) with the root layer above it.
class RouterView final : public QWidget {
 public:
  RouterView(QStackedWidget* base, PageStack* overlay) : base_(base), overlay_(overlay) {
    setObjectName(QStringLiteral("router_view"));
    base_->setParent(this);
    overlay_->setParent(this);
    overlay_->raise();
  }

  [[nodiscard]] QSize sizeHint() const override { return base_->sizeHint(); }
  [[nodiscard]] QSize minimumSizeHint() const override { return base_->minimumSizeHint(); }

 protected:
  // The view has no layout: both children get the full rectangle so that the overlay lies exactly
  // over the base.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    base_->setGeometry(rect());
    overlay_->setGeometry(rect());
  }

 private:
  QStackedWidget* base_;
  PageStack* overlay_;
};

// matcher_ is built from config_, not from the moved-out parameter, which relies on config_ being
// declared first.
Router::Router(RouterConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), matcher_(config_) {
  base_ = new QStackedWidget;
  base_->addWidget(new QWidget(base_));  // shown until something opens
  overlay_ = new PageStack;
  overlay_->setObjectName(QStringLiteral("root_layer"));
  // With no root page open, the mouse must reach the shell beneath the overlay.
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  view_ = new RouterView(base_, overlay_);
  // Must come before the request: without a suspending redirect it is applied inside this
  // constructor and indexes these stacks.
  branchStacks_.resize(static_cast<qsizetype>(config_.branches.size()));
  request({Location::parse(config_.initialLocation), Kind::go, -1});
}

Router::~Router() {
  // Bumping the generation makes waiting redirects drop their result.
  ++generation_;
  // The pointer is null when a parent has already deleted the view; a view that still has a parent
  // is left to it.
  if (view_ != nullptr && view_->parent() == nullptr) {
    delete view_.data();
  }
}

QWidget* Router::view() const {
  return view_;
}

// This is the view itself, not overlay_, which gets no mouse input, nor do its children, while
// rootStack_ is empty.
QWidget* Router::rootLayer() const {
  return view_;
}

void Router::go(const QString& location) {
  request({Location::parse(location), Kind::go, -1});
}

void Router::push(const QString& location) {
  request({Location::parse(location), Kind::push, -1});
}

void Router::goNamed(const QString& name, const QHash<QString, QString>& pathParameters, const QueryItems& query) {
  const QString location = namedLocation(name, pathParameters, query);
  if (!location.isEmpty()) {
    go(location);
  }
}

void Router::pushNamed(const QString& name, const QHash<QString, QString>& pathParameters, const QueryItems& query) {
  const QString location = namedLocation(name, pathParameters, query);
  if (!location.isEmpty()) {
    push(location);
  }
}

QString Router::namedLocation(const QString& name, const QHash<QString, QString>& pathParameters,
                              const QueryItems& query) const {
  const RouteNode* node = matcher_.byName(name);
  if (node == nullptr) {
    qCWarning(lcRouter) << "no route named" << name;
    return {};
  }
  const std::optional<QString> path = RouteMatcher::fillPath(node->fullPath, pathParameters);
  if (!path) {
    qCWarning(lcRouter) << "missing path parameter for route" << name << node->fullPath;
    return {};
  }
  return buildLocation(*path, query);
}

void Router::goBranch(int index, bool initialLocation) {
  Q_ASSERT(index >= 0 && index < branchStacks_.size());
  if (index < 0 || index >= branchStacks_.size()) {
    return;
  }
  const QList<PageEntry>& stack = branchStacks_[index];
  if (initialLocation || stack.isEmpty()) {
    request({branchInitialLocation(index), Kind::go, -1});
  } else {
    // The target is the location of the branch's top page, so the redirect sees where the branch
    // will really land.
    request({stack.last().location, Kind::restoreBranch, index});
  }
}

void Router::refresh() {
  if (pending_) {
    // The request keeps its kind, so a push still waiting for its redirect remains a push.
    request(*pending_);
  } else if (!location_.isEmpty()) {
    request({location_, Kind::refresh, -1});
  }
}

// Starts a navigation and makes it the newest. Without a redirect, or with one that does not
// suspend, the pages are in place when this returns. A call made during building is queued for the
// event loop, and dropped if the router is destroyed first.
void Router::request(Request request) {
  if (applying_) {
    // A page builder navigated while pages were being built: finish this one first.
    QTimer::singleShot(0, this, [this, request] { this->request(request); });
    return;
  }
  pending_ = request;
  const quint64 generation = ++generation_;
  // The coroutine starts at once and runs to its first suspension; destroying the task object does
  // not cancel it.
  QCoro::Task<> task = run(std::move(request), generation);
  Q_UNUSED(task);  // runs on by itself; the router's generation check guards its end
}

// The request is taken by value so that it lives in the coroutine's frame across suspensions.
QCoro::Task<> Router::run(Request request, quint64 generation) {
  QPointer<Router> self(this);
  Location target = request.target;
  bool redirected = false;
  if (config_.redirect) {
    // Copies, so that the redirect's state outlives a router destroyed meanwhile.
    const Redirect redirect = config_.redirect;
    const int limit = config_.redirectLimit;
    QStringList history{target.toString()};
    // page-loop-ok: the app's own redirect, ended by its history and its limit below
    for (;;) {
      std::optional<QString> next;
      try {
        next = co_await redirect(target);
      } catch (const std::exception& e) {
        qCWarning(lcRouter) << "redirect failed for" << target.toString() << e.what();
      } catch (...) {
        qCWarning(lcRouter) << "redirect failed for" << target.toString();
      }
      // The router may be gone or a newer request started after the wait, so this check comes
      // before any member is touched; the null test must be first.
      if (self == nullptr || generation != self->generation_) {
        co_return;
      }
      if (!next) {
        break;
      }
      const Location nextLocation = Location::parse(*next);
      // Redirecting to the location already being opened means acceptance, not a loop.
      if (nextLocation == target) {
        break;
      }
      // history starts with the asked location, so with a limit of 5 it holds six entries after
      // five redirects, and a sixth is refused. A location seen before is refused at once.
      if (history.contains(nextLocation.toString()) || history.size() > limit) {
        qCWarning(lcRouter) << "redirect loop or more than" << limit << "redirects:" << history << nextLocation.toString();
        pending_.reset();
        {
          const ApplyingScope scope(applying_);
          // The not-found page names the location first asked for, not the last one in the loop.
          showNotFound(request.target);
        }
        // Sent after the scope has closed, so a slot that navigates here starts at once instead of
        // being queued.
        emit navigated();
        co_return;
      }
      history.append(nextLocation.toString());
      target = nextLocation;
      redirected = true;
    }
  }
  apply(request, target, redirected);
}

// Settles a request whose redirects are done. A redirected refresh or branch restore loses its
// special handling and opens the new target like go(), while a redirected push still pushes.
// locationChanged is emitted inside the scope, so navigation from its slots is queued; navigated
// comes after it.
void Router::apply(const Request& request, const Location& target, bool redirected) {
  pending_.reset();
  {
    const ApplyingScope scope(applying_);
    if (request.kind == Kind::refresh && !redirected) {
      // Nothing changes.
    } else if (request.kind == Kind::restoreBranch && !redirected && !branchStacks_[request.branch].isEmpty()) {
      // The branch's pages were kept while hidden, so they only need to be uncovered; nothing is
      // matched or rebuilt.
      clearRootLayer();
      leaveNotFound();
      showBranch(request.branch);
      setLocation(branchStacks_[request.branch].last().location);
    } else {
      const MatchChain chain = matcher_.match(target.path());
      if (chain.empty()) {
        showNotFound(target);
      } else {
        applyChain(chain, target, request.kind == Kind::push);
      }
      setLocation(target);
    }
  }
  emit navigated();
}

void Router::applyChain(const MatchChain& chain, const Location& target, bool push) {
  const int branch = chain.branch();
  QList<PageEntry>& stack = branch >= 0 ? branchStacks_[branch] : rootStack_;
  // A branch's first page appears at once, as the first page of any navigator does.
  const bool firstOfBranch = branch >= 0 && stack.isEmpty();
  QList<PageEntry> next;
  // On an empty stack a push falls through to the other case, so the parents of the target are
  // built as well.
  if (push && !stack.isEmpty()) {
    next = stack;
    // Only the innermost match becomes a page: pushing "/settings/profile" above "/home" in the
    // same stack adds the profile page without a settings page.
    next.append(build(chain.matches.back(), target, true));
  } else {
    next = entriesFor(chain, target, stack);
  }
  stack = next;
  const PageTransition transition = firstOfBranch ? PageTransition::none() : stack.last().node->route.transition;
  leaveNotFound();
  if (branch >= 0) {
    clearRootLayer();
    // The shell must exist before its branch stack is asked for, and showBranch() needs it too.
    ensureShell();
    shell_->branchStack(branch)->setPages(widgets(stack), transition, false);
    showBranch(branch);
  } else {
    overlay_->setPages(widgets(stack), transition, false);
    // The overlay now has a page to click on, so it takes the mouse back from the shell.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    overlay_->raise();
  }
}

// Compares the chain with the current stack position by position. From "/settings/profile" to
// "/settings/theme" the settings page at index 0 is kept, while index 1 has another node and is
// built anew. After the first rebuilt page, the ones above it are rebuilt too.
QList<Router::PageEntry> Router::entriesFor(const MatchChain& chain, const Location& target,
                                            const QList<PageEntry>& current) {
  QList<PageEntry> entries;
  // A page is kept only while every page below it is kept too.
  bool keptSoFar = true;
  for (std::size_t i = 0; i < chain.matches.size(); ++i) {
    const RouteMatch& match = chain.matches[i];
    const bool leaf = i + 1 == chain.matches.size();
    const auto index = static_cast<qsizetype>(i);
    const PageEntry* old = keptSoFar && index < current.size() ? &current[index] : nullptr;
    // The matched path is compared as well as the node, so "/users/1" and "/users/2" do not share
    // a page. A page deleted elsewhere reads as null and is rebuilt.
    if (old != nullptr && old->node == match.node && old->page != nullptr &&
        old->state.matchedLocation == match.matchedLocation) {
      const Location location = leaf ? target : Location(match.matchedLocation);
      // A kept parent retains its old entry, query included: "/settings?tab=2" under
      // "/settings/profile" becomes the location again after a pop.
      if (!leaf || old->location == location) {
        entries.append(*old);
        continue;
      }
      if (match.node->route.update) {
        // The updater gets a changed copy; if it declines, the old entry stays as it was and a new
        // page is built.
        PageEntry updated = *old;
        updated.state.location = target;
        updated.location = location;
        if (match.node->route.update(old->page, updated.state)) {
          entries.append(updated);
          continue;
        }
      }
    }
    keptSoFar = false;
    entries.append(build(match, target, leaf));
  }
  return entries;
}

Router::PageEntry Router::build(const RouteMatch& match, const Location& target, bool leaf) {
  PageEntry entry;
  entry.node = match.node;
  // A parent's location is its own path without the query, which is where a pop to it leads, while
  // state.location holds the full target for every page of the chain.
  entry.location = leaf ? target : Location(match.matchedLocation);
  entry.state.location = target;
  entry.state.matchedLocation = match.matchedLocation;
  entry.state.name = match.node->route.name;
  entry.state.fullPath = match.node->fullPath;
  entry.state.pathParameters = match.pathParameters;
  entry.state.pageKey = QStringLiteral("page-%1").arg(++pageCounter_);
  QWidget* page = guarded([&] { return match.node->route.builder ? match.node->route.builder(entry.state) : nullptr; });
  // A missing builder or a null result gives a blank page, so the entry still has a widget to
  // show.
  entry.page = page != nullptr ? page : new QWidget;
  return entry;
}

// A null result is passed on, and the caller puts its own substitute in place.
QWidget* Router::guarded(const std::function<QWidget*()>& build) const {
  try {
    return build();
  } catch (...) {
    // The failure stays in the page's place; the rest of the program carries on.
    const std::exception_ptr error = std::current_exception();
    if (config_.buildFailureBuilder) {
      // A throw from inside a handler is not caught by the outer try, so the failure view needs
      // its own.
      try {
        return config_.buildFailureBuilder(error);
      } catch (...) {
        qCWarning(lcRouter) << "the build-failure view failed as well";
      }
    } else {
      qCWarning(lcRouter) << "a page builder threw";
    }
    return plainBuildFailurePage();
  }
}

bool Router::canPop() const {
  if (!rootStack_.isEmpty()) {
    // The last root page can go only if a branch page lies beneath it. A program that opened on a
    // root-layer page with no branch visited yet has nothing to return to.
    return rootStack_.size() > 1 || (currentBranch_ >= 0 && !branchStacks_[currentBranch_].isEmpty());
  }
  return notFoundPage_ == nullptr && currentBranch_ >= 0 && branchStacks_[currentBranch_].size() > 1;
}

// Runs synchronously and leaves generation_ alone, so a navigation waiting for its redirect still
// applies afterwards. It emits locationChanged if the location differs, but not navigated.
bool Router::pop() {
  if (applying_ || !canPop()) {
    return false;
  }
  if (!rootStack_.isEmpty()) {
    const PageEntry top = rootStack_.takeLast();
    // The leaving page's route decides the animation, so its entry is taken before the stack
    // shrinks.
    overlay_->setPages(widgets(rootStack_), top.node->route.transition, true);
    if (rootStack_.isEmpty()) {
      overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
      // canPop() has made sure that this branch has a page.
      setLocation(branchStacks_[currentBranch_].last().location);
    } else {
      setLocation(rootStack_.last().location);
    }
    return true;
  }
  QList<PageEntry>& stack = branchStacks_[currentBranch_];
  const PageEntry top = stack.takeLast();
  shell_->branchStack(currentBranch_)->setPages(widgets(stack), top.node->route.transition, true);
  setLocation(stack.last().location);
  return true;
}

QList<QWidget*> Router::branchPages(int branch) const {
  // An index out of range gives an empty list.
  return widgets(branchStacks_.value(branch));
}

QList<QWidget*> Router::rootPages() const {
  return widgets(rootStack_);
}

QWidget* Router::currentPage() const {
  if (!rootStack_.isEmpty()) {
    return rootStack_.last().page;
  }
  if (notFoundPage_ != nullptr) {
    return notFoundPage_;
  }
  if (currentBranch_ >= 0 && !branchStacks_[currentBranch_].isEmpty()) {
    return branchStacks_[currentBranch_].last().page;
  }
  return nullptr;
}

// Branch stacks and currentBranch_ are left as they are, so goBranch() can bring their pages back.
// Callers hold an ApplyingScope, since the builder may navigate.
void Router::showNotFound(const Location& location) {
  clearRootLayer();
  leaveNotFound();
  QWidget* page = guarded([&] { return config_.notFoundBuilder ? config_.notFoundBuilder(location) : nullptr; });
  notFoundPage_ = page != nullptr ? page : plainNotFoundPage(location);
  base_->addWidget(notFoundPage_);
  base_->setCurrentWidget(notFoundPage_);
  setLocation(location);
}

void Router::leaveNotFound() {
  if (notFoundPage_ == nullptr) {
    return;
  }
  QWidget* page = notFoundPage_;
  // Cleared first, so that the router no longer counts as showing not-found while the page is
  // taken down.
  notFoundPage_ = nullptr;
  base_->removeWidget(page);
  page->hide();
  // Deletion is deferred because the navigation may have come from one of this page's own signals.
  page->deleteLater();
  if (shellFrame_ != nullptr) {
    base_->setCurrentWidget(shellFrame_);
  }
}

void Router::clearRootLayer() {
  if (rootStack_.isEmpty()) {
    return;
  }
  rootStack_.clear();
  overlay_->setPages({}, PageTransition::none(), false);
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Router::ensureShell() {
  if (shell_ != nullptr) {
    return;
  }
  shell_ = new NavigationShell(this, static_cast<int>(branchStacks_.size()));
  QWidget* frame = config_.shellBuilder ? config_.shellBuilder(shell_) : nullptr;
  if (frame == nullptr) {
    frame = shell_;
  } else if (frame != shell_ && !frame->isAncestorOf(shell_)) {
    qCWarning(lcRouter) << "the shell frame does not show the navigation shell";
    // Without this the shell would stay outside the widget tree of the frame and never be shown in
    // it.
    shell_->setParent(frame);
  }
  shellFrame_ = frame;
  base_->addWidget(frame);
  base_->setCurrentWidget(frame);
}

// Needs the shell: applyChain() creates it first, and a branch restored by apply() has pages,
// which implies an earlier visit that did.
void Router::showBranch(int branch) {
  currentBranch_ = branch;
  shell_->setCurrentIndex(branch);
  if (shellFrame_ != nullptr) {
    base_->setCurrentWidget(shellFrame_);
  }
}

void Router::setLocation(const Location& location) {
  if (location == location_) {
    return;
  }
  // Stored before the signal, so slots that call location() read the new value.
  location_ = location;
  emit locationChanged(location_);
}

Location Router::branchInitialLocation(int branch) const {
  const ShellBranch& config = config_.branches[static_cast<std::size_t>(branch)];
  if (!config.initialLocation.isEmpty()) {
    return Location::parse(config.initialLocation);
  }
  // A branch without an initial location must have at least one route.
  Q_ASSERT(!config.routes.empty());
  return Location::parse(config.routes.front().path);
}

QList<QWidget*> Router::widgets(const QList<PageEntry>& entries) {
  QList<QWidget*> out;
  for (const PageEntry& entry : entries) {
    // Pages deleted elsewhere are skipped, so the result can be shorter than the stack.
    if (entry.page != nullptr) {
      out.append(entry.page);
    }
  }
  return out;
}

}  // namespace core::router
