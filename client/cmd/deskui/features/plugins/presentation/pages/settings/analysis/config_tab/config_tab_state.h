#pragma once

// The edit cycle of the analysis configuration: the configuration as the plugin last returned it,
// a working copy that the cards edit, and load, save, discard and reset. Lives with its tab:
// leaving the tab drops unsaved edits, coming back loads again.
//
// A save never drops edits silently: edits made while it is in flight stay in the working copy
// and keep the unsaved flag on (the cards are read-only meanwhile, so this guards only a change
// that slips in through code).

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/plugins/data/analysis/analysis_config_client.h"
#include "features/plugins/domain/analysis/analysis_runtime_config.h"

namespace features::plugin_manager::analysis {

// The text of the state error raised when the configuration service cannot be reached.
// visible-text-ok: the state error's own text, matched and never shown
inline constexpr char kAnalysisConfigUnavailable[] = "配置服务不可用";

class ConfigTabState final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kLoadDeadline{10};
  static constexpr std::chrono::seconds kSaveDeadline{60};
  static constexpr std::chrono::seconds kResetDeadline{10};

  enum class Outcome { saved, saveFailed, saveTimedOut, reset, resetFailed };

  using ClientSource = std::function<std::shared_ptr<const AnalysisConfigServiceClient>()>;
  // The failure text of an outcome is the public message; empty for the successes.
  using Feedback = std::function<void(Outcome, const QString& failureText)>;
  // What the user reads for a failure.
  using FailureText = std::function<QString(std::exception_ptr)>;

  ConfigTabState(ClientSource client, Feedback feedback, FailureText failureText, QObject* parent = nullptr);

  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return error_; }
  [[nodiscard]] bool hasUnsavedChanges() const { return unsaved_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] qint64 lastUpdateTime() const { return lastUpdate_; }
  [[nodiscard]] const std::optional<AnalysisRuntimeConfig>& loaded() const { return loaded_; }
  [[nodiscard]] const std::optional<AnalysisRuntimeConfig>& working() const { return working_; }
  // Bumped whenever the working copy is replaced as a whole (load, save, discard, reset): the
  // fields then show the new values.
  [[nodiscard]] int workingGeneration() const { return workingGeneration_; }

  QCoro::Task<> load();
  QCoro::Task<> save();
  void discard();
  QCoro::Task<> reset(bool resetModels, bool resetRuntimeCache);
  // One field of the working copy; marks the tab changed, equal values included.
  void updateConfig(const std::function<void(AnalysisRuntimeConfig&)>& mutation);

 signals:
  void changed();

 private:
  [[nodiscard]] std::shared_ptr<const AnalysisConfigServiceClient> requireClient() const;
  void replaceWorking(const std::optional<AnalysisRuntimeConfig>& config);

  ClientSource client_;
  Feedback feedback_;
  FailureText failureText_;
  std::optional<AnalysisRuntimeConfig> loaded_;
  std::optional<AnalysisRuntimeConfig> working_;
  bool loading_ = true;
  std::optional<QString> error_;
  bool unsaved_ = false;
  bool saving_ = false;
  qint64 lastUpdate_ = 0;
  int workingGeneration_ = 0;
  int edits_ = 0;
};

}  // namespace features::plugin_manager::analysis
