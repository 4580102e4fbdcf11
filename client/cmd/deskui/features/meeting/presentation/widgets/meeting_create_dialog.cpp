/*
 * Builds the form for a new meeting and sends it to the meeting list provider. The base dialog
 * gets its content and buttons from createDialogOptions, and the constructor then finds them by
 * object name and adds the fields. The submit button and Enter in the title field both lead to
 * create, which checks the title, locks the buttons and awaits the answer. It then selects the
 * meeting and closes, or unlocks the form after a failure.
 */
#include "features/meeting/presentation/widgets/meeting_create_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::meeting {

namespace {

// Runs before the dialog's own members exist, because the base constructor needs the finished
// options. It can't set cancel_ or submit_, so the constructor searches for the object names given
// here; a name must change in both places.
core::widgets::ResponsiveDialog::Options createDialogOptions(QWidget* context) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("meeting_create_content"));
  auto* cancel = new QPushButton(mtr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("meeting_create_cancel_button"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* submit = new core::widgets::BusyButton(mtr(context, "meeting.create.button", "创建"));
  submit->setObjectName(QStringLiteral("meeting_create_submit_button"));
  submit->setProperty("variant", QStringLiteral("filled"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("add_circle_outline"), mtr(context, "meeting.create.title", "新建会议"));
  options.content = content;
  options.actions = {cancel, submit};
  options.scrollable = true;
  options.semanticLabel = mtr(context, "meeting.create.title", "新建会议");
  return options;
}

}  // namespace

MeetingCreateDialog::MeetingCreateDialog(QWidget* context) : ResponsiveDialog(context, createDialogOptions(context)) {
  setObjectName(QStringLiteral("meeting_create_dialog"));
  core::widgets::shareScope(this, context);
  auto* content = findChild<QWidget*>(QStringLiteral("meeting_create_content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  const QString titleLabel = mtr(context, "meeting.create.title_label", "会议标题");
  column->addWidget(core::widgets::plainLabel(titleLabel, content));
  title_ = new QLineEdit(content);
  title_->setObjectName(QStringLiteral("meeting_create_title_field"));
  title_->setPlaceholderText(mtr(context, "meeting.create.title_hint", "例如：产品评审会议"));
  title_->setAccessibleName(titleLabel);
  column->addWidget(title_);
  const QString descriptionLabel = mtr(context, "meeting.create.desc_label", "会议描述（可选）");
  column->addWidget(core::widgets::plainLabel(descriptionLabel, content));
  description_ = new QPlainTextEdit(content);
  description_->setObjectName(QStringLiteral("meeting_create_description_field"));
  description_->setAccessibleName(descriptionLabel);
  // Tab moves on to the next control instead of typing a tab character.
  description_->setTabChangesFocus(true);
  // The height follows the font: two to four lines plus 16. With a line spacing of 20 that is 56
  // to 96.
  const int line = description_->fontMetrics().lineSpacing();
  description_->setMinimumHeight(line * 2 + 16);
  description_->setMaximumHeight(line * 4 + 16);
  column->addWidget(description_);
  cancel_ = findChild<QPushButton*>(QStringLiteral("meeting_create_cancel_button"));
  submit_ = findChild<core::widgets::BusyButton*>(QStringLiteral("meeting_create_submit_button"));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(submit_, &QPushButton::clicked, this, [this] { create(); });
  core::widgets::keepEnterInField(title_);
  connect(title_, &QLineEdit::returnPressed, this, [this] { create(); });
  title_->setFocus();
}

QCoro::Task<void> MeetingCreateDialog::create() {
  auto* scope = core::state::findScope(this);
  // Disabling the button does not stop Enter in the title field, so creating_ has to turn away a
  // second save.
  if (!scope || creating_) co_return;
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const QString title = core::utils::trimmed(title_->text());
  if (title.isEmpty()) {
    feedback.warning(mtr(this, "meeting.create.title_required", "请输入会议标题"));
    co_return;
  }
  // Becomes null if the dialog is destroyed during the wait; the callbacks reach the dialog
  // through it.
  QPointer<MeetingCreateDialog> self(this);
  creating_ = true;
  submit_->setBusy(true);
  submit_->setEnabled(false);
  cancel_->setEnabled(false);
  auto* list = &scope->read(meetingListProvider.notifier());
  // Undoes the lock for another try. Only the failure paths call it; after success the dialog
  // closes still locked.
  const auto restore = [self] {
    self->creating_ = false;
    self->submit_->setBusy(false);
    self->submit_->setEnabled(true);
    self->cancel_->setEnabled(true);
  };
  // The frame holds the dialog open until the answer and continues only while it lives.
  co_await runSave<std::optional<MeetingInfo>>(
      core::async::bindFrame(
          [](auto* list, QString title, QString description) -> QCoro::Task<std::optional<MeetingInfo>> {
            // The lambda captures nothing and takes its values as parameters, because a coroutine
            // copies its parameters into its frame, while captures live only as long as the lambda
            // object.
            co_return co_await list->createMeeting(title, description);
          },
          list, title, core::utils::trimmed(description_->toPlainText())),
      [self, scope, restore](std::optional<MeetingInfo> created) {
        // A dialog hidden in the meantime ignores the answer: no message and no change of
        // selection.
        if (!self->isVisible()) return;
        // An empty result is a failure without an exception, and is told the same way as the
        // exception below.
        if (!created) {
          restore();
          scope->read(core::feedback::appFeedbackProvider.notifier())
              .error(mtr(self, "meeting.create.failed", "创建失败，请检查后端连接"));
          return;
        }
        // Selected before closing, so code that reacts to the accepted result already finds the
        // new id.
        scope->read(selectedMeetingIdProvider.notifier()).setState(created->id);
        self->done(QDialog::Accepted);
      },
      [self, scope, restore](std::exception_ptr) {
        restore();
        scope->read(core::feedback::appFeedbackProvider.notifier())
            .error(mtr(self, "meeting.create.failed", "创建失败，请检查后端连接"));
      });
}

}  // namespace features::meeting
