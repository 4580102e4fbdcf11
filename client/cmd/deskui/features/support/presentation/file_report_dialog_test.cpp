/*
 * Drives the report dialog through its own fields and buttons, with a fake repository that records
 * each report. The fake's submitGate holds a submission until the test completes it, and
 * submitFailure makes it fail, so the dialog can be examined while a report is on its way and
 * after either outcome. User messages are read back from the container attached to the window. A
 * separate table at the end checks how download sizes are written.
 */
#include "features/support/presentation/file_report_dialog.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/progress_ring.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/testing/fake_support_repository.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

namespace features::support {
namespace {

using testing::FakeSupportRepository;

class FileReportDialogTest : public ::testing::Test {
 protected:
  FileReportDialogTest() {
    core::state::attachScope(window_, container_);
    window_.resize(900, 700);
    window_.show();
  }
  // Pending events run first, so that a dialog just opened or just closed is in its final state.
  // Null means that none is there.
  FileReportDialog* dialog() {
    core::async::drainEvents();
    return window_.findChild<FileReportDialog*>();
  }
  std::optional<core::feedback::AppFeedbackEvent> feedback() { return container_.read(core::feedback::appFeedbackProvider); }

  std::shared_ptr<FakeSupportRepository> fake_ = std::make_shared<FakeSupportRepository>();
  // Declared before the window, so it is destroyed after it: the widgets attached to this
  // container go first.
  core::state::ProviderContainer container_;
  QWidget window_;
};

// Each call is refused before a dialog exists, so its task ends by itself. If a dialog did open,
// blockingWait would have no one to close it.
TEST_F(FileReportDialogTest, NothingToReportOpensNoDialog) {
  LanDeliveryReceipt noId;
  LanDeliveryReceipt blankId;
  blankId.deliveryId = "  ";
  EXPECT_FALSE(core::async::blockingWait(showFileReportDialog(&window_, {"p1"}, "   ", fake_)));
  EXPECT_FALSE(core::async::blockingWait(showFileReportDialog(&window_, {" ", ""}, "t1", fake_)));
  EXPECT_FALSE(core::async::blockingWait(showLANFileReportDialog(&window_, noId, fake_)));
  EXPECT_FALSE(core::async::blockingWait(showLANFileReportDialog(&window_, blankId, fake_)));
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(FileReportDialogTest, APeerReportNamesTheChosenProviderAndIsSentOnce) {
  // Trimming makes " p1 " equal to "p1", the repeat and the blank are dropped, and p1 and p2
  // remain as the two choices.
  auto shown = showFileReportDialog(&window_, {" p1 ", "p1", "", "p2"}, "t1", fake_);
  auto* d = dialog();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->providerField(), nullptr);
  EXPECT_EQ(d->providerField()->count(), 2);
  EXPECT_EQ(d->providerField()->itemText(0), "p1");
  EXPECT_EQ(d->providerField()->currentText(), "p1");
  EXPECT_EQ(d->reasonField()->count(), 7);
  EXPECT_EQ(d->reasonField()->currentData().toInt(), static_cast<int>(FileReportReason::malware));

  // Blank details send nothing and keep the dialog.
  d->detailsField()->setPlainText("   \n ");
  d->submitButton()->click();
  core::async::drainEvents();
  EXPECT_TRUE(fake_->reportCalls.isEmpty());
  EXPECT_TRUE(d->isVisible());

  // With the gate closed the first click leaves the report under way, which gives the second click
  // a running submission to meet.
  fake_->submitGate = std::make_shared<core::async::Completer<void>>();
  d->providerField()->setCurrentIndex(1);
  d->reasonField()->setCurrentIndex(4);
  d->detailsField()->setPlainText("  asks for my password  ");
  d->submitButton()->click();
  d->submitButton()->click();
  EXPECT_TRUE(d->submitting());
  EXPECT_FALSE(d->cancelButton()->isEnabled());
  fake_->submitGate->complete();
  // The task answers true because the successful report closed the dialog as confirmed; no button
  // was pressed to close it.
  EXPECT_TRUE(core::async::blockingWait(std::move(shown)));
  ASSERT_EQ(fake_->reportCalls.size(), 1);
  const auto& call = fake_->reportCalls[0];
  EXPECT_EQ(call.transferId, "t1");
  EXPECT_EQ(call.providerPeerId, "p2");
  EXPECT_EQ(call.reason, FileReportReason::fraud);
  // The spaces around the typed text are gone, while those inside it remain.
  EXPECT_EQ(call.details, "asks for my password");
  EXPECT_FALSE(call.receipt.has_value());
  EXPECT_EQ(QUuid::fromString(call.clientOperationId).version(), QUuid::Random);
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->severity, core::feedback::AppFeedbackSeverity::success);
}

TEST_F(FileReportDialogTest, ALanReportSendsTheReceiptUnchangedAndAFailureKeepsTheDialogOpen) {
  LanDeliveryReceipt receipt;
  receipt.deliveryId = "d1";
  // The content is arbitrary. It only has to arrive byte for byte as it was given.
  receipt.encoded = QByteArray("the agent's signed receipt");
  // No gate is set here, so the submission fails within the next drain of events.
  fake_->submitFailure = std::make_exception_ptr(std::runtime_error("down"));
  auto shown = showLANFileReportDialog(&window_, receipt, fake_);
  auto* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->providerField(), nullptr);
  d->detailsField()->setPlainText("not what the share said");
  d->submitButton()->click();
  core::async::drainEvents();
  // The fake records a report before it fails, so the failed attempt counts as a call.
  ASSERT_EQ(fake_->reportCalls.size(), 1);
  ASSERT_TRUE(fake_->reportCalls[0].receipt.has_value());
  EXPECT_EQ(fake_->reportCalls[0].receipt->encoded, receipt.encoded);
  // The failure is shown and the user may try again or cancel.
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->submitting());
  EXPECT_TRUE(d->submitButton()->isEnabled());
  d->cancelButton()->click();
  // The attempt failed and the dialog was then cancelled, so no report was filed and the answer is
  // false.
  EXPECT_FALSE(core::async::blockingWait(std::move(shown)));
}

