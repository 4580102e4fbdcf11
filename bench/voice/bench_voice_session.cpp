// Three measures, each for our voice session (the real endpoint and controller against the fake
// node agent's offerer, over gRPC, on virtual devices) and for GStreamer's own loopback (two
// webrtcbins in one process, candidates and descriptions handed over directly):
//   set-up: from the start (create) to ready (media flowing both ways, evidence reported);
//   round trip: a tick of the microphone, through the peer that echoes it, back at the speaker;
//   CPU: process CPU time per second of a running session (the offerer's process counted apart).
#include "common/run_time_reporter.h"
#include "core/services/state_error.h"
#include "features/voice/testing/voice_loopback_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using core::connection::testing::spinUntil;
using features::voice::testing::VoiceLoopbackHarness;
using features::voice::testing::VoiceLoopbackOptions;

// Sums the CPU time of all threads of this process, so the difference over one second can exceed
// 1000 ms.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Gives 0 when the pid is not positive or the process's stat file cannot be opened, which makes
// the peer's figure 0 instead of ending the benchmark.
double otherProcessCpuMs(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
    return 0;
  }
  // The name in parentheses may contain spaces, so splitting starts after it. The first field left
  // is then field 3 of the line, which puts utime at index 11 and stime at 12. With 100 ticks a
  // second, 150 and 50 ticks give 2000 ms.
  const auto fields = QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), 1).split(QLatin1Char(' '),
                                                                                           Qt::SkipEmptyParts);
  // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Pairs each tick at the microphone with the next tick back at the speaker.
class RoundTrip final {
 public:
  // A share of full scale: for the 16-bit samples that Loopback::peak reads, a peak of about 1638
  // out of 32768.
  static constexpr double kLevel = 0.05;
  // How long it must have been quiet before a loud buffer counts as a new tick. It has to stay
  // below the gap between two ticks, or later ticks would be taken for the first one going on.
  static constexpr qint64 kQuietMicros = 300000;

  void captured(double peak, qint64 at) { onset(peak, at, captureQuietSince_, captureLoud_, true); }
  void played(double peak, qint64 at) { onset(peak, at, playQuietSince_, playLoud_, false); }
  // Returns a copy made under the lock, so it can be called while audio callbacks still add trips.
  [[nodiscard]] std::vector<double> trips() {
    std::lock_guard lock(mutex_);
    return trips_;
  }

 private:
  // Shared by both directions, each with its own quiet time and loud flag. A microphone tick at
  // 1,000,000 µs, after quiet since 400,000, is remembered; the speaker's tick at 1,120,000 then
  // adds a trip of 120 ms.
  void onset(double peak, qint64 at, qint64& quietSince, bool& loud, bool capture) {
    std::lock_guard lock(mutex_);
    if (peak < kLevel) {
      // Set only on the change from loud to quiet, so quietSince marks where the silence began and
      // not its latest buffer.
      if (loud) {
        loud = false;
        quietSince = at;
      }
      return;
    }
    // Still the same tick: either it never stopped or it dipped for less than kQuietMicros.
    // Setting loud lets the next quiet buffer restart the silence.
    if (loud || at - quietSince < kQuietMicros) {
      loud = true;
      return;
    }
    loud = true;
    // A new microphone tick replaces one that never came back, so a lost echo is dropped and not
    // paired with a later one.
    if (capture) {
      lastCapture_ = at;
    } else if (lastCapture_ > 0 && at > lastCapture_ && at - lastCapture_ < 900000) {
      // Microseconds to milliseconds. The 900000 limit above keeps an answer that comes very late
      // from counting as a trip.
      trips_.push_back((at - lastCapture_) / 1000.0);
      // Clearing it lets one microphone tick pair with one speaker tick at most.
      lastCapture_ = 0;
    }
  }

  // Guards all the fields below: captured() and played() are called from audio callbacks, which
  // need not share a thread.
  std::mutex mutex_;
  qint64 captureQuietSince_ = 0;
  qint64 playQuietSince_ = 0;
  bool captureLoud_ = false;
  bool playLoud_ = false;
  // 0 means that no microphone tick is waiting for its echo.
  qint64 lastCapture_ = 0;
  std::vector<double> trips_;
};

