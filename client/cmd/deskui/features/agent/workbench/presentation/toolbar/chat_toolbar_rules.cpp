/*
 * Turns chat models into the values that the toolbar, its menu, the settings form and the files
 * panel show. Apart from the two functions at the end that look at the disk, results depend only
 * on the arguments and on constant tables. Settings travel from initialChatSettings through the
 * form to chatSettingsRangeErrors and chatSettingsUpdate, which does no checking itself, so the
 * range check has to come first. Session files are identified by the path that sessionFileOpenPath
 * picks, and names, extensions, kind marks and the launch question all build on such a path.
 */
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"
#include "core/file/outside_file.h"


#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace features::agent {

// The limit falls between 875, which gives 899 and is compact, and 876, which gives 900 and is
// not.
bool toolbarIsCompact(int availableWidth) { return availableWidth + 24 < 900; }

// The group gets 48 percent of the width, held between 152 and a cap that depends on the layout. A
// width of 200 gives 96 and is raised to 152, 720 gives 345 and is cut to 260, and 1000 gives 480
// unchanged. Both caps must stay at or above 152, since std::clamp requires ordered bounds.
int toolbarActionGroupMaxWidth(int availableWidth) {
  const int upper = toolbarIsCompact(availableWidth) ? 260 : 520;
  return std::clamp(static_cast<int>(availableWidth * 0.48), 152, upper);
}

ProviderMark providerMark(const QString& presetId) {
  static const QHash<QString, ProviderMark> marks = {
      {"openai", {"auto_awesome", ToolbarColor::primary}},
      {"deepseek", {"bolt", ToolbarColor::statusInfo}},
      {"anthropic", {"psychology", ToolbarColor::tertiary}},
      {"google", {"travel_explore", ToolbarColor::statusError}},
      {"ollama", {"computer", ToolbarColor::statusWarning}},
      {"zhipu", {"smart_toy", ToolbarColor::secondary}},
      {"moonshot", {"nightlight_round", ToolbarColor::tertiary}},
      {"siliconflow", {"memory", ToolbarColor::secondary}},
      {"cohere", {"hub", ToolbarColor::statusSuccess}},
  };
  // An unlisted preset gets the same icon as zhipu but in the neutral colour. Because the lookup
  // is exact, "OpenAI" also ends here.
  return marks.value(presetId, ProviderMark{"smart_toy", ToolbarColor::statusNeutral});
}

// The text depends on the git state: a filled template when dirty, branch and short head when
// ready, the given error text on failure, and the bare branch otherwise. An empty branch name is
// shown as "git" so that the line is never blank in the ready, unknown and disabled states.
GitLine workspaceGitLine(const WorkspaceInfo& workspace, const QString& dirtyTemplate, const QString& errorText) {
  const QString branch = workspace.currentBranch.isEmpty() ? QStringLiteral("git") : workspace.currentBranch;
  switch (workspace.gitState) {
    case WorkspaceGitState::dirty: {
      QString text = dirtyTemplate;
      text.replace(QStringLiteral("{branch}"), branch).replace(QStringLiteral("{count}"),
                                                               QString::number(workspace.changedFiles));
      return {text, ToolbarColor::statusWarning};
    }
    case WorkspaceGitState::ready: {
      const QString head = workspace.shortHead();
      // For branch main and head abc1234 this gives "main · abc1234"; without a head the separator
      // is left out too.
      return {head.isEmpty() ? branch : branch + QStringLiteral(" · ") + head, ToolbarColor::primary};
    }
    case WorkspaceGitState::error:
      return {errorText, ToolbarColor::error};
    case WorkspaceGitState::unknown:
    case WorkspaceGitState::disabled:
      break;
  }
  return {branch, ToolbarColor::onSurfaceVariant};
}

// The first match wins if an id is listed twice. The index refers to the list as passed in, so it
// must not be used on a filtered or reordered one.
ProviderSelection providerSelection(const QList<ProviderDetail>& providers, const QString& currentId) {
  for (int i = 0; i < providers.size(); ++i) {
    if (providers.at(i).providerId == currentId) return {false, i};
  }
  return {true, -1};
}

