/*
 * Pins the slug rule, the exact text of a sample of keys, and what applyDebugKey does to real
 * widgets. The first two tests each run a table through one loop; the third builds widgets on the
 * stack, which in Qt requires a QApplication to exist by then. Expected keys are written out in
 * full, not assembled from the prefixes, so renaming a prefix covered here fails a test instead of
 * silently changing the name that automation looks for.
 */
#include "core/debug/mcp_debug_keys.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace core::debug {
namespace {

using K = MCPDebugKeys;

// The rows cover runs, trimming and non-ASCII text. In "Ünïcode" the "Ü" forms a leading run that
// is trimmed and "ï" becomes "_", which leaves "n_code": accented letters are separators and are
// not reduced to their base letter. An emoji takes two UTF-16 units, but both fall into one run,
// so "😀x😀" gives "x".
TEST(MCPDebugKeys, SlugRule) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Merge PDF", "merge_pdf"},   {"/file-index", "file_index"}, {"/", "root"},       {"", "root"},
      {"合并文档", "root"},         {"__a__b__", "a_b"},           {"文档A", "a"},       {"A-B", "a_b"},
      {"a b", "a_b"},               {"  x  ", "x"},                {"v1.2", "v1_2"},     {"😀x😀", "x"},
      {"Ünïcode", "n_code"},        {"___", "root"},               {"ABC123", "abc123"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed input tells which row
    // failed.
    EXPECT_EQ(K::slug(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
  }
}

// Samples the regular list and concentrates on keys whose shape cannot be read from the function's
// name: slugs in the middle, ids kept unchanged, hyphens, and prefixes that differ from the name.
TEST(MCPDebugKeys, OperationKeys) {
  const struct {
    QString key;
    const char* expected;
  } cases[] = {
      {K::navRoute(QStringLiteral("/")), "nav_root"},
      {K::navRoute(QStringLiteral("/settings/support")), "nav_settings_support"},
      {K::llmProjectExpand(QStringLiteral("Proj 1")), "llm_project_expand_proj_1"},
      {K::pluginGPUAcceptanceRevoke(QStringLiteral("gpu-0")), "plugin_gpu_acceptance_revoke_gpu_0"},
      {K::p2pRelayEndpointDelete(QStringLiteral("r1")), "p2p_relay_endpoint_delete_r1"},
      {K::textAnalysisAssetSyncPull(QStringLiteral("peer")), "text_analysis_asset_sync_pull_peer"},
      {K::documentToolAction(QStringLiteral("Merge PDF"), QStringLiteral("Run")), "document_tool_merge_pdf_action_run"},
      {K::documentToolField(QStringLiteral("t"), QStringLiteral("f")), "document_tool_t_field_f"},
      {K::homeCoreStepStatus(QStringLiteral("Storage")), "home_core_storage_status"},
      {K::llmTaskSidebarThread(QStringLiteral("Recent"), QStringLiteral("p/1"), QStringLiteral("T 2")),
       "llm_task_sidebar_recent_p_1_t_2"},
      {K::llmTaskSidebarThreadMenu(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")),
       "llm_task_sidebar_menu_a_b_c"},
      {K::llmRunInstructionSource(QStringLiteral("Src/A")), "llm_run_instruction_source_Src/A"},
      {K::meetingUtteranceEditCancel(QStringLiteral("U1")), "meeting_utterance_u1_edit_cancel"},
      {K::mediaRecognitionSubtitleArtifact(3), "media_recognition_subtitle_artifact_3"},
      {K::searchResult(QStringLiteral("Files"), QStringLiteral("a/B")), "search_result_Files_a/B"},
      {K::pluginModelEnable(QStringLiteral("Org/Model-7B")), "model_enable_Org/Model-7B"},
      {K::pluginModelCpuFallback(QStringLiteral("M")), "model_cpu_fallback_M"},
      {K::analysisRuleAdd(QStringLiteral("Keyword")), "analysis-rule-add-Keyword"},
      {K::analysisRuleSave(QStringLiteral("Regex")), "analysis-rule-save-Regex"},
      {K::p2pDownloadDestinationRoot(0), "p2p_download_destination_root_0"},
      {K::voiceGuestCapabilityDecision(QStringLiteral("Clone Voice"), QStringLiteral("Allow")),
       "voice_guest_capability_clone_voice_allow"},
      {K::spaceDeleteNameInput(QStringLiteral("S")), "space_management_delete_name_s"},
      {K::loginMachineCard(QStringLiteral("node-1")), "space_management_machine_node_1"},
      {K::llmProjectInboxMarkRead(QStringLiteral("i")), "llm_project_inbox_read_i"},
      {K::userMenuDeleteProfileNameInput(QStringLiteral("P")), "user_menu_delete_profile_name_p"},
      {K::pluginNoticeOpen(QStringLiteral("Bundle"), QStringLiteral("Sub")), "plugin_notice_open_bundle_sub"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.toStdString(), c.expected);
  }
  // States on purpose that slugged keys can coincide: both identifiers end in "a_b".
  EXPECT_EQ(K::providerCard(QStringLiteral("A-B")), K::providerCard(QStringLiteral("a b")));
}

// Checks both sides of the split between automation and screen readers: the key reaches
// objectName, and accessibleName stays as it was, whether empty or already set.
TEST(MCPDebugKeys, KeyBecomesTheObjectNameAndNeverTheAccessibleName) {
  QPushButton labelled(QStringLiteral("删除"));
  applyDebugKey(&labelled, QStringLiteral("delete_button"));
  EXPECT_EQ(labelled.objectName(), QStringLiteral("delete_button"));
  // accessibleName() returns only what was set explicitly, so the button's own text does not show
  // up here.
  EXPECT_TRUE(labelled.accessibleName().isEmpty());

  // A control without text of its own is named by its view, not by its key.
  QToolButton icon;
  applyDebugKey(&icon, QStringLiteral("close_button"));
  EXPECT_EQ(icon.objectName(), QStringLiteral("close_button"));
  EXPECT_TRUE(icon.accessibleName().isEmpty());

  QLineEdit field;
  // The name is set before the key is applied, so a key that overwrote it would be caught below.
  field.setAccessibleName(QStringLiteral("项目名称"));
  applyDebugKey(&field, QStringLiteral("name_input"));
  EXPECT_EQ(field.objectName(), QStringLiteral("name_input"));
  EXPECT_EQ(field.accessibleName(), QStringLiteral("项目名称"));
}

}  // namespace
}  // namespace core::debug