// While the report is on its way the dialog stays with what was typed, whatever the user presses;
// a report that answers after its dialog went touches nothing of it.
TEST_F(FileReportDialogTest, ASubmissionHoldsTheDialogAndOutlivesItsOwner) {
  fake_->submitGate = std::make_shared<core::async::Completer<void>>();
  auto shown = showFileReportDialog(&window_, {"p1"}, "t1", fake_);
  QPointer<FileReportDialog> d = dialog();
  ASSERT_TRUE(d);
  d->detailsField()->setPlainText("asks for my password");
  d->submitButton()->click();
  // Escape, a click near the corner, the window's close and the Cancel button are tried in turn
  // while the gate is closed. None may end the dialog or lose its text.
  QTest::keyClick(d, Qt::Key_Escape);
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
  d->close();
  d->cancelButton()->click();
  core::async::drainEvents();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  // Set while the report waits at the gate. The fake looks at it after the gate opens, so the
  // submission already under way is the one that fails.
  fake_->submitFailure = std::make_exception_ptr(std::runtime_error("down"));
  fake_->submitGate->complete();
  core::async::drainEvents();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->detailsField()->toPlainText(), "asks for my password");
  EXPECT_EQ(feedback()->severity, core::feedback::AppFeedbackSeverity::error);

  fake_->submitFailure = nullptr;
  // The first gate is already completed and would hold nothing, so the second attempt gets a new
  // one.
  fake_->submitGate = std::make_shared<core::async::Completer<void>>();
  d->submitButton()->click();
  // The last message is still the error of the first attempt. The second one succeeds, so a
  // message for it would change the severity compared below.
  const auto before = feedback();
  // The dialog goes while its report is held. The sending has its own copies and finishes, which
  // makes the second recorded call; the callbacks meant for the dialog must not run.
  delete d.data();
  fake_->submitGate->complete();
  core::async::drainEvents();
  // A dialog destroyed before it was confirmed answers false, even though its report went through.
  EXPECT_FALSE(core::async::blockingWait(std::move(shown)));
  EXPECT_EQ(fake_->reportCalls.size(), 2);
  EXPECT_EQ(feedback()->severity, before->severity);  // nothing said for a dialog that went
}