QString providerEntryLabel(const ProviderDetail& provider) {
  if (provider.modelName.isEmpty()) return provider.name;
  return provider.name + QStringLiteral(" (") + provider.modelName + QLatin1Char(')');
}

// The prefix keeps the two kinds of profile apart, so a configured profile whose id is "1" cannot
// collide with built-in number 1. A configured id takes precedence over whatever builtIn holds.
QString permissionProfileRefKey(const ToolbarPermissionProfileRef& ref) {
  if (!ref.configuredProfileId.isEmpty()) return QStringLiteral("configured:") + ref.configuredProfileId;
  return QStringLiteral("built_in:") + QString::number(static_cast<int>(ref.builtIn));
}

// The order is deny, ask, allow. An empty list gives allow, the neutral element here, so a caller
// that needs a refusal without input has to handle that itself.
PermissionDecision mostRestrictiveDecision(const QList<PermissionDecision>& decisions) {
  if (decisions.contains(PermissionDecision::deny)) return PermissionDecision::deny;
  if (decisions.contains(PermissionDecision::ask)) return PermissionDecision::ask;
  return PermissionDecision::allow;
}

// The mirror of mostRestrictiveDecision: one allow is enough, and an empty list gives deny.
PermissionDecision leastRestrictiveDecision(const QList<PermissionDecision>& decisions) {
  if (decisions.contains(PermissionDecision::allow)) return PermissionDecision::allow;
  if (decisions.contains(PermissionDecision::ask)) return PermissionDecision::ask;
  return PermissionDecision::deny;
}

// Searched from the back, so a later rule overrides an earlier one for the same access. An access
// without a rule is denied.
PermissionDecision matchingDecision(const QList<PermissionRule>& rules, SpeechAccess access) {
  for (auto it = rules.crbegin(); it != rules.crend(); ++it) {
    if (it->access == access) return it->decision;
  }
  return PermissionDecision::deny;
}

// Synthesis can go by any of three routes, so the most permissive one decides. Recognition needs
// the microphone as well as such a route, so the stricter of the two decides. With microphone
// allow, remoteInference ask and no other rules, synthesis is ask and recognition is ask; with
// microphone deny, recognition is deny while synthesis stays ask.
SpeechDecisions speechDecisionsFromRules(const QList<PermissionRule>& rules) {
  const auto microphone = matchingDecision(rules, SpeechAccess::microphoneCapture);
  const auto synthesis = leastRestrictiveDecision({matchingDecision(rules, SpeechAccess::pluginInvoke),
                                                   matchingDecision(rules, SpeechAccess::remoteInference),
                                                   matchingDecision(rules, SpeechAccess::cloudSpeech)});
  return {mostRestrictiveDecision({microphone, synthesis}), synthesis};
}

// The pairs are in the order recognition, synthesis. Standard and unspecified share the ask, ask
// result after the switch.
SpeechDecisions speechDecisionsOfBuiltIn(BuiltInPermissionProfile profile) {
  switch (profile) {
    case BuiltInPermissionProfile::autonomous:
      return {PermissionDecision::ask, PermissionDecision::allow};
    case BuiltInPermissionProfile::restricted:
      return {PermissionDecision::deny, PermissionDecision::ask};
    case BuiltInPermissionProfile::standard:
    case BuiltInPermissionProfile::unspecified:
      break;
  }
  return {PermissionDecision::ask, PermissionDecision::ask};
}

QList<ToolbarPermissionProfile> distinctConfiguredProfiles(const QList<ToolbarPermissionProfile>& profiles) {
  QList<ToolbarPermissionProfile> out;
  // Maps a profile id to its position in out. Entries are only replaced or appended, never
  // removed, so stored positions stay valid: ids A, B, A give the second A followed by B.
  QHash<QString, qsizetype> at;
  for (const auto& profile : profiles) {
    if (auto it = at.constFind(profile.profileId); it != at.constEnd()) {
      out[*it] = profile;
    } else {
      at.insert(profile.profileId, out.size());
      out.append(profile);
    }
  }
  return out;
}

