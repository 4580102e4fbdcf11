/*
 * Runs one WebRTC audio connection on a GStreamer pipeline: webrtcbin for the transport, a
 * playback chain to the speaker and a capture branch from the microphone. The steps build on each
 * other: create(), addTrack(), setRemoteDescription(), createAnswer(), setLocalDescription(), with
 * play() starting the pipeline. GStreamer calls back on its own threads; what concerns the
 * handlers is posted to the Qt thread with a weak reference, and the on... methods drop it once
 * closed_ is set. Teardown empties the native handles at once and stops the pipeline on a separate
 * thread.
 */
#include "features/voice/data/gstreamer_peer_connection.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "features/voice/data/gstreamer_webrtc_internal.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
// GIO names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <nice/nice.h>
#pragma pop_macro("signals")

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace features::voice {

namespace {

// Shared by all connections of the process: webrtcdsp finds its echo probe by name, so two live
// connections must not use the same one.
std::atomic<int> probeCounter{0};

// A handle the signal and probe callbacks hold; it outlives the pipeline's threads.
using WeakPeer = std::weak_ptr<GStreamerPeerConnection>;

// GLib takes a plain pointer as user data, so the weak reference lives on the heap. The matching
// delete function runs when the handler or probe is removed: deleteWeak for signal closures,
// deleteWeakNotify for probes and the bus handler.
WeakPeer* newWeak(const std::shared_ptr<GStreamerPeerConnection>& peer) { return new WeakPeer(peer); }
void deleteWeak(gpointer data, GClosure*) { delete static_cast<WeakPeer*>(data); }
void deleteWeakNotify(gpointer data) { delete static_cast<WeakPeer*>(data); }

// Carries a call from any GStreamer thread to the Qt thread. The peer is looked up when the call
// runs, not when it is posted, so a peer destroyed in between turns the call into nothing.
template <class F>
void postTo(const WeakPeer& weak, F f) {
  core::async::post([weak, f = std::move(f)]() mutable {
    if (auto peer = weak.lock()) {
      f(*peer);
    }
  });
}

// Gives an empty string for a missing description. The text from GStreamer is a fresh allocation
// that has to be released with g_free.
QString sdpText(GstWebRTCSessionDescription* description) {
  if (description == nullptr || description->sdp == nullptr) {
    return {};
  }
  gchar* text = gst_sdp_message_as_text(description->sdp);
  QString out = QString::fromUtf8(text);
  g_free(text);
  return out;
}

// The payload type of Opus in the first audio section of an offer, if it names one.
std::optional<int> opusPayloadType(const QString& sdp) {
  // Compiled once, at the first call. The line "a=rtpmap:111 opus/48000/2" yields 111; spelling
  // such as "OPUS" matches too.
  static const QRegularExpression rtpmap(QStringLiteral("a=rtpmap:(\\d+) opus/48000/2"),
                                         QRegularExpression::CaseInsensitiveOption);
  const auto match = rtpmap.match(sdp);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  return match.captured(1).toInt();
}

// The track id the offer gives its media section (a=msid or an ssrc's msid), if any.
QString remoteTrackId(const QString& sdp, const QString& mid) {
  // The first match in the text is used and its second word is the track id: "msid:s1 t1" gives
  // "t1". With no match, mid "0" gives "remote-audio-0".
  static const QRegularExpression msid(QStringLiteral("msid:(\\S+) (\\S+)"));
  const auto match = msid.match(sdp);
  if (match.hasMatch()) {
    return match.captured(2);
  }
  return QStringLiteral("remote-audio-") + mid;
}

TransceiverDirection directionOf(GstWebRTCRTPTransceiverDirection d) {
  switch (d) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
      return TransceiverDirection::sendrecv;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
      return TransceiverDirection::sendonly;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
      return TransceiverDirection::recvonly;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
      return TransceiverDirection::inactive;
    // Covers the direction NONE, which a transceiver has before negotiation, and any value not
    // listed above.
    default:
      return TransceiverDirection::none;
  }
}

// stun:host:port and turn(s):host:port[?...] in the form webrtcbin takes; credentials escaped.
QString webrtcbinServer(const QString& url, const QString& username, const QString& credential) {
  // Everything before the first colon is the scheme. A text without a colon, or starting with one,
  // has no scheme and gives an empty result, which build() skips.
  const int colon = url.indexOf(QLatin1Char(':'));
  if (colon <= 0) {
    return {};
  }
  const QString scheme = url.left(colon).toLower();
  QString rest = url.mid(colon + 1);
  if (rest.startsWith(QLatin1String("//"))) {
    rest = rest.mid(2);
  }
  if (scheme == QLatin1String("stun")) {
    return QStringLiteral("stun://") + rest;
  }
  if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
    const auto user = QString::fromUtf8(QUrl::toPercentEncoding(username));
    const auto pass = QString::fromUtf8(QUrl::toPercentEncoding(credential));
    return scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass + QLatin1Char('@') + rest;
  }
  return {};
}

// libnice leaves loopback addresses out of its own list; the node agent runs on this machine, so
// they are gathered too, beside every other address of the host.
void gatherWithLoopback(GstElement* webrtc) {
  GObject* ice = nullptr;
  // Reading an object property hands over a reference of its own; both ice and agent are therefore
  // released below.
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (ice == nullptr) {
    return;
  }
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent != nullptr) {
    // TRUE asks for loopback addresses as well. Once an address is added by hand, libnice uses the
    // given list instead of finding addresses itself, so the ordinary ones have to be added here
    // too.
    GList* addresses = nice_interfaces_get_local_ips(TRUE);
    for (GList* item = addresses; item != nullptr; item = item->next) {
      NiceAddress address;
      nice_address_init(&address);
      // An entry that does not parse as an address is passed over and the others are still added.
      if (nice_address_set_from_string(&address, static_cast<const char*>(item->data))) {
        nice_agent_add_local_address(agent, &address);
      }
    }
    g_list_free_full(addresses, g_free);
    g_object_unref(agent);
  }
  g_object_unref(ice);
}

