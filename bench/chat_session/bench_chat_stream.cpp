// One scripted answer of 10,000 text deltas (100,000 characters) from the fake node agent, through
// the run gateway (gRPC, sequence checks, mapping), the event folding and the screen-update
// scheduler of the message list: once with the 33 ms coalescer and once with every delta
// published at once. Per run:
//   publications per second of the message list;
//   fold CPU per text delta (the loop thread's CPU inside the event handler), for the first and
//   the last tenth of the answer: equal figures mean the per-event work does not grow with the
//   answer; and the fold CPU of the other events;
//   latency from a step event's arrival on the loop to the list's publication of it;
//   the event loop's lag, measured by a 5 ms drift timer while the answer streams (target < 16 ms).
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/session/chat_session_grpc_gateways.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

namespace agent = features::agent;
using namespace std::chrono_literals;

// The script holds 10,022 events: one start, 10,000 deltas, 20 steps (one after every 500 deltas)
// and one completion.
constexpr int kDeltas = 10000;
constexpr int kCharactersPerDelta = 10;
constexpr int kStepEvery = 500;  // a non-delta event between the deltas
// Every fifth delta carries a delay of 1 ms, so the script asks for 2,000 ms of delays in all and
// the answer streams for about two seconds or more.
constexpr int kDeltasPerMillisecond = 5;
const QString kRunId = QStringLiteral("run-bench");

// CPU time of the calling thread alone: time spent waiting, or used by other threads, does not
// count. Only the difference of two readings taken on the same thread means anything.
double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The fields every scripted event shares; callers insert their own on top. The sequence is written
// as a string, the form protobuf's JSON mapping gives 64-bit integers.
QJsonObject runEvent(int sequence, const char* type, const char* phase) {
  return QJsonObject{{"runId", kRunId},
                     {"sequence", QString::number(sequence)},
                     {"type", QString::fromLatin1(type)},
                     {"status", QStringLiteral("RUN_STATUS_RUNNING")},
                     {"streamPhase", QString::fromLatin1(phase)}};
}

