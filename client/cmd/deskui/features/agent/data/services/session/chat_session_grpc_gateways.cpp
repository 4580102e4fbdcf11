/*
 * Adapts the node agent's gRPC services to the gateway interfaces of the chat session: domain
 * values go out as wire messages, and answers come back mapped to domain types. The adapters hold
 * references to the services and no state of their own. Where a response carries a success flag, a
 * failed one is thrown as a public failure, except for a page of projects, which carries its
 * failure inside. One set of gateways is built for the process, and the watch functions at the end
 * derive the chat's connection, space and milestone inputs from providers.
 */
#include "features/agent/data/services/session/chat_session_grpc_gateways.h"

#include "core/connection/connection_providers.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/agent/data/services/conversation_export_service.h"
#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/route/execution_route_grpc_gateway.h"
#include "features/agent/data/services/session/chat_session_mappers.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/llm_chat_controller.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/first_task/domain/first_task_providers.h"

#include <stdexcept>

namespace features::agent {
namespace {

// Mapped outside the coroutines: braced temporaries inside a coroutine's body are where
// compilers still go wrong.
ProjectPurgeReport mapPurgeReport(const llm_pb::ProjectPurgeReport& report) {
  ProjectPurgeReport out;
  out.projectId = QString::fromStdString(report.project_id());
  // The enum is mapped by name, so the domain enum need not share the wire numbering.
  switch (report.status()) {
    case llm_pb::PROJECT_PURGE_STATUS_PREPARED: out.status = ProjectPurgeStatus::prepared; break;
    case llm_pb::PROJECT_PURGE_STATUS_RUNNING: out.status = ProjectPurgeStatus::running; break;
    case llm_pb::PROJECT_PURGE_STATUS_BLOCKED: out.status = ProjectPurgeStatus::blocked; break;
    case llm_pb::PROJECT_PURGE_STATUS_COMPLETED: out.status = ProjectPurgeStatus::completed; break;
    case llm_pb::PROJECT_PURGE_STATUS_PARTIAL: out.status = ProjectPurgeStatus::partial; break;
    case llm_pb::PROJECT_PURGE_STATUS_FAILED: out.status = ProjectPurgeStatus::failed; break;
    // A status without a case above reads as unspecified and does not fail the report.
    default: out.status = ProjectPurgeStatus::unspecified;
  }
  for (const auto& resource : report.resources()) {
    ProjectPurgeResource mapped;
    // Kind and outcome, and the blocker's kind below, keep their wire numbers. Values this client
    // has no name for survive, but whoever reads them must compare against the wire enums.
    mapped.kind = static_cast<int>(resource.kind());
    mapped.outcome = static_cast<int>(resource.outcome());
    mapped.deletedItems = resource.deleted_items();
    out.resources.append(mapped);
  }
  for (const auto& blocker : report.blockers()) {
    ProjectPurgeBlocker mapped;
    mapped.kind = static_cast<int>(blocker.kind());
    mapped.count = blocker.count();
    out.blockers.append(mapped);
  }
  out.retryRequired = report.retry_required();
  return out;
}

using core::services::CommonPublicFailure;

// Keeps absent and empty apart: no list stays no list, and an empty list stays an empty one. Each
// attachment already holds a serialized wire message, which is parsed back here instead of being
// rebuilt field by field. The result is all or nothing: one attachment that does not parse fails
// the whole list.
std::optional<QList<llm_pb::Attachment>> wireAttachments(const std::optional<QList<ChatAttachment>>& attachments) {
  if (!attachments) return std::nullopt;
  QList<llm_pb::Attachment> out;
  for (const ChatAttachment& attachment : *attachments) {
    llm_pb::Attachment wire;
    if (!wire.ParseFromArray(attachment.encoded.constData(), static_cast<int>(attachment.encoded.size()))) {
      // Both callers convert before they call their service, so a broken attachment means that no
      // run is started and no guidance is sent. They are coroutines, so the exception reaches
      // whoever awaits their task.
      throw std::invalid_argument("attachments");
    }
    out.append(wire);
  }
  return out;
}

// Sends guidance to the goal service and everything else to the run service. Most methods only
// move their arguments on; the work done here is converting attachments and building the input
// structs.
class GrpcChatRunGateway final : public ChatRunGateway {
 public:
  GrpcChatRunGateway(LLMRunService& runs, LLMGoalService& goals) : runs_(runs), goals_(goals) {}