// Returns the loudest sample of a buffer of signed 16-bit audio as a fraction from 0.0 to 1.0. A
// buffer that cannot be mapped counts as silence.
double peakOf(GstBuffer* buffer) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    return 0.0;
  }
  const auto* samples = reinterpret_cast<const gint16*>(map.data);
  const gsize count = map.size / sizeof(gint16);
  int peak = 0;
  for (gsize i = 0; i < count; ++i) {
    // Widened to int before abs(), because -32768 has no positive counterpart in 16 bits. It gives
    // 32768 / 32768.0 = 1.0, and a peak of 16384 gives 0.5.
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  gst_buffer_unmap(buffer, &map);
  return peak / 32768.0;
}

}  // namespace

// The GStreamer handles of one connection, as plain pointers without a destructor: teardown()
// copies the struct and releases the references by hand. A null pipeline means not built or
// already torn down. Except for capture, which belongs to the pipeline, the set pointers hold
// references.
struct GStreamerPeerConnection::Native {
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  GstElement* funnel = nullptr;
  GstElement* sink = nullptr;
  GstElement* capture = nullptr;  // the capture bin, locked until the offer is set
  GstElement* payloader = nullptr;
  GstWebRTCRTPTransceiver* captureTransceiver = nullptr;
  QString probeName;
  // Shared with the meter probe, which may go on counting after this struct has been emptied.
  std::shared_ptr<GStreamerWebRtcPlatform::PlaybackCounters> counters;
};

// Construction takes two steps because build() calls shared_from_this(), which throws until a
// shared_ptr owns the object. If build() throws, the peer is destroyed here and its destructor
// tears down what was already made.
std::shared_ptr<GStreamerPeerConnection> GStreamerPeerConnection::create(GStreamerWebRtcPlatform& platform,
                                                                         const QVariantMap& configuration) {
  std::shared_ptr<GStreamerPeerConnection> peer(new GStreamerPeerConnection(platform));
  peer->build(configuration);
  return peer;
}

GStreamerPeerConnection::GStreamerPeerConnection(GStreamerWebRtcPlatform& platform)
    : platform_(&platform), platformAlive_(platform.alive_), native_(std::make_unique<Native>()) {}

// After close() or dispose() the pipeline is already gone and this does nothing. The last
// reference may also be dropped on a GStreamer thread, where a callback briefly holds the peer;
// teardown() can run there because it does not wait for the stop.
GStreamerPeerConnection::~GStreamerPeerConnection() { teardown(); }

