/*
 * Stands in for the services behind a chat session with scripted answers kept in memory. A test
 * fills the public fields of a fake, lets the session call it, and reads back the recorded
 * arguments and counters. A Gate in front of a call keeps it in flight until the test releases it,
 * and the failure functions throw inside the call. Run events go through FakeRun, whose stream
 * delivers them while push is still running. FakeChatGateways owns one fake of each kind and hands
 * the same objects to the session and to the test.
 */
#pragma once

// In-process fakes of the chat session gateways. Answers can be held and released late, so
// tests can switch threads or projects while a call is in flight.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

namespace features::agent::testing {

// A failure the fakes raise; isNotFound tells it apart when notFound is set.
struct FakeFailure final : std::runtime_error {
  explicit FakeFailure(const char* what, bool notFound = false) : std::runtime_error(what), notFound(notFound) {}
  bool notFound;
};

// Holds a call until released; a call without a gate answers at once.
class Gate final {
 public:
  // Each held call waits on a completer of its own. It is shared with the deque, so release can
  // drop the deque's copy while the coroutine still uses the other.
  QCoro::Task<> pass() {
    if (!held_) co_return;
    auto completer = std::make_shared<core::async::Completer<>>();
    waiting_.push_back(completer);
    co_await completer->wait();
  }
  void hold() { held_ = true; }
  // Releases every held call (in order) and stops holding.
  void release() {
    // The gate is opened and the list moved out before anything is completed. A resumed call may
    // come back to the gate at once; it must pass, and must not change the list being walked.
    held_ = false;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& c : waiting) c->complete();
  }
  // Lets a test check that a call has really reached the gate before it switches the thread or
  // project.
  [[nodiscard]] int waiting() const { return static_cast<int>(waiting_.size()); }

 private:
  bool held_ = false;
  std::deque<std::shared_ptr<core::async::Completer<>>> waiting_;
};

// One scripted run: the events the test pushes arrive at once (synchronous delivery).
struct FakeRun final {
  QString runId;
  // Copies of a run share this stream, so events pushed through the test's copy reach the
  // listeners of a session made from another copy, such as one kept in resumable.
  std::shared_ptr<core::async::BroadcastStream<StreamEvent>> events =
      std::make_shared<core::async::BroadcastStream<StreamEvent>>(core::async::Delivery::Sync);

  void push(const StreamEvent& event) const { events->add(event); }
  void fail(std::exception_ptr error) const { events->addError(error); }
  void end() const { events->close(); }
  [[nodiscard]] RunStreamSession session() const { return {runId, events->stream()}; }
};

class FakeChatRunGateway final : public ChatRunGateway {
 public:
  Gate startGate;
  std::function<void()> startFailure;  // throws when set
  // Starts and regenerations both answer with this run. A start reads it after its gate, so the
  // test can still replace it while the call is held.
  FakeRun nextRun{.runId = QStringLiteral("run-1")};
  QList<ChatRunStart> starts;
  QHash<QString, FakeRun> resumable;
  QList<QList<RunInfo>> runListAnswers;  // one per listRuns call; the last repeats
  int listRunsCalls = 0;
  Gate listRunsGate;
  QList<RunApproval> pendingApprovals;
  QList<QString> approvalListings;
  QList<QString> cancelled;
  std::function<void()> cancelFailure;
  std::optional<RunInfo> runInfo;
  QList<SkillSecretInputRequirement> secretRequirements;
  QList<QString> regenerations;
  QList<RunWatchSignal> watchSignals;
  std::shared_ptr<core::async::BroadcastStream<RunWatchSignal>> watch =
      std::make_shared<core::async::BroadcastStream<RunWatchSignal>>(core::async::Delivery::Sync);
  QList<QString> watchedRuns;
  QList<QString> resyncedRuns;
  int workspaceReads = 0;
  QList<RunGuidanceRuntime> guidance;

