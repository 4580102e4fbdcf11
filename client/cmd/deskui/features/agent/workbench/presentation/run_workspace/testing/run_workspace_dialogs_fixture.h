/*
 * Lets a test drive the dialogs without a backend: each fake answers from fields the test sets and
 * records the calls it gets. DialogHarness installs the fakes as provider overrides in the
 * session's container and ties that container to the host widget. A test sets answers or failure
 * flags, opens a dialog under the host, runs settle or advance, and then reads the recorded calls.
 * The services point back at the fakes, so settings can change after construction, but the fakes
 * must stay in place while in use.
 */
#pragma once

// The run workspace dialogs on the fake chat session: a recording goal gateway, fake checkpoint
// and collaboration services, the composer's fake node-agent services and a recording guidance
// submitter, with a host widget in the container's scope to parent the dialogs.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/stream.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_services.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <vector>

namespace features::agent::testing {

// The three mutations record the call before they check fail, so a refused call is still visible
// in calls. Listing leaves no record. The methods are coroutines, so a failure reaches the caller
// when it awaits the task.
class RecordingGoalGateway final : public GoalGateway {
 public:
  // One shape for all mutations, told apart by kind. Fields a call does not use keep their
  // defaults: a "create" has an empty current and an unspecified status.
  struct Call {
    QString kind;
    GoalRuntime current;
    GoalDefinition definition;
    bool unattended = false;
    GoalRuntimeStatus status = GoalRuntimeStatus::unspecified;
    std::optional<GoalCompletion> completion;
    QString projectId;
  };
  QList<GoalRuntime> goals;
  QList<Call> calls;
  bool fail = false;
  // Separate from fail, so a test can break the listing while mutations still work, or the
  // reverse.
  bool failList = false;
  // What createGoal answers. It is not added to goals, so a later listing shows it only if the
  // test puts it there.
  GoalRuntime created;

  QCoro::Task<QList<GoalRuntime>> listGoals(QString) override {
    if (failList) throw FakeFailure("unavailable");
    const auto answer = goals;
    co_return answer;
  }
  QCoro::Task<GoalRuntime> createGoal(QString projectId, GoalDefinition definition) override {
    calls.append({.kind = "create", .definition = definition, .projectId = projectId});
    if (fail) throw FakeFailure("refused");
    const auto answer = created;
    co_return answer;
  }
  // Answers with the runtime it was given; the new definition shows up only in calls.
  QCoro::Task<GoalRuntime> updateGoal(GoalRuntime current, GoalDefinition definition, bool unattended) override {
    calls.append({.kind = "update", .current = current, .definition = definition, .unattended = unattended});
    if (fail) throw FakeFailure("refused");
    co_return current;
  }
  // The answer still has the old status, as the requested one is only recorded.
  QCoro::Task<GoalRuntime> setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                         std::optional<GoalCompletion> completion) override {
    calls.append({.kind = "status", .current = current, .status = status, .completion = completion});
    if (fail) throw FakeFailure("refused");
    co_return current;
  }
};

struct FakeCheckpointServices final {
  QList<CheckpointThread> threads;
  QList<ThreadCheckpointRecord> checkpoints;
  ThreadCheckpointRestorePreviewRecord preview;
  QList<ThreadCheckpointRestoreCall> restores;
  QList<ThreadCheckpointRetryCall> retries;
  QList<QString> compactions;  // request ids
  // Counted before any wait, so a listing that is still held is already included.
  int listings = 0;
  bool failMutations = false;
  Gate gate;  // holds the checkpoint listing
  // Set: each listing waits for an answer of its own, which the test gives in any order.
  bool answerEachListing = false;
  // In call order, one per listing. Completing the second before the first lets a test check that
  // a late, outdated answer does not win. Shared ownership keeps a completer alive for both the
  // test and the waiting coroutine.
  std::vector<std::shared_ptr<core::async::Completer<QList<ThreadCheckpointRecord>>>> heldListings;

