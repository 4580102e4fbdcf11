/*
 * Carries goals and run guidance between the domain types and the node agent's wire messages. The
 * helpers come in pairs, one for each direction, and map values they do not know to unspecified. A
 * service method fills a request, awaits one unary call and turns the reply into a domain value,
 * or fails when the reply reports no success; listings repeat this page by page. Changes to a goal
 * send the version the caller last saw, and guidance for a run sends the run's version and latest
 * event sequence, so these must be read first. The gateway at the end forwards to one shared
 * service.
 */
#include "features/agent/data/services/runtime/llm_goal_service.h"

#include "features/agent/data/services/runtime/wire_text.h"

#include "core/paging/pager.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "protocol/common/wire.h"
#include "protocol/llm/run_requests.h"

#include <unordered_map>

namespace features::agent {

namespace {

using protocol::common::fromStd;
using wire::texts;

using rpc::raw;
using std::chrono::seconds;

// This applies to each request, not to a whole method: listing several pages, or guiding a run,
// can take longer in total.
constexpr seconds kGoalDeadline{15};
constexpr int kGoalPageSize = 100;
// Has to be the size that listRunEventsRequest asks for, because latestRunSequence takes a page
// with fewer events as the last one.
constexpr int kRunEventPageSize = protocol::llm::kListRunEventsPageSize;

using protocol::common::toStd;


// Appends to the field and does not clear it, so it is meant for a message that was just created.
void addTexts(google::protobuf::RepeatedPtrField<std::string>* into, const QStringList& list) {
  for (const auto& s : list) {
    into->Add(toStd(s));
  }
}

// Takes a plain int so that a number this build does not know can arrive and end up as
// unspecified.
GoalCriterionVerification verificationOf(int wire) {
  switch (wire) {
    case llm_pb::GOAL_CRITERION_VERIFICATION_SYSTEM: return GoalCriterionVerification::system;
    case llm_pb::GOAL_CRITERION_VERIFICATION_USER: return GoalCriterionVerification::user;
    default: return GoalCriterionVerification::unspecified;
  }
}

llm_pb::GoalCriterionVerification wireVerification(GoalCriterionVerification v) {
  switch (v) {
    case GoalCriterionVerification::system: return llm_pb::GOAL_CRITERION_VERIFICATION_SYSTEM;
    case GoalCriterionVerification::user: return llm_pb::GOAL_CRITERION_VERIFICATION_USER;
    case GoalCriterionVerification::unspecified: break;
  }
  return llm_pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED;
}

// The wire numbers start at 1 because 0 means unspecified, while the domain values start at 0.
// Wire 2 becomes 1 here, and wirePriority sends 1 + 1 = 2 again. The four priorities must
// therefore keep the same order on both sides; 0, 5 or a negative number gives unspecified.
GoalRuntimePriority priorityOf(int wire) {
  return wire >= 1 && wire <= 4 ? static_cast<GoalRuntimePriority>(wire - 1) : GoalRuntimePriority::unspecified;
}

// Unspecified has to be handled before the shift, since its domain value plus one is not the
// wire's number for it.
llm_pb::GoalPriority wirePriority(GoalRuntimePriority p) {
  return p == GoalRuntimePriority::unspecified ? llm_pb::GOAL_PRIORITY_UNSPECIFIED
                                               : static_cast<llm_pb::GoalPriority>(static_cast<int>(p) + 1);
}

// Same shift as for priorities, with eight kinds: wire 1 to 8 becomes 0 to 7. A new kind needs the
// upper bound raised, or it reads as unspecified.
GoalRuntimeConstraintKind constraintKindOf(int wire) {
  return wire >= 1 && wire <= 8 ? static_cast<GoalRuntimeConstraintKind>(wire - 1)
                                : GoalRuntimeConstraintKind::unspecified;
}

llm_pb::GoalConstraintKind wireConstraintKind(GoalRuntimeConstraintKind k) {
  return k == GoalRuntimeConstraintKind::unspecified ? llm_pb::GOAL_CONSTRAINT_KIND_UNSPECIFIED
                                                     : static_cast<llm_pb::GoalConstraintKind>(static_cast<int>(k) + 1);
}

// A configured profile is recognised by which field is set, not by its id, so an empty id still
// counts as configured. Otherwise the built-in value decides, and an unknown one gives
// unspecified.
GoalPermissionProfile permissionProfileOf(const llm_pb::AgentPermissionProfileRef& ref) {
  if (ref.profile_case() == llm_pb::AgentPermissionProfileRef::kConfiguredProfileId) {
    return GoalPermissionProfile{GoalPermissionProfileKind::configured, fromStd(ref.configured_profile_id())};
  }
  switch (ref.built_in()) {
    case llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED: return {GoalPermissionProfileKind::restricted, {}};
    case llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD: return {GoalPermissionProfileKind::standard, {}};
    case llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS: return {GoalPermissionProfileKind::autonomous, {}};
    default: return {GoalPermissionProfileKind::unspecified, {}};
  }
}

// Only a configured profile sends its id; for the other kinds profileId is ignored.
llm_pb::AgentPermissionProfileRef wirePermissionProfile(const GoalPermissionProfile& profile) {
  llm_pb::AgentPermissionProfileRef ref;
  switch (profile.kind) {
    case GoalPermissionProfileKind::configured: ref.set_configured_profile_id(toStd(profile.profileId)); break;
    case GoalPermissionProfileKind::restricted: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED); break;
    case GoalPermissionProfileKind::standard: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD); break;
    case GoalPermissionProfileKind::autonomous: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS); break;
    case GoalPermissionProfileKind::unspecified: ref.set_built_in(llm_pb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED); break;
  }
  return ref;
}