  QCoro::Task<RunStreamSession> startRunStream(ChatRunStart start) override {
    // The start request was taken by value and lives in the coroutine's frame, so its members can
    // be moved out. The initialisers must stay in the declaration order of StartRunInput.
    // Attachments are converted first, so a throw there happens before anything has been moved.
    StartRunInput input{.attachments = wireAttachments(start.attachments),
                        .collaborationMode = start.collaborationMode,
                        .selectedGoal = std::move(start.selectedGoal),
                        .inputBinding = std::move(start.inputBinding),
                        .reasoningEffort = start.reasoningEffort,
                        .clientRequestId = std::move(start.clientRequestId),
                        .selectedSkillIds = std::move(start.selectedSkillIds),
                        .selectedToolIds = std::move(start.selectedToolIds),
                        .skillSecretInputs = std::move(start.skillSecretInputs),
                        .threadId = std::move(start.threadId),
                        .userMessage = std::move(start.userMessage),
                        .webSearchEnabled = start.webSearchEnabled};
    co_return co_await runs_.startRunStream(std::move(input));
  }
  // A plain call and not a coroutine: the caller holds the session at once, with nothing to await.
  RunStreamSession resumeRunStream(QString runId) override { return runs_.resumeRunStream(std::move(runId)); }
  QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<RunSkillSecretInput> secrets,
                                                    QString sourceRunId) override {
    co_return co_await runs_.regenerateRunStream(std::move(requestId), std::move(secrets), std::move(sourceRunId));
  }
  QCoro::Task<> cancelRun(QString runId) override { co_await runs_.cancelRun(std::move(runId)); }
  QCoro::Task<RunInfo> getRunInfo(QString runId) override { co_return co_await runs_.getRunInfo(std::move(runId)); }
  QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId) override {
    co_return co_await runs_.listRuns(pageSize, std::move(threadId));
  }
  QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId) override {
    co_return co_await runs_.getRunSkillSecretRequirements(std::move(sourceRunId));
  }
  QCoro::Task<RunWorkspace> getRunWorkspace(QString runId) override {
    co_return co_await runs_.getRunWorkspace(std::move(runId));
  }
  QCoro::Task<RunPlan> getRunPlan(QString runId) override { co_return co_await runs_.getRunPlan(std::move(runId)); }
  QCoro::Task<RunCostSummary> getRunCostSummary(QString runId) override {
    co_return co_await runs_.getRunCostSummary(std::move(runId));
  }
  QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId) override {
    co_return co_await runs_.listRunPlanRevisions(std::move(runId));
  }
  QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId) override {
    co_return co_await runs_.getRunRuntimeMetricsSummary(std::move(threadId));
  }
  QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) override {
    co_return co_await runs_.listPendingRunApprovals(std::move(projectId));
  }
  QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId) override {
    co_return co_await runs_.getProjectConceptGraph(std::move(projectId));
  }
  QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, QList<ProjectMemoryStatus> statuses,
                                                        QList<ProjectMemoryTrust> trustLevels, bool includeExpired,
                                                        int pageSize) override {
    // A named value, in keeping with the rule on braced temporaries above. The parameters arrive
    // in another order than the query's fields, so match them by name when adding one.
    ProjectMemoryQuery query{.includeExpired = includeExpired,
                             .pageSize = pageSize,
                             .statuses = std::move(statuses),
                             .trustLevels = std::move(trustLevels)};
    co_return co_await runs_.listProjectMemories(std::move(projectId), std::move(query));
  }
  // The service's stream is returned as it is, under the caller's key, so listening and cancelling
  // act on it directly.
  core::async::Stream<RunWatchSignal> watchRun(const core::connection::StreamKey& key, QString runId,
                                               qint64 afterSequence) override {
    return runs_.watchRun(key, std::move(runId), afterSequence);
  }
  // Takes no sequence, unlike watchRun, but yields the same signal type, so one listener can
  // handle both.
  core::async::Stream<RunWatchSignal> resyncRun(const core::connection::StreamKey& key, QString runId) override {
    return runs_.resyncRun(key, std::move(runId));
  }
  QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId) override {
    co_return co_await goals_.listRunGuidance(std::move(runId));
  }
  // The attachments are converted while the arguments are evaluated, before the goal service is
  // entered.
  QCoro::Task<RunGuidanceRuntime> guideRun(QString runId, QString content, RunGuidanceRuntimeMode mode,
                                           std::optional<QList<ChatAttachment>> attachments) override {
    co_return co_await goals_.guideRun(std::move(runId), std::move(content), mode, wireAttachments(attachments));
  }

 private:
  // Not owned: both services must outlive this gateway.
  LLMRunService& runs_;
  LLMGoalService& goals_;
};