  // The coroutine lambdas capture nothing and get the object as self: a coroutine keeps its
  // parameters in its frame, while captures live in the closure, which may be gone by the time it
  // resumes.
  ThreadCheckpointServices services() {
    return ThreadCheckpointServices{
        .listUserThreads = core::async::bindFrame(
            [](auto* self, QString) -> QCoro::Task<QList<CheckpointThread>> {
              const auto answer = self->threads;
              co_return answer;
            },
            this),
        .listCheckpoints = core::async::bindFrame(
            [](auto* self, QString) -> QCoro::Task<QList<ThreadCheckpointRecord>> {
              ++self->listings;
              // This path passes by both the gate and the checkpoints field; the answer is
              // whatever the test completes the entry with.
              if (self->answerEachListing) {
                auto held = std::make_shared<core::async::Completer<QList<ThreadCheckpointRecord>>>();
                self->heldListings.push_back(held);
                co_return co_await held->wait();
              }
              co_await self->gate.pass();
              // Read after the gate, so checkpoints changed while the listing was held are in its
              // answer.
              const auto answer = self->checkpoints;
              co_return answer;
            },
            this),
        .preview = core::async::bindFrame(
            [](auto* self, QString, QString) -> QCoro::Task<ThreadCheckpointRestorePreviewRecord> {
              const auto answer = self->preview;
              co_return answer;
            },
            this),
        .restore = core::async::bindFrame(
            [](auto* self, ThreadCheckpointRestoreCall call) -> QCoro::Task<> {
              self->restores.append(call);
              if (self->failMutations) throw FakeFailure("refused");
              co_return;
            },
            this),
        .retry = core::async::bindFrame(
            [](auto* self, ThreadCheckpointRetryCall call) -> QCoro::Task<> {
              self->retries.append(call);
              if (self->failMutations) throw FakeFailure("refused");
              co_return;
            },
            this),
        .compact = core::async::bindFrame(
            [](auto* self, QString, qint64, QString requestId) -> QCoro::Task<> {
              self->compactions.append(requestId);
              if (self->failMutations) throw FakeFailure("refused");
              co_return;
            },
            this)};
  }
};

struct FakeCollaborationServices final {
  // The arguments of one list call that tests look at; the remaining string argument is not kept.
  struct Listing {
    AgentMessageDirection direction;
    bool attentionOnly;
    QString pageToken;
    bool unreadOnly;
  };
  // Answers by page token; the empty token is the first page.
  QHash<QString, CollaborationActivityPage> pages;
  QList<Listing> listings;
  QList<qint64> watchCursors;
  std::shared_ptr<core::async::BroadcastStream<CollaborationMessage>> live =
      std::make_shared<core::async::BroadcastStream<CollaborationMessage>>(core::async::Delivery::Sync);
  QList<QStringList> marked;
  bool failMarkRead = false;
  Gate markGate;
  QList<ThreadMessageSend> sent;
  bool failSend = false;
  Gate sendGate;
  QList<CollaborationThread> threads;
  bool failThreads = false;
  // Set: listing the project's threads fails with it.
  std::exception_ptr threadsFailure;

