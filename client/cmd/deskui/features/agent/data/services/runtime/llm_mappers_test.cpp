/*
 * Checks how run service messages become client types, and how a few client inputs become requests
 * or canonical text. Most tests build a protobuf message from inline JSON through one helper, pass
 * it to a mapper and compare the result, often from a table whose rows print their JSON or name on
 * failure. The fixtures lean on the edges: absent fields, empty submessages, zeros and enum
 * numbers that fall back to a default. The listing test at the end instead drives a coroutine over
 * canned pages looked up by token. The tests share no state, so their order does not matter.
 */
#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_stream_mappers.h"
#include "features/agent/data/services/runtime/run_input_mapper.h"
#include "features/agent/data/services/runtime/stream_failure_mapper.h"

#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "protocol/llm/wire_bytes.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <cmath>

namespace features::agent {
namespace {

// Parses with the default options, under which an unknown field name is an error, so a misspelled
// key in a fixture is reported here with its JSON. The expectation is not fatal: the test goes on
// with whatever was parsed. Protobuf JSON takes 64-bit integers as strings, bytes as base64 and
// enums by name or number, which is why the fixtures mix these forms.
template <class Message>
Message fromJson(const char* json) {
  Message m;
  const auto status = google::protobuf::util::JsonStringToMessage(json, &m);
  EXPECT_TRUE(status.ok()) << json;
  return m;
}

TEST(StreamFailureMapping, CodesOriginsAndRetry) {
  struct Case {
    const char* json;
    AgentFailureInfo expected;
  };
  // A missing code and the success code both become 2000, and with them the retry flag is dropped:
  // rows one and three send true and expect false. Only the row with a real error code keeps it.
  // The recovery action is mapped on its own, so row three still gets checkNetwork from 5. The
  // last row shows that origin 9 and action 12 fall back to orchestration and contactSupport.
  const std::vector<Case> cases = {
      {R"({"retryableWithoutChanges": true})",
       {2000, AgentFailureOrigin::orchestration, AgentRecoveryAction::contactSupport, false}},
      {R"({"code": "ERROR_CODE_CONNECTION_FAILED", "origin": 3, "recoveryAction": 1, "retryableWithoutChanges": true})",
       {4001, AgentFailureOrigin::network, AgentRecoveryAction::retryRun, true}},
      {R"({"code": "ERROR_CODE_SUCCESS", "recoveryAction": 5, "retryableWithoutChanges": true})",
       {2000, AgentFailureOrigin::orchestration, AgentRecoveryAction::checkNetwork, false}},
      {R"({"origin": 9, "recoveryAction": 12})",
       {2000, AgentFailureOrigin::orchestration, AgentRecoveryAction::contactSupport, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapStreamFailure(fromJson<llm_pb::AgentFailure>(c.json), true), c.expected) << c.json;
  }
  // The second argument decides what a failure without content means. With false an empty message
  // gives no value, while with true the table above still gets a failure with code 2000.
  EXPECT_FALSE(mapStreamFailure(llm_pb::AgentFailure(), false).has_value());
  vantrel::client::common::Error error;
  // The code-only mapper follows the same rule for a default error: 2000 with true, nothing with
  // false.
  EXPECT_EQ(mapStreamFailureCode(error, true), 2000);
  EXPECT_FALSE(mapStreamFailureCode(error, false).has_value());
}

TEST(RunEventMapping, PhasesTextsAndPayloads) {
  struct Case {
    const char* json;
    StreamPhase phase;
  };
  // An explicit streamPhase wins over the event type, so a RUN_FAILED event that carries
  // STREAM_PHASE_COMPLETED is completed. Without one the phase comes from the type, and a bare
  // heartbeat type then counts as llmDelta; it takes the explicit heartbeat phase to get
  // heartbeat. Phase 13 with no type ends at init.
  const std::vector<Case> cases = {
      {R"({"type": "RUN_EVENT_TYPE_MESSAGE_DELTA"})", StreamPhase::llmDelta},
      {R"({"type": "RUN_EVENT_TYPE_HEARTBEAT"})", StreamPhase::llmDelta},
      {R"({"type": "RUN_EVENT_TYPE_HEARTBEAT", "streamPhase": "STREAM_PHASE_HEARTBEAT"})", StreamPhase::heartbeat},
      {R"({"type": "RUN_EVENT_TYPE_RUN_FAILED", "streamPhase": "STREAM_PHASE_COMPLETED"})", StreamPhase::completed},
      {R"({"type": "RUN_EVENT_TYPE_RUN_CANCELLED"})", StreamPhase::cancelled},
      {R"({"type": "RUN_EVENT_TYPE_RUN_INTERRUPTED"})", StreamPhase::interrupted},
      {R"({"type": "RUN_EVENT_TYPE_PLAN_UPDATED"})", StreamPhase::planReady},
      {R"({"streamPhase": 13})", StreamPhase::init},
      {R"({"type": "RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED", "textDelta": "x"})", StreamPhase::routeInvalidation},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapRunEvent(fromJson<llm_pb::RunEvent>(c.json)).phase, c.phase) << c.json;
  }
  // The whole event is compared, not just its phase: a route change equals the plain invalidation
  // event, so the text "x" sent along with it does not survive the mapping.
  const auto route = mapRunEvent(fromJson<llm_pb::RunEvent>(R"({"type": "RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED", "textDelta": "x"})"));
  EXPECT_EQ(route, StreamEvent::routeInvalidationEvent());

  // A completed run whose own text delta is present but empty. The content, reasoning, provider,
  // tool calls and artifacts sit in the final message, and the mapper has to lift them into the
  // event.
  const auto done = mapRunEvent(fromJson<llm_pb::RunEvent>(R"({"type": "RUN_EVENT_TYPE_RUN_COMPLETED", "textDelta": "",
      "messageId": "m1", "finalMessage": {"content": "full", "reasoningContent": "why", "providerId": "prov",
        "toolCalls": [{"id": "c1", "name": "read", "arguments": {"fields": [{"name": "path", "value": {"stringValue": "a.txt"}}]}}],
        "artifacts": [{"artifactId": "a1"}, {"artifactId": "a2", "storageKind": "ARTIFACT_STORAGE_KIND_WORKSPACE_FILE"}]}})"));
  // The empty delta gives way to the final content, so a listener that reads just the delta still
  // gets "full".
  EXPECT_EQ(done.contentDelta, QStringLiteral("full"));
  EXPECT_EQ(done.finalContent, QStringLiteral("full"));
  EXPECT_EQ(done.finalReasoning, QStringLiteral("why"));
  EXPECT_EQ(done.providerId, QStringLiteral("prov"));
  EXPECT_EQ(done.messageId, QStringLiteral("m1"));
  // Fatal on a mismatch, because the next line indexes the second artifact.
  ASSERT_EQ(done.artifacts.size(), 2);
  EXPECT_EQ(done.artifacts[1].storageKind, ArtifactStorageKind::workspaceFile);
  ASSERT_TRUE(done.messageToolCalls.has_value());
  // Tool arguments arrive as typed fields and are stored as flat name=value text.
  EXPECT_EQ(done.messageToolCalls->front().arguments, QStringLiteral("path=a.txt"));
  // The JSON says nothing about success, so a tool call without a failure counts as successful.
  EXPECT_TRUE(done.messageToolCalls->front().success);
  EXPECT_FALSE(done.failure.has_value());

  // One event with many payloads at once, mostly empty or out of range, to pin down what counts as
  // present and what each unmapped value turns into.
  const auto start = mapRunEvent(fromJson<llm_pb::RunEvent>(R"({"type": "RUN_EVENT_TYPE_RUN_STARTED", "artifacts": [{"artifactId": "x"}],
      "finalMessage": {"artifacts": [{"artifactId": "y"}]}, "userQuestion": {}, "cancellation": {"reason": 9},
      "toolCallInfo": {"id": "t", "failure": {"code": "ERROR_CODE_SUCCESS"}, "result": {"terminal": {"stdout": {}, "stderr": {"text": "oops"}, "terminalRows": 24}}},
      "ragResult": {"references": [{"title": "r", "score": 0.5, "file": {"fileName": "f.pdf", "spaceId": "s",
        "remote": {"knowledgeBaseRouteId": {"algorithmVersion": 1, "digest": "AAE="}}}}]},
      "webSearchResult": {"provider": "WEB_SEARCH_PROVIDER_DUCKDUCKGO", "results": [{"title": "w"}]}})"));
  EXPECT_TRUE(start.isRunStart);
  // Artifacts come from the event itself when it has some: "x" is kept, and "y" from the final
  // message is not added.
  ASSERT_EQ(start.artifacts.size(), 1);
  EXPECT_EQ(start.artifacts[0].artifactId, QStringLiteral("x"));
  // Presence decides, not content: an empty userQuestion object still yields a question.
  EXPECT_TRUE(start.userQuestion.has_value());
  // Reason 9 has no client counterpart here and becomes unspecified instead of failing the event.
  EXPECT_EQ(start.cancellation->reason, RunCancellationReason::unspecified);
  // A failure that carries the success code is still a failure and gets 2000, as in the stream
  // failure table.
  EXPECT_EQ(start.toolCallInfo->failureCode, 2000);
  // With stdout present but empty, the result is the stderr text alone, without a leading line
  // break.
  EXPECT_EQ(start.toolCallInfo->result, QStringLiteral("oops"));
  EXPECT_EQ(start.toolCallInfo->terminal->rows, 24);
  const auto& file = *start.ragResult->references[0].file;
  // The middle field is absent in the JSON and so reads as 0. The digest is held as raw bytes,
  // hence the comparison against bytes built from hex.
  EXPECT_EQ(file.knowledgeBaseRouteId, (P2PRouteId{1, 0, QByteArray::fromHex("0001")}));
  EXPECT_FALSE(file.fileContentRouteId.has_value());
  // The provider is passed on as the enum's wire name, not as a display name.
  EXPECT_EQ(start.webSearchResult->provider, QStringLiteral("WEB_SEARCH_PROVIDER_DUCKDUCKGO"));
}

TEST(ToolTextForms, ArgumentsValuesAndResults) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Doubles keep a mark of their type: 3 prints as 3.0, while the integer -7 prints without a
  // fraction. Exponents have a sign when positive and no zero padding, as in 1e+21 and 1e-7. Lists
  // use brackets, objects use braces with name=value, and a nested null is spelled out. A value
  // with no kind set gives empty text, which differs from an explicit null.
  const std::vector<Case> values = {
      {R"({"integerValue": "-7"})", "-7"},
      {R"({"doubleValue": 3})", "3.0"},
      {R"({"doubleValue": 0.1})", "0.1"},
      {R"({"doubleValue": 1e21})", "1e+21"},
      {R"({"doubleValue": 1e-7})", "1e-7"},
      {R"({"boolValue": true})", "true"},
      {R"({"nullValue": true})", "null"},
      {R"({"listValue": {"values": [{"integerValue": "1"}, {"integerValue": "2"}]}})", "[1, 2]"},
      {R"({"objectValue": {"fields": [{"name": "x", "value": {"nullValue": true}}]}})", "{x=null}"},
      {R"({})", ""},
  };
  for (const auto& c : values) {
    EXPECT_EQ(formatToolArgumentValue(fromJson<llm_pb::RunToolArgumentValue>(c.json)), QString::fromUtf8(c.text)) << c.json;
  }
  // Fields are joined with a comma and a space, in the order they were sent.
  EXPECT_EQ(formatToolArguments(fromJson<llm_pb::RunToolArguments>(
                R"({"fields": [{"name": "path", "value": {"stringValue": "a.txt"}}, {"name": "recursive", "value": {"boolValue": true}}]})")),
            QStringLiteral("path=a.txt, recursive=true"));
  // When both streams have text, stdout comes first and a line break separates them.
  EXPECT_EQ(formatToolResult(fromJson<llm_pb::ToolResultPayload>(R"({"terminal": {"stdout": {"text": "a"}, "stderr": {"text": "b"}}})")),
            QStringLiteral("a\nb"));
  // A structured result goes through the same value format as the arguments.
  EXPECT_EQ(formatToolResult(fromJson<llm_pb::ToolResultPayload>(R"({"structuredValue": {"doubleValue": 2.5}})")),
            QStringLiteral("2.5"));
}

TEST(RunRecordMapping, RunInfoToolCallsAndPlans) {
  // Status 9 and source kind 6 fall back to unspecified. The hash arrives as bytes and is shown as
  // lower-case hex with leading zeros kept, so a first byte of 0a stays two digits.
  const auto info = mapRunInfo(fromJson<llm_pb::Run>(R"({"runId": "r", "status": 9, "version": "4",
      "instructionSources": [{"kind": 6, "effectiveContentSha256": "Cv8="}], "createdAt": "2024-01-01T00:00:00.250Z"})"));
  EXPECT_EQ(info.status, QStringLiteral("unspecified"));
  EXPECT_EQ(info.instructionSources[0].kind, RunInstructionSourceKind::unspecified);
  EXPECT_EQ(info.instructionSources[0].effectiveContentSha256, QStringLiteral("0aff"));
  // The fraction of a second must survive: the fixture ends in .250, which leaves 250 after the
  // modulo.
  EXPECT_EQ(info.createdAt->toMSecsSinceEpoch() % 1000, 250);
  EXPECT_FALSE(info.executionTiming.has_value());

  // A record with only an id and a status: the absent result fields take plain defaults, while the
  // absent terminal stays without a value.
  const auto call = mapRunToolCall(fromJson<llm_pb::RunToolCall>(R"({"toolCallId": "c", "status": 5})"));
  EXPECT_FALSE(call.resultTruncated);
  EXPECT_EQ(call.resultOriginalBytes, 0);
  EXPECT_FALSE(call.terminal.has_value());
  EXPECT_EQ(call.status, RunToolCallStatus::blocked);

  // The nodes are sent out of order, with display orders 5, 1 and 3. Sorted by that number they
  // become a, b, c, so node c with its unmapped status 99 is found at index 2 below.
  const auto plan = mapRunPlan(fromJson<llm_pb::GetRunPlanGraphResponse>(R"({"success": true, "revision": {"revision": "3",
      "author": {"kind": "PLAN_REVISION_AUTHOR_KIND_COLLABORATOR_THREAD"},
      "graph": {"nodes": [{"nodeId": "c", "displayOrder": 5, "status": 99}, {"nodeId": "a", "displayOrder": 1}, {"nodeId": "b", "displayOrder": 3}]}}})"));
  QStringList order;
  for (const auto& node : plan.nodes) {
    order.append(node.nodeId);
  }
  EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(plan.nodes[2].status, RunPlanNodeStatus::unspecified);
  EXPECT_EQ(plan.authorKind, RunPlanRevisionAuthorKind::collaborator);
  EXPECT_TRUE(plan.hasActivity());
  // Success alone is not activity. It takes nodes: a missing revision and a revision without a
  // graph both count as nothing to show.
  EXPECT_FALSE(mapRunPlan(fromJson<llm_pb::GetRunPlanGraphResponse>(R"({"success": true})")).hasActivity());
  EXPECT_FALSE(mapRunPlan(fromJson<llm_pb::GetRunPlanGraphResponse>(R"({"success": true, "revision": {"revision": "3"}})")).hasActivity());
}

