// Two measures of meeting transcription.
//
// Transcript: 2,500 utterances streamed as 10,000 live events (three growing interim versions and
// the final one of each) into the transcript store of the selected meeting, with the transcript
// view shown, ten events per frame. Per run: the store's fold CPU per event for the first and the
// last tenth (equal figures mean the work per event does not grow with the meeting), the frame
// time of the view (median, p99, max) in the first and the last tenth, and the memory the
// transcript holds. Beside it, the same events appended to a plain list, and the same events folded
// into a list copied whole on every change.
//
// Set-up: from the start of a recording to its recording state, over real WebRTC (GStreamer on both
// sides, virtual devices) against the fake node agent's offerer; beside it, the same Opus encode and
// decode chain launched as gst-launch launches it (gst_parse_launch), for one buffer.
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/widgets/utterance_list.h"
#include "features/meeting/testing/fake_meeting_gateway.h"
#include "features/meeting/testing/meeting_live_scenario.h"
#include "features/voice/data/gstreamer_webrtc_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <gst/gst.h>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

namespace mt = features::meeting;

constexpr int kUtterances = 2500;
constexpr int kEvents = kUtterances * 4;
constexpr int kEventsPerFrame = 10;

double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const auto fields = QString::fromLatin1(statm.readAll()).split(QLatin1Char(' '));
  return fields.value(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Event i: utterance i / 4, its (i % 4)-th version; the fourth is final.
mt::UtteranceItem eventAt(int i) {
  const int n = i / 4;
  const int version = i % 4;
  mt::UtteranceItem item;
  item.utteranceId = QStringLiteral("u") + QString::number(n);
  item.meetingId = QStringLiteral("bench");
  item.sequence = n + 1;
  item.speakerName = n % 2 == 0 ? QStringLiteral("主持人") : QStringLiteral("嘉宾");
  item.speakerColor = n % 2 == 0 ? QStringLiteral("#1E88E5") : QStringLiteral("#43A047");
  const QString full = QStringLiteral("第%1句：我们讨论一下下个迭代的会议转写功能和导出格式。").arg(n + 1);
  item.text = full.left(std::max<qsizetype>(1, full.size() * (version + 1) / 4));
  item.startTimeMs = n * 3000LL;
  item.endTimeMs = n * 3000LL + 2500;
  item.isPartial = version < 3;
  return item;
}

struct TenthFigures {
  double foldNsFirst = 0;
  double foldNsLast = 0;
  std::vector<double> framesFirst;
  std::vector<double> framesLast;
};

void transcriptBench() {
  auto gateway = std::make_shared<mt::testing::FakeMeetingGateway>();
  core::state::ProviderContainer container(
      {mt::meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<mt::MeetingGateway>(gateway))});
  QWidget host;
  host.resize(1000, 800);
  auto* column = new QVBoxLayout(&host);
  core::state::attachScope(host, container);
  auto* list = new mt::UtteranceList(&host);
  column->addWidget(list);
  host.show();
  container.read(mt::selectedMeetingIdProvider.notifier()).setState(QStringLiteral("bench"));
  (void)core::async::blockingWait(container.read(mt::utteranceListProvider.future()));
  for (int i = 0; i < 20; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
  auto& store = container.read(mt::utteranceListProvider.notifier());
  const double rssBefore = residentMb();
  TenthFigures figures;
  double foldFirst = 0;
  double foldLast = 0;
  const int tenth = kEvents / 10;
  for (int i = 0; i < kEvents; i += kEventsPerFrame) {
    const double cpu = threadCpuNs();
    for (int k = i; k < i + kEventsPerFrame; ++k) store.appendFromEvent(eventAt(k));
    const double folded = threadCpuNs() - cpu;
    if (i < tenth) foldFirst += folded;
    if (i >= kEvents - tenth) foldLast += folded;
    QElapsedTimer frame;
    frame.start();
    core::async::drainEvents();
    QApplication::processEvents();
    const double ms = static_cast<double>(frame.nsecsElapsed()) / 1e6;
    if (i < tenth) figures.framesFirst.push_back(ms);
    if (i >= kEvents - tenth) figures.framesLast.push_back(ms);
  }
  const double rssAfter = residentMb();
  std::printf("transcript (store + view, %d events, %d lines, %d tiles built)\n", kEvents,
              list->view()->rows().size(), list->view()->builtTiles());
  std::printf("  fold CPU per event: first tenth %.1f us, last tenth %.1f us\n", foldFirst / tenth / 1e3,
              foldLast / tenth / 1e3);
  std::printf("  frame (%d events): first tenth median %.2f ms p99 %.2f ms; last tenth median %.2f ms p99 %.2f ms max %.2f ms\n",
              kEventsPerFrame, percentile(figures.framesFirst, 0.5), percentile(figures.framesFirst, 0.99),
              percentile(figures.framesLast, 0.5), percentile(figures.framesLast, 0.99),
              percentile(figures.framesLast, 1.0));
  std::printf("  memory: %.1f MB more resident after the meeting\n", rssAfter - rssBefore);

  // The same events appended to a plain list: the floor of any fold.
  std::vector<mt::UtteranceItem> plain;
  double plainFirst = 0;
  double plainLast = 0;
  for (int i = 0; i < kEvents; ++i) {
    const double cpu = threadCpuNs();
    plain.push_back(eventAt(i));
    const double spent = threadCpuNs() - cpu;
    if (i < tenth) plainFirst += spent;
    if (i >= kEvents - tenth) plainLast += spent;
  }
  std::printf("plain append: first tenth %.2f us, last tenth %.2f us per event\n", plainFirst / tenth / 1e3,
              plainLast / tenth / 1e3);

  // The same fold on a list copied whole at every change, as a published list would be without chunks.
  QList<mt::UtteranceItem> copied;
  double copyFirst = 0;
  double copyLast = 0;
  for (int i = 0; i < kEvents; ++i) {
    const auto item = eventAt(i);
    const double cpu = threadCpuNs();
    QList<mt::UtteranceItem> next = copied;
    next.detach();
    if (!next.isEmpty() && next.last().sequence == item.sequence) {
      next.last() = item;
    } else {
      next.append(item);
    }
    copied = std::move(next);
    const double spent = threadCpuNs() - cpu;
    if (i < tenth) copyFirst += spent;
    if (i >= kEvents - tenth) copyLast += spent;
  }
  std::printf("whole-list copy per change: first tenth %.1f us, last tenth %.1f us per event\n",
              copyFirst / tenth / 1e3, copyLast / tenth / 1e3);
}

QString setUpScenario() {
  return mt::testing::meetingLiveScenario(
      QJsonDocument::fromJson(R"({"seed": [{"meeting": {"meetingId": "m1", "title": "bench",
          "status": "MEETING_STATUS_CREATED", "languageCode": "zh-CN"}}]})")
          .object(),
      QJsonObject{});
}

void setUpBench() {
  constexpr int kRuns = 8;
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(setUpScenario())) {
    std::printf("set-up: the fake node agent did not start\n");
    return;
  }
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  features::voice::GStreamerWebRtcPlatform platform(features::voice::GStreamerWebRtcPlatform::DeviceMode::virtualDevices);
  features::voice::ScopedWebRtcPlatform usePlatform(platform);
  std::vector<double> ours;
  {
    std::shared_ptr<mt::MeetingGateway> gateway = std::make_shared<mt::MeetingGrpcService>(connector);
    core::state::ProviderContainer container({mt::meetingGatewayProvider.overrideWithValue(gateway)});
    (void)core::async::blockingWait(container.read(mt::meetingListProvider.future()));
    auto recorder = container.read(mt::recordingControllerProvider);
    for (int run = 0; run < kRuns; ++run) {
      QElapsedTimer timer;
      timer.start();
      const auto failed = core::async::blockingWait(recorder->startRecording(QStringLiteral("m1")), std::chrono::seconds(60));
      if (failed) {
        std::printf("set-up run %d failed: %s\n", run, failed->text.toUtf8().constData());
        continue;
      }
      ours.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      (void)core::async::blockingWait(recorder->stopRecording(false), std::chrono::seconds(30));
    }
    core::async::blockingWait(recorder->dispose());
  }
  // What gst-launch runs for this chain, without the process start.
  gst_init(nullptr, nullptr);
  std::vector<double> launch;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "audiotestsrc num-buffers=1 ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! opusenc ! "
        "rtpopuspay ! rtpopusdepay ! opusdec ! fakesink",
        &error);
    if (pipeline == nullptr || error != nullptr) {
      if (error != nullptr) g_error_free(error);
      std::printf("the Opus chain did not build\n");
      break;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                  static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = done != nullptr && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done != nullptr) gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (ok) launch.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  // gst-launch itself, where it is installed (`install-deps.sh bench`): the process start counts too.
  std::vector<double> tool;
  const QString gstLaunch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
  for (int run = 0; run < kRuns && !gstLaunch.isEmpty(); ++run) {
    QElapsedTimer timer;
    timer.start();
    QProcess gst;
    gst.start(gstLaunch, QStringLiteral("-q audiotestsrc num-buffers=1 ! audioconvert ! audioresample ! "
                                        "audio/x-raw,rate=48000,channels=2 ! opusenc ! rtpopuspay ! rtpopusdepay ! "
                                        "opusdec ! fakesink")
                             .split(QLatin1Char(' ')));
    if (gst.waitForFinished(30000) && gst.exitCode() == 0) tool.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("live session set-up (gRPC, WebRTC, fake offerer): median %.1f ms, max %.1f ms over %zu runs\n",
              percentile(ours, 0.5), percentile(ours, 1.0), ours.size());
  std::printf("the same Opus chain as gst-launch runs it (built, one buffer through, torn down): median %.1f ms over %zu runs\n",
              percentile(launch, 0.5), launch.size());
  if (!tool.empty()) {
    std::printf("gst-launch-1.0 of the same chain (process start to one buffer decoded): median %.1f ms over %zu runs\n",
                percentile(tool, 0.5), tool.size());
  }
  if (!launch.empty() && !ours.empty()) {
    std::printf("set-up ratio ours/gst-launch: %.2f\n", percentile(ours, 0.5) / percentile(launch, 0.5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  transcriptBench();
  setUpBench();
  return 0;
}
