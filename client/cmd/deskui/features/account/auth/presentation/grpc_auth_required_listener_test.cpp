/*
 * Drives the listener through the global event streams and checks what the user would see: whether
 * a sign-in dialog is open and which feedback notices were raised. The fixture supplies a fake
 * gateway, a clock that moves only by hand, and a visible window with the provider scope attached.
 * A typical test mounts a listener, notifies an event, drains the event loop so that the deferred
 * handler can run, and then looks at the dialog and at events_. The notice text is tested on its
 * own, as it needs no scope.
 */
#include "features/account/auth/presentation/grpc_auth_required_listener.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/feedback/app_feedback.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/auth/testing/login_form_driver.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

using namespace features::auth;
using core::connection::GrpcAuthRequiredEvents;
using core::connection::GrpcPermissionDeniedEvents;
using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;
using features::auth::testing::FakeAuthGateway;

class ListenerTest : public ::testing::Test {
 protected:
  ListenerTest() {
    // Signed in by default, since the listener asks for a sign-in only when the client believes it
    // has an account.
    gateway_->status = AuthStatus{.loggedIn = true, .displayName = "Ann"};
    // Whatever an earlier test left pending must not leak into this one.
    (void)GrpcAuthRequiredEvents::takePending();
    (void)GrpcPermissionDeniedEvents::takePending();
    // Records the notices in order, so a test can check how many were raised as well as what they
    // say.
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<AppFeedbackEvent>& e) {
                                   if (e) {
                                     events_.push_back(*e);
                                   }
                                 });
    window_.resize(900, 700);
    core::state::attachScope(window_, container_);
    // The window has to be visible: dialogHost returns null for a hidden one, and the listener
    // would then raise a notice and open no dialog.
    window_.show();
  }
  ~ListenerTest() override {
    // A dialog left open would keep the listener's coroutine waiting. It is rejected and the
    // events are drained while the container and the window still exist.
    if (auto* dialog = openAuthLoginDialog()) {
      dialog->reject();
    }
    core::async::drainEvents();
  }

  GrpcAuthRequiredListener* mount() {
    // The window owns the listener, so it lives until the fixture is destroyed and a second mount
    // adds another beside it. The drain lets work put off by attachedToScope run before the test
    // goes on.
    auto* listener = new GrpcAuthRequiredListener(new QLabel(QStringLiteral("child")), &window_);
    listener->resize(window_.size());
    listener->show();
    core::async::drainEvents();
    return listener;
  }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // window takes its listeners down while the container, the gateway and the clock are still
  // there.
  core::async::FakeClock clock_;
  core::async::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<FakeAuthGateway> gateway_ = std::make_shared<FakeAuthGateway>();
  core::state::ProviderContainer container_{
      {authGatewayProvider.overrideWithValue(std::shared_ptr<AuthGateway>(gateway_))}};
  std::vector<AppFeedbackEvent> events_;
  core::state::ProviderSubscription notices_;
  QWidget window_;
};

TEST_F(ListenerTest, PassesItsChildThrough) {
  auto* child = new QLabel(QStringLiteral("child"));
  GrpcAuthRequiredListener listener(child);
  EXPECT_EQ(listener.child(), child);
  // Adding the child to the layout made the listener its parent, so the listener also deletes it.
  EXPECT_EQ(child->parentWidget(), &listener);
}

