/*
 * Drives a Router through go, push, pop, goBranch and refresh and checks the location, page stacks
 * and build counts that follow. The fixture supplies a table of three branches and one root-layer
 * route, whose page builders count their calls by route name, so a test can tell a kept page from
 * a rebuilt one. Tests that need special behaviour edit the table before constructing the router
 * from it. Pages are told apart by objectName or by pointer, and since removed pages are deleted
 * through the event queue, flushDeletes() has to run before a QPointer is checked.
 */
#include "core/router/router.h"

#include "core/async/frame.h"
#include "core/router/navigation_shell.h"
#include "core/router/page_stack.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "testing/qt_print.h"

namespace core::router {
namespace {

class Gate final : public QObject {
  Q_OBJECT

 signals:
  void opened();
};

// deleteLater() only posts an event, so a removed page lives until that event is delivered.
// Sending the DeferredDelete events for every receiver destroys such pages at once, without
// running an event loop.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class RouterTest : public ::testing::Test {
 protected:
  // With reduced motion, page changes happen without fades, so a popped page is not held back by
  // an animation while a test counts pages.
  void SetUp() override { setReducedMotionOverride(true); }
  // The override lives outside the fixture, so it is cleared here to keep it from reaching the
  // next test.
  void TearDown() override { setReducedMotionOverride(std::nullopt); }

  // The returned builder captures the fixture and must not be called after it is gone. It copies
  // the page key into a widget property because tests receive plain QWidget pointers and have no
  // other way to read it.
  PageBuilder page(const QString& name) {
    return [this, name](const RouteState& state) {
      ++builds[name];
      auto* label = new QLabel(state.location.toString());
      label->setObjectName(name);
      label->setProperty("pageKey", state.pageKey);
      return label;
    };
  }

  // The name serves as route name, objectName and key in builds. Child paths are relative to the
  // parent: "profile" below "/settings" answers to "/settings/profile".
  Route route(const QString& path, const QString& name, std::vector<Route> children = {}) {
    Route r;
    r.path = path;
    r.name = name;
    r.builder = page(name);
    r.routes = std::move(children);
    return r;
  }

  // Branch 0 "/", branch 1 "/settings" with nested pages, branch 2 "/llm"; "/dialog" on
  // the root layer.
  RouterConfig config() {
    // Each call returns a fresh table that tests edit by index, so the order matters:
    // branches[1].routes[0].routes[0] is "profile" and routes[1] beside it is "users/:id".
    RouterConfig c;
    c.branches.push_back({{route(QStringLiteral("/"), QStringLiteral("home"))}, {}});
    c.branches.push_back({{route(QStringLiteral("/settings"), QStringLiteral("settings"),
                                 {route(QStringLiteral("profile"), QStringLiteral("profile"),
                                        {route(QStringLiteral("avatar"), QStringLiteral("avatar"))}),
                                  route(QStringLiteral("users/:id"), QStringLiteral("user"))}),
                           route(QStringLiteral("/auth/required"), QStringLiteral("auth"))},
                          {}});
    c.branches.push_back({{route(QStringLiteral("/llm"), QStringLiteral("llm"))}, {}});
    c.routes.push_back(route(QStringLiteral("/dialog"), QStringLiteral("dialog")));
    return c;
  }

  // Keeps the order of the list, which for branchPages() runs from the bottom page to the top one.
  static QStringList names(const QList<QWidget*>& pages) {
    QStringList out;
    for (QWidget* p : pages) {
      out.append(p->objectName());
    }
    return out;
  }

