#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "vantrel/facade/llm/runs.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// Values that the client always sends.
inline constexpr std::int32_t kListRunsPageSize = 20;
inline constexpr std::int32_t kListRunEventsPageSize = 500;
inline constexpr std::uint32_t kRuntimeMetricsMaxRuns = 50;
inline constexpr std::uint32_t kPlanRevisionsPageSize = 100;

struct VoiceBinding final {
  QString mediaSessionId;
  QString mediaSessionGeneration;
  QString inputTurnId;
};

// The secret input dialog's record of one entered secret.
struct SkillSecretInput final {
  QString skillId;
  QString dependencyId;
  QByteArray consumerSha256;
  QByteArray value;  // UTF-8 of the entered text
};

[[nodiscard]] llm_pb::RunInputContext runInputContext(llm_pb::RunInputOrigin origin, llm_pb::RunOutputPolicy outputPolicy,
                                                      const std::optional<VoiceBinding>& voice = std::nullopt);
// goalId, expectedGoalVersion and skillSecretInputs are the caller's to add.
[[nodiscard]] llm_pb::StartRunRequest startRunRequest(const llm_pb::ChatRequest& chatRequest, const QString& requestId,
                                                      const llm_pb::RunInputContext& inputContext);
[[nodiscard]] llm_pb::RunSkillSecretInput runSkillSecretInput(const SkillSecretInput& input);
[[nodiscard]] llm_pb::RegenerateRunRequest regenerateRunRequest(const QString& sourceRunId, const QString& requestId,
                                                                const QList<SkillSecretInput>& secrets = {});
[[nodiscard]] llm_pb::GetRunSkillSecretRequirementsRequest runSkillSecretRequirementsRequest(const QString& sourceRunId);

[[nodiscard]] llm_pb::GuideRunRequest guideRunRequest(const QString& runId, const QString& requestId,
                                                      const QString& expectedRunId, std::int64_t expectedSequence,
                                                      std::int64_t expectedRunVersion, const QString& content,
                                                      const std::optional<QList<llm_pb::Attachment>>& attachments,
                                                      llm_pb::RunGuidanceMode mode);
[[nodiscard]] llm_pb::GuideRunSubAgentRequest guideRunSubAgentRequest(const QString& requestId, const QString& runId,
                                                                      const QString& subAgentId,
                                                                      std::int64_t expectedRunVersion,
                                                                      const QString& content);
// status stays unspecified: all guidance.
[[nodiscard]] llm_pb::ListRunGuidanceRequest listRunGuidanceRequest(const QString& runId);
[[nodiscard]] llm_pb::InterruptRunSubAgentRequest interruptRunSubAgentRequest(const QString& requestId,
                                                                              const QString& runId,
                                                                              const QString& subAgentId);

// note is always empty and so never reaches the wire.
[[nodiscard]] llm_pb::ResolveRunApprovalRequest resolveRunApprovalRequest(const QString& approvalId,
                                                                          const QString& projectId,
                                                                          const QString& runId,
                                                                          llm_pb::RunApprovalDecision decision,
                                                                          const QList<llm_pb::RunApprovalAnswer>& answers,
                                                                          const QString& requestId);
// The caller sets answer (legacy text kind) or value afterwards.
[[nodiscard]] llm_pb::RunApprovalAnswer runApprovalAnswer(const QString& questionId);
[[nodiscard]] llm_pb::ListPendingRunApprovalsRequest listPendingRunApprovalsRequest(const QString& projectId);

[[nodiscard]] llm_pb::ListRunsRequest listRunsRequest(const QString& threadId, std::int32_t pageSize,
                                                      const QString& pageToken);
[[nodiscard]] llm_pb::ListRunEventsRequest listRunEventsRequest(const QString& runId, std::int64_t afterSequence);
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

// Paging of ListRunEvents ends on a short or empty page, or when nextAfterSequence does
// not move past the afterSequence of the request.
[[nodiscard]] bool runEventPagingEnds(const llm_pb::ListRunEventsRequest& request,
                                      const llm_pb::ListRunEventsResponse& response);

// A settled cost summary shows activity only when it has a line, whatever its amounts.
[[nodiscard]] bool hasActivity(const llm_pb::RunCostSummary& summary);

// Overwrites the bytes in place; the length stays, the content becomes zeros. A QByteArray
// that shares its buffer detaches first, so callers keep one copy of a secret only.
void zeroFill(QByteArray& bytes);
void zeroFill(std::string& bytes);
void zeroFillSecretInputs(google::protobuf::RepeatedPtrField<llm_pb::RunSkillSecretInput>& inputs);

// Zero-fills the secret values of a request when it goes out of scope, so that every
// path out of a call (answer, failure, exception) wipes them.
template <typename Request>
class SecretInputWipe final {
public:
  explicit SecretInputWipe(Request& request) : request_(request) {}
  ~SecretInputWipe() { zeroFillSecretInputs(*request_.mutable_skill_secret_inputs()); }
  SecretInputWipe(const SecretInputWipe&) = delete;
  SecretInputWipe& operator=(const SecretInputWipe&) = delete;

private:
  Request& request_;
};

}  // namespace protocol::llm
