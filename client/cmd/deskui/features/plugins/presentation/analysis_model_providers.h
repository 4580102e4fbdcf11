#pragma once

// The text analysis plugin's two model lists, the per-model installed overrides and download
// progress, and the one state holder through which the model tab changes those models.

#include "core/async/clock.h"
#include "core/state/state.h"
#include "features/plugins/domain/analysis_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::plugin_manager {

inline constexpr char kAnalysisChannelUnavailable[] = "Analysis channel is not available";

// All types when the key is none. Kept until invalidated.
extern const core::state::Family<core::state::FutureProvider<QList<AnalysisModel>>, std::optional<AnalysisModelType>>
    analysisModelsProvider;
// An empty list is a failure ("No FastText models found").
extern const core::state::FutureProvider<QList<FastTextModel>> fastTextModelsProvider;

extern const core::state::Family<core::state::StateProvider<std::optional<bool>>, QString>
    analysisModelInstalledOverrideProvider;
extern const core::state::Family<core::state::StateProvider<std::optional<bool>>, QString>
    fastTextModelInstalledOverrideProvider;
extern const core::state::Family<core::state::StateProvider<std::optional<ModelDownloadProgress>>, QString>
    analysisModelDownloadProgressProvider;
extern const core::state::Family<core::state::StateProvider<std::optional<ModelDownloadProgress>>, QString>
    fastTextModelDownloadProgressProvider;

struct AnalysisModelOperationState final {
  bool isLoading = false;
  std::optional<QString> message;
  std::optional<QString> error;
  bool operator==(const AnalysisModelOperationState&) const = default;
};

// A custom package address: trimmed, an https address with a host; none otherwise.
[[nodiscard]] std::optional<QString> acceptedCustomPackageUrl(const QString& text);

class AnalysisModelOperationNotifier final : public core::state::Notifier<AnalysisModelOperationState> {
 public:
  static constexpr core::async::Duration kClearDelay{2000};

  AnalysisModelOperationState build() override;

  // Never throw: failures end in the state and, for downloads, in the progress entry.
  QCoro::Task<> downloadModel(QString modelId, std::optional<QString> customUrl = std::nullopt);
  QCoro::Task<> downloadFastTextModel(QString modelId);
  QCoro::Task<> importModel(QString filePath, QString language, QString modelId, AnalysisModelType type,
                            bool setActive);
  QCoro::Task<> deleteModel(QString modelId);
  QCoro::Task<> deleteFastTextModel(QString modelId);
  QCoro::Task<> setActiveModel(QString modelId, QString language);
  QCoro::Task<> setActiveFastTextModel(QString modelId);

 private:
  struct Family;
  QCoro::Task<> download(const Family& family, QString modelId, std::optional<QString> customUrl);
  QCoro::Task<> change(std::function<QCoro::Task<QString>(AnalysisModelGateway&)> call, QString fallbackMessage,
                       std::function<void()> onSuccess, std::optional<QString> fixedError);
  [[nodiscard]] std::shared_ptr<AnalysisModelGateway> requireClient();
  // Every delete failure reads the same, whatever the cause.
  [[nodiscard]] QString deleteFailedText();

  core::async::Timer clearTimer_;
};

extern const core::state::NotifierProvider<AnalysisModelOperationNotifier> analysisModelOperationProvider;

}  // namespace features::plugin_manager
