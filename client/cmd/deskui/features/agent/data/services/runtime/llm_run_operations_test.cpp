/*
 * Drives the run and goal services against a scripted fake node agent and checks both what they
 * return and what they sent. A script maps a method to a JSON list of answers: an entry with a
 * match serves requests holding those fields, and an entry without one serves requests that no
 * match covers. The tests build a gateway on that fake, put a service on the gateway, run its
 * coroutine to the end with a blocking wait, and then read the recorded requests. State such as
 * the approval request ids lives in the gateway, so calls that are to share it must use the same
 * one.
 */
#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_test_support.h"

#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "protocol/llm/request_id_table.h"

#include "core/file/local_failure.h"

#include <QTemporaryDir>

namespace features::agent {
namespace {

using testing::GatewayOnFakeAgent;
using testing::failureOf;
using testing::goalMethod;
using testing::projectMethod;
using testing::runMethod;

// Follows one upload frame by frame, then repeats it with a declared size larger than the file,
// and ends with arguments that are refused before any call.
TEST(AttachmentUpload, MetadataThenChunksOfAtMost256KiB) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.bin"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Chosen to need two full blocks and a partial one: 2 times 262144 is 524288, which leaves
  // 75712.
  file.write(QByteArray(600000, 'z'));
  file.close();
  GatewayOnFakeAgent f({{runMethod("UploadRunAttachment"),
                         R"([{"response": {"success": true, "attachment": {"attachmentId": "att-1"}}}])"}});
  LLMRunService runs(*f.gateway);
  const auto attachment = core::async::blockingWait(
      runs.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "application/octet-stream", "big.bin", path, "p", 600000));
  EXPECT_EQ(attachment.attachment_id(), "att-1");
  const auto entries = f.agent.requests(runMethod("UploadRunAttachment"));
  ASSERT_EQ(entries.size(), 1U);
  const auto frames = entries.front().value("body").toArray();
  // One metadata frame and three chunks. Closing the stream adds no frame of its own.
  ASSERT_EQ(frames.size(), 4);
  // Protobuf's JSON form writes 64-bit integers as strings, hence the comparison with text.
  EXPECT_EQ(frames[0].toObject().value("metadata").toObject().value("declaredSize").toString(), "600000");
  std::vector<qsizetype> sizes;
  // Starts at 1 to skip the metadata frame. Chunks are bytes fields, which JSON carries as base64,
  // so they are decoded before they are measured.
  for (int i = 1; i < frames.size(); ++i) {
    sizes.push_back(QByteArray::fromBase64(frames[i].toObject().value("chunk").toString().toLatin1()).size());
  }
  EXPECT_EQ(sizes, (std::vector<qsizetype>{262144, 262144, 75712}));
  // The tolerance allows for the time that passes between setting the deadline and reading it.
  EXPECT_NEAR(f.deadlineSeconds(runMethod("UploadRunAttachment")), 600.0, 10.0);

  // A file shorter than declared sends what it has; the size is the node agent's to judge.
  GatewayOnFakeAgent g({{runMethod("UploadRunAttachment"), R"([{"response": {"success": false}}])"}});
  LLMRunService refused(*g.gateway);
  EXPECT_THROW(core::async::blockingWait(
                   refused.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "", "big.bin", path, "p", 900000)),
               core::services::CommonPublicFailure);
  // With 900000 declared and 600000 present, 300000 bytes still remain after the third chunk. The
  // next read is empty and closes the stream, so the frame count is the same as above.
  EXPECT_EQ(g.agent.requests(runMethod("UploadRunAttachment")).front().value("body").toArray().size(), 4);

  // A size of zero is refused; the smallest accepted is one byte.
  EXPECT_EQ(failureOf(refused.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "", "n", path, "p", 0)),
            "Attachment path, name and positive size are required");
  // The path, name and size are valid here, so the blank project alone causes the failure.
  EXPECT_EQ(failureOf(refused.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "", "n", path, " ", 5)),
            "Invalid argument(s) (projectId)");
  // Still the single upload from before: the two refused calls never reached the agent.
  EXPECT_EQ(g.agent.requests(runMethod("UploadRunAttachment")).size(), 1U);
}

