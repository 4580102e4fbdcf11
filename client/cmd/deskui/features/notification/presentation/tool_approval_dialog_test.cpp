/*
 * Drives the approval dialog on a fake clock with a responder that records each answer and then
 * holds it open, so a test can inspect the dialog while an answer is in flight. A test opens a
 * dialog through open(), acts on its buttons, the keyboard or the clock, checks calls, and
 * finishes a held answer with settle(). The countdown and the send limit move only when the test
 * advances the clock. Recorded calls add up over several dialogs within one test, while dialog and
 * pending refer to the latest one.
 */
#include "features/notification/presentation/tool_approval_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/state/consumer.h"
#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace features::notification {
namespace {

using namespace std::chrono_literals;
using testing::approvableEvent;
using testing::RespondCall;

class ToolApprovalDialogTest : public ::testing::Test {
 protected:
  // The host is later passed as the dialog's context, so it carries this test's container before a
  // dialog is opened on it.
  ToolApprovalDialogTest() {
    core::state::attachScope(host, scope.container);
    host.resize(1000, 760);
    host.show();
  }
  // The dialog goes first because its responder points at this fixture; work queued by the
  // deletion then runs while the members still exist.
  ~ToolApprovalDialogTest() override {
    delete dialog;
    core::async::drainEvents();
  }

  // Each answer waits until the test settles it through `pending`.
  ToolApprovalDialog* open(const ApprovalEvent& event) {
    // The QPointer is null on the first call, where delete does nothing; a later call replaces the
    // previous dialog.
    delete dialog;
    dialog = new ToolApprovalDialog(
        &host, event,
        core::async::bindFrame(
            [](auto* self, QString id, bool approved, bool remember, QString space) -> QCoro::Task<bool> {
              self->calls.append({id, approved, remember, space});
              auto completer = std::make_shared<core::async::Completer<bool>>();
              // The coroutine keeps its own reference, so the completer survives settle() clearing
              // pending or a later answer replacing it.
              self->pending = completer;
              co_return co_await completer->wait();
            },
            this));
    dialog->open();
    core::async::drainEvents();
    return dialog;
  }
  void settle(bool accepted) {
    // Needs an answer in flight. The pointer is taken out before completing, so an answer started
    // during complete() can store its own completer.
    auto p = std::exchange(pending, nullptr);
    p->complete(accepted);
    core::async::drainEvents();
  }