// 提交 with the node agent held, the dialog opened from a page of its own window: Escape, a click
// outside and the window's close leave it; the page then closes (the dialog stays above the
// window) or the window closes (the dialog goes with it), and the answer comes. A sent report
// closes the dialog; a failed one keeps what was typed; nothing that went is told.
TEST_F(FileReportDialogTest, ADialogWhoseOwnerClosedDuringItsHeldSubmissionTakesTheAnswerSafely) {
  for (const bool windowClosed : {false, true}) {
    for (const bool failed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (failed ? ", failed" : ", sent"));
      // Every pass builds its own window and page, because closing them is part of what is tested.
      // The container and the fake are shared by all four passes.
      auto* window = new QWidget;
      window->resize(900, 700);
      core::state::attachScope(*window, container_);
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      core::async::drainEvents();
      fake_->submitGate = std::make_shared<core::async::Completer<void>>();
      fake_->submitFailure = failed ? std::make_exception_ptr(std::runtime_error("down")) : nullptr;
      auto shown = showFileReportDialog(owner, {"p1"}, "t1", fake_);
      core::async::drainEvents();
      QPointer<FileReportDialog> d = window->findChild<FileReportDialog*>();
      ASSERT_TRUE(d);
      d->detailsField()->setPlainText("asks for my password");
      d->submitButton()->click();
      core::async::drainEvents();
      // The helper returns the dismissals that did end the dialog, so an empty list means that it
      // withstood each one.
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(d), QStringList());
      ASSERT_TRUE(d);
      const auto before = feedback();

      deskui_testing::closeOwner(windowClosed, window, owner);
      core::async::drainEvents();
      EXPECT_EQ(bool(d), !windowClosed);
      // The member is emptied before the gate is completed, so the fake is no longer left holding
      // a gate that has been used.
      std::exchange(fake_->submitGate, nullptr)->complete();
      core::async::drainEvents();
      if (windowClosed) EXPECT_EQ(feedback().has_value(), before.has_value()) << "nothing that went is told";
      if (!windowClosed && failed) {
        ASSERT_TRUE(d) << "a failed report keeps the dialog";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->detailsField()->toPlainText(), "asks for my password");
        EXPECT_TRUE(d->submitButton()->isEnabled());
        d->cancelButton()->click();
        core::async::drainEvents();
      }
      // By now the dialog has gone in every pass: with its window, by its success, or by the
      // Cancel click after a failure.
      EXPECT_FALSE(d && d->isVisible());
      // True in one pass of the four: the page closed, the window stayed and the report was sent.
      // Closing the window destroys the dialog, which answers false even if the report succeeds.
      EXPECT_EQ(core::async::blockingWait(std::move(shown)), !windowClosed && !failed);
      delete window;
    }
  }
  // One report for each pass, two ways of closing times two outcomes. The dismissals tried in
  // between sent nothing more.
  EXPECT_EQ(fake_->reportCalls.size(), 4);
}

// The values sit on the edges of the units. 1048575 is one byte short of a MiB: divided by 1024 it
// gives 1023.999, which rounds to 1024.0 but stays in KiB, because the unit is chosen from the
// bytes and not from the rounded number. 187695104 is exactly 179 times 1048576.
TEST(FormatDownloadBytes, UnitsOf1024WithOneDecimal) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  for (const auto& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KiB"}, Case{1048575, "1024.0 KiB"},
                        Case{1048576, "1.0 MiB"}, Case{1073741824, "1.0 GiB"}, Case{187695104, "179.0 MiB"}}) {
    EXPECT_EQ(formatDownloadBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  }
}

}  // namespace
}  // namespace features::support