// Builds the fake agent's whole script as compact JSON: the canned replies by method path and the
// event stream of the answer. A single counter numbers the events as they are added, so the
// sequence has no gaps or repeats even where steps fall between deltas.
QString scenario() {
  QJsonArray stream;
  int sequence = 0;
  auto add = [&](QJsonObject message, int delayMs = 0) {
    stream.append(QJsonObject{{"message", message}, {"delayMs", delayMs}});
  };
  add(runEvent(++sequence, "RUN_EVENT_TYPE_RUN_STARTED", "STREAM_PHASE_INIT"));
  // The character takes one UTF-16 unit but three bytes in UTF-8. A delta therefore adds 10 to the
  // answer's length while it carries 30 bytes of text on the wire, and a complete answer measures
  // 100,000.
  const QString delta(kCharactersPerDelta, QChar(0x6587));
  for (int i = 1; i <= kDeltas; ++i) {
    QJsonObject e = runEvent(++sequence, "RUN_EVENT_TYPE_MESSAGE_DELTA", "STREAM_PHASE_LLM_DELTA");
    e.insert("textDelta", delta);
    add(e, i % kDeltasPerMillisecond == 0 ? 1 : 0);
    // After delta 500 comes step 1 of 20 with sequence 502, since the start event and 500 deltas
    // went before it. The last step follows delta 10,000, just ahead of the completion.
    if (i % kStepEvery == 0) {
      QJsonObject step = runEvent(++sequence, "RUN_EVENT_TYPE_STEP_UPDATED", "STREAM_PHASE_STEP_START");
      step.insert("agentStep", QJsonObject{{"stepNumber", i / kStepEvery},
                                           {"totalSteps", kDeltas / kStepEvery},
                                           {"description", QStringLiteral("step")}});
      add(step);
    }
  }
  QJsonObject done = runEvent(++sequence, "RUN_EVENT_TYPE_RUN_COMPLETED", "STREAM_PHASE_COMPLETED");
  // Inserting under an existing key replaces its value, so the completion no longer says RUNNING.
  done.insert("status", QStringLiteral("RUN_STATUS_COMPLETED"));
  add(done);

  // The thread id must stay the same as the project's in streamOnce, and the run id the same as in
  // the events.
  const QJsonObject run{{"runId", kRunId}, {"threadId", "t1"}, {"status", "RUN_STATUS_RUNNING"}};
  const QJsonObject methods{
      {"/vantrel.facade.llm.RunService/StartRun", QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"run", run}}}}}},
      {"/vantrel.facade.llm.RunService/WatchRun", QJsonArray{QJsonObject{{"stream", stream}}}},
      {"/vantrel.facade.llm.RunService/ListRuns", QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}}}}}},
  };
  const QJsonObject root{{"machineId", "bench"},
                         {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                         {"methods", methods}};
  return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Raw figures of one run, filled by the metered gateway and by streamOnce. Units differ by field:
// the foldNs values are nanoseconds, the vectors milliseconds.
struct Figures {
  int events = 0;
  int publications = 0;
  double seconds = 0;
  double foldNsFirstTenth = 0;
  double foldNsLastTenth = 0;
  double foldNsMean = 0;
  std::vector<double> latenciesMs;
  std::vector<double> lagsMs;
  std::vector<double> nonDeltaFoldMs;
  QString outcome;
  qsizetype answerLength = 0;
};

// Takes a copy because it sorts. The position is rounded down, without interpolation: of 20
// values, 0.5 gives index 9 (the tenth smallest) and 1.0 gives index 19, the maximum. No values
// give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

// The run gateway with its event stream passed through a meter; everything else forwarded.
class MeteredRunGateway final : public agent::ChatRunGateway {
 public:
  // Keeps references to the caller's figures, clock and pending mark, so those must outlive the
  // gateway and any stream it handed out. streamOnce declares them first for that reason.
  MeteredRunGateway(std::shared_ptr<agent::ChatRunGateway> inner, Figures& figures, QElapsedTimer& wall,
                    std::optional<qint64>& pendingNonDeltaAt)
      : inner_(std::move(inner)), figures_(figures), wall_(wall), pendingNonDeltaAt_(pendingNonDeltaAt) {}

  QCoro::Task<agent::RunStreamSession> startRunStream(agent::ChatRunStart start) override {
    agent::RunStreamSession session = co_await inner_->startRunStream(std::move(start));
    // Metered from the message list's own subscription on, so that no early event is lost.
    auto inner = session.events;
    core::async::Stream<agent::StreamEvent> metered([this, inner](core::async::StreamHandlers<agent::StreamEvent> out) {
      return inner.listen(core::async::StreamHandlers<agent::StreamEvent>{
          .onData =
              [this, out](const agent::StreamEvent& event) {
                // The clock starts at the first event, which leaves the start of the run out of
                // the figures. Until then it is invalid, and the publication and drift callbacks
                // use that to ignore whatever happens before the answer.
                if (figures_.events == 0) wall_.start();
                const bool delta =
                    event.phase == agent::StreamPhase::llmDelta || event.phase == agent::StreamPhase::llmStreaming;
                // Step events change the answer, so each is published (an unchanged one is not).
                if (event.phase == agent::StreamPhase::stepStart) pendingNonDeltaAt_ = wall_.nsecsElapsed();
                // The difference covers everything the handler does synchronously on this thread,
                // including a publication if one is made within the call.
                const double before = threadCpuNs();
                if (out.onData) out.onData(event);
                const double spent = threadCpuNs() - before;
                // Delta costs are kept in arrival order, which lets streamOnce cut out the first
                // and last tenth. Other events go to a separate list, so that the costly
                // completion does not distort the mean per delta.
                if (delta) {
                  foldNs_.push_back(spent);
                } else {
                  figures_.nonDeltaFoldMs.push_back(spent / 1e6);
                }
                ++figures_.events;
              },
          .onError = out.onError,
          .onDone = out.onDone});
    });
    co_return agent::RunStreamSession{session.runId, metered};
  }
  // A resumed or regenerated stream bypasses the meter: its events are not counted and do not
  // start the clock. The benchmark sends one fresh message, which goes through startRunStream.
  agent::RunStreamSession resumeRunStream(QString runId) override { return inner_->resumeRunStream(std::move(runId)); }
  QCoro::Task<agent::RunStreamSession> regenerateRunStream(QString requestId, QList<agent::RunSkillSecretInput> secrets,
                                                         QString sourceRunId) override {
    return inner_->regenerateRunStream(std::move(requestId), std::move(secrets), std::move(sourceRunId));
  }
  QCoro::Task<> cancelRun(QString runId) override { return inner_->cancelRun(std::move(runId)); }
  QCoro::Task<agent::RunInfo> getRunInfo(QString runId) override { return inner_->getRunInfo(std::move(runId)); }
  QCoro::Task<QList<agent::RunInfo>> listRuns(int pageSize, QString threadId) override {
    return inner_->listRuns(pageSize, std::move(threadId));
  }
  QCoro::Task<QList<agent::SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString runId) override {
    return inner_->getRunSkillSecretRequirements(std::move(runId));
  }
  // The workspace views are not part of the figures: they answer empty without a call.
  QCoro::Task<agent::RunWorkspace> getRunWorkspace(QString) override { co_return agent::RunWorkspace{}; }
  QCoro::Task<agent::RunPlan> getRunPlan(QString) override { co_return agent::RunPlan{}; }
  QCoro::Task<agent::RunCostSummary> getRunCostSummary(QString) override { co_return agent::RunCostSummary{}; }
  QCoro::Task<QList<agent::RunPlanRevisionSummary>> listRunPlanRevisions(QString) override { co_return {}; }
  QCoro::Task<agent::RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString) override { co_return {}; }
  QCoro::Task<QList<agent::RunApproval>> listPendingRunApprovals(QString) override { co_return {}; }
  QCoro::Task<agent::ProjectConceptGraph> getProjectConceptGraph(QString) override { co_return {}; }
  QCoro::Task<QList<agent::ProjectMemory>> listProjectMemories(QString, QList<agent::ProjectMemoryStatus>,
                                                             QList<agent::ProjectMemoryTrust>, bool, int) override {
    co_return {};
  }
  core::async::Stream<agent::RunWatchSignal> watchRun(const core::connection::StreamKey& key, QString runId,
                                                      qint64 afterSequence) override {
    return inner_->watchRun(key, std::move(runId), afterSequence);
  }
  core::async::Stream<agent::RunWatchSignal> resyncRun(const core::connection::StreamKey& key, QString runId) override {
    return inner_->resyncRun(key, std::move(runId));
  }
  QCoro::Task<QList<agent::RunGuidanceRuntime>> listRunGuidance(QString) override { co_return {}; }
  QCoro::Task<agent::RunGuidanceRuntime> guideRun(QString, QString, agent::RunGuidanceRuntimeMode,
                                                std::optional<QList<agent::ChatAttachment>>) override {
    co_return agent::RunGuidanceRuntime{};
  }

  [[nodiscard]] const std::vector<double>& foldNs() const { return foldNs_; }

 private:
  std::shared_ptr<agent::ChatRunGateway> inner_;
  Figures& figures_;
  QElapsedTimer& wall_;
  std::optional<qint64>& pendingNonDeltaAt_;
  std::vector<double> foldNs_;
};

