/*
 * Builds a form with one password field per requirement and a consent box, and turns what is typed
 * into byte values for one run. buildParts() makes the widgets first, because the base class takes
 * them in its options; the constructor then wires them to refreshSubmit() and submit(). submit()
 * moves the values into result_ and closes, done() empties the fields, and takeResult() hands the
 * values out once. requirements_ and fields_ run in parallel: the same index means the same secret
 * in both.
 */
#include "features/agent/workbench/presentation/skills/skill_secret_input_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

QString text(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Hands the fields and the consent box back through its reference parameters. It appends exactly
// one field per requirement, in order; canSubmit() and submit() pair them by index, so skipping a
// requirement here would shift values to the wrong secret.
QWidget* buildContent(QWidget* parent, const QList<SkillSecretInputRequirement>& requirements,
                      QList<QLineEdit*>& fields, QCheckBox*& confirm) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* description = parts::textLabel(content, core::theme::TextRole::bodyMedium, "secondary");
  description->setText(text(parent, "llm.skill_secret.description",
                            "These values are sent directly to the Node Agent, never to the model or chat history, "
                            "and can be consumed once only."));
  column->addWidget(description);
  for (const SkillSecretInputRequirement& requirement : requirements) {
    auto* block = new QWidget(content);
    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(Insets::none);
    inner->setSpacing(Spacing::xs);
    auto* title = parts::textLabel(block, core::theme::TextRole::titleSmall);
    title->setText(requirement.skillTitle);
    inner->addWidget(title);
    auto* label = parts::textLabel(block, core::theme::TextRole::labelMedium, "secondary");
    // An optional key TOKEN is labelled "TOKEN · Optional", a required one just "TOKEN".
    const QString name = requirement.optional
                             ? requirement.key + QStringLiteral(" · ") + text(parent, "llm.skill_secret.optional", "Optional")
                             : requirement.key;
    // The skill's own key names the field: its "&" binds no key.
    label->setText(core::widgets::escapeMnemonics(name));
    inner->addWidget(label);
    auto* field = new QLineEdit(block);
    field->setObjectName(core::debug::MCPDebugKeys::llmSkillSecretInput(requirement.dependencyId));
    field->setEchoMode(QLineEdit::Password);
    // Password mode only masks the display; the hints also ask input methods not to predict from
    // the text or remember it.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    // The raw key is used here, because the label's text may carry the optional suffix and escaped
    // characters.
    field->setAccessibleName(requirement.key);
    field->setPlaceholderText(requirement.key);
    // As the label's buddy the field would take focus from a shortcut in the label, which is why
    // the name is escaped above.
    label->setBuddy(field);
    inner->addWidget(field);
    auto* target = parts::textLabel(block, core::theme::TextRole::bodySmall, "secondary");
    target->setText(requirement.environmentName + QStringLiteral(" → ") + requirement.scriptRelativePath);
    inner->addWidget(target);
    auto* digest = parts::textLabel(block, core::theme::TextRole::bodySmall, "muted");
    digest->setText(skillSecretDigestLine(requirement.consumerSha256));
    // Selectable, so that the digest can be copied and compared elsewhere.
    digest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    digest->setWordWrap(true);
    inner->addWidget(digest);
    column->addWidget(block);
    fields.append(field);
  }
  confirm = new QCheckBox(content);
  confirm->setObjectName(QStringLiteral("llm_skill_secret_confirm"));
  confirm->setText(text(parent, "llm.skill_secret.confirm_exact_script",
                        "Authorize one execution by the exact scripts and SHA-256 digests shown above."));
  confirm->setAccessibleName(confirm->text());
  column->addWidget(confirm);
  return content;
}

core::widgets::ResponsiveDialog::Options optionsFor(QWidget* parent, QWidget* content, QPushButton* cancel,
                                                    QPushButton* authorize) {
  auto* title = new QLabel(text(parent, "llm.skill_secret.title", "Provide credentials for this run"));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  title->setWordWrap(true);
  return core::widgets::ResponsiveDialog::Options{.icon = QStringLiteral("key"),
                                                  .title = title,
                                                  .content = content,
                                                  .actions = {cancel, authorize},
                                                  .semanticLabel = title->text(),
                                                  .scrollable = true,
                                                  .barrierDismissible = true};
}

}  // namespace

QString skillSecretDigestLine(const QByteArray& sha256) {
  // Each byte becomes two digits: the bytes 0f a0 read "SHA-256: 0fa0". An empty digest leaves
  // only the prefix.
  return QStringLiteral("SHA-256: ") + QString::fromLatin1(sha256.toHex());
}

// Static, since it runs before the base class and the members exist. The buttons are made without
// a parent because there is no dialog yet to own them.
SkillSecretInputDialog::Parts SkillSecretInputDialog::buildParts(QWidget* parent,
                                                                  const QList<SkillSecretInputRequirement>& requirements) {
  Parts built;
  QWidget* content = buildContent(parent, requirements, built.fields, built.confirm);
  built.cancel = parts::button(nullptr, "text");
  built.cancel->setObjectName(QStringLiteral("llm_skill_secret_cancel"));
  built.cancel->setText(text(parent, "common.cancel", "Cancel"));
  built.authorize = parts::button(nullptr, "filled");
  built.authorize->setObjectName(QStringLiteral("llm_skill_secret_submit"));
  built.authorize->setText(text(parent, "llm.skill_secret.authorize", "Authorize once"));
  core::widgets::setDialogActionRole(built.authorize, core::widgets::DialogActionRole::approve);
  built.options = optionsFor(parent, content, built.cancel, built.authorize);
  return built;
}