void GStreamerPeerConnection::build(const QVariantMap& configuration) {
  // GStreamer has to be initialized before any of its functions below is used.
  gstreamer::ensureInitialized();
  auto& n = *native_;
  n.counters = platform_->playbackCounters();
  const bool processing = GStreamerWebRtcPlatform::hasAudioProcessing();
  n.probeName = QStringLiteral("corvane-echo-probe-%1").arg(++probeCounter);
  const bool virtualDevices = platform_->mode() == GStreamerWebRtcPlatform::DeviceMode::virtualDevices;
  QString sink;
  if (virtualDevices) {
    // Stands in for the sound server's sink while still consuming buffers at the pace of the clock
    // (sync=true). In both sinks async=false keeps the change to PLAYING from waiting for a first
    // buffer, which arrives only after the remote side sends.
    sink = QStringLiteral("fakesink name=speaker sync=true async=false");
  } else {
    sink = QStringLiteral("pulsesink name=speaker sync=true async=false");
  }
  // One pipeline with two unconnected parts: webrtcbin stands alone until pads appear, and the
  // playback chain starts at a funnel that takes decoded remote audio. The format is fixed to
  // S16LE because the meter reads 16-bit samples. The echo probe, when available, sits close to
  // the speaker so that it hears what is played.
  const QString description =
      QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle latency=60 "
                     "funnel name=playback ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000 ! %1"
                     "audioconvert name=meter ! %2")
          .arg(processing ? QStringLiteral("webrtcechoprobe name=%1 ! ").arg(n.probeName) : QString(), sink);
  GError* error = nullptr;
  n.pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  // The parser can return a partial pipeline together with an error, so both are checked. Such a
  // pipeline stays in n.pipeline and is released by teardown() from the destructor.
  if (n.pipeline == nullptr || error != nullptr) {
    const QString message = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("pipeline");
    if (error != nullptr) {
      g_error_free(error);
    }
    throw WebRtcPlatformError(QStringLiteral("INTERNAL"), message);
  }
  // Each lookup by name returns a new reference, which teardown() gives back.
  n.webrtc = gst_bin_get_by_name(GST_BIN(n.pipeline), "webrtc");
  n.funnel = gst_bin_get_by_name(GST_BIN(n.pipeline), "playback");
  n.sink = gst_bin_get_by_name(GST_BIN(n.pipeline), "speaker");
  // The addresses must be in place before gathering begins, which the local description sets off
  // later.
  gatherWithLoopback(n.webrtc);
  // For "default" the property stays unset, leaving the choice to the sound server. The virtual
  // sink is a fakesink, which has no device property.
  if (!virtualDevices && platform_->selectedOutput() != QLatin1String("default")) {
    g_object_set(n.sink, "device", platform_->selectedOutput().toUtf8().constData(), nullptr);
  }

  for (const auto& entry : configuration.value(QStringLiteral("iceServers")).toList()) {
    const auto server = entry.toMap();
    for (const auto& url : server.value(QStringLiteral("urls")).toStringList()) {
      const QString converted = webrtcbinServer(url, server.value(QStringLiteral("username")).toString(),
                                                server.value(QStringLiteral("credential")).toString());
      // webrtcbin holds a single STUN server, so a later STUN URL replaces an earlier one, whereas
      // TURN servers add up. URLs with another scheme were converted to an empty string and are
      // skipped.
      if (converted.startsWith(QLatin1String("stun://"))) {
        g_object_set(n.webrtc, "stun-server", converted.toUtf8().constData(), nullptr);
      } else if (!converted.isEmpty()) {
        gboolean added = FALSE;
        g_signal_emit_by_name(n.webrtc, "add-turn-server", converted.toUtf8().constData(), &added);
      }
    }
  }

  // Needed only to create the weak references below; a strong one held by a handler would keep
  // peer and pipeline alive through each other.
  auto self = shared_from_this();
  g_signal_connect_data(n.webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* candidate, gpointer data) {
                          // Copied now, because the candidate's text belongs to GStreamer and
                          // lasts just for this call, while the posted function runs later.
                          const QString text = QString::fromUtf8(candidate);
                          postTo(*static_cast<WeakPeer*>(data), [mline, text](GStreamerPeerConnection& peer) {
                            peer.onIceCandidate(static_cast<int>(mline), text);
                          });
                        }),
                        newWeak(self), deleteWeak, GConnectFlags(0));
  g_signal_connect_data(n.webrtc, "notify::connection-state", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                          GstWebRTCPeerConnectionState state;
                          // Read at the moment of the notification, so that the posted call
                          // carries this change and not whatever state holds when the Qt thread
                          // gets to it.
                          g_object_get(object, "connection-state", &state, nullptr);
                          postTo(*static_cast<WeakPeer*>(data), [state](GStreamerPeerConnection& peer) {
                            peer.onConnectionState(static_cast<int>(state));
                          });
                        }),
                        newWeak(self), deleteWeak, GConnectFlags(0));
  g_signal_connect_data(n.webrtc, "notify::ice-gathering-state",
                        G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                          GstWebRTCICEGatheringState state;
                          g_object_get(object, "ice-gathering-state", &state, nullptr);
                          postTo(*static_cast<WeakPeer*>(data), [state](GStreamerPeerConnection& peer) {
                            peer.onGatheringState(static_cast<int>(state));
                          });
                        }),
                        newWeak(self), deleteWeak, GConnectFlags(0));
  // Linking must happen on the streaming thread that adds the pad; only the facts go to Qt.
  g_signal_connect_data(
      n.webrtc, "pad-added", G_CALLBACK(+[](GstElement* webrtc, GstPad* pad, gpointer data) {
        // The signal is also raised for the sink pad that addTrack() requests; only source pads
        // carry remote audio.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
          return;
        }
        const auto& weak = *static_cast<WeakPeer*>(data);
        // Held for the length of the callback, so the peer cannot be destroyed halfway. The
        // elements are reached through the parent of webrtcbin and not through native_, which the
        // Qt thread may empty meanwhile.
        auto peer = weak.lock();
        if (!peer) {
          return;
        }
        GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
        // TRUE gives the bin outer pads for its unconnected ends, so that it can be linked like
        // one element.
        GstElement* decode = gst_parse_bin_from_description("rtpopusdepay ! opusdec", TRUE, nullptr);
        gst_bin_add(GST_BIN(pipeline), decode);
        // A newly added element starts out stopped. It has to reach the pipeline's state before
        // data flows, or it would refuse the first buffers.
        gst_element_sync_state_with_parent(decode);
        GstPad* sinkPad = gst_element_get_static_pad(decode, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        GstElement* funnel = gst_bin_get_by_name(GST_BIN(pipeline), "playback");
        // The funnel hands out a new input for each link, so several remote streams can feed the
        // one speaker chain.
        gst_element_link(decode, funnel);
        gst_object_unref(funnel);
        gst_object_unref(pipeline);

        QVariantMap settings;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
          const GstStructure* s = gst_caps_get_structure(caps, 0);
          gint rate = 0;
          if (gst_structure_get_int(s, "clock-rate", &rate)) {
            settings.insert(QStringLiteral("sampleRate"), rate);
          }
          // Here the RTP caps hold the channel count as text: "2" gives 2, and a missing field
          // means one channel.
          const gchar* params = gst_structure_get_string(s, "encoding-params");
          settings.insert(QStringLiteral("channelCount"), params != nullptr ? QString::fromUtf8(params).toInt() : 1);
          gst_caps_unref(caps);
        }
        // Stays empty when the pad has no transceiver or the transceiver has no mid yet;
        // onRemoteTrack() then builds its fallback id from an empty mid.
        QString mid;
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(pad, "transceiver", &transceiver, nullptr);
        if (transceiver != nullptr) {
          gchar* text = nullptr;
          g_object_get(transceiver, "mid", &text, nullptr);
          mid = QString::fromUtf8(text);
          g_free(text);
          gst_object_unref(transceiver);
        }
        postTo(weak, [mid, settings](GStreamerPeerConnection& p) { p.onRemoteTrack(mid, settings); });
      }),
      newWeak(self), deleteWeak, GConnectFlags(0));

  // Peaks of what reaches the speaker, for the counters and the measurements. The probe holds its
  // own counters: buffers still pass while a teardown, off the Qt thread, stops the pipeline.
  struct MeterProbe {
    // Weak, so that the probe does not keep the connection alive; the counters are held strongly
    // and stay valid without it.
    WeakPeer peer;
    std::shared_ptr<GStreamerWebRtcPlatform::PlaybackCounters> counters;
  };
  GstElement* meter = gst_bin_get_by_name(GST_BIN(n.pipeline), "meter");
  // This pad lies behind the fixed S16LE format, which peakOf() relies on.
  GstPad* meterPad = gst_element_get_static_pad(meter, "sink");
  gst_pad_add_probe(
      meterPad, GST_PAD_PROBE_TYPE_BUFFER,
      +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        const auto& probe = *static_cast<MeterProbe*>(data);
        const double peak = peakOf(GST_PAD_PROBE_INFO_BUFFER(info));
        // Counted before the peer is looked up, so buffers are counted even when the connection
        // object is already gone. The counters are atomic because this runs on a streaming thread.
        probe.counters->buffers.fetch_add(1);
        if (peak > gstreamer::kAudibleLevel) {
          probe.counters->audibleBuffers.fetch_add(1);
        }
        auto peer = probe.peer.lock();
        // platform_ is a plain pointer; the alive token tells whether the platform still exists
        // before it is followed.
        if (peer && peer->platformAlive_.lock()) {
          if (const auto listener = peer->platform_->playbackListener()) {
            // The listener is called on the streaming thread, not the Qt thread, with the peak and
            // a monotonic time in microseconds. Slow work in it would hold up playback.
            listener(peak, g_get_monotonic_time());
          }
        }
        return GST_PAD_PROBE_OK;
      },
      new MeterProbe{self, n.counters}, +[](gpointer data) { delete static_cast<MeterProbe*>(data); });
  gst_object_unref(meterPad);
  gst_object_unref(meter);

  GstBus* bus = gst_element_get_bus(n.pipeline);
  gst_bus_set_sync_handler(
      bus,
      +[](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        // The handler runs on the thread that raised the message, so an error is posted on to the
        // Qt thread; other kinds of message bring no reaction.
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          postTo(*static_cast<WeakPeer*>(data), [](GStreamerPeerConnection& peer) { peer.onPipelineError(); });
        }
        return GST_BUS_DROP;
      },
      newWeak(self), deleteWeakNotify);
  gst_object_unref(bus);

}