  // Builder calls by route name. value() gives 0 for a name that was not built, without inserting
  // it.
  QHash<QString, int> builds;
};

TEST_F(RouterTest, OpensTheInitialLocationAndBuildsBranchesOnFirstVisit) {
  Router router(config());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/"));
  EXPECT_EQ(router.currentBranch(), 0);
  ASSERT_NE(router.shell(), nullptr);
  EXPECT_EQ(router.shell()->branchCount(), 3);
  EXPECT_EQ(builds.value(QStringLiteral("home")), 1);
  EXPECT_EQ(builds.value(QStringLiteral("settings")), 0);
  // The shell already counts three branches, yet a branch that was not visited has no pages.
  EXPECT_TRUE(router.branchPages(1).isEmpty());
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("home"));
  EXPECT_FALSE(router.canPop());
  // The last page of a branch cannot be popped; pop() reports false instead of leaving the branch
  // empty.
  EXPECT_FALSE(router.pop());
}

// Visits sixteen branches, leaving a detail page on top of the even ones, then walks back and
// expects each branch as it was left.
TEST_F(RouterTest, EachOfManyBranchesKeepsItsOwnStack) {
  constexpr int kBranches = 16;
  RouterConfig c;
  for (int i = 0; i < kBranches; ++i) {
    const QString name = QStringLiteral("b%1").arg(i);
    c.branches.push_back({{route(u'/' + name, name, {route(QStringLiteral("detail"), name + QStringLiteral("-detail"))})}, {}});
  }
  // This table has no "/" route, so the start has to be named.
  c.initialLocation = QStringLiteral("/b0");
  Router router(c);
  // The spy starts after "/b0" is open, so the first go() in the loop changes no branch and
  // sixteen visits give fifteen signals.
  QSignalSpy branchChanges(router.shell(), &NavigationShell::currentIndexChanged);
  QList<QPointer<QWidget>> tops;
  for (int i = 0; i < kBranches; ++i) {
    router.go(QStringLiteral("/b%1").arg(i));
    // Even branches end with two pages, for example "/b4" below "/b4/detail"; odd ones keep one.
    if (i % 2 == 0) {
      router.push(QStringLiteral("/b%1/detail").arg(i));
    }
    tops.append(router.currentPage());
  }
  EXPECT_EQ(branchChanges.count(), kBranches - 1);
  for (int i = kBranches - 1; i >= 0; --i) {
    router.goBranch(i);
    const QString expected = i % 2 == 0 ? QStringLiteral("/b%1/detail").arg(i) : QStringLiteral("/b%1").arg(i);
    EXPECT_EQ(router.location().toString(), expected);
    EXPECT_EQ(router.shell()->currentIndex(), i);
    // The same pointer, together with a build count of 1, proves the branch was restored and not
    // built again.
    EXPECT_EQ(router.currentPage(), tops[i].data());
    EXPECT_EQ(router.branchPages(i).size(), i % 2 == 0 ? 2 : 1);
    EXPECT_EQ(builds.value(QStringLiteral("b%1").arg(i)), 1);
  }
}

// go() turns the location into a chain of pages, one for each nested route, and reuses the pages
// at the bottom that both chains share.
TEST_F(RouterTest, GoBuildsNestedStacksAndKeepsPagesBelow) {
  Router router(config());
  router.go(QStringLiteral("/settings/profile/avatar"));
  EXPECT_EQ(names(router.branchPages(1)),
            (QStringList{QStringLiteral("settings"), QStringLiteral("profile"), QStringLiteral("avatar")}));
  // QPointer turns null when its widget is destroyed, which is how the test tells a kept page from
  // a removed one.
  QPointer<QWidget> settings = router.branchPages(1)[0];
  QPointer<QWidget> avatar = router.branchPages(1)[2];
  EXPECT_TRUE(router.canPop());

  // The old chain is settings, profile, avatar and the new one settings, user. They share only
  // settings, so the two pages above it go and a user page is built.
  router.go(QStringLiteral("/settings/users/u%201"));
  EXPECT_EQ(names(router.branchPages(1)), (QStringList{QStringLiteral("settings"), QStringLiteral("user")}));
  EXPECT_EQ(router.branchPages(1)[0], settings.data());
  flushDeletes();
  EXPECT_TRUE(avatar.isNull());
  EXPECT_EQ(builds.value(QStringLiteral("settings")), 1);

  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings"));
  // Popping user leaves settings alone in the branch, so there is nothing further to pop.
  EXPECT_FALSE(router.canPop());
  EXPECT_EQ(router.currentPage(), settings.data());
}