TEST(RunRecordMapping, WorkspaceCostAndMetrics) {
  const auto empty = mapRunWorkspace(fromJson<llm_pb::GetRunWorkspaceResponse>(R"({"success": true})"));
  EXPECT_FALSE(empty.run.has_value());
  EXPECT_FALSE(empty.hasActivity());
  // An empty timing object and a context window with an unmapped source are enough to make the
  // workspace active, because they are present.
  const auto timed = mapRunWorkspace(fromJson<llm_pb::GetRunWorkspaceResponse>(
      R"({"success": true, "run": {"executionTiming": {}}, "contextWindow": {"metadataSource": 7}})"));
  EXPECT_TRUE(timed.hasActivity());
  EXPECT_EQ(timed.contextWindow->metadataSource, RunContextWindowMetadataSource::unspecified);
  // Status 1 is pending and 3 is not, so approvals 1 and 3 remain, in the order sent.
  const auto approvals = mapRunWorkspace(fromJson<llm_pb::GetRunWorkspaceResponse>(
      R"({"success": true, "approvals": [{"approvalId": "1", "status": 1}, {"approvalId": "2", "status": 3}, {"approvalId": "3", "status": 1}]})"));
  const auto pending = approvals.pendingApprovals();
  ASSERT_EQ(pending.size(), 2);
  EXPECT_EQ(pending[1].approvalId, QStringLiteral("3"));
  EXPECT_FALSE(mapRunCostSummary(llm_pb::RunCostSummary()).hasActivity());
}