// An exception_ptr can be read only by throwing it again, hence the try block around the rethrow.
// A null pointer throws nothing and falls through to "no reason".
std::string reasonOf(const std::exception_ptr& error) {
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const core::services::StateError& e) {
    return e.message().toStdString();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no reason";
}

// Takes its own copy because sorting reorders it. With an even count it returns the upper of the
// two middle values: of 8 times, the fifth smallest. An empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Filled by the benchmarks and printed by main at the end. A field stays 0 when its benchmark was
// filtered out or skipped. The loopback leaves peerCpuMsPerSecond at 0, since both its peers run
// in this process.
struct Results {
  double setUpMs = 0;
  double roundTripMs = 0;
  double cpuMsPerSecond = 0;
  double peerCpuMsPerSecond = 0;
  int trips = 0;
};
Results ours;
Results loopback;

// One harness serves all iterations, so starting the agent is not in the figure; only the session
// is started and closed again each time.
void BM_VoiceSessionSetUp(benchmark::State& state) {
  VoiceLoopbackHarness h;
  if (!h.connected()) {
    state.SkipWithError("the fake node agent did not start");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (!h.startAndWaitReady()) {
      const auto why = reasonOf(h.state().error);
      state.SkipWithError(("the session did not become ready: " + why).c_str());
      return;
    }
    // Taken before close(), so tearing the session down stays out of the result.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // SetIterationTime expects seconds.
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    state.PauseTiming();
    h.close();
    state.ResumeTiming();
  }
  ours.setUpMs = median(times);
  state.counters["setup_ms"] = ours.setUpMs;
}

void BM_VoiceSessionRunning(benchmark::State& state) {
  // Ticks give the sharp onsets after silence that RoundTrip looks for, and the echo brings them
  // back to the speaker.
  VoiceLoopbackHarness h({.echo = true, .microphoneWave = QStringLiteral("ticks")});
  if (!h.connected() || !h.startAndWaitReady()) {
    state.SkipWithError("the session did not become ready");
    return;
  }
  RoundTrip trips;
  // Both listeners hold a reference to trips, which is destroyed before h because it was declared
  // after it. They must therefore be removed before this function ends.
  h.platform().setCaptureListener([&](double peak, qint64 at) { trips.captured(peak, at); });
  h.platform().setPlaybackListener([&](double peak, qint64 at) { trips.played(peak, at); });
  QFile pidFile(QDir(h.agent().dataDir()).filePath(QStringLiteral("node_agent/pid")));
  // An unreadable pid file gives 0, for which otherProcessCpuMs returns 0.
  const qint64 agentPid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
  for (auto _ : state) {
    const double cpu = processCpuMs();
    const double agentCpu = otherProcessCpuMs(agentPid);
    const auto started = std::chrono::steady_clock::now();
    // The condition is never true, so the wait runs to its limit. The rates below divide by the
    // time that really passed, not by a nominal five seconds.
    spinUntil([] { return false; }, 5000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    // For example, 250 ms of CPU over 5 s is 50 ms per second. It is assigned, not summed, so the
    // last iteration's value would stand.
    ours.cpuMsPerSecond = (processCpuMs() - cpu) / seconds;
    ours.peerCpuMsPerSecond = (otherProcessCpuMs(agentPid) - agentCpu) / seconds;
  }
  // From here no callback reaches trips, and the list read below is final.
  h.platform().setCaptureListener({});
  h.platform().setPlaybackListener({});
  const auto all = trips.trips();
  ours.trips = static_cast<int>(all.size());
  ours.roundTripMs = median(all);
  state.counters["round_trip_ms"] = ours.roundTripMs;
  state.counters["cpu_ms_per_s"] = ours.cpuMsPerSecond;
}

// GStreamer's own loopback: the same capture and playback elements as the endpoint on one side,
// an echoing peer on the other, no signalling but direct hand-over.
struct Loopback {
  // Near and far are the pipelines. The two Rtc pointers are references of their own, which
  // gst_bin_get_by_name hands to the caller, so the destructor releases all four.
  GstElement* near = nullptr;
  GstElement* far = nullptr;
  GstElement* nearRtc = nullptr;
  GstElement* farRtc = nullptr;
  RoundTrip trips;
  std::mutex mutex;
  std::condition_variable changed;
  // Received audio pads joined so far, one for each side. Changed under mutex from GStreamer's
  // threads.
  int audioPads = 0;

  // Reads the buffer as 16-bit samples and returns the largest magnitude as a share of full scale:
  // 16384 gives 0.5. Widening to int comes before abs, because 32768 does not fit in 16 bits. A
  // buffer that cannot be mapped counts as silence.
  static double peak(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      return 0;
    }
    int best = 0;
    const auto* s = reinterpret_cast<const gint16*>(map.data);
    for (gsize i = 0; i < map.size / 2; ++i) {
      best = std::max(best, std::abs(static_cast<int>(s[i])));
    }
    gst_buffer_unmap(buffer, &map);
    return best / 32768.0;
  }

  // Times the buffers leaving the named element. The plus signs turn both lambdas into plain
  // function pointers, which gives the conditional one type. The callbacks keep this pointer, so
  // the object must stay where it is while the pipeline runs.
  void probe(GstElement* pipeline, const char* name, bool capture) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GstPad* pad = gst_element_get_static_pad(e, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        capture ? +[](GstPad*, GstPadProbeInfo* i, gpointer d) {
          static_cast<Loopback*>(d)->trips.captured(peak(GST_PAD_PROBE_INFO_BUFFER(i)), g_get_monotonic_time());
          return GST_PAD_PROBE_OK;
        }
                : +[](GstPad*, GstPadProbeInfo* i, gpointer d) {
                    static_cast<Loopback*>(d)->trips.played(peak(GST_PAD_PROBE_INFO_BUFFER(i)), g_get_monotonic_time());
                    return GST_PAD_PROBE_OK;
                  },
        this, nullptr);
    // The lookups returned references of their own; the pad and its probe live on with the
    // element.
    gst_object_unref(pad);
    gst_object_unref(e);
  }

  // The order matters: build both pipelines, connect the signals, start playing, then negotiate.
  // Signals connected later could miss a candidate or a pad.
  void start() {
    // One pipeline with two separate chains, microphone to webrtcbin and funnel to speaker; the
    // pad-added handler joins them once audio arrives. webrtcdsp finds its echo probe by the
    // shared name "bench-probe". async=false keeps the sink from holding up the start while it has
    // no audio yet.
    near = gst_parse_launch(
        "audiotestsrc is-live=true wave=ticks volume=0.3 ! audioconvert name=mic ! audioresample ! "
        "audio/x-raw,rate=48000,channels=1 ! webrtcdsp probe=bench-probe echo-cancel=true noise-suppression=true "
        "gain-control=true ! audioconvert ! audio/x-raw,format=S16LE ! opusenc ! rtpopuspay pt=111 ! "
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2 ! "
        "webrtcbin name=rtc bundle-policy=max-bundle latency=60 "
        "funnel name=play ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000 ! "
        "webrtcechoprobe name=bench-probe ! audioconvert name=speaker ! fakesink sync=true async=false",
        nullptr);
    // The silent live source keeps the mixer producing, so this side sends audio before any has
    // arrived. Received audio is mixed in later and goes back as the echo.
    far = gst_parse_launch(
        "audiotestsrc is-live=true wave=silence ! audiomixer name=mix latency=20000000 ! audioconvert ! "
        "audioresample ! audio/x-raw,rate=48000,channels=2 ! opusenc ! rtpopuspay pt=111 ! "
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2 ! "
        "webrtcbin name=rtc bundle-policy=max-bundle latency=60",
        nullptr);
    nearRtc = gst_bin_get_by_name(GST_BIN(near), "rtc");
    farRtc = gst_bin_get_by_name(GST_BIN(far), "rtc");
    probe(near, "mic", true);
    probe(near, "speaker", false);
    // The other side's webrtcbin is passed as the user data, so a candidate goes straight to it.
    g_signal_connect(nearRtc, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint m, gchar* c, gpointer other) {
                       g_signal_emit_by_name(other, "add-ice-candidate", m, c);
                     }),
                     farRtc);
    g_signal_connect(farRtc, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint m, gchar* c, gpointer other) {
                       g_signal_emit_by_name(other, "add-ice-candidate", m, c);
                     }),
                     nearRtc);
    g_signal_connect(nearRtc, "pad-added", G_CALLBACK(+[](GstElement* rtc, GstPad* pad, gpointer data) {
                       // webrtcbin has sink pads for what it sends as well; only source pads carry
                       // received media.
                       if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
                         return;
                       }
                       auto* self = static_cast<Loopback*>(data);
                       // TRUE exposes the unlinked ends of the chain as the bin's own "sink" and
                       // "src" pads, which the links below use.
                       GstElement* bin = gst_parse_bin_from_description("rtpopusdepay ! opusdec", TRUE, nullptr);
                       gst_bin_add(GST_BIN(self->near), bin);
                       // An element added to a running pipeline does not follow its state by
                       // itself and would not process the audio.
                       gst_element_sync_state_with_parent(bin);
                       GstPad* sink = gst_element_get_static_pad(bin, "sink");
                       gst_pad_link(pad, sink);
                       gst_object_unref(sink);
                       GstElement* play = gst_bin_get_by_name(GST_BIN(self->near), "play");
                       gst_element_link(bin, play);
                       gst_object_unref(play);
                       // Held to the end of the handler, so the count and the wake-up reach
                       // waitForMedia together.
                       std::lock_guard lock(self->mutex);
                       ++self->audioPads;
                       self->changed.notify_all();
                       (void)rtc;
                     }),
                     this);
    g_signal_connect(farRtc, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                       if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
                         return;
                       }
                       auto* self = static_cast<Loopback*>(data);
                       GstElement* bin = gst_parse_bin_from_description(
                           "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! audio/x-raw,rate=48000", TRUE, nullptr);
                       gst_bin_add(GST_BIN(self->far), bin);
                       GstElement* mix = gst_bin_get_by_name(GST_BIN(self->far), "mix");
                       // The way to the mixer is joined and started before the received pad is
                       // linked, so the first buffer finds a complete path.
                       gst_element_link(bin, mix);
                       gst_object_unref(mix);
                       gst_element_sync_state_with_parent(bin);
                       GstPad* sink = gst_element_get_static_pad(bin, "sink");
                       gst_pad_link(pad, sink);
                       gst_object_unref(sink);
                       std::lock_guard lock(self->mutex);
                       ++self->audioPads;
                       self->changed.notify_all();
                     }),
                     this);
    gst_element_set_state(near, GST_STATE_PLAYING);
    gst_element_set_state(far, GST_STATE_PLAYING);
    // The far side offers, as the node agent does.
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(farRtc, "create-offer", nullptr, promise);
    gst_promise_wait(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    // The reply belongs to the promise, so the description is taken out before the promise is
    // released. What comes out is a copy, freed below.
    gst_structure_get(gst_promise_get_reply(promise), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    // The offer must be set on both sides before the near side can create an answer to it.
    wait(farRtc, "set-local-description", offer);
    wait(nearRtc, "set-remote-description", offer);
    gst_webrtc_session_description_free(offer);
    promise = gst_promise_new();
    g_signal_emit_by_name(nearRtc, "create-answer", nullptr, promise);
    gst_promise_wait(promise);
    GstWebRTCSessionDescription* answer = nullptr;
    gst_structure_get(gst_promise_get_reply(promise), "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    gst_promise_unref(promise);
    wait(nearRtc, "set-local-description", answer);
    wait(farRtc, "set-remote-description", answer);
    gst_webrtc_session_description_free(answer);
  }

  // Blocks until webrtcbin has dealt with the description, which keeps the steps of start() in
  // order. The reply itself is not read.
  static void wait(GstElement* rtc, const char* action, GstWebRTCSessionDescription* description) {
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(rtc, action, description, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
  }

  // The count is checked before sleeping, so pads that arrived earlier are not missed. False means
  // that the limit passed with fewer than two.
  bool waitForMedia(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return audioPads >= 2; });
  }

  // Setting both pipelines to NULL first stops their streaming threads, so no probe or pad handler
  // runs while the members go. The null checks cover an object on which start() was never called.
  ~Loopback() {
    for (GstElement* p : {far, near}) {
      if (p != nullptr) {
        gst_element_set_state(p, GST_STATE_NULL);
      }
    }
    for (GstElement* e : {nearRtc, farRtc, near, far}) {
      if (e != nullptr) {
        gst_object_unref(e);
      }
    }
  }
};

