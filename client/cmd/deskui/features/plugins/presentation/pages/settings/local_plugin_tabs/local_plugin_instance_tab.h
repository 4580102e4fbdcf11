#pragma once

// The Instance tab of the speech recognition, speech synthesis, translation and embedding pages:
// the header with its refresh interval (where the tab has one) and refresh-now button, the tab's
// cards above the hardware monitor of the plugin's worker (or the error view), and the refresh,
// at once and then every chosen interval while the tab exists. A tab names its calls, its cards
// and what it is called; the rest is here.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"

class QLabel;

namespace features::plugin_manager {

class HardwareMonitoringClient;
class PluginCard;

struct LocalPluginInstanceTabSpec final {
  QString objectName;
  std::vector<int> intervals;  // the drop-down's choices, in seconds; none: refreshed on demand only
  const char* log = "";        // the name the tab logs under
  // The plugin's monitor, watched; none leaves the monitor card empty.
  const core::state::Provider<std::shared_ptr<HardwareMonitoringClient>>* hardware = nullptr;
  PluginInstanceHeaderLook header{};
  const char* failurePrefix = "Refresh error: ";  // what a logged failure begins with
};

// Puts one refresh's answers on the tab; called only while that refresh is the latest.
using LocalPluginAnswers = std::function<void()>;

class LocalPluginInstanceTab : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  QCoro::Task<void> refresh();
  // Restarts the timer at the new interval; the next refresh comes one interval later.
  void chooseInterval(int seconds);
  [[nodiscard]] int intervalSeconds() const { return interval_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] bool autoRefreshing() const { return timer_.isActive(); }
  // A refresh is under way; the latest one's end ends it.
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] PluginInstanceBody* body() const { return body_; }

 protected:
  LocalPluginInstanceTab(LocalPluginInstanceTabSpec spec, QWidget* parent);

  // Without a client a refresh asks nothing and says disconnectedText().
  [[nodiscard]] virtual bool connected(core::state::ProviderContainer& container) const = 0;
  [[nodiscard]] virtual QString disconnectedText() const { return QStringLiteral("Plugin disconnected"); }
  // Makes the calls one after the other and answers how to keep what came, without touching the
  // tab: an overtaken refresh still makes its calls, yet its answers are dropped. It stops when
  // alive goes; a failed call throws.
  virtual QCoro::Task<LocalPluginAnswers> load(core::state::ProviderContainer& container,
                                               core::async::LifetimeToken alive) = 0;
  // Answers of an earlier refresh stay on screen through a failure.
  [[nodiscard]] virtual bool holdsAnswers() const = 0;
  virtual void renderCards() = 0;
  [[nodiscard]] virtual QString errorTitle() const { return {}; }
  [[nodiscard]] virtual QString refreshTip() const;
  // Whatever the header shows beside its title, rendered also while the error view shows.
  virtual void renderStatus() {}

  void attachedToScope() override;
  void updateView() override;
  void render();
  [[nodiscard]] PluginInstanceHeader* header() const { return header_; }
  [[nodiscard]] const std::optional<core::i18n::I18nService>& table() const { return table_; }

 private:
  void startAutoRefresh();

  LocalPluginInstanceTabSpec spec_;
  int interval_ = 5;
  bool loading_ = false;
  core::async::Generation loads_;
  std::optional<QString> error_;
  std::optional<core::i18n::I18nService> table_;
  PluginInstanceHeader* header_ = nullptr;
  PluginInstanceBody* body_ = nullptr;
  PluginAutoRefresh timer_;
  core::async::Lifetime lifetime_;
};

// One model of a tab that lists the plugin's models.
struct PluginModelLine final {
  QString id;
  QString name;
  QString details;
};

// The cards of the speech synthesis and translation tabs: an overview with the number of models
// and one more count, and a row per model (or the empty text). Rows are kept by model id.
class PluginModelCards final {
 public:
  // The cards are named "<prefix>_instance_overview" and "<prefix>_instance_models".
  PluginModelCards(const QString& prefix, const QString& rowGlyph, PluginInstanceBody* body);
  void show(const std::optional<core::i18n::I18nService>& t, const QString& otherLabel, const QString& otherValue,
            const QList<PluginModelLine>& models);

 private:
  QString rowGlyph_;
  PluginCard* overview_ = nullptr;
  PluginValueRow* modelCount_ = nullptr;
  PluginValueRow* otherCount_ = nullptr;
  PluginCard* modelsCard_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginListRow>> modelRows_;
  QLabel* noModels_ = nullptr;
};

}  // namespace features::plugin_manager