// Gives the chat its threads and stored messages in domain types. Only listMessages looks at a
// success flag; the other calls receive bare results from the service.
class GrpcChatThreadGateway final : public ChatThreadGateway {
 public:
  explicit GrpcChatThreadGateway(LLMGrpcService& service) : service_(service) {}

  QCoro::Task<StoredMessagePage> listMessages(QString threadId, std::optional<QString> pageToken) override {
    const llm_pb::ListThreadMessagesResponse response =
        co_await service_.listMessages(std::move(threadId), std::move(pageToken));
    // The service hands this response over unchecked. Without the test a failed read would look
    // like a page without messages.
    if (!response.success()) throw core::services::commonPublicFailureFromError(rpc::errorOf(response));
    StoredMessagePage page;
    page.nextPageToken = QString::fromStdString(response.next_page_token());
    for (const llm_pb::Message& message : response.messages()) {
      // One wire message may map to several chat messages or to none; only the first is kept. This
      // local hides the static helper of the same name inside the loop.
      const QList<ChatMessage> mapped = mapProjectMessage(message);
      // An entry is added even when nothing was mapped, so the page has one entry for each stored
      // message: 10 messages of which 2 do not map give 10 entries, 2 of them without a chat
      // message. The id and the encoded bytes remain available for those.
      page.messages.append(StoredChatMessage{.id = QString::fromStdString(message.message_id()),
                                             .encoded = protocol::common::deterministicBytes(message),
                                             .mapped = mapped.isEmpty() ? std::nullopt
                                                                        : std::optional<ChatMessage>(mapped.first())});
    }
    co_return page;
  }
  QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) override {
    co_await service_.rateMessage(std::move(messageId), rating, std::move(threadId));
  }
  QCoro::Task<bool> clearThreadMessages(qint64 expectedVersion, QString requestId, QString threadId) override {
    const auto result = co_await service_.clearThreadMessages(expectedVersion, std::move(requestId), std::move(threadId));
    // Any other status answers false without throwing, so callers have to look at the result.
    co_return result.status() == llm_pb::THREAD_CLEAR_STATUS_COMPLETED;
  }
  QCoro::Task<QList<ChatThread>> listUserThreads(QString projectId) override {
    co_return mapped(co_await service_.listUserThreads(std::move(projectId)));
  }
  QCoro::Task<QList<ChatThread>> listThreadTree(QString projectId) override {
    co_return mapped(co_await service_.listThreadTree(std::move(projectId)));
  }
  QCoro::Task<QList<ChatThread>> getThreadAncestry(QString threadId) override {
    co_return mapped(co_await service_.getThreadAncestry(std::move(threadId)));
  }
  QCoro::Task<ChatThread> createUserThread(QString projectId, QString requestId, QString title) override {
    co_return mapProtoThread(
        co_await service_.createUserThread(std::move(projectId), std::move(requestId), std::move(title)));
  }
  QCoro::Task<ChatThread> renameThread(QString threadId, qint64 expectedVersion, QString title) override {
    co_return mapProtoThread(co_await service_.renameThread(std::move(threadId), expectedVersion, std::move(title)));
  }
  QCoro::Task<ChatThread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                     QString title) override {
    // Filled by name because every field is a string; the thread id here is the source of the
    // fork.
    ThreadForkRequest fork;
    fork.requestId = std::move(requestId);
    fork.sourceThreadId = std::move(sourceThreadId);
    fork.throughMessageId = std::move(throughMessageId);
    fork.title = std::move(title);
    co_return mapProtoThread(co_await service_.forkThread(std::move(fork)));
  }
  QCoro::Task<ChatThread> mutateThreadLifecycle(ThreadLifecycleAction action, qint64 expectedVersion,
                                                QString requestId, QString threadId) override {
    // The action is converted by number, so the domain enum and the wire enum must keep equal
    // values. Renumbering either would send a different action without a compile error.
    ThreadLifecycleMutation mutation{.action = static_cast<llm_pb::ThreadLifecycleAction>(static_cast<int>(action)),
                                     .expectedVersion = expectedVersion,
                                     .requestId = std::move(requestId),
                                     .threadId = std::move(threadId)};
    co_return mapProtoThread(co_await service_.mutateThreadLifecycle(std::move(mutation)));
  }

 private:
  // Keeps the order of the list it is given. The callers pass the awaited result directly; that
  // temporary lives until the call has returned, so the reference stays valid.
  static QList<ChatThread> mapped(const QList<llm_pb::Thread>& threads) {
    QList<ChatThread> out;
    out.reserve(threads.size());
    for (const llm_pb::Thread& thread : threads) out.append(mapProtoThread(thread));
    return out;
  }
  LLMGrpcService& service_;
};