  // Declaration order matters: the override refers to the clock and ends before it, and the scope,
  // host and dialog are built with the fake clock already in force.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  testing::NotificationScope scope;
  QWidget host;
  QPointer<ToolApprovalDialog> dialog;
  QList<RespondCall> calls;
  std::shared_ptr<core::async::Completer<bool>> pending;
};

TEST_F(ToolApprovalDialogTest, LeftAloneItRejectsOnceAfter120Seconds) {
  open(approvableEvent("ap-1", ApprovalKind::terminalCommand));
  // Ticked on purpose: the rejection sent by the timeout must still carry remember as false.
  dialog->trustPatternBox()->setChecked(true);
  clock.advance(119s);
  EXPECT_EQ(dialog->remainingSeconds(), 1);
  EXPECT_TRUE(calls.isEmpty());
  clock.advance(1s);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_FALSE(calls[0].approved);
  EXPECT_FALSE(calls[0].remember);
  EXPECT_EQ(calls[0].spaceId, "space-a");
  // Ten seconds stay within the 20 s send limit, so the first answer is still held and a second
  // call could only come from the countdown.
  clock.advance(10s);
  EXPECT_EQ(calls.size(), 1);
  settle(true);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ToolApprovalDialogTest, OneAnswerAtATimeAndTheCountdownNeverSendsASecond) {
  open(approvableEvent("ap-1"));
  ASSERT_TRUE(dialog->approveButton()->isEnabled());
  dialog->approveButton()->click();
  EXPECT_TRUE(dialog->isSubmitting());
  EXPECT_FALSE(dialog->approveButton()->isEnabled());
  EXPECT_FALSE(dialog->rejectButton()->isEnabled());
  dialog->respond(false);  // a second answer while the first is in flight
  clock.advance(15s);
  clock.advance(200s);  // past the 20 s limit and the countdown
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].approved);
  // The limit turned the first answer into a failure: both buttons are back, the countdown is not.
  EXPECT_FALSE(dialog->isSubmitting());
  ASSERT_TRUE(dialog->errorText().has_value());
  EXPECT_TRUE(dialog->rejectButton()->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
  // The value itself does not matter here, only that five more minutes leave it unchanged.
  const int frozen = dialog->remainingSeconds();
  clock.advance(5min);
  EXPECT_EQ(dialog->remainingSeconds(), frozen);
  EXPECT_EQ(calls.size(), 1);
  // The user may answer again.
  dialog->rejectButton()->click();
  ASSERT_EQ(calls.size(), 2);
  // A settled answer closes the dialog even when it was not accepted. Pending now belongs to the
  // second call, which replaced the completer of the first.
  settle(false);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ToolApprovalDialogTest, RememberOnlyForAnApprovedTerminalCommand) {
  open(approvableEvent("ap-1", ApprovalKind::terminalCommand));
  dialog->trustPatternBox()->setChecked(true);
  dialog->approveButton()->click();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].remember);
  settle(true);

  open(approvableEvent("ap-2", ApprovalKind::toolCall));
  // A tool call has no trust box at all, so the accessor gives null rather than a disabled box.
  EXPECT_EQ(dialog->trustPatternBox(), nullptr);
  dialog->approveButton()->click();
  ASSERT_EQ(calls.size(), 2);
  EXPECT_FALSE(calls[1].remember);
  settle(true);
}

TEST_F(ToolApprovalDialogTest, IncompleteMetadataAllowsOnlyRejection) {
  auto event = approvableEvent("ap-1", ApprovalKind::lifecycleHook);
  // One false flag in the hook's own review is enough to block approval; the review on the event
  // itself keeps its flag set.
  event.lifecycleHook->review->hostPolicyFinal = false;
  open(event);
  EXPECT_FALSE(dialog->approveButton()->isEnabled());
  EXPECT_TRUE(dialog->rejectButton()->isEnabled());
  EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("tool_approval_invalid_metadata")), nullptr);
  dialog->rejectButton()->click();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_FALSE(calls[0].approved);
  settle(true);
}

// The pop-up arrives over whatever the user is typing: a key pressed at once answers nothing.
TEST_F(ToolApprovalDialogTest, KeysPressedAtOnceAnswerNothing) {
  for (const auto kind : {ApprovalKind::terminalCommand, ApprovalKind::toolCall}) {
    open(approvableEvent("ap-keys", kind));
    dialog->activateWindow();
    core::async::drainEvents();
    QWidget* focused = dialog->focusWidget();
    EXPECT_NE(focused, dialog->approveButton());
    EXPECT_NE(focused, dialog->rejectButton());
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      // Without a focused child the key goes to the dialog itself, where QDialog would click a
      // default button on Return or Enter.
      QWidget* target = focused != nullptr ? focused : dialog.data();
      QTest::keyClick(target, static_cast<Qt::Key>(key));
      core::async::drainEvents();
    }
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
  }
}

TEST_F(ToolApprovalDialogTest, EscapeClosesWithoutAnAnswer) {
  open(approvableEvent("ap-esc"));
  QTest::keyClick(dialog.data(), Qt::Key_Escape);
  core::async::drainEvents();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ToolApprovalDialogTest, AnEventWithoutAnIdClosesWithoutSending) {
  // An empty id names no approval to answer, so the click closes the dialog without reaching the
  // responder, and there is nothing to settle.
  auto event = approvableEvent("");
  open(event);
  dialog->rejectButton()->click();
  core::async::drainEvents();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace features::notification