// An upload that cannot finish ends with its cause, never as a stored attachment: a file gone
// before it is read is the user's own failure, naming it; a node agent that fails the call is a
// transport failure.
TEST(AttachmentUpload, AnUploadThatCannotFinishFailsWithItsCause) {
  QTemporaryDir dir;
  const QString kept = dir.filePath(QStringLiteral("kept.bin"));
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // More than one block, so the file itself gives no reason to fail; the scripted status does.
  file.write(QByteArray(300000, 'k'));
  file.close();
  GatewayOnFakeAgent f({{runMethod("UploadRunAttachment"), R"([{"error": {"code": "UNAVAILABLE"}}])"}});
  LLMRunService runs(*f.gateway);

  // Only the path is made, never the file, so opening it fails.
  const QString gone = dir.filePath(QStringLiteral("gone.bin"));
  try {
    // The declared size is positive and the name is set, so the call passes the argument checks
    // and fails when the first block is to be read.
    core::async::blockingWait(runs.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "", "gone.bin", gone, "p", 10));
    // Reached only if nothing was thrown; without it, a silent success would pass the test.
    ADD_FAILURE() << "a missing file was uploaded";
  } catch (...) {
    // Reads the local failure back out of the exception, which shows that cause and path survived
    // the way from the stream callback to the awaiting caller.
    const auto local = core::file::localFailureOf(std::current_exception());
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->cause(), core::file::LocalFailureCause::fileNotFound);
    EXPECT_EQ(local->path(), gone);
  }

  // The upload throws the raw status error, whereas the unary workspace read further down surfaces
  // the same UNAVAILABLE as a public failure.
  EXPECT_THROW(core::async::blockingWait(
                   runs.uploadRunAttachment(llm_pb::ATTACHMENT_KIND_FILE, "", "kept.bin", kept, "p", 300000)),
               core::services::GrpcStatusError);
}

// Checks that the request id depends on the decision and its answers, how the answers are laid out
// on the wire, and that an id is forgotten once enough newer ones have been stored.
TEST(RunApprovalResolution, RequestIdsRepeatForTheSameDecisionAndTheCacheHolds1024) {
  GatewayOnFakeAgent f({{runMethod("ResolveRunApproval"),
                         R"([{"response": {"success": true, "approval": {"approvalId": "a1", "status": 3}}}])"}});
  LLMRunService runs(*f.gateway);
  // Sends one decision and returns the body the agent recorded for it, so that two sends can be
  // compared field by field.
  const auto resolve = [&](const char* id, RunApprovalDecision decision, QList<RunApprovalAnswerInput> answers = {}) {
    core::async::blockingWait(runs.resolveRunApproval(id, decision, "p", "r", std::move(answers)));
    return f.bodies(runMethod("ResolveRunApproval")).back();
  };
  const auto first = resolve("a1", RunApprovalDecision::approve);
  // Same approval and same decision, so the id must repeat, which lets a resend be recognised as
  // the same request.
  EXPECT_EQ(resolve("a1", RunApprovalDecision::approve).value("requestId"), first.value("requestId"));
  // Only the decision differs, which is enough for a new id.
  EXPECT_NE(resolve("a1", RunApprovalDecision::reject).value("requestId"), first.value("requestId"));
  EXPECT_EQ(first.value("decision").toString(), "RUN_APPROVAL_DECISION_APPROVE");
  EXPECT_FALSE(first.contains("note"));

  // The questions are given as q2, q1, q3 to show the sorting, and each answer takes a different
  // route to the wire: selections, legacy text and a secret.
  const auto answered = resolve("a2", RunApprovalDecision::answer,
                                {{"q2", RunSelectionsInputValue{{"b", "a"}}},
                                 {"q1", RunLegacyTextInputValue{"plain"}},
                                 {"q3", RunSecretInputValue{"s3cr3t"}}});
  const auto answers = answered.value("answers").toArray();
  ASSERT_EQ(answers.size(), 3);
  EXPECT_EQ(answers[0].toObject().value("questionId").toString(), "q1");
  EXPECT_EQ(answers[0].toObject().value("answer").toString(), "plain");
  // A legacy answer fills the plain field alone; the typed value must stay unset.
  EXPECT_FALSE(answers[0].toObject().contains("value"));
  // Sorting applies to the questions, not to the choices within one: "b" stays ahead of "a".
  EXPECT_EQ(answers[1].toObject().value("value").toObject().value("selections").toObject().value("values").toArray(),
            (QJsonArray{"b", "a"}));
  // A secret travels in the same text field as an ordinary text answer.
  EXPECT_EQ(answers[2].toObject().value("value").toObject().value("text").toString(), "s3cr3t");

  // 1024 further decisions evict the first one: it is sent with a fresh id afterwards.
  for (int i = 0; i < 1024; ++i) {
    (void)f.gateway->approvalRequestIds().idFor(QStringLiteral("filler-%1").arg(i));
  }
  // The fillers went straight into the table without a call. With 1024 places and 1024 newer
  // entries, the first decision can no longer be there.
  EXPECT_NE(resolve("a1", RunApprovalDecision::approve).value("requestId"), first.value("requestId"));
}