// Gives the chat its projects. Calls that answer a single project treat a response without one as
// a failure even when it reports success, because protobuf would otherwise hand an empty default
// project to the mapper.
class GrpcChatProjectGateway final : public ChatProjectGateway {
 public:
  explicit GrpcChatProjectGateway(LLMGrpcService& service) : service_(service) {}

  QCoro::Task<ProjectPage> listProjects(QString pageToken) override {
    const llm_pb::ListProjectsResponse response = co_await service_.listProjects(50, std::move(pageToken));
    ProjectPage page;
    // Here a failure is data and not an exception, so the caller can handle a failed page while it
    // keeps what it has read.
    page.success = response.success();
    // The failure is set only when the response carries an error. A failed page may therefore have
    // a null failure: decide by the success flag and not by the pointer.
    if (!page.success && response.has_error()) {
      page.failure = std::make_exception_ptr(core::services::commonPublicFailureFromError(response.error()));
    }
    page.nextPageToken = QString::fromStdString(response.next_page_token());
    for (const llm_pb::Project& project : response.projects()) {
      // The serialized project is kept beside the mapped one, so the snapshot still holds what the
      // mapping leaves out.
      page.projects.append(
          ProjectSnapshot{.project = mapProtoProject(project), .encoded = protocol::common::deterministicBytes(project)});
    }
    co_return page;
  }
  QCoro::Task<ChatProject> getProject(QString projectId) override {
    const auto read = co_await service_.getProject(std::move(projectId));
    if (!read.success() || !read.has_project()) {
      throw core::services::commonPublicFailureFromError(rpc::errorOf(read));
    }
    co_return mapProtoProject(read.project());
  }
  QCoro::Task<ChatProject> createProject(QString providerId, QString title, QString workspacePath) override {
    const auto response =
        co_await service_.createProject(std::nullopt, std::move(providerId), std::move(title), std::move(workspacePath));
    if (!response.success() || !response.has_project()) {
      // Logged before the throw, and limited to the name of the error code: the title and the
      // workspace path stay out of the log. UNKNOWN stands for a response that failed without an
      // error message.
      service_.logger().e(QStringLiteral("创建项目失败: code=") +
                          (response.has_error() ? core::services::errorCodeName(response.error().code())
                                                : QStringLiteral("UNKNOWN")));
      throw core::services::commonPublicFailureFromError(rpc::errorOf(response));
    }
    co_return mapProtoProject(response.project());
  }
  QCoro::Task<ChatProject> updateProjectTitle(QString projectId, QString title) override {
    // Named, not a braced temporary inside the awaited call: that form corrupted the heap here.
    ProjectUpdate update;
    // Only the title is set in this update, as only the provider is in updateProjectProvider.
    update.title = title;
    const auto response = co_await service_.updateProject(std::move(projectId), std::move(update));
    if (!response.success() || !response.has_project()) {
      throw core::services::commonPublicFailureFromError(rpc::errorOf(response));
    }
    co_return mapProtoProject(response.project());
  }
  QCoro::Task<ChatProject> updateProjectProvider(QString projectId, QString providerId) override {
    ProjectUpdate update;
    update.providerId = providerId;
    // The project id is copied here and not moved, because the read below needs it again.
    const auto updated = co_await service_.updateProject(projectId, std::move(update));
    // Only success is asked for, since the project to return comes from the read that follows.
    if (!updated.success()) throw core::services::commonPublicFailureFromError(rpc::errorOf(updated));
    // Runs after the update has succeeded. An exception from here on therefore does not mean that
    // the provider change was refused.
    const auto read = co_await service_.getProject(projectId);
    if (!read.success() || !read.has_project()) {
      throw core::services::commonPublicFailureFromError(rpc::errorOf(read));
    }
    co_return mapProtoProject(read.project());
  }
  QCoro::Task<ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                ProjectWorkspaceDisposition disposition) override {
    // Deletion of the managed workspace is requested for exactly one value; every other
    // disposition is sent as keep, so a value added later does not delete files by default.
    const auto report = co_await service_.deleteProject(
        std::move(projectId), std::move(requestId),
        disposition == ProjectWorkspaceDisposition::deleteManaged ? llm_pb::PROJECT_WORKSPACE_DISPOSITION_DELETE_MANAGED
                                                                  : llm_pb::PROJECT_WORKSPACE_DISPOSITION_KEEP);
    // A blocked, partial or failed purge comes back as an ordinary report. Callers must read its
    // status and not take the absence of an exception for completion.
    co_return mapPurgeReport(report);
  }
  QCoro::Task<ChatProject> resolveVoiceInteractionProject(QString expectedSpaceId, QString providerId,
                                                          QString requestId) override {
    const auto response = co_await service_.resolveVoiceInteractionProject(std::move(expectedSpaceId),
                                                                           std::move(providerId), std::move(requestId));
    if (!response.success() || !response.has_project()) {
      throw core::services::commonPublicFailureFromError(rpc::errorOf(response));
    }
    co_return mapProtoProject(response.project());
  }

 private:
  LLMGrpcService& service_;
};

