#include "features/voice/data/voice_platform_loader.h"

#include "core/async/completer.h"
#include "core/async/worker.h"
#include "core/modules/module_loader.h"
#include "features/voice/data/voice_module_abi.h"
#include "features/voice/domain/webrtc_platform.h"

#include <QLoggingCategory>
#include <QStringList>

#include <atomic>
#include <memory>

namespace features::voice {

namespace {

Q_LOGGING_CATEGORY(voiceModuleLoaderLog, "corvane.voice.module")

std::atomic<const VoiceModuleTable*>& loadedVoiceModule() {
  static std::atomic<const VoiceModuleTable*> module{nullptr};
  return module;
}

// Blocks: loading runs the initialisers of the module and of the hundred-odd libraries it needs.
// A module that does not answer this build's table stays loaded (its initialisers ran) but unused.
const VoiceModuleTable* loadVoiceModuleNow(const QStringList& candidates) {
  static constexpr core::modules::ModuleIdentity kVoiceModule{.fileName = kVoiceModuleFileName,
                                                              .entryName = kVoiceModuleEntryName,
                                                              .title = "voice module",
                                                              .abiVersion = kVoiceModuleAbiVersion};
  try {
    const auto* table = static_cast<const VoiceModuleTable*>(core::modules::loadModuleNow(kVoiceModule, candidates));
    if (table->platform == nullptr || table->waitForPipelineTeardowns == nullptr) {
      throw core::modules::ModuleUnavailableError(QStringLiteral("the voice module of this build is incomplete"));
    }
    return table;
  } catch (const core::modules::ModuleUnavailableError& e) {
    throw WebRtcPlatformError(QStringLiteral("UNAVAILABLE"), e.message());
  }
}

// Every call waits for the one load and goes on to the module's platform; the device-change
// handler is kept here and handed over once the module is in.
class LoadingVoicePlatform final : public WebRtcPlatform {
 public:
  QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override {
    WebRtcPlatform* platform = co_await loaded();
    co_return co_await platform->enumerateDevices();
  }
  QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(QVariantMap constraints) override {
    WebRtcPlatform* platform = co_await loaded();
    co_return co_await platform->getUserMedia(std::move(constraints));
  }
  QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                    QVariantMap constraints) override {
    WebRtcPlatform* platform = co_await loaded();
    co_return co_await platform->createPeerConnection(std::move(configuration), std::move(constraints));
  }
  QCoro::Task<QString> selectAudioOutput(QString deviceId) override {
    WebRtcPlatform* platform = co_await loaded();
    co_return co_await platform->selectAudioOutput(std::move(deviceId));
  }
  [[nodiscard]] bool hasDeviceChangeHandler() const override { return static_cast<bool>(deviceChange_); }
  void setDeviceChangeHandler(std::function<void()> handler) override {
    deviceChange_ = std::move(handler);
    if (platform_ != nullptr) {
      platform_->setDeviceChangeHandler(deviceChange_);
    } else if (deviceChange_) {
      handOverDeviceChangeHandler();
    }
  }

 private:
  QCoro::Task<WebRtcPlatform*> loaded() {
    if (platform_ != nullptr) {
      co_return platform_;
    }
    if (!load_) {
      load_ = std::make_shared<core::async::Completer<WebRtcPlatform*>>();
      start(load_, core::modules::moduleCandidates(kVoiceModuleFileName), this);
    }
    const auto load = load_;
    co_return co_await load->wait();
  }

  // The platform lives for the whole process, so the load may write to it when it ends.
  static QCoro::Task<> start(std::shared_ptr<core::async::Completer<WebRtcPlatform*>> done, QStringList candidates,
                             LoadingVoicePlatform* self) {
    try {
      const VoiceModuleTable* table =
          co_await core::async::runOnWorker([candidates] { return loadVoiceModuleNow(candidates); });
      loadedVoiceModule().store(table);
      self->platform_ = table->platform();
      qCInfo(voiceModuleLoaderLog) << "voice module loaded";
      done->complete(self->platform_);
    } catch (const WebRtcPlatformError& e) {
      qCWarning(voiceModuleLoaderLog).noquote() << e.what();
      done->completeError(std::current_exception());
    } catch (...) {
      done->completeError(std::current_exception());
    }
  }

  void handOverDeviceChangeHandler() {
    [](LoadingVoicePlatform* self) -> QCoro::Task<> {
      try {
        WebRtcPlatform* platform = co_await self->loaded();
        // The handler of the moment: it may have changed or gone while the module loaded.
        if (self->deviceChange_ && !platform->hasDeviceChangeHandler()) {
          platform->setDeviceChangeHandler(self->deviceChange_);
        }
      } catch (...) {
        // Without the module there are no device changes to announce.
      }
    }(this);
  }

  std::function<void()> deviceChange_;
  WebRtcPlatform* platform_ = nullptr;
  std::shared_ptr<core::async::Completer<WebRtcPlatform*>> load_;
};

}  // namespace

WebRtcPlatform& defaultWebRtcPlatform() {
  static LoadingVoicePlatform platform;
  return platform;
}

bool waitForPipelineTeardowns(std::chrono::milliseconds limit) {
  const VoiceModuleTable* module = loadedVoiceModule().load();
  return module == nullptr || module->waitForPipelineTeardowns(limit);
}

bool voiceModuleLoaded() { return loadedVoiceModule().load() != nullptr; }

}  // namespace features::voice