  // The argument is taken by value and so lives in the coroutine frame while the gate is held. It
  // is recorded before the wait, which lets a test see a start that has not been answered yet.
  QCoro::Task<RunStreamSession> startRunStream(ChatRunStart start) override {
    starts.append(start);
    co_await startGate.pass();
    // Checked after the gate, so a failure can be set while the call is already in flight.
    if (startFailure) startFailure();
    co_return nextRun.session();
  }
  // An id that the test did not register gives a default FakeRun, with an empty runId and a new
  // stream, and not an error.
  RunStreamSession resumeRunStream(QString runId) override { return resumable.value(runId).session(); }
  QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<RunSkillSecretInput>,
                                                    QString sourceRunId) override {
    regenerations.append(sourceRunId);
    (void)requestId;
    co_return nextRun.session();
  }
  QCoro::Task<> cancelRun(QString runId) override {
    cancelled.append(runId);
    // The cancellation is recorded even when it fails. The exception is thrown inside the
    // coroutine and reaches the caller where it awaits the task.
    if (cancelFailure) cancelFailure();
    co_return;
  }
  QCoro::Task<RunInfo> getRunInfo(QString runId) override {
    // One runInfo answers for any id; leaving it unset makes the read fail.
    if (!runInfo) throw FakeFailure("no run");
    (void)runId;
    const RunInfo answer = *runInfo;
    co_return answer;
  }
  // As the node agent does, only runs of the asked thread (or naming none) are answered.
  QCoro::Task<QList<RunInfo>> listRuns(int, QString threadId) override {
    // With two scripted answers, successive calls read the indexes 0, 1, 1. With none, the index
    // is -1 and the answer is empty.
    const int at = std::min<int>(listRunsCalls++, static_cast<int>(runListAnswers.size()) - 1);
    // The answer is chosen before the gate. A call that is held and released late therefore
    // returns the list as it was when asked, which is how a test gets an outdated answer.
    QList<RunInfo> answer = at < 0 ? QList<RunInfo>{} : runListAnswers[at];
    co_await listRunsGate.pass();
    answer.removeIf([&](const RunInfo& run) { return !run.threadId.isEmpty() && run.threadId != threadId; });
    co_return answer;
  }
  QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString) override {
    const auto answer = secretRequirements;
    co_return answer;
  }
  QCoro::Task<RunWorkspace> getRunWorkspace(QString) override {
    // The workspace itself is empty; the counter tells a test how often it was reloaded.
    ++workspaceReads;
    co_return RunWorkspace{};
  }
  QCoro::Task<RunPlan> getRunPlan(QString) override { co_return RunPlan{}; }
  QCoro::Task<RunCostSummary> getRunCostSummary(QString) override { co_return RunCostSummary{}; }
  QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString) override { co_return {}; }
  QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString) override { co_return {}; }
  // The same approvals are returned for any project, and the recorded id shows which one was asked
  // for.
  QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) override {
    approvalListings.append(projectId);
    const QList<RunApproval> answer = pendingApprovals;
    co_return answer;
  }
  QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString) override { co_return {}; }
  QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString, QList<ProjectMemoryStatus>, QList<ProjectMemoryTrust>,
                                                        bool, int) override {
    co_return {};
  }
  // Watching and resyncing return the same broadcast stream, whatever the run. Only the two lists
  // of ids tell which call was made, and a pushed signal reaches the listeners of both.
  core::async::Stream<RunWatchSignal> watchRun(const core::connection::StreamKey&, QString runId, qint64) override {
    watchedRuns.append(runId);
    return watch->stream();
  }
  core::async::Stream<RunWatchSignal> resyncRun(const core::connection::StreamKey&, QString runId) override {
    resyncedRuns.append(runId);
    return watch->stream();
  }
  QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString) override {
    const auto answer = guidance;
    co_return answer;
  }
  // Guiding a run does not add to guidance; a test that expects it in the listing fills that list
  // itself.
  QCoro::Task<RunGuidanceRuntime> guideRun(QString, QString, RunGuidanceRuntimeMode,
                                           std::optional<QList<ChatAttachment>>) override {
    co_return RunGuidanceRuntime{};
  }
};