// Below one million-range unit the division drops the remainder, so 204800 becomes "200K" and 1500
// becomes "1K". From 1048576 up, a decimal appears only when needed: 1048576 is "1M" and 1572864
// is "1.5M".
QString tokenChoiceLabel(qint64 tokens) {
  if (tokens < 1024) return QString::number(tokens);
  if (tokens < 1048576) return QString::number(tokens / 1024) + QLatin1Char('K');
  const bool whole = tokens % 1048576 == 0;
  return QString::number(static_cast<double>(tokens) / 1048576.0, 'f', whole ? 0 : 1) + QLatin1Char('M');
}

// Temperature and memory lifetime are pulled into their ranges, and the token limit is raised to
// at least 4096, the smallest choice offered. topP, frequencyPenalty and the step count are taken
// over as stored, so a bad stored value there is reported by chatSettingsRangeErrors.
ChatSettingsValues initialChatSettings(const ChatProject& project) {
  ChatSettingsValues v;
  v.systemPrompt = project.systemPrompt;
  v.temperature = std::clamp(project.settings.temperature, 0.0, 2.0);
  v.maxTokens = std::max(project.settings.maxTokens, 4096);
  v.topP = project.settings.topP;
  v.frequencyPenalty = project.settings.frequencyPenalty;
  v.candidateMemoryTtlDays = std::clamp(project.settings.candidateMemoryTtlDays, 1, 365);
  v.agentMode = project.agentMode;
  v.agentMaxSteps = project.agentConfig.maxSteps;
  v.requireStepApproval = project.agentConfig.requireStepApproval;
  v.summaryStyle = project.agentConfig.summaryStyle;
  v.codingEnabled = project.agentConfig.codingEnabled;
  const auto& reviewer = project.approvalReviewer;
  // An id stored under another reviewer mode is dropped; in the form, an empty id means that no
  // reviewer is chosen.
  v.approvalReviewerProviderId =
      reviewer.mode == ApprovalReviewerMode::loopbackOllama && !reviewer.providerId.isEmpty() ? reviewer.providerId
                                                                                              : QString();
  return v;
}

// Checks every field instead of stopping at the first error, so that all problems can be shown
// together. Both ends of each range are valid: a temperature of 2.0 passes and 2.1 adds its key.
QStringList chatSettingsRangeErrors(const ChatSettingsValues& v) {
  QStringList keys;
  if (v.temperature < 0.0 || v.temperature > 2.0) keys << QStringLiteral("llm.settings.error.temperature_range");
  if (v.maxTokens < 1 || v.maxTokens > 1048576) keys << QStringLiteral("llm.settings.error.max_tokens_range");
  if (v.topP < 0.0 || v.topP > 1.0) keys << QStringLiteral("llm.settings.error.top_p_range");
  if (v.frequencyPenalty < -2.0 || v.frequencyPenalty > 2.0) {
    keys << QStringLiteral("llm.settings.error.frequency_penalty_range");
  }
  if (v.candidateMemoryTtlDays < 1 || v.candidateMemoryTtlDays > 365) {
    keys << QStringLiteral("llm.settings.error.candidate_memory_ttl_range");
  }
  if (v.agentMaxSteps < 1 || v.agentMaxSteps > 50) keys << QStringLiteral("llm.settings.error.max_steps_range");
  return keys;
}

ChatSettingsUpdate chatSettingsUpdate(const ChatSettingsValues& v) {
  ChatSettingsUpdate update;
  update.systemPrompt = v.systemPrompt;
  update.settings = ProjectSettings{.temperature = v.temperature,
                                    .maxTokens = v.maxTokens,
                                    .topP = v.topP,
                                    .frequencyPenalty = v.frequencyPenalty,
                                    .candidateMemoryTtlDays = v.candidateMemoryTtlDays};
  update.agentMode = v.agentMode;
  update.agentConfig = AgentConfig{.maxSteps = v.agentMaxSteps,
                                   .planningProviderId = {},
                                   .requireStepApproval = v.requireStepApproval,
                                   .summaryStyle = v.summaryStyle,
                                   .codingEnabled = v.codingEnabled};
  // The reverse of initialChatSettings: an empty id becomes the default config, any other id is
  // paired with loopbackOllama so that the next load accepts it.
  update.approvalReviewer = v.approvalReviewerProviderId.isEmpty()
                                ? ApprovalReviewerConfig{}
                                : ApprovalReviewerConfig{ApprovalReviewerMode::loopbackOllama,
                                                         v.approvalReviewerProviderId};
  return update;
}

