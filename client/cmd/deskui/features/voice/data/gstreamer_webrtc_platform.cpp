/*
 * Lists audio devices, picks a microphone or speaker and hands out peer connections, on top of
 * GStreamer. Blocking GStreamer work is pushed to a worker and awaited, and the coroutines carry
 * on once it has finished. Device listing, capture and output selection all go through
 * enumerateDevices, which in sound server mode first brings up one shared device monitor. Code
 * that may outlive the platform holds a weak reference to alive_ and checks it before touching
 * members. Device changes reach the registered handler through announceDeviceChange, whether they
 * come from the monitor or from edits to the virtual list.
 */
#include "features/voice/data/gstreamer_webrtc_platform.h"

#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "features/voice/data/gstreamer_peer_connection.h"
#include "features/voice/data/gstreamer_webrtc_internal.h"

#include <gst/gst.h>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace features::voice {

namespace gstreamer {

// Concurrent first callers block here until the one running gst_init returns, so on return
// GStreamer is ready for each of them. The inner check leaves alone a GStreamer that other code in
// the process has already initialised.
void ensureInitialized() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gst_is_initialized()) {
      gst_init(nullptr, nullptr);
    }
  });
}

namespace {
// Set only after a worker run has completed. Callers that arrive before that each take the worker
// route and meet in call_once; later ones skip the thread hop.
std::atomic<bool>& gstreamerReady() {
  static std::atomic<bool> ready{false};
  return ready;
}
}  // namespace

QCoro::Task<void> initializeOffThread() {
  if (gstreamerReady().load()) {
    co_return;
  }
  // The first gst_init loads the plugin registry: seconds on a cold start, never on the Qt thread.
  co_await core::async::runOnWorker([] {
    // The plugin lookup runs here as well, so its cached answer is ready before code on the Qt
    // thread asks for it.
    ensureInitialized();
    (void)GStreamerWebRtcPlatform::hasAudioProcessing();
  });
  gstreamerReady() = true;
}

namespace {

class Track final : public MediaStreamTrack {
 public:
  Track(QString id, QVariantMap settings) : id_(std::move(id)), settings_(std::move(settings)) {}
  [[nodiscard]] QString id() const override { return id_; }
  [[nodiscard]] QString kind() const override { return QStringLiteral("audio"); }
  [[nodiscard]] QVariantMap settings() const override { return settings_; }
  // Nothing is captured by the track itself, so there is no device to release.
  QCoro::Task<void> stop() override { co_return; }

 private:
  QString id_;
  QVariantMap settings_;
};

// Wraps exactly one audio track and shares its ownership, so the track can outlive the stream.
class Stream final : public MediaStream {
 public:
  Stream(QString id, std::shared_ptr<MediaStreamTrack> track) : id_(std::move(id)), track_(std::move(track)) {}
  [[nodiscard]] QString id() const override { return id_; }
  [[nodiscard]] QList<std::shared_ptr<MediaStreamTrack>> audioTracks() const override { return {track_}; }
  QCoro::Task<void> dispose() override { co_return; }

 private:
  QString id_;
  std::shared_ptr<MediaStreamTrack> track_;
};

// Fresh for each call: opening the same microphone twice gives tracks and streams with different
// ids.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

std::shared_ptr<MediaStreamTrack> makeTrack(QString id, QVariantMap settings) {
  return std::make_shared<Track>(std::move(id), std::move(settings));
}

}  // namespace gstreamer

// The sound server's devices; announces changes after the initial listing.
struct GStreamerWebRtcPlatform::Monitor {
  GstDeviceMonitor* monitor = nullptr;
  // False while the monitor starts, so that devices found in the initial listing are not announced
  // as changes. It is atomic because the bus handler may read it on another thread.
  std::atomic<bool> started{false};
  std::weak_ptr<bool> alive;
  GStreamerWebRtcPlatform* platform = nullptr;

  ~Monitor() {
    if (monitor != nullptr) {
      // Stopping comes before the handler is removed. Clearing the handler also runs its destroy
      // notify, which frees the heap-allocated weak pointer made in ensureMonitor.
      gst_device_monitor_stop(monitor);
      GstBus* bus = gst_device_monitor_get_bus(monitor);
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
      gst_object_unref(monitor);
    }
  }
};

// GStreamer is initialised by the first call that needs it, off the Qt thread.
GStreamerWebRtcPlatform::GStreamerWebRtcPlatform(DeviceMode mode) : mode_(mode) {
  // Filled in both modes, but enumerateDevices reads this list only in virtual mode.
  virtualDevices_ = {
      {QStringLiteral("virtual-microphone"), QStringLiteral("Virtual microphone"), QStringLiteral("audioinput")},
      {QStringLiteral("virtual-speaker"), QStringLiteral("Virtual speaker"), QStringLiteral("audiooutput")},
  };
}

