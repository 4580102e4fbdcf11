#pragma once

// The write side of the plugin manager: install (with a device strategy and the GPU runtime
// agreement), uninstall, start, stop, restart, rollback, device preference, the install plan and
// the GPU acceptance records. Each state-changing operation is one observable state that the
// pages render (overlay, result message, error banner); failures end in the state, never in the
// caller, except the checks made before anything starts ("服务未连接", an unknown plugin).

#include "core/feedback/app_feedback.h"
#include "core/state/state.h"
#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace features::plugin_manager {

struct PluginOperationState final {
  bool isLoading = false;
  std::optional<QString> error;
  // What the error names itself: a public failure text its id and guidance.
  core::feedback::AppFeedbackMessageForm errorForm = core::feedback::AppFeedbackMessageForm::bare;
  std::optional<QString> message;
  std::optional<QString> pluginId;
  std::optional<double> progress;
  std::optional<QString> stageMessage;
  bool canRetry = false;

  // Given fields replace; isLoading, pluginId and canRetry keep their values when not given,
  // error, message, progress and stageMessage become none (the error's form bare).
  struct Change final {
    std::optional<bool> isLoading;
    std::optional<QString> error;
    std::optional<core::feedback::AppFeedbackMessageForm> errorForm;
    std::optional<QString> message;
    std::optional<QString> pluginId;
    std::optional<double> progress;
    std::optional<QString> stageMessage;
    std::optional<bool> canRetry;
  };
  [[nodiscard]] PluginOperationState copyWith(const Change& change) const;
  bool operator==(const PluginOperationState&) const = default;
};

// A protocol break of the install stream; its text never reaches the user.
class PluginInstallTerminalException final : public std::runtime_error {
 public:
  explicit PluginInstallTerminalException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};
// visible-text-ok: protocol break, the user sees the public failure text instead
inline constexpr char kInstallProgressAfterTerminal[] = "安装服务在终态后继续发送进度";
// visible-text-ok: protocol break, the user sees the public failure text instead
inline constexpr char kInstallEndedEarly[] = "安装进度流提前结束，未收到完成确认";

struct PluginInstallTerminalTracker final {
  bool terminalReceived = false;
  bool completed = false;
};

class PluginOperationNotifier final : public core::state::Notifier<PluginOperationState> {
 public:
  PluginOperationState build() override;

  QCoro::Task<bool> installMarketPluginWithConfirmation(MarketPlugin plugin, PluginDevicePreference preference,
                                                        std::optional<PluginGPUInstallConfirmation> confirmation);
  QCoro::Task<bool> installMarketPluginWithPreference(MarketPlugin plugin);
  QCoro::Task<bool> installMarketPlugin(MarketPlugin plugin);
  QCoro::Task<PluginInstallPlan> getInstallPlan(MarketPlugin plugin, PluginDevicePreference preference);
  QCoro::Task<bool> startPlugin(QString pluginId);
  QCoro::Task<bool> stopPlugin(QString pluginId);
  QCoro::Task<bool> restartPlugin(QString pluginId);
  QCoro::Task<bool> rollbackPlugin(QString pluginId, bool restartIfRunning, WorkerType workerType);
  // The plugin's device preference, through the store of its runtime status: set on the status as
  // read, with the run status the page shows (a worker it shows running is restarted so that the
  // preference takes effect), after the choices before it. A refused one shows the stored
  // preference again and says it was not kept.
  QCoro::Task<bool> chooseDevicePreference(QString pluginId, PluginDevicePreference preference, PluginRunStatus shown);
  QCoro::Task<bool> uninstallMarketPlugin(MarketPlugin plugin);
  QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> listGPUAcceptances(QString pluginId = {});
  QCoro::Task<bool> revokeGPUAcceptance(PluginGPUAcceptanceAuditRecord record);
  QCoro::Task<bool> retryLastOperation();
  void clearMessage();
  void clearError();

  [[nodiscard]] bool hasLastOperation() const { return static_cast<bool>(lastOperation_); }

 private:
  enum class Control { start, stop, restart };
  QCoro::Task<bool> control(Control which, QString pluginId);
  QCoro::Task<QString> signedInUserId();
  void requireConnected();
  [[nodiscard]] WorkerType requireWorkerType(const QString& pluginId);
  void publish(const PluginOperationState::Change& change) { setState(state().copyWith(change)); }
  void invalidateLists(bool market);

  std::function<QCoro::Task<bool>()> lastOperation_;
};

extern const core::state::NotifierProvider<PluginOperationNotifier> pluginOperationProvider;

inline constexpr char kUnknownPluginTypeKey[] = "plugin_manager.error.unknown_plugin_type";
inline constexpr char kUnknownPluginType[] = "未找到插件类型，请先刷新已安装插件列表";
inline constexpr char kUserIdentityUnavailableKey[] = "plugin_manager.error.user_identity_unavailable";
inline constexpr char kUserIdentityUnavailable[] = "用户身份不可用";
// What an uninstall that failed without any message shows.
inline constexpr char kUninstallFailedKey[] = "plugin_manager.uninstall_failed";
inline constexpr char kUninstallFailed[] = "插件卸载失败";

}  // namespace features::plugin_manager
