/*
 * Builds the names by which automation finds repeated controls and attaches them to widgets. A
 * macro list pairs each regular key function with its prefix, and the struct expands that list
 * into static declarations; keys of another shape are declared by hand after it. A view passes an
 * item's identifier to one of these functions and gives the resulting string to applyDebugKey,
 * which stores it on the widget. The key functions take their whole input as arguments, so they
 * need no set-up and no order of calls.
 */
#pragma once

// Stable keys of repeated controls (a row per project, a button per model): a fixed
// prefix joined with the slug of the item's identifier, so that an automation tool finds
// the same control under the same name on every run. Keys are pure functions.

#include <QString>

// The forward declaration is enough here because only a pointer is passed. A caller that hands
// over a derived widget such as a QPushButton must include that class itself, or the pointer does
// not convert to QWidget.
class QWidget;

namespace core::debug {

// Operations whose key is their own name in lower snake case, "_" and the slug of the
// item's identifier.
#define DESKUI_MCP_REGULAR_KEYS(X) \
  X(llmCheckpointItem, "llm_checkpoint_item_") \
  X(llmCheckpointPreview, "llm_checkpoint_preview_") \
  X(llmCheckpointRestore, "llm_checkpoint_restore_") \
  X(llmCheckpointRetry, "llm_checkpoint_retry_") \
  X(llmExecutionRouteReceipt, "llm_execution_route_receipt_") \
  X(llmForkFromMessage, "llm_fork_from_message_") \
  X(llmGoalCriterion, "llm_goal_criterion_") \
  X(llmGoalCriterionConfirm, "llm_goal_criterion_confirm_") \
  X(llmGoalCriterionEvidence, "llm_goal_criterion_evidence_") \
  X(llmGuideSubAgent, "llm_guide_sub_agent_") \
  X(llmInterruptSubAgent, "llm_interrupt_sub_agent_") \
  X(llmProjectActions, "llm_project_actions_") \
  X(llmProjectDeleteAction, "llm_project_delete_action_") \
  X(llmProjectDeleteCancel, "llm_project_delete_cancel_") \
  X(llmProjectDeleteConfirm, "llm_project_delete_confirm_") \
  X(llmProjectDeleteDisposition, "llm_project_delete_disposition_") \
  X(llmProjectDeleteExecute, "llm_project_delete_execute_") \
  X(llmProjectExpand, "llm_project_expand_") \
  X(llmProjectInboxOpen, "llm_project_inbox_open_") \
  X(llmProjectMemoryCard, "llm_project_memory_card_") \
  X(llmProjectMemoryConfirm, "llm_project_memory_confirm_") \
  X(llmProjectMemoryCorrect, "llm_project_memory_correct_") \
  X(llmProjectMemoryForget, "llm_project_memory_forget_") \
  X(llmProjectMemoryHistoryItem, "llm_project_memory_history_item_") \
  X(llmProjectMemoryRevoke, "llm_project_memory_revoke_") \
  X(llmProjectTaskRetry, "llm_project_task_retry_") \
  X(llmProjectTaskTree, "llm_project_task_tree_") \
  X(llmRunApproval, "llm_run_approval_") \
  X(llmTaskSidebarSection, "llm_task_sidebar_section_") \
  X(llmThreadCollaborationOpen, "llm_thread_collaboration_open_") \
  X(voiceGuestCapabilityPage, "voice_guest_capability_page_") \
  X(voiceGuestEdit, "voice_guest_edit_") \
  X(voiceGuestEnroll, "voice_guest_enroll_") \
  X(voiceGuestOrphanRevoke, "voice_guest_orphan_revoke_") \
  X(voiceGuestRevoke, "voice_guest_revoke_") \
  X(voiceGuestRevokeConfirm, "voice_guest_revoke_confirm_") \
  X(voiceProjectActions, "voice_project_actions_") \
  X(voiceProjectDeleteAction, "voice_project_delete_action_") \
  X(voiceProjectDeleteCancel, "voice_project_delete_cancel_") \
  X(voiceProjectDeleteConfirm, "voice_project_delete_confirm_") \
  X(fileReportEntry, "file_report_entry_") \
  X(knowledgeActions, "knowledge_actions_") \
  X(knowledgeDeleteAction, "knowledge_delete_action_") \
  X(knowledgeDeleteCancel, "knowledge_delete_cancel_") \
  X(knowledgeDeleteConfirm, "knowledge_delete_confirm_") \
  X(knowledgeFilePoolRecord, "knowledge_file_pool_record_") \
  X(ragReferenceDownload, "rag_reference_download_") \
  X(pluginDevicePreference, "plugin_device_preference_") \
  X(pluginGPUAcceptanceRevoke, "plugin_gpu_acceptance_revoke_") \
  X(pluginMarketDetails, "plugin_market_details_") \
  X(pluginMarketRefresh, "plugin_market_refresh_") \
  X(pluginMarketSearch, "plugin_market_search_") \
  X(pluginRuntimeRepair, "plugin_runtime_repair_") \
  X(mcpMarketInstall, "mcp_market_install_") \
  X(mcpMarketItem, "mcp_market_item_") \
  X(mcpMarketUpgrade, "mcp_market_upgrade_") \
  X(mcpMarketUpgradeCancel, "mcp_market_upgrade_cancel_") \
  X(providerActions, "provider_actions_") \
  X(providerCapability, "provider_capability_") \
  X(providerCard, "provider_card_") \
  X(providerField, "provider_field_") \
  X(providerPreset, "provider_preset_") \
  X(providerTest, "provider_test_") \
  X(providerValidationReport, "provider_validation_report_") \
  X(lanComputeAuditRecord, "lan_compute_audit_record_") \
  X(p2pRelayEndpointDelete, "p2p_relay_endpoint_delete_") \
  X(p2pRelayEndpointSwitch, "p2p_relay_endpoint_switch_") \
  X(p2pTransferAuditRecord, "p2p_transfer_audit_record_") \
  X(textAnalysisAssetSyncPeer, "text_analysis_asset_sync_peer_") \
  X(textAnalysisAssetSyncPull, "text_analysis_asset_sync_pull_") \
  X(completedDownload, "completed_download_") \
  X(diagnosticsAction, "diagnostics_action_") \
  X(lifecycleHookAudit, "lifecycle_hook_audit_") \
  X(lifecycleHookConfig, "lifecycle_hook_config_") \
  X(personaPreset, "persona_preset_") \
  X(remoteControlDevice, "remote_control_device_") \
  X(remoteControlRevoke, "remote_control_revoke_") \
  X(remoteControlRevokeConfirm, "remote_control_revoke_confirm_") \
  X(supportCase, "support_case_") \
  X(userMenuDeleteProfile, "user_menu_delete_profile_") \
  X(userMenuProfile, "user_menu_profile_") \
  X(convertFullTool, "convert_full_tool_") \
  X(documentFullTool, "document_full_tool_") \
  X(environmentSoftwareItem, "environment_software_item_") \
  X(homeFeature, "home_feature_") \
  X(imageOverlayLayer, "image_overlay_layer_") \
  X(onboardingStep, "onboarding_step_") \
  X(onboardingWelcomeTask, "onboarding_welcome_task_") \
  X(textTransformCategory, "text_transform_category_") \
  X(textTransformOption, "text_transform_option_") \
  X(videoFullTool, "video_full_tool_") \
  X(videoMergeFile, "video_merge_file_")

// Holds static functions only, so no instance is needed. Slugging maps many identifiers to one:
// "A-B" and "a b" both give "a_b", and "/", "" and "合并文档" all give "root". Items that share a slug
// therefore share a key under the same slugged function, so identifiers passed for one list should
// differ in their ASCII letters or digits, not only in case or punctuation.
struct MCPDebugKeys final {
  // Runs of characters other than ASCII letters and digits become one "_", one "_" is
  // trimmed at each end, the rest is lower-cased; nothing left gives "root".
  [[nodiscard]] static QString slug(const QString& identifier);

// The declaration uses the name alone; the prefix parameter is there because every row of the list
// has two columns. The helper is undefined right after its single use so that it does not leak
// into including files, while the list macro stays defined and can be expanded again with another
// helper.
#define DESKUI_DECLARE_REGULAR_KEY(name, prefix) [[nodiscard]] static QString name(const QString& id);
  // Each row becomes one declaration: X(llmProjectExpand, "llm_project_expand_") declares
  // llmProjectExpand(const QString& id), and "Proj 1" then gives "llm_project_expand_proj_1". The
  // prefix ends in "_" and a slug never starts with one, so a single "_" joins them. A row must
  // not repeat the name of a one-string function declared by hand below, since a class cannot
  // declare the same member function twice.
  DESKUI_MCP_REGULAR_KEYS(DESKUI_DECLARE_REGULAR_KEY)
#undef DESKUI_DECLARE_REGULAR_KEY

