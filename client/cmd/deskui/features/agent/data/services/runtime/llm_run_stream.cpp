// The run of a chat turn: start, resume, regenerate and cancel, the event watch that keeps the
// events in sequence across gaps and outages, and the lighter signal watch of the run workspace,
// whose calls its caller's row opens one at a time.

#include "core/async/clock.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_route_invalidation.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_stream_mappers.h"
#include "features/agent/data/services/runtime/run_input_mapper.h"
#include "features/agent/data/services/runtime/run_snapshot_check.h"
#include "features/agent/data/services/runtime/watch_stream.h"
#include "protocol/llm/run_requests.h"

#include <algorithm>
#include <cstring>

namespace features::agent {

namespace {

using core::connection::RpcStatus;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kRunCallDeadline{15};
constexpr seconds kAttachmentStartDeadline{600};

QString statusName(int code) { return QString::fromUtf8(core::connection::statusCodeName(code).data()); }

// Zero-fills, then clears, every secret value of a request. Copies made by gRPC itself while
// sending (its serialised buffers) are beyond the client's reach and are not wiped.
void wipeRequestSecrets(google::protobuf::RepeatedPtrField<llm_pb::RunSkillSecretInput>& inputs) {
  for (auto& input : inputs) {
    std::string* value = input.mutable_value();
    std::fill(value->begin(), value->end(), '\0');
    input.clear_value();
  }
}

// Wipes the caller's secret buffers when the operation leaves, on whatever path.
class CallerSecretsWipe final {
 public:
  explicit CallerSecretsWipe(QList<RunSkillSecretInput>& secrets) : secrets_(secrets) {}
  CallerSecretsWipe(const CallerSecretsWipe&) = delete;
  CallerSecretsWipe& operator=(const CallerSecretsWipe&) = delete;
  ~CallerSecretsWipe() { wipeCallerSecrets(secrets_); }

 private:
  QList<RunSkillSecretInput>& secrets_;
};

template <class Request>
void addSecretInputs(Request& request, const QList<RunSkillSecretInput>& secrets) {
  for (const auto& secret : secrets) {
    auto* input = request.add_skill_secret_inputs();
    input->set_skill_id(secret.skillId.toStdString());
    input->set_dependency_id(secret.dependencyId.toStdString());
    input->set_consumer_sha256(secret.consumerSha256.constData(), static_cast<std::size_t>(secret.consumerSha256.size()));
    input->set_value(secret.value.constData(), static_cast<std::size_t>(secret.value.size()));
  }
}

template <class Request>
std::function<void(Request&)> requestWipe() {
  return [](Request& sent) { wipeRequestSecrets(*sent.mutable_skill_secret_inputs()); };
}

core::connection::CallOptions watchOptions() {
  return core::services::BaseGrpcService::createCallOptions(LLMRunService::kWatchDeadline);
}

// A gap found where the last one was (nothing came in sequence since), or a replay behind events
// already shown: the run is not moving forward, and replaying again would show the same.
std::exception_ptr stalledRun() {
  return std::make_exception_ptr(core::paging::PagingFailure(core::paging::PagingFailureCause::stalledSequence,
                                                             QStringLiteral("watchRun"), 0));
}

// The gaps of one watch: each asks its reopen policy for the wait before the replay; a gap where
// the last one was, or a replay that ends behind it, ends the watch instead.
class RunGaps final {
 public:
  // The failure that ends the watch, or none and the wait before the replay.
  [[nodiscard]] std::exception_ptr found(std::int64_t last, milliseconds& wait) {
    if (at_ == last) return stalledRun();
    at_ = last;
    return policy_.tryNext(core::paging::ReopenCause::gap, wait);
  }
  [[nodiscard]] bool replayBehind(std::int64_t through) const { return at_ && through < *at_; }

 private:
  // The cursor when the last gap was found.
  std::optional<std::int64_t> at_;
  core::paging::ReopenPolicy policy_{QStringLiteral("watchRun"), LLMRunService::kGapReplays};
};

void logWatchFailure(LLMGrpcService& gateway, int code) {
  gateway.logger().e(QStringLiteral("watchRun 失败: code=") + statusName(code),
                     core::log::LogError::named(QStringLiteral("GrpcError")));
}

// The events of one run session, in sequence order: a gap replays the whole snapshot, an outage
// waits out its back-off and reports itself. Outages, gap replays and failed replays each go
// through their own reopen policy, so that a node agent failing the same way after every reopen
// (one good event or not) brings the watch to a plain end.
class RunEventWatcher final : public CallWatcher<RunEventWatcher, StreamEvent> {
 public:
  RunEventWatcher(LLMGrpcService& gateway, std::shared_ptr<WatchSink<StreamEvent>> sink, QString runId,
                  bool replaySnapshotFirst)
      : CallWatcher(std::move(sink)), gateway_(gateway), runId_(std::move(runId)), replayFirst_(replaySnapshotFirst) {}

