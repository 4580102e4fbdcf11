#pragma once

// The Instance tab of the translation page: an overview of the plugin's models and languages,
// refreshed at once and then every chosen interval (2, 5 or 10 seconds) while the tab exists, and
// the hardware monitor of the plugin's worker.

#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/data/embedding_plugins/translation_client.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"

class QLabel;

namespace features::plugin_manager {

class PluginCard;

class TranslationInstanceTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TranslationInstanceTab(QWidget* parent = nullptr);

  QCoro::Task<void> refresh();
  void chooseInterval(int seconds);
  [[nodiscard]] int intervalSeconds() const { return interval_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const QList<translation_pb::TranslationModelInfo>& models() const { return models_; }
  [[nodiscard]] bool autoRefreshing() const { return timer_.isActive(); }
  [[nodiscard]] PluginInstanceBody* body() const { return body_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void startAutoRefresh();
  void render();

  int interval_ = 5;
  QList<translation_pb::TranslationModelInfo> models_;
  QList<translation_pb::TranslationLanguageInfo> languages_;
  std::optional<QString> error_;
  std::optional<core::i18n::I18nService> table_;
  PluginInstanceHeader* header_ = nullptr;
  PluginInstanceBody* body_ = nullptr;
  PluginCard* overview_ = nullptr;
  PluginValueRow* modelCount_ = nullptr;
  PluginValueRow* languageCount_ = nullptr;
  PluginCard* modelsCard_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> modelRows_;
  QLabel* noModels_ = nullptr;
  PluginAutoRefresh timer_;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager
