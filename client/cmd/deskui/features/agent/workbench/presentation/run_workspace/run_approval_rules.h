#pragma once

// What the approval tile decides from the approval record alone: whether its evidence binds the
// approval to exactly one tool call, file change set, hook invocation or connector action; which
// decisions it offers; when the host answers a question by itself; what its subtitle says; and how
// the user's input becomes typed answers.

#include "features/agent/domain/models/run_approval.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent::run_workspace {

[[nodiscard]] bool isTrustedReview(const RunApprovalReview& review);
[[nodiscard]] bool hasTrustedToolApprovalIdentity(const RunApproval& approval);
[[nodiscard]] bool hasTrustedFileChangesApprovalIdentity(const RunApproval& approval);
[[nodiscard]] bool hasTrustedLifecycleHookApprovalIdentity(const RunApproval& approval);
[[nodiscard]] bool hasTrustedConnectorActionIdentity(const RunApproval& approval);
// The identity check of the approval's type; true for types that need none.
[[nodiscard]] bool passesIdentityGate(const RunApproval& approval);
[[nodiscard]] bool canAutoApprove(const RunApproval& approval);

// Countdown, measured against the tile's clock.
[[nodiscard]] std::optional<QDateTime> autoResolutionDeadline(const RunApproval& approval);
[[nodiscard]] bool autoResolutionExpired(const RunApproval& approval, const QDateTime& clock);
[[nodiscard]] qint64 autoResolutionRemainingSeconds(const RunApproval& approval, const QDateTime& clock);

// An MCP server's authentication link, when it may be opened: https to any host, or http to
// 127.0.0.1 only, without credentials in the address. The host is what the button names.
struct AuthenticationLink final {
  QString url;
  QString host;
};
[[nodiscard]] std::optional<AuthenticationLink> safeAuthenticationLink(const QString& url);

// Labels.
[[nodiscard]] QString approvalTypeLabel(const TextTable& table, RunApprovalType type);
[[nodiscard]] QString approvalReviewReasonLabel(const TextTable& table, RunApprovalReviewReason reason);
[[nodiscard]] QString approvalReviewRecommendationLabel(const TextTable& table, RunApprovalReviewRecommendation r);
[[nodiscard]] QString parameterValidationLabel(const TextTable& table, RunApprovalParameterValidationKind kind);
[[nodiscard]] QString lifecycleHookEventLabel(const TextTable& table, RunLifecycleHookEventKind kind);
[[nodiscard]] QString approvalRiskLabel(const TextTable& table, RunApprovalRiskLevel risk);
[[nodiscard]] QString approvalTitle(const TextTable& table, const RunApproval& approval);
[[nodiscard]] QString approvalSubtitle(const TextTable& table, const RunApproval& approval, int language,
                                       const QDateTime& clock);

// The decisions the tile offers, before the busy flag and the balance are applied.
enum class ApprovalActionSet { none, runCost, dataProcessing, userInput, standard };
[[nodiscard]] ApprovalActionSet approvalActionSet(const RunApproval& approval, const QDateTime& clock);
[[nodiscard]] bool costQuoteCovered(const RunApproval& approval);

// Questions.
[[nodiscard]] QSet<QString> toggledOptions(const QSet<QString>& chosen, const UserQuestionItem& question,
                                           const QString& label);
[[nodiscard]] bool isSecretQuestion(const UserQuestionItem& question);
[[nodiscard]] std::optional<RunApprovalInputValue> questionInputValue(const UserQuestionItem& question,
                                                                      std::optional<bool> yesNo, bool typedMode,
                                                                      const QString& text, const QStringList& sortedLabels);

// The user's input per question id.
struct QuestionInputs final {
  QHash<QString, QString> texts;
  QHash<QString, QSet<QString>> selections;
  QHash<QString, bool> yesNo;
};
// The answers to send, or none when one is missing or unreadable (the first such question stops).
[[nodiscard]] std::optional<QList<RunApprovalAnswerInput>> collectAnswers(const RunApproval& approval,
                                                                          const QuestionInputs& inputs);

}  // namespace features::agent::run_workspace
