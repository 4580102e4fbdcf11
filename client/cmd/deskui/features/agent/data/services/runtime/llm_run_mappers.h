#pragma once

// Wire records of the run service in the client's form: run details, workspace items,
// approvals, plans, costs and runtime counters. Unknown enum numbers read as unspecified (or are
// dropped from lists, where a Part says so).

#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_workspace.h"
#include "vantrel/facade/llm/plan_graph.pb.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QDateTime>

#include <google/protobuf/timestamp.pb.h>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] QDateTime dateTimeOf(const google::protobuf::Timestamp& timestamp);

[[nodiscard]] RunInfo mapRunInfo(const llm_pb::Run& run);
[[nodiscard]] RunToolCall mapRunToolCall(const llm_pb::RunToolCall& call);
[[nodiscard]] RunSubAgent mapRunSubAgent(const llm_pb::RunSubAgent& subAgent);
[[nodiscard]] ArtifactInfo mapRunArtifact(const llm_pb::RunArtifact& artifact);
[[nodiscard]] RunApproval mapRunApproval(const llm_pb::RunApproval& approval);
[[nodiscard]] RunPlan mapRunPlan(const llm_pb::GetRunPlanGraphResponse& response);
[[nodiscard]] RunPlanRevisionSummary mapRunPlanRevisionSummary(const llm_pb::RunPlanRevision& revision);
[[nodiscard]] RunWorkspace mapRunWorkspace(const llm_pb::GetRunWorkspaceResponse& response);
[[nodiscard]] RunCostSummary mapRunCostSummary(const llm_pb::RunCostSummary& summary);
[[nodiscard]] RunRuntimeMetricsSummary mapRunRuntimeMetricsSummary(const llm_pb::RunRuntimeMetricsSummary& summary);
[[nodiscard]] SkillSecretInputRequirement mapSkillSecretRequirement(const llm_pb::RunSkillSecretRequirement& requirement);

}  // namespace features::agent