TEST_F(ListenerTest, TakesPendingEventsOnceAndOpensOneSignInDialog) {
  // Both events are raised before a listener exists, so they can reach it only through the pending
  // slots.
  GrpcAuthRequiredEvents::notify();
  GrpcPermissionDeniedEvents::notify(2003, QString(), QString(), QString());
  mount();
  ASSERT_TRUE(isAuthLoginDialogOpen());
  // The one notice is the permission warning. Opening the dialog raises none, because a visible
  // host was found.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].severity, AppFeedbackSeverity::warning);

  // While the dialog shows, further auth-required events open nothing more.
  auto* first = openAuthLoginDialog();
  GrpcAuthRequiredEvents::notify();
  core::async::drainEvents();
  EXPECT_EQ(openAuthLoginDialog(), first);
  first->reject();
  core::async::drainEvents();
  EXPECT_FALSE(isAuthLoginDialogOpen());

  // The pending slots were emptied: a second listener finds nothing to handle.
  mount();
  EXPECT_FALSE(isAuthLoginDialogOpen());
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(ListenerTest, ASignInThroughItsDialogReportsTheCertificateSummary) {
  mount();
  GrpcAuthRequiredEvents::notify();
  core::async::drainEvents();
  ASSERT_TRUE(isAuthLoginDialogOpen());
  // The sign-in succeeds but names one space that failed, which is why a warning is expected below
  // and not a plain success.
  gateway_->loginResult = {.success = true, .message = "ok", .failedSpaceIds = {"team"}};
  ASSERT_TRUE(features::auth::testing::submitLoginDialog());
  EXPECT_FALSE(isAuthLoginDialogOpen());
  // Exactly one notice: a second would mean that the dialog and the listener had both announced
  // the same sign-in.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(events_[0].message.contains("team"));
}

// The user menu and the pages open the same dialog the listener does; one is all there is.
TEST_F(ListenerTest, AuthRequiredWhileAnotherSignInDialogShowsOpensNothingMore) {
  mount();
  // Opened directly and not by the listener, so dialogOpen_ is false and isAuthLoginDialogOpen is
  // what must hold the events back.
  auto other = showAuthLoginDialog(&window_);
  core::async::drainEvents();
  auto* first = openAuthLoginDialog();
  ASSERT_NE(first, nullptr);
  // Counted after the dialog has settled, so a higher count later could come only from the events
  // raised below.
  const auto statusReads = gateway_->calls.count(QStringLiteral("status"));
  GrpcAuthRequiredEvents::notify();
  GrpcAuthRequiredEvents::notify();
  core::async::drainEvents();
  EXPECT_EQ(openAuthLoginDialog(), first);
  EXPECT_EQ(gateway_->calls.count(QStringLiteral("status")), statusReads);  // nor reads the status again
  first->reject();
  // The task finishes once the dialog has been rejected. Waiting for it here keeps it from running
  // on into the fixture's teardown.
  core::async::blockingWait(other);
  EXPECT_FALSE(isAuthLoginDialogOpen());
  EXPECT_TRUE(events_.empty());
}

// The node agent's refusal stands when the client cannot read what it believes: a readiness or a
// status read that fails is logged and the sign-in dialog opens all the same.
TEST_F(ListenerTest, AuthRequiredWithAnUnreadableReadinessOrStatusAsksForTheSignIn) {
  for (const bool readinessFails : {true, false}) {
    for (const auto& failure : features::auth::testing::readFailures()) {
      const std::string name = std::string(readinessFails ? "readiness " : "status ") + failure.name;
      auto error = failure.error;
      // The values go in as parameters, which the coroutine frame copies. Captures of a coroutine
      // lambda would live only as long as the lambda object itself.
      auto readiness = core::async::bindFrame(
          [](auto readinessFails, auto error, core::state::Ref&) -> QCoro::Task<bool> {
            if (readinessFails) std::rethrow_exception(error);
            co_return true;
          },
          readinessFails, error);
      auto status = core::async::bindFrame(
          [](auto readinessFails, auto error, core::state::Ref& ref) -> QCoro::Task<AuthStatus> {
            (void)co_await ref.watch(authStorageReadyProvider.future());
            if (!readinessFails) std::rethrow_exception(error);
            co_return AuthStatus{.loggedIn = true};
          },
          readinessFails, error);
      core::state::ProviderContainer scope(
          container_, {authStorageReadyProvider.overrideWith(readiness), authStatusProvider.overrideWith(status)});
      QWidget host;
      host.resize(900, 700);
      core::state::attachScope(host, scope);
      host.show();
      core::connection::testing::LogCapture log;
      auto* listener = new GrpcAuthRequiredListener(new QLabel(QStringLiteral("child")), &host);
      listener->show();
      core::async::drainEvents();
      GrpcAuthRequiredEvents::notify();
      core::async::drainEvents();
      EXPECT_TRUE(isAuthLoginDialogOpen()) << name;
      EXPECT_EQ(log.containing(QString::fromUtf8("需要登录：无法读取")).size(), 1) << name;
      if (auto* dialog = openAuthLoginDialog()) {
        dialog->reject();
      }
      core::async::drainEvents();
    }
  }
}

TEST_F(ListenerTest, AuthRequiredWhileSignedOutOpensNoDialog) {
  gateway_->status = AuthStatus::signedOut();
  mount();
  GrpcAuthRequiredEvents::notify();
  core::async::drainEvents();
  // The handler stops once it has read the signed-out status, before it looks for a host.
  EXPECT_FALSE(isAuthLoginDialogOpen());
}

TEST_F(ListenerTest, DropsTheSamePermissionNoticeWithinFiveSeconds) {
  mount();
  const auto deny = [] { GrpcPermissionDeniedEvents::notify(2003, QStringLiteral("image_ocr"), QString(), "s1"); };
  deny();
  // Time stands at 4999 ms. The repeat for s1 is dropped, while the same refusal for s2 has
  // another key and is shown at once.
  clock_.advance(std::chrono::milliseconds(4999));
  deny();
  EXPECT_EQ(events_.size(), 1u);
  GrpcPermissionDeniedEvents::notify(2003, QStringLiteral("image_ocr"), QString(), "s2");  // another space
  EXPECT_EQ(events_.size(), 2u);
  // Now 9999 ms, exactly 5000 after the s2 notice. The window excludes its end, so the repeat is
  // shown.
  clock_.advance(std::chrono::milliseconds(5000));
  GrpcPermissionDeniedEvents::notify(2003, QStringLiteral("image_ocr"), QString(), "s2");
  EXPECT_EQ(events_.size(), 3u);
}

TEST(PermissionDeniedMessage, NamesTheFeatureOrFallsBackToTheGenericText) {
  core::connection::GrpcPermissionDeniedEvent generic{.code = 2003};
  // Without a table the built-in fallback texts are used, which the checks below compare against.
  const QString genericText = GrpcAuthRequiredListener::permissionDeniedMessage(generic, std::nullopt);
  EXPECT_TRUE(genericText.startsWith(QString::fromUtf8("当前账号无权执行此操作"))) << genericText.toStdString();
  EXPECT_TRUE(genericText.endsWith(generic.diagnosticId()));

  // Without a feature id the trimmed permission id takes its place, so the spaces must not show up
  // between the quotes.
  core::connection::GrpcPermissionDeniedEvent byPermission{.code = 2003, .permissionId = " perm.x "};
  EXPECT_TRUE(GrpcAuthRequiredListener::permissionDeniedMessage(byPermission, std::nullopt)
                  .contains(QString::fromUtf8("「perm.x」")));
}

}  // namespace
