#pragma once

// Pieces the add-provider page and the edit provider dialog share: a labelled text field with an
// error line under it, capability chips and the hint box for Ollama providers.

#include "core/i18n/i18n_service.h"
#include "features/agent/domain/capabilities/provider_models.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core::widgets {
class AppTextField;
}

namespace features::agent {

class ProviderFormField final : public QWidget {
  Q_OBJECT
 public:
  // `key` goes through the provider field automation key.
  ProviderFormField(const QString& key, const QString& label, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setLabel(const QString& label);
  void setHint(const QString& hint);
  // Hidden text, no suggestions or learning of the input method.
  void setSecret();
  void setNoSuggestions();
  void setError(const std::optional<QString>& message);
  [[nodiscard]] bool hasError() const;
  [[nodiscard]] QLineEdit* lineEdit() const;

 private:
  core::widgets::AppTextField* field_ = nullptr;
  QLabel* error_ = nullptr;
};

// A checkable chip of a capability; `key` is the id given to the capability automation key.
QPushButton* providerCapabilityChip(QWidget* parent, ProviderCapability capability, const QString& key,
                                    const QString& text, bool withIcon);

// The hint box for Ollama providers: the context budget a local model gets.
QWidget* buildOllamaContextBudgetHint(QWidget* parent, const std::optional<core::i18n::I18nService>& table);
// Its text in another table (a language change).
void showOllamaContextBudgetHint(QWidget* hint, const std::optional<core::i18n::I18nService>& table);
inline constexpr int kOllamaBackendType = 10;

// The enum name of a capability ("textEmbedding").
[[nodiscard]] QString providerCapabilityEnumName(ProviderCapability capability);

}  // namespace features::agent