void BM_GStreamerLoopbackSetUp(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    // A new pair of pipelines each time, built inside the measured time; reset() takes them down
    // after the time was taken.
    auto loop = std::make_unique<Loopback>();
    loop->start();
    if (!loop->waitForMedia(std::chrono::seconds(10))) {
      state.SkipWithError("the loopback did not connect");
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    state.PauseTiming();
    loop.reset();
    state.ResumeTiming();
  }
  loopback.setUpMs = median(times);
  state.counters["setup_ms"] = loopback.setUpMs;
}

void BM_GStreamerLoopbackRunning(benchmark::State& state) {
  Loopback loop;
  loop.start();
  if (!loop.waitForMedia(std::chrono::seconds(10))) {
    state.SkipWithError("the loopback did not connect");
    return;
  }
  for (auto _ : state) {
    const double cpu = processCpuMs();
    const auto started = std::chrono::steady_clock::now();
    // GStreamer works on its own threads, so this thread can simply sleep while the process's CPU
    // time adds up for both peers.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    loopback.cpuMsPerSecond = (processCpuMs() - cpu) / seconds;
  }
  // Holds the trips since start(), including any from before the measured five seconds.
  const auto all = loop.trips.trips();
  loopback.trips = static_cast<int>(all.size());
  loopback.roundTripMs = median(all);
  state.counters["round_trip_ms"] = loopback.roundTripMs;
  state.counters["cpu_ms_per_s"] = loopback.cpuMsPerSecond;
}

}  // namespace

