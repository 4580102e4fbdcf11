#pragma once

// The selected project together with the thread open in it, and the app-side records it holds.
// These are the client's own types, separate from the wire messages of the same names.

#include "features/agent/domain/models/clearable.h"
#include "features/agent/domain/models/stream_event.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

inline constexpr char kDefaultProjectTitle[] = "新对话";

enum class ProjectKind { standard, voiceInteraction };
enum class AgentMode { chat, agent };
enum class ApprovalReviewerMode { disabled, loopbackOllama };
enum class WorkspaceGitState { unknown, disabled, ready, dirty, error };
enum class WorkspaceOwnership { unknown, managed, userSelected };

// PROJECT_KIND_VOICE_INTERACTION gives voiceInteraction, every other value standard.
[[nodiscard]] ProjectKind projectKindFromWire(int wireKind);
// AGENT_MODE_AGENT gives agent, every other value chat.
[[nodiscard]] AgentMode agentModeFromWire(int wireMode);
// APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA gives loopbackOllama, every other value disabled.
[[nodiscard]] ApprovalReviewerMode approvalReviewerModeFromWire(int wireMode);
// Wire 1..4 by name, anything else unknown.
[[nodiscard]] WorkspaceGitState workspaceGitStateFromWire(int wireState);
// Wire 1 and 2 by name, anything else unknown.
[[nodiscard]] WorkspaceOwnership workspaceOwnershipFromWire(int wireOwnership);

struct ProjectSettings final {
  double temperature = 0.7;
  int maxTokens = 262144;
  double topP = 1.0;
  double frequencyPenalty = 0.0;
  int candidateMemoryTtlDays = 30;

  bool operator==(const ProjectSettings&) const = default;
};

struct AgentConfig final {
  int maxSteps = 10;
  QString planningProviderId;
  bool requireStepApproval = false;
  QString summaryStyle;
  bool codingEnabled = false;

  bool operator==(const AgentConfig&) const = default;
};

struct ApprovalReviewerConfig final {
  ApprovalReviewerMode mode = ApprovalReviewerMode::disabled;
  QString providerId;

  bool operator==(const ApprovalReviewerConfig&) const = default;
};

struct WorkspaceInfo final {
  QString path;
  bool gitEnabled = true;
  WorkspaceGitState gitState = WorkspaceGitState::unknown;
  QString currentBranch;
  QString headCommit;
  int changedFiles = 0;
  WorkspaceOwnership ownership = WorkspaceOwnership::unknown;
  // The wire failure's code, unspecified and success read as 2000.
  std::optional<PublicErrorCode> failureCode;

  bool operator==(const WorkspaceInfo&) const = default;

  // The commit itself when shorter than 8 characters, else its first 7.
  [[nodiscard]] QString shortHead() const;
};

struct ChatProject final {
  QString id;
  ProjectKind kind = ProjectKind::standard;
  QString threadId;
  QString title = QString::fromUtf8(kDefaultProjectTitle);
  QString providerId;
  QString systemPrompt;
  QDateTime createdAt;
  QDateTime updatedAt;
  std::optional<QDateTime> lastMessageAt;
  int messageCount = 0;
  qint64 totalTokens = 0;
  bool isPinned = false;
  bool isArchived = false;
  WorkspaceInfo workspace;
  ProjectSettings settings;
  AgentMode agentMode = AgentMode::chat;
  AgentConfig agentConfig;
  ApprovalReviewerConfig approvalReviewer;
  // Knowledge-base tools have ids that begin with "kb/".
  QStringList selectedToolIds;
  QStringList selectedSkillIds;
  bool isDefaultTitle = true;

  bool operator==(const ChatProject&) const = default;

  // Every input keeps the old value when left out; nothing can be cleared. id, kind, providerId,
  // createdAt, isPinned, isArchived and workspace never change. Alphabetical order.
  struct Changes final {
    std::optional<AgentConfig> agentConfig;
    std::optional<AgentMode> agentMode;
    std::optional<ApprovalReviewerConfig> approvalReviewer;
    std::optional<bool> isDefaultTitle;
    std::optional<QDateTime> lastMessageAt;
    std::optional<int> messageCount;
    std::optional<QStringList> selectedSkillIds;
    std::optional<QStringList> selectedToolIds;
    std::optional<ProjectSettings> settings;
    std::optional<QString> systemPrompt;
    std::optional<QString> threadId;
    std::optional<QString> title;
    std::optional<qint64> totalTokens;
    std::optional<QDateTime> updatedAt;
  };
  [[nodiscard]] ChatProject copyWith(const Changes& changes) const;

  [[nodiscard]] bool isAgent() const { return agentMode == AgentMode::agent; }
  [[nodiscard]] int selectedKBToolCount() const;

  // True for an empty title and for the default title.
  [[nodiscard]] static bool titleIsDefault(const QString& storedTitle);
};

}  // namespace features::agent
