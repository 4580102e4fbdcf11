/*
 * Holds the rules that turn typed goal input into requests and goal data into what is shown. Text
 * lines become criteria and constraints, a draft becomes a create or update request, and a
 * completion is checked and built from the same merged list that displayedCriteria returns. The
 * functions share no state; requests that change an existing goal carry the version of the goal
 * they were given.
 */
#include "protocol/llm/goal_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

namespace {

QString trimmedStd(const std::string& text) { return core::utils::trimmed(fromStd(text)); }

google::protobuf::Timestamp timestampOf(const QDateTime& time) {
  google::protobuf::Timestamp stamp;
  const qint64 ms = time.toMSecsSinceEpoch();
  qint64 seconds = ms / 1000;
  qint64 rest = ms % 1000;
  // Division rounds toward zero, so times before 1970 can leave a negative rest, while a Timestamp
  // needs nanos of zero or more. For example, -1500 ms first gives -1 s and -500 ms, then -2 s and
  // 500 ms, which is stored as 500000000 ns.
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  stamp.set_seconds(seconds);
  stamp.set_nanos(static_cast<int>(rest * 1000000));
  return stamp;
}

// Copies only the defining part of each criterion; status, evidence, artifact ids and run ids are
// left out. A criterion whose description is blank after trimming is dropped, so a request can
// hold fewer criteria than the draft.
void addDefinitions(google::protobuf::RepeatedPtrField<pb::GoalCriterion>* out,
                    const std::vector<pb::GoalCriterion>& criteria) {
  for (const auto& criterion : criteria) {
    const QString description = trimmedStd(criterion.description());
    if (description.isEmpty()) continue;
    auto* definition = out->Add();
    definition->set_criterion_id(criterion.criterion_id());
    definition->set_description(toStd(description));
    definition->set_verification(criterion.verification());
    if (criterion.has_system_verifier()) *definition->mutable_system_verifier() = criterion.system_verifier();
  }
}

QStringList nonEmptyLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString value = core::utils::trimmed(line);
    if (!value.isEmpty()) lines.append(value);
  }
  return lines;
}

}  // namespace

std::vector<pb::GoalCriterion> displayedCriteria(const pb::Goal& goal) {
  // One source serves the whole list: as soon as the outcome has a single criterion, the progress
  // entries are ignored, even for definitions that the outcome does not mention.
  const auto& states = goal.outcome().criteria_size() > 0 ? goal.outcome().criteria() : goal.progress().criteria();
  std::vector<pb::GoalCriterion> shown;
  if (goal.completion_criteria_size() == 0) {
    shown.assign(states.begin(), states.end());
    return shown;
  }
  // Order and number of the result follow the definitions, so a state entry whose id matches no
  // definition is not shown.
  for (const auto& definition : goal.completion_criteria()) {
    const pb::GoalCriterion* entry = nullptr;
    // A definition without an id is not looked up, since its empty id would equal that of any
    // state entry without one. Among entries with the same id the first one counts.
    if (!definition.criterion_id().empty()) {
      for (const auto& state : states) {
        if (state.criterion_id() == definition.criterion_id()) {
          entry = &state;
          break;
        }
      }
    }
    pb::GoalCriterion criterion = definition;
    // Status, evidence, artifact ids and run ids are taken over even when the entry leaves them
    // empty. Description and verification replace the defined ones only when the entry really
    // gives them. Without an entry the definition is shown unchanged.
    if (entry) {
      criterion.set_status(entry->status());
      criterion.set_evidence_summary(entry->evidence_summary());
      *criterion.mutable_artifact_ids() = entry->artifact_ids();
      *criterion.mutable_run_ids() = entry->run_ids();
      if (!core::utils::isBlank(fromStd(entry->description()))) criterion.set_description(entry->description());
      if (entry->verification() != pb::GOAL_CRITERION_VERIFICATION_UNSPECIFIED) {
        criterion.set_verification(entry->verification());
      }
    }
    shown.push_back(std::move(criterion));
  }
  return shown;
}