// UseManualTime makes the report use the value given to SetIterationTime. Eight set-ups feed the
// median.
BENCHMARK(BM_VoiceSessionSetUp)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
// One iteration already lasts five seconds and gathers several ticks.
BENCHMARK(BM_VoiceSessionRunning)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GStreamerLoopbackSetUp)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GStreamerLoopbackRunning)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Qt and GStreamer must be initialised before the benchmarks run, since the benchmarks use both.
// The summary is printed after them, when ours and loopback are filled.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  gst_init(nullptr, nullptr);
  benchmark::Initialize(&argc, argv);
  corvane_bench::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("voice session (gRPC, fake offerer)  set-up %.1f ms, round trip %.1f ms (%d ticks), CPU %.1f ms/s "
              "(offerer process %.1f ms/s)\n",
              ours.setUpMs, ours.roundTripMs, ours.trips, ours.cpuMsPerSecond, ours.peerCpuMsPerSecond);
  std::printf("GStreamer webrtcbin loopback         set-up %.1f ms, round trip %.1f ms (%d ticks), CPU %.1f ms/s "
              "(both peers)\n",
              loopback.setUpMs, loopback.roundTripMs, loopback.trips, loopback.cpuMsPerSecond);
  // Avoids dividing by zero when the loopback did not run. 300 ms against 150 ms prints 2.00.
  if (loopback.setUpMs > 0) {
    std::printf("set-up ratio ours/loopback: %.2f\n", ours.setUpMs / loopback.setUpMs);
  }
  return 0;
}