// No verifier and a verifier with every demand switched off are different things, so the absence
// is kept as an empty optional.
std::optional<GoalSystemVerifierRuntime> verifierOf(const llm_pb::GoalCriterion& criterion) {
  if (!criterion.has_system_verifier()) {
    return std::nullopt;
  }
  const auto& v = criterion.system_verifier();
  return GoalSystemVerifierRuntime{v.require_run_completed(), v.require_all_tools_succeeded(),
                                   v.minimum_artifact_count(), texts(v.required_successful_tool_names())};
}

// Joins the state of a criterion with its definition, which may be null. Id, description and
// verification fall back to the definition when the state leaves them out; status, evidence,
// artifacts and runs come from the state alone. A state with id "c1", a blank description and
// status 2, joined with the definition "Tests pass", gives "c1", "Tests pass" and status 2.
GoalRuntimeCriterion merged(const llm_pb::GoalCriterion& c, const llm_pb::GoalCriterion* definition) {
  GoalRuntimeCriterion out;
  out.criterionId = !c.criterion_id().empty() ? fromStd(c.criterion_id())
                                              : (definition ? fromStd(definition->criterion_id()) : QString());
  out.description = !rpc::blank(fromStd(c.description())) ? fromStd(c.description())
                                                        : (definition ? fromStd(definition->description()) : QString());
  // Without a definition there is nothing to fall back to, so an unspecified verification is taken
  // as it is.
  out.verification = c.verification() != llm_pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED || !definition
                         ? verificationOf(c.verification())
                         : verificationOf(definition->verification());
  // Unlike priorities, statuses are cast without a shift, so the domain enum must use the wire's
  // numbers 0 to 4.
  out.status = c.status() >= 0 && c.status() <= 4 ? static_cast<GoalCriterionRuntimeStatus>(c.status())
                                                   : GoalCriterionRuntimeStatus::unspecified;
  out.evidenceSummary = fromStd(c.evidence_summary());
  out.artifactIds = texts(c.artifact_ids());
  out.runIds = texts(c.run_ids());
  // The definition wins here even when the state has a verifier of its own, because the demands
  // belong to the definition.
  out.systemVerifier = verifierOf(definition ? *definition : c);
  return out;
}

// Lists a goal's criteria with their latest state. The definitions decide which criteria appear
// and in what order: with A and B defined and states for B and C, the result is A as defined, then
// B with its state, and C is left out.
QList<GoalRuntimeCriterion> criteriaOf(const llm_pb::Goal& goal) {
  // The criteria of the outcome take the place of those of the progress as soon as there is one;
  // the two lists are not mixed.
  const auto& runtime = goal.outcome().criteria_size() > 0 ? goal.outcome().criteria() : goal.progress().criteria();
  // The map points into the goal message, which must stay unchanged while it is used. If an id
  // occurs twice, the later state replaces the earlier one.
  std::unordered_map<std::string, const llm_pb::GoalCriterion*> byId;
  for (const auto& criterion : runtime) {
    // States without an id are not entered, so a definition without an id cannot pick up one of
    // them by accident.
    if (!criterion.criterion_id().empty()) {
      byId[criterion.criterion_id()] = &criterion;
    }
  }
  QList<GoalRuntimeCriterion> out;
  if (goal.completion_criteria_size() > 0) {
    for (const auto& definition : goal.completion_criteria()) {
      const auto found = byId.find(definition.criterion_id());
      const auto* state = found == byId.end() ? nullptr : found->second;
      // A definition with no state is merged with itself, so its status and evidence are whatever
      // the definition carries.
      out.append(merged(state ? *state : definition, &definition));
    }
    return out;
  }
  // With no definitions, the states themselves are the list, including those without an id.
  for (const auto& criterion : runtime) {
    out.append(merged(criterion, nullptr));
  }
  return out;
}