// Builds a location from a route name and parameters, then opens it and reads the same values back
// from the RouteState.
TEST_F(RouterTest, PathParametersAndNamedLocations) {
  RouterConfig c = config();
  RouteState seen;
  // Replaces the builder of "users/:id" to record the state it is given. The captured variable is
  // declared before the router and so outlives it.
  c.branches[1].routes[0].routes[1].builder = [&seen](const RouteState& state) {
    seen = state;
    return new QWidget;
  };
  Router router(c);
  const QString location = router.namedLocation(QStringLiteral("user"), {{QStringLiteral("id"), QStringLiteral("a b")}},
                                                {{QStringLiteral("q"), QStringLiteral("x y")}});
  // A space is written as %20 in the path but as + in the query; both come back as a space below.
  EXPECT_EQ(location, QStringLiteral("/settings/users/a%20b?q=x+y"));
  router.go(location);
  EXPECT_EQ(seen.pathParameters.value(QStringLiteral("id")), QStringLiteral("a b"));
  EXPECT_EQ(seen.queryParameter(u"q"), QStringLiteral("x y"));
  // fullPath is the pattern with ":id" still in it, while matchedLocation is the filled path,
  // still encoded and without the query.
  EXPECT_EQ(seen.fullPath, QStringLiteral("/settings/users/:id"));
  EXPECT_EQ(seen.matchedLocation, QStringLiteral("/settings/users/a%20b"));
  EXPECT_EQ(seen.name, QStringLiteral("user"));
  // A missing path parameter and an unknown route name both give an empty string, not an
  // exception.
  EXPECT_EQ(router.namedLocation(QStringLiteral("user")), QString());
  EXPECT_EQ(router.namedLocation(QStringLiteral("nothing")), QString());
}

// Unlike go(), push() does not reuse a page that already shows the same location.
TEST_F(RouterTest, PushAddsANewPageEachTimeAndPopReturns) {
  Router router(config());
  router.go(QStringLiteral("/llm"));
  router.push(QStringLiteral("/llm"));
  const QList<QWidget*> pages = router.branchPages(2);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_NE(pages[0], pages[1]);
  // Both pages come from one route and one location, so the page key is what tells them apart.
  EXPECT_NE(pages[0]->property("pageKey"), pages[1]->property("pageKey"));
  // isHidden() reads the widget's own hidden state. isVisible() would be false for both pages,
  // because the router's view is not shown in this test.
  EXPECT_TRUE(pages[0]->isHidden());
  EXPECT_FALSE(pages[1]->isHidden());

  // Pushing into another branch switches to it and stacks there.
  router.push(QStringLiteral("/settings/profile"));
  EXPECT_EQ(router.currentBranch(), 1);
  // The branch already holds settings and profile, so only the user page is added; the settings
  // page that "/settings/users/7" is nested in is not stacked a second time.
  router.push(QStringLiteral("/settings/users/7"));
  EXPECT_EQ(names(router.branchPages(1)),
            (QStringList{QStringLiteral("settings"), QStringLiteral("profile"), QStringLiteral("user")}));
  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings/profile"));
  router.goBranch(2);
  // The pushed page is still there after the visit to branch 1.
  EXPECT_EQ(router.branchPages(2).size(), 2);
}

TEST_F(RouterTest, GoBranchToInitialLocationResetsTheBranch) {
  Router router(config());
  router.go(QStringLiteral("/settings/profile"));
  QPointer<QWidget> profile = router.currentPage();
  router.go(QStringLiteral("/"));
  // With true the branch opens at its initial location. Without it the branch would return to
  // where it was left, "/settings/profile".
  router.goBranch(1, true);
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings"));
  EXPECT_EQ(router.branchPages(1).size(), 1);
  flushDeletes();
  EXPECT_TRUE(profile.isNull());
  // A never visited branch opens at its first route.
  router.goBranch(2);
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm"));
}