// Lets the chat judge failures it holds as exception pointers without knowing the failure types of
// the service layer.
class PublicFailureDescriber final : public ChatFailureDescriber {
 public:
  [[nodiscard]] QString publicMessage(const std::exception_ptr& error) const override {
    return core::services::publicErrorMessage(error);
  }
  [[nodiscard]] bool isNotFound(const std::exception_ptr& error) const override {
    // The type behind an exception pointer can be examined only by rethrowing it. The pointer must
    // not be null, as std::rethrow_exception requires.
    try {
      std::rethrow_exception(error);
    } catch (const CommonPublicFailure& failure) {
      // A public failure of another kind is false too, as is any exception of another type, caught
      // below.
      return failure.kind() == core::services::CommonPublicFailureKind::notFound;
    } catch (...) {
      return false;
    }
  }
};

}  // namespace

// Wires one adapter per interface over the given services. The adapters keep references, so the
// services must outlive every copy of the returned set, including copies of the single shared
// pointers.
ChatSessionGateways makeGrpcChatSessionGateways(LLMGrpcService& service, LLMRunService& runs, LLMGoalService& goals) {
  // The initialisers follow the declaration order of ChatSessionGateways. The route pointer has a
  // deleter that does nothing, so releasing its last copy leaves the process-wide instance alone;
  // a default deleter would try to delete an object that this set does not own.
  return ChatSessionGateways{.runs = std::make_shared<GrpcChatRunGateway>(runs, goals),
                             .threads = std::make_shared<GrpcChatThreadGateway>(service),
                             .projects = std::make_shared<GrpcChatProjectGateway>(service),
                             .failures = std::make_shared<PublicFailureDescriber>(),
                             .goals = std::make_shared<GrpcGoalGateway>(),
                             // The process-wide route gateway, owned elsewhere.
                             .routes = std::shared_ptr<ExecutionRouteGateway>(&ExecutionRouteGrpcGateway::instance(),
                                                                              [](ExecutionRouteGateway*) {})};
}