// Writes what defines a criterion and leaves out status, evidence, artifacts and runs. Without a
// verifier the field stays unset, which verifierOf reads back as none.
void writeDefinition(const GoalRuntimeCriterion& criterion, llm_pb::GoalCriterion* wire) {
  wire->set_criterion_id(toStd(criterion.criterionId));
  wire->set_description(toStd(rpc::trim(criterion.description)));
  wire->set_verification(wireVerification(criterion.verification));
  if (criterion.systemVerifier) {
    auto* v = wire->mutable_system_verifier();
    v->set_require_run_completed(criterion.systemVerifier->requireRunCompleted);
    v->set_require_all_tools_succeeded(criterion.systemVerifier->requireAllToolsSucceeded);
    v->set_minimum_artifact_count(criterion.systemVerifier->minimumArtifactCount);
    addTexts(v->mutable_required_successful_tool_names(), criterion.systemVerifier->requiredSuccessfulToolNames);
  }
}

// Shared by the create and the update request, which are different message types with the same
// setters. The three pointers must belong to that same request, since the priority and permission
// profile are written through it directly.
template <class Request>
void writeGoalDefinition(Request& request, const GoalDefinition& definition,
                         google::protobuf::RepeatedPtrField<llm_pb::GoalCriterion>* criteria,
                         llm_pb::GoalBudget* budget, google::protobuf::RepeatedPtrField<llm_pb::GoalConstraint>* constraints) {
  for (const auto& criterion : definition.criteria) {
    // A criterion with a blank description, such as an empty row of a form, is skipped whole, even
    // if it has an id or a verifier.
    if (!rpc::blank(criterion.description)) {
      writeDefinition(criterion, criteria->Add());
    }
  }
  budget->set_max_tokens(definition.budget.maxTokens);
  budget->set_max_credits(definition.budget.maxCredits);
  budget->set_max_duration_seconds(definition.budget.maxDurationSeconds);
  budget->set_max_runs(definition.budget.maxRuns);
  budget->set_max_consecutive_no_progress_runs(definition.budget.maxConsecutiveNoProgressRuns);
  request.set_priority(wirePriority(definition.priority));
  // Constraints are sent one for one as given, including those with a blank description.
  for (const auto& constraint : definition.constraints) {
    auto* wire = constraints->Add();
    wire->set_constraint_id(toStd(constraint.constraintId));
    wire->set_kind(wireConstraintKind(constraint.kind));
    wire->set_description(toStd(constraint.description));
    wire->set_mandatory(constraint.mandatory);
  }
  *request.mutable_permission_profile() = wirePermissionProfile(definition.permissionProfile);
}

void writeDeadline(const QDateTime& deadline, google::protobuf::Timestamp* wire) {
  const qint64 ms = deadline.toMSecsSinceEpoch();
  // Rounds down also before 1970, since the nanoseconds of a Timestamp must not be negative. For
  // 1500 ms this gives 1 s and 500000000 ns. For -1 ms it gives (-1 - 999) / 1000 = -1 s and
  // 999000000 ns, where plain division would give 0 s and a negative rest.
  const qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  wire->set_seconds(seconds);
  // The rest is at most 999 ms, so the product is at most 999000000 and fits an int.
  wire->set_nanos(static_cast<int>((ms - seconds * 1000) * 1000000));
}

template <class Gateway>
GoalRuntime goalOf(const Gateway& gateway, const llm_pb::GoalResponse& response) {
  // A reply that claims success but brings no goal is treated as a failure, so callers do not
  // receive an empty goal.
  if (!response.success() || !response.has_goal()) {
    rpc::failWith(gateway, response);
  }
  return mapGoalRuntime(response.goal());
}