// A route's updater decides what happens to its page when only the query changes: true keeps the
// widget, false has it built again.
TEST_F(RouterTest, KeptPageIsUpdatedOrRebuiltWhenOnlyTheQueryChanges) {
  RouterConfig c = config();
  QStringList updates;
  // Refuses only prompt=rebuild, so one test covers both answers. It records each call to show
  // when it is asked.
  c.branches[2].routes[0].update = [&updates](QWidget*, const RouteState& state) {
    updates.append(state.location.toString());
    return state.queryParameter(u"prompt") != QStringLiteral("rebuild");
  };
  Router router(c);
  router.go(QStringLiteral("/llm?prompt=a"));
  QWidget* first = router.currentPage();
  router.go(QStringLiteral("/llm?prompt=b"));
  EXPECT_EQ(router.currentPage(), first);
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm?prompt=b"));
  router.go(QStringLiteral("/llm?prompt=rebuild"));
  EXPECT_NE(router.currentPage(), first);
  // Three visits but two entries: the first visit builds the page and has nothing to update.
  EXPECT_EQ(updates, (QStringList{QStringLiteral("/llm?prompt=b"), QStringLiteral("/llm?prompt=rebuild")}));
  // One build for the first visit and one for the refused update; prompt=b reused the page.
  EXPECT_EQ(builds.value(QStringLiteral("llm")), 2);

  // Without an updater a changed query builds the page again; the same location does not.
  router.go(QStringLiteral("/settings?tab=1"));
  QWidget* settings = router.currentPage();
  router.go(QStringLiteral("/settings?tab=1"));
  EXPECT_EQ(router.currentPage(), settings);
  router.go(QStringLiteral("/settings?tab=2"));
  EXPECT_NE(router.currentPage(), settings);
}

// "/settings" exists but has no child "history", and a partial match is not enough: the whole
// location counts as unmatched.
TEST_F(RouterTest, UnmatchedLocationShowsNotFoundAndKeepsTheShell) {
  RouterConfig c = config();
  QStringList notFound;
  c.notFoundBuilder = [&notFound](const Location& location) {
    notFound.append(location.toString());
    auto* page = new QLabel(location.toString());
    page->setObjectName(QStringLiteral("not_found"));
    return page;
  };
  Router router(c);
  router.go(QStringLiteral("/settings/profile"));
  QPointer<QWidget> profile = router.currentPage();
  router.go(QStringLiteral("/settings/history?x=1"));
  EXPECT_TRUE(router.isShowingNotFound());
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("not_found"));
  // The location stays as it was asked for, query included, instead of falling back to the last
  // good one.
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings/history?x=1"));
  // Branch 1 still holds two pages, but they cannot be popped from behind the not-found page.
  EXPECT_FALSE(router.canPop());
  router.go(QStringLiteral("/nowhere"));
  EXPECT_EQ(notFound, (QStringList{QStringLiteral("/settings/history?x=1"), QStringLiteral("/nowhere")}));

  router.goBranch(1);
  EXPECT_FALSE(router.isShowingNotFound());
  // Had the profile page been scheduled for deletion, it would be destroyed here, so the checks
  // below show it was really kept.
  flushDeletes();
  EXPECT_FALSE(profile.isNull());
  EXPECT_EQ(router.currentPage(), profile.data());
}

