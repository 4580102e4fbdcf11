#pragma once

// The timeline of the selected project thread, and its only writer. It loads the thread, resumes
// a run that is still going, sends a turn as a new run with the answer folded in as it streams,
// cancels, regenerates, rates, clears and names the thread. Each run consumption holds an owner
// token compared by identity: only the current owner's events change the list.

#include "core/async/completer.h"
#include "core/log/log.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/stream_ui_update_scheduler.h"
#include "features/agent/domain/session/title_generator.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace features::agent {

struct MessageListScope final {
  QString projectId;
  QString threadId;

  bool operator==(const MessageListScope&) const = default;
};

// The current project thread when both ids are known.
[[nodiscard]] std::optional<MessageListScope> watchMessageListScope(core::state::Ref& ref);
extern const core::state::Provider<std::optional<MessageListScope>> messageListScopeProvider;

// The first message with oldId takes newId; another message that already had newId goes.
[[nodiscard]] QList<ChatMessage> adoptStableMessageIdentity(const QList<ChatMessage>& messages, const QString& newId,
                                                            const QString& oldId);

struct RegenerationSource final {
  ChatMessage assistant;
  ChatMessage user;
};
[[nodiscard]] std::optional<RegenerationSource> resolveRegenerationSource(const QList<ChatMessage>& messages,
                                                                          const QString& assistantMessageId);

struct SendOptions final {
  std::optional<QList<ChatAttachment>> attachments;
  QList<RunSkillSecretInput> skillSecretInputs;
};

// Asks the user for the secrets a regeneration needs; none when the request was dismissed.
using SecretRequest =
    std::function<QCoro::Task<std::optional<QList<RunSkillSecretInput>>>(QList<SkillSecretInputRequirement>)>;

class MessageListNotifier final : public core::state::AsyncNotifier<QList<ChatMessage>> {
 public:
  MessageListNotifier();
  ~MessageListNotifier() override;

  QCoro::Task<QList<ChatMessage>> build() override;

  QCoro::Task<MessageSendOutcome> sendMessage(QString content, SendOptions options = {});
  // Throws std::invalid_argument("inputBinding") unless the binding is a valid voice binding.
  QCoro::Task<MessageSendOutcome> sendVoiceMessage(QString content, RunInputBinding inputBinding,
                                                   QList<RunSkillSecretInput> skillSecretInputs);
  // Rethrows a refused cancel; the stream then keeps running.
  QCoro::Task<> cancelGeneration();
  QCoro::Task<> regenerateMessage(QString assistantMessageId, SecretRequest requestSecrets);
  QCoro::Task<> rateMessage(QString messageId, int rating);
  void clearMessages();
  QCoro::Task<ProjectTitleOutcome> generateTitleForProject(ChatProject project);

  // The scope the current list was loaded for.
  [[nodiscard]] std::optional<MessageListScope> loadedScope() const { return scope_; }
  [[nodiscard]] std::optional<QString> activeRunId() const { return activeRunId_; }

 private:
  using Token = std::shared_ptr<int>;
  using StartRun = std::function<QCoro::Task<RunStreamSession>()>;
  struct Consumption;

  QCoro::Task<QList<ChatMessage>> loadMessages(MessageListScope scope);
  QCoro::Task<> resumeActiveRun(QString projectId);
  void finishRecoveredRun(const QString& projectId, const Token& token);
  void detachLocalStream();
  QCoro::Task<MessageSendOutcome> sendTurn(QString content, RunInputBinding inputBinding,
                                           QList<RunSkillSecretInput> skillSecretInputs,
                                           std::optional<QList<ChatAttachment>> attachments);
  QCoro::Task<MessageSendOutcome> consumeNewRun(ChatProject project, StartRun start, ChatMessage userMessage);
  void onRunEvent(Consumption& run, const StreamEvent& event);
  QCoro::Task<> adoptRunMessageIdentities(QString projectId, QString runId, QString placeholderId,
                                          QString userMessageId);
  void adoptMessageIdentity(const QString& oldId, const QString& newId);

  [[nodiscard]] bool isCurrentProject(const QString& projectId);
  [[nodiscard]] bool ownsRun(const QString& projectId, const Token& token);
  void updateAssistant(const QString& messageId, const ChatMessage& message);
  void rebuildMsgIndex(const QList<ChatMessage>& list);
  void handleStreamError(const std::exception_ptr& error, const QString& messageId, const ChatMessage& message);
  void scheduleThreadAutoTitle(const QString& projectId, const QString& threadId, const QList<ChatMessage>& messages);
  [[nodiscard]] std::optional<QList<ChatMessage>> data() const;
  void setData(QList<ChatMessage> list);
  // The list a stream writes into: while the same conversation is read again, a copy that the
  // reloaded list takes its session turns from; else the published list, when it holds data.
  [[nodiscard]] std::optional<QList<ChatMessage>> shownList() const;
  void showList(QList<ChatMessage> list);
  [[nodiscard]] QList<ChatMessage> withSessionTurns(QList<ChatMessage> loaded);
  void setGenerating(bool generating);
  void setActiveExecutionRunId(std::optional<QString> runId);
  void refreshWorkspace();
  [[nodiscard]] ChatSessionGateways gateways();

  std::unique_ptr<TitleGenerator> titleGenerator_;
  std::optional<core::async::Subscription> activeSubscription_;
  std::shared_ptr<core::async::Completer<>> runCompleter_;
  std::optional<QString> activeRunId_;
  Token streamOwner_;
  Token cancelledOwner_;
  std::optional<MessageListScope> scope_;
  RunWorkspaceRefreshPolicy refreshPolicy_;
  QHash<QString, qsizetype> msgIndex_;
  // The messages this notifier's runs added to the conversation it shows: a reload keeps those
  // the node agent does not list (a restarted one may have lost them).
  QSet<QString> sessionTurnIds_;
  std::optional<QList<ChatMessage>> reloadShadow_;
  core::log::TaggedLogger log_{QStringLiteral("LLM-Stream")};
  // Expires with the notifier: continuations test it before touching members.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

extern const core::state::AsyncNotifierProvider<MessageListNotifier> messageListProvider;

}  // namespace features::agent