// Starts the pipeline on a worker and finishes when the state change has returned. The worker uses
// its own copy of the pointer with its own reference, so a teardown in the meantime cannot free
// the pipeline under it. After the wait no member is touched, so the peer itself may be gone by
// then.
QCoro::Task<void> GStreamerPeerConnection::play() {
  GstElement* pipeline = native_->pipeline;
  if (pipeline == nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("the audio pipeline is gone"));
  }
  // Going to PLAYING opens the sound server's streams and waits for the elements: off the Qt thread.
  gst_object_ref(pipeline);
  const bool started = co_await core::async::runOnWorker([pipeline] {
    // Other results than FAILURE count as started, including a change that still completes in the
    // background and the answer live sources give when they have no data ready.
    const bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    gst_object_unref(pipeline);
    return ok;
  });
  if (!started) {
    throw WebRtcPlatformError(QStringLiteral("INTERNAL"), QStringLiteral("the audio pipeline did not start"));
  }
}

namespace {

// The pipelines being stopped. Each stop runs on a thread of its own; the process waits for them
// when the application object goes (before static objects and GStreamer's own state are torn
// down under a thread still using them), at most kTeardownWaitAtExit.
class PipelineTeardowns final {
 public:
  static constexpr auto kTeardownWaitAtExit = std::chrono::seconds(10);

  static PipelineTeardowns& instance() {
    static auto* teardowns = new PipelineTeardowns();  // never destroyed: threads may still report
    return *teardowns;
  }

  // Starts the work on a new thread and returns at once. The lock is held to the end of the
  // function, so a very quick stop cannot report its end before its entry is in the list.
  void run(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (!hooked_) {
      // The exit routine is registered once, with the first stop; a process that never stops a
      // pipeline has nothing to wait for.
      hooked_ = true;
      qAddPostRoutine([] { (void)PipelineTeardowns::instance().waitAll(kTeardownWaitAtExit); });
    }
    // The stops that have ended are joined here, so that a long run does not keep their threads.
    std::erase_if(threads_, [](Teardown& t) {
      // Joining a thread that is still stopping would block the caller, often the Qt thread, for
      // as long as the stop takes.
      if (!*t.ended) {
        return false;
      }
      t.thread.join();  // it only has to return: it marked its end under the lock
      return true;
    });
    // Counted before the thread exists, so waitAll() cannot see zero while a stop is about to
    // begin.
    ++running_;
    // Shared by the thread and the list entry, so the flag remains valid for a detached thread
    // whose entry has been dropped.
    auto ended = std::make_shared<bool>(false);
    threads_.push_back(Teardown{std::thread([this, ended, work = std::move(work)] {
                                  // Runs without the lock, so a slow or hanging stop does not keep
                                  // other stops from starting or ending.
                                  work();
                                  std::lock_guard done(mutex_);
                                  --running_;
                                  *ended = true;
                                  idle_.notify_all();
                                }),
                                ended});
  }

  // Joins what has ended within the time; a stop that hangs past it is left to the process's end.
  // True when every stop ended.
  bool waitAll(std::chrono::milliseconds limit) {
    // The wait releases the lock while it sleeps, which lets the stopping threads report their
    // end.
    std::unique_lock lock(mutex_);
    const bool ended = idle_.wait_for(lock, limit, [this] { return running_ == 0; });
    // The threads are taken out under the lock and handled without it. If the time ran out, all of
    // them are detached, even those that had ended, because destroying a joinable std::thread ends
    // the program.
    auto threads = std::move(threads_);
    threads_.clear();
    lock.unlock();
    for (auto& t : threads) {
      if (ended) {
        t.thread.join();
      } else {
        t.thread.detach();
      }
    }
    return ended;
  }

