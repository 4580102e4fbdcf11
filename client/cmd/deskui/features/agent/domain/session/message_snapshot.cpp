/*
 * Ties the chat's messages to the project and thread they belong to, and lets work that spans a
 * wait notice when that tie has changed. The snapshot joins the current project with the loaded
 * message list and is empty while the two disagree. A checked send reads it before sending and
 * again afterwards, and marks a milestone when the comparison turns up a new finished answer.
 * Recovery runs apart from this: it keys a run by profile and space, shares it among callers with
 * an equal key, and tests the key again before it reloads the messages.
 */
#include "features/agent/domain/session/message_snapshot.h"

#include "core/async/completer.h"
#include "core/services/profile_identity_scope.h"
#include "core/utils/text_rules.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/project_providers.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace features::agent {

// The status and the streaming flag are tested separately, so a message marked completed but still
// streaming does not count. Content of white space alone does not count either.
bool isCompletedVisibleAssistantAnswer(const ChatMessage& message) {
  return message.role == MessageRole::assistant && message.status == MessageStatus::completed &&
         !message.isStreaming && !message.content.trimmed().isEmpty();
}

bool CurrentMessageSnapshot::hasCompletedAssistantAnswer() const {
  return std::any_of(messages.begin(), messages.end(), isCompletedVisibleAssistantAnswer);
}

QList<ChatMessage> CurrentMessageSnapshot::exportableMessages() const {
  QList<ChatMessage> exportable;
  for (const ChatMessage& message : messages) {
    // User messages pass whatever their status or content; assistant messages must be finished and
    // non-blank, and other roles are dropped.
    if (message.role == MessageRole::user || isCompletedVisibleAssistantAnswer(message)) exportable.append(message);
  }
  return exportable;
}

std::optional<CurrentMessageSnapshot> watchCurrentMessageSnapshot(core::state::Ref& ref) {
  // All three are watched before the first early return, so a change in any of them rebuilds the
  // snapshot even when it came out empty for another reason.
  const auto projectValue = ref.watch(currentProjectProvider);
  const auto list = ref.watch(messageListProvider);
  auto& notifier = ref.watch(messageListProvider.notifier());
  if (projectValue.isLoading() || projectValue.hasError() || !projectValue.hasValue()) return std::nullopt;
  if (list.isLoading() || list.hasError() || !list.hasValue()) return std::nullopt;
  const auto& project = projectValue.requireValue();
  if (!project || project->id.isEmpty()) return std::nullopt;
  // A loaded list may still be the one of the thread shown before. If the project has moved to
  // thread t2 while the list was loaded for t1, the scopes differ and there is no snapshot, rather
  // than t1's messages under t2's id.
  const auto scope = notifier.loadedScope();
  if (!scope || scope->projectId != project->id || scope->threadId != project->threadId) return std::nullopt;
  return CurrentMessageSnapshot{.projectId = project->id, .threadId = project->threadId, .messages = list.requireValue()};
}