TEST(RunApprovalMapping, DetailsReasonsAndAutoResolution) {
  // List entries and single values treat unmapped numbers differently. Unmapped reasons such as 42
  // and 99 are left out of their lists and the rest keep their order, whereas a single enum falls
  // back to a default.
  const auto approval = mapRunApproval(fromJson<llm_pb::RunApproval>(R"({"approvalId": "a", "riskLevel": 3, "status": 1,
      "toolExecution": {"riskLevel": 3, "riskReasons": [1, 42, 8], "arguments": {"fields": [{"name": "cmd", "value": {"stringValue": "ls"}}]},
        "review": {"reasons": [4, 99], "historyEvidence": {"identityScope": 0, "approvedCount": 3}}},
      "lifecycleHook": {"eventKind": 31, "review": {"historyEvidence": {"identityScope": 1, "approvedCount": 3}}},
      "autoResolution": {"timeoutMs": "30000", "action": 1},
      "questions": [{"questionId": "q", "inputKind": 4, "constraints": {"minimumInteger": "0", "required": true}}]})"));
  EXPECT_EQ(approval.riskLevel, RunApprovalRiskLevel::high);
  // The approval's own level becomes an enum, but the tool execution keeps the number as sent.
  EXPECT_EQ(approval.toolExecution->riskLevel, 3);
  EXPECT_EQ(approval.toolExecution->arguments, QStringLiteral("cmd=ls"));
  EXPECT_EQ(approval.toolExecution->riskReasons,
            (QList<RunToolApprovalRiskReason>{RunToolApprovalRiskReason::notWhitelisted,
                                              RunToolApprovalRiskReason::workspaceBoundaryUnproven}));
  EXPECT_EQ(approval.toolExecution->review->reasons, QList<RunApprovalReviewReason>{RunApprovalReviewReason::highRisk});
  // Evidence with identity scope 0 is dropped even though it counts three approvals; the hook's
  // evidence below has scope 1 and keeps its count of 3.
  EXPECT_FALSE(approval.toolExecution->review->historyEvidence.has_value());
  EXPECT_EQ(approval.lifecycleHook->eventKind, RunLifecycleHookEventKind::toolCompleted);
  EXPECT_EQ(approval.lifecycleHook->review->historyEvidence->approvedCount, 3);
  EXPECT_EQ(approval.autoResolveAfter, std::chrono::milliseconds(30000));
  const auto& constraints = approval.questions[0].constraints;
  EXPECT_TRUE(constraints.required);
  EXPECT_EQ(constraints.minimumInteger, 0);  // present although zero
  EXPECT_FALSE(constraints.maximumInteger.has_value());
  // A timeout needs an action to go with it: action 0 leaves the approval without automatic
  // resolution, even with 5 ms set.
  EXPECT_FALSE(mapRunApproval(fromJson<llm_pb::RunApproval>(R"({"autoResolution": {"timeoutMs": "5", "action": 0}})"))
                   .autoResolveAfter.has_value());
}

