/*
 * Builds a dialog around one text field and suspends the calling coroutine until the dialog has
 * finished. The confirm button and, if the prompt wants it, Enter run the same handler, which
 * stores the trimmed text in a shared optional and then closes the dialog. Cancelling leaves that
 * optional empty, and the caller gets it as it stands.
 */
#include "features/account/spaces/presentation/space_text_prompt.h"

#include "core/i18n/i18n_providers.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace features::space_management {

namespace {
constexpr int kMaxLength = 100;
}

QCoro::Task<std::optional<QString>> promptText(QWidget* context, TextPrompt prompt) {
  auto* field = new core::widgets::AppTextField();
  field->setKey(QStringLiteral("space_management_prompt_field"));
  field->setLabel(prompt.label);
  field->setText(prompt.initial);
  field->setMaxLength(kMaxLength, false);
  if (!prompt.supporting.isEmpty()) {
    field->setSupportingText(prompt.supporting);
  }
  auto* cancel = new QPushButton(core::i18n::tr(context, QStringLiteral("common.cancel"), QStringLiteral("取消")));
  cancel->setObjectName(QStringLiteral("space_management_prompt_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // QDialog lets auto-default buttons answer Enter; with this off on both buttons, Enter does not
  // press one of them unasked.
  cancel->setAutoDefault(false);
  // QPushButton reads an ampersand as a shortcut mark, so one in the caller's label has to be
  // escaped to be shown.
  auto* confirm = new QPushButton(core::widgets::escapeMnemonics(prompt.confirmLabel));
  confirm->setObjectName(QStringLiteral("space_management_prompt_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), prompt.title);
  options.content = field;
  options.actions = {cancel, confirm};
  options.semanticLabel = prompt.title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("space_management_prompt"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);

  // Held outside the dialog, which deletes itself on close, so the text can still be read
  // afterwards.
  auto result = std::make_shared<std::optional<QString>>();
  const auto accept = [dialog, field, result, allowEmpty = prompt.allowEmpty] {
    const QString text = core::utils::trimmed(field->text());
    // A text of blanks alone counts as empty and leaves the dialog open. With allowEmpty it is
    // stored as an empty string, which differs from the nullopt of a cancelled prompt.
    if (text.isEmpty() && !allowEmpty) {
      return;
    }
    *result = text;
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, accept);
  if (prompt.enterConfirms) {
    core::widgets::keepEnterInField(field->lineEdit());
    QObject::connect(field, &core::widgets::AppTextField::returnPressed, dialog, accept);
  }
  // open() returns at once, so the focus can be set on the shown dialog before the coroutine waits
  // for its end.
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

}  // namespace features::space_management