// Replaces just the five fields that the update carries; identity, title, provider and workspace
// come from the given project.
ChatProject withChatSettings(const ChatProject& project, const ChatSettingsUpdate& update) {
  return project.copyWith({.agentConfig = update.agentConfig,
                           .agentMode = update.agentMode,
                           .approvalReviewer = update.approvalReviewer,
                           .settings = update.settings,
                           .systemPrompt = update.systemPrompt});
}

// Unlike providerMark, this ignores the case of the preset id. A model name made only of spaces
// counts as missing.
bool isApprovalReviewerCandidate(const ProviderDetail& provider) {
  return provider.isUsable() && provider.presetId.compare(QLatin1String("ollama"), Qt::CaseInsensitive) == 0 &&
         provider.processingBoundary == DataProcessingBoundary::localDevice && !provider.hasApiKey &&
         !provider.modelName.trimmed().isEmpty();
}

// Alias goes before name, and both are trimmed first, so an alias of spaces falls back to the
// name. With neither, the model stands alone without a separator.
QString approvalReviewerLabel(const ProviderDetail& provider) {
  const QString alias = provider.alias.trimmed();
  const QString first = alias.isEmpty() ? provider.name.trimmed() : alias;
  const QString model = provider.modelName.trimmed();
  return first.isEmpty() ? model : first + QStringLiteral(" · ") + model;
}

// Backslashes are turned into slashes first, so "C:\docs\a.txt" gives "a.txt" on any platform. A
// path that ends in a separator gives an empty name.
QString sessionFileBasename(const QString& path) {
  QString normal = path;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? normal : normal.mid(slash + 1);
}

// Returned in lower case with its dot, the form both extension tables expect. Only the last part
// counts, so "data.tar.gz" gives ".gz"; a dot in a folder name is ignored, and ".profile" counts
// as an extension as a whole.
QString sessionFileExtension(const QString& path) {
  const QString base = sessionFileBasename(path).toLower();
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : base.mid(dot);
}

// Absolute paths go before relative ones, and within each pair the final file goes before its
// draft. An empty result means there is nothing to open.
QString sessionFileOpenPath(const ArtifactInfo& a) {
  for (const QString* p : {&a.absPath, &a.draftAbsPath, &a.path, &a.draftPath}) {
    if (!p->isEmpty()) return *p;
  }
  return {};
}

// Lists each openable file once, with the artifact of the latest message that mentions it.
// Artifacts without a path are skipped.
QList<ArtifactInfo> collectSessionFiles(const QList<ChatMessage>& messages) {
  QHash<QString, qsizetype> at;
  QList<ArtifactInfo> files;
  for (const auto& message : messages) {
    for (const auto& artifact : message.artifacts) {
      const QString key = sessionFileOpenPath(artifact);
      if (key.isEmpty()) continue;
      if (auto it = at.constFind(key); it != at.constEnd()) {
        files[*it] = artifact;
      } else {
        at.insert(key, files.size());
        files.append(artifact);
      }
    }
  }
  // Sorting has to wait until the end because the positions in the hash refer to the unsorted
  // list. The comparison is case-sensitive, so "B.txt" comes before "a.txt", and files of equal
  // name in different folders keep the order in which they were first seen.
  std::stable_sort(files.begin(), files.end(), [](const ArtifactInfo& a, const ArtifactInfo& b) {
    return sessionFileBasename(sessionFileOpenPath(a)) < sessionFileBasename(sessionFileOpenPath(b));
  });
  return files;
}