// Delegates so that the widgets are built once and the same pointers reach both the base class and
// the members. The requirements are copied, not moved, because buildParts() reads them in the same
// argument list, whose evaluation order is not fixed.
SkillSecretInputDialog::SkillSecretInputDialog(QWidget* parent, QList<SkillSecretInputRequirement> requirements)
    : SkillSecretInputDialog(parent, requirements, buildParts(parent, requirements)) {}

SkillSecretInputDialog::SkillSecretInputDialog(QWidget* parent, QList<SkillSecretInputRequirement> requirements,
                                               Parts built)
    : ResponsiveDialog(parent, built.options),
      requirements_(std::move(requirements)),
      fields_(built.fields),
      confirm_(built.confirm),
      authorize_(built.authorize),
      cancel_(built.cancel) {
  setObjectName(QStringLiteral("llm_skill_secret_dialog"));
  setAccessibleName(text(parent, "llm.skill_secret.title", "Provide credentials for this run"));
  for (QLineEdit* field : fields_) connect(field, &QLineEdit::textChanged, this, [this] { refreshSubmit(); });
  connect(confirm_, &QCheckBox::toggled, this, [this] { refreshSubmit(); });
  connect(authorize_, &QPushButton::clicked, this, [this] { submit(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  // Sets the starting state: the consent box begins unchecked, so the authorize button begins
  // disabled.
  refreshSubmit();
}

// Covers a dialog destroyed without passing through done(). The fields still exist here, as Qt
// deletes child widgets later, in the base destructor.
SkillSecretInputDialog::~SkillSecretInputDialog() { clearFields(); }

bool SkillSecretInputDialog::canSubmit() const {
  if (!confirm_->isChecked()) return false;
  // With a required and an optional secret, consent and text in the first field are enough; an
  // empty optional field does not block.
  for (int i = 0; i < requirements_.size(); ++i) {
    if (!requirements_.at(i).optional && fields_.at(i)->text().isEmpty()) return false;
  }
  return true;
}

void SkillSecretInputDialog::refreshSubmit() { authorize_->setEnabled(canSubmit()); }

void SkillSecretInputDialog::submit() {
  // Checked again because submit() is public and can be called without the button.
  if (!canSubmit()) return;
  QList<RunSkillSecretInput> inputs;
  for (int i = 0; i < requirements_.size(); ++i) {
    const SkillSecretInputRequirement& requirement = requirements_.at(i);
    QLineEdit* field = fields_.at(i);
    // An optional secret left empty gets no entry, so the result can be shorter than the
    // requirements; readers must match by dependencyId, not by position.
    if (field->text().isEmpty() && requirement.optional) continue;
    inputs.append(RunSkillSecretInput{.skillId = requirement.skillId,
                                      .dependencyId = requirement.dependencyId,
                                      // A copy of its own, not a share of the requirement's bytes.
                                      .consumerSha256 = QByteArray(requirement.consumerSha256.constData(),
                                                                   requirement.consumerSha256.size()),
                                      .value = field->text().toUtf8()});
    // Clearing emits textChanged, so refreshSubmit() disables the button during the loop. The loop
    // does not ask canSubmit() again and still collects the remaining fields.
    field->clear();
  }
  // Stored before accept(), so that the values are in place when the dialog reports that it
  // closed.
  result_ = std::move(inputs);
  accept();
}

std::optional<QList<RunSkillSecretInput>> SkillSecretInputDialog::takeResult() {
  auto result = std::move(result_);
  // A moved-from optional still counts as holding a value; the reset makes a second call return
  // none.
  result_.reset();
  return result;
}

// The fields are emptied before the base class finishes the dialog. result_ is left alone, so
// authorised values can still be taken after closing.
void SkillSecretInputDialog::done(int result) {
  // Every way out clears what was typed.
  clearFields();
  ResponsiveDialog::done(result);
}

void SkillSecretInputDialog::clearFields() {
  for (QLineEdit* field : fields_) {
    if (field) field->clear();
  }
}

QCoro::Task<std::optional<QList<RunSkillSecretInput>>> showSkillSecretInputDialog(
    QWidget* context, QList<SkillSecretInputRequirement> requirements) {
  if (requirements.isEmpty()) co_return QList<RunSkillSecretInput>{};
  // The guarded pointer turns null if the context is destroyed and takes the dialog with it during
  // the wait.
  QPointer<SkillSecretInputDialog> dialog = new SkillSecretInputDialog(context, std::move(requirements));
  // With deletion on close, the object that holds result_ could be gone before the result is
  // taken.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  co_return co_await dialog_parts::openForResult(dialog);
}

}  // namespace features::agent