TEST(RunApprovalResolution, CanonicalText) {
  // Each part is written as its length, a colon and the text, and parts are joined by a bar, so a
  // bar inside a value cannot be taken for a separator. An empty part still appears, as "0:".
  EXPECT_EQ(canonicalResolutionText("a1", RunApprovalDecision::approve, {}), QStringLiteral("2:a1|7:approve|0:"));
  // The same answers in another order, with the selections swapped too. Both must give one text,
  // so questions and selections are sorted before writing.
  const QList<RunApprovalAnswerInput> forward{{"q1", RunTextInputValue{"yes"}}, {"q2", RunSelectionsInputValue{{"b", "a"}}}};
  const QList<RunApprovalAnswerInput> backward{{"q2", RunSelectionsInputValue{{"a", "b"}}}, {"q1", RunTextInputValue{"yes"}}};
  EXPECT_EQ(canonicalResolutionText("a1", RunApprovalDecision::answer, forward),
            canonicalResolutionText("a1", RunApprovalDecision::answer, backward));
  // The selections are joined by the character 0x1F, so "selections:a", the separator and "b" make
  // 11 + 1 + 1 + 1 = 14. The literal is split in two because a "b" right after \x1F would be read
  // as another hex digit of the escape.
  EXPECT_EQ(canonicalResolutionText("a1", RunApprovalDecision::answer, forward),
            QStringLiteral("2:a1|6:answer|0:|2:q1|8:text:yes|2:q2|14:selections:a\x1F") + QStringLiteral("b"));
  // The content of a secret stays out of the text, so two different secrets give the same result.
  EXPECT_EQ(canonicalResolutionText("a", RunApprovalDecision::answer, {{"s", RunSecretInputValue{"one"}}}),
            canonicalResolutionText("a", RunApprovalDecision::answer, {{"s", RunSecretInputValue{"two"}}}));
  // The number 3 is written as 3.0, which makes "number:3.0" ten characters long.
  EXPECT_EQ(canonicalResolutionText("a", RunApprovalDecision::answer, {{"n", RunNumberInputValue{3}}}),
            QStringLiteral("1:a|6:answer|0:|1:n|10:number:3.0"));
}

