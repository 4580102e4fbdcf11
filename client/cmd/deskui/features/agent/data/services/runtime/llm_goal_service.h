#pragma once

// Goals of a project and guidance into a running run. Every call carries a 15 s deadline;
// transport failures reach the caller unchanged.

#include "core/async/lifetime.h"
#include "features/agent/domain/gateways/goal_gateway.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/llm/goals.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;
class LLMGrpcService;

[[nodiscard]] GoalRuntime mapGoalRuntime(const llm_pb::Goal& goal);

class LLMGoalService final {
 public:
  explicit LLMGoalService(LLMGrpcService& gateway) : gateway_(gateway) {}

  // The goal operations of LLMGrpcService::instance().
  [[nodiscard]] static LLMGoalService& instance();

  QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId);
  QCoro::Task<GoalRuntime> createGoal(QString projectId, GoalDefinition definition);
  QCoro::Task<GoalRuntime> updateGoal(GoalRuntime current, GoalDefinition definition,
                                      bool unattendedContinuationEnabled);
  QCoro::Task<GoalRuntime> setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                         std::optional<GoalCompletion> completion);

  QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId);
  // Quotes the run's version and its latest event sequence, so a stale client is refused.
  QCoro::Task<RunGuidanceRuntime> guideRun(QString runId, QString content, RunGuidanceRuntimeMode mode,
                                           std::optional<QList<llm_pb::Attachment>> attachments = std::nullopt);

 private:
  QCoro::Task<std::int64_t> latestRunSequence(QString runId);

  LLMGrpcService& gateway_;
  // Expires with this service: an answer that arrives later must not read its members.
  core::async::Lifetime lifetime_;
};

// The GoalGateway of the chat: forwards to LLMGoalService::instance().
class GrpcGoalGateway final : public GoalGateway {
 public:
  QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId) override;
  QCoro::Task<GoalRuntime> createGoal(QString projectId, GoalDefinition definition) override;
  QCoro::Task<GoalRuntime> updateGoal(GoalRuntime current, GoalDefinition definition,
                                      bool unattendedContinuationEnabled) override;
  QCoro::Task<GoalRuntime> setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                         std::optional<GoalCompletion> completion) override;
};

}  // namespace features::agent