 private:
  std::mutex mutex_;
  struct Teardown {
    std::thread thread;
    std::shared_ptr<bool> ended;  // guarded by mutex_
  };
  std::condition_variable idle_;
  std::vector<Teardown> threads_;
  int running_ = 0;
  bool hooked_ = false;
};

}  // namespace

// Lets a caller wait with its own limit, in the same way as at exit. After a false result the
// remaining stops are detached but still counted, so a later call waits for them again.
bool gstreamer::waitForPipelineTeardowns(std::chrono::milliseconds limit) {
  return PipelineTeardowns::instance().waitAll(limit);
}

// Shared by close(), dispose() and the destructor; the null check makes the second and later calls
// do nothing.
void GStreamerPeerConnection::teardown() {
  auto& n = *native_;
  if (n.pipeline == nullptr) {
    return;
  }
  // The copy takes over the references, and blanking native_ makes the other methods see a closed
  // connection immediately, while the real stop goes on elsewhere.
  Native stopping = n;
  n = Native{};
  // Stopping waits for every streaming thread, which can take long (or hang, when a peer still
  // sends into the echo canceller): never on the Qt thread.
  PipelineTeardowns::instance().run([stopping] {
    // First of all, since the streaming threads end with this call and GStreamer requires an
    // element to be in the NULL state before its last reference goes.
    gst_element_set_state(stopping.pipeline, GST_STATE_NULL);
    if (stopping.captureTransceiver != nullptr) {
      gst_object_unref(stopping.captureTransceiver);
    }
    // The capture bin is not in this list: the pipeline owns it and frees it along with itself.
    // Entries are null when build() failed early or no track was added.
    for (GstElement* e : {stopping.webrtc, stopping.funnel, stopping.sink, stopping.payloader}) {
      if (e != nullptr) {
        gst_object_unref(e);
      }
    }
    GstBus* bus = gst_element_get_bus(stopping.pipeline);
    // Clearing the handler also deletes the weak reference that was registered with it.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(stopping.pipeline);
  });
}

// Builds the microphone branch and links it to a new transceiver, but leaves it stopped until
// setRemoteDescription() knows the payload type. It has to come before that call, which is what
// releases the branch.
QCoro::Task<void> GStreamerPeerConnection::addTrack(std::shared_ptr<MediaStreamTrack> track,
                                                    std::shared_ptr<MediaStream> stream) {
  auto self = shared_from_this();
  auto& n = *native_;
  // n.capture doubles as the mark that a track was added, so a connection takes one track; a
  // second call throws.
  if (closed_ || n.pipeline == nullptr || n.capture != nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("no track can be added now"));
  }
  const auto settings = track->settings();
  const QString deviceId = settings.value(QStringLiteral("deviceId")).toString();
  // The presence of the key decides whether the processing element is put in.
  const bool processing = settings.contains(QStringLiteral("echoCancellation"));
  QString source;
  if (platform_->mode() == GStreamerWebRtcPlatform::DeviceMode::virtualDevices) {
    // is-live=true makes the test tone behave like a microphone: it delivers in real time and only
    // while playing.
    source = QStringLiteral("audiotestsrc is-live=true wave=%1 freq=440 volume=0.3")
                 .arg(platform_->virtualMicrophoneWave() == QLatin1String("ticks") ? QStringLiteral("ticks")
                                                                                   : QStringLiteral("sine"));
  } else if (deviceId.isEmpty() || deviceId == QLatin1String("default")) {
    source = QStringLiteral("pulsesrc");
  } else {
    // The id is placed between quotes in a pipeline description, so quotes inside it are removed;
    // otherwise the value would end early and the rest would be parsed as pipeline text.
    source = QStringLiteral("pulsesrc device=\"%1\"").arg(QString(deviceId).remove(QLatin1Char('"')));
  }
  // The audio is brought to 48 kHz mono, optionally cleaned by webrtcdsp, then encoded and packed
  // as RTP. The probe name links the echo canceller to the playback chain of the same connection.
  // The payload type 111 is a starting value that setRemoteDescription() replaces with the one
  // from the offer.
  const QString description =
      QStringLiteral("%1 ! audioconvert name=captured ! audioresample ! audio/x-raw,rate=48000,channels=1 ! %2"
                     "audioconvert ! audio/x-raw,format=S16LE ! opusenc ! rtpopuspay name=pay pt=111")
          .arg(source, processing ? QStringLiteral("webrtcdsp probe=%1 echo-cancel=true noise-suppression=true "
                                                   "gain-control=true ! ")
                                        .arg(n.probeName)
                                  : QString());
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
  // A missing element or an unusable description ends here, before anything was added to the
  // pipeline, so n.capture is still null.
  if (bin == nullptr || error != nullptr) {
    const QString message = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("capture");
    if (error != nullptr) {
      g_error_free(error);
    }
    throw WebRtcPlatformError(QStringLiteral("NOT_FOUND"), message);
  }
  // Locked before it joins the pipeline, so that play() does not start the microphone along with
  // the rest. Otherwise packets could go out with a payload type that was not agreed on.
  gst_element_set_locked_state(bin, TRUE);
  gst_bin_add(GST_BIN(n.pipeline), bin);
  n.capture = bin;
  n.payloader = gst_bin_get_by_name(GST_BIN(bin), "pay");

  // Looked up to attach the level probe; the probe stays with the pad after both references are
  // released.
  GstElement* captured = gst_bin_get_by_name(GST_BIN(bin), "captured");
  GstPad* capturedPad = gst_element_get_static_pad(captured, "src");
  gst_pad_add_probe(
      capturedPad, GST_PAD_PROBE_TYPE_BUFFER,
      +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto peer = static_cast<WeakPeer*>(data)->lock();
        // Nothing is counted on the capture side, so without a peer or a platform there is no work
        // left and the buffer passes untouched.
        if (!peer || !peer->platformAlive_.lock()) {
          return GST_PAD_PROBE_OK;
        }
        if (const auto listener = peer->platform_->captureListener()) {
          listener(peakOf(GST_PAD_PROBE_INFO_BUFFER(info)), g_get_monotonic_time());
        }
        return GST_PAD_PROBE_OK;
      },
      newWeak(self), deleteWeakNotify);
  gst_object_unref(capturedPad);
  gst_object_unref(captured);

  // Requested with its caps, the transceiver is of kind audio from the start, so the offer's audio
  // line always takes it instead of a new receive-only one.
  GstCaps* padCaps = gst_caps_from_string(
      "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2");
  GstPad* sinkPad = gst_element_request_pad(
      n.webrtc, gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(n.webrtc), "sink_%u"), "sink_%u", padCaps);
  gst_caps_unref(padCaps);
  if (stream) {
    // Writes the stream's id into the description, which lets the other side group the track with
    // its stream.
    g_object_set(sinkPad, "msid", stream->id().toUtf8().constData(), nullptr);
  }
  // The outer pad that TRUE created when the bin was parsed; it leads to the payloader's output.
  GstPad* binPad = gst_element_get_static_pad(bin, "src");
  gst_pad_link(binPad, sinkPad);
  gst_object_unref(binPad);
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
  gst_object_unref(sinkPad);
  if (transceiver != nullptr) {
    // Limits negotiation to Opus. The channel count is marked as a string because a bare 2 would
    // be read as an integer and not match the RTP caps.
    GstCaps* preferences = gst_caps_from_string(
        "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2");
    g_object_set(transceiver, "codec-preferences", preferences, "direction",
                 GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
    gst_caps_unref(preferences);
    // Keeps the reference obtained from the pad; onIceCandidate() reads the mid from it and
    // teardown() releases it.
    n.captureTransceiver = transceiver;
    // Keyed by the transceiver's object name, which transceivers() uses to find the sender's track
    // again.
    senderTrackByTransceiver_.insert(QString::fromUtf8(GST_OBJECT_NAME(transceiver)), track->id());
  }
  co_return;
}