  void start() override {
    if (failing([this] { gateway_.ensureInitialized(); })) {
      // Past its row's end the answer's watch keeps trying at its longest wait while the answer is
      // followed: a failure only the stream sees must not leave the answer unfinished.
      followOutages(QStringLiteral("watchRun"), LLMRunService::kOutageReopens, gateway_.nodeAgentReturns(),
                    [gateway = &gateway_] { return gateway->nodeAgentReturnHeld(); },
                    replayFirst_ ? &RunEventWatcher::startReplay : &RunEventWatcher::openWatch);
    }
  }

 private:
  void openWatch(const core::connection::StreamKey& key) {
    open(key, stub(), methods::kWatchRun, protocol::llm::watchRunRequest(runId_, last_), &RunEventWatcher::onEvent,
         &RunEventWatcher::onWatchEnd, watchOptions());
  }

  void onEvent(const llm_pb::RunEvent& event) {
    const auto sequence = event.sequence();
    if (sequence <= last_) {
      return;
    }
    if (sequence != last_ + 1) {
      cancelCall();
      gapFound();
      return;
    }
    last_ = sequence;
    reconnecting_ = false;
    freshSinceNotice_ = true;
    terminalSeen_ = terminalSeen_ || isTerminalRunEvent(event);
    sink_->deliver(mapRunEvent(event));
  }

  void gapFound() {
    milliseconds wait{};
    if (auto end = gaps_.found(last_, wait)) {
      sink_->fail(std::move(end));
      return;
    }
    after(wait, &RunEventWatcher::startReplay);
  }

  void onWatchEnd(const RpcStatus& status) {
    if (!sink_->active()) {
      return;
    }
    if (status.ok() && terminalSeen_) {
      sink_->done();
      return;
    }
    if (status.ok()) {
      // Ended before the run's outcome: a pause like an outage, followed again from the last
      // event after its wait, or at once when the node agent is back.
      reconnecting_ = true;
      if (auto end = outage(core::paging::ReopenCause::ended, &RunEventWatcher::openWatch)) {
        gateway_.logger().w(QStringLiteral("watchRun: 等待本地服务恢复后继续跟随: run=") + runId_,
                            core::log::LogError::of(end));
      }
      return;
    }
    transportFailed(status, &RunEventWatcher::openWatch);
  }