// A value outside the four modes leaves the switch and is sent as unspecified.
llm_pb::RunGuidanceMode wireGuidanceMode(RunGuidanceRuntimeMode mode) {
  switch (mode) {
    case RunGuidanceRuntimeMode::nextSafeBoundary: return llm_pb::RUN_GUIDANCE_MODE_NEXT_SAFE_BOUNDARY;
    case RunGuidanceRuntimeMode::afterCurrentStep: return llm_pb::RUN_GUIDANCE_MODE_AFTER_CURRENT_STEP;
    case RunGuidanceRuntimeMode::stopAfterStep: return llm_pb::RUN_GUIDANCE_MODE_STOP_AFTER_CURRENT_STEP;
    case RunGuidanceRuntimeMode::queueNextRun: return llm_pb::RUN_GUIDANCE_MODE_QUEUE_NEXT_RUN;
  }
  return llm_pb::RUN_GUIDANCE_MODE_UNSPECIFIED;
}

}  // namespace

GoalRuntime mapGoalRuntime(const llm_pb::Goal& goal) {
  GoalRuntime out;
  out.goalId = fromStd(goal.goal_id());
  out.projectId = fromStd(goal.project_id());
  out.objective = fromStd(goal.objective());
  // Cast without a shift, so the domain statuses must carry the wire's numbers 1 to 8; anything
  // else becomes unspecified.
  out.status = goal.status() >= 1 && goal.status() <= 8 ? static_cast<GoalRuntimeStatus>(goal.status())
                                                        : GoalRuntimeStatus::unspecified;
  // updateGoal and setGoalStatus send this number back as the expected version, so it must stay
  // with the goal it was read from.
  out.version = goal.version();
  out.criteria = criteriaOf(goal);
  out.budget = GoalRuntimeBudget{goal.budget().max_tokens(), goal.budget().max_credits(),
                                 goal.budget().max_duration_seconds(), goal.budget().max_runs(),
                                 goal.budget().max_consecutive_no_progress_runs()};
  out.unattendedContinuationEnabled = goal.unattended_continuation_enabled();
  out.activeRunId = fromStd(goal.active_run_id());
  out.progressSummary = fromStd(goal.progress().summary());
  out.priority = priorityOf(goal.priority());
  for (const auto& c : goal.constraints()) {
    out.constraints.append(GoalRuntimeConstraint{fromStd(c.constraint_id()), constraintKindOf(c.kind()),
                                                 fromStd(c.description()), c.mandatory()});
  }
  // Reading an unset timestamp would give the start of 1970, so the deadline is taken only when
  // present and is otherwise left empty.
  if (goal.has_deadline_at()) {
    out.deadlineAt = dateTimeOf(goal.deadline_at());
  }
  out.permissionProfile = permissionProfileOf(goal.permission_profile());
  return out;
}

// Built on the first call, once the gateway instance it works with exists.
LLMGoalService& LLMGoalService::instance() {
  static LLMGoalService service(LLMGrpcService::instance());
  return service;
}

QCoro::Task<QList<GoalRuntime>> LLMGoalService::listGoals(QString projectId) {
  gateway_.ensureInitialized();
  QList<GoalRuntime> goals;
  // The walk gets three steps: ask for the page behind a token, check the page and name the next
  // token, and collect its goals. They refer to projectId and goals, which live in this coroutine
  // until the walk has ended. A failed page raises an error, so the caller gets no partial list.
  co_await core::paging::walkPages(
      QStringLiteral("listGoals"),
      [this, &projectId](QString token) {
        llm_pb::ListGoalsRequest request;
        request.set_project_id(toStd(projectId));
        request.set_page_size(kGoalPageSize);
        request.set_page_token(toStd(token));
        return rpc::unary(lifetime_.token(), gateway_, methods::kListGoals, std::move(request), raw(kGoalDeadline));
      },
      [this](const llm_pb::ListGoalsResponse& page) {
        rpc::requireSuccess(gateway_, page);
        return fromStd(page.next_page_token());
      },
      [&goals](const llm_pb::ListGoalsResponse& page) {
        for (const auto& goal : page.goals()) {
          goals.append(mapGoalRuntime(goal));
        }
      });
  co_return goals;
}

QCoro::Task<GoalRuntime> LLMGoalService::createGoal(QString projectId, GoalDefinition definition) {
  gateway_.ensureInitialized();
  llm_pb::CreateGoalRequest request;
  // The id is made anew for each call, so calling again after a failure sends a different request
  // and not a repeat of the first.
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_project_id(toStd(projectId));
  request.set_objective(toStd(definition.objective));
  writeGoalDefinition(request, definition, request.mutable_completion_criteria(), request.mutable_budget(),
                      request.mutable_constraints());
  // Without a deadline the field stays unset, which mapGoalRuntime reads as no deadline.
  if (definition.deadline) {
    writeDeadline(*definition.deadline, request.mutable_deadline_at());
  }
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kCreateGoal, std::move(request), raw(kGoalDeadline));
  co_return goalOf(gateway_, response);
}