pb::CreateGoalRequest createGoalRequest(const QString& requestId, const QString& projectId,
                                        const GoalDefinitionDraft& draft) {
  pb::CreateGoalRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_objective(toStd(core::utils::trimmed(draft.objective)));
  addDefinitions(request.mutable_completion_criteria(), draft.criteria);
  *request.mutable_budget() = draft.budget;
  request.set_priority(draft.priority);
  for (const auto& constraint : draft.constraints) *request.add_constraints() = constraint;
  if (draft.deadline) *request.mutable_deadline_at() = timestampOf(*draft.deadline);
  *request.mutable_permission_profile() = draft.permissionProfile;
  return request;
}

pb::UpdateGoalRequest updateGoalRequest(const QString& requestId, const pb::Goal& goal,
                                        const GoalDefinitionDraft& draft) {
  pb::UpdateGoalRequest request;
  request.set_goal_id(goal.goal_id());
  request.set_request_id(toStd(requestId));
  // The version comes from the goal passed in, so it states which version of the goal the edit was
  // based on.
  request.set_expected_version(goal.version());
  request.set_objective(toStd(core::utils::trimmed(draft.objective)));
  addDefinitions(request.mutable_completion_criteria(), draft.criteria);
  *request.mutable_budget() = draft.budget;
  request.set_unattended_continuation_enabled(draft.unattendedContinuationEnabled);
  request.set_priority(draft.priority);
  for (const auto& constraint : draft.constraints) *request.add_constraints() = constraint;
  // An empty deadline in the draft means unchanged here, not removed. The field stays unset only
  // when the goal has no deadline either.
  if (draft.deadline) {
    *request.mutable_deadline_at() = timestampOf(*draft.deadline);
  } else if (goal.has_deadline_at()) {
    *request.mutable_deadline_at() = goal.deadline_at();
  }
  *request.mutable_permission_profile() = draft.permissionProfile;
  request.set_revision_source(pb::GOAL_REVISION_SOURCE_USER);
  request.set_revision_reason("Goal definition updated by the user.");
  return request;
}

pb::SetGoalStatusRequest setGoalStatusRequest(const QString& requestId, const pb::Goal& goal, pb::GoalStatus status,
                                              const std::optional<pb::GoalOutcome>& outcome) {
  // The check comes before the request is built, so callers get either a complete request or an
  // ArgumentError. The default branch also catches the unspecified status and numbers this client
  // does not know.
  switch (status) {
    case pb::GOAL_STATUS_ACTIVE:
    case pb::GOAL_STATUS_PAUSED:
    case pb::GOAL_STATUS_COMPLETED:
    case pb::GOAL_STATUS_CANCELLED:
      break;
    default:
      // The other statuses are the node agent's to set.
      throw ArgumentError(QStringLiteral("invalid Goal status mutation"), QStringLiteral("status"),
                          QString::number(status));
  }
  pb::SetGoalStatusRequest request;
  request.set_goal_id(goal.goal_id());
  request.set_request_id(toStd(requestId));
  request.set_expected_version(goal.version());
  request.set_status(status);
  // An outcome given with another status is left out without an error, and a completion without
  // one is sent with the field unset.
  if (status == pb::GOAL_STATUS_COMPLETED && outcome) *request.mutable_outcome() = *outcome;
  return request;
}

pb::ListGoalsRequest listGoalsRequest(const QString& projectId, const QString& pageToken) {
  pb::ListGoalsRequest request;
  request.set_project_id(toStd(projectId));
  request.set_page_size(100);
  request.set_page_token(toStd(pageToken));
  return request;
}