// The checks run in a fixed order: the send's outcome, then the project, then the messages. A
// failed send therefore reports sendNotCompleted even if the user has also moved to another
// project.
FirstVisibleAiAnswerDecision decideFirstVisibleAiAnswer(const FirstVisibleAiAnswerAttempt& attempt,
                                                        const std::optional<CurrentMessageSnapshot>& snapshot,
                                                        MessageSendOutcome outcome) {
  if (outcome != MessageSendOutcome::completed) return FirstVisibleAiAnswerDecision::sendNotCompleted;
  if (!snapshot || snapshot->projectId != attempt.projectId) return FirstVisibleAiAnswerDecision::sessionNotOwned;
  // Walks from the newest message back, and the first assistant message unknown before the send
  // decides alone. With a1 known and the list a1, u2, a2, only a2 is judged: completed with text
  // it is eligible, still streaming it is not, and nothing older is tried.
  for (qsizetype i = snapshot->messages.size() - 1; i >= 0; --i) {
    const ChatMessage& message = snapshot->messages[i];
    if (message.role != MessageRole::assistant || attempt.knownAssistantIds.contains(message.id)) continue;
    return isCompletedVisibleAssistantAnswer(message) ? FirstVisibleAiAnswerDecision::eligible
                                                      : FirstVisibleAiAnswerDecision::finalAnswerNotSaveable;
  }
  return FirstVisibleAiAnswerDecision::finalAnswerNotSaveable;
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::send(QString content, QString projectId,
                                                                 SendOptions options) {
  co_return co_await sendChecked(std::move(content), RunInputBinding::typed(), std::move(projectId),
                                 std::move(options));
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::sendVoice(QString content, RunInputBinding inputBinding,
                                                                      QString projectId,
                                                                      QList<RunSkillSecretInput> skillSecretInputs) {
  // This is a coroutine, so the exception reaches the caller when it awaits the task, before
  // anything is sent.
  if (inputBinding.origin != RunInputOrigin::voice || !inputBinding.isValid()) {
    throw std::invalid_argument("inputBinding");
  }
  co_return co_await sendChecked(std::move(content), std::move(inputBinding), std::move(projectId),
                                 SendOptions{.skillSecretInputs = std::move(skillSecretInputs)});
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::sendChecked(QString content, RunInputBinding inputBinding,
                                                                        QString projectId, SendOptions options) {
  // The copy lives in the coroutine's frame, so the steps after a wait do not reach the ref
  // through this object.
  auto ref = ref_;
  const auto snapshot = ref.read(currentMessageSnapshotProvider);
  // Nothing has been sent at this point, so the caller gets notStarted when the project it names
  // is not the one shown.
  if (!snapshot || snapshot->projectId != projectId) co_return MessageSendOutcome::notStarted;
  FirstVisibleAiAnswerAttempt attempt{.projectId = projectId};
  // The ids are collected before the send; taken later they would include the new answer, which
  // would then pass for an old one.
  for (const ChatMessage& message : snapshot->messages) {
    if (message.role == MessageRole::assistant) attempt.knownAssistantIds.insert(message.id);
  }
  auto& list = ref.read(messageListProvider.notifier());
  MessageSendOutcome outcome;
  // The binding's origin picks the path. Only the skill secrets travel on from the options here,
  // which is all that sendVoice fills in.
  if (inputBinding.origin == RunInputOrigin::voice) {
    outcome = co_await list.sendVoiceMessage(std::move(content), std::move(inputBinding),
                                             std::move(options.skillSecretInputs));
  } else {
    outcome = co_await list.sendMessage(std::move(content), std::move(options));
  }
  // The snapshot is read afresh, because the one from before the wait cannot hold the new answer
  // and the user may have changed project meanwhile.
  if (decideFirstVisibleAiAnswer(attempt, ref.read(currentMessageSnapshotProvider), outcome) ==
      FirstVisibleAiAnswerDecision::eligible) {
    const auto milestones = ref.read(chatMilestonesProvider);
    // The mark may be unset, and calling an empty std::function would throw. It is awaited, so the
    // send finishes after the mark does.
    if (milestones.aiAnswerSucceeded) co_await milestones.aiAnswerSucceeded();
  }
  co_return outcome;
}

std::optional<RecoveryAuthority> currentRecoveryAuthority(core::state::Ref& ref) {
  const auto scope = ref.read(core::services::profileIdentityScopeProvider);
  const ChatActiveSpace space = ref.read(chatActiveSpaceProvider);
  // An id with white space around it is refused, not trimmed: " p1" gives no authority. Generation
  // and revision must be above zero, so the default of 0 never counts as one.
  if (!scope || scope->profileId.isEmpty() || core::utils::trimmed(scope->profileId) != scope->profileId ||
      scope->generation <= 0) {
    return std::nullopt;
  }
  if (space.spaceId.isEmpty() || core::utils::trimmed(space.spaceId) != space.spaceId || space.revision <= 0) {
    return std::nullopt;
  }
  return RecoveryAuthority{.profileGeneration = scope->generation,
                           .profileId = scope->profileId,
                           .spaceId = space.spaceId,
                           .spaceRevision = space.revision};
}

namespace {

// One recovery in progress. The completer is shared, so waiters can hold it after the entry has
// left the list.
struct RunningRecovery {
  RecoveryAuthority authority;
  std::shared_ptr<core::async::Completer<>> done;
};
using RunningRecoveries = std::vector<RunningRecovery>;

// A free coroutine: its parameters live in its own frame, not in a caller's closure.
QCoro::Task<> recoverConversation(core::state::Ref ref, std::shared_ptr<RunningRecoveries> running) {
  const auto authority = currentRecoveryAuthority(ref);
  if (!authority) co_return;
  for (const RunningRecovery& entry : *running) {
    if (entry.authority == *authority) {
      // The pointer is copied before the wait, because the run erases its entry before it
      // completes and the reference into the vector would then dangle.
      auto shared = entry.done;
      co_await shared->wait();
      co_return;
    }
  }
  auto done = std::make_shared<core::async::Completer<>>();
  // There is no wait between the search above and this push, so a second caller on the same thread
  // finds the entry instead of starting its own run.
  running->push_back({*authority, done});
  const RecoveryAuthority key = *authority;
  // Compares the whole authority, so a new revision of the same space also ends the run's claim.
  std::function<bool()> stillCurrent = [ref, key]() mutable {
    return currentRecoveryAuthority(ref) == std::optional(key);
  };
  std::exception_ptr failure;
  try {
    co_await ref.read(projectListProvider.notifier()).refreshForAuthority(stillCurrent);
    // If profile or space changed during the project reload, the message list is left alone.
    if (stillCurrent()) {
      ref.invalidate(messageListProvider);
      (void)co_await ref.read(messageListProvider.future());
    }
  } catch (...) {
    // The exception is kept so that the cleanup below runs on success and failure alike.
    failure = std::current_exception();
  }
  // Erased before the completer is settled, so a caller arriving afterwards starts a new run
  // instead of joining a finished one. Matching on the completer removes this run's entry and no
  // other.
  std::erase_if(*running, [&](const RunningRecovery& entry) { return entry.done == done; });
  if (failure) {
    // The failure goes to those who joined through the completer and to the first caller through
    // the rethrow.
    done->completeError(failure);
    std::rethrow_exception(failure);
  }
  done->complete();
}

}  // namespace

ConversationRecovery makeConversationRecovery(core::state::Ref& ref) {
  auto running = std::make_shared<RunningRecoveries>();
  // Copies of the returned function share one list of runs; a second call to
  // makeConversationRecovery would start a separate list that knows nothing of these.
  return [ref, running] { return recoverConversation(ref, running); };
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<std::optional<CurrentMessageSnapshot>> currentMessageSnapshotProvider(
    watchCurrentMessageSnapshot, {.name = "currentMessageSnapshotProvider"});

const core::state::Provider<ChatMilestones> chatMilestonesProvider(watchChatMilestones,
                                                                   {.name = "chatMilestonesProvider"});

const core::state::Provider<std::shared_ptr<FirstVisibleAiAnswerSender>> firstVisibleAiAnswerSenderProvider(
    [](core::state::Ref& ref) { return std::make_shared<FirstVisibleAiAnswerSender>(ref); },
    {.name = "firstVisibleAiAnswerSenderProvider"});

const core::state::Provider<ConversationRecovery> conversationRecoveryProvider(
    makeConversationRecovery, {.name = "conversationRecoveryProvider"});

}  // namespace features::agent
