/*
 * Turns clicks on the voice guest pages into changes of one profile's voice identity state and
 * reports how they ended. A row's delete button leads to a confirmation, the guest editor's save
 * button to a create or an update, and both reach the controller through the provider container
 * found from a widget. The work runs in coroutines that outlive the click, so they take scope and
 * records by value and look again for what may have gone after a wait. A change refused because
 * another one runs becomes an app-wide notice, sent through the same container.
 */
#include "features/profile/presentation/voice_guest_actions.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/voice_section_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

// The id is percent-encoded so that it can't end the query value early: "a&b" gives
// "?guestId=a%26b". The encoded form is plain ASCII, so fromLatin1 loses nothing.
QString locationWith(const char* path, const QString& guestId) {
  return QString::fromLatin1(path) + QStringLiteral("?guestId=") +
         QString::fromLatin1(QUrl::toPercentEncoding(guestId));
}

// Null when context is under no scope, so callers check before use. The controller belongs to the
// container; the pointer is borrowed.
VoiceIdentityPageController* controllerFor(QWidget* context, const core::services::ProfileIdentityScope& scope) {
  auto* container = core::state::findScope(context);
  return container != nullptr ? &container->read(voiceIdentityPageProvider(scope).notifier()) : nullptr;
}

}  // namespace

// Turns a throw into a value, so that the caller can go on with ordinary code, even another
// co_await, which a catch block doesn't allow. failure is written after the suspension, so the
// caller's variable has to live until this task ends; awaiting it at once, as
// confirmTemplateDeletion does, ensures that.
QCoro::Task<void> awaitChange(QCoro::Task<void> work, std::exception_ptr& failure) {
  failure = nullptr;
  try {
    co_await std::move(work);
  } catch (...) {
    failure = std::current_exception();
  }
}

QString guestDetailLocation(const QString& guestId) { return locationWith("/settings/voice-guests/guest", guestId); }

QString guestCapabilitiesLocation(const QString& guestId) {
  return locationWith("/settings/voice-guests/capabilities", guestId);
}

// The answer is about the change, not about the notice: a busy refusal without a container shows
// nothing and still gives false.
bool reportVoiceChange(core::state::ProviderContainer* container, const std::exception_ptr& failure) {
  if (!failure) {
    return true;
  }
  if (isVoiceIdentityBusy(failure) && container != nullptr) {
    container->read(core::feedback::appFeedbackProvider.notifier())
        .error(core::i18n::tr(container, QStringLiteral("settings.voice_guest.busy")));
  }
  return false;
}

// For callers that hold a widget. A widget under no scope passes a null container on, which the
// other overload accepts.
bool reportVoiceChange(QWidget* context, const std::exception_ptr& failure) {
  return reportVoiceChange(core::state::findScope(context), failure);
}

namespace {

// One template: its place in the list and its delete action.
class VoiceTemplateRow final : public QWidget {
 public:
  // Builds the fixed parts once; texts, names and the enabled state come with show(), which runs
  // again on the same row for each new state.
  explicit VoiceTemplateRow(QWidget* list) : QWidget(list), list_(list) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
    line->setSpacing(Spacing::mdPlus);
    line->addWidget(voiceIconLabel(this, QStringLiteral("graphic_eq"), 20));
    title_ = core::widgets::plainLabel({}, this);
    line->addWidget(title_, 1);
    remove_ = voiceToolButton(this, QStringLiteral("delete_outline"), QStringLiteral("error"));
    QObject::connect(remove_, &QToolButton::clicked, this, [this] {
      // The list is handed over as context, not this row, since a reload can drop the row while
      // the question is still open. The returned task is let go; a QCoro coroutine runs on without
      // it.
      if (scope_) confirmTemplateDeletion(list_, *scope_, record_, only_);
    });
    line->addWidget(remove_);
  }