  // The watch or the replay failed on the wire: an outage is waited out and `again` runs.
  void transportFailed(const RpcStatus& status, Step again) {
    const int code = static_cast<int>(status.code());
    if (reconnecting_ && status.code() == grpc::StatusCode::NOT_FOUND) {
      // The node agent reached after the outage (a new one, say) has no such run: it did not
      // survive, and the stream ends without its outcome, as an interrupted run.
      gateway_.logger().w(QStringLiteral("watchRun: 重连后本地服务已没有该 Run: run=") + runId_);
      sink_->done();
      return;
    }
    if (!rpc::isReconnectableWatchCode(code)) {
      if (again == &RunEventWatcher::startReplay) {
        replayFailed(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
        return;
      }
      logWatchFailure(gateway_, code);
      sink_->fail(std::make_exception_ptr(gateway_.handleGrpcError(status.status)));
      return;
    }
    reconnecting_ = true;
    if (auto end = outage(core::paging::ReopenCause::failed, again)) {
      // The answer stays interrupted while the watch waits for the node agent to come back.
      logWatchFailure(gateway_, code);
      gateway_.logger().w(QStringLiteral("watchRun: 等待本地服务恢复后继续跟随: run=") + runId_,
                          core::log::LogError::of(end));
      return;
    }
    // Said once an outage: again only after new events came in sequence since the last notice; an
    // event already shown, sent again before each failure, says nothing new.
    if (outagePolicy().firstOfRow() || freshSinceNotice_) {
      freshSinceNotice_ = false;
      sink_->deliver(StreamEvent::connectionInterruptedEvent(core::services::grpcPublicFailureFromError(status.status).code()));
    }
  }

  void startReplay(const core::connection::StreamKey& key) {
    check_ = RunSnapshotCheck();
    open(key, stub(), methods::kGetRunSnapshot, protocol::llm::getRunSnapshotRequest(runId_), &RunEventWatcher::onFrame,
         &RunEventWatcher::onReplayEnd, watchOptions());
  }

  void onFrame(const llm_pb::RunSnapshotFrame& frame) {
    switch (check_.take(frame)) {
      case RunSnapshotCheck::Step::header:
        sink_->deliver(StreamEvent::snapshotResetEvent());
        return;
      case RunSnapshotCheck::Step::event:
        sink_->deliver(mapRunEvent(frame.event()));
        return;
      case RunSnapshotCheck::Step::violation:
        cancelCall();
        replayFailed(std::make_exception_ptr(core::services::StateError(check_.violation())));
        return;
    }
  }

  void onReplayEnd(const RpcStatus& status) {
    if (!sink_->active()) {
      return;
    }
    if (!status.ok()) {
      transportFailed(status, &RunEventWatcher::startReplay);
      return;
    }
    if (const auto violation = check_.endViolation()) {
      replayFailed(std::make_exception_ptr(core::services::StateError(*violation)));
      return;
    }
    if (gaps_.replayBehind(check_.throughSequence())) {
      sink_->fail(stalledRun());
      return;
    }
    last_ = check_.throughSequence();
    reconnecting_ = false;
    freshSinceNotice_ = true;
    terminalSeen_ = check_.terminal();
    after(milliseconds(0), &RunEventWatcher::openWatch);
  }

  // Each retry of a broken replay starts from its reset event; past the policy's cap the replay's
  // own failure ends the stream, reported once.
  void replayFailed(std::exception_ptr error) {
    milliseconds wait{};
    if (failedReplays_.tryNext(core::paging::ReopenCause::failed, wait)) {
      sink_->fail(std::move(error));
      return;
    }
    after(wait, &RunEventWatcher::startReplay);
  }

  std::function<core::connection::RpcStub()> stub() {
    return [gateway = &gateway_] { return gateway->stub(); };
  }

  LLMGrpcService& gateway_;
  QString runId_;
  bool replayFirst_;
  std::int64_t last_ = 0;
  // Between an outage and the first event or replay of the node agent reached after it.
  bool reconnecting_ = false;
  bool freshSinceNotice_ = false;
  // The run's outcome came: the watch's clean end is its end.
  bool terminalSeen_ = false;
  RunGaps gaps_;
  core::paging::ReopenPolicy failedReplays_{QStringLiteral("getRunSnapshot"), LLMRunService::kFailedReplays};
  RunSnapshotCheck check_;
};

RunWatchSignal signalOf(const llm_pb::RunEvent& event, const QString& runId) {
  RunWatchSignal signal;
  signal.sequence = event.sequence();
  signal.terminal = isTerminalRunEvent(event);
  switch (event.type()) {
    case llm_pb::RUN_EVENT_TYPE_TOOL_CALL_UPDATED:
    case llm_pb::RUN_EVENT_TYPE_SUB_AGENT_UPDATED:
    case llm_pb::RUN_EVENT_TYPE_ARTIFACT_UPDATED:
    case llm_pb::RUN_EVENT_TYPE_FILE_CHANGESET_UPDATED:
      signal.toolActivityChanged = true;
      break;
    case llm_pb::RUN_EVENT_TYPE_RUN_COMPLETED:
      signal.runCompleted = true;
      break;
    case llm_pb::RUN_EVENT_TYPE_PLAN_REVISION_CREATED:
      signal.planRevisionCreated = true;
      break;
    case llm_pb::RUN_EVENT_TYPE_APPROVAL_REQUESTED:
    case llm_pb::RUN_EVENT_TYPE_USER_INPUT_REQUESTED:
      signal.awaitingUser = true;
      break;
    case llm_pb::RUN_EVENT_TYPE_GUIDANCE_ACCEPTED:
    case llm_pb::RUN_EVENT_TYPE_GUIDANCE_CONSUMED:
    case llm_pb::RUN_EVENT_TYPE_GUIDANCE_REJECTED:
    case llm_pb::RUN_EVENT_TYPE_GUIDANCE_CANCELLED:
      signal.guidanceChanged = true;
      break;
    default:
      break;
  }
  signal.routeInvalidation = mapRunRouteInvalidation(event, runId);
  return signal;
}

core::async::Stream<StreamEvent> runEvents(LLMGrpcService& gateway, const QString& runId, bool replaySnapshotFirst) {
  LLMGrpcService* service = &gateway;
  return watchStream<StreamEvent>([service, runId, replaySnapshotFirst](auto sink) {
    return std::make_shared<RunEventWatcher>(*service, std::move(sink), runId, replaySnapshotFirst);
  });
}

template <class Response>
RunStreamSession sessionFor(LLMGrpcService& gateway, const Response& response) {
  if (!response.success() || !response.has_run() || response.run().run_id().empty()) {
    rpc::failWith(gateway, response);
  }
  const QString runId = QString::fromStdString(response.run().run_id());
  return RunStreamSession{runId, runEvents(gateway, runId, false)};
}

}  // namespace

LLMRunService& LLMRunService::instance() {
  static LLMRunService service(LLMGrpcService::instance());
  return service;
}

QCoro::Task<RunStreamSession> LLMRunService::startRunStream(StartRunInput input) {
  const CallerSecretsWipe wipeOnLeave(input.skillSecretInputs);
  gateway_.ensureInitialized();
  if (!input.inputBinding.isValid()) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid argument(s) (inputBinding)"),
                                       QStringLiteral("inputBinding"));
  }
  llm_pb::StartRunRequest request;
  *request.mutable_chat_request() =
      buildChatRequest(input.attachments, input.collaborationMode, input.reasoningEffort, input.selectedSkillIds,
                       input.selectedToolIds, input.threadId, input.userMessage, input.webSearchEnabled);
  *request.mutable_input_context() = mapRunInputContext(input.inputBinding);
  request.set_request_id(input.clientRequestId.toStdString());
  if (input.selectedGoal) {
    request.set_goal_id(input.selectedGoal->goalId.toStdString());
    request.set_expected_goal_version(input.selectedGoal->version);
  }
  addSecretInputs(request, input.skillSecretInputs);
  const bool withAttachments = input.attachments && !input.attachments->isEmpty();
  const auto options = core::services::BaseGrpcService::createCallOptions(withAttachments ? kAttachmentStartDeadline
                                                                                          : kRunCallDeadline);
  const auto alive = lifetime_.token();
  const auto gatewayAlive = gateway_.lifetimeToken();
  const auto stub = gateway_.stub();
  auto result = co_await stub.unaryWiping(methods::kStartRun, std::move(request), options,
                                          requestWipe<llm_pb::StartRunRequest>());
  wipeCallerSecrets(input.skillSecretInputs);
  rpc::requireAlive(gatewayAlive);
  rpc::requireAlive(alive);
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return sessionFor(gateway_, result.response);
}

