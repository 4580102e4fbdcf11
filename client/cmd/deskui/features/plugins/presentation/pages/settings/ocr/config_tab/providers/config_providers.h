#pragma once

// The OCR worker's engine and queue configurations as the Config tab holds them: the loaded
// configuration, a loading flag and the last failure's public text, with load, update and reset.
// Each notifier loads once when first read and again whenever the OCR worker's channel comes up,
// so a page opened while the worker was stopped shows the worker's real configuration once it
// runs. Both live for the whole run.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "core/state/state.h"
#include "features/plugins/domain/image_ocr/ocr_config_models.h"

namespace features::plugin_manager {

template <class Data>
struct OcrConfigState final {
  bool isLoading = false;
  std::optional<Data> config;
  std::optional<QString> error;

  // An absent config keeps the held one; an absent error clears it.
  [[nodiscard]] OcrConfigState copyWith(bool loading, std::optional<Data> nextConfig = std::nullopt,
                                        std::optional<QString> nextError = std::nullopt) const {
    OcrConfigState next;
    next.isLoading = loading;
    next.config = nextConfig ? std::move(nextConfig) : config;
    next.error = std::move(nextError);
    return next;
  }
};

using EngineConfigState = OcrConfigState<OcrEngineConfig>;
using QueueConfigState = OcrConfigState<OcrQueueConfig>;

// The error line of a notifier without a client.
inline constexpr char kImageServiceDisconnected[] = "Image service disconnected";

class EngineConfigNotifier final : public core::state::Notifier<EngineConfigState> {
 public:
  EngineConfigState build() override;
  QCoro::Task<> loadConfig();
  QCoro::Task<bool> updateConfig(OcrEngineConfig data);
  QCoro::Task<bool> resetConfig();
};

class QueueConfigNotifier final : public core::state::Notifier<QueueConfigState> {
 public:
  QueueConfigState build() override;
  QCoro::Task<> loadConfig();
  QCoro::Task<bool> updateConfig(OcrQueueConfig data);
  QCoro::Task<bool> resetConfig();
};

extern const core::state::NotifierProvider<EngineConfigNotifier> engineConfigProvider;
extern const core::state::NotifierProvider<QueueConfigNotifier> queueConfigProvider;

}  // namespace features::plugin_manager