// An exception from a builder must not escape from go() or push(). The failure view takes the
// place of the broken page, whether in a branch, on the root layer or as the not-found page.
TEST_F(RouterTest, AThrowingBuilderShowsTheFailureViewInThatPageOnly) {
  RouterConfig c = config();
  const auto throwing = [](const RouteState&) -> QWidget* { throw std::runtime_error("broken"); };
  c.branches[1].routes[0].routes[0].builder = throwing;  // /settings/profile, in a nested stack
  c.routes[0].builder = throwing;                        // /dialog, on the root layer
  // A different exception type and message, so the list of failures shows which builder each one
  // came from.
  c.notFoundBuilder = [](const Location&) -> QWidget* { throw std::logic_error("broken too"); };
  QStringList failures;
  c.buildFailureBuilder = [&failures](std::exception_ptr error) -> QWidget* {
    try {
      // An exception_ptr cannot be read directly; rethrowing it is the way to reach the message.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failures.append(QString::fromUtf8(e.what()));
    }
    auto* view = new QLabel(QStringLiteral("failed"));
    view->setObjectName(QStringLiteral("failed"));
    return view;
  };
  Router router(c);
  router.go(QStringLiteral("/settings/profile/avatar"));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings/profile/avatar"));
  // Only the middle page fails: avatar is still built above it, and the stack keeps its three
  // levels.
  EXPECT_EQ(names(router.branchPages(1)),
            (QStringList{QStringLiteral("settings"), QStringLiteral("failed"), QStringLiteral("avatar")}));
  router.push(QStringLiteral("/dialog"));
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("failed"));
  router.go(QStringLiteral("/nowhere"));
  EXPECT_TRUE(router.isShowingNotFound());
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("failed"));
  // One entry for each failed build, in order: profile, dialog, then the not-found page.
  EXPECT_EQ(failures, (QStringList{"broken", "broken", "broken too"}));
  // The router goes on working after the failures and leaves the not-found page as usual.
  router.go(QStringLiteral("/llm"));
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("llm"));

  // Without a failure view of the program's own (or when that throws too) a plain one stands in.
  c.buildFailureBuilder = nullptr;
  Router plain(c);
  plain.go(QStringLiteral("/settings/profile"));
  EXPECT_EQ(plain.currentPage()->objectName(), QStringLiteral("build_failure_view"));
  c.buildFailureBuilder = [](std::exception_ptr) -> QWidget* { throw std::runtime_error("worse"); };
  Router worse(c);
  worse.push(QStringLiteral("/dialog"));
  EXPECT_EQ(worse.currentPage()->objectName(), QStringLiteral("build_failure_view"));
}

TEST_F(RouterTest, RootLayerPagesCoverTheShellUntilPopped) {
  Router router(config());
  router.go(QStringLiteral("/settings/profile"));
  router.push(QStringLiteral("/dialog"));
  router.push(QStringLiteral("/dialog?second=1"));
  // Two pushes of the same route make two pages, as they do inside a branch.
  EXPECT_EQ(router.rootPages().size(), 2);
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("dialog"));
  // Root pages lie above the shell, whose branch stays selected underneath.
  EXPECT_EQ(router.currentBranch(), 1);
  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/dialog"));
  EXPECT_TRUE(router.pop());
  // The last pop uncovers the shell with its earlier location unchanged.
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings/profile"));
  EXPECT_TRUE(router.rootPages().isEmpty());

  // Going to a shell location closes the root layer.
  router.push(QStringLiteral("/dialog"));
  router.go(QStringLiteral("/llm"));
  EXPECT_TRUE(router.rootPages().isEmpty());
  EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("llm"));
}

