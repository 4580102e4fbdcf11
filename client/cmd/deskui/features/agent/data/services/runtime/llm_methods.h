/*
 * Binds RPC paths of the thread, project, inbox, permission profile, goal and run services to
 * their protobuf request and response types, as compile-time constants. A call made through a
 * constant takes its path and both message types from one place, so they cannot drift apart
 * between call sites. Unary methods mostly come from a macro that lives just for its service's
 * block, while streaming methods are written out because the constant's type also states which
 * side streams. There is no state and no order of use, but the path text must equal the served
 * name, since gRPC routes a call by that string.
 */
#pragma once

// The agent protocol's methods that the gateway calls, one typed name each.

#include "core/connection/rpc_method.h"
#include "vantrel/facade/llm/goals.pb.h"
#include "vantrel/facade/llm/inbox.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"
#include "vantrel/facade/llm/project_memory.pb.h"
#include "vantrel/facade/llm/projects.pb.h"
#include "vantrel/facade/llm/runs.pb.h"
#include "vantrel/facade/llm/threads.pb.h"

namespace features::agent::methods {

namespace pb = ::vantrel::facade::llm;
using core::connection::ClientStreamMethod;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// Stringizes Name and joins it to the service prefix, so ListThreads yields kListThreads with the
// path "/vantrel.facade.llm.ThreadService/ListThreads". Name must therefore be spelled exactly as
// the RPC is, including case. Req and Resp are passed bare because the macro adds pb:: itself, and
// the closing semicolon is part of the expansion, which is why the uses have none.
#define LLM_THREAD_METHOD(Name, Req, Resp) \
  inline constexpr UnaryMethod<pb::Req, pb::Resp> k##Name{"/vantrel.facade.llm.ThreadService/" #Name};
// The response type is given separately because it does not follow from the name: CreateThread,
// GetThread and ForkThread share ThreadResponse, and both RetryThreadCheckpoint and CompactThread
// answer with ThreadCheckpointResponse. The macro does not compare the pair with the service
// definition, so check it there when adding a row.
LLM_THREAD_METHOD(ListThreads, ListThreadsRequest, ListThreadsResponse)
LLM_THREAD_METHOD(ListThreadTree, ListThreadTreeRequest, ListThreadTreeResponse)
LLM_THREAD_METHOD(GetThreadAncestry, GetThreadAncestryRequest, GetThreadAncestryResponse)
LLM_THREAD_METHOD(CreateThread, CreateThreadRequest, ThreadResponse)
LLM_THREAD_METHOD(GetThread, GetThreadRequest, ThreadResponse)
LLM_THREAD_METHOD(UpdateThread, UpdateThreadRequest, ThreadResponse)
LLM_THREAD_METHOD(MutateThreadLifecycle, MutateThreadLifecycleRequest, ThreadResponse)
LLM_THREAD_METHOD(ForkThread, ForkThreadRequest, ThreadResponse)
LLM_THREAD_METHOD(ListThreadCheckpoints, ListThreadCheckpointsRequest, ListThreadCheckpointsResponse)
LLM_THREAD_METHOD(PreviewThreadCheckpointRestore, PreviewThreadCheckpointRestoreRequest,
                  ThreadCheckpointRestorePreviewResponse)
LLM_THREAD_METHOD(RestoreThreadCheckpoint, RestoreThreadCheckpointRequest, RestoreThreadCheckpointResponse)
LLM_THREAD_METHOD(RetryThreadCheckpoint, RetryThreadCheckpointRequest, ThreadCheckpointResponse)
LLM_THREAD_METHOD(CompactThread, CompactThreadRequest, ThreadCheckpointResponse)
LLM_THREAD_METHOD(ClearThreadMessages, ClearThreadMessagesRequest, ClearThreadMessagesResponse)
LLM_THREAD_METHOD(PurgeThread, PurgeThreadRequest, PurgeThreadResponse)
LLM_THREAD_METHOD(RateThreadMessage, RateThreadMessageRequest, ThreadMutationResponse)
LLM_THREAD_METHOD(ListThreadMessages, ListThreadMessagesRequest, ListThreadMessagesResponse)
LLM_THREAD_METHOD(ListThreadCollaboration, ListThreadCollaborationRequest, ListThreadCollaborationResponse)
LLM_THREAD_METHOD(MarkAgentMessagesRead, MarkAgentMessagesReadRequest, MarkAgentMessagesReadResponse)
LLM_THREAD_METHOD(SendAgentMessage, SendAgentMessageRequest, AgentMessageResponse)
#undef LLM_THREAD_METHOD
inline constexpr ServerStreamMethod<pb::WatchThreadCollaborationRequest, pb::ThreadCollaborationEvent>
    kWatchThreadCollaboration{"/vantrel.facade.llm.ThreadService/WatchThreadCollaboration"};

// Same shape as the thread macro with another service in the path. Macros ignore namespaces, so
// the #undef after the block is what keeps this name out of the files that include the header.
#define LLM_PROJECT_METHOD(Name, Req, Resp) \
  inline constexpr UnaryMethod<pb::Req, pb::Resp> k##Name{"/vantrel.facade.llm.ProjectService/" #Name};
// Rows belong here by the service in their path, not by topic: the memory and concept graph calls
// are served by ProjectService, while the project inbox has a service of its own and is declared
// below.
LLM_PROJECT_METHOD(ListProjects, ListProjectsRequest, ListProjectsResponse)
LLM_PROJECT_METHOD(CreateProject, CreateProjectRequest, CreateProjectResponse)
LLM_PROJECT_METHOD(GetProject, GetProjectRequest, GetProjectResponse)
LLM_PROJECT_METHOD(UpdateProject, UpdateProjectRequest, UpdateProjectResponse)
LLM_PROJECT_METHOD(DeleteProject, DeleteProjectRequest, DeleteProjectResponse)
LLM_PROJECT_METHOD(ResolveVoiceInteractionProject, ResolveVoiceInteractionProjectRequest,
                   ResolveVoiceInteractionProjectResponse)
LLM_PROJECT_METHOD(ValidateApprovalReviewer, ValidateApprovalReviewerRequest, ValidateApprovalReviewerResponse)
LLM_PROJECT_METHOD(ListProjectMemories, ListProjectMemoriesRequest, ListProjectMemoriesResponse)
LLM_PROJECT_METHOD(SetProjectMemoryTrust, SetProjectMemoryTrustRequest, SetProjectMemoryTrustResponse)
LLM_PROJECT_METHOD(RevokeProjectMemory, RevokeProjectMemoryRequest, RevokeProjectMemoryResponse)
LLM_PROJECT_METHOD(CorrectProjectMemory, CorrectProjectMemoryRequest, CorrectProjectMemoryResponse)
LLM_PROJECT_METHOD(ForgetProjectMemory, ForgetProjectMemoryRequest, ForgetProjectMemoryResponse)
LLM_PROJECT_METHOD(PreviewProjectMemoryImport, PreviewProjectMemoryImportRequest, PreviewProjectMemoryImportResponse)
LLM_PROJECT_METHOD(ImportProjectMemories, ImportProjectMemoriesRequest, ImportProjectMemoriesResponse)
LLM_PROJECT_METHOD(RebuildProjectMemoryIndex, RebuildProjectMemoryIndexRequest, RebuildProjectMemoryIndexResponse)
LLM_PROJECT_METHOD(GetProjectConceptGraph, GetProjectConceptGraphRequest, GetProjectConceptGraphResponse)
#undef LLM_PROJECT_METHOD

inline constexpr UnaryMethod<pb::ListProjectInboxRequest, pb::ListProjectInboxResponse> kListProjectInbox{
    "/vantrel.facade.llm.ProjectInboxService/ListProjectInbox"};
// Putting this through LLM_PROJECT_METHOD would compile but build a path under ProjectService, and
// the call would then go to the wrong service.
inline constexpr UnaryMethod<pb::MarkProjectInboxItemsReadRequest, pb::MarkProjectInboxItemsReadResponse>
    kMarkProjectInboxItemsRead{"/vantrel.facade.llm.ProjectInboxService/MarkProjectInboxItemsRead"};
// The profile list is again a separate service, so its full path is spelled out.
inline constexpr UnaryMethod<pb::ListConfiguredPermissionProfilesRequest, pb::ListConfiguredPermissionProfilesResponse>
    kListConfiguredPermissionProfiles{"/vantrel.facade.llm.PermissionProfileService/ListConfiguredPermissionProfiles"};

// A row here needs nothing but the bare names: SetGoalStatus becomes kSetGoalStatus under
// GoalService.
#define LLM_GOAL_METHOD(Name, Req, Resp) \
  inline constexpr UnaryMethod<pb::Req, pb::Resp> k##Name{"/vantrel.facade.llm.GoalService/" #Name};
// Creating, updating and changing the status all answer with GoalResponse, so one piece of code
// can read the reply of all three; listing has its own response.
LLM_GOAL_METHOD(ListGoals, ListGoalsRequest, ListGoalsResponse)
LLM_GOAL_METHOD(CreateGoal, CreateGoalRequest, GoalResponse)
LLM_GOAL_METHOD(UpdateGoal, UpdateGoalRequest, GoalResponse)
LLM_GOAL_METHOD(SetGoalStatus, SetGoalStatusRequest, GoalResponse)
#undef LLM_GOAL_METHOD

#define LLM_RUN_METHOD(Name, Req, Resp) \
  inline constexpr UnaryMethod<pb::Req, pb::Resp> k##Name{"/vantrel.facade.llm.RunService/" #Name};
LLM_RUN_METHOD(StartRun, StartRunRequest, StartRunResponse)
LLM_RUN_METHOD(RegenerateRun, RegenerateRunRequest, StartRunResponse)
LLM_RUN_METHOD(CancelRun, CancelRunRequest, CancelRunResponse)
LLM_RUN_METHOD(GetRun, GetRunRequest, GetRunResponse)
LLM_RUN_METHOD(ListRuns, ListRunsRequest, ListRunsResponse)
LLM_RUN_METHOD(ListRunEvents, ListRunEventsRequest, ListRunEventsResponse)
LLM_RUN_METHOD(ListPendingRunApprovals, ListPendingRunApprovalsRequest, ListPendingRunApprovalsResponse)
LLM_RUN_METHOD(ResolveRunApproval, ResolveRunApprovalRequest, ResolveRunApprovalResponse)
LLM_RUN_METHOD(GuideRun, GuideRunRequest, GuideRunResponse)
LLM_RUN_METHOD(ListRunGuidance, ListRunGuidanceRequest, ListRunGuidanceResponse)
LLM_RUN_METHOD(GetRunPlanGraph, GetRunPlanGraphRequest, GetRunPlanGraphResponse)
LLM_RUN_METHOD(ListRunPlanRevisions, ListRunPlanRevisionsRequest, ListRunPlanRevisionsResponse)
LLM_RUN_METHOD(GetRunWorkspace, GetRunWorkspaceRequest, GetRunWorkspaceResponse)
LLM_RUN_METHOD(GetRunCostSummary, GetRunCostSummaryRequest, GetRunCostSummaryResponse)
LLM_RUN_METHOD(GetRunRuntimeMetricsSummary, GetRunRuntimeMetricsSummaryRequest, GetRunRuntimeMetricsSummaryResponse)
LLM_RUN_METHOD(InterruptRunSubAgent, InterruptRunSubAgentRequest, InterruptRunSubAgentResponse)
LLM_RUN_METHOD(GuideRunSubAgent, GuideRunSubAgentRequest, GuideRunResponse)
LLM_RUN_METHOD(GetRunSkillSecretRequirements, GetRunSkillSecretRequirementsRequest,
               GetRunSkillSecretRequirementsResponse)
LLM_RUN_METHOD(ResolveRunArtifactAccess, ResolveRunArtifactAccessRequest, ResolveRunArtifactAccessResponse)
#undef LLM_RUN_METHOD
inline constexpr ServerStreamMethod<pb::WatchRunRequest, pb::RunEvent> kWatchRun{
    "/vantrel.facade.llm.RunService/WatchRun"};
// Despite the Get in its name this is a server stream: one request is answered by a sequence of
// RunSnapshotFrame messages, so a caller has to read to the end of the stream before it can treat
// the snapshot as whole.
inline constexpr ServerStreamMethod<pb::GetRunSnapshotRequest, pb::RunSnapshotFrame> kGetRunSnapshot{
    "/vantrel.facade.llm.RunService/GetRunSnapshot"};
// The opposite direction to the two streams above: the caller sends a sequence of request messages
// and receives a single response for the whole upload.
inline constexpr ClientStreamMethod<pb::UploadRunAttachmentRequest, pb::UploadRunAttachmentResponse>
    kUploadRunAttachment{"/vantrel.facade.llm.RunService/UploadRunAttachment"};

}  // namespace features::agent::methods