// Covers how answers are judged: success without the expected part is a failure, an empty list is
// not, and blank arguments are refused locally.
TEST(RunReads, ResponseRulesAndArguments) {
  GatewayOnFakeAgent f({
      {runMethod("GetRunRuntimeMetricsSummary"), R"([{"response": {"success": true, "summary": {"threadId": "t", "runCount": 2}}}])"},
      {runMethod("ResolveRunArtifactAccess"), R"([{"response": {"success": true}}])"},
      {runMethod("GetRunSkillSecretRequirements"), R"([{"response": {"success": true}}])"},
      {runMethod("GuideRunSubAgent"), R"([{"response": {"success": false, "error": {"code": "ERROR_CODE_FORBIDDEN"}}}])"},
      {runMethod("GetRunWorkspace"), R"([{"error": {"code": "UNAVAILABLE"}}])"},
      {runMethod("GetRunCostSummary"), R"([{"response": {"success": true}}])"},
      {runMethod("ListRuns"), R"([{"match": {"request": {"pageToken": "x"}}, "response": {"success": true, "runs": [{"runId": "r2"}]}},
                                 {"response": {"success": true, "runs": [{"runId": "r1"}], "nextPageToken": "x"}}])"},
  });
  LLMRunService runs(*f.gateway);
  // Refused before a request is built, so the body inspected two lines below belongs to the valid
  // call.
  EXPECT_EQ(failureOf(runs.getRunRuntimeMetricsSummary(QString())), "threadId and maxRuns within 1..200 are required");
  EXPECT_EQ(core::async::blockingWait(runs.getRunRuntimeMetricsSummary("t")).runCount, 2);
  // The caller gives no maximum, so this is the request builder's own value.
  EXPECT_EQ(f.bodies(runMethod("GetRunRuntimeMetricsSummary")).front().value("maxRuns").toInt(), 50);
  // The script reports success but no path. The code is checked as well as the type, because other
  // failures share that type.
  try {
    core::async::blockingWait(runs.resolveRunArtifactAccess("a", true));
    ADD_FAILURE() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    EXPECT_EQ(failure.code(), 2000);
  }
  EXPECT_EQ(f.bodies(runMethod("ResolveRunArtifactAccess")).front().value("target").toString(),
            "RUN_ARTIFACT_ACCESS_TARGET_CONTAINING_DIRECTORY");
  EXPECT_EQ(failureOf(runs.getRunSkillSecretRequirements("  ")), "Invalid argument(s) (sourceRunId)");
  // The answer has no requirements field at all, which reads as an empty list and not as an error.
  EXPECT_TRUE(core::async::blockingWait(runs.getRunSkillSecretRequirements("r")).isEmpty());
  try {
    core::async::blockingWait(runs.guideRunSubAgent("go", 3, "req", "r", "s"));
    ADD_FAILURE() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    // The agent's own error code decides the public one here; the answer above, which named no
    // error, gave 2000.
    EXPECT_EQ(failure.code(), 1004);
  }
  // Here the call itself fails, so the exception type differs from that of an answered refusal.
  EXPECT_THROW(core::async::blockingWait(runs.getRunWorkspace("r")), core::services::GrpcPublicFailure);
  // Success without a summary is refused, just as an artifact without a path is.
  EXPECT_THROW(core::async::blockingWait(runs.getRunCostSummary("r")), core::services::CommonPublicFailure);
  // The first request has no token and gets r1 with token "x"; the second sends "x" and gets r2,
  // whose page names no further token.
  const auto all = core::async::blockingWait(runs.listRuns(QStringLiteral("t")));
  ASSERT_EQ(all.size(), 2);
  // The test passes no page size, so this is the default of the listing.
  EXPECT_EQ(f.bodies(runMethod("ListRuns")).front().value("pageSize").toInt(), 20);
  EXPECT_TRUE(f.bodies(runMethod("ListRuns")).front().value("includeCompleted").toBool());
  // This script has no entry for plan revisions or for reading a run, so both checks have to fail
  // before a call is made.
  EXPECT_EQ(failureOf(runs.listRunPlanRevisions("  ")), "Invalid argument(s) (runId)");
  EXPECT_EQ(failureOf(runs.getRunInfo("")), "Invalid argument(s) (runId)");
}