  // Hides QWidget::show() for this type. index counts from zero and is shown from one: index 0 of
  // count 2 reads as 1 and 2 in the texts.
  void show(const core::services::ProfileIdentityScope& scope, const VoiceTemplateRecord& record, int index, int count,
            bool mutating) {
    scope_ = scope;
    record_ = record;
    // Kept for a later click, where it adds the "last sample" sentence to the question.
    only_ = count == 1;
    setObjectName(QStringLiteral("voice_template_") + core::debug::MCPDebugKeys::slug(record.templateId));
    const core::i18n::I18nArgs position{{QStringLiteral("index"), QString::number(index + 1)},
                                        {QStringLiteral("count"), QString::number(count)}};
    setAccessibleName(core::i18n::tr(list_, QStringLiteral("settings.voice_guest.template.semantics"), std::nullopt, position));
    core::widgets::setPlainText(title_, core::i18n::tr(list_, QStringLiteral("settings.voice_guest.template.title"),
                                                       std::nullopt, position));
    remove_->setObjectName(QStringLiteral("voice_template_delete_") + core::debug::MCPDebugKeys::slug(record.templateId));
    const QString tip = core::i18n::tr(list_, QStringLiteral("settings.voice_guest.template.delete"));
    remove_->setToolTip(tip);
    remove_->setAccessibleName(tip);
    // Set on each call, so the button comes back with the first state that is no longer mutating.
    remove_->setEnabled(!mutating);
  }

 private:
  QWidget* list_;
  QLabel* title_ = nullptr;
  QToolButton* remove_ = nullptr;
  // Empty until the first show(); a click before that does nothing.
  std::optional<core::services::ProfileIdentityScope> scope_;
  VoiceTemplateRecord record_;
  bool only_ = false;
};

}  // namespace

VoiceTemplateList::VoiceTemplateList(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  rows_ = std::make_unique<core::widgets::KeyedRowList<QWidget>>(column);
}

// Defined here because the header only forward-declares KeyedRowList, and unique_ptr needs the
// full type to delete it.
VoiceTemplateList::~VoiceTemplateList() = default;

void VoiceTemplateList::setTemplates(const core::services::ProfileIdentityScope& scope, const VoiceIdentityPageState& state,
                             const QList<VoiceTemplateRecord>& shown) {
  const bool mutating = state.phase == VoiceIdentityPhase::mutating;
  int index = 0;
  rows_->sync(
      shown, [](const VoiceTemplateRecord& r) { return r.templateId; },
      [this](const VoiceTemplateRecord&) -> QWidget* { return new VoiceTemplateRow(this); },
      [&](QWidget& row, const VoiceTemplateRecord& record) {
        // The cast holds because the builder above makes nothing but VoiceTemplateRow. index++
        // numbers the rows, which depends on sync visiting the records in list order.
        static_cast<VoiceTemplateRow&>(row).show(scope, record, index++, static_cast<int>(shown.size()), mutating);
      });
}

// The list becomes a child of context, which then owns it. The caller may go on calling
// setTemplates only if it keeps the widget as a VoiceTemplateList.
QWidget* voiceTemplateList(QWidget* context, const core::services::ProfileIdentityScope& scope,
                           const VoiceIdentityPageState& state, const QList<VoiceTemplateRecord>& shown) {
  auto* list = new VoiceTemplateList(context);
  list->setTemplates(scope, state, shown);
  return list;
}

// Two waits shape this: one for the answer, one for the deletion. The widget may die in either, so
// it is watched by a QPointer during the first and not touched after the second.
QCoro::Task<void> confirmTemplateDeletion(QWidget* context, core::services::ProfileIdentityScope scope,
                                          VoiceTemplateRecord record, bool onlyOneShown) {
  QPointer<QWidget> guard(context);
  QString message = core::i18n::tr(context, record.subject == VoiceIdentitySubjectKind::guest
                                                ? QStringLiteral("settings.voice_guest.template.delete.guest")
                                                : QStringLiteral("settings.voice_guest.template.delete.owner"));
  if (onlyOneShown) {
    message += u'\n' + core::i18n::tr(context, QStringLiteral("settings.voice_guest.template.delete.last"));
  }
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      context, core::i18n::tr(context, QStringLiteral("settings.voice_guest.template.delete.title")), message,
      {.confirmLabel = core::i18n::tr(context, QStringLiteral("settings.voice_guest.template.delete.action"))});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Dismissing the dialog without an answer counts as a no, because the result has to equal true.
  if (!guard || confirmed != true) {
    co_return;
  }
  auto* controller = controllerFor(guard, scope);
  if (controller == nullptr) {
    co_return;
  }
  // The list that asked is rebuilt by the reload that follows; the notice goes out app-wide.
  auto* container = core::state::findScope(guard);
  // The container was taken from the widget before this wait; afterwards the widget may be gone.
  // It can't be null here, since controllerFor has already found a controller through it.
  auto deletion = controller->deleteTemplate(record);
  std::exception_ptr failure;
  co_await awaitChange(std::move(deletion), failure);
  if (!reportVoiceChange(container, failure)) {
    co_return;
  }
  container->read(core::feedback::appFeedbackProvider.notifier())
      .success(core::i18n::tr(container, QStringLiteral("settings.voice_guest.template.deleted")));
}

