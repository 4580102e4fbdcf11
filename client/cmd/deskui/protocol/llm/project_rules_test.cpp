/*
 * Checks the builders, answer checks and display rules for projects, project memories and the
 * project inbox, using messages made in memory and no server. Where the exact wire form matters, a
 * test compares serialized bytes or parses a handwritten message, so field numbers and presence
 * are held fixed along with the values. The memory tests start from activeItem, a valid item, and
 * change it step by step, so a failure points at one rule.
 */
#include "protocol/llm/inbox_rules.h"
#include "protocol/llm/project_memory_rules.h"
#include "protocol/llm/project_rules.h"

#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

TEST(ProjectRequests, FixedValuesOfListingDeletionAndGraph) {
  const auto list = listProjectsRequest({});
  EXPECT_EQ(list.page_size(), 50);
  EXPECT_FALSE(list.include_archived());
  EXPECT_TRUE(list.page_token().empty());
  // The caller passes no confirmation; the builder sets the flag itself.
  EXPECT_TRUE(deleteProjectRequest("r", "p", pb::PROJECT_WORKSPACE_DISPOSITION_KEEP).confirmed());
  const auto graph = getProjectConceptGraphRequest("p");
  EXPECT_EQ(graph.max_nodes(), 40);
  EXPECT_EQ(graph.max_edges(), 80);
  EXPECT_TRUE(graph.workspace_id().empty());
  // The tab shows that trimming covers other white space than blanks.
  EXPECT_EQ(validateApprovalReviewerRequest(" prov \t").provider_id(), "prov");
  // The cast to void is there because the builders are [[nodiscard]]; without it the discarded
  // result would draw a warning.
  EXPECT_THROW((void)resolveVoiceInteractionProjectRequest("r", "prov", "  "), ArgumentError);
  EXPECT_EQ(resolveVoiceInteractionProjectRequest("r", " prov ", " space-1 ").expected_space_id(), "space-1");
  const auto create = createProjectRequest("T", "prov", "/w");
  EXPECT_FALSE(create.has_settings());
  // The builder never sets a mode, so chat is what an unset mode reads as.
  EXPECT_EQ(create.agent_mode(), pb::AGENT_MODE_CHAT);
}