class FakeChatThreadGateway final : public ChatThreadGateway {
 public:
  // Holds listMessages only; the thread listings answer without waiting.
  Gate listGate;
  // Pages per thread, in order; the page token of page n is "p<n>".
  QHash<QString, QList<StoredMessagePage>> pages;
  QList<std::optional<QString>> requestedTokens;
  QHash<QString, QList<ChatThread>> userThreads;
  // Failures are set per project, so one listing can fail while those of other projects succeed.
  QList<QString> userThreadFailures;  // project ids whose listing fails
  int listUserThreadsCalls = 0;
  QList<std::pair<QString, QString>> renames;
  QList<std::pair<QString, int>> ratings;
  int createdThreads = 0;
  QList<QString> createRequestIds;
  std::function<void()> createFailure;  // throws when set
  struct Fork {
    QString requestId, sourceThreadId, throughMessageId, title;
  };
  Gate forkGate;
  QList<Fork> forks;
  std::function<void()> forkFailure;
  struct LifecycleCall {
    ThreadLifecycleAction action;
    qint64 expectedVersion;
    QString requestId, threadId;
  };
  QList<LifecycleCall> lifecycleCalls;
  std::function<void()> lifecycleFailure;
  std::function<void()> clearFailure;  // throws when set
  std::function<void()> renameFailure;

  QCoro::Task<StoredMessagePage> listMessages(QString threadId, std::optional<QString> pageToken) override {
    requestedTokens.append(pageToken);
    co_await listGate.pass();
    // The pages are looked up after the gate, unlike the answers of listRuns, so changes made
    // while the call is held do show in its answer.
    const auto threadPages = pages.value(threadId);
    int at = 0;
    // The token "p2" loses its first letter and gives page 2. No token means page 0, and a page
    // past the end comes back empty.
    if (pageToken) at = pageToken->mid(1).toInt();
    const StoredMessagePage answer = at < threadPages.size() ? threadPages[at] : StoredMessagePage{};
    co_return answer;
  }
  QCoro::Task<> rateMessage(QString messageId, int rating, QString) override {
    ratings.append({messageId, rating});
    co_return;
  }
  QCoro::Task<bool> clearThreadMessages(qint64, QString, QString) override {
    if (clearFailure) clearFailure();
    co_return true;
  }
  QCoro::Task<QList<ChatThread>> listUserThreads(QString projectId) override {
    ++listUserThreadsCalls;
    if (userThreadFailures.contains(projectId)) throw FakeFailure("threads");
    const QList<ChatThread> answer = userThreads.value(projectId);
    co_return answer;
  }
  // Answers from the same threads as listUserThreads, but is not counted and does not fail for the
  // projects in userThreadFailures.
  QCoro::Task<QList<ChatThread>> listThreadTree(QString projectId) override {
    const QList<ChatThread> answer = userThreads.value(projectId);
    co_return answer;
  }
  QCoro::Task<QList<ChatThread>> getThreadAncestry(QString) override { co_return {}; }
  QCoro::Task<ChatThread> createUserThread(QString projectId, QString requestId, QString title) override {
    // The request id is kept even when creation then fails, so a test can compare the ids of a
    // failed try and its repetition. createdThreads counts successes only, so the first thread
    // created is "new-thread-1" however many tries failed before.
    createRequestIds.append(requestId);
    if (createFailure) createFailure();
    ++createdThreads;
    co_return ChatThread{.threadId = QStringLiteral("new-thread-%1").arg(createdThreads),
                         .projectId = projectId,
                         .isUserThread = true,
                         .title = title,
                         .version = 1,
                         .lifecycle = ThreadLifecycle::active};
  }
  QCoro::Task<ChatThread> renameThread(QString threadId, qint64, QString title) override {
    renames.append({threadId, title});
    // The rename is already recorded here, so a refused title can still be checked.
    if (renameFailure) renameFailure();
    // Only the id and the title are set; the other fields of the returned thread have their
    // defaults.
    co_return ChatThread{.threadId = threadId, .title = title};
  }
  QCoro::Task<ChatThread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                     QString title) override {
    forks.append(Fork{requestId, sourceThreadId, throughMessageId, title});
    co_await forkGate.pass();
    if (forkFailure) forkFailure();
    // The number counts requests, failed ones included: after one refused fork the next one is
    // "fork-2".
    co_return ChatThread{.threadId = QStringLiteral("fork-%1").arg(forks.size()),
                         .projectId = projectOfFork,
                         .parentThreadId = sourceThreadId,
                         .isUserThread = true,
                         .title = title,
                         .version = 1,
                         .messageCount = 2,
                         .lifecycle = ThreadLifecycle::active};
  }
  // A fork request names no project, so the test says here which one the new thread reports.
  QString projectOfFork;
  QCoro::Task<ChatThread> mutateThreadLifecycle(ThreadLifecycleAction action, qint64 expectedVersion,
                                                QString requestId, QString threadId) override {
    lifecycleCalls.append(LifecycleCall{action, expectedVersion, requestId, threadId});
    if (lifecycleFailure) lifecycleFailure();
    // The version goes up by one, as after an accepted change: 3 expected gives 4. The lifecycle
    // field is not set to match the action.
    co_return ChatThread{.threadId = threadId, .version = expectedVersion + 1};
  }
};