RunStreamSession LLMRunService::resumeRunStream(QString runId) {
  if (rpc::blank(runId)) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid argument(s) (runId)"), QStringLiteral("runId"));
  }
  return RunStreamSession{runId, runEvents(gateway_, runId, true)};
}

QCoro::Task<RunStreamSession> LLMRunService::regenerateRunStream(QString requestId,
                                                                 QList<RunSkillSecretInput> skillSecretInputs,
                                                                 QString sourceRunId) {
  const CallerSecretsWipe wipeOnLeave(skillSecretInputs);
  gateway_.ensureInitialized();
  if (rpc::blank(sourceRunId)) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid argument(s) (sourceRunId)"),
                                       QStringLiteral("sourceRunId"));
  }
  if (rpc::blank(requestId)) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid argument(s) (requestId)"), QStringLiteral("requestId"));
  }
  llm_pb::RegenerateRunRequest request;
  request.set_source_run_id(sourceRunId.toStdString());
  request.set_request_id(requestId.toStdString());
  addSecretInputs(request, skillSecretInputs);
  const auto alive = lifetime_.token();
  const auto gatewayAlive = gateway_.lifetimeToken();
  const auto stub = gateway_.stub();
  auto result = co_await stub.unaryWiping(methods::kRegenerateRun, std::move(request),
                                          core::services::BaseGrpcService::createCallOptions(kRunCallDeadline),
                                          requestWipe<llm_pb::RegenerateRunRequest>());
  wipeCallerSecrets(skillSecretInputs);
  rpc::requireAlive(gatewayAlive);
  rpc::requireAlive(alive);
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return sessionFor(gateway_, result.response);
}