// Builds the JSON of one acceptable memory. The extra text is placed right before the closing
// brace, so it must begin with a comma, as in the origin case below.
QString memory(const char* id, const char* extra = "") {
  return QStringLiteral(R"({"itemId": "%1", "trustLevel": "WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE", "status": "WORKSPACE_MEMORY_STATUS_ACTIVE"%2})")
      .arg(QString::fromUtf8(id), QString::fromUtf8(extra));
}

// A cursor the listing accepts. The cases below pair it wrongly or shorten its digest, and the
// endless listing replaces its time by matching the exact text.
const char* kCursor = R"({"updatedAt": "5", "itemId": "m", "querySha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})";

// Feeds the listing answers that are each wrong in one way, then tests the two guards against
// listings that don't end, and last the defaults of the first request.
TEST(ProjectMemory, PagingProjectionAndItemChecks) {
  // One answer page and the exact message it must fail with. The name is printed when a case
  // fails.
  struct Case {
    const char* name;
    QString page;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"more without a cursor", QStringLiteral(R"({"success": true, "hasMore": true})"),
       "Invalid project memory pagination projection"},
      {"a cursor without more", QStringLiteral(R"({"success": true, "nextCursor": %1})").arg(kCursor),
       "Invalid project memory pagination projection"},
      {"a 31-byte digest",
       QStringLiteral(R"({"success": true, "hasMore": true, "nextCursor": {"updatedAt": "5", "itemId": "m", "querySha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="}})"),
       "Invalid project memory pagination projection"},
      {"more items than the page size",
       QStringLiteral(R"({"success": true, "memories": [%1, %2]})").arg(memory("a"), memory("b")),
       "Invalid project memory pagination projection"},
      {"revoked without a time",
       QStringLiteral(R"({"success": true, "memories": [{"itemId": "r", "trustLevel": 1, "status": 2, "revocationReason": 1}]})"),
       "Revoked project memory has incomplete evidence"},
      {"a system origin", QStringLiteral(R"({"success": true, "memories": [%1]})").arg(memory("s", R"(, "origin": 5)")),
       "Project memory has an invalid origin"},
      {"no trust", QStringLiteral(R"({"success": true, "memories": [{"itemId": "x", "status": 1}]})"),
       "Project memory trust is unspecified"},
      {"corrected without its replacement",
       QStringLiteral(R"({"success": true, "memories": [%1]})").arg(memory("c", R"(, "revocationReason": 2)")),
       "Corrected project memory has no replacement"},
  };
  for (const auto& c : cases) {
    GatewayOnFakeAgent f({{projectMethod("ListProjectMemories"), QStringLiteral(R"([{"response": %1}])").arg(c.page)}});
    LLMRunService runs(*f.gateway);
    // A page size of one makes the two-item answer too long. The other pages hold at most one
    // item, so they can't trip over that rule.
    EXPECT_EQ(failureOf(runs.listProjectMemories("p", {.pageSize = 1})), c.failure) << c.name;
  }

  // The same cursor again is the same page again: refused before its rows are kept.
  GatewayOnFakeAgent repeating({{projectMethod("ListProjectMemories"),
                                 QStringLiteral(R"([{"response": {"success": true, "hasMore": true, "nextCursor": %1, "memories": [%2]}}])")
                                     .arg(kCursor, memory("a"))}});
  LLMRunService again(*repeating.gateway);
  // The single scripted answer serves both requests, so the second page names the cursor that was
  // just used.
  EXPECT_EQ(failureOf(again.listProjectMemories("p")), "listProjectMemories returned a repeated page token");
  // One request without a cursor and one with it. The repeat is noticed on the second answer,
  // before a third is sent.
  EXPECT_EQ(repeating.agent.requests(projectMethod("ListProjectMemories")).size(), 2U);

  // Every page names a new cursor: the hundredth still promising more fails the listing.
  QStringList pages;
  // Page n answers the cursor with time n and names n + 1, so no cursor repeats. There are 105
  // pages, more than the limit of 100, so the limit and not the end of the script stops the
  // listing.
  for (int n = 1; n <= 105; ++n) {
    pages.append(QStringLiteral(R"({"match": {"request": {"cursor": {"updatedAt": "%1"}}}, "response": {"success": true, "hasMore": true, "nextCursor": {"updatedAt": "%2", "itemId": "m", "querySha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}, "memories": [%3]}})")
                     .arg(n)
                     .arg(n + 1)
                     .arg(memory("a")));
  }
  // The answer without a match serves the first request, which has no cursor. Its own cursor is
  // changed to time 1 so that it leads into the numbered pages.
  pages.append(QStringLiteral(R"({"response": {"success": true, "hasMore": true, "nextCursor": %1, "memories": [%2]}})")
                   .arg(QString::fromUtf8(kCursor).replace(QStringLiteral(R"("updatedAt": "5")"), QStringLiteral(R"("updatedAt": "1")")),
                        memory("a")));
  GatewayOnFakeAgent endless({{projectMethod("ListProjectMemories"), QStringLiteral("[%1]").arg(pages.join(QStringLiteral(", ")))}});
  LLMRunService runs(*endless.gateway);
  EXPECT_EQ(failureOf(runs.listProjectMemories("p")), "Project memory pagination exceeded safety limit");
  // The unmatched first page and the numbered pages 1 to 99 make exactly 100 requests.
  EXPECT_EQ(endless.agent.requests(projectMethod("ListProjectMemories")).size(), 100U);
  const auto first = endless.bodies(projectMethod("ListProjectMemories")).front();
  // Neither page size nor status was given, so these are the defaults: 50 rows, active memories
  // only.
  EXPECT_EQ(first.value("pageSize").toInt(), 50);
  EXPECT_EQ(first.value("statuses").toArray(), QJsonArray{"WORKSPACE_MEMORY_STATUS_ACTIVE"});
  EXPECT_FALSE(first.contains("cursor"));
  // The cursor is sent back with its item id too, not just the time the script matches on.
  EXPECT_EQ(endless.bodies(projectMethod("ListProjectMemories"))[1].value("cursor").toObject().value("itemId").toString(), "m");
  // One above the upper bound. The page call checks its range and quotes the offending value.
  EXPECT_EQ(failureOf(runs.listProjectMemoriesPage("p", std::nullopt, false, 201, {}, {})),
            "Invalid value: Not in inclusive range 1..200: 201");
}

