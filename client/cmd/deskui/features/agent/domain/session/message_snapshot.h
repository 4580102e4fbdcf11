#pragma once

// The message list as an immutable view, present only while the list belongs to the current
// project thread; the guarded send that records the first visible AI answer; and the shared
// recovery that reloads the projects and then the thread after the connection came back.

#include "core/state/state.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/message_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

[[nodiscard]] bool isCompletedVisibleAssistantAnswer(const ChatMessage& message);

struct CurrentMessageSnapshot final {
  QString projectId;
  QString threadId;
  QList<ChatMessage> messages;

  [[nodiscard]] bool hasCompletedAssistantAnswer() const;
  // The user messages and the completed visible answers, in order.
  [[nodiscard]] QList<ChatMessage> exportableMessages() const;
  bool operator==(const CurrentMessageSnapshot&) const = default;
};

[[nodiscard]] std::optional<CurrentMessageSnapshot> watchCurrentMessageSnapshot(core::state::Ref& ref);
extern const core::state::Provider<std::optional<CurrentMessageSnapshot>> currentMessageSnapshotProvider;

// The onboarding milestones the chat records. A mark never fails for its caller.
struct ChatMilestones final {
  std::function<QCoro::Task<>()> aiAnswerSucceeded;
  std::function<QCoro::Task<>()> resultSaved;
};
// Defined by the chat session data library: the onboarding's first-task progress.
[[nodiscard]] ChatMilestones watchChatMilestones(core::state::Ref& ref);
extern const core::state::Provider<ChatMilestones> chatMilestonesProvider;

struct FirstVisibleAiAnswerAttempt final {
  QString projectId;
  QSet<QString> knownAssistantIds;
};

enum class FirstVisibleAiAnswerDecision { eligible, sendNotCompleted, sessionNotOwned, finalAnswerNotSaveable };

[[nodiscard]] FirstVisibleAiAnswerDecision decideFirstVisibleAiAnswer(
    const FirstVisibleAiAnswerAttempt& attempt, const std::optional<CurrentMessageSnapshot>& snapshot,
    MessageSendOutcome outcome);

class FirstVisibleAiAnswerSender final {
 public:
  explicit FirstVisibleAiAnswerSender(core::state::Ref ref) : ref_(std::move(ref)) {}

  QCoro::Task<MessageSendOutcome> send(QString content, QString projectId, SendOptions options = {});
  // Throws std::invalid_argument("inputBinding") unless the binding is a valid voice binding.
  QCoro::Task<MessageSendOutcome> sendVoice(QString content, RunInputBinding inputBinding, QString projectId,
                                            QList<RunSkillSecretInput> skillSecretInputs);

 private:
  QCoro::Task<MessageSendOutcome> sendChecked(QString content, RunInputBinding inputBinding, QString projectId,
                                              SendOptions options);
  core::state::Ref ref_;
};

extern const core::state::Provider<std::shared_ptr<FirstVisibleAiAnswerSender>> firstVisibleAiAnswerSenderProvider;

struct RecoveryAuthority final {
  qint64 profileGeneration = 0;
  QString profileId;
  QString spaceId;
  qint64 spaceRevision = 0;

  bool operator==(const RecoveryAuthority&) const = default;
};

[[nodiscard]] std::optional<RecoveryAuthority> currentRecoveryAuthority(core::state::Ref& ref);

// Reloads the project list and then the message list for the current profile and space; callers
// for the same authority share one run. Without an authority it does nothing.
using ConversationRecovery = std::function<QCoro::Task<>()>;
[[nodiscard]] ConversationRecovery makeConversationRecovery(core::state::Ref& ref);
extern const core::state::Provider<ConversationRecovery> conversationRecoveryProvider;

}  // namespace features::agent
