/*
 * Declares the builders that turn Qt strings and numbers into run requests, together with the
 * fixed sizes some of them send. They keep no state and send nothing themselves; the caller passes
 * the returned message on. Many parameters share the type QString, so the compiler does not notice
 * swapped ids.
 */
#pragma once

#include <QString>

#include <cstdint>

#include "vantrel/facade/llm/runs.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// Values that the client always sends.
inline constexpr std::int32_t kListRunEventsPageSize = 500;
// Upper limit on the runs covered by runtimeMetricsSummaryRequest.
inline constexpr std::uint32_t kRuntimeMetricsMaxRuns = 50;
// Stays the same from page to page; only the token passed to listRunPlanRevisionsRequest moves on.
inline constexpr std::uint32_t kPlanRevisionsPageSize = 100;

[[nodiscard]] llm_pb::GetRunSkillSecretRequirementsRequest runSkillSecretRequirementsRequest(const QString& sourceRunId);

// expectedRunVersion goes into the message as given, so it should be the version the caller last
// saw.
[[nodiscard]] llm_pb::GuideRunSubAgentRequest guideRunSubAgentRequest(const QString& requestId, const QString& runId,
                                                                      const QString& subAgentId,
                                                                      std::int64_t expectedRunVersion,
                                                                      const QString& content);
// status stays unspecified: all guidance.
[[nodiscard]] llm_pb::ListRunGuidanceRequest listRunGuidanceRequest(const QString& runId);
// Same order of ids as for guidance: request, run, sub-agent.
[[nodiscard]] llm_pb::InterruptRunSubAgentRequest interruptRunSubAgentRequest(const QString& requestId,
                                                                              const QString& runId,
                                                                              const QString& subAgentId);

// Asks by project, not by run.
[[nodiscard]] llm_pb::ListPendingRunApprovalsRequest listPendingRunApprovalsRequest(const QString& projectId);

// Here the caller picks the page size, unlike the event and plan revision lists. An empty page
// token adds nothing to the encoded request.
[[nodiscard]] llm_pb::ListRunsRequest listRunsRequest(const QString& threadId, std::int32_t pageSize,
                                                      const QString& pageToken);
[[nodiscard]] llm_pb::ListRunEventsRequest listRunEventsRequest(const QString& runId, std::int64_t afterSequence);
// For a watch started with 7, begin a RunEventSequence with 7 too; it then expects 8 as the first
// event.
[[nodiscard]] llm_pb::WatchRunRequest watchRunRequest(const QString& runId, std::int64_t afterSequence);
[[nodiscard]] llm_pb::GetRunRequest getRunRequest(const QString& runId);
[[nodiscard]] llm_pb::GetRunSnapshotRequest getRunSnapshotRequest(const QString& runId);
[[nodiscard]] llm_pb::GetRunWorkspaceRequest getRunWorkspaceRequest(const QString& runId);
[[nodiscard]] llm_pb::CancelRunRequest cancelRunRequest(const QString& runId);
[[nodiscard]] llm_pb::GetRunCostSummaryRequest getRunCostSummaryRequest(const QString& runId);
[[nodiscard]] llm_pb::GetRunRuntimeMetricsSummaryRequest runtimeMetricsSummaryRequest(const QString& threadId);
[[nodiscard]] llm_pb::ResolveRunArtifactAccessRequest resolveRunArtifactAccessRequest(
    const QString& artifactId, llm_pb::RunArtifactAccessTarget target);
[[nodiscard]] llm_pb::GetRunPlanGraphRequest getRunPlanGraphRequest(const QString& runId);
[[nodiscard]] llm_pb::ListRunPlanRevisionsRequest listRunPlanRevisionsRequest(const QString& runId,
                                                                              const QString& pageToken);

// Overwrites the bytes in place; the length stays, the content becomes zeros.
void zeroFill(std::string& bytes);

}  // namespace protocol::llm