// Checks the limits applied before a change or import is sent, and that successful answers with
// incomplete or unacceptable content are still refused.
TEST(ProjectMemory, MutationsAndImports) {
  GatewayOnFakeAgent f({{projectMethod("CorrectProjectMemory"), R"([{"response": {"success": true}}])"},
                        {projectMethod("PreviewProjectMemoryImport"),
                         R"([{"response": {"success": true, "plan": {"planSha256": "p", "requiresExplicitConfirmation": true, "candidateTtlDays": 366, "resultingTrustLevel": 1, "resultingOrigin": 4}}}])"},
                        {projectMethod("RebuildProjectMemoryIndex"),
                         R"([{"response": {"success": true, "report": {"contentSha256": "000000000000000000000000000000000000000000000000000000000000000"}}}])"}});
  LLMRunService runs(*f.gateway);
  // Only the id is set. The default status has to count as active, since the correction further
  // down gets as far as the agent.
  ProjectMemory active;
  active.itemId = QStringLiteral("m");
  // One character over the limit. The call with 4096 characters below is accepted, which fixes the
  // bound from both sides.
  EXPECT_EQ(failureOf(runs.correctProjectMemory(QString(4097, 'x'), active, "p")),
            "Active memory and corrected text are required");
  // Whitespace alone counts as no text.
  EXPECT_EQ(failureOf(runs.correctProjectMemory("   ", active, "p")), "Active memory and corrected text are required");
  EXPECT_THROW(core::async::blockingWait(runs.correctProjectMemory(QString(4096, 'x'), active, "p")),
               core::services::CommonPublicFailure);  // sent; the empty answer lacks both memories
  ProjectMemory revoked = active;
  // A copy with just its status changed, so the status is the only reason for the refusal.
  revoked.status = ProjectMemoryStatus::revoked;
  EXPECT_EQ(failureOf(runs.revokeProjectMemory(revoked, "p")), "Only active memory can be revoked");

  llm_pb::ProjectMemoryImportBundle bundle;
  // Gives the bundle some content, so that its bytes pass the size and parse checks and the answer
  // can be tested.
  bundle.add_memories()->set_kind(llm_pb::EXTERNAL_PROJECT_MEMORY_KIND_FACT);
  const QByteArray bytes = QByteArray::fromStdString(bundle.SerializeAsString());
  EXPECT_EQ(failureOf(runs.previewProjectMemoryImport(QByteArray(), "p")), "Invalid project memory import file size");
  // One byte more than 524288, which is 512 KiB. The empty array above tests the lower end.
  EXPECT_EQ(failureOf(runs.previewProjectMemoryImport(QByteArray(524289, '\0'), "p")),
            "Invalid project memory import file size");
  // Both bytes announce that another one follows, so the first field tag is never complete and
  // parsing fails.
  EXPECT_EQ(failureOf(runs.previewProjectMemoryImport(QByteArray("\xff\xff", 2), "p")),
            "Invalid project memory protobuf bundle");
  // The bundle is valid this time; it is the plan in the agent's answer that is refused.
  EXPECT_EQ(failureOf(runs.previewProjectMemoryImport(bytes, "p")), "Unsafe project memory import projection");
  // The answer is successful and does carry a report, so its content is what fails.
  EXPECT_EQ(failureOf(runs.rebuildProjectMemoryIndex("p")), "Invalid project memory rebuild report");

  ProjectMemory expiring;
  expiring.expiresAt = 1000;
  // Expiry includes the moment itself: at 1000 it has expired, at 999 it has not.
  EXPECT_TRUE(expiring.isExpiredAt(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC)));
  EXPECT_FALSE(expiring.isExpiredAt(QDateTime::fromSecsSinceEpoch(999, Qt::UTC)));
  // A memory without an expiry time doesn't expire.
  EXPECT_FALSE(ProjectMemory{}.isExpiredAt(QDateTime::fromSecsSinceEpoch(5, Qt::UTC)));
}