TEST_F(RouterTest, RedirectRunsBeforeEveryNavigation) {
  RouterConfig c = config();
  QStringList asked;
  bool guest = true;
  // The lambda captures nothing because captures live in the lambda object, which may be gone when
  // the coroutine resumes. Parameters are copied into the coroutine's frame, so the shared
  // variables are bound as pointers, and they must outlive the router's redirects.
  c.redirect = core::async::bindFrame(
      [](auto* asked, auto* guest, Location location) -> QCoro::Task<std::optional<QString>> {
        asked->append(location.toString());
        // Compares the path alone, so "/llm?prompt=x" is caught too. "/auth/required" falls
        // through to nullopt, which ends the chain.
        if (*guest && location.path() == QStringLiteral("/llm")) {
          co_return buildLocation(QStringLiteral("/auth/required"),
                                  {{QStringLiteral("featureName"), QStringLiteral("AI 工作台")},
                                   {QStringLiteral("returnTo"), location.toString()}});
        }
        co_return std::nullopt;
      },
      &asked, &guest);
  Router router(c);
  QSignalSpy changes(&router, &Router::locationChanged);
  router.go(QStringLiteral("/llm?prompt=x"));
  // returnTo carries a whole location as one value, so its own "/", "?" and "=" are encoded:
  // "/llm?prompt=x" becomes "%2Fllm%3Fprompt%3Dx".
  EXPECT_EQ(router.location().toString(),
            QStringLiteral("/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm%3Fprompt%3Dx"));
  EXPECT_EQ(router.currentBranch(), 1);
  EXPECT_EQ(builds.value(QStringLiteral("llm")), 0);
  // Only the final location is announced; the refused "/llm" causes neither a signal nor a build.
  EXPECT_EQ(changes.count(), 1);

  // Lets branch 2 open for real, so that there is something to restore once the guest flag is set
  // again.
  guest = false;
  router.go(QStringLiteral("/llm"));
  router.go(QStringLiteral("/"));
  guest = true;
  // Drops the earlier questions so that first() is the one goBranch() causes.
  asked.clear();
  router.goBranch(2);  // restoring a branch asks too
  EXPECT_EQ(asked.first(), QStringLiteral("/llm"));
  EXPECT_EQ(router.location().path(), QStringLiteral("/auth/required"));
}

// Redirects are followed one after another up to a limit of five. Beyond it the router shows the
// not-found page for the location first asked for.
TEST_F(RouterTest, AtMostFiveRedirectsInARow) {
  RouterConfig c = config();
  // /r<n> redirects to /r<n+1> until /r<stop>, which redirects to "/settings".
  int stop = 0;
  c.redirect = core::async::bindFrame(
      [](auto* stop, Location location) -> QCoro::Task<std::optional<QString>> {
        if (location.path().startsWith(QStringLiteral("/r"))) {
          // mid(2) cuts off "/r", so "/r3" gives 3. With stop at 4, 3 leads to "/r4" and 4 to
          // "/settings".
          const int n = location.path().mid(2).toInt();
          co_return n < *stop ? QStringLiteral("/r%1").arg(n + 1) : QStringLiteral("/settings");
        }
        // These two point at each other, so nothing but the limit ends the chain.
        if (location.path() == QStringLiteral("/loop-a")) {
          co_return QStringLiteral("/loop-b");
        }
        if (location.path() == QStringLiteral("/loop-b")) {
          co_return QStringLiteral("/loop-a");
        }
        co_return std::nullopt;
      },
      &stop);
  Router router(c);
  stop = 4;  // /r0 -> r1 -> r2 -> r3 -> r4 -> /settings: five redirects
  router.go(QStringLiteral("/r0"));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings"));
  EXPECT_FALSE(router.isShowingNotFound());

  // "/r0" now takes five steps to "/r5" and a sixth to "/settings", one more than allowed.
  stop = 5;  // six redirects
  router.go(QStringLiteral("/r0"));
  EXPECT_TRUE(router.isShowingNotFound());
  // Shows the location that was asked for, not the step at which the chain was cut.
  EXPECT_EQ(router.location().toString(), QStringLiteral("/r0"));

  router.go(QStringLiteral("/loop-a"));
  EXPECT_TRUE(router.isShowingNotFound());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/loop-a"));
}