namespace {

// Runs one webrtcbin action with a promise; the reply (copied on GStreamer's thread by `read`)
// arrives on the Qt thread.
template <class T>
QCoro::Task<T> withPromise(GstElement* webrtc, const char* action, GstWebRTCSessionDescription* description,
                           std::function<T(const GstStructure*)> read) {
  // Shared by the waiting coroutine and the promise callback, so whichever finishes last frees it.
  struct Pending {
    core::async::Completer<T> completer;
    std::function<T(const GstStructure*)> read;
  };
  auto pending = std::make_shared<Pending>();
  pending->read = std::move(read);
  // The promise stores a plain pointer, so a shared_ptr on the heap is passed through it. The
  // callback takes ownership and deletes it on its way out.
  auto* hold = new std::shared_ptr<Pending>(pending);
  GstPromise* promise = gst_promise_new_with_change_func(
      +[](GstPromise* p, gpointer data) {
        auto owned = std::unique_ptr<std::shared_ptr<Pending>>(static_cast<std::shared_ptr<Pending>*>(data));
        auto pending = *owned;
        // Does not block here: the callback runs once the promise is settled. An interrupted or
        // expired promise is turned into an INTERNAL error.
        const GstPromiseResult result = gst_promise_wait(p);
        // May be null, because an action such as setting a description can succeed without a
        // reply. The structure belongs to the promise, so `read` must copy what it needs.
        const GstStructure* reply = gst_promise_get_reply(p);
        std::exception_ptr failure;
        std::optional<T> value;
        if (result != GST_PROMISE_RESULT_REPLIED) {
          failure = std::make_exception_ptr(
              WebRtcPlatformError(QStringLiteral("INTERNAL"), QStringLiteral("the WebRTC step was not answered")));
        } else if (reply != nullptr && gst_structure_has_field(reply, "error")) {
          // webrtcbin reports a refused step as a normal reply with an error field, which is why a
          // REPLIED result alone does not mean success.
          GError* error = nullptr;
          gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
          const QString message = error != nullptr ? QString::fromUtf8(error->message) : QString();
          if (error != nullptr) {
            g_error_free(error);
          }
          failure = std::make_exception_ptr(WebRtcPlatformError(QStringLiteral("INVALID_STATE"), message));
        } else {
          // An exception must not travel through GStreamer's C frames, so it is caught here and
          // handed to the waiting coroutine instead.
          try {
            value = pending->read(reply);
          } catch (...) {
            failure = std::current_exception();
          }
        }
        // Releases the reply too, so this has to follow the reading of the value.
        gst_promise_unref(p);
        core::async::post([pending, failure, value]() mutable {
          if (failure) {
            pending->completer.completeError(failure);
          } else {
            pending->completer.complete(std::move(*value));
          }
        });
      },
      hold, nullptr);
  // create-answer takes an options structure in the same place as the description; null means no
  // options.
  if (description != nullptr) {
    g_signal_emit_by_name(webrtc, action, description, promise);
  } else {
    g_signal_emit_by_name(webrtc, action, nullptr, promise);
  }
  co_return co_await pending->completer.wait();
}

// The returned description belongs to the caller, who frees it; it takes over the parsed message.
// When parsing fails the message is freed here and INVALID_SDP is thrown.
GstWebRTCSessionDescription* parseDescription(const QString& sdp, GstWebRTCSDPType type) {
  GstSDPMessage* message = nullptr;
  gst_sdp_message_new(&message);
  // A named variable, so that the bytes outlive the pointer passed to the parser.
  const QByteArray bytes = sdp.toUtf8();
  if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), message) !=
      GST_SDP_OK) {
    gst_sdp_message_free(message);
    throw WebRtcPlatformError(QStringLiteral("INVALID_SDP"), QStringLiteral("the description does not parse"));
  }
  return gst_webrtc_session_description_new(type, message);
}

}  // namespace