QString formatSessionFileBytes(qint64 size) {
  if (size < 1024) return QString::number(size) + QStringLiteral(" B");
  if (size < 1048576) return QString::number(static_cast<double>(size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(static_cast<double>(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString sessionFileMetaText(const ArtifactInfo& artifact, const QString& unconfirmedText) {
  QStringList parts;
  const QString extension = sessionFileExtension(sessionFileOpenPath(artifact));
  // A name ending in a bare dot has the extension ".", which would leave an empty part here.
  if (extension.size() > 1) parts << extension.mid(1).toUpper();
  // A size of zero or less is left out. With a confirmed reports/q3-summary.md of 18432 bytes the
  // line reads "MD · 18.0 KB".
  if (artifact.sizeBytes > 0) parts << formatSessionFileBytes(artifact.sizeBytes);
  if (!artifact.exists) parts << unconfirmedText;
  return parts.join(QStringLiteral(" · "));
}

// Expects the output of sessionFileExtension; ".PDF" or "pdf" would miss the table and get the
// general file mark.
FileKindMark sessionFileKindMark(const QString& extension) {
  struct Kind {
    QStringList extensions;
    FileKindMark mark;
  };
  static const QList<Kind> kinds = {
      {{".pdf"}, {FileKindColor::red, "picture_as_pdf"}},
      {{".doc", ".docx", ".odt"}, {FileKindColor::blue, "description"}},
      {{".xls", ".xlsx", ".csv"}, {FileKindColor::green, "table_chart"}},
      {{".ppt", ".pptx"}, {FileKindColor::deepOrange, "slideshow"}},
      {{".md", ".markdown", ".txt"}, {FileKindColor::teal, "article"}},
      {{".xmind", ".mmd", ".mermaid"}, {FileKindColor::purple, "account_tree"}},
      {{".png", ".jpg", ".jpeg", ".webp", ".gif", ".svg"}, {FileKindColor::indigo, "image"}},
      {{".zip", ".tar", ".gz", ".7z"}, {FileKindColor::brown, "folder_zip"}},
      {{".json", ".yaml", ".yml", ".xml"}, {FileKindColor::cyan, "data_object"}},
  };
  for (const auto& kind : kinds) {
    if (kind.extensions.contains(extension)) return kind.mark;
  }
  return {FileKindColor::blueGrey, "insert_drive_file"};
}

bool sessionFileRunsWhenOpened(const QString& path) {
  static const QSet<QString> launchers = {
      ".exe", ".com", ".bat", ".cmd", ".msi", ".msix", ".ps1", ".psm1", ".vbs", ".vbe", ".js", ".jse", ".wsf",
      ".wsh", ".scr", ".pif", ".cpl", ".lnk", ".url", ".reg", ".hta", ".jar", ".sh", ".bash", ".zsh", ".csh",
      ".ksh", ".command", ".tool", ".app", ".pkg", ".dmg", ".desktop", ".appimage", ".run", ".bin", ".deb",
      ".rpm", ".py", ".pyw", ".pl", ".rb", ".php", ".elf", ".out", ".so", ".dll", ".dylib", ".workflow",
      ".scpt", ".applescript", ".terminal", ".inf", ".xpi", ".crx"};
  // The name is decided first and without touching the disk, so a listed extension asks the user
  // even when the file does not exist.
  if (launchers.contains(sessionFileExtension(path))) return true;
  const QFileInfo info(path);
  // Catches programs without a telling extension by their execute permission. The isFile test is
  // needed because on Unix folders normally carry that permission too.
  return info.isFile() && info.isExecutable();
}

QByteArray readMemoryBundleFile(const QString& path) {
  // Through the one opener: a pipe, a device, a file past the limit or one that changed while it was
  // read is refused with its cause.
  QByteArray bytes;
  try {
    bytes = core::file::readOutsideFile(path, kMemoryBundleMaxBytes);
  } catch (const core::file::LocalFileError& e) {
    // Too large and empty end in the same exception, so callers handle a bad size in one place.
    // Other causes are rethrown unchanged and keep their detail.
    if (e.cause() == core::file::LocalFailureCause::tooLarge) throw std::invalid_argument("Invalid project memory import file size");
    throw;
  }
  if (bytes.isEmpty()) throw std::invalid_argument("Invalid project memory import file size");
  return bytes;
}

}  // namespace features::agent