QCoro::Task<> LLMRunService::cancelRun(QString runId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kCancelRun, protocol::llm::cancelRunRequest(runId),
                                            rpc::raw(kRunCallDeadline));
  rpc::requireSuccess(gateway_, response);
}

core::async::Stream<RunWatchSignal> LLMRunService::watchRun(const core::connection::StreamKey& key, QString runId,
                                                            std::int64_t afterSequence) {
  LLMGrpcService* service = &gateway_;
  return core::connection::openedStream<RunWatchSignal>(
      key, [&](const core::connection::StreamKey& key, core::async::StreamHandlers<RunWatchSignal> h) {
        auto out = std::make_shared<core::async::StreamHandlers<RunWatchSignal>>(std::move(h));
        auto last = std::make_shared<std::int64_t>(afterSequence);
        auto ended = std::make_shared<bool>(false);
        auto holder = std::make_shared<std::weak_ptr<core::connection::ServerStream>>();
        const auto stop = [out, ended, holder](std::exception_ptr error) {
          *ended = true;
          // Nothing after it is read: the call ends here.
          if (const auto call = holder->lock()) call->cancel();
          if (out->onError) out->onError(std::move(error));
        };
        core::connection::StreamHandlers<llm_pb::RunEvent> rpc;
        rpc.onMessage = [out, last, ended, stop, runId](llm_pb::RunEvent event) {
          if (*ended) return;
          const auto sequence = event.sequence();
          if (sequence <= *last) return;
          if (sequence != *last + 1) {
            stop(std::make_exception_ptr(RunWatchGap(*last)));
            return;
          }
          RunWatchSignal signal;
          try {
            signal = signalOf(event, runId);
          } catch (...) {
            stop(std::current_exception());
            return;
          }
          *last = sequence;
          if (out->onData) out->onData(signal);
        };
        rpc.onFinished = [service, out, ended](const RpcStatus& status) {
          if (std::exchange(*ended, true)) return;
          rpc::finishWatchCall(*service, *out, status, [&](int code) { logWatchFailure(*service, code); });
        };
        std::shared_ptr<core::connection::ServerStream> call =
            service->stub().serverStream(key, methods::kWatchRun, protocol::llm::watchRunRequest(runId, afterSequence),
                                         std::move(rpc), watchOptions());
        *holder = call;
        return core::async::Subscription([call] { call->cancel(); });
      });
}

core::async::Stream<RunWatchSignal> LLMRunService::resyncRun(const core::connection::StreamKey& key, QString runId) {
  LLMGrpcService* service = &gateway_;
  return core::connection::openedStream<RunWatchSignal>(
      key, [&](const core::connection::StreamKey& key, core::async::StreamHandlers<RunWatchSignal> h) {
        auto out = std::make_shared<core::async::StreamHandlers<RunWatchSignal>>(std::move(h));
        auto check = std::make_shared<RunSnapshotCheck>();
        auto ended = std::make_shared<bool>(false);
        auto holder = std::make_shared<std::weak_ptr<core::connection::ServerStream>>();
        core::connection::StreamHandlers<llm_pb::RunSnapshotFrame> rpc;
        rpc.onMessage = [out, check, ended, holder](llm_pb::RunSnapshotFrame frame) {
          if (*ended || check->take(frame) != RunSnapshotCheck::Step::violation) return;
          *ended = true;
          if (const auto call = holder->lock()) call->cancel();
          if (out->onError) out->onError(std::make_exception_ptr(core::services::StateError(check->violation())));
        };
        rpc.onFinished = [service, out, check, ended](const RpcStatus& status) {
          if (std::exchange(*ended, true)) return;
          if (!status.ok()) {
            const int code = static_cast<int>(status.code());
            if (!rpc::isReconnectableWatchCode(code)) logWatchFailure(*service, code);
            if (out->onError) out->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
            return;
          }
          if (const auto violation = check->endViolation()) {
            if (out->onError) out->onError(std::make_exception_ptr(core::services::StateError(*violation)));
            return;
          }
          RunWatchSignal signal;
          signal.sequence = check->throughSequence();
          signal.resynced = true;
          if (out->onData) out->onData(signal);
          if (out->onDone) out->onDone();
        };
        std::shared_ptr<core::connection::ServerStream> call =
            service->stub().serverStream(key, methods::kGetRunSnapshot, protocol::llm::getRunSnapshotRequest(runId),
                                         std::move(rpc), watchOptions());
        *holder = call;
        return core::async::Subscription([call] { call->cancel(); });
      });
}

}  // namespace features::agent
