/*
 * Builds the string keys that name widgets and stores one as a widget's object name. One group of
 * methods passes each id through `keyOf` and `slug`, giving lower-case ASCII words joined by
 * underscores; a second group appends the id exactly as given, and a third appends a decimal
 * index. Nothing here keeps state, so the same arguments give the same key in any order of calls.
 * Code that looks a widget up by key has to build it through the same method, since the two id
 * forms differ.
 */
#include "core/debug/mcp_debug_keys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace core::debug {

namespace {

// Compares code units by hand because `QChar::isLetterOrNumber` would also accept letters and
// digits of other scripts, which would then end up in the keys.
bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Only `id` is normalised; `prefix` and `suffix` go in verbatim, so they must carry their own
// underscores.
QString keyOf(const char* prefix, const QString& id, const char* suffix = "") {
  return QLatin1String(prefix) + MCPDebugKeys::slug(id) + QLatin1String(suffix);
}

}  // namespace

// Turns every run of characters outside ASCII letters and digits into one underscore and
// lower-cases the rest: "My Tool (v2)" becomes "my_tool_v2_" in the loop and "my_tool_v2" after
// trimming. Different ids can share a slug, as "a-b" and "A_b" both give "a_b".
QString MCPDebugKeys::slug(const QString& identifier) {
  QString out;
  // Each input character appends at most one character, so this capacity covers the whole loop.
  out.reserve(identifier.size());
  // True while the last character written is a separator. An underscore in the input counts as a
  // separator too, so "a__b" gives "a_b".
  bool inRun = false;
  for (const QChar c : identifier) {
    if (isAsciiAlnum(c)) {
      out.append(c.toLower());
      inRun = false;
    } else if (!inRun) {
      out.append(QLatin1Char('_'));
      inRun = true;
    }
  }
  // Removing one character is enough, since runs were already collapsed and no two underscores
  // stand together.
  if (out.startsWith(QLatin1Char('_'))) {
    out.remove(0, 1);
  }
  // For an id such as "--" the step above has already emptied the string, and this test is then
  // false.
  if (out.endsWith(QLatin1Char('_'))) {
    out.chop(1);
  }
  // An empty id, or one without any ASCII letter or digit, still yields a usable key part.
  return out.isEmpty() ? QStringLiteral("root") : out;
}

// Expands to one method definition per list entry, for keys that are just a prefix and a slugged
// id.
#define DESKUI_DEFINE_REGULAR_KEY(name, prefix) \
  QString MCPDebugKeys::name(const QString& id) { return keyOf(prefix, id); }
DESKUI_MCP_REGULAR_KEYS(DESKUI_DEFINE_REGULAR_KEY)
#undef DESKUI_DEFINE_REGULAR_KEY