GStreamerWebRtcPlatform::~GStreamerWebRtcPlatform() {
  *alive_ = false;
  // Expires the weak references before the monitor goes, so an announcement already posted to the
  // event loop finds the platform gone and does nothing.
  alive_.reset();
  monitor_.reset();
}

// The explicit setting wins, then PULSE_SERVER, then the presence of a socket path. With the first
// two unset and XDG_RUNTIME_DIR=/run/user/1000, the sound server is chosen if
// /run/user/1000/pulse/native exists. A value other than "virtual" or "sound" is ignored and
// detection goes on.
GStreamerWebRtcPlatform::DeviceMode GStreamerWebRtcPlatform::modeFromEnvironment() {
  const QByteArray chosen = qgetenv("CORVANE_AUDIO_DEVICES");
  if (chosen == "virtual") {
    return DeviceMode::virtualDevices;
  }
  if (chosen == "sound") {
    return DeviceMode::soundServer;
  }
  if (!qgetenv("PULSE_SERVER").isEmpty()) {
    return DeviceMode::soundServer;
  }
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/pulse/native"))) {
    return DeviceMode::soundServer;
  }
  return DeviceMode::virtualDevices;
}

bool GStreamerWebRtcPlatform::hasAudioProcessing() {
  gstreamer::ensureInitialized();
  // Looked up once per process, and true only when both elements exist. Each factory found carries
  // a reference that has to be dropped, even when the other one is absent.
  static const bool available = [] {
    GstElementFactory* dsp = gst_element_factory_find("webrtcdsp");
    GstElementFactory* probe = gst_element_factory_find("webrtcechoprobe");
    const bool both = dsp != nullptr && probe != nullptr;
    if (dsp != nullptr) {
      gst_object_unref(dsp);
    }
    if (probe != nullptr) {
      gst_object_unref(probe);
    }
    return both;
  }();
  return available;
}

// Starts the monitor once, however many callers ask. The first caller does the work; the others
// wait on its completer. In virtual mode it returns at once.
QCoro::Task<void> GStreamerWebRtcPlatform::ensureMonitor() {
  if (mode_ != DeviceMode::soundServer) {
    co_return;
  }
  if (monitorStarted_) {
    co_await monitorStarted_->wait();
    co_return;
  }
  auto started = std::make_shared<core::async::Completer<>>();
  // Stored before the first await, because a second caller can enter during it and must find the
  // completer instead of building another monitor.
  monitorStarted_ = started;
  std::weak_ptr<bool> alive = alive_;
  co_await gstreamer::initializeOffThread();
  // The platform may have been destroyed during the await, so no member is touched until this has
  // been checked.
  if (alive.expired()) {
    co_return;
  }
  monitor_ = std::make_shared<Monitor>();
  monitor_->alive = alive_;
  monitor_->platform = this;
  monitor_->monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor_->monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor_->monitor, "Audio/Sink", nullptr);
  GstBus* bus = gst_device_monitor_get_bus(monitor_->monitor);
  // The handler gets a weak pointer because the monitor owns the bus and the bus owns the
  // handler's data; a strong one would form a cycle and the monitor would never be freed.
  auto* weak = new std::weak_ptr<Monitor>(monitor_);
  // A sync handler runs on whichever thread posts the message, so it only filters and posts. The
  // platform pointer is used later, inside the posted call, once alive has been checked there.
  gst_bus_set_sync_handler(
      bus,
      +[](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        const auto type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED ||
            type == GST_MESSAGE_DEVICE_CHANGED) {
          auto monitor = static_cast<std::weak_ptr<Monitor>*>(data)->lock();
          if (monitor && monitor->started.load()) {
            std::weak_ptr<bool> alive = monitor->alive;
            auto* platform = monitor->platform;
            core::async::post([alive, platform] {
              if (alive.lock()) {
                platform->announceDeviceChange();
              }
            });
          }
        }
        // Nothing reads this bus, so messages are dropped rather than left to pile up in its
        // queue.
        return GST_BUS_DROP;
      },
      weak, +[](gpointer data) { delete static_cast<std::weak_ptr<Monitor>*>(data); });
  gst_object_unref(bus);
  // Starting connects to the sound server and lists its devices: off the Qt thread too.
  std::shared_ptr<Monitor> monitor = monitor_;
  // The lambda holds its own shared pointer, which keeps the monitor alive until the start
  // returns, even if the platform is destroyed meanwhile.
  co_await core::async::runOnWorker([monitor] { gst_device_monitor_start(monitor->monitor); });
  // Only locals are used from here on, as the platform may have gone during the await.
  monitor->started = true;
  started->complete();
}