TEST(ProjectRequests, UpdatesCarryOnlyWhatChanged) {
  ProjectChanges titleOnly;
  titleOnly.title = QStringLiteral("New");
  pb::UpdateProjectRequest expected;
  expected.set_project_id("p1");
  expected.set_title("New");
  // Comparing bytes also catches a field that was set by mistake, which a look at the title alone
  // would miss.
  EXPECT_EQ(protocol::common::deterministicBytes(updateProjectRequest("p1", titleOnly)), protocol::common::deterministicBytes(expected));

  ProjectChanges selections;
  // One selection is given but empty, the other has two ids, so the flag and the ids are each seen
  // both present and absent.
  selections.selectedToolIds = QStringList{};
  selections.selectedSkillIds = QStringList{QStringLiteral("s1"), QStringLiteral("s2")};
  const auto update = updateProjectRequest("p1", selections);
  EXPECT_TRUE(update.clear_selected_tool_ids());
  EXPECT_EQ(update.selected_tool_ids_size(), 0);
  EXPECT_FALSE(update.clear_selected_skill_ids());
  EXPECT_EQ(update.selected_skill_ids_size(), 2);

  // Back to chat mode and an emptied prompt still reach the wire.
  ProjectChanges back;
  back.agentMode = pb::AGENT_MODE_CHAT;
  back.systemPrompt = QString();
  // Both fields hold default values and are still written, because they track presence. The
  // explicit length is needed since the literal contains zero bytes, which would otherwise end it
  // early.
  EXPECT_EQ(protocol::common::deterministicBytes(updateProjectRequest("p", back)), QByteArray("\x12\x01p\x2a\x00\x50\x00", 7));

  EXPECT_EQ(agentConfig(5, true, "concise", false).planning_provider_id(), "");
  EXPECT_EQ(approvalReviewerConfig(std::nullopt).mode(), pb::APPROVAL_REVIEWER_MODE_DISABLED);
  // A disabled reviewer carries no provider id.
  EXPECT_FALSE(approvalReviewerConfig(std::nullopt).provider_id().size());
  EXPECT_EQ(approvalReviewerConfig(QStringLiteral("ol")).mode(), pb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
}

TEST(ProjectRecords, ReviewerGraphAndWorkspace) {
  pb::Project project;
  // A project without a reviewer gives the default record, which is disabled.
  EXPECT_FALSE(approvalReviewerRecord(project).enabled());
  project.mutable_approval_reviewer()->set_mode(pb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
  EXPECT_FALSE(approvalReviewerRecord(project).enabled());  // no provider
  project.mutable_approval_reviewer()->set_provider_id("ol");
  EXPECT_TRUE(approvalReviewerRecord(project).enabled());
  // The provider id "ol" is still set from the step before, so the mode alone turns the reviewer
  // off.
  project.mutable_approval_reviewer()->set_mode(pb::APPROVAL_REVIEWER_MODE_UNSPECIFIED);
  EXPECT_EQ(approvalReviewerRecord(project).mode, ApprovalReviewerMode::disabled);

  pb::GetProjectConceptGraphResponse graph;
  graph.set_success(true);
  // Success without a graph gives empty lists, not an error.
  EXPECT_FALSE(conceptGraphRecord(graph).hasActivity());
  // The edge names a source node that isn't in the graph, and this still counts as activity.
  graph.mutable_graph()->add_edges()->set_source_id("n1");
  EXPECT_TRUE(conceptGraphRecord(graph).hasActivity());

  // Both sides of the threshold: 7 characters stay, 8 are cut to 7.
  EXPECT_EQ(shortHeadCommit("1234567"), "1234567");
  EXPECT_EQ(shortHeadCommit("12345678"), "1234567");
  pb::WorkspaceInfo workspace;
  // No failure has been set yet, so the default code falls through to other.
  EXPECT_EQ(workspaceFailureKind(workspace), WorkspaceFailureKind::other);
  workspace.mutable_failure()->set_code(vantrel::client::common::ERROR_CODE_PERMISSION_DENIED);
  EXPECT_EQ(workspaceFailureKind(workspace), WorkspaceFailureKind::accessRefused);
  workspace.mutable_failure()->set_code(vantrel::client::common::ERROR_CODE_RESOURCE_NOT_FOUND);
  EXPECT_EQ(workspaceFailureKind(workspace), WorkspaceFailureKind::repositoryMissing);

  project.set_agent_mode(pb::AGENT_MODE_AGENT);
  project.mutable_workspace()->set_path("/w");
  project.mutable_workspace()->set_git_enabled(true);
  // Mode, path and git are already right, so only the repository state decides; the change from
  // error to dirty flips the answer.
  project.mutable_workspace()->set_git_state(pb::WORKSPACE_GIT_STATE_ERROR);
  EXPECT_FALSE(codingOptionOffered(project));
  project.mutable_workspace()->set_git_state(pb::WORKSPACE_GIT_STATE_DIRTY);
  EXPECT_TRUE(codingOptionOffered(project));

  pb::ProviderDetail provider;
  provider.set_is_active(true);
  provider.mutable_validation_report()->set_status(pb::PROVIDER_VALIDATION_STATUS_PASSED);
  // The capital letter checks that the preset is matched without regard to case.
  provider.set_preset_id("Ollama");
  provider.set_processing_boundary(pb::DATA_PROCESSING_BOUNDARY_LOCAL_DEVICE);
  provider.set_model_name("qwen");
  EXPECT_TRUE(isApprovalReviewerCandidate(provider));
  // The one change to a provider that was just accepted, so the key alone causes the refusal.
  provider.set_has_api_key(true);
  EXPECT_FALSE(isApprovalReviewerCandidate(provider));
}

TEST(ProjectWire, ReviewerValidationOrdersSuccessFirstAndDeletionKeepsItsReport) {
  pb::ValidateApprovalReviewerResponse reviewer;
  // success 1 = true, status 2 = compatible, error 3 { code: 2000 }.
  ASSERT_TRUE(reviewer.ParseFromString(std::string("\x08\x01\x10\x01\x1a\x03\x08\xd0\x0f", 9)));
  EXPECT_TRUE(reviewer.success());
  EXPECT_EQ(reviewer.status(), pb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE);
  EXPECT_EQ(reviewer.error().code(), vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);

  // success false with a blocked report: the report is what the client shows.
  pb::DeleteProjectResponse deletion;
  ASSERT_TRUE(deletion.ParseFromString(std::string("\x1a\x02\x18\x03", 4)));
  // An ASSERT, because the next line reads through the pointer and would crash on null.
  ASSERT_NE(deletionReport(deletion), nullptr);
  EXPECT_EQ(deletionReport(deletion)->status(), pb::PROJECT_PURGE_STATUS_BLOCKED);
  // The temporary response lives to the end of this statement, long enough for the comparison with
  // null.
  EXPECT_EQ(deletionReport(pb::DeleteProjectResponse{}), nullptr);

  // Settings hold 32-bit floats.
  pb::ProjectSettings settings;
  settings.set_temperature(0.5f);
  // 0.5 is exact in binary, so the bytes are the same everywhere. The 5 bytes are one for the tag
  // and four for the value; a double would need eight.
  EXPECT_EQ(protocol::common::deterministicBytes(settings), QByteArray("\x0d\x00\x00\x00\x3f", 5));
}

// The smallest item used here that passes the check; origin and the revocation fields stay unset.
// Each call returns a fresh item, so a test undoes its changes by assigning it again. The guard
// test expects the 77 back.
pb::ProjectMemoryItem activeItem() {
  pb::ProjectMemoryItem item;
  item.set_item_id("m1");
  item.set_trust_level(pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE);
  item.set_status(pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  item.set_updated_at(77);
  return item;
}

TEST(ProjectMemory, ItemAndCursorInvariants) {
  auto item = activeItem();
  EXPECT_TRUE(isValidMemoryItem(item));
  item.set_trust_level(pb::WORKSPACE_MEMORY_TRUST_LEVEL_UNSPECIFIED);
  EXPECT_FALSE(isValidMemoryItem(item));
  item = activeItem();
  // The cast puts in a number the schema doesn't name, as a newer sender could.
  item.set_status(static_cast<pb::WorkspaceMemoryStatus>(7));  // unknown number
  EXPECT_FALSE(isValidMemoryItem(item));
  item = activeItem();
  item.set_origin(pb::WORKSPACE_MEMORY_ORIGIN_EXTERNAL_RESOURCE);
  EXPECT_TRUE(isValidMemoryItem(item));
  item.set_origin(pb::WORKSPACE_MEMORY_ORIGIN_SYSTEM);
  EXPECT_FALSE(isValidMemoryItem(item));
  // Status accepts two named values, but origin refuses just one, so an unknown number fails above
  // and passes here.
  item.set_origin(static_cast<pb::WorkspaceMemoryOrigin>(9));  // unknown reads as 0
  EXPECT_TRUE(isValidMemoryItem(item));
  item = activeItem();
  // From here the item is completed in steps: a reason and a time are missing first, then the
  // successor, and only with all three does it pass.
  item.set_status(pb::WORKSPACE_MEMORY_STATUS_REVOKED);
  EXPECT_FALSE(isValidMemoryItem(item));  // no reason, no time
  item.set_revocation_reason(pb::WORKSPACE_MEMORY_REVOCATION_REASON_CORRECTED);
  item.set_revoked_at(5);
  EXPECT_FALSE(isValidMemoryItem(item));  // corrected without successor
  item.set_superseded_by_item_id("m2");
  EXPECT_TRUE(isValidMemoryItem(item));

  pb::ProjectMemoryCursor cursor;
  cursor.set_updated_at(1);
  cursor.set_item_id("m1");
  // One byte either side of 32. Time and item id are already valid, so the digest length alone can
  // fail the cursor.
  for (int size : {31, 33}) {
    cursor.set_query_sha256(std::string(static_cast<size_t>(size), 'x'));
    EXPECT_FALSE(isValidMemoryCursor(cursor)) << size;
  }
  cursor.set_query_sha256(std::string(32, 'x'));
  EXPECT_TRUE(isValidMemoryCursor(cursor));

  // The page holds one valid item throughout; the cases vary only has_more, the cursor and the
  // page size.
  pb::ListProjectMemoriesResponse page;
  *page.add_memories() = activeItem();
  page.set_has_more(true);
  EXPECT_FALSE(isValidMemoryPage(page, 10));  // more without a cursor
  *page.mutable_next_cursor() = cursor;
  EXPECT_TRUE(isValidMemoryPage(page, 10));
  EXPECT_FALSE(isValidMemoryPage(page, 0));   // more items than asked for
  page.set_has_more(false);
  EXPECT_FALSE(isValidMemoryPage(page, 10));  // a cursor without more
}

TEST(ProjectMemory, MutationsEchoWhatWasRead) {
  // The guard now holds candidate and 77, the values that the requests below must repeat.
  const auto guard = memoryItemGuard("p1", activeItem());
  const auto confirm = confirmProjectMemoryRequest("r1", guard);
  EXPECT_EQ(confirm.trust_level(), pb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
  // The level read and the level wanted must not be mixed up: candidate is expected, verified is
  // set.
  EXPECT_EQ(confirm.expected_trust_level(), pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE);
  EXPECT_EQ(confirm.expected_updated_at(), 77);
  // The builders leave the workspace id unset, just as the correction below leaves its evidence
  // unset.
  EXPECT_TRUE(confirm.workspace_id().empty());
  const auto revoke = revokeProjectMemoryRequest("r2", guard);
  EXPECT_EQ(revoke.expected_status(), pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  EXPECT_EQ(revoke.reason(), pb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST);
  const auto correct = correctProjectMemoryRequest("r3", guard, "  fixed  ", "target");
  EXPECT_EQ(correct.corrected_text(), "fixed");
  EXPECT_EQ(correct.corrected_target_text(), "target");
  EXPECT_TRUE(correct.correction_evidence().empty());
  // Three blanks trim to length 0, below the minimum of 1.
  EXPECT_THROW((void)correctProjectMemoryRequest("r", guard, "   ", "t"), ArgumentError);
  // One over the limit throws, and exactly 4096 on the next line doesn't.
  EXPECT_THROW((void)correctProjectMemoryRequest("r", guard, QString(4097, QLatin1Char('a')), "t"), ArgumentError);
  EXPECT_NO_THROW((void)correctProjectMemoryRequest("r", guard, QString(4096, QLatin1Char('a')), "t"));
  EXPECT_TRUE(rebuildProjectMemoryIndexRequest("r", "p").confirmed());
  // One above the largest page size of 200. Empty filter lists are allowed, as the next line
  // shows.
  EXPECT_THROW((void)listProjectMemoriesRequest("p", {}, {}, 201, false, std::nullopt), ArgumentError);
  EXPECT_FALSE(listProjectMemoriesRequest("p", {}, {}, 50, false, std::nullopt).has_cursor());
}

TEST(ProjectMemory, ImportFilePlansAndReports) {
  // Zero bytes would parse as an empty bundle, so this refusal can only come from the size rule.
  EXPECT_FALSE(parseMemoryImportFile(QByteArray()).has_value());
  EXPECT_FALSE(parseMemoryImportFile(QByteArray(kMaxMemoryImportBytes + 1, '\0')).has_value());
  // 524288 bytes: one bytes-free bundle whose export id fills the file.
  pb::ProjectMemoryImportBundle big;
  // The id takes 524288 - 4 = 524284 characters. The other 4 bytes are one for the field tag and
  // three for the length, which needs 19 bits at 7 bits a byte.
  big.set_export_id(std::string(kMaxMemoryImportBytes - 4, 'e'));
  const std::string encoded = big.SerializeAsString();
  // Stops the test if those 4 bytes are miscounted, since the limit would then no longer be what
  // is tested.
  ASSERT_EQ(static_cast<qsizetype>(encoded.size()), kMaxMemoryImportBytes);
  EXPECT_TRUE(parseMemoryImportFile(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()))).has_value());
  // Small enough for the size rule but broken off inside a number, so here it is the parser that
  // refuses.
  EXPECT_FALSE(parseMemoryImportFile(QByteArray("\xff\xff", 2)).has_value());

  pb::ProjectMemoryImportPlan plan;
  plan.set_plan_sha256("abc");
  plan.set_requires_explicit_confirmation(true);
  plan.set_candidate_ttl_days(30);
  plan.set_resulting_trust_level(pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE);
  plan.set_resulting_origin(pb::WORKSPACE_MEMORY_ORIGIN_EXTERNAL_RESOURCE);
  EXPECT_TRUE(isSafeImportPlan(plan));
  // The nearest values outside 1 to 365. Each round changes a copy, so the plan itself stays valid
  // for the cases below.
  for (unsigned days : {0u, 366u}) {
    auto unsafe = plan;
    unsafe.set_candidate_ttl_days(days);
    EXPECT_FALSE(isSafeImportPlan(unsafe)) << days;
  }
  auto unconfirmed = plan;
  unconfirmed.set_requires_explicit_confirmation(false);
  EXPECT_FALSE(isSafeImportPlan(unconfirmed));

  pb::ImportProjectMemoriesResponse applied;
  // Success alone isn't enough; without an applied plan there is nothing to compare.
  applied.set_success(true);
  EXPECT_FALSE(appliedPlanMatchesPreview(applied, plan));
  *applied.mutable_applied_plan() = plan;
  EXPECT_TRUE(appliedPlanMatchesPreview(applied, plan));
  // Lifetime, trust level and origin still agree, so the differing digest decides.
  applied.mutable_applied_plan()->set_plan_sha256("abd");
  EXPECT_FALSE(appliedPlanMatchesPreview(applied, plan));
  // The digest is taken from the plan, not computed from the bundle, which is why the unrelated
  // large bundle will do.
  EXPECT_EQ(importProjectMemoriesRequest("r", "p", big, plan).expected_plan_sha256(), "abc");

  pb::ProjectMemoryIndexRebuildReport report;
  // One character either side of the 64 that a hex digest has.
  for (int length : {63, 65}) {
    report.set_content_sha256(std::string(static_cast<size_t>(length), 'a'));
    EXPECT_FALSE(isValidRebuildReport(report)) << length;
  }
  report.set_content_sha256(std::string(64, 'a'));
  EXPECT_TRUE(isValidRebuildReport(report));
}

TEST(ProjectInbox, QueriesAndMarksAreCheckedBeforeSending) {
  // A blank project id is refused, and on the next line so is a filter holding the unspecified
  // kind.
  EXPECT_THROW((void)listProjectInboxRequest(" ", {}, false, {}), ArgumentError);
  EXPECT_THROW((void)listProjectInboxRequest("p", {pb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED}, false, {}), ArgumentError);
  const auto list = listProjectInboxRequest(" p ", {pb::PROJECT_INBOX_ITEM_KIND_GOAL}, true, "t");
  EXPECT_EQ(list.project_id(), "p");
  EXPECT_EQ(list.page_size(), 20);

  QStringList ids;
  // Gives the ids "0" to "100", which is 101 distinct values and one too many.
  for (int i = 0; i < 101; ++i) ids.append(QString::number(i));
  EXPECT_THROW((void)markProjectInboxItemsReadRequest("p", ids), ArgumentError);
  // Blank entries don't count, so nothing is left to mark and the call throws.
  EXPECT_THROW((void)markProjectInboxItemsReadRequest("p", {" ", ""}), ArgumentError);
  // " a " and "a" become one id and the empty entry is dropped, which leaves a and b in the order
  // they first appeared.
  const auto mark = markProjectInboxItemsReadRequest("p", {" a ", "b", "a", ""});
  ASSERT_EQ(mark.item_ids_size(), 2);
  EXPECT_EQ(mark.item_ids(0), "a");
  // "100" goes and a second "0" comes in, so the list is as long as the one refused above. It
  // passes because the limit counts distinct ids.
  ids.removeLast();
  ids.append(QStringLiteral("0"));  // 101 entries, 100 distinct
  EXPECT_EQ(markProjectInboxItemsReadRequest("p", ids).item_ids_size(), 100);
}

TEST(ProjectInbox, ItemPresentation) {
  EXPECT_EQ(inboxAttentionKey(0), "llm.project_inbox.attention.unread_message");
  // An unknown number gets the same key as 0, so there is always a text to show.
  EXPECT_EQ(inboxAttentionKey(42), "llm.project_inbox.attention.unread_message");
  EXPECT_EQ(inboxAttentionKey(9), "llm.project_inbox.attention.cancel_request");
  pb::ProjectInboxItem item;
  // The item names no thread yet, so there is nothing to open.
  EXPECT_FALSE(inboxItemOffersOpen(item));
  EXPECT_TRUE(inboxItemOffersMarkRead(item));  // unspecified read status
  item.set_read_status(pb::PROJECT_INBOX_READ_STATUS_READ);
  EXPECT_FALSE(inboxItemOffersMarkRead(item));
  item.set_thread_id("t1");
  item.mutable_collaboration()->set_source_thread_id("t2");
  EXPECT_TRUE(inboxItemOffersOpen(item));
  // The second argument is the thread to get away from: each of the item's two threads leads to
  // the other one.
  EXPECT_EQ(inboxThreadToOpen(item, "t1"), "t2");
  EXPECT_EQ(inboxThreadToOpen(item, "t2"), "t1");
}

}  // namespace
}  // namespace protocol::llm