class FakeChatProjectGateway final : public ChatProjectGateway {
 public:
  Gate listGate;
  QList<ProjectPage> pages;  // page n answers token "" (n = 0) or "t<n>"
  int listCalls = 0;
  // While this is unset, creating a project is refused.
  std::optional<ChatProject> created;
  // There is no default: calling an empty std::function throws std::bad_function_call, so a test
  // that writes a title or a provider sets the matching function first.
  std::function<ChatProject(QString, QString)> updateTitle;  // throws to refuse
  std::function<ChatProject(QString, QString)> updateProvider;
  ProjectPurgeReport purge{.status = ProjectPurgeStatus::completed};
  // Answered in turn before purge; each deletion is recorded.
  QList<ProjectPurgeReport> purgeAnswers;
  struct Deletion {
    QString projectId;
    QString requestId;
    ProjectWorkspaceDisposition disposition;
  };
  QList<Deletion> deletions;
  std::function<void()> deleteFailure;
  std::optional<ChatProject> voiceProject;

  QCoro::Task<ProjectPage> listProjects(QString pageToken) override {
    ++listCalls;
    co_await listGate.pass();
    // An empty token is page 0 and "t1" is page 1. A page past the end comes back as a default
    // ProjectPage.
    const int at = pageToken.isEmpty() ? 0 : pageToken.mid(1).toInt();
    const ProjectPage answer = at < pages.size() ? pages[at] : ProjectPage{};
    co_return answer;
  }
  // Set: a read of one project fails with it.
  std::function<void()> getFailure;
  QCoro::Task<ChatProject> getProject(QString projectId) override {
    // Runs before the lookup, so a test can throw a FakeFailure with notFound set, which the
    // describer recognises, even for a project that is listed.
    if (getFailure) getFailure();
    // Searches the pages that listProjects answers from, so a project has to be on one of them to
    // be read by id.
    for (const ProjectPage& page : pages) {
      for (const ProjectSnapshot& snapshot : page.projects) {
        if (snapshot.project.id == projectId) co_return snapshot.project;
      }
    }
    throw FakeFailure("not found");
  }
  QCoro::Task<ChatProject> createProject(QString, QString title, QString) override {
    if (!created) throw FakeFailure("refused");
    ChatProject project = *created;
    // created is a template: its other fields are returned as set, with the title that was asked
    // for.
    project.title = title;
    co_return project;
  }
  // Holds the title and provider writes while held.
  Gate writeGate;
  QCoro::Task<ChatProject> updateProjectTitle(QString projectId, QString title) override {
    co_await writeGate.pass();
    // The function runs after the gate, so both the result and a refusal come only once the write
    // is released.
    co_return updateTitle(projectId, title);
  }
  QCoro::Task<ChatProject> updateProjectProvider(QString projectId, QString providerId) override {
    co_await writeGate.pass();
    co_return updateProvider(projectId, providerId);
  }
  QCoro::Task<ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                ProjectWorkspaceDisposition disposition) override {
    deletions.append(Deletion{projectId, requestId, disposition});
    if (deleteFailure) deleteFailure();
    // Scripted reports are used up one per deletion, then purge answers the rest. With one entry,
    // the first deletion gets it and the second gets purge. A deletion that fails above uses up
    // none.
    const ProjectPurgeReport answer = purgeAnswers.isEmpty() ? purge : purgeAnswers.takeFirst();
    co_return answer;
  }
  QCoro::Task<ChatProject> resolveVoiceInteractionProject(QString, QString, QString) override {
    if (!voiceProject) throw FakeFailure("refused");
    const ChatProject answer = *voiceProject;
    co_return answer;
  }
};

