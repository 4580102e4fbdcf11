/*
 * Drives the view through its public surface: label texts for each reason, then the retry button.
 * The reload tests return a Completer's future from the retry, which holds it in flight until the
 * test completes it. The event loop is drained after that so the waiting coroutine can resume
 * before the results are checked.
 */
#include "core/access/permission_blocked_view.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace {

using core::access::AccessBlock;
using core::access::AccessBlockReason;
using core::access::PermissionBlockedView;

// Empty labels are skipped; the icon is a QLabel too and may carry no text.
QStringList labelTexts(const QWidget& view) {
  QStringList out;
  for (const auto* label : view.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      out << label->text();
    }
  }
  return out;
}

TEST(PermissionBlockedViewTest, TitleAndMessageFollowTheReasonAndTheBlocksOwnMessage) {
  struct Case {
    AccessBlock block;
    QString title;
    QString message;
  };
  // The rows cover an empty message, one of blanks only and a real one. The first two fall back to
  // the reason's text, and the third is shown with its outer blanks and newline trimmed.
  const std::vector<Case> cases = {
      {{AccessBlockReason::unauthenticated, {}, {}}, "需要登录", "请先登录账号，然后重新加载当前页面。"},
      {{AccessBlockReason::nodeAgentUnavailable, {}, "   "}, "后台服务未连接", "请确认本地处理服务已启动后重试。"},
      {{AccessBlockReason::nodeAgentUnavailable, "s1", "  无法连接本地处理服务，请稍后重试。\n"}, "后台服务未连接",
       "无法连接本地处理服务，请稍后重试。"},
  };
  for (const auto& c : cases) {
    PermissionBlockedView view(c.block, [] { return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()); });
    view.resize(900, 600);
    view.show();
    const auto texts = labelTexts(view);
    EXPECT_TRUE(texts.contains(c.title)) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(c.message)) << texts.join('|').toStdString();
    EXPECT_EQ(view.retryButton()->objectName(), "permission_blocked_retry");
    EXPECT_EQ(view.retryButton()->text(), "重新加载");
  }
}

TEST(PermissionBlockedViewTest, ReloadRunsOnceWhileBusyAndPassesAFailureOn) {
  auto gate = std::make_shared<core::async::Completer<>>();
  int runs = 0;
  std::exception_ptr reported;
  // The lambda captures gate by reference, so the second reload below waits on the new Completer
  // assigned to it.
  PermissionBlockedView view({AccessBlockReason::nodeAgentUnavailable, {}, {}}, [&] {
    ++runs;
    return gate->future();
  });
  view.setFailureHandler([&](std::exception_ptr e) { reported = e; });
  view.show();

  view.retryButton()->click();
  // The first click has already made the view busy, so this one must not start a second run.
  view.retryButton()->click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(view.isBusy());
  EXPECT_FALSE(view.retryButton()->isEnabled());

  gate->complete();
  core::async::drainEvents();
  EXPECT_FALSE(view.isBusy());
  EXPECT_TRUE(view.retryButton()->isEnabled());
  EXPECT_FALSE(reported);

  // A Completer serves one completion, so the failing reload gets a fresh one.
  gate = std::make_shared<core::async::Completer<>>();
  view.retryButton()->click();
  EXPECT_EQ(runs, 2);
  gate->completeError(std::make_exception_ptr(std::runtime_error("still down")));
  core::async::drainEvents();
  EXPECT_FALSE(view.isBusy());
  ASSERT_TRUE(reported);
}

TEST(PermissionBlockedViewTest, AViewRemovedWhileReloadingIsLeftAlone) {
  auto gate = std::make_shared<core::async::Completer<>>();
  // Created on the heap so it can be deleted in mid-reload. gate is captured by value, which keeps
  // the Completer alive independently of the view.
  auto* view = new PermissionBlockedView({AccessBlockReason::unauthenticated, {}, {}}, [gate] { return gate->future(); });
  view->show();
  view->retryButton()->click();
  // The coroutine is still suspended here; completing the gate afterwards resumes it with a null
  // QPointer, and it must finish without touching the view.
  delete view;
  gate->complete();
  core::async::drainEvents();
  SUCCEED();
}

}  // namespace