// Applies the remote side's description and then lets the capture branch run. Completes after
// webrtcbin has accepted the description, or throws its error.
QCoro::Task<void> GStreamerPeerConnection::setRemoteDescription(QString sdp, QString type) {
  auto self = shared_from_this();
  if (closed_ || native_->pipeline == nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("closed"));
  }
  const auto sdpType = type == QLatin1String("offer") ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
  // Parsed before anything changes, so a broken text leaves the connection and remoteOffer_ as
  // they were.
  GstWebRTCSessionDescription* description = parseDescription(sdp, sdpType);
  // Kept because onRemoteTrack() takes the remote track's id from this text.
  remoteOffer_ = sdp;
  auto task = withPromise<bool>(native_->webrtc, "set-remote-description", description,
                                [](const GstStructure*) { return true; });
  // A QCoro task runs at once up to its first suspension, so the signal has already been emitted
  // with the description when it is freed here.
  gst_webrtc_session_description_free(description);
  co_await task;
  // close() may have run during the wait and emptied native_, so the checks from the start are
  // repeated.
  if (closed_ || native_->pipeline == nullptr) {
    co_return;
  }
  // The capture branch starts now, with the payload type the offer chose for Opus.
  auto& n = *native_;
  // The lock shows that capture has not started yet, so a later description leaves a running
  // branch alone.
  if (n.capture != nullptr && gst_element_is_locked_state(n.capture)) {
    // If the offer names no Opus line, the payloader keeps the type 111 it was built with.
    if (const auto pt = opusPayloadType(sdp); pt && n.payloader != nullptr) {
      g_object_set(n.payloader, "pt", static_cast<guint>(*pt), nullptr);
    }
    // Unlocking alone starts nothing; the next call brings the branch to the pipeline's current
    // state. If play() has not run yet, the branch follows it later like any other element.
    gst_element_set_locked_state(n.capture, FALSE);
    gst_element_sync_state_with_parent(n.capture);
  }
}

// Produces the text of an answer to the remote offer without applying it; setLocalDescription()
// does that. The options argument is not used.
QCoro::Task<QString> GStreamerPeerConnection::createAnswer(QVariantMap) {
  auto self = shared_from_this();
  if (closed_ || native_->pipeline == nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("closed"));
  }
  co_return co_await withPromise<QString>(native_->webrtc, "create-answer", nullptr, [](const GstStructure* reply) {
    GstWebRTCSessionDescription* answer = nullptr;
    // Reads out a copy of the description, which is freed after its text is taken. Throwing is
    // allowed here because withPromise() catches it and passes it to the caller.
    if (reply == nullptr || !gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr)) {
      throw WebRtcPlatformError(QStringLiteral("INTERNAL"), QStringLiteral("no answer"));
    }
    const QString text = sdpText(answer);
    gst_webrtc_session_description_free(answer);
    return text;
  });
}

// Applying the local description is what makes webrtcbin begin gathering candidates, which then
// arrive through onIceCandidate().
QCoro::Task<void> GStreamerPeerConnection::setLocalDescription(QString sdp, QString type) {
  auto self = shared_from_this();
  if (closed_ || native_->pipeline == nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("closed"));
  }
  // Any type other than "answer" is taken as an offer, the reverse of the default in
  // setRemoteDescription().
  const auto sdpType = type == QLatin1String("answer") ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER;
  GstWebRTCSessionDescription* description = parseDescription(sdp, sdpType);
  auto task = withPromise<bool>(native_->webrtc, "set-local-description", description,
                                [](const GstStructure*) { return true; });
  gst_webrtc_session_description_free(description);
  co_await task;
}

QCoro::Task<std::optional<QString>> GStreamerPeerConnection::localDescriptionSdp() {
  // A closed connection gives no value here instead of an error, just like one whose local
  // description was not set yet.
  if (closed_ || native_->webrtc == nullptr) {
    co_return std::nullopt;
  }
  GstWebRTCSessionDescription* description = nullptr;
  g_object_get(native_->webrtc, "local-description", &description, nullptr);
  if (description == nullptr) {
    co_return std::nullopt;
  }
  const QString text = sdpText(description);
  gst_webrtc_session_description_free(description);
  co_return text;
}

QCoro::Task<QList<RtpTransceiverInfo>> GStreamerPeerConnection::transceivers() {
  QList<RtpTransceiverInfo> out;
  if (closed_ || native_->webrtc == nullptr) {
    co_return out;
  }
  GArray* list = nullptr;
  g_signal_emit_by_name(native_->webrtc, "get-transceivers", &list);
  if (list == nullptr) {
    co_return out;
  }
  for (guint i = 0; i < list->len; ++i) {
    // The array owns its entries, so the pointer is valid until the array is released below.
    auto* transceiver = g_array_index(list, GstWebRTCRTPTransceiver*, i);
    gchar* mid = nullptr;
    GstWebRTCRTPTransceiverDirection current = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
    g_object_get(transceiver, "mid", &mid, "current-direction", &current, nullptr);
    RtpTransceiverInfo info;
    info.mid = QString::fromUtf8(mid);
    g_free(mid);
    info.currentDirection = directionOf(current);
    // A transceiver that addTrack() did not set up is not in the map and gets an empty id.
    info.senderTrackId = senderTrackByTransceiver_.value(QString::fromUtf8(GST_OBJECT_NAME(transceiver)));
    out.push_back(info);
  }
  g_array_unref(list);
  co_return out;
}

