/*
 * Asks the user for the details of a file report, sends it and answers whether it was filed. The
 * two show functions refuse what can't be reported, then create the dialog and await its result
 * code in runDialog. submit() copies the fields, locks the form with setSubmitting and hands the
 * sending to runSave. Success closes the dialog as confirmed, which becomes the opener's true;
 * failure unlocks the form for another try.
 */
#include "features/support/presentation/file_report_dialog.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/support/domain/file_report.h"
#include "features/support/presentation/support_labels.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::support {

namespace {

// This is the order of the choices on screen, and the first is the one preselected. Each item
// stores the enum value as its data and submit() reads that, so the order can change without
// changing what is sent.
constexpr FileReportReason kReasons[] = {
    FileReportReason::malware, FileReportReason::illegalContent, FileReportReason::copyright,
    FileReportReason::privacy, FileReportReason::fraud,          FileReportReason::misleading,
    FileReportReason::other,
};

// Setting the buddy ties the label to its field, which is how Qt tells assistive tools what names
// the field.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// A repository given by the caller wins, then the one from the context's scope; the process-wide
// one serves a context without a scope.
std::shared_ptr<SupportRepository> repositoryFor(QWidget* context, std::shared_ptr<SupportRepository> given) {
  if (given) {
    return given;
  }
  if (auto* scope = core::state::findScope(context)) {
    return scope->read(supportRepositoryProvider);
  }
  return processSupportRepository();
}

// Only the result code is looked at after the await, because the dialog deletes itself when it
// closes. Any code other than kConfirmed, as after a cancel, answers false.
QCoro::Task<bool> runDialog(FileReportDialog* dialog) {
  QPointer<FileReportDialog> guard(dialog);
  dialog->show();
  const int code = co_await core::widgets::dialogFinished(dialog);
  co_return code == core::widgets::AppDialog::kConfirmed;
}

}  // namespace

// The base class needs its options, with the content and the buttons in them, before any member of
// this class exists. The widgets are therefore made here, and the delegating constructor passes
// them both to the base and to submit_ and cancel_.
FileReportDialog::Parts FileReportDialog::makeParts(QWidget* context) {
  Parts parts{};
  parts.form = new QWidget();
  parts.cancel = new QPushButton(supportText(context, "support.report.cancel"));
  parts.cancel->setProperty("variant", QStringLiteral("text"));
  // Auto-default is switched off on both buttons, so that Enter pressed elsewhere in the dialog
  // does not trigger one of them.
  parts.cancel->setAutoDefault(false);
  parts.submit = new core::widgets::BusyButton(supportText(context, "support.report.submit"));
  parts.submit->setProperty("variant", QStringLiteral("filled"));
  parts.submit->setAutoDefault(false);
  core::debug::applyDebugKey(parts.submit, QStringLiteral("file_report_submit"));
  auto* title = new QLabel(supportText(context, "support.report.title"));
  title->setObjectName(QStringLiteral("file_report_title"));
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  parts.options.title = title;
  parts.options.content = parts.form;
  parts.options.actions = {parts.cancel, parts.submit};
  parts.options.scrollable = true;
  parts.options.semanticLabel = title->text();
  return parts;
}

FileReportDialog::FileReportDialog(QWidget* context, QString transferId, QStringList providerPeerIds,
                                   std::optional<LanDeliveryReceipt> receipt,
                                   std::shared_ptr<SupportRepository> repository)
    : FileReportDialog(context, std::move(transferId), std::move(providerPeerIds), std::move(receipt),
                       std::move(repository), makeParts(context)) {}

FileReportDialog::FileReportDialog(QWidget* context, QString transferId, QStringList providerPeerIds,
                                   std::optional<LanDeliveryReceipt> receipt,
                                   std::shared_ptr<SupportRepository> repository, Parts parts)
    : ResponsiveDialog(context, parts.options),
      transferId_(std::move(transferId)),
      receipt_(std::move(receipt)),
      repository_(std::move(repository)),
      submit_(parts.submit),
      cancel_(parts.cancel) {
  setObjectName(QStringLiteral("file_report_dialog"));
  // Closing frees the dialog, so code that runs after a suspension must reach it through a
  // QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  // Sharing the opener's scope lets submit() find the feedback provider starting from the dialog
  // itself.
  core::widgets::shareScope(this, context);
  QWidget* form = parts.form;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);

  // The receipt decides the form. With one there is no provider to choose and provider_ stays
  // null, which setSubmitting() and submit() have to allow for.
  if (!receipt_) {
    provider_ = new QComboBox(form);
    core::debug::applyDebugKey(provider_, QStringLiteral("file_report_provider"));
    for (const auto& id : providerPeerIds) {
      provider_->addItem(id, id);
    }
    // The box is sized for 12 characters and not for its longest item, so a long peer id does not
    // widen the dialog.
    provider_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    provider_->setMinimumContentsLength(12);
    const QString label = supportText(context, "support.report.provider");
    core::widgets::setComboBoxTitle(provider_, label);
    column->addWidget(caption(form, label, provider_));
    column->addWidget(provider_);
    column->addSpacing(12);
  }

  reason_ = new QComboBox(form);
  for (const auto reason : kReasons) {
    reason_->addItem(fileReportReasonLabel(context, reason), static_cast<int>(reason));
  }
  const QString reasonLabel = supportText(context, "support.report.reason");
  core::widgets::setComboBoxTitle(reason_, reasonLabel);
  column->addWidget(caption(form, reasonLabel, reason_));
  column->addWidget(reason_);
  column->addSpacing(12);

  details_ = new LimitedTextEdit(kDetailsMaxLength, 4, 8, form);
  core::debug::applyDebugKey(details_, QStringLiteral("file_report_details"));
  const QString detailsLabel = supportText(context, "support.report.details");
  details_->setAccessibleName(detailsLabel);
  column->addWidget(caption(form, detailsLabel, details_));
  column->addWidget(details_);

  // The flag is tested as well as the button being disabled, so this path can't close the dialog
  // while a report is being sent.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (!submitting_) {
      done(core::widgets::AppDialog::kCancelled);
    }
  });
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
}

