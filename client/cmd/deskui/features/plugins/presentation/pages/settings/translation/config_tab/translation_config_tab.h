/*
 * Holds the loaded languages, the search text and the loading flag as plain state that render
 * turns into one visible page; loadConfig and setSearch change that state, and updateView supplies
 * the translated texts.
 */
#pragma once

// The Config tab of the translation page: the languages the plugin supports, searchable by name
// or code. It loads when created and on its refresh button.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/domain/embedding_plugins/translation_models.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginListRow;

class TranslationConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TranslationConfigTab(QWidget* parent = nullptr);

  QCoro::Task<void> loadConfig();
  void setSearch(const QString& text);
  [[nodiscard]] const QList<TranslationLanguage>& languages() const { return languages_; }
  // The number of languages the last render let through the search; it does not change while a
  // load is running.
  [[nodiscard]] int shownCount() const { return shown_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void render();

  QList<TranslationLanguage> languages_;
  bool loading_ = false;
  QString search_;
  int shown_ = 0;
  std::optional<core::i18n::I18nService> table_;
  QLabel* title_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* listHolder_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> rows_;
  QLabel* empty_ = nullptr;
  // Declared last, so it is destroyed before the other members and a pending load can see that the
  // tab is going.
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager
