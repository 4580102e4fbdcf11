#include "features/media/data/voice_platform_loader.h"

#include "core/async/completer.h"
#include "core/async/worker.h"
#include "features/media/data/voice_module_abi.h"
#include "features/media/domain/webrtc_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace features::media {

namespace {

Q_LOGGING_CATEGORY(voiceModuleLoaderLog, "corvane.voice.module")

std::atomic<const VoiceModuleTable*>& loadedVoiceModule() {
  static std::atomic<const VoiceModuleTable*> module{nullptr};
  return module;
}

// Where the module may be: beside the program, then (for the programs of a build tree, such as
// tests) the build's program folder.
QStringList voiceModuleCandidates() {
  QStringList candidates;
  if (QCoreApplication::instance() != nullptr) {
    candidates.append(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kVoiceModuleFileName)));
  }
#ifdef CORVANE_VOICE_MODULE_DIR
  const QString built = QDir(QStringLiteral(CORVANE_VOICE_MODULE_DIR)).filePath(QLatin1String(kVoiceModuleFileName));
  if (!candidates.contains(built)) {
    candidates.append(built);
  }
#endif
  return candidates;
}

// Blocks: loading runs the initialisers of the module and of the hundred-odd libraries it needs.
// A module that does not answer this build's table stays loaded (its initialisers ran) but unused.
const VoiceModuleTable* loadVoiceModuleNow(const QStringList& candidates) {
  QStringList failures;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) {
      continue;
    }
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      failures.append(reason != nullptr ? QString::fromLocal8Bit(reason) : path);
      continue;
    }
    const auto entry = reinterpret_cast<VoiceModuleEntry>(dlsym(handle, kVoiceModuleEntryName));
    const VoiceModuleTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->abiVersion != kVoiceModuleAbiVersion || table->platform == nullptr ||
        table->waitForPipelineTeardowns == nullptr) {
      failures.append(path + QStringLiteral(": not the voice module of this build"));
      continue;
    }
    return table;
  }
  throw WebRtcPlatformError(QStringLiteral("UNAVAILABLE"),
                            failures.isEmpty() ? QStringLiteral("the voice module was not found")
                                               : QStringLiteral("the voice module could not be loaded: ") +
                                                     failures.join(QStringLiteral("; ")));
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
      start(load_, voiceModuleCandidates(), this);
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

}  // namespace features::media