// Sends the whole definition, not just the changed parts, so the caller must fill in what should
// stay. From the current goal only the id, the version and, if needed, the deadline are used.
QCoro::Task<GoalRuntime> LLMGoalService::updateGoal(GoalRuntime current, GoalDefinition definition,
                                                    bool unattendedContinuationEnabled) {
  gateway_.ensureInitialized();
  llm_pb::UpdateGoalRequest request;
  request.set_goal_id(toStd(current.goalId));
  request.set_expected_version(current.version);
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_objective(toStd(rpc::trim(definition.objective)));
  writeGoalDefinition(request, definition, request.mutable_completion_criteria(), request.mutable_budget(),
                      request.mutable_constraints());
  request.set_unattended_continuation_enabled(unattendedContinuationEnabled);
  // An update never clears a deadline: without a new one the goal's current deadline is sent again.
  if (const auto deadline = definition.deadline ? definition.deadline : current.deadlineAt) {
    writeDeadline(*deadline, request.mutable_deadline_at());
  }
  request.set_revision_source(llm_pb::GOAL_REVISION_SOURCE_USER);
  request.set_revision_reason("Goal definition updated by the user.");
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kUpdateGoal, std::move(request), raw(kGoalDeadline));
  co_return goalOf(gateway_, response);
}

QCoro::Task<GoalRuntime> LLMGoalService::setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                                       std::optional<GoalCompletion> completion) {
  gateway_.ensureInitialized();
  llm_pb::SetGoalStatusRequest request;
  request.set_goal_id(toStd(current.goalId));
  request.set_expected_version(current.version);
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  // Only these four statuses can be asked for. Any other one is not refused here but sent as
  // unspecified, which leaves the answer to the agent.
  switch (status) {
    case GoalRuntimeStatus::active: request.set_status(llm_pb::GOAL_STATUS_ACTIVE); break;
    case GoalRuntimeStatus::paused: request.set_status(llm_pb::GOAL_STATUS_PAUSED); break;
    case GoalRuntimeStatus::completed: request.set_status(llm_pb::GOAL_STATUS_COMPLETED); break;
    case GoalRuntimeStatus::cancelled: request.set_status(llm_pb::GOAL_STATUS_CANCELLED); break;
    default: request.set_status(llm_pb::GOAL_STATUS_UNSPECIFIED); break;
  }
  // Only completion carries an outcome; for the other statuses a completion passed in is ignored.
  // Without a completion the outcome is still marked verified, but has no summary and no criteria.
  if (status == GoalRuntimeStatus::completed) {
    auto* outcome = request.mutable_outcome();
    outcome->set_verified(true);
    if (completion) {
      outcome->set_summary(toStd(rpc::trim(completion->summary)));
      for (const auto& c : completion->criteria) {
        auto* wire = outcome->add_criteria();
        wire->set_criterion_id(toStd(c.criterionId));
        wire->set_description(toStd(rpc::trim(c.description)));
        wire->set_verification(wireVerification(c.verification));
        // Every criterion in the completion goes out as satisfied, so the caller must list only
        // those that are met.
        wire->set_status(llm_pb::GOAL_CRITERION_STATUS_SATISFIED);
        wire->set_evidence_summary(toStd(rpc::trim(c.evidenceSummary)));
        addTexts(wire->mutable_artifact_ids(), c.artifactIds);
        addTexts(wire->mutable_run_ids(), c.runIds);
      }
    }
  }
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kSetGoalStatus, std::move(request), raw(kGoalDeadline));
  co_return goalOf(gateway_, response);
}

// One request without paging. Of each guidance only the id of the targeted sub-agent is kept.
QCoro::Task<QList<RunGuidanceRuntime>> LLMGoalService::listRunGuidance(QString runId) {
  gateway_.ensureInitialized();
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kListRunGuidance,
                                            protocol::llm::listRunGuidanceRequest(runId), raw(kGoalDeadline));
  rpc::requireSuccess(gateway_, response);
  QList<RunGuidanceRuntime> out;
  for (const auto& guidance : response.guidance()) {
    out.append(RunGuidanceRuntime{fromStd(guidance.target_sub_agent_id())});
  }
  co_return out;
}