void GStreamerWebRtcPlatform::announceDeviceChange() {
  if (deviceChange_) {
    // Called through a copy, so a handler that replaces itself with setDeviceChangeHandler does
    // not destroy the function still running.
    auto handler = deviceChange_;
    handler();
  }
}

// A "default" entry comes first for each direction that has at least one device, then the devices
// themselves. The two initial virtual devices therefore give four entries: default input, default
// output, microphone, speaker.
QCoro::Task<QList<MediaDeviceInfo>> GStreamerWebRtcPlatform::enumerateDevices() {
  QList<MediaDeviceInfo> out;
  if (mode_ == DeviceMode::virtualDevices) {
    bool input = false;
    bool output = false;
    for (const auto& d : virtualDevices_) {
      input = input || d.kind == QLatin1String("audioinput");
      output = output || d.kind == QLatin1String("audiooutput");
    }
    if (input) {
      out.push_back({QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("audioinput")});
    }
    if (output) {
      out.push_back({QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("audiooutput")});
    }
    for (const auto& d : virtualDevices_) {
      out.push_back(d);
    }
    co_return out;
  }
  std::weak_ptr<bool> alive = alive_;
  co_await ensureMonitor();
  // The order matters: monitor_ is a member and may be read only once the platform is known to
  // exist.
  if (alive.expired() || !monitor_) {
    co_return out;
  }
  QList<MediaDeviceInfo> listed;
  QString defaultInput;
  QString defaultOutput;
  GList* devices = gst_device_monitor_get_devices(monitor_->monitor);
  for (GList* item = devices; item != nullptr; item = item->next) {
    auto* device = GST_DEVICE(item->data);
    gchar* deviceClass = gst_device_get_device_class(device);
    // The monitor's filters admit only sources and sinks, so whatever is not a source is an
    // output.
    const QString kind = QString::fromUtf8(deviceClass).startsWith(QLatin1String("Audio/Source"))
                             ? QStringLiteral("audioinput")
                             : QStringLiteral("audiooutput");
    g_free(deviceClass);
    gchar* display = gst_device_get_display_name(device);
    const QString label = QString::fromUtf8(display);
    g_free(display);
    QString id;
    // Not every device class has this property, and reading a missing one makes GLib log a
    // warning. Without a name the label serves as the id.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name") != nullptr) {
      gchar* name = nullptr;
      g_object_get(device, "internal-name", &name, nullptr);
      id = QString::fromUtf8(name);
      g_free(name);
    }
    if (id.isEmpty()) {
      id = label;
    }
    bool isDefault = false;
    if (GstStructure* props = gst_device_get_properties(device)) {
      gboolean flag = FALSE;
      if (gst_structure_get_boolean(props, "is-default", &flag)) {
        isDefault = flag;
      }
      gst_structure_free(props);
    }
    // The label is kept, not the id, as it only decorates the default entry: "Headset" becomes
    // "Default - Headset". With no device flagged, the entry reads just "Default".
    if (isDefault) {
      (kind == QLatin1String("audioinput") ? defaultInput : defaultOutput) = label;
    }
    listed.push_back({id, label, kind});
  }
  // The list and the device references in it belong to the caller, so both are released here.
  g_list_free_full(devices, gst_object_unref);
  bool input = false;
  bool output = false;
  for (const auto& d : listed) {
    input = input || d.kind == QLatin1String("audioinput");
    output = output || d.kind == QLatin1String("audiooutput");
  }
  const auto defaultLabel = [](const QString& name) {
    return name.isEmpty() ? QStringLiteral("Default") : QStringLiteral("Default - ") + name;
  };
  if (input) {
    out.push_back({QStringLiteral("default"), defaultLabel(defaultInput), QStringLiteral("audioinput")});
  }
  if (output) {
    out.push_back({QStringLiteral("default"), defaultLabel(defaultOutput), QStringLiteral("audiooutput")});
  }
  out.append(listed);
  co_return out;
}