QString MCPDebugKeys::imageToolQuickAction(const QString& id) { return keyOf("image_tool_quick_", id); }
// The literal alone decides the key text, and it need not match the method name:
// `llmProjectInboxMarkRead` gives "llm_project_inbox_read_" plus the slug. Renaming a method
// leaves its keys unchanged.
QString MCPDebugKeys::homeCoreReadinessItem(const QString& id) { return keyOf("home_core_readiness_", id); }
QString MCPDebugKeys::navRoute(const QString& id) { return keyOf("nav_", id); }
QString MCPDebugKeys::taskGraphButton(const QString& id) { return keyOf("task_graph_", id); }
QString MCPDebugKeys::llmProjectDeleteNameInput(const QString& id) { return keyOf("llm_project_delete_name_", id); }
QString MCPDebugKeys::llmProjectInboxMarkRead(const QString& id) { return keyOf("llm_project_inbox_read_", id); }
QString MCPDebugKeys::llmThreadCollaborationMarkRead(const QString& id) { return keyOf("llm_thread_collaboration_read_", id); }
QString MCPDebugKeys::llmSkillSecretInput(const QString& id) { return keyOf("llm_skill_secret_", id); }
// The id sits in the middle here: "Step 1" gives "home_core_step_1_status".
QString MCPDebugKeys::homeCoreStepStatus(const QString& id) { return keyOf("home_core_", id, "_status"); }
// The four utterance keys share prefix and id, and only the suffix tells the controls of one
// utterance apart.
QString MCPDebugKeys::meetingUtteranceEdit(const QString& id) { return keyOf("meeting_utterance_", id, "_edit"); }
QString MCPDebugKeys::meetingUtteranceCopy(const QString& id) { return keyOf("meeting_utterance_", id, "_copy"); }
QString MCPDebugKeys::meetingUtteranceEditCancel(const QString& id) { return keyOf("meeting_utterance_", id, "_edit_cancel"); }
QString MCPDebugKeys::meetingUtteranceEditConfirm(const QString& id) { return keyOf("meeting_utterance_", id, "_edit_confirm"); }
QString MCPDebugKeys::meetingSpeakerEdit(const QString& id) { return keyOf("meeting_speaker_", id, "_edit"); }
QString MCPDebugKeys::meetingSpeakerMerge(const QString& id) { return keyOf("meeting_speaker_", id, "_merge"); }
QString MCPDebugKeys::knowledgeDeleteNameInput(const QString& id) { return keyOf("knowledge_delete_name_", id); }
QString MCPDebugKeys::pluginMarketV1OfficialCard(const QString& id) { return keyOf("plugin_market_v1_official_", id); }
QString MCPDebugKeys::textAnalysisAssetSyncGuideAction(const QString& id) { return keyOf("text_analysis_asset_sync_guide_", id); }
QString MCPDebugKeys::voiceGuestRow(const QString& id) { return keyOf("voice_guest_", id); }
QString MCPDebugKeys::voiceGuestGrantEditor(const QString& id) { return keyOf("voice_guest_grants_", id); }
QString MCPDebugKeys::voiceGuestOrphanRevokeConfirm(const QString& id) { return keyOf("voice_guest_orphan_confirm_", id); }
QString MCPDebugKeys::voiceProjectDeleteNameInput(const QString& id) { return keyOf("voice_project_delete_name_", id); }
QString MCPDebugKeys::userMenuDeleteProfileNameInput(const QString& id) { return keyOf("user_menu_delete_profile_name_", id); }
QString MCPDebugKeys::spaceCard(const QString& id) { return keyOf("space_management_card_", id); }
QString MCPDebugKeys::spaceActions(const QString& id) { return keyOf("space_management_actions_", id); }
QString MCPDebugKeys::spaceDeleteAction(const QString& id) { return keyOf("space_management_delete_action_", id); }
QString MCPDebugKeys::spaceDeleteCancel(const QString& id) { return keyOf("space_management_delete_cancel_", id); }
QString MCPDebugKeys::spaceDeleteConfirm(const QString& id) { return keyOf("space_management_delete_confirm_", id); }
QString MCPDebugKeys::spaceDeleteNameInput(const QString& id) { return keyOf("space_management_delete_name_", id); }
// Shares the "space_management_" prefix with the space keys; "machine_" separates a machine from a
// space with the same id.
QString MCPDebugKeys::loginMachineCard(const QString& id) { return keyOf("space_management_machine_", id); }