// Finds the sequence of the run's last event by walking the events from the start, so a long run
// costs many requests. It does not call ensureInitialized(); guideRun has done that before. If a
// page held 100 events, a full page ending at 100 and then 30 events ending at 130 would move
// current to 100 and then to 130, and the short page would end the walk.
QCoro::Task<std::int64_t> LLMGoalService::latestRunSequence(QString runId) {
  std::int64_t current = 0;
  // A page without events, or whose next sequence is not above the current one, ends at the
  // current one; a short page ends after it moved there. A run that never ends stops at the cap.
  co_await core::paging::walkPages(
      core::paging::SequenceCursor(QStringLiteral("listRunEvents")),
      [this, &runId](std::optional<std::int64_t> after) {
        // The first request has no cursor yet and starts at 0, before the first event.
        return rpc::unary(lifetime_.token(), gateway_, methods::kListRunEvents,
                          protocol::llm::listRunEventsRequest(runId, after.value_or(0)), raw(kGoalDeadline));
      },
      [this, &current](const llm_pb::ListRunEventsResponse& page) -> std::optional<std::int64_t> {
        rpc::requireSuccess(gateway_, page);
        // This comparison has to see current as it was before the step below moves it. Afterwards
        // the two numbers would be equal, and the walk would end on the first page with a sequence
        // that is too low.
        if (page.events_size() < kRunEventPageSize || page.next_after_sequence() <= current) {
          return std::nullopt;
        }
        return page.next_after_sequence();
      },
      [&current](const llm_pb::ListRunEventsResponse& page) {
        // The value only ever rises, so an empty page or one that points backwards leaves it as it
        // was.
        if (page.events_size() > 0 && page.next_after_sequence() > current) {
          current = page.next_after_sequence();
        }
      });
  co_return current;
}

// Takes three stages in a fixed order: read the run, find its latest sequence, then send the
// guidance with both as expectations. What happens to the run between the reads and the last
// request is not reflected in the numbers sent.
QCoro::Task<RunGuidanceRuntime> LLMGoalService::guideRun(QString runId, QString content, RunGuidanceRuntimeMode mode,
                                                         std::optional<QList<llm_pb::Attachment>> attachments) {
  gateway_.ensureInitialized();
  const auto run =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetRun, protocol::llm::getRunRequest(runId), raw(kGoalDeadline));
  // Stops before the events are walked, since without the run there is no version to send.
  if (!run.success() || !run.has_run()) {
    rpc::failWith(gateway_, run);
  }
  const std::int64_t sequence = co_await latestRunSequence(runId);
  llm_pb::GuideRunRequest request;
  request.set_run_id(toStd(runId));
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_expected_run_id(toStd(runId));
  request.set_expected_sequence(sequence);
  request.set_expected_run_version(run.run().version());
  request.set_content(toStd(rpc::trim(content)));
  // No list and an empty list come to the same: the request carries no attachments.
  if (attachments) {
    for (const auto& attachment : *attachments) {
      *request.add_attachments() = attachment;
    }
  }
  request.set_mode(wireGuidanceMode(mode));
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGuideRun, std::move(request), raw(kGoalDeadline));
  // Success without the stored guidance counts as a failure, as with goals.
  if (!response.success() || !response.has_guidance()) {
    rpc::failWith(gateway_, response);
  }
  co_return RunGuidanceRuntime{fromStd(response.guidance().target_sub_agent_id())};
}

// This and the methods below are plain functions, not coroutines: they move their arguments into
// the shared service's task and return it, so results and failures reach whoever awaits it
// directly.
QCoro::Task<QList<GoalRuntime>> GrpcGoalGateway::listGoals(QString projectId) {
  return LLMGoalService::instance().listGoals(std::move(projectId));
}

QCoro::Task<GoalRuntime> GrpcGoalGateway::createGoal(QString projectId, GoalDefinition definition) {
  return LLMGoalService::instance().createGoal(std::move(projectId), std::move(definition));
}

QCoro::Task<GoalRuntime> GrpcGoalGateway::updateGoal(GoalRuntime current, GoalDefinition definition,
                                                     bool unattendedContinuationEnabled) {
  return LLMGoalService::instance().updateGoal(std::move(current), std::move(definition),
                                               unattendedContinuationEnabled);
}

QCoro::Task<GoalRuntime> GrpcGoalGateway::setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                                        std::optional<GoalCompletion> completion) {
  return LLMGoalService::instance().setGoalStatus(std::move(current), status, std::move(completion));
}

}  // namespace features::agent
