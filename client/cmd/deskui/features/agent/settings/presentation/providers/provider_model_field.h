#pragma once

// The model id field of both provider forms: a text field with a searchable list of suggested
// models under it, driven by the keyboard. The user may pick a suggestion or keep any text that
// passes the model id rule. The list state (open, highlight, query) is view state only.

#include "core/i18n/i18n_service.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

struct ProviderModelOption final {
  QString id;
  QString label;  // shown instead of the id when not empty
  bool operator==(const ProviderModelOption&) const = default;
};

// The options whose id or label contains the query, ignoring case; the first option of an id wins.
[[nodiscard]] QList<ProviderModelOption> providerModelMatches(const QList<ProviderModelOption>& options,
                                                              const QString& query);
// The highlight after an arrow key: down moves on and wraps to the first, up back and wraps to the
// last; without a highlight down starts at the first and up at the last. None without matches.
[[nodiscard]] std::optional<QString> providerModelNextHighlight(const QList<ProviderModelOption>& matches,
                                                                const std::optional<QString>& highlighted, bool down);
// "provider_model_<name>_<id>", both parts percent-encoded after RFC 3986.
[[nodiscard]] QString providerModelRowKey(const QString& name, const QString& id);

class ProviderModelField final : public QWidget {
  Q_OBJECT
 public:
  struct Config {
    QString fieldIdentity;
    std::optional<QString> automationName;
    QString fieldKey;
    QList<ProviderModelOption> options;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSelected;
  };

  ProviderModelField(Config config, const std::optional<core::i18n::I18nService>& table, QWidget* parent = nullptr);
  ~ProviderModelField() override;

  // New options or identity; a new identity also resets the list state.
  void reconfigure(Config config);
  [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setError(const QString& message);
  // The texts of another table (a language change).
  void applyTexts(const std::optional<core::i18n::I18nService>& table);

  [[nodiscard]] bool isListOpen() const { return open_; }
  [[nodiscard]] const std::optional<QString>& highlighted() const { return highlighted_; }
  [[nodiscard]] QList<ProviderModelOption> matches() const { return providerModelMatches(config_.options, query_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] QString name() const { return config_.automationName.value_or(config_.fieldIdentity); }
  void select(const QString& text);
  void setOpen(bool open);
  // Shows the list state on the rows kept per model id.
  void showList();
  bool handleKey(QKeyEvent* event);

  Config config_;
  std::optional<core::i18n::I18nService> table_;
  bool open_ = false;
  bool composing_ = false;
  std::optional<QString> highlighted_;
  QString query_;

  QLabel* caption_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QToolButton* toggle_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* candidate_ = nullptr;
  QScrollArea* list_ = nullptr;
  QLabel* none_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> rows_;
  QPushButton* manual_ = nullptr;
};

}  // namespace features::agent