// Does not check the evidence itself: a criterion with no entry in the hash gets an empty summary
// and is still marked satisfied. completionAcceptable applies the matching check to the same list
// and belongs before this call.
pb::GoalOutcome completionOutcome(const pb::Goal& goal, const QString& summary,
                                  const QHash<QString, QString>& evidenceByCriterion) {
  pb::GoalOutcome outcome;
  outcome.set_verified(true);
  outcome.set_summary(toStd(core::utils::trimmed(summary)));
  for (const auto& shown : displayedCriteria(goal)) {
    auto* criterion = outcome.add_criteria();
    criterion->set_criterion_id(shown.criterion_id());
    criterion->set_description(toStd(trimmedStd(shown.description())));
    // System verification is kept only where the shown status is already satisfied. A system
    // criterion in any other status goes out as verified by the user, because here the user's word
    // is what satisfies it.
    const bool systemSatisfied = shown.verification() == pb::GOAL_CRITERION_VERIFICATION_SYSTEM &&
                                 shown.status() == pb::GOAL_CRITERION_STATUS_SATISFIED;
    criterion->set_verification(systemSatisfied ? pb::GOAL_CRITERION_VERIFICATION_SYSTEM
                                                : pb::GOAL_CRITERION_VERIFICATION_USER);
    criterion->set_status(pb::GOAL_CRITERION_STATUS_SATISFIED);
    criterion->set_evidence_summary(
        toStd(core::utils::trimmed(evidenceByCriterion.value(fromStd(shown.criterion_id())))));
    *criterion->mutable_artifact_ids() = shown.artifact_ids();
    *criterion->mutable_run_ids() = shown.run_ids();
  }
  return outcome;
}

bool completionAcceptable(const pb::Goal& goal, const QString& summary,
                          const QHash<QString, QString>& evidenceByCriterion) {
  if (core::utils::isBlank(summary)) return false;
  // A criterion missing from the hash reads as blank and blocks the completion. A goal that shows
  // no criteria needs only the summary.
  for (const auto& shown : displayedCriteria(goal)) {
    if (core::utils::isBlank(evidenceByCriterion.value(fromStd(shown.criterion_id())))) return false;
  }
  return true;
}

std::vector<pb::GoalCriterion> criteriaFromLines(const QString& text, const std::vector<pb::GoalCriterion>& existing) {
  std::vector<pb::GoalCriterion> criteria;
  const QStringList lines = nonEmptyLines(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    pb::GoalCriterion criterion;
    criterion.set_description(toStd(lines[i]));
    // Lines are matched to existing criteria by position, not by text. With two existing criteria,
    // three lines give the first two the old ids and the third none. Blank lines are removed
    // before counting and do not shift the positions. Old status and evidence are not carried
    // over.
    if (i < static_cast<qsizetype>(existing.size())) {
      const auto& old = existing[static_cast<size_t>(i)];
      criterion.set_criterion_id(old.criterion_id());
      criterion.set_verification(old.verification());
      if (old.has_system_verifier()) *criterion.mutable_system_verifier() = old.system_verifier();
    } else {
      criterion.set_verification(pb::GOAL_CRITERION_VERIFICATION_USER);
    }
    criteria.push_back(std::move(criterion));
  }
  return criteria;
}

std::vector<pb::GoalConstraint> constraintsFromLines(const QString& text, pb::GoalConstraintKind kind, bool mandatory,
                                                     const std::vector<pb::GoalConstraint>& existing) {
  std::vector<pb::GoalConstraint> constraints;
  const QStringList lines = nonEmptyLines(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    pb::GoalConstraint constraint;
    // Only the id is kept from the constraint at the same position; kind and mandatory come from
    // the arguments. The ids fit only if existing holds the constraints the text was made from, in
    // the same order.
    if (i < static_cast<qsizetype>(existing.size())) {
      constraint.set_constraint_id(existing[static_cast<size_t>(i)].constraint_id());
    }
    constraint.set_kind(kind);
    constraint.set_description(toStd(lines[i]));
    constraint.set_mandatory(mandatory);
    constraints.push_back(std::move(constraint));
  }
  return constraints;
}

qint64 budgetLimitFromText(const QString& text) {
  bool ok = false;
  // Only whole numbers are read, so "250" gives 250 while "12.5" gives 0, as does a number too
  // large for 64 bits. The result is never negative.
  const qint64 value = core::utils::trimmed(text).toLongLong(&ok);
  return ok && value > 0 ? value : 0;
}

bool goalResponseAccepted(const pb::GoalResponse& response) { return response.success() && response.has_goal(); }

}  // namespace protocol::llm
