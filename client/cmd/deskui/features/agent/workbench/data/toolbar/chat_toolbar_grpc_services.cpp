// The toolbar's and the chat dialogs' node-agent services over the agent runtime gateway.

#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/base_grpc_service.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/project_gateway.h"
#include "features/agent/data/services/session/chat_session_mappers.h"
#include "vantrel/facade/llm/inbox.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"
#include "vantrel/facade/llm/projects.pb.h"
#include "vantrel/facade/llm/threads.pb.h"
#include "core/widgets/file_pick.h"

#include <QFileDialog>

namespace features::agent {
namespace {

// Reduces a wire access rule to the few kinds the speech settings care about. Both the resource
// and its operation must match: a microphone rule for an operation other than capture does not
// count as microphoneCapture. Each has_ test comes first because protobuf returns a default
// message for an absent field.
SpeechAccess speechAccessOf(const llm_pb::AgentResourceAccess& access) {
  if (access.has_device() && access.device().kind() == llm_pb::AGENT_DEVICE_KIND_MICROPHONE &&
      access.device().operation() == llm_pb::AGENT_DEVICE_OPERATION_CAPTURE) {
    return SpeechAccess::microphoneCapture;
  }
  if (access.has_plugin() && access.plugin().operation() == llm_pb::AGENT_PLUGIN_OPERATION_INVOKE) {
    return SpeechAccess::pluginInvoke;
  }
  if (access.has_compute() && access.compute().operation() == llm_pb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE) {
    return SpeechAccess::remoteInference;
  }
  if (access.has_transfer() && access.transfer().operation() == llm_pb::AGENT_TRANSFER_OPERATION_CLOUD_SPEECH) {
    return SpeechAccess::cloudSpeech;
  }
  // Unmatched rules are reported as other instead of being dropped, so the caller still gets one
  // entry per wire rule.
  return SpeechAccess::other;
}

// A reference names either a configured profile or a built-in one. An empty configuredProfileId is
// what marks the built-in case, and wireRef relies on that when it turns the reference back.
ToolbarPermissionProfileRef refOf(const llm_pb::AgentPermissionProfileRef& wire) {
  ToolbarPermissionProfileRef ref;
  if (wire.has_configured_profile_id()) {
    ref.configuredProfileId = QString::fromStdString(wire.configured_profile_id());
  } else {
    ref.builtIn = static_cast<BuiltInPermissionProfile>(wire.built_in());
  }
  return ref;
}

// The id wins over builtIn: with configuredProfileId "p1" the built-in value is not sent, whatever
// it holds.
llm_pb::AgentPermissionProfileRef wireRef(const ToolbarPermissionProfileRef& ref) {
  llm_pb::AgentPermissionProfileRef wire;
  if (!ref.configuredProfileId.isEmpty()) {
    wire.set_configured_profile_id(ref.configuredProfileId.toStdString());
  } else {
    // Cast by number in both directions, so BuiltInPermissionProfile has to keep the wire enum's
    // numbering.
    wire.set_built_in(static_cast<llm_pb::AgentBuiltInPermissionProfile>(ref.builtIn));
  }
  return wire;
}

ToolbarThread toolbarThreadOf(const llm_pb::Thread& wire) {
  ToolbarThread thread;
  thread.threadId = QString::fromStdString(wire.thread_id());
  // The version is carried because the thread setters below take one next to the thread id.
  thread.version = wire.version();
  // Without a profile on the wire the field keeps the value ToolbarThread gives it.
  if (wire.has_permission_profile()) thread.permissionProfile = refOf(wire.permission_profile());
  thread.toolApprovalPolicy = static_cast<ThreadToolApprovalPolicy>(wire.tool_approval_policy());
  thread.memoryMode = static_cast<ThreadMemoryMode>(wire.memory_mode());
  return thread;
}

// Every field is set whether or not the user changed it, so a save sends the dialog's complete
// settings and not a difference. A ChatSettingsUpdate must therefore be filled from the stored
// project first, or untouched settings would be overwritten.
ProjectUpdate projectUpdateOf(const ChatSettingsUpdate& update) {
  llm_pb::ProjectSettings settings;
  settings.set_temperature(update.settings.temperature);
  settings.set_max_tokens(update.settings.maxTokens);
  settings.set_top_p(update.settings.topP);
  settings.set_frequency_penalty(update.settings.frequencyPenalty);
  settings.set_candidate_memory_ttl_days(update.settings.candidateMemoryTtlDays);
  llm_pb::AgentConfig config;
  config.set_max_steps(update.agentConfig.maxSteps);
  config.set_require_step_approval(update.agentConfig.requireStepApproval);
  config.set_summary_style(update.agentConfig.summaryStyle.toStdString());
  config.set_coding_enabled(update.agentConfig.codingEnabled);
  llm_pb::ApprovalReviewerConfig reviewer;
  // The provider id goes out with the loopback mode alone. Any other mode is sent as disabled and
  // without an id, even when the update still holds one.
  if (update.approvalReviewer.mode == ApprovalReviewerMode::loopbackOllama) {
    reviewer.set_mode(llm_pb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
    reviewer.set_provider_id(update.approvalReviewer.providerId.toStdString());
  } else {
    reviewer.set_mode(llm_pb::APPROVAL_REVIEWER_MODE_DISABLED);
  }
  // A mode other than agent is sent as chat.
  return ProjectUpdate{.agentConfig = config,
                       .agentMode = update.agentMode == AgentMode::agent ? llm_pb::AGENT_MODE_AGENT
                                                                         : llm_pb::AGENT_MODE_CHAT,
                       .approvalReviewer = reviewer,
                       .settings = settings,
                       .systemPrompt = update.systemPrompt};
}

}  // namespace

// Fills the bundle with closures that capture nothing and look up the service when called, so
// making the bundle does not reach the runtime. Their coroutine arguments are taken by value and
// so stay valid across suspension.
ChatToolbarServices processChatToolbarServices() {
  ChatToolbarServices s;
  s.listUserThreads = [](QString projectId) -> QCoro::Task<QList<ToolbarThread>> {
    QList<ToolbarThread> out;
    for (const auto& wire : co_await LLMGrpcService::instance().listUserThreads(std::move(projectId))) {
      out.append(toolbarThreadOf(wire));
    }
    co_return out;
  };
  s.listConfiguredPermissionProfiles = []() -> QCoro::Task<QList<ToolbarPermissionProfile>> {
    QList<ToolbarPermissionProfile> out;
    for (const auto& wire : co_await LLMGrpcService::instance().listConfiguredPermissionProfiles()) {
      ToolbarPermissionProfile profile{.profileId = QString::fromStdString(wire.profile_id()),
                                          .displayName = QString::fromStdString(wire.display_name()),
                                          .revision = wire.revision(),
                                          .rules = {}};
      for (const auto& rule : wire.rules()) {
        // Rules keep their wire order, and the decision is cast by number without a range check.
        profile.rules.append({speechAccessOf(rule.access()), static_cast<PermissionDecision>(rule.decision())});
      }
      out.append(std::move(profile));
    }
    co_return out;
  };
  // Here and in the next three calls the service's answer is dropped. The caller learns that the
  // change went through or gets an exception, but no new thread version; it must list the threads
  // again to see one.
  s.setPermissionProfile = [](QString threadId, qint64 version, ToolbarPermissionProfileRef ref) -> QCoro::Task<> {
    (void)co_await LLMGrpcService::instance().setThreadPermissionProfile(std::move(threadId), version, wireRef(ref));
  };
  s.setToolApprovalPolicy = [](QString threadId, qint64 version, ThreadToolApprovalPolicy policy) -> QCoro::Task<> {
    (void)co_await LLMGrpcService::instance().setThreadToolApprovalPolicy(
        std::move(threadId), version, static_cast<llm_pb::ThreadToolApprovalPolicy>(policy));
  };
  s.setMemoryMode = [](QString threadId, qint64 version, ThreadMemoryMode mode) -> QCoro::Task<> {
    (void)co_await LLMGrpcService::instance().setThreadMemoryMode(std::move(threadId), version,
                                                                  static_cast<llm_pb::ThreadMemoryMode>(mode));
  };
  s.compactThread = [](QString threadId, qint64 version) -> QCoro::Task<> {
    (void)co_await LLMGrpcService::instance().compactThread(version, std::move(threadId));
  };
  // Gives the stored project, or nullopt when the node agent accepted the update but sent no
  // project back. The settings dialog then applies the update to its own copy.
  s.updateChatSettings = [](QString projectId,
                            ChatSettingsUpdate update) -> QCoro::Task<std::optional<ChatProject>> {
    auto& service = LLMGrpcService::instance();
    // This call goes straight to rpc::unary instead of through a method of the service, so it asks
    // for initialisation itself before using it.
    service.ensureInitialized();
    // The gateway's own UpdateProject waits without a deadline; the save's progress circle must
    // not spin for ever on a node agent that never answers.
    const auto response = co_await rpc::unary(
        service, methods::kUpdateProject, buildUpdateProjectRequest(projectId, projectUpdateOf(update)),
        rpc::logged(std::chrono::duration_cast<std::chrono::milliseconds>(core::services::BaseGrpcService::kDefaultDeadline),
                    "updateProject"));
    // A refusal is a failure, never a save.
    if (!response.success()) throw core::services::commonPublicFailureFromError(rpc::errorOf(response));
    // Checked because reading an absent project would give protobuf's empty default, which would
    // then replace the real one on screen.
    if (!response.has_project()) co_return std::nullopt;
    co_return mapProtoProject(response.project());
  };
  // The answer is cast by number to ReviewerCompatibility; the dialog lets a reviewer be saved on
  // compatible alone.
  s.validateApprovalReviewer = [](QString providerId) -> QCoro::Task<ReviewerCompatibility> {
    co_return static_cast<ReviewerCompatibility>(
        co_await LLMGrpcService::instance().validateApprovalReviewer(std::move(providerId)));
  };
  // From here to importMemories the calls go to LLMRunService, a different singleton from the one
  // that handles threads and projects.
  s.resolveArtifactPath = [](QString artifactId, bool containingFolder) -> QCoro::Task<QString> {
    co_return co_await LLMRunService::instance().resolveRunArtifactAccess(std::move(artifactId), containingFolder);
  };
  s.forgetProjectMemory = [](ProjectMemory memory, QString projectId) -> QCoro::Task<> {
    co_await LLMRunService::instance().forgetProjectMemory(std::move(memory), std::move(projectId));
  };
  s.rebuildProjectMemoryIndex = [](QString projectId) -> QCoro::Task<ProjectMemoryIndexRebuildReport> {
    co_return co_await LLMRunService::instance().rebuildProjectMemoryIndex(std::move(projectId));
  };
  // First of two steps: importMemories takes the preview returned here and not the raw bundle, so
  // an import cannot start without a preview.
  s.previewMemoryImport = [](QByteArray bundle, QString projectId) -> QCoro::Task<ProjectMemoryImportPreview> {
    co_return co_await LLMRunService::instance().previewProjectMemoryImport(std::move(bundle), std::move(projectId));
  };
  s.importMemories = [](ProjectMemoryImportPreview preview, QString projectId) -> QCoro::Task<> {
    (void)co_await LLMRunService::instance().importProjectMemories(std::move(preview), std::move(projectId));
  };
  // The path is empty when the user cancels, and that becomes nullopt, which tells a cancelled
  // pick from a file that was read.
  s.pickMemoryBundle = [](QWidget* context) -> QCoro::Task<std::optional<QByteArray>> {
    // Qt reads the file patterns from the parentheses at the end of the filter. They are appended
    // after translation, so a translated label cannot change which files are offered.
    const QString path = core::widgets::pickExistingFile(
        context, {}, {},
        core::i18n::tr(context, QStringLiteral("llm.memory_import.file_filter"), QStringLiteral("记忆包")) +
            QStringLiteral(" (*.vtmemory *.pb)"));
    if (path.isEmpty()) co_return std::nullopt;
    co_return readMemoryBundleFile(path);
  };
  s.listProjectInbox = [](QString projectId, std::optional<int> kind, QString pageToken,
                          bool unreadOnly) -> QCoro::Task<InboxPage> {
    QList<llm_pb::ProjectInboxItemKind> kinds;
    // Without a kind the list stays empty and the request names no kind. With one it holds that
    // single kind, in the same numbering that InboxItem.kind reports.
    if (kind) kinds.append(static_cast<llm_pb::ProjectInboxItemKind>(*kind));
    const auto page = co_await LLMGrpcService::instance().listProjectInbox(kinds, std::move(pageToken),
                                                                           std::move(projectId), unreadOnly);
    InboxPage out{.items = {}, .nextPageToken = page.nextPageToken, .unreadCount = page.unreadCount};
    for (const auto& wire : page.items) {
      // An item counts as read for the READ status alone, so an unspecified status shows as
      // unread. The collaboration field may be absent: protobuf then yields a default message and
      // sourceThreadId is empty, which is why hasCollaboration is reported separately.
      out.items.append(InboxItem{.itemId = QString::fromStdString(wire.item_id()),
                                 .kind = static_cast<int>(wire.kind()),
                                 .attentionKind = static_cast<int>(wire.attention_kind()),
                                 .read = wire.read_status() == llm_pb::PROJECT_INBOX_READ_STATUS_READ,
                                 .threadId = QString::fromStdString(wire.thread_id()),
                                 .displayText = QString::fromStdString(wire.display_text()),
                                 .hasCollaboration = wire.has_collaboration(),
                                 .sourceThreadId = QString::fromStdString(wire.collaboration().source_thread_id())});
    }
    co_return out;
  };
  // The gateway marks items in lists, so the single id is wrapped in one. The returned number is
  // the gateway's unread count after the call.
  s.markInboxItemRead = [](QString itemId, QString projectId) -> QCoro::Task<int> {
    QStringList ids;
    ids.append(itemId);
    const int unread = co_await LLMGrpcService::instance().markProjectInboxItemsRead(ids, std::move(projectId));
    co_return unread;
  };
  // Gives full ChatThread values of active threads, while listUserThreads gives the reduced form
  // with the permission and memory settings.
  s.listActiveThreads = [](QString projectId) -> QCoro::Task<QList<ChatThread>> {
    QList<ChatThread> out;
    for (const auto& wire :
         co_await LLMGrpcService::instance().listProjectThreads(std::move(projectId), llm_pb::THREAD_LIFECYCLE_FILTER_ACTIVE)) {
      out.append(mapProtoThread(wire));
    }
    co_return out;
  };
  // An ordinary function and not a task, so a failure handler can call it directly with the
  // exception it holds.
  s.publicMessage = [](const std::exception_ptr& error) { return core::services::publicErrorMessage(error); };
  return s;
}

}  // namespace features::agent