TEST(RunInput, BindingsAndChatRequests) {
  // Varies just the generation, so that a rejected binding below can be blamed on that field.
  const auto voice = [](QString generation) {
    return RunInputBinding{RunInputOrigin::voice, QStringLiteral("m"), std::move(generation), QStringLiteral("t")};
  };
  // The generation may have up to 64 characters, must not be empty and must not end in a space.
  EXPECT_TRUE(voice(QString(64, 'g')).isValid());
  EXPECT_FALSE(voice(QString(65, 'g')).isValid());
  EXPECT_FALSE(voice(QStringLiteral("g ")).isValid());
  EXPECT_FALSE(voice(QString()).isValid());
  // A text binding must not carry the field that a voice binding needs; the typed() factory gives
  // a valid one.
  EXPECT_FALSE((RunInputBinding{RunInputOrigin::text, QStringLiteral("m"), {}, {}}).isValid());
  EXPECT_TRUE(RunInputBinding::typed().isValid());
  const auto context = mapRunInputContext(voice(QStringLiteral("g1")));
  EXPECT_EQ(context.origin(), llm_pb::RUN_INPUT_ORIGIN_VOICE);
  EXPECT_EQ(context.output_policy(), llm_pb::RUN_OUTPUT_POLICY_AUTO_TTS);
  EXPECT_EQ(context.voice().media_session_generation(), "g1");
  // An invalid binding is refused when it is mapped, before a request could carry it.
  EXPECT_THROW((void)mapRunInputContext(voice(QString())), protocol::llm::ArgumentError);

  // Passing no web search mode must leave the field unset, which the server can tell from a mode
  // set to its zero value.
  const auto request = buildChatRequest(std::nullopt, RunCollaborationMode::review, RunReasoningEffort::high,
                                        {QStringLiteral("s")}, {QStringLiteral("t1"), QStringLiteral("kb/x")},
                                        QStringLiteral("th"), QStringLiteral("hi"), false);
  EXPECT_FALSE(request.has_web_search_mode());
  EXPECT_EQ(request.collaboration_mode(), llm_pb::COLLABORATION_MODE_REVIEW);
  EXPECT_EQ(request.reasoning_effort(), llm_pb::REASONING_EFFORT_HIGH);
  EXPECT_EQ(request.selected_tool_ids_size(), 2);
  EXPECT_EQ(wireReasoningEffort(RunReasoningEffort::automatic), llm_pb::REASONING_EFFORT_UNSPECIFIED);
}