// One editor for both cases: no guest means create. The task ends when the dialog has finished and
// doesn't tell whether anything was saved; the saving itself happens in the click handler.
QCoro::Task<void> editGuest(QWidget* context, core::services::ProfileIdentityScope scope,
                            std::optional<ProfileGuest> guest) {
  // Holds the bare context pointer, so it may be used only before the first co_await, as all its
  // uses here are.
  auto t = [context](const char* key) { return core::i18n::tr(context, QString::fromLatin1(key)); };
  const bool creating = !guest.has_value();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* name = new core::widgets::AppTextField(content);
  name->setKey(QStringLiteral("voice_guest_name"));
  name->setLabel(t("settings.voice_guest.guest.name"));
  column->addWidget(name);
  auto* remarkLabel = new QLabel(t("settings.voice_guest.guest.remark"), content);
  remarkLabel->setProperty("tone", QStringLiteral("variant"));
  auto* remark = new QPlainTextEdit(content);
  remark->setObjectName(QStringLiteral("voice_guest_remark"));
  remark->setAccessibleName(remarkLabel->text());
  remark->setTabChangesFocus(true);
  // Room for about three lines: with a line spacing of 20 the limit is 20 * 3 + 18 = 78 pixels.
  remark->setMaximumHeight(QFontMetrics(remark->font()).lineSpacing() * 3 + 18);
  remarkLabel->setBuddy(remark);
  column->addWidget(remarkLabel);
  column->addWidget(remark);
  if (guest) {
    name->setText(guest->displayName);
    remark->setPlainText(guest->remark);
  }
  // Stays null for an existing guest, which also skips the connection to the save button further
  // down.
  QCheckBox* consent = nullptr;
  if (creating) {
    column->addWidget(voiceBodyText(content, t("settings.voice_guest.enroll.notice")));
    consent = new QCheckBox(t("settings.voice_guest.guest.consent"), content);
    consent->setObjectName(QStringLiteral("voice_guest_consent"));
    column->addWidget(consent);
  }
  auto* cancel = new QPushButton(t("common.cancel"));
  cancel->setObjectName(QStringLiteral("voice_guest_editor_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* save = new QPushButton(t("common.save"));
  save->setObjectName(QStringLiteral("voice_guest_editor_save"));
  save->setProperty("variant", QStringLiteral("filled"));
  // A new guest starts with a disabled button that follows the consent box; an existing guest can
  // be saved at once.
  save->setEnabled(!creating);
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(
      creating ? QStringLiteral("person_add") : QStringLiteral("edit"),
      creating ? t("settings.voice_guest.guest.add") : t("settings.voice_guest.guest.edit"));
  options.content = content;
  options.actions = {cancel, save};
  options.scrollable = true;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, options);
  dialog->setObjectName(QStringLiteral("voice_guest_editor"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The save handler looks up the container from the dialog, not from context, so the dialog needs
  // the scope before a click can come.
  core::widgets::shareScope(dialog, context);
  if (consent != nullptr) {
    QObject::connect(consent, &QCheckBox::toggled, save, &QPushButton::setEnabled);
  }
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  // The dialog holds until the node agent answers and keeps what was typed when it refuses; a name
  // of blanks saves nothing.
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog, name, remark, scope, guest] {
    const QString displayName = name->text();
    auto* controller = controllerFor(dialog, scope);
    // Trimming only decides whether the name is blank; the controller gets the text as typed. A
    // name such as "   " closes the editor without a call.
    if (core::utils::trimmed(displayName).isEmpty() || controller == nullptr) {
      dialog->done(QDialog::Accepted);
      return;
    }
    const QString remarkText = remark->toPlainText();
    (void)dialog->runSave<void>(
        [controller, displayName, remarkText, guest] {
          // The record captured when the editor opened names the guest to update, whatever the
          // page has loaded since.
          return guest ? controller->updateGuest(displayName, remarkText, *guest)
                       : controller->createGuest(displayName, remarkText);
        },
        {}, [dialog](std::exception_ptr failure) { reportVoiceChange(core::state::findScope(dialog), failure); });
  });
  // open() returns at once, so the focus can be set before the coroutine waits for the end.
  dialog->open();
  name->setFocus();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::identity