// The redirect depends on state the router cannot see change, so refresh() has to be called for a
// new answer to take effect.
TEST_F(RouterTest, RefreshRunsTheRedirectAgainForTheCurrentLocation) {
  RouterConfig c = config();
  bool ready = false;
  c.redirect = core::async::bindFrame(
      [](auto* ready, Location location) -> QCoro::Task<std::optional<QString>> {
        if (*ready && location.path() == QStringLiteral("/llm")) {
          co_return QStringLiteral("/auth/required?returnTo=%2Fllm");
        }
        co_return std::nullopt;
      },
      &ready);
  Router router(c);
  router.go(QStringLiteral("/llm"));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm"));
  // Attached after go(), so it counts the refresh alone. navigated is emitted even though the
  // location stays the same.
  QSignalSpy settled(&router, &Router::navigated);
  router.refresh();
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm"));
  EXPECT_EQ(settled.count(), 1);
  ready = true;
  router.refresh();
  EXPECT_EQ(router.location().toString(), QStringLiteral("/auth/required?returnTo=%2Fllm"));
}

// While a redirect is waiting the router stays where it is, and a newer request replaces the
// waiting one.
TEST_F(RouterTest, AsynchronousRedirectNewestRequestWins) {
  RouterConfig c = config();
  Gate gate;
  bool guarded = false;
  c.redirect = core::async::bindFrame(
      [](auto* gate, auto* guarded, Location location) -> QCoro::Task<std::optional<QString>> {
        // Unguarded requests are answered at once, which lets the router open "/" during
        // construction. "/settings" passes too, so the target of the redirect does not need a
        // second opening of the gate.
        if (!*guarded || location.path() == QStringLiteral("/settings")) {
          co_return std::nullopt;
        }
        co_await qCoro(gate, &Gate::opened);
        if (location.path() == QStringLiteral("/llm")) {
          co_return QStringLiteral("/settings");
        }
        co_return std::nullopt;
      },
      &gate, &guarded);
  Router router(c);
  // Switched on only after construction, or the initial location would wait at the gate as well.
  guarded = true;
  QSignalSpy changes(&router, &Router::locationChanged);
  // The gate would let "/dialog" through unchanged, so if the older request still counted, its
  // page would be built.
  router.go(QStringLiteral("/dialog"));
  router.go(QStringLiteral("/llm"));
  EXPECT_TRUE(router.isNavigating());
  EXPECT_EQ(router.location().toString(), QStringLiteral("/"));

  emit gate.opened();
  // The resumed redirect may finish in a later turn of the event loop, so the loop is run until
  // the router settles, for at most five seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !router.isNavigating(); }, 5000));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/settings"));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(builds.value(QStringLiteral("dialog")), 0);

  // A refresh while a navigation waits restarts that navigation, not the current one.
  router.go(QStringLiteral("/"));
  // The router is at "/settings" with "/" waiting. Refreshing the current location instead would
  // drop that request and end at "/settings".
  router.refresh();
  emit gate.opened();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !router.isNavigating(); }, 5000));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/"));
}

// A redirect that throws counts as giving no redirect, so the navigation goes ahead.
TEST_F(RouterTest, RedirectFailureOpensTheLocationAsAsked) {
  RouterConfig c = config();
  c.redirect = [](Location) -> QCoro::Task<std::optional<QString>> {
    throw std::runtime_error("status unreadable");
    // Not reached, but a co_return in the body makes the lambda a coroutine: the exception is then
    // stored in the task and appears when it is awaited, not when the lambda is called.
    co_return std::nullopt;
  };
  Router router(c);
  router.go(QStringLiteral("/llm"));
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm"));
}

TEST_F(RouterTest, RouterDestroyedWhileRedirectWaits) {
  RouterConfig c = config();
  Gate gate;
  bool guarded = false;
  c.redirect = core::async::bindFrame(
      [](auto* gate, auto* guarded, Location) -> QCoro::Task<std::optional<QString>> {
        if (*guarded) {
          co_await qCoro(gate, &Gate::opened);
        }
        co_return std::nullopt;
      },
      &gate, &guarded);
  // Held by pointer so that it can be destroyed in the middle of a navigation, while the gate and
  // the flag live on.
  auto router = std::make_unique<Router>(c);
  guarded = true;
  router->go(QStringLiteral("/llm"));
  router.reset();
  // No expectation follows: the test passes when the resumed redirect finishes without a crash.
  emit gate.opened();
  QCoreApplication::processEvents();  // the waiting redirect resumes and must not touch the router
}