// Keeps the flag and the controls in step. provider_ is null in the LAN form. details_ is left
// alone, as submit() has already copied its text.
void FileReportDialog::setSubmitting(bool submitting) {
  submitting_ = submitting;
  if (provider_ != nullptr) {
    provider_->setEnabled(!submitting);
  }
  reason_->setEnabled(!submitting);
  cancel_->setEnabled(!submitting);
  submit_->setEnabled(!submitting);
  submit_->setBusy(submitting);
}

// Blank details and a press during a running submission are ignored without a message. The details
// are trimmed before the test, so text made only of spaces and line breaks counts as blank.
QCoro::Task<> FileReportDialog::submit() {
  const QString details = core::utils::trimmed(details_->toPlainText());
  if (submitting_ || details.isEmpty()) {
    co_return;
  }
  // The lock is set before the first suspension, so a second click finds submitting_ true and
  // sends nothing.
  setSubmitting(true);
  QPointer<FileReportDialog> self(this);
  const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const auto reason = static_cast<FileReportReason>(reason_->currentData().toInt());
  // The lambda captures nothing and takes all it needs by value. Coroutine parameters are copied
  // into the frame, whereas captures would stay in the lambda object, so the sending can go on
  // after submit() and the dialog are gone.
  const auto send = [](std::shared_ptr<SupportRepository> repository, QString operationId,
                       std::optional<LanDeliveryReceipt> receipt, QString transferId, QString provider,
                       FileReportReason reason, QString details) -> QCoro::Task<void> {
    if (receipt) {
      (void)co_await repository->submitLANFileReport(operationId, *receipt, reason, details);
    } else {
      (void)co_await repository->submitFileReport(operationId, transferId, provider, reason, details);
    }
  };
  // provider_ may be read only without a receipt, since the LAN form has no such box.
  const QString provider = receipt_ ? QString() : provider_->currentData().toString();
  // The frame holds the dialog open until the answer and continues only while it lives.
  co_await runSave<void>(
      core::async::bindFrame(send, repository_, operationId, receipt_, transferId_, provider, reason, details),
      [self] {
        // The scope is looked up when the answer arrives, as the opener may have closed by then.
        // Without a scope the message is left out, but the dialog still ends.
        if (auto* scope = core::state::findScope(self); scope != nullptr) {
          scope->read(core::feedback::appFeedbackProvider.notifier()).success(supportText(self, "support.report.success"));
        }
        self->done(core::widgets::AppDialog::kConfirmed);
      },
      [self](std::exception_ptr failure) {
        if (auto* scope = core::state::findScope(self); scope != nullptr) {
          scope->read(core::feedback::appFeedbackProvider.notifier())
              .error(core::feedback::AppFeedbackMessageForm::explainsItself, core::services::publicErrorMessage(failure));
        }
        // The dialog stays open with its text, and unlocking it lets the user send again or
        // cancel.
        self->setSubmitting(false);
      });
}

QCoro::Task<bool> showFileReportDialog(QWidget* context, QStringList providerPeerIds, QString transferId,
                                       std::shared_ptr<SupportRepository> repository) {
  const QStringList peers = reportablePeerIds(providerPeerIds);
  if (core::utils::trimmed(transferId).isEmpty() || peers.isEmpty()) {
    co_return false;
  }
  // No owner is kept here: the dialog frees itself on closing, and runDialog needs it only until
  // its result is known.
  auto* dialog = new FileReportDialog(context, transferId, peers, std::nullopt, repositoryFor(context, repository));
  co_return co_await runDialog(dialog);
}

QCoro::Task<bool> showLANFileReportDialog(QWidget* context, LanDeliveryReceipt receipt,
                                          std::shared_ptr<SupportRepository> repository) {
  if (!receiptReportable(receipt)) {
    co_return false;
  }
  // The empty transfer id and peer list go with the receipt, which alone selects the LAN form.
  auto* dialog = new FileReportDialog(context, QString(), {}, std::move(receipt), repositoryFor(context, repository));
  co_return co_await runDialog(dialog);
}

// The opener passes no repository, so repositoryFor looks one up from the context each time a
// dialog is opened.
FileReportDialogOpener supportFileReportDialogOpener() {
  return [](QWidget* context, QStringList providerPeerIds, QString transferId) {
    return showFileReportDialog(context, std::move(providerPeerIds), std::move(transferId),
                                std::shared_ptr<SupportRepository>());
  };
}

}  // namespace features::support