// Walks a goal through listing, updating, status changes and guidance. The listed goal is used for
// the later calls, so what was read from the first page feeds what they send.
TEST(Goals, PagingCriteriaAndGuidance) {
  GatewayOnFakeAgent f({
      {goalMethod("ListGoals"), R"([
        {"match": {"request": {"pageToken": "a"}}, "response": {"success": true, "goals": [{"goalId": "g2"}], "nextPageToken": "b"}},
        {"match": {"request": {"pageToken": "b"}}, "response": {"success": true, "goals": [{"goalId": "g3"}]}},
        {"response": {"success": true, "goals": [{"goalId": "g1",
          "completionCriteria": [{"criterionId": "A", "description": "Define A", "verification": 2},
                                 {"criterionId": "B", "description": "Define B", "systemVerifier": {"minimumArtifactCount": 1}}],
          "outcome": {"criteria": [{"criterionId": "B", "description": "  ", "status": 2, "evidenceSummary": "done", "runIds": ["r1"]}]},
          "deadlineAt": "2030-01-01T00:00:00.123456Z"}], "nextPageToken": "a"}}])"},
      {goalMethod("UpdateGoal"), R"([{"response": {"success": true, "goal": {"goalId": "g1"}}}, {"response": {"success": true, "goal": {"goalId": "g1"}}}])"},
      {goalMethod("SetGoalStatus"), R"([{"response": {"success": true, "goal": {"goalId": "g1"}}}])"},
      {runMethod("GetRun"), R"([{"response": {"success": true, "run": {"runId": "r", "version": "7"}}}])"},
      {runMethod("ListRunEvents"), R"([
        {"match": {"request": {"afterSequence": "500"}}, "response": {"success": true, "events": [)" +
          QStringLiteral(R"({}, )").repeated(499) + R"({}], "nextAfterSequence": "1000"}},
        {"match": {"request": {"afterSequence": "1000"}}, "response": {"success": true, "events": [{}, {}], "nextAfterSequence": "1200"}},
        {"response": {"success": true, "events": [)" + QStringLiteral(R"({}, )").repeated(499) + R"({}], "nextAfterSequence": "500"}}])"},
      {runMethod("GuideRun"), R"([{"response": {"success": true, "guidance": {"targetSubAgentId": ""}}}])"},
  });
  LLMGoalService goals(*f.gateway);
  const auto list = core::async::blockingWait(goals.listGoals("p"));
  // The pages are linked by tokens: none, then "a", then "b", with one goal on each. The last page
  // names no token.
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[2].goalId, QStringLiteral("g3"));
  // Criteria are merged by id from two places: the definition gives the wording, the outcome gives
  // status and evidence.
  const auto& criteria = list[0].criteria;
  ASSERT_EQ(criteria.size(), 2);
  EXPECT_EQ(criteria[0].description, QStringLiteral("Define A"));
  EXPECT_EQ(criteria[0].verification, GoalCriterionVerification::user);
  // The outcome says nothing about A, so its state stays unspecified instead of being guessed from
  // its neighbour.
  EXPECT_EQ(criteria[0].status, GoalCriterionRuntimeStatus::unspecified);
  // The outcome's description for B is blank and must not replace the defined one.
  EXPECT_EQ(criteria[1].description, QStringLiteral("Define B"));
  EXPECT_EQ(criteria[1].status, GoalCriterionRuntimeStatus::satisfied);
  EXPECT_EQ(criteria[1].runIds, QStringList{"r1"});
  EXPECT_EQ(criteria[1].systemVerifier->minimumArtifactCount, 1);
  // The timestamp has microseconds, .123456, while the date type holds milliseconds, so 123 is
  // left.
  EXPECT_EQ(list[0].deadlineAt->toMSecsSinceEpoch() % 1000, 123);

  GoalDefinition definition;
  // A criterion with nothing but spaces as its description. It is dropped, and since it was the
  // only one, the update carries no criteria field at all.
  definition.criteria = {GoalRuntimeCriterion{.criterionId = "x", .description = "   "}};
  core::async::blockingWait(goals.updateGoal(list[0], definition, false));
  const auto update = f.bodies(goalMethod("UpdateGoal")).front();
  // An update without a deadline sends the goal's current one; a new one replaces it.
  EXPECT_EQ(update.value("deadlineAt").toString(), "2030-01-01T00:00:00.123Z");
  // Set on the same definition as before, so the deadline is the only difference between the two
  // updates.
  definition.deadline = QDateTime(QDate(2031, 2, 3), QTime(4, 5), Qt::UTC);
  core::async::blockingWait(goals.updateGoal(list[0], definition, false));
  EXPECT_EQ(f.bodies(goalMethod("UpdateGoal")).back().value("deadlineAt").toString(), "2031-02-03T04:05:00Z");
  EXPECT_FALSE(update.contains("completionCriteria"));
  EXPECT_EQ(update.value("revisionSource").toString(), "GOAL_REVISION_SOURCE_USER");

  core::async::blockingWait(goals.setGoalStatus(list[0], GoalRuntimeStatus::blocked, std::nullopt));
  core::async::blockingWait(goals.setGoalStatus(list[0], GoalRuntimeStatus::completed, std::nullopt));
  const auto statuses = f.bodies(goalMethod("SetGoalStatus"));
  // The blocked change goes out with neither a status nor an outcome in its body.
  EXPECT_FALSE(statuses[0].contains("status"));
  EXPECT_FALSE(statuses[0].contains("outcome"));
  // Completing without a given outcome still sends one, marked as verified but listing no
  // criteria.
  EXPECT_EQ(statuses[1].value("outcome").toObject().value("verified").toBool(), true);
  EXPECT_FALSE(statuses[1].value("outcome").toObject().contains("criteria"));

  // Guidance first reads the run for its version and its events for the latest sequence, then
  // sends both with the text stripped of surrounding spaces.
  core::async::blockingWait(goals.guideRun("r", "  steer  ", RunGuidanceRuntimeMode::afterCurrentStep));
  // Two full pages of 500 events lead to a third request; that page has two events and, being
  // short, ends the count.
  EXPECT_EQ(f.agent.requests(runMethod("ListRunEvents")).size(), 3U);
  const auto guide = f.bodies(runMethod("GuideRun")).front();
  // Taken from the last page's next sequence and not from counting, since 500 + 500 + 2 would give
  // 1002.
  EXPECT_EQ(guide.value("expectedSequence").toString(), "1200");
  EXPECT_EQ(guide.value("expectedRunVersion").toString(), "7");
  EXPECT_EQ(guide.value("content").toString(), "steer");
  EXPECT_EQ(guide.value("mode").toString(), "RUN_GUIDANCE_MODE_AFTER_CURRENT_STEP");
}

