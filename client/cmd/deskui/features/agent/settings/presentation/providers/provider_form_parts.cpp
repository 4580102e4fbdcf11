#include "features/agent/settings/presentation/providers/provider_form_parts.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/agent/settings/presentation/providers/provider_presentation.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

ProviderFormField::ProviderFormField(const QString& key, const QString& label, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  field_ = new core::widgets::AppTextField(this);
  field_->setLabel(label);
  field_->setKey(core::debug::MCPDebugKeys::providerField(key));
  column->addWidget(field_);
  error_ = new QLabel(this);
  error_->setObjectName(core::debug::MCPDebugKeys::providerField(key) + QStringLiteral("_error"));
  core::theme::setTextRole(error_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(error_, "tone", "error");
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  connect(field_, &core::widgets::AppTextField::textEdited, this, [this] { setError(std::nullopt); });
}

QString ProviderFormField::text() const { return field_->text(); }
void ProviderFormField::setText(const QString& text) { field_->setText(text); }
void ProviderFormField::setLabel(const QString& label) { field_->setLabel(label); }
void ProviderFormField::setHint(const QString& hint) { field_->setPlaceholder(hint); }
void ProviderFormField::setSecret() { field_->setSecret(false); }
void ProviderFormField::setNoSuggestions() { field_->setNoSuggestions(); }
QLineEdit* ProviderFormField::lineEdit() const { return field_->lineEdit(); }
bool ProviderFormField::hasError() const { return !error_->isHidden(); }

void ProviderFormField::setError(const std::optional<QString>& message) {
  core::widgets::setPlainText(error_, message.value_or(QString()));
  error_->setVisible(message.has_value());
  field_->lineEdit()->setProperty("invalid", message.has_value());
  field_->lineEdit()->style()->unpolish(field_->lineEdit());
  field_->lineEdit()->style()->polish(field_->lineEdit());
}

QString providerCapabilityEnumName(ProviderCapability capability) {
  switch (capability) {
    case ProviderCapability::textEmbedding: return QStringLiteral("textEmbedding");
    case ProviderCapability::imageEmbedding: return QStringLiteral("imageEmbedding");
    case ProviderCapability::llm: return QStringLiteral("llm");
    case ProviderCapability::vlm: return QStringLiteral("vlm");
    case ProviderCapability::rerank: return QStringLiteral("rerank");
    case ProviderCapability::speechToText: return QStringLiteral("speechToText");
    case ProviderCapability::textToSpeech: return QStringLiteral("textToSpeech");
    case ProviderCapability::translation: return QStringLiteral("translation");
  }
  return {};
}

QPushButton* providerCapabilityChip(QWidget* parent, ProviderCapability capability, const QString& key,
                                    const QString& text, bool withIcon) {
  auto* chip = new QPushButton(core::widgets::escapeMnemonics(text), parent);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setObjectName(core::debug::MCPDebugKeys::providerCapability(key));
  core::theme::setVariant(chip, "variant", "chip");
  if (withIcon) {
    const auto look = providerCapabilityPresentation(capability);
    core::widgets::setThemedIcon(
        chip, look.icon, [tone = look.tone](const QWidget* w) { return providerToneColour(w, tone); },
        core::theme::IconSize::sm);
  }
  return chip;
}

QWidget* buildOllamaContextBudgetHint(QWidget* parent, const std::optional<core::i18n::I18nService>& table) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("provider_context_budget_hint"));
  const auto primary = [](double alpha) {
    return [alpha](const QWidget* w) {
      QColor colour = providerToneColour(w, ProviderTone::primary);
      colour.setAlphaF(alpha);
      return colour;
    };
  };
  core::widgets::styleBox(box, box->objectName(), primary(0.08), primary(0.3), 1, 8);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(new core::widgets::ThemedIcon(box, QStringLiteral("data_usage"), core::theme::IconSize::md, primary(1)), 0,
                 Qt::AlignTop);
  auto* text = new QLabel(box);
  text->setObjectName(QStringLiteral("provider_context_budget_hint_text"));
  text->setWordWrap(true);
  core::theme::setTextRole(text, core::theme::TextRole::bodySmall);
  row->addWidget(text, 1);
  showOllamaContextBudgetHint(box, table);
  return box;
}

void showOllamaContextBudgetHint(QWidget* hint, const std::optional<core::i18n::I18nService>& table) {
  auto* text = hint->findChild<QLabel*>(QStringLiteral("provider_context_budget_hint_text"));
  if (text == nullptr) return;
  const QString shown = core::i18n::tr(table, QStringLiteral("settings.provider.ollama_context_budget_hint"),
                                       QString::fromUtf8("本地 Ollama 模型的上下文窗口由 Ollama 决定；过小的窗口会截断长对话和工具结果。"));
  if (text->text() == shown) return;
  text->setText(shown);
  providerAccessible(hint, QAccessible::StaticText, shown);
}

}  // namespace features::agent