  [[nodiscard]] static QString documentToolAction(const QString& toolId, const QString& actionId);
  // A fixed word separates the two slugs: "t" and "f" give "document_tool_t_field_f". The action
  // key has "action" in that place, so an action and a field with the same id in one tool keep
  // different keys.
  [[nodiscard]] static QString documentToolField(const QString& toolId, const QString& fieldId);
  [[nodiscard]] static QString imageToolQuickAction(const QString& actionId);
  [[nodiscard]] static QString homeCoreReadinessItem(const QString& itemKind);
  // The slug stands in the middle here, not at the end: "Storage" gives
  // "home_core_storage_status".
  [[nodiscard]] static QString homeCoreStepStatus(const QString& step);
  // Slashes follow the slug rule, so the leading one vanishes and inner ones become "_":
  // "/settings/support" gives "nav_settings_support". The bare route "/" has nothing left and
  // gives "nav_root".
  [[nodiscard]] static QString navRoute(const QString& routePath);
  [[nodiscard]] static QString taskGraphButton(const QString& taskId);
  [[nodiscard]] static QString llmProjectDeleteNameInput(const QString& projectId);
  // The key is shorter than the function's name: "i" gives "llm_project_inbox_read_i", without
  // "mark". This is why it is not a row of the regular list.
  [[nodiscard]] static QString llmProjectInboxMarkRead(const QString& itemId);
  [[nodiscard]] static QString llmThreadCollaborationMarkRead(const QString& activityId);
  [[nodiscard]] static QString llmSkillSecretInput(const QString& requirementName);
  [[nodiscard]] static QString llmRunApprovalDecision(const QString& approvalId, const QString& decision);
  [[nodiscard]] static QString llmThreadLifecycleAction(const QString& threadId, const QString& action);
  [[nodiscard]] static QString llmThreadLifecycleRetry(const QString& threadId, const QString& action);
  // Three slugs are joined in parameter order: "Recent", "p/1" and "T 2" give
  // "llm_task_sidebar_recent_p_1_t_2". With section and project in the key, a thread shown in two
  // sections has a separate key in each.
  [[nodiscard]] static QString llmTaskSidebarThread(const QString& section, const QString& projectId,
                                                    const QString& threadId);
  // Has "menu" before the three slugs, as in "llm_task_sidebar_menu_a_b_c", which keeps a row's
  // menu apart from the row itself.
  [[nodiscard]] static QString llmTaskSidebarThreadMenu(const QString& section, const QString& projectId,
                                                        const QString& threadId);
  // The source id enters unchanged.
  [[nodiscard]] static QString llmRunInstructionSource(const QString& sourceId);
  [[nodiscard]] static QString meetingUtteranceEdit(const QString& utteranceId);
  [[nodiscard]] static QString meetingUtteranceCopy(const QString& utteranceId);
  // The utterance comes before the operation: "U1" gives "meeting_utterance_u1_edit_cancel".
  [[nodiscard]] static QString meetingUtteranceEditCancel(const QString& utteranceId);
  [[nodiscard]] static QString meetingUtteranceEditConfirm(const QString& utteranceId);
  [[nodiscard]] static QString meetingSpeakerEdit(const QString& speakerId);
  [[nodiscard]] static QString meetingSpeakerMerge(const QString& speakerId);
  // The number is appended as given, so 3 ends the key in "_3". It names a position, not an item:
  // if the list is reordered, the key stays with the position.
  [[nodiscard]] static QString mediaRecognitionSubtitleArtifact(int index);
  [[nodiscard]] static QString mediaRecognitionTranscriptArtifact(int index);
  [[nodiscard]] static QString knowledgeDeleteNameInput(const QString& knowledgeBaseId);
  // Source and result id enter unchanged.
  [[nodiscard]] static QString searchResult(const QString& source, const QString& resultId);
  [[nodiscard]] static QString pluginMarketV1OfficialCard(const QString& pluginId);
  // Both parts are slugged, bundle first: "Bundle" and "Sub" give "plugin_notice_open_bundle_sub".
  [[nodiscard]] static QString pluginNoticeOpen(const QString& bundleName, const QString& subject);
  // Model ids enter unchanged.
  [[nodiscard]] static QString pluginModelInstall(const QString& modelId);
  [[nodiscard]] static QString pluginModelUninstall(const QString& modelId);
  // The key starts with "model_", not "plugin_model_": "Org/Model-7B" gives
  // "model_enable_Org/Model-7B". Because the id is not slugged, ids that differ only in case or
  // punctuation keep separate keys, and a script has to use the id's exact spelling.
  [[nodiscard]] static QString pluginModelEnable(const QString& modelId);
  [[nodiscard]] static QString pluginModelDisable(const QString& modelId);
  [[nodiscard]] static QString pluginModelCancel(const QString& modelId);
  [[nodiscard]] static QString pluginModelCpuFallback(const QString& modelId);
  [[nodiscard]] static QString pluginModelCompatibility(const QString& modelId);
  // Rule kind names enter unchanged.
  [[nodiscard]] static QString analysisRuleAdd(const QString& ruleKind);
  // The rule keys are joined with hyphens where the others use underscores: "Regex" gives
  // "analysis-rule-save-Regex".
  [[nodiscard]] static QString analysisRuleSave(const QString& ruleKind);
  // The index is not shifted to start at one: 0 gives "p2p_download_destination_root_0".
  [[nodiscard]] static QString p2pDownloadDestinationRoot(int index);
  [[nodiscard]] static QString textAnalysisAssetSyncGuideAction(const QString& actionId);
  [[nodiscard]] static QString voiceGuestRow(const QString& guestId);
  [[nodiscard]] static QString voiceGuestGrantEditor(const QString& guestId);
  [[nodiscard]] static QString voiceGuestOrphanRevokeConfirm(const QString& grantId);
  // Capability and decision are both slugged: "Clone Voice" and "Allow" give
  // "voice_guest_capability_clone_voice_allow".
  [[nodiscard]] static QString voiceGuestCapabilityDecision(const QString& capability, const QString& decision);
  [[nodiscard]] static QString voiceProjectDeleteNameInput(const QString& projectId);
  [[nodiscard]] static QString userMenuDeleteProfileNameInput(const QString& profileId);
  [[nodiscard]] static QString spaceCard(const QString& spaceId);
  [[nodiscard]] static QString spaceActions(const QString& spaceId);
  [[nodiscard]] static QString spaceDeleteAction(const QString& spaceId);
  [[nodiscard]] static QString spaceDeleteCancel(const QString& spaceId);
  [[nodiscard]] static QString spaceDeleteConfirm(const QString& spaceId);
  // The prefix says "space_management", not "space": "S" gives "space_management_delete_name_s".
  [[nodiscard]] static QString spaceDeleteNameInput(const QString& spaceId);
  // Despite the function's name the key belongs to the space management group: "node-1" gives
  // "space_management_machine_node_1".
  [[nodiscard]] static QString loginMachineCard(const QString& nodeId);
};

// Gives a control its key as its objectName. The key is for automation only: a screen reader
// reads the control's own accessible name, a human text the view sets from the text table.
void applyDebugKey(QWidget* control, const QString& key);

}  // namespace core::debug