// A node agent that answers the same page again: the listing fails once it names a token it
// already sent, instead of asking for that page for ever.
TEST(RunAndGoalPaging, PlanRevisionsAndGoalsRefuseARepeatedPage) {
  // The placeholder takes the name of the repeated field, so one script serves both listings. Both
  // entries name token "a", which makes the second page point at itself.
  const char* again = R"([
    {"match": {"request": {"pageToken": "a"}}, "response": {"success": true, "%1": [{}], "nextPageToken": "a"}},
    {"response": {"success": true, "%1": [{}], "nextPageToken": "a"}}])";
  GatewayOnFakeAgent f({
      {runMethod("ListRunPlanRevisions"), QString::fromUtf8(again).arg("revisions")},
      {goalMethod("ListGoals"), QString::fromUtf8(again).arg("goals")},
  });
  LLMRunService runs(*f.gateway);
  LLMGoalService goals(*f.gateway);
  // The type is checked here because it is the shared pager that refuses the repeat, for both
  // services.
  EXPECT_THROW(core::async::blockingWait(runs.listRunPlanRevisions("r")), core::paging::PagingFailure);
  EXPECT_THROW(core::async::blockingWait(goals.listGoals("p")), core::paging::PagingFailure);
  for (const auto& method : {runMethod("ListRunPlanRevisions"), goalMethod("ListGoals")}) {
    const auto sent = f.bodies(method);
    // The first request has no token and the second sends "a". The answer to the second names "a"
    // again, and no third request follows.
    ASSERT_EQ(sent.size(), 2u) << method.toStdString();
    EXPECT_EQ(sent[1].value("pageToken").toString(), "a");
  }
}