// Mean over the half-open range from..to. An empty range gives 0, which is also what the tenths
// become when fewer than ten deltas arrived.
double meanOf(const std::vector<double>& values, std::size_t from, std::size_t to) {
  if (to <= from) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += values[i];
  return sum / static_cast<double>(to - from);
}

// Runs one complete answer with the given publication window. Only the run gateway is real,
// wrapped in the meter; the others come from the fakes. Container, fakes and figures are new on
// each call, so the second run starts without the first one's messages.
Figures streamOnce(const agent::ChatSessionGateways& real, std::chrono::milliseconds window) {
  Figures figures;
  QElapsedTimer wall;
  std::optional<qint64> pendingNonDeltaAt;
  agent::testing::FakeChatGateways fakes;
  fakes.threads->pages.insert("t1", {agent::StoredMessagePage{}});
  auto metered = std::make_shared<MeteredRunGateway>(real.runs, figures, wall, pendingNonDeltaAt);
  agent::ChatSessionGateways gateways = fakes.gateways();
  gateways.runs = metered;
  core::state::ProviderContainer container(agent::testing::ChatSession::overrides(
      fakes, {agent::chatSessionGatewaysProvider.overrideWithValue(gateways),
              agent::streamUpdateWindowProvider.overrideWithValue(window)}));

  agent::ChatProject project;
  project.id = QStringLiteral("p1");
  project.threadId = QStringLiteral("t1");
  // The project selects thread t1 before the message list is first read, so the list opens on the
  // fake's stored page for that thread.
  container.read(agent::currentProjectProvider.notifier()).setProject(project);
  auto follow = container.listen(agent::messageListProvider, [&](const auto&) {
    if (!wall.isValid()) return;
    ++figures.publications;
    // The first publication after a step is taken as the one that shows it. Clearing the mark
    // stops the publications of later deltas from being counted for the same step.
    if (pendingNonDeltaAt) {
      figures.latenciesMs.push_back(static_cast<double>(wall.nsecsElapsed() - *pendingNonDeltaAt) / 1e6);
      pendingNonDeltaAt.reset();
    }
  });
  // The list must have finished loading before the drift timer starts and the message is sent;
  // otherwise loading would overlap with the measured answer.
  core::async::blockingWait(container.read(agent::messageListProvider.future()));

  // The drift timer: each tick's lateness beyond its 5 ms period while the answer streams.
  QTimer drift;
  // Qt's default coarse timers may drift by five percent of the interval; the precise type keeps
  // that slack out of the lag.
  drift.setTimerType(Qt::PreciseTimer);
  drift.setInterval(5);
  QElapsedTimer sinceTick;
  QObject::connect(&drift, &QTimer::timeout, [&] {
    // The first tick only starts the stopwatch. After that, 12 ms between two ticks count as 7 ms
    // of lag, and a tick that comes early counts as 0.
    if (sinceTick.isValid() && wall.isValid()) {
      figures.lagsMs.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 5.0));
    }
    sinceTick.start();
  });
  drift.start();

  const auto outcome = core::async::blockingWait(container.read(agent::messageListProvider.notifier()).sendMessage("bench"),
                                                 std::chrono::seconds(300));
  // Measured from the first event, not from sendMessage, and read before the results are gathered.
  figures.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  drift.stop();
  // Any other outcome becomes "not completed", which main turns into a failing exit code.
  figures.outcome = outcome == agent::MessageSendOutcome::completed ? QStringLiteral("completed") : QStringLiteral("not completed");
  const auto list = container.read(agent::messageListProvider).valueOrNone().value_or(QList<agent::ChatMessage>{});
  // The answer is the last message of the list. Its printed length shows whether the whole text
  // arrived; an empty list leaves 0.
  if (!list.isEmpty()) figures.answerLength = list.last().content.size();

  const auto& fold = metered->foldNs();
  // With 10,000 deltas a tenth is 1,000, so the two means cover entries 0 to 999 and 9,000 to
  // 9,999.
  const std::size_t tenth = fold.size() / 10;
  figures.foldNsFirstTenth = meanOf(fold, 0, tenth);
  figures.foldNsLastTenth = meanOf(fold, fold.size() - tenth, fold.size());
  figures.foldNsMean = meanOf(fold, 0, fold.size());
  return figures;
}