// From here to `llmRunInstructionSource` the id is appended unslugged: "Base/7B" gives
// "model_install_Base/7B", and an empty id leaves the bare prefix, not "root".
QString MCPDebugKeys::pluginModelInstall(const QString& id) { return QStringLiteral("model_install_") + id; }
QString MCPDebugKeys::pluginModelUninstall(const QString& id) { return QStringLiteral("model_uninstall_") + id; }
QString MCPDebugKeys::pluginModelEnable(const QString& id) { return QStringLiteral("model_enable_") + id; }
QString MCPDebugKeys::pluginModelDisable(const QString& id) { return QStringLiteral("model_disable_") + id; }
QString MCPDebugKeys::pluginModelCancel(const QString& id) { return QStringLiteral("model_cancel_") + id; }
QString MCPDebugKeys::pluginModelCpuFallback(const QString& id) { return QStringLiteral("model_cpu_fallback_") + id; }
QString MCPDebugKeys::pluginModelCompatibility(const QString& id) { return QStringLiteral("model_compatibility_") + id; }
// The two analysis rule prefixes use hyphens where the other keys use underscores.
QString MCPDebugKeys::analysisRuleAdd(const QString& id) { return QStringLiteral("analysis-rule-add-") + id; }
QString MCPDebugKeys::analysisRuleSave(const QString& id) { return QStringLiteral("analysis-rule-save-") + id; }
QString MCPDebugKeys::llmRunInstructionSource(const QString& id) { return QStringLiteral("llm_run_instruction_source_") + id; }

// Both parts are slugged separately, so an empty one becomes "root" and the fixed text between
// them stays: "PDF Merge" and "Run now" give "document_tool_pdf_merge_action_run_now".
QString MCPDebugKeys::documentToolAction(const QString& a, const QString& b) {
  return keyOf("document_tool_", a, "_action_") + slug(b);
}
QString MCPDebugKeys::documentToolField(const QString& a, const QString& b) {
  return keyOf("document_tool_", a, "_field_") + slug(b);
}
QString MCPDebugKeys::llmRunApprovalDecision(const QString& a, const QString& b) {
  return keyOf("llm_run_approval_", a, "_") + slug(b);
}
QString MCPDebugKeys::llmThreadLifecycleAction(const QString& a, const QString& b) {
  return keyOf("llm_thread_lifecycle_", a, "_") + slug(b);
}
QString MCPDebugKeys::llmThreadLifecycleRetry(const QString& a, const QString& b) {
  return keyOf("llm_thread_lifecycle_retry_", a, "_") + slug(b);
}
QString MCPDebugKeys::pluginNoticeOpen(const QString& a, const QString& b) {
  return keyOf("plugin_notice_open_", a, "_") + slug(b);
}
QString MCPDebugKeys::voiceGuestCapabilityDecision(const QString& a, const QString& b) {
  return keyOf("voice_guest_capability_", a, "_") + slug(b);
}

// Section, project and thread each get their own slug: "Recent", "P 1" and an empty thread id give
// "llm_task_sidebar_recent_p_1_root".
QString MCPDebugKeys::llmTaskSidebarThread(const QString& section, const QString& projectId, const QString& threadId) {
  return keyOf("llm_task_sidebar_", section, "_") + slug(projectId) + QLatin1Char('_') + slug(threadId);
}

QString MCPDebugKeys::llmTaskSidebarThreadMenu(const QString& section, const QString& projectId,
                                               const QString& threadId) {
  return keyOf("llm_task_sidebar_menu_", section, "_") + slug(projectId) + QLatin1Char('_') + slug(threadId);
}

// Both parts stay as given, so case and punctuation of the source and result id survive in the
// key.
QString MCPDebugKeys::searchResult(const QString& source, const QString& resultId) {
  return QStringLiteral("search_result_") + source + QLatin1Char('_') + resultId;
}

// The index is written in plain decimal without padding, so 0 gives a key ending in "_0".
QString MCPDebugKeys::mediaRecognitionSubtitleArtifact(int index) {
  return QStringLiteral("media_recognition_subtitle_artifact_") + QString::number(index);
}

QString MCPDebugKeys::mediaRecognitionTranscriptArtifact(int index) {
  return QStringLiteral("media_recognition_transcript_artifact_") + QString::number(index);
}

QString MCPDebugKeys::p2pDownloadDestinationRoot(int index) {
  return QStringLiteral("p2p_download_destination_root_") + QString::number(index);
}

// Replaces any object name the widget had, which also changes what `findChild` and "#name" style
// sheet selectors match. `control` must not be null.
void applyDebugKey(QWidget* control, const QString& key) { control->setObjectName(key); }

}  // namespace core::debug