// The latest sequence before guidance: a full page that names no later sequence ends the count
// where it is; a run whose every full page names a later one stops at the pager's cap instead of
// holding "guide run" for ever.
TEST(RunAndGoalPaging, GuideRunCountsTheEventsOfAnEndlessRunOnlyToTheCap) {
  // Five hundred empty events, the size at which a page counts as full and another is asked for.
  const QString full = QStringLiteral(R"({}, )").repeated(499) + QStringLiteral("{}");
  // Builds the answer to a request for events after a given sequence. For zero the match is left
  // out, so that entry serves the first request and whatever no other entry covers.
  const auto eventPage = [&full](std::int64_t after, std::int64_t next) {
    const QString match =
        after > 0 ? QStringLiteral(R"("match": {"request": {"afterSequence": "%1"}}, )").arg(after) : QString();
    // The first two values are filled in together and the number afterwards, which leaves its
    // placeholder untouched until then.
    return QStringLiteral(R"({%1"response": {"success": true, "events": [%2], "nextAfterSequence": "%3"}})")
        .arg(match, full)
        .arg(next);
  };
  const QString getRun = QStringLiteral(R"([{"response": {"success": true, "run": {"runId": "r", "version": "7"}}}])");
  const QString guide = QStringLiteral(R"([{"response": {"success": true, "guidance": {}}}])");
  {
    // One entry answers every events request with 500 as the next sequence. The second answer
    // therefore brings no progress.
    GatewayOnFakeAgent f({{runMethod("GetRun"), getRun},
                          {runMethod("ListRunEvents"), QStringLiteral("[%1]").arg(eventPage(0, 500))},
                          {runMethod("GuideRun"), guide}});
    LLMGoalService goals(*f.gateway);
    core::async::blockingWait(goals.guideRun("r", "go", RunGuidanceRuntimeMode::afterCurrentStep));
    EXPECT_EQ(f.agent.requests(runMethod("ListRunEvents")).size(), 2U);
    // The count stops without an error, and guidance is sent with the last sequence known.
    EXPECT_EQ(f.bodies(runMethod("GuideRun")).front().value("expectedSequence").toString(), "500");
  }
  QStringList endless;
  // Page p answers the request after p times 500 and names the next multiple: page 1 takes 500 and
  // names 1000. Two pages beyond the cap are scripted, so the cap is reached before the script
  // runs out.
  for (std::int64_t page = core::paging::kMaxPages + 2; page >= 1; --page) {
    endless.append(eventPage(page * 500, (page + 1) * 500));
  }
  // The unmatched entry starts the chain by naming 500.
  endless.append(eventPage(0, 500));
  GatewayOnFakeAgent f({{runMethod("GetRun"), getRun},
                        {runMethod("ListRunEvents"), QStringLiteral("[%1]").arg(endless.join(QStringLiteral(", ")))},
                        {runMethod("GuideRun"), guide}});
  LLMGoalService goals(*f.gateway);
  // Reaching the cap is an error, unlike the listing that stands still above, because later events
  // are known to exist.
  EXPECT_EQ(failureOf(goals.guideRun("r", "go", RunGuidanceRuntimeMode::afterCurrentStep)),
            QStringLiteral("listRunEvents went past %1 pages").arg(core::paging::kMaxPages).toStdString());
  // The first page counts towards the cap, so the requests equal it exactly.
  EXPECT_EQ(f.agent.requests(runMethod("ListRunEvents")).size(), static_cast<std::size_t>(core::paging::kMaxPages));
  // Without a reliable latest sequence no guidance may go out.
  EXPECT_TRUE(f.agent.requests(runMethod("GuideRun")).empty());
}

}  // namespace
}  // namespace features::agent