QCoro::Task<std::shared_ptr<MediaStream>> GStreamerWebRtcPlatform::getUserMedia(QVariantMap constraints) {
  // Expects the nested form audio: { deviceId: { exact: "default" } }. A missing level yields an
  // empty map, and so an empty device id, instead of an error.
  const auto audio = constraints.value(QStringLiteral("audio")).toMap();
  const QString deviceId =
      audio.value(QStringLiteral("deviceId")).toMap().value(QStringLiteral("exact")).toString();
  // Needed in virtual mode too, where listing devices does not touch GStreamer; otherwise
  // hasAudioProcessing below could initialise it on the Qt thread.
  co_await gstreamer::initializeOffThread();
  const auto devices = co_await enumerateDevices();
  bool found = false;
  for (const auto& d : devices) {
    found = found || (d.kind == QLatin1String("audioinput") && d.deviceId == deviceId);
  }
  if (!found) {
    throw WebRtcPlatformError(QStringLiteral("NOT_FOUND"), QStringLiteral("the microphone is not there"));
  }
  QVariantMap settings{{QStringLiteral("deviceId"), deviceId},
                       {QStringLiteral("sampleRate"), 48000},
                       {QStringLiteral("channelCount"), 1}};
  // The processing flags are reported only when the plugins exist. A missing key therefore means
  // unavailable, while false means the caller did not ask for it.
  if (hasAudioProcessing()) {
    for (const char* key : {"echoCancellation", "noiseSuppression", "autoGainControl"}) {
      settings.insert(QString::fromLatin1(key), audio.value(QString::fromLatin1(key)).toBool());
    }
  }
  auto track = gstreamer::makeTrack(gstreamer::uuid(), settings);
  co_return std::make_shared<gstreamer::Stream>(gstreamer::uuid(), track);
}

QCoro::Task<std::shared_ptr<PeerConnection>> GStreamerWebRtcPlatform::createPeerConnection(QVariantMap configuration,
                                                                                           QVariantMap) {
  std::weak_ptr<bool> alive = alive_;
  co_await gstreamer::initializeOffThread();
  if (alive.expired()) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("the audio platform is gone"));
  }
  auto peer = GStreamerPeerConnection::create(*this, configuration);
  // The list holds weak references, so connections belong to their callers. Dead entries are swept
  // out whenever a new connection is made.
  std::erase_if(peers_, [](const auto& weak) { return weak.expired(); });
  // Registered before play is awaited, so an output chosen during start-up reaches this connection
  // too. If play throws, the entry expires with the local pointer.
  peers_.push_back(peer);
  co_await peer->play();
  co_return peer;
}

QCoro::Task<QString> GStreamerWebRtcPlatform::selectAudioOutput(QString deviceId) {
  const auto devices = co_await enumerateDevices();
  bool found = false;
  for (const auto& d : devices) {
    found = found || (d.kind == QLatin1String("audiooutput") && d.deviceId == deviceId);
  }
  if (!found) {
    throw WebRtcPlatformError(QStringLiteral("NOT_FOUND"), QStringLiteral("the speaker is not there"));
  }
  // Stored only once the id has been found, so a failed call leaves the earlier selection and the
  // running connections as they were.
  selectedOutput_ = deviceId;
  for (const auto& weak : peers_) {
    if (auto peer = weak.lock()) {
      peer->switchOutput(deviceId);
    }
  }
  co_return deviceId;
}

void GStreamerWebRtcPlatform::setDeviceChangeHandler(std::function<void()> handler) {
  deviceChange_ = std::move(handler);
  if (deviceChange_) {
    // The platform is passed as a parameter, not captured: the coroutine frame keeps its
    // parameters, whereas the temporary lambda and its captures are gone after this statement. The
    // task is not awaited, so the handler is in place before the monitor has started.
    [](GStreamerWebRtcPlatform* platform) -> QCoro::Task<void> {
      try {
        co_await platform->ensureMonitor();
      } catch (...) {
        // Device changes are then not announced; the device list still answers.
      }
    }(this);
  }
}

void GStreamerWebRtcPlatform::addVirtualDevice(MediaDeviceInfo device) {
  virtualDevices_.push_back(std::move(device));
  announceDeviceChange();
}

void GStreamerWebRtcPlatform::removeVirtualDevice(const QString& deviceId) {
  std::erase_if(virtualDevices_, [&](const auto& d) { return d.deviceId == deviceId; });
  announceDeviceChange();
}

void GStreamerWebRtcPlatform::setPlaybackListener(LevelListener listener) {
  QMutexLocker lock(&listenersMutex_);
  playbackListener_ = std::move(listener);
}

void GStreamerWebRtcPlatform::setCaptureListener(LevelListener listener) {
  QMutexLocker lock(&listenersMutex_);
  captureListener_ = std::move(listener);
}

// Returns a copy taken under the lock, so the listener is called without holding the mutex. A copy
// fetched before a replacement can still be called after it.
GStreamerWebRtcPlatform::LevelListener GStreamerWebRtcPlatform::playbackListener() const {
  QMutexLocker lock(&listenersMutex_);
  return playbackListener_;
}

GStreamerWebRtcPlatform::LevelListener GStreamerWebRtcPlatform::captureListener() const {
  QMutexLocker lock(&listenersMutex_);
  return captureListener_;
}

WebRtcPlatform& gstreamer::processPlatform() {
  // Built on the first call, which fixes the device mode; later changes to the environment have no
  // effect.
  static GStreamerWebRtcPlatform platform(GStreamerWebRtcPlatform::modeFromEnvironment());
  return platform;
}

}  // namespace features::voice