ChatSessionGateways processChatSessionGateways() {
  // Built on the first call, and C++ guarantees that this happens once even when threads race.
  // Later calls return copies of the shared pointers, so all callers use the same adapters.
  static const ChatSessionGateways gateways = makeGrpcChatSessionGateways(
      LLMGrpcService::instance(), LLMRunService::instance(), LLMGoalService::instance());
  return gateways;
}

// Watches the revision as well as the id, so a caller is also notified when the revision changes
// while the space id stays the same.
ChatActiveSpace watchChatActiveSpace(core::state::Ref& ref) {
  return ChatActiveSpace{.spaceId = ref.watch(identity::activeSpaceIdProvider),
                         .revision = ref.watch(identity::activeSpaceRevisionProvider)};
}

// True only while the node agent is connected and no return is held: connected with a held return
// answers false.
bool watchNodeAgentConnected(core::state::Ref& ref) {
  // Kept in a variable and not tested at once, so that the two watches below are registered even
  // while disconnected.
  const bool connected = ref.watch(core::connection::isConnectedProvider);
  // A held return ends with the return told, or with another process followed.
  (void)ref.watch(core::connection::nodeAgentReturnsProvider);
  (void)ref.watch(core::connection::nodeAgentInstanceProvider);
  // returnHeld() is an ordinary method call and not a watched value. The two watches above, whose
  // results are dropped, are what gets this expression evaluated again; removing them as unused
  // could leave a stale answer.
  return connected && !ref.watch(core::connection::nodeAgentConnectorProvider)->returnHeld();
}

// Answers two callbacks for the chat to run when it reaches a milestone; nothing is marked by
// calling this function.
ChatMilestones watchChatMilestones(core::state::Ref& ref) {
  // The progress is read when a milestone is reached, so that the chat does not load it early.
  core::state::Ref held = ref;
  // Each callback captures its own copy of the ref, since it may run long after this function has
  // returned and the caller's reference may be gone by then. They are mutable because a captured
  // copy is otherwise const inside the lambda.
  return ChatMilestones{
      .aiAnswerSucceeded =
          [held]() mutable {
            return held.read(first_task::firstTaskProgressControllerProvider.notifier()).markAiAnswerSucceeded();
          },
      .resultSaved =
          [held]() mutable {
            return held.read(first_task::firstTaskProgressControllerProvider.notifier()).markResultSaved();
          }};
}

// One export service for the whole process, created on the first call. The static pointer keeps it
// alive after callers drop their copies.
std::shared_ptr<ConversationExportService> processConversationExportService() {
  static const auto service = std::make_shared<FileConversationExportService>();
  return service;
}

}  // namespace features::agent
