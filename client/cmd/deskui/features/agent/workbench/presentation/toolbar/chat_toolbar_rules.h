#pragma once

// The pure rules of the chat toolbar, its menu and the chat dialogs: layout breakpoints, provider
// marks, the git line, the speech capability summary, the settings form's held values and checks,
// and the session files list.

#include "features/agent/domain/capabilities/provider_models.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace features::agent {

// Layout: compact below 900 including the bar's own 24 of padding.
[[nodiscard]] bool toolbarIsCompact(int availableWidth);
[[nodiscard]] int toolbarActionGroupMaxWidth(int availableWidth);

// Where a colour of a provider or a state comes from.
enum class ToolbarColor {
  primary,
  secondary,
  tertiary,
  error,
  onSurfaceVariant,
  statusInfo,
  statusError,
  statusWarning,
  statusSuccess,
  statusNeutral
};

struct ProviderMark final {
  QString icon;
  ToolbarColor color = ToolbarColor::statusNeutral;
  bool operator==(const ProviderMark&) const = default;
};
// The preset id is compared exactly.
[[nodiscard]] ProviderMark providerMark(const QString& presetId);

// The workspace git line; the text key is set when the text comes from the text table.
struct GitLine final {
  QString text;
  ToolbarColor color = ToolbarColor::onSurfaceVariant;
  bool operator==(const GitLine&) const = default;
};
// dirtyTemplate holds {branch} and {count}; errorText is the localized workspace failure.
[[nodiscard]] GitLine workspaceGitLine(const WorkspaceInfo& workspace, const QString& dirtyTemplate,
                                       const QString& errorText);

// The selector's view of the provider list for the current provider id.
struct ProviderSelection final {
  bool placeholder = false;  // no listed provider matches
  int selectedIndex = -1;    // in the provider list, -1 with the placeholder
};
[[nodiscard]] ProviderSelection providerSelection(const QList<ProviderDetail>& providers, const QString& currentId);
[[nodiscard]] QString providerEntryLabel(const ProviderDetail& provider);

// Permission profiles.
[[nodiscard]] QString permissionProfileRefKey(const ToolbarPermissionProfileRef& ref);
[[nodiscard]] PermissionDecision mostRestrictiveDecision(const QList<PermissionDecision>& decisions);
[[nodiscard]] PermissionDecision leastRestrictiveDecision(const QList<PermissionDecision>& decisions);
[[nodiscard]] PermissionDecision matchingDecision(const QList<PermissionRule>& rules, SpeechAccess access);
struct SpeechDecisions final {
  PermissionDecision recognition = PermissionDecision::deny;
  PermissionDecision synthesis = PermissionDecision::deny;
  bool operator==(const SpeechDecisions&) const = default;
};
[[nodiscard]] SpeechDecisions speechDecisionsFromRules(const QList<PermissionRule>& rules);
[[nodiscard]] SpeechDecisions speechDecisionsOfBuiltIn(BuiltInPermissionProfile profile);
// Configured profiles in listed order, one per id, a later one replacing the earlier in place.
[[nodiscard]] QList<ToolbarPermissionProfile> distinctConfiguredProfiles(
    const QList<ToolbarPermissionProfile>& profiles);

// The chat settings form.
inline const QList<int> kChatSettingsTokenChoices = {4096, 8192, 16384, 32768, 65536, 131072, 204800, 524288, 1048576};
inline const QList<int> kChatSettingsTtlChoices = {7, 30, 90, 180, 365};
inline const QList<int> kChatSettingsStepChoices = {3, 5, 8, 10, 15, 20};
[[nodiscard]] QString tokenChoiceLabel(qint64 tokens);

struct ChatSettingsValues final {
  QString systemPrompt;
  double temperature = 0.7;
  int maxTokens = 4096;
  double topP = 1.0;
  double frequencyPenalty = 0.0;
  int candidateMemoryTtlDays = 30;
  AgentMode agentMode = AgentMode::chat;
  int agentMaxSteps = 10;
  bool requireStepApproval = false;
  QString summaryStyle;
  bool codingEnabled = false;
  QString approvalReviewerProviderId;
};
[[nodiscard]] ChatSettingsValues initialChatSettings(const ChatProject& project);
// The text keys of every violated range, in check order.
[[nodiscard]] QStringList chatSettingsRangeErrors(const ChatSettingsValues& values);
[[nodiscard]] ChatSettingsUpdate chatSettingsUpdate(const ChatSettingsValues& values);
// The project as saved when the node agent gives no copy back.
[[nodiscard]] ChatProject withChatSettings(const ChatProject& project, const ChatSettingsUpdate& update);

// Approval reviewer candidates: usable local Ollama providers without a key and with a model.
[[nodiscard]] bool isApprovalReviewerCandidate(const ProviderDetail& provider);
[[nodiscard]] QString approvalReviewerLabel(const ProviderDetail& provider);

// Session files.
[[nodiscard]] QString sessionFileBasename(const QString& path);
[[nodiscard]] QString sessionFileExtension(const QString& path);
[[nodiscard]] QString sessionFileOpenPath(const ArtifactInfo& artifact);
[[nodiscard]] QList<ArtifactInfo> collectSessionFiles(const QList<ChatMessage>& messages);
[[nodiscard]] QString formatSessionFileBytes(qint64 size);
// unconfirmedText is added when the node agent did not confirm the file.
[[nodiscard]] QString sessionFileMetaText(const ArtifactInfo& artifact, const QString& unconfirmedText);
enum class FileKindColor { red, blue, green, deepOrange, teal, purple, indigo, brown, cyan, blueGrey };
struct FileKindMark final {
  FileKindColor color = FileKindColor::blueGrey;
  QString icon;
  bool operator==(const FileKindMark&) const = default;
};
[[nodiscard]] FileKindMark sessionFileKindMark(const QString& extension);
// A program, script or launcher: opening it runs something, so the user is asked first.
[[nodiscard]] bool sessionFileRunsWhenOpened(const QString& path);

// Memory bundle files: the size is checked before a byte is read, so a huge or empty file never
// reaches memory. Raises std::invalid_argument for a size outside the limits, std::runtime_error
// for a file that cannot be read.
inline constexpr qint64 kMemoryBundleMaxBytes = 524288;
[[nodiscard]] QByteArray readMemoryBundleFile(const QString& path);

}  // namespace features::agent
