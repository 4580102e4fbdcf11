#pragma once

// What the toolbar, its menu and the chat dialogs ask of the node agent beyond the chat session,
// in the client's own types. The toolbar data library binds them to the agent runtime gateway;
// tests override chatToolbarServicesProvider. Every call raises the gateway's failure.

#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;

#include <exception>
#include <functional>
#include <optional>

namespace features::agent {

// Wire numbers: deny 1, ask 2, allow 3; 0 unspecified.
enum class PermissionDecision : int { unspecified = 0, deny = 1, ask = 2, allow = 3 };
// Wire numbers of the built-in profiles.
enum class BuiltInPermissionProfile : int { unspecified = 0, restricted = 1, standard = 2, autonomous = 3 };

// Either a built-in profile or a configured profile id (the id wins when set).
struct ToolbarPermissionProfileRef final {
  BuiltInPermissionProfile builtIn = BuiltInPermissionProfile::standard;
  QString configuredProfileId;

  bool operator==(const ToolbarPermissionProfileRef&) const = default;
};

// Which speech-related access a rule grants or denies; none of them for any other access.
enum class SpeechAccess { other, microphoneCapture, pluginInvoke, remoteInference, cloudSpeech };

struct PermissionRule final {
  SpeechAccess access = SpeechAccess::other;
  PermissionDecision decision = PermissionDecision::unspecified;

  bool operator==(const PermissionRule&) const = default;
};

struct ToolbarPermissionProfile final {
  QString profileId;
  QString displayName;
  qint64 revision = 0;
  QList<PermissionRule> rules;

  bool operator==(const ToolbarPermissionProfile&) const = default;
};

// Wire numbers of the thread's tool approval policy and memory mode.
enum class ThreadToolApprovalPolicy : int {
  unspecified = 0,
  askForRisky = 1,
  askForChanges = 2,
  readOnly = 3,
  allowWithinRun = 4
};
enum class ThreadMemoryMode : int { unspecified = 0, enabled = 1, disabled = 2 };

// A thread as the menu's actions read it.
struct ToolbarThread final {
  QString threadId;
  qint64 version = 0;
  std::optional<ToolbarPermissionProfileRef> permissionProfile;
  ThreadToolApprovalPolicy toolApprovalPolicy = ThreadToolApprovalPolicy::unspecified;
  ThreadMemoryMode memoryMode = ThreadMemoryMode::unspecified;
};

// Wire numbers of the reviewer compatibility answer.
enum class ReviewerCompatibility : int { unspecified = 0, compatible = 1, incompatibleOutput = 2, unavailable = 3 };

// Exactly what the chat settings dialog saves.
struct ChatSettingsUpdate final {
  QString systemPrompt;
  ProjectSettings settings;
  AgentMode agentMode = AgentMode::chat;
  AgentConfig agentConfig;
  ApprovalReviewerConfig approvalReviewer;
};

// One project inbox item as the inbox dialog reads it; numbers are the wire numbers.
struct InboxItem final {
  QString itemId;
  int kind = 0;            // goal 1, sub-agent 2, collaboration 3
  int attentionKind = 0;   // waiting user 1 .. unread message 10
  bool read = false;
  QString threadId;
  QString displayText;
  bool hasCollaboration = false;
  QString sourceThreadId;  // of the collaboration message

  bool operator==(const InboxItem&) const = default;
};

struct InboxPage final {
  QList<InboxItem> items;
  QString nextPageToken;
  int unreadCount = 0;
};

struct ChatToolbarServices final {
  // 20 a page; kind none lists every kind.
  std::function<QCoro::Task<InboxPage>(QString projectId, std::optional<int> kind, QString pageToken, bool unreadOnly)>
      listProjectInbox;
  // The project's unread count after the change.
  std::function<QCoro::Task<int>(QString itemId, QString projectId)> markInboxItemRead;
  // The project's active root user threads.
  std::function<QCoro::Task<QList<ToolbarThread>>(QString projectId)> listUserThreads;
  std::function<QCoro::Task<QList<ToolbarPermissionProfile>>()> listConfiguredPermissionProfiles;
  std::function<QCoro::Task<>(QString threadId, qint64 expectedVersion, ToolbarPermissionProfileRef)> setPermissionProfile;
  std::function<QCoro::Task<>(QString threadId, qint64 expectedVersion, ThreadToolApprovalPolicy)> setToolApprovalPolicy;
  std::function<QCoro::Task<>(QString threadId, qint64 expectedVersion, ThreadMemoryMode)> setMemoryMode;
  std::function<QCoro::Task<>(QString threadId, qint64 expectedVersion)> compactThread;
  // The saved project when the node agent answers with success and one; none when it answers
  // without. A refusal is raised.
  std::function<QCoro::Task<std::optional<ChatProject>>(QString projectId, ChatSettingsUpdate)> updateChatSettings;
  std::function<QCoro::Task<ReviewerCompatibility>(QString providerId)> validateApprovalReviewer;
  // The canonical local path of a run artifact (its folder when containingFolder).
  std::function<QCoro::Task<QString>(QString artifactId, bool containingFolder)> resolveArtifactPath;
  std::function<QCoro::Task<>(ProjectMemory memory, QString projectId)> forgetProjectMemory;
  std::function<QCoro::Task<ProjectMemoryIndexRebuildReport>(QString projectId)> rebuildProjectMemoryIndex;
  std::function<QCoro::Task<ProjectMemoryImportPreview>(QByteArray bundle, QString projectId)> previewMemoryImport;
  std::function<QCoro::Task<>(ProjectMemoryImportPreview preview, QString projectId)> importMemories;
  // The bytes of the bundle file the user picks; none when nothing was picked.
  std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> pickMemoryBundle;
  // The project's active threads.
  std::function<QCoro::Task<QList<ChatThread>>(QString projectId)> listActiveThreads;
  std::function<QString(const std::exception_ptr&)> publicMessage;
};

[[nodiscard]] ChatToolbarServices processChatToolbarServices();

extern const core::state::Provider<ChatToolbarServices> chatToolbarServicesProvider;

}  // namespace features::agent