// A go() made inside a builder is put off until the running navigation is complete, so the stacks
// are not changed halfway through a build.
TEST_F(RouterTest, NavigationFromAPageBuilderWaitsForTheBuildToFinish) {
  RouterConfig c = config();
  Router* self = nullptr;
  // The builder needs a router that does not exist yet, so it captures the pointer by reference.
  // Branches are built on first visit, and self is set before "/llm" is opened.
  c.branches[2].routes[0].builder = [&self](const RouteState&) {
    self->go(QStringLiteral("/settings"));
    return new QLabel;
  };
  Router router(c);
  self = &router;
  router.go(QStringLiteral("/llm"));
  // The outer navigation has settled first; the inner one follows from the event loop.
  EXPECT_EQ(router.location().toString(), QStringLiteral("/llm"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return router.location().toString() == QStringLiteral("/settings"); }, 5000));
  // The page whose builder asked to leave was still finished and stays in its branch.
  EXPECT_EQ(router.branchPages(2).size(), 1);
}

TEST_F(RouterTest, ShellFrameEmbedsTheNavigationShell) {
  RouterConfig c = config();
  int frames = 0;
  c.shellBuilder = [&frames](NavigationShell* shell) {
    ++frames;
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("frame"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("sidebar")));
    // Adding the shell to the layout makes it a child of the frame, which the parentWidget() check
    // below relies on.
    layout->addWidget(shell);
    return frame;
  };
  Router router(c);
  router.view()->resize(800, 600);
  // isVisible() is true only when every ancestor is shown, so the view has to be shown first.
  router.view()->show();
  router.go(QStringLiteral("/settings"));
  router.push(QStringLiteral("/dialog"));
  router.go(QStringLiteral("/llm"));
  // The frame is built once and survives branch changes and root pages.
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(router.currentPage()->isVisible());
  EXPECT_EQ(router.shell()->parentWidget()->objectName(), QStringLiteral("frame"));
  EXPECT_TRUE(router.view()->isAncestorOf(router.currentPage()));
}

TEST_F(RouterTest, TransitionsFadeUnlessMotionIsReduced) {
  RouterConfig c = config();
  // Gives the two nested routes opposite settings: profile changes at once, user fades.
  c.branches[1].routes[0].routes[0].transition = PageTransition::none();
  c.branches[1].routes[0].routes[1].transition = PageTransition::fade(20, 20);
  Router router(c);
  router.view()->resize(400, 300);
  router.view()->show();

  // Lifts the override from SetUp() after the router was constructed; the fades below show the
  // setting is read when navigating.
  setReducedMotionOverride(false);
  router.go(QStringLiteral("/settings"));  // a branch's first page appears at once
  EXPECT_EQ(router.currentPage()->graphicsEffect(), nullptr);
  router.push(QStringLiteral("/settings/users/1"));
  // A running fade shows as an opacity effect on the page, present as soon as push() returns.
  EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(router.currentPage()->graphicsEffect()), nullptr);
  router.go(QStringLiteral("/settings/profile"));  // no transition on this route
  EXPECT_EQ(router.currentPage()->graphicsEffect(), nullptr);
  router.push(QStringLiteral("/settings/users/2"));
  // The page outlives pop() and is deleted once its fade ends, so only a QPointer can follow it.
  QPointer<QWidget> leaving = router.currentPage();
  router.pop();
  // The popped page fades out above the revealed one before it goes.
  EXPECT_FALSE(leaving.isNull());
  EXPECT_NE(leaving->graphicsEffect(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 5000));

  // The same route that faded above now appears at once.
  setReducedMotionOverride(true);
  router.push(QStringLiteral("/settings/users/3"));
  EXPECT_EQ(router.currentPage()->graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace core::router

#include "router_test.moc"
