/*
 * Drives the listener with a real container and notifier and a presenter that writes down its
 * calls instead of drawing. The listener tests publish, withdraw or navigate, call drainEvents to
 * run the deferred steps, and then compare the log or the last snack. The final test leaves the
 * listener out and checks that the widget shortcuts reach the provider of the nearest scope.
 */
#include "core/feedback/app_feedback_listener.h"

#include "core/async/event_loop.h"
#include "core/state/consumer.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace core::feedback {
namespace {

class RecordingPresenter final : public FeedbackPresenter {
 public:
  QStringList log;
  std::optional<FeedbackSnack> last;
  void hideCurrent() override { log.append("hide"); }
  void show(const FeedbackSnack& snack) override {
    log.append("show " + snack.message);
    // A copy is kept because the snack passed in is a temporary of the listener's deferred step.
    last = snack;
  }
};

class AppFeedbackListenerTest : public ::testing::Test {
 protected:
  AppFeedbackNotifier& notifier() { return container_.read(appFeedbackProvider.notifier()); }
  state::ProviderContainer container_;
  RecordingPresenter presenter_;
  // Declared last: it takes the container and the presenter at construction and is destroyed
  // before either of them.
  AppFeedbackListener listener_{container_, &presenter_};
};

TEST_F(AppFeedbackListenerTest, OnlyTheLastEventOfAFrameIsShown) {
  notifier().success("one");
  notifier().success("two");
  // Publishing alone presents nothing; the work waits for the event loop.
  EXPECT_TRUE(presenter_.log.isEmpty());
  async::drainEvents();
  EXPECT_EQ(presenter_.log, QStringList({"hide", "show two"}));
  EXPECT_EQ(presenter_.last->duration, std::chrono::milliseconds(3000));
}

TEST_F(AppFeedbackListenerTest, NavigationDropsPendingAndHidesVisible) {
  // The first location is only recorded, so this call is needed for the next one to count as a
  // navigation.
  listener_.setLocation("/");
  notifier().info("before navigation");
  listener_.setLocation("/settings");
  async::drainEvents();
  // The single hide comes from the navigation; the step queued for the info found pending_ cleared
  // and returned before its own hide and show.
  EXPECT_EQ(presenter_.log, QStringList({"hide"}));
  listener_.setLocation("/settings");
  async::drainEvents();
  EXPECT_EQ(presenter_.log, QStringList({"hide"}));
}

// A notice that no longer holds leaves the screen, but only while it is the latest one.
TEST_F(AppFeedbackListenerTest, AWithdrawnNoticeLeavesUnlessAnotherFollowedIt) {
  notifier().localError("watch ended", std::nullopt, FeedbackAction{"重试", [] {}});
  const auto ended = notifier().lastSequence();
  async::drainEvents();
  // Emptied so that the log holds only what the withdrawal causes.
  presenter_.log.clear();
  notifier().withdraw(ended);
  async::drainEvents();
  EXPECT_EQ(presenter_.log, QStringList({"hide"}));
  EXPECT_FALSE(container_.read(appFeedbackProvider));

  notifier().localError("watch ended", std::nullopt, FeedbackAction{"重试", [] {}});
  const auto again = notifier().lastSequence();
  // This event replaces the local error as the latest, so withdrawing the older sequence leaves
  // the provider and the snackbar alone.
  notifier().info("saved");
  async::drainEvents();
  presenter_.log.clear();
  notifier().withdraw(again);
  async::drainEvents();
  EXPECT_TRUE(presenter_.log.isEmpty());
  EXPECT_EQ(container_.read(appFeedbackProvider)->message, QStringLiteral("saved"));
}

TEST_F(AppFeedbackListenerTest, ErrorSnackCarriesIdAndGuidance) {
  notifier().error("保存失败", std::nullopt, QString("vt-2002"), std::nullopt, AppFeedbackDataState::unchanged,
                   AppFeedbackRetryState::userRetryAvailable);
  async::drainEvents();
  ASSERT_TRUE(presenter_.last);
  EXPECT_EQ(presenter_.last->diagnosticId, QString("VT-2002"));
  // One line each for the data state, the retry and the next step.
  EXPECT_EQ(presenter_.last->guidanceLines.size(), 3);
  EXPECT_EQ(presenter_.last->duration, std::chrono::milliseconds(5000));

  notifier().warning("w", FeedbackAction{"撤销", [] {}});
  async::drainEvents();
  EXPECT_EQ(presenter_.last->actionLabel, QString("撤销"));
  EXPECT_FALSE(presenter_.last->duration);
  // A label without a callback is no action, so the snack loses the label and gets the timed stay
  // of a warning back.
  notifier().warning("w", FeedbackAction{"撤销", nullptr});
  async::drainEvents();
  EXPECT_FALSE(presenter_.last->actionLabel);
  EXPECT_EQ(presenter_.last->duration, std::chrono::milliseconds(5000));
}

TEST(AppFeedbackListenerWithoutHost, DropsEvents) {
  state::ProviderContainer container;
  AppFeedbackListener listener(container, nullptr);
  container.read(appFeedbackProvider.notifier()).success("lost");
  async::drainEvents();
  RecordingPresenter later;
  // The event was dropped when its step ran without a presenter, and setting one later replays
  // nothing.
  listener.setPresenter(&later);
  async::drainEvents();
  EXPECT_TRUE(later.log.isEmpty());
}

}  // namespace
}  // namespace core::feedback


namespace core::feedback {
namespace {

TEST(ScaffoldMessengerShortcuts, PublishThroughTheNearestScope) {
  state::ProviderContainer container;
  QWidget root;
  // Only the root carries the scope; the child has to find it through its parent.
  state::attachScope(root, container);
  QWidget child(&root);
  showError(&child, "failed");
  const auto event = container.read(appFeedbackProvider);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->severity, AppFeedbackSeverity::error);
  EXPECT_EQ(event->diagnosticId, QString("VT-2000"));
  EXPECT_EQ(event->errorGuidance->dataState, AppFeedbackDataState::completionUnknown);
  QWidget loose;
  showSuccess(&loose, "nowhere");  // no scope: nothing happens
}

}  // namespace
}  // namespace core::feedback