QCoro::Task<void> GStreamerPeerConnection::addCandidate(PlatformIceCandidate candidate) {
  if (closed_ || native_->webrtc == nullptr) {
    throw WebRtcPlatformError(QStringLiteral("INVALID_STATE"), QStringLiteral("closed"));
  }
  // A missing candidate and an empty one are treated alike.
  const QString text = candidate.candidate.value_or(QString());
    // libnice needs no end-of-candidates mark: the end of the remote candidates changes nothing here.
  if (text.isEmpty()) {
    co_return;
  }
  // webrtcbin wants the index of the media line. A given index is used as it is; otherwise the
  // position of the transceiver with the same mid is searched. With mids "0" and "1", sdpMid "1"
  // gives index 1; without a match it stays 0.
  int index = candidate.sdpMLineIndex.value_or(0);
  if (!candidate.sdpMLineIndex && candidate.sdpMid) {
    const auto listed = co_await transceivers();
    for (int i = 0; i < listed.size(); ++i) {
      if (listed[i].mid == *candidate.sdpMid) {
        index = i;
      }
    }
  }
  g_signal_emit_by_name(native_->webrtc, "add-ice-candidate", static_cast<guint>(index), text.toUtf8().constData());
}

QCoro::Task<void> GStreamerPeerConnection::close() {
  if (closed_) {
    co_return;
  }
  // Set before the teardown, so events already posted by the pipeline are dropped when they
  // arrive. The closed state is therefore reported directly below and not through
  // onConnectionState(int).
  closed_ = true;
  teardown();
  if (handlers_.onConnectionState) {
    // The callback may call dispose(), which clears handlers_; the copy keeps the running function
    // alive until it returns.
    auto handlers = handlers_;
    handlers.onConnectionState(PeerConnectionState::closed);
  }
  co_return;
}

// Ends the connection silently: the handlers are dropped first, so no closed state is reported and
// whatever they captured is released. It may follow close(), in which case the teardown has
// nothing left to do.
QCoro::Task<void> GStreamerPeerConnection::dispose() {
  closed_ = true;
  handlers_ = {};
  teardown();
  co_return;
}

// Null resets the property, so "default" returns to the sound server's own choice. Virtual devices
// and a connection without a sink are left alone.
void GStreamerPeerConnection::switchOutput(const QString& deviceId) {
  if (closed_ || native_->sink == nullptr ||
      platform_->mode() == GStreamerWebRtcPlatform::DeviceMode::virtualDevices) {
    return;
  }
  // pulsesink moves a playing stream to the new device.
  g_object_set(native_->sink, "device",
               deviceId == QLatin1String("default") ? nullptr : deviceId.toUtf8().constData(), nullptr);
}

void GStreamerPeerConnection::onConnectionState(int state) {
  if (closed_ || !handlers_.onConnectionState) {
    return;
  }
  // Indexed by the number of GstWebRTCPeerConnectionState, so the order must match that enum: 2
  // becomes connected and 4 becomes failed. A number outside 0 to 5 is ignored.
  static constexpr PeerConnectionState kStates[] = {PeerConnectionState::newState,  PeerConnectionState::connecting,
                                                    PeerConnectionState::connected, PeerConnectionState::disconnected,
                                                    PeerConnectionState::failed,    PeerConnectionState::closed};
  if (state >= 0 && state < 6) {
    handlers_.onConnectionState(kStates[state]);
  }
}

void GStreamerPeerConnection::onIceCandidate(int mlineIndex, QString candidate) {
  if (closed_ || !handlers_.onIceCandidate) {
    return;
  }
  PlatformIceCandidate c;
  c.candidate = candidate;
  c.sdpMLineIndex = mlineIndex;
  // The mid is added when the capture transceiver has one; before that the candidate carries the
  // line index alone.
  if (native_->captureTransceiver != nullptr) {
    gchar* mid = nullptr;
    g_object_get(native_->captureTransceiver, "mid", &mid, nullptr);
    if (mid != nullptr) {
      c.sdpMid = QString::fromUtf8(mid);
      g_free(mid);
    }
  }
  handlers_.onIceCandidate(c);
}

void GStreamerPeerConnection::onGatheringState(int state) {
  if (closed_ || !handlers_.onIceGatheringState) {
    return;
  }
  handlers_.onIceGatheringState(state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE ? IceGatheringState::complete
                                : state == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? IceGatheringState::gathering
                                                                                     : IceGatheringState::newState);
}

// Runs on the Qt thread with the facts collected in the pad-added callback, where the audio was
// already linked to the speaker. The handler receives a track description, not the audio itself.
void GStreamerPeerConnection::onRemoteTrack(QString mid, QVariantMap settings) {
  if (closed_ || !handlers_.onTrack) {
    return;
  }
  ++remoteTracks_;
  auto track = gstreamer::makeTrack(remoteTrackId(remoteOffer_, mid), settings);
  RtpTransceiverInfo info;
  info.mid = mid;
  handlers_.onTrack(track, info);
}

// Reports the connection as failed but leaves the pipeline in place; its resources are released by
// close(), dispose() or the destructor.
void GStreamerPeerConnection::onPipelineError() {
  if (closed_ || !handlers_.onConnectionState) {
    return;
  }
  handlers_.onConnectionState(PeerConnectionState::failed);
}

}  // namespace features::voice