// Takes the page by value so that it lives in the coroutine frame until the task is awaited.
QCoro::Task<llm_pb::ListRunsResponse> answer(llm_pb::ListRunsResponse page) { co_return page; }

TEST(RunListing, CanonicalPages) {
  const auto pageOf = [](const char* json) { return fromJson<llm_pb::ListRunsResponse>(json); };
  struct Case {
    const char* name;
    std::map<QString, const char*> pages;  // request token -> page
    // Either the number of runs collected or the text of the exception, so good and bad sequences
    // fit one table.
    std::string result;
  };
  // The first request uses the empty token. A run seen again with equal content counts once, but a
  // changed version is a conflict. Tokens are remembered over the whole walk: "", a, b, a fails at
  // the second a, not just when a page names itself. Tokens and run ids with outer spaces are
  // refused, not trimmed.
  const std::vector<Case> cases = {
      {"one page", {{"", R"({"runs": [{"runId": "r1"}]})"}}, "1"},
      {"same run twice, same content", {{"", R"({"runs": [{"runId": "r1"}], "nextPageToken": "a"})"}, {"a", R"({"runs": [{"runId": "r1"}]})"}}, "1"},
      {"same run, other content",
       {{"", R"({"runs": [{"runId": "r1"}], "nextPageToken": "a"})"}, {"a", R"({"runs": [{"runId": "r1", "version": "2"}]})"}},
       "listRuns returned conflicting snapshots for one run_id"},
      {"a token seen before",
       {{"", R"({"nextPageToken": "a"})"}, {"a", R"({"nextPageToken": "b"})"}, {"b", R"({"nextPageToken": "a"})"}},
       "listRuns returned a repeated page token"},
      {"a page naming its own token", {{"", R"({"nextPageToken": "a"})"}, {"a", R"({"nextPageToken": "a"})"}},
       "listRuns returned a repeated page token"},
      {"a padded token", {{"", R"({"nextPageToken": " a"})"}}, "listRuns returned a non-normalized page token"},
      {"a padded run id", {{"", R"({"runs": [{"runId": " r"}]})"}}, "listRuns returned an invalid canonical run_id"},
      {"an empty run id", {{"", R"({"runs": [{}]})"}}, "listRuns returned an invalid canonical run_id"},
  };
  for (const auto& c : cases) {
    auto pages = c.pages;
    int fetched = 0;
    // A token with no page in the row makes at() throw, and the catch below turns that into a
    // mismatch for this row.
    auto fetch = [&](QString token) {
      ++fetched;
      return answer(pageOf(pages.at(token)));
    };
    std::string result;
    try {
      // The wait ends within this statement, so the references that fetch holds to the row's
      // locals outlive the coroutine.
      result = std::to_string(core::async::blockingWait(collectCanonicalRunPages(fetch, [](const auto&) {})).size());
    } catch (const std::exception& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result) << c.name;
  }
}

}  // namespace
}  // namespace features::agent