void print(const char* name, const Figures& f) {
  std::printf("%-14s %s, %d events, %lld characters in %.2f s\n", name, qPrintable(f.outcome), f.events,
              static_cast<long long>(f.answerLength), f.seconds);
  std::printf("  publications      %d (%.0f/s)\n", f.publications, f.seconds > 0 ? f.publications / f.seconds : 0.0);
  std::printf("  fold CPU/delta    %.1f us mean, %.1f us first tenth, %.1f us last tenth\n", f.foldNsMean / 1e3,
              f.foldNsFirstTenth / 1e3, f.foldNsLastTenth / 1e3);
  std::printf("  fold CPU/other    %.2f ms median, %.2f ms max (the completed event sanitises the whole answer)\n",
              percentile(f.nonDeltaFoldMs, 0.5), percentile(f.nonDeltaFoldMs, 1.0));
  std::printf("  step → shown      %.2f ms median, %.2f ms max (%zu events)\n", percentile(f.latenciesMs, 0.5),
              percentile(f.latenciesMs, 1.0), f.latenciesMs.size());
  std::printf("  loop lag          %.2f ms p99, %.2f ms max (target < 16 ms)\n", percentile(f.lagsMs, 0.99),
              percentile(f.lagsMs, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(scenario())) {
    std::fprintf(stderr, "bench_chat_stream: the fake node agent did not start\n");
    return 1;
  }
  // The connector is given the files in the fake agent's data directory, so the agent has to be
  // started first. Declared after the agent, the connector is also destroyed before it; the
  // services below depend on the connector in the same way.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  agent::LLMGrpcService service(connector);
  agent::LLMRunService runs(service);
  agent::LLMGoalService goals(service);
  const agent::ChatSessionGateways real = agent::makeGrpcChatSessionGateways(service, runs, goals);

  // Both runs use the same connection and script and differ only in the window. They are printed
  // after both have ended, so console output falls into neither measurement.
  const Figures coalesced = streamOnce(real, 33ms);
  const Figures uncoalesced = streamOnce(real, 0ms);
  print("coalesced", coalesced);
  print("uncoalesced", uncoalesced);
  // The exit code tells only whether both answers completed. A missed timing target does not fail
  // the run.
  return coalesced.outcome == QStringLiteral("completed") && uncoalesced.outcome == QStringLiteral("completed") ? 0 : 1;
}