class FakeFailureDescriber final : public ChatFailureDescriber {
 public:
  // The text is the same for any error, so a test can compare against a fixed string and notice if
  // the raw error text is shown instead.
  [[nodiscard]] QString publicMessage(const std::exception_ptr&) const override {
    return QStringLiteral("public failure");
  }
  [[nodiscard]] bool isNotFound(const std::exception_ptr& error) const override {
    try {
      // The type behind an exception_ptr can only be examined by throwing it again, so error must
      // not be null. Anything other than a FakeFailure counts as not being a not-found error.
      std::rethrow_exception(error);
    } catch (const FakeFailure& failure) {
      return failure.notFound;
    } catch (...) {
      return false;
    }
  }
};

class FakeGoalGateway final : public GoalGateway {
 public:
  QList<GoalRuntime> goals;
  int listCalls = 0;
  QCoro::Task<QList<GoalRuntime>> listGoals(QString) override {
    ++listCalls;
    const auto answer = goals;
    co_return answer;
  }
  // Creating a goal does not add it to goals. The two calls below return the goal they were given
  // without applying the change, so a test that needs the new state puts it into goals.
  QCoro::Task<GoalRuntime> createGoal(QString, GoalDefinition) override { co_return GoalRuntime{}; }
  QCoro::Task<GoalRuntime> updateGoal(GoalRuntime current, GoalDefinition, bool) override { co_return current; }
  QCoro::Task<GoalRuntime> setGoalStatus(GoalRuntime current, GoalRuntimeStatus, std::optional<GoalCompletion>) override {
    co_return current;
  }
};

// The members are shared pointers, so a copy of this struct still refers to the same fakes and
// counters.
struct FakeChatGateways final {
  std::shared_ptr<FakeChatRunGateway> runs = std::make_shared<FakeChatRunGateway>();
  std::shared_ptr<FakeChatThreadGateway> threads = std::make_shared<FakeChatThreadGateway>();
  std::shared_ptr<FakeChatProjectGateway> projects = std::make_shared<FakeChatProjectGateway>();
  std::shared_ptr<FakeGoalGateway> goals = std::make_shared<FakeGoalGateway>();
  // Onboarding milestones the chat recorded.
  std::shared_ptr<int> aiAnswerMarks = std::make_shared<int>(0);
  std::shared_ptr<int> resultSavedMarks = std::make_shared<int>(0);

  // The session gets the very objects the test holds, so fields changed after the container was
  // built still take effect on later calls.
  [[nodiscard]] ChatSessionGateways gateways() const {
    return ChatSessionGateways{.runs = runs,
                               .threads = threads,
                               .projects = projects,
                               .failures = std::make_shared<FakeFailureDescriber>(),
                               .goals = goals};
  }
};

}  // namespace features::agent::testing