  ThreadCollaborationServices services() {
    return ThreadCollaborationServices{
        .list = core::async::bindFrame(
            [](auto* self, AgentMessageDirection direction, bool attention, QString token, QString,
               bool unread) -> QCoro::Task<CollaborationActivityPage> {
              self->listings.append({direction, attention, token, unread});
              // An unknown token yields a default-constructed page, not an error.
              const auto answer = self->pages.value(token);
              co_return answer;
            },
            this),
        .markRead = core::async::bindFrame(
            [](auto* self, QStringList ids, QString) -> QCoro::Task<> {
              // Recorded before the gate, while the failure flag is read after it. A test can thus
              // see the call pending and still decide how it ends; send works the same way.
              self->marked.append(ids);
              co_await self->markGate.pass();
              if (self->failMarkRead) throw FakeFailure("refused");
              co_return;
            },
            this),
        .watch =
            [this](const core::connection::StreamKey&, qint64 after, QString) {
              // The cursor is only recorded. All watchers share one live stream, so messages are
              // not filtered by it. This lambda is no coroutine, so capturing the object is
              // enough.
              watchCursors.append(after);
              return live->stream();
            },
        .send = core::async::bindFrame(
            [](auto* self, ThreadMessageSend send) -> QCoro::Task<> {
              self->sent.append(send);
              co_await self->sendGate.pass();
              if (self->failSend) throw FakeFailure("refused");
              co_return;
            },
            this),
        .listProjectThreads = core::async::bindFrame(
            [](auto* self, QString) -> QCoro::Task<QList<CollaborationThread>> {
              // Checked first, so the specific exception wins when both failure settings are on.
              if (self->threadsFailure) std::rethrow_exception(self->threadsFailure);
              if (self->failThreads) throw FakeFailure("unavailable");
              const auto answer = self->threads;
              co_return answer;
            },
            this)};
  }
};

// The member order matters. The session's initializer calls overrides(), which reads the fakes, so
// they must be declared before it. Members are destroyed in reverse, so the host and the dialogs
// under it go before the session and the fakes.
struct DialogHarness {
  FakeComposerServices composer;
  QList<GuidanceCall> guidance;
  std::shared_ptr<RecordingGoalGateway> goals = std::make_shared<RecordingGoalGateway>();
  FakeCheckpointServices checkpoints;
  FakeCollaborationServices collaboration;
  ChatSession session;
  QWidget host;

  explicit DialogHarness(std::vector<core::state::Override> extra = {}) : session(overrides(std::move(extra))) {
    host.resize(1100, 780);
    core::state::attachScope(host, session.container);
  }

  // Runs while session is still being constructed, so nothing here may use session directly.
  std::vector<core::state::Override> overrides(std::vector<core::state::Override> extra) {
    // Reading session inside the lambda puts it off until the provider is built. Only the goal
    // gateway is replaced; the others stay the session's own fakes.
    extra.push_back(chatSessionGatewaysProvider.overrideWith([this](core::state::Ref&) {
      auto gateways = session.fakes.gateways();
      gateways.goals = goals;
      return gateways;
    }));
    extra.push_back(composerServicesProvider.overrideWithValue(composer.services()));
    extra.push_back(runGuidanceSubmitterProvider.overrideWithValue(RunGuidanceSubmitter(core::async::bindFrame(
        [](auto* self, QString runId, QString content, RunGuidanceRuntimeMode mode,
           std::optional<QList<ChatAttachment>> attachments) -> QCoro::Task<RunGuidanceRuntime> {
          self->guidance.append({runId, content, mode, attachments});
          // Guidance always succeeds here, with a default runtime as its answer.
          co_return RunGuidanceRuntime{};
        },
        this))));
    extra.push_back(threadCheckpointServicesProvider.overrideWithValue(checkpoints.services()));
    extra.push_back(threadCollaborationServicesProvider.overrideWithValue(collaboration.services()));
    return extra;
  }

  // Session work can post Qt events, and those can start more session work, so the two are pumped
  // in turn. The four rounds are a fixed bound, with no check for idleness.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      session.settle();
      QApplication::processEvents();
    }
  }
  // Settles afterwards, so that work set off by the passed time is done before the test looks.
  void advance(std::chrono::milliseconds by) {
    session.advance(by);
    settle();
  }
  void openProject(const QString& projectId = "p1", const QString& threadId = "t1") {
    ChatProject project;
    project.id = projectId;
    project.threadId = threadId;
    project.agentMode = AgentMode::agent;
    session.container.read(currentProjectProvider.notifier()).setProject(project);
    settle();
  }
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return session.container.read(core::feedback::appFeedbackProvider);
  }
  template <class D>
  D* dialog() {
    // Skips hidden ones, because a closed dialog can remain a child of the host. Returns null when
    // no visible dialog of the type exists.
    for (auto* d : host.findChildren<D*>()) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
};

}  // namespace features::agent::testing
