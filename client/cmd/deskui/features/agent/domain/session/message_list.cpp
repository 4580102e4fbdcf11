/*
 * Keeps the message list of the shown conversation in step with its stored messages and with the
 * run now answering in it. A build loads the stored pages, publishes them and then looks for a run
 * to resume, while sends and regenerations both go through consumeNewRun, which appends a user
 * turn and a placeholder answer and follows the stream until an outcome is known. Whoever follows
 * a stream holds the token in streamOwner_, and the stream handlers compare their own token with
 * it before they change the list. While the same conversation is being reloaded, stream updates go
 * to reloadShadow_ instead of the published state, and the build merges them back at its end.
 * Coroutines and callbacks keep a weak pointer to life_ and test it after a wait, before they use
 * the notifier again.
 */
#include "features/agent/domain/session/message_list.h"

#include "core/async/clock.h"
#include "core/connection/connection_providers.h"
#include "core/paging/pager.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/stream_event_handler.h"
#include "features/agent/domain/session/stream_session_state.h"

#include <QUuid>

#include <stdexcept>

namespace features::agent {
namespace {

using namespace std::chrono_literals;

// Five listings with a 200 ms pause between them make four pauses, so a resume waits at most 800
// ms on top of the calls themselves.
constexpr int kResumeAttempts = 5;
constexpr auto kResumePollInterval = 200ms;

QString freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QDateTime localNow() { return core::async::clock().now().toLocalTime(); }

// An empty result means that the phase does not settle the run. The interrupted phase falls there
// too: consumeNewRun sets that outcome itself once the watch has ended.
std::optional<MessageSendOutcome> terminalOutcome(StreamPhase phase) {
  switch (phase) {
    case StreamPhase::completed:
      return MessageSendOutcome::completed;
    case StreamPhase::cancelled:
      return MessageSendOutcome::cancelled;
    case StreamPhase::error:
      return MessageSendOutcome::failed;
    default:
      return std::nullopt;
  }
}

// Text deltas are the one kind of event whose display may be delayed and merged; onRunEvent shows
// the others at once.
bool isTextDelta(const StreamEvent& event) {
  return event.phase == StreamPhase::llmDelta || event.phase == StreamPhase::llmStreaming;
}

template <class T>
bool holdsData(const core::state::AsyncValue<T>& value) {
  // Stricter than data(): a value that is still held while the provider is loading does not count
  // here.
  return value.hasValue() && !value.hasError() && !value.isLoading();
}

}  // namespace

// A project without a thread gives no scope, so build returns an empty list for it without asking
// the gateway.
std::optional<MessageListScope> watchMessageListScope(core::state::Ref& ref) {
  const auto project = currentProjectValue(ref.watch(currentProjectProvider));
  if (!project || project->id.isEmpty() || project->threadId.isEmpty()) return std::nullopt;
  return MessageListScope{.projectId = project->id, .threadId = project->threadId};
}

// Renames the local entry and drops the entry that already had the new id, so one message is not
// shown twice. With ids [u1, p, a9], newId a9 and oldId p, the entry at 1 becomes a9 and the one
// at 2 is removed, which leaves [u1, a9]. The content that survives is that of the old entry.
QList<ChatMessage> adoptStableMessageIdentity(const QList<ChatMessage>& messages, const QString& newId,
                                              const QString& oldId) {
  if (newId.isEmpty() || oldId.isEmpty() || newId == oldId) return messages;
  qsizetype oldAt = -1;
  qsizetype newAt = -1;
  for (qsizetype i = 0; i < messages.size(); ++i) {
    if (oldAt < 0 && messages[i].id == oldId) oldAt = i;
    if (newAt < 0 && messages[i].id == newId) newAt = i;
  }
  // Without the old id there is nothing to rename, so repeating an adoption that was already made
  // changes nothing.
  if (oldAt < 0) return messages;
  QList<ChatMessage> adopted = messages;
  adopted[oldAt] = adopted[oldAt].copyWith({.id = newId});
  // newAt was found in the unchanged list, and the rename above moves nothing, so the index still
  // fits here.
  if (newAt >= 0) adopted.removeAt(newAt);
  return adopted;
}

// Pairs an answer with the nearest user message above it. In [u1, a1, a2] both answers resolve to
// u1; an unknown id, or an answer with no user message before it, gives nothing.
std::optional<RegenerationSource> resolveRegenerationSource(const QList<ChatMessage>& messages,
                                                            const QString& assistantMessageId) {
  for (qsizetype i = 0; i < messages.size(); ++i) {
    if (messages[i].id != assistantMessageId || messages[i].role != MessageRole::assistant) continue;
    for (qsizetype j = i - 1; j >= 0; --j) {
      if (messages[j].role == MessageRole::user) return RegenerationSource{messages[i], messages[j]};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// The locals of one send or regeneration, shared with the stream's handlers.
struct MessageListNotifier::Consumption {
  // A window of zero turns merging off, and every text delta is then flushed as it arrives.
  explicit Consumption(std::chrono::milliseconds window) : scheduler(window), coalesceDeltas(window > 0ms) {}

  ChatProject project;
  ChatMessage assistant;
  // Follows the id the stream gives the answer, whereas placeholderId keeps the first local id for
  // the later lookup of the run's record.
  QString assistantId;
  QString placeholderId;
  QString userMessageId;
  StreamSessionState state;
  StreamUiUpdateScheduler scheduler;
  bool coalesceDeltas;
  qsizetype artifactCount = 0;
  // The first outcome recorded stays; later events and errors fill it only when it is empty.
  std::optional<MessageSendOutcome> outcome;
  bool identitiesAdopted = false;
  // Compared by address with streamOwner_ and cancelledOwner_. The integer behind it carries no
  // meaning.
  Token token;
  QString runId;
  std::shared_ptr<core::async::Completer<>> completer;
  // Set once the start call has returned a session. It decides whether a failure takes the two
  // local turns back or is shown in the answer.
  bool started = false;
};

MessageListNotifier::MessageListNotifier() = default;

MessageListNotifier::~MessageListNotifier() {
  // A send still waiting ends as superseded, seeing the notifier gone.
  life_.reset();
  // The field is emptied before the completion, so code resumed by it finds no completer to
  // complete a second time.
  if (auto completer = std::exchange(runCompleter_, nullptr)) completer->complete();
}

ChatSessionGateways MessageListNotifier::gateways() { return ref().read(chatSessionGatewaysProvider); }

// Also returns a value that is held while the provider is loading, which build relies on to seed
// the reload shadow. An error state gives nothing even if it still carries a value.
std::optional<QList<ChatMessage>> MessageListNotifier::data() const {
  const auto& value = state();
  if (!value.hasValue() || value.hasError()) return std::nullopt;
  return value.requireValue();
}

// Writes the published state directly, past the reload shadow that showList respects.
void MessageListNotifier::setData(QList<ChatMessage> list) {
  setState(core::state::AsyncValue<QList<ChatMessage>>::data(std::move(list)));
}

// The list that stream updates work on: the shadow during a reload, otherwise the published one.
// Empty when neither is there, and callers then drop their update.
std::optional<QList<ChatMessage>> MessageListNotifier::shownList() const {
  if (reloadShadow_) return reloadShadow_;
  if (!holdsData(state())) return std::nullopt;
  return data();
}

// During a reload the change stays in the shadow and becomes visible when build returns the merged
// list.
void MessageListNotifier::showList(QList<ChatMessage> list) {
  if (reloadShadow_) {
    reloadShadow_ = std::move(list);
    return;
  }
  setData(std::move(list));
}

// Merges what this session sent into a freshly loaded list. With loaded [u1, a1], shadow [u1, a1,
// u2, a2] and session ids u2 and a2, the result is [u1, a1, u2, a2]. If a2 was loaded as well, it
// keeps its loaded place and takes the local content only while it is still streaming.
QList<ChatMessage> MessageListNotifier::withSessionTurns(QList<ChatMessage> loaded) {
  QHash<QString, qsizetype> at;
  for (qsizetype i = 0; i < loaded.size(); ++i) at.insert(loaded[i].id, i);
  const QList<ChatMessage> before = reloadShadow_.value_or(QList<ChatMessage>{});
  for (const ChatMessage& local : before) {
    // A message that this session did not send and that the load no longer returns is dropped
    // here: for those the stored list decides.
    if (!sessionTurnIds_.contains(local.id)) continue;
    if (const auto it = at.constFind(local.id); it != at.constEnd()) {
      // The answer still followed is shown as its stream has it; a settled one as the node agent has it.
      if (streamOwner_ && local.isStreaming) loaded[*it] = local;
      continue;
    }
    // The size before the append is the index the message is about to get. Recording it keeps a
    // repeated id in the shadow from being appended twice.
    at.insert(local.id, loaded.size());
    loaded.append(local);
  }
  return loaded;
}

void MessageListNotifier::setGenerating(bool generating) {
  ref().read(isGeneratingProvider.notifier()).setState(generating);
}

void MessageListNotifier::setActiveExecutionRunId(std::optional<QString> runId) {
  ref().read(activeExecutionRunIdProvider.notifier()).setState(std::move(runId));
}

void MessageListNotifier::refreshWorkspace() { refreshRunWorkspace(ref()); }

// Checks more than the project id: the provider's scope, thread included, must equal the scope the
// list was loaded for. After a switch to another thread it is therefore false until build has
// loaded that thread and set scope_.
bool MessageListNotifier::isCurrentProject(const QString& projectId) {
  const auto scope = ref().read(messageListScopeProvider);
  return scope && scope->projectId == projectId && scope == scope_;
}

// A null token owns nothing, even while streamOwner_ is null too.
bool MessageListNotifier::ownsRun(const QString& projectId, const Token& token) {
  return isCurrentProject(projectId) && token && token == streamOwner_;
}

// The index is only a hint from id to position. Whoever replaces the list with one of another
// order or length rebuilds it or leaves updateAssistant to notice.
void MessageListNotifier::rebuildMsgIndex(const QList<ChatMessage>& list) {
  msgIndex_.clear();
  for (qsizetype i = 0; i < list.size(); ++i) msgIndex_.insert(list[i].id, i);
}

// Replaces one message in the list in use. The cached position is believed only if it lies within
// the list and the id there matches; otherwise the index is rebuilt once, and an id that is still
// unknown makes the update a no-op.
void MessageListNotifier::updateAssistant(const QString& messageId, const ChatMessage& message) {
  auto list = shownList();
  if (!list) return;
  auto at = msgIndex_.value(messageId, -1);
  if (at < 0 || at >= list->size() || (*list)[at].id != messageId) {
    rebuildMsgIndex(*list);
    at = msgIndex_.value(messageId, -1);
    if (at < 0) return;
  }
  (*list)[at] = message;
  showList(std::move(*list));
}

// Callers pass the materialized message, so the error message is built from the answer as far as
// it had come. The log and the list get the same public text.
void MessageListNotifier::handleStreamError(const std::exception_ptr& error, const QString& messageId,
                                            const ChatMessage& message) {
  const QString text = gateways().failures->publicMessage(error);
  log_.e(QStringLiteral("[CATCH] 流式对话异常: ") + text);
  updateAssistant(messageId, buildStreamErrorMessage(message, text));
}

// Asks for a title only when the messages hold a completed source for one, and never for the
// current project when it is a voice interaction.
void MessageListNotifier::scheduleThreadAutoTitle(const QString& projectId, const QString& threadId,
                                                  const QList<ChatMessage>& messages) {
  const auto project = currentProjectValue(ref().read(currentProjectProvider));
  if (project && project->id == projectId && project->kind == ProjectKind::voiceInteraction) return;
  if (!TitleGenerator::completedTitleSource(messages) || !titleGenerator_) return;
  titleGenerator_->autoGenerateThreadTitle(messages, projectId, threadId);
}

// ---- build, load and resume ------------------------------------------------------------------

QCoro::Task<QList<ChatMessage>> MessageListNotifier::build() {
  const auto scope = ref().watch(messageListScopeProvider);
  // The same conversation read again (the recovery after a reconnect, a retry): the answer this
  // notifier follows goes on through its own watch, and what this session sent stays shown.
  const bool reload = scope && scope == scope_;
  if (!reload) {
    // Cleared before the load, so isCurrentProject is false for the new conversation until its
    // messages are there, and late events of the old stream cannot write into it.
    scope_.reset();
    sessionTurnIds_.clear();
    reloadShadow_.reset();
    detachLocalStream();
  } else if (!reloadShadow_) {
    // Taken only when no shadow exists yet: a reload that starts while an earlier one is still
    // loading must keep the shadow, which may already hold newer stream updates than the published
    // state.
    reloadShadow_ = data().value_or(QList<ChatMessage>{});
    // updateAssistant now works on the shadow, so the positions have to be those of the shadow.
    rebuildMsgIndex(*reloadShadow_);
  }
  if (titleGenerator_) titleGenerator_->dispose();
  titleGenerator_ = std::make_unique<TitleGenerator>(ref());
  // Two guards with different reach: life tells whether the notifier still exists, alive whether
  // this build is still the current one.
  std::weak_ptr<int> life = life_;
  auto alive = token();
  ref().onDispose([this, life, alive] {
    if (life.expired()) return;
    if (titleGenerator_) titleGenerator_->dispose();
    // Runs inside the next build too, which decides itself what it keeps.
    if (!alive.isAlive()) detachLocalStream();
  });
  if (!reload || !streamOwner_) {
    // Put off to a later turn so that other providers are not written from inside this build. The
    // owner is looked at again there, because a send or a resume may have begun meanwhile and set
    // these flags for itself.
    core::async::singleShot(0ms, [this, life] {
      if (life.expired() || streamOwner_) return;
      try {
        setGenerating(false);
        setActiveExecutionRunId(std::nullopt);
      } catch (const std::exception&) {
        // The provider went away with its container.
      }
    }).detach();
  }

  // The stored messages are asked for only once the wait for the account has succeeded; without a
  // scope that wait is skipped and the list is empty.
  if (!scope || !co_await core::connection::untilTheAccountIsTold(ref())) co_return QList<ChatMessage>{};
  QList<ChatMessage> loaded = co_await loadMessages(*scope);
  // A build that was overtaken leaves the fields alone, since they now belong to the newer one.
  if (life.expired() || !alive.isCurrent()) co_return loaded;
  // The user may have changed threads during the load. In that case scope_ is not set and no run
  // is resumed for the loaded thread.
  if (ref().read(messageListScopeProvider) == scope) {
    // The merge reads the shadow, so it has to come before the reset below.
    if (reload) loaded = withSessionTurns(std::move(loaded));
    reloadShadow_.reset();
    // Set before resumeActiveRun is called, whose checks compare the thread it asks for with this
    // field.
    scope_ = scope;
    rebuildMsgIndex(loaded);
    (void)resumeActiveRun(scope->projectId);
    const MessageListScope loadedScope = *scope;
    // Runs after this coroutine has had the chance to return its list, on a copy of the messages,
    // and checks again that the conversation is still the shown one.
    core::async::singleShot(0ms, [this, life, loadedScope, loaded] {
      if (life.expired()) return;
      if (isCurrentProject(loadedScope.projectId)) {
        scheduleThreadAutoTitle(loadedScope.projectId, loadedScope.threadId, loaded);
      }
    }).detach();
  }
  co_return loaded;
}

// Collects the pages into one list in the order the gateway returns them. A failure on one page
// fails the whole load, so a partial list is never returned.
QCoro::Task<QList<ChatMessage>> MessageListNotifier::loadMessages(MessageListScope scope) {
  const auto gw = gateways();
  try {
    const auto project = currentProjectValue(ref().read(currentProjectProvider));
    // The scope was taken before a wait, so the project is read again; if it no longer matches,
    // the result is empty and the gateway is not asked.
    if (!project || project->id != scope.projectId || project->threadId != scope.threadId) {
      co_return QList<ChatMessage>{};
    }
    QList<ChatMessage> result;
    // Keeps the encoded form of each message by id, to tell a harmless repetition across pages
    // from a contradiction.
    QHash<QString, QByteArray> seenMessages;
    co_await core::paging::walkPages(
        QStringLiteral("listMessages"),
        [&gw, &scope](QString token) {
          // The walk starts with an empty token, which is handed to the gateway as no token at
          // all.
          return gw.threads->listMessages(scope.threadId, token.isEmpty() ? std::nullopt : std::optional(token));
        },
        [](const StoredMessagePage& page) {
          return core::paging::trimmedToken(QStringLiteral("listMessages"), page.nextPageToken);
        },
        [&result, &seenMessages](const StoredMessagePage& page) {
          for (const StoredChatMessage& message : page.messages) {
            // If m1 comes on two pages with the same bytes, it is shown once; with different bytes
            // the load throws, because there is no telling which snapshot holds.
            if (const auto it = seenMessages.constFind(message.id); it != seenMessages.constEnd()) {
              if (*it != message.encoded) {
                throw std::runtime_error("listMessages returned conflicting snapshots for one message");
              }
              continue;
            }
            seenMessages.insert(message.id, message.encoded);
            // A message without a mapped form is remembered as seen but not shown.
            if (message.mapped) result.append(*message.mapped);
          }
        });
    co_return result;
  } catch (...) {
    log_.e(QStringLiteral("加载会话消息失败: ") + gw.failures->publicMessage(std::current_exception()));
    // Passed on after logging, so that build fails instead of showing an empty conversation.
    throw;
  }
}

// Finds the thread's resumable run, waits briefly for it to name its answer, and follows its
// stream. The project id is taken by value because the coroutine goes on after build has returned.
QCoro::Task<> MessageListNotifier::resumeActiveRun(QString projectId) {
  std::weak_ptr<int> life = life_;
  const auto gw = gateways();
  try {
    const auto project = currentProjectValue(ref().read(currentProjectProvider));
    if (!project || project->id != projectId || project->threadId.isEmpty()) co_return;
    // The project id alone does not tell threads apart: a run listed for a thread the user has
    // left must not attach to the list of the thread shown now.
    const MessageListScope resumedScope{projectId, project->threadId};
    // Reads a member of the notifier, so the life check has to stand before it in each condition.
    const auto stillShown = [this, resumedScope] { return scope_ == resumedScope; };
    std::optional<RunInfo> run;
    // A run may be listed before it has an answer id. The loop ends early when no run can be
    // resumed or the id is there, and otherwise lists again, without a pause after the fifth try.
    for (int attempt = 0; attempt < kResumeAttempts; ++attempt) {
      const QList<RunInfo> runs = co_await gw.runs->listRuns(20, project->threadId);
      if (life.expired() || !stillShown()) co_return;
      run = selectResumableRun(runs);
      if (!run || !run->assistantMessageId.isEmpty()) break;
      if (attempt + 1 < kResumeAttempts) {
        co_await core::async::delay(kResumePollInterval);
        if (life.expired() || !stillShown()) co_return;
      }
    }
    if (!run || run->assistantMessageId.isEmpty()) co_return;
    // A subscription already in place means that a send or an earlier resume follows the answer.
    // This is where the resume ends after a reload that kept its stream.
    if (!isCurrentProject(projectId) || activeSubscription_) co_return;
    // Lets the loaded list be published first.
    co_await core::async::delay(0ms);
    if (life.expired() || !holdsData(state()) || !isCurrentProject(projectId) || !stillShown()) co_return;

    const QString runId = run->runId;
    const QString assistantId = run->assistantMessageId;
    auto list = *data();
    const auto found = std::find_if(list.begin(), list.end(), [&](const ChatMessage& m) { return m.id == assistantId; });
    ChatMessage assistant;
    if (found != list.end()) {
      assistant = *found;
    } else {
      // The stored list does not hold this answer yet. The placeholder takes the run's own message
      // id, so it needs no renaming later.
      assistant = ChatMessage::assistantPlaceholder(assistantId, run->createdAt ? run->createdAt->toLocalTime()
                                                                                 : localNow());
      list.append(assistant);
      setData(list);
      rebuildMsgIndex(list);
    }
    // Counts the answer among this session's turns, so a reload during the run keeps it even when
    // the stored list lacks it.
    sessionTurnIds_.insert(assistantId);
    activeRunId_ = runId;
    setActiveExecutionRunId(runId);
    auto token = std::make_shared<int>(0);
    // Ownership is taken before listening, so the first event already passes ownsRun.
    streamOwner_ = token;
    setGenerating(true);
    struct Resumed {
      ChatMessage assistant;
      StreamSessionState state;
    };
    // Shared by the three handlers, which outlive this coroutine: each event builds on the answer
    // and state the previous one left.
    auto resumed = std::make_shared<Resumed>(Resumed{assistant, {}});
    RunStreamSession session = gw.runs->resumeRunStream(runId);
    activeSubscription_ = session.events.listen(core::async::StreamHandlers<StreamEvent>{
        .onData =
            [this, life, projectId, token, assistantId, resumed](const StreamEvent& event) {
              if (life.expired() || !ownsRun(projectId, token)) return;
              resumed->assistant = StreamEventHandler::handleEvent(event, resumed->assistant, resumed->state);
              refreshPolicy_.refreshForEvent(event, [this] { refreshWorkspace(); });
              // A resumed run publishes every event at once, heartbeats included.
              updateAssistant(assistantId, resumed->state.materialize(resumed->assistant));
            },
        .onError =
            [this, life, projectId, token, assistantId, resumed](std::exception_ptr error) {
              if (life.expired()) return;
              if (ownsRun(projectId, token)) {
                handleStreamError(error, assistantId, resumed->state.materialize(resumed->assistant));
                // Clears the owner, so an end of the stream that follows the error finds a foreign
                // token and changes nothing.
                finishRecoveredRun(projectId, token);
              }
            },
        .onDone =
            [this, life, projectId, token, assistantId, resumed] {
              if (life.expired()) return;
              // Ended without the run's outcome (its node agent lost it, say): the answer says it
              // was interrupted instead of looking as if it still streamed.
              if (ownsRun(projectId, token) && resumed->assistant.isStreaming) {
                // Handled like an event from the stream, so the answer leaves its streaming state
                // by the same path as for real events.
                StreamEvent ended;
                ended.phase = StreamPhase::interrupted;
                ended.interruption = RunInterruption{.canRegenerate = true};
                resumed->assistant = StreamEventHandler::handleEvent(ended, resumed->assistant, resumed->state);
                updateAssistant(assistantId, resumed->state.materialize(resumed->assistant));
              }
              finishRecoveredRun(projectId, token);
            }});
  } catch (...) {
    if (life.expired()) co_return;
    log_.e(QStringLiteral("恢复活动 Run 失败: project=%1 error=%2")
               .arg(projectId, gw.failures->publicMessage(std::current_exception())));
    if (activeRunId_) finishRecoveredRun(projectId, streamOwner_);
  }
}

void MessageListNotifier::finishRecoveredRun(const QString& projectId, const Token& token) {
  // A run that was cancelled, detached or already finished no longer holds the owner token, and a
  // second finish must not clear the fields of its successor.
  if (!token || token != streamOwner_) return;
  // Not cancelled: this runs from the stream's own end.
  if (activeSubscription_) {
    auto ended = std::move(*activeSubscription_);
    activeSubscription_.reset();
    (void)ended;
  }
  activeRunId_.reset();
  streamOwner_.reset();
  if (isCurrentProject(projectId)) {
    setGenerating(false);
    refreshWorkspace();
  }
}

// Stops following a run on this side only: no cancelRun is sent. It writes no provider state
// either, because it may be called during a build.
void MessageListNotifier::detachLocalStream() {
  // The waiting send goes on in a later turn: here a provider may be building, and the send's
  // continuation reads providers that depend on this one.
  if (auto completer = std::exchange(runCompleter_, nullptr)) {
    core::async::post([completer] { completer->complete(); });
  }
  if (activeSubscription_) {
    // Moved out before the cancel, so code that the cancel runs sees no active subscription.
    auto subscription = std::move(*activeSubscription_);
    activeSubscription_.reset();
    subscription.cancel();
  }
  activeRunId_.reset();
  streamOwner_.reset();
}

// ---- send ------------------------------------------------------------------------------------

QCoro::Task<MessageSendOutcome> MessageListNotifier::sendMessage(QString content, SendOptions options) {
  co_return co_await sendTurn(std::move(content), RunInputBinding::typed(), std::move(options.skillSecretInputs),
                              std::move(options.attachments));
}

QCoro::Task<MessageSendOutcome> MessageListNotifier::sendVoiceMessage(QString content, RunInputBinding inputBinding,
                                                                      QList<RunSkillSecretInput> skillSecretInputs) {
  // Typed input must not enter by the voice path. The exception is kept in the task and surfaces
  // when the caller awaits it.
  if (inputBinding.origin != RunInputOrigin::voice || !inputBinding.isValid()) {
    throw std::invalid_argument("inputBinding");
  }
  co_return co_await sendTurn(std::move(content), std::move(inputBinding), std::move(skillSecretInputs), std::nullopt);
}

// Takes the settings of the turn as they are at the moment of sending and shares the rest with
// regeneration through consumeNewRun.
QCoro::Task<MessageSendOutcome> MessageListNotifier::sendTurn(QString content, RunInputBinding inputBinding,
                                                              QList<RunSkillSecretInput> skillSecretInputs,
                                                              std::optional<QList<ChatAttachment>> attachments) {
  const auto project = currentProjectValue(ref().read(currentProjectProvider));
  // Nothing is sent unless both list and project are settled and the list was loaded for exactly
  // this project and thread. An unset scope_ differs from any scope, so a send before the first
  // load ends as notStarted.
  if (!holdsData(state()) || !holdsData(ref().read(currentProjectProvider)) || !project ||
      MessageListScope{project->id, project->threadId} != scope_) {
    co_return MessageSendOutcome::notStarted;
  }
  const RunReasoningEffort effort = ref().read(effectiveReasoningEffortProvider);
  // The stored collaboration mode counts only for projects in agent mode; the others run in
  // execute mode.
  const RunCollaborationMode mode = project->agentMode == AgentMode::agent
                                        ? ref().read(runCollaborationModeProvider(project->threadId))
                                        : RunCollaborationMode::execute;
  const bool webSearchEnabled = ref().read(webSearchConfigProvider).config.enabled;
  const QString requestId = freshUuid();

  // The shown text and the sent text differ: for content hi with a.txt and b.txt the list shows hi
  // and a second line with a.txt, b.txt, while the run receives hi and the attachments separately.
  QString text = content;
  std::optional<QStringList> names;
  if (attachments) {
    names = QStringList();
    for (const ChatAttachment& attachment : *attachments) names->append(attachment.name);
    if (!attachments->isEmpty()) text += QStringLiteral("\n📎 ") + names->join(QStringLiteral(", "));
  }
  const ChatMessage userMessage = ChatMessage::userTurn(freshUuid(), text, localNow(), names);

  auto ref = this->ref();
  auto runs = gateways().runs;
  const ChatProject sent = *project;
  // Captures copies and no pointer to the notifier, so the call does not depend on the notifier or
  // on a later change of project.
  auto start = [ref, runs, sent, attachments, mode, inputBinding, effort, requestId, skillSecretInputs, content,
                webSearchEnabled]() mutable -> QCoro::Task<RunStreamSession> {
    const auto goal = ref.read(selectedGoalProvider);
    // A goal goes along only while it is active and has no run of its own; otherwise the run
    // starts without one.
    ChatRunStart input{.attachments = attachments,
                       .collaborationMode = mode,
                       .selectedGoal = goal && goal->status == GoalRuntimeStatus::active && goal->activeRunId.isEmpty()
                                           ? goal
                                           : std::nullopt,
                       .inputBinding = inputBinding,
                       .reasoningEffort = effort,
                       .clientRequestId = requestId,
                       .selectedSkillIds = sent.selectedSkillIds,
                       .selectedToolIds = sent.selectedToolIds,
                       .skillSecretInputs = skillSecretInputs,
                       .threadId = sent.threadId,
                       .userMessage = content,
                       .webSearchEnabled = webSearchEnabled};
    // A plain return: the lambda is no coroutine itself but hands on the gateway's task, so
    // nothing in its closure has to outlive the call.
    return runs->startRunStream(std::move(input));
  };
  co_return co_await consumeNewRun(*project, start, userMessage);
}

// Applies one event to the run, in an order that matters: outcome, then identity, then content,
// then display.
void MessageListNotifier::onRunEvent(Consumption& run, const StreamEvent& event) {
  if (!run.outcome) run.outcome = terminalOutcome(event.phase);
  // The renaming comes before the content is handled, because the update below looks the answer up
  // by run.assistantId.
  if (!event.messageId.isEmpty() && event.messageId != run.assistantId) {
    const QString oldId = run.assistantId;
    run.assistant = run.assistant.copyWith({.id = event.messageId});
    run.assistantId = event.messageId;
    adoptMessageIdentity(oldId, event.messageId);
  }
  // Asked for once per run, at the first event that names a message; the record also tells the
  // stored id of the user's turn, which is not taken from the event.
  if (!event.messageId.isEmpty() && !run.identitiesAdopted) {
    run.identitiesAdopted = true;
    (void)adoptRunMessageIdentities(run.project.id, run.runId, run.placeholderId, run.userMessageId);
  }
  run.assistant = StreamEventHandler::handleEvent(event, run.assistant, run.state);
  refreshPolicy_.refreshForEvent(event, [this] { refreshWorkspace(); });
  // Opens the file view only when the answer goes from no artifacts to some, so a view the user
  // closes afterwards is not reopened by the second or third artifact.
  if (run.artifactCount == 0 && !run.assistant.artifacts.isEmpty()) {
    auto& filesVisible = ref().read(chatProjectFilesVisibleProvider.notifier());
    if (!filesVisible.state()) filesVisible.setState(true);
  }
  run.artifactCount = run.assistant.artifacts.size();
  // Heartbeats have been applied to the session state above, but they cause no update of the list.
  if (event.phase == StreamPhase::heartbeat) return;
  std::weak_ptr<int> life = life_;
  const QString projectId = run.project.id;
  // A raw pointer on purpose: the scheduler may keep this callback and is itself a member of the
  // run, so a shared pointer would let the run keep itself alive.
  Consumption* self = &run;
  auto deliver = [this, life, projectId, self](const ChatMessage& message) {
    // A delayed delivery can arrive after the run was cancelled or replaced, hence the second
    // ownership check.
    if (life.expired() || !ownsRun(projectId, self->token)) return;
    updateAssistant(self->assistantId, self->state.materialize(message));
  };
  // With a window above zero, llmDelta and llmStreaming events wait in the scheduler, while a run
  // start or any other phase is shown at once together with the text gathered so far.
  if (event.isRunStart || !isTextDelta(event) || !run.coalesceDeltas) {
    run.scheduler.flushNow(run.assistant, deliver);
  } else {
    run.scheduler.schedule(run.assistant, deliver);
  }
}

// Carries one run from the local turns to its outcome. Every way out that finds the notifier alive
// passes the completion part at the end, which gives back the stream, the token and the generating
// flag if they are still this run's to give.
QCoro::Task<MessageSendOutcome> MessageListNotifier::consumeNewRun(ChatProject project, StartRun start,
                                                                   ChatMessage userMessage) {
  std::weak_ptr<int> life = life_;
  // The thread the turn was sent in, not only its project: another thread of the project may be
  // shown by the time a detached send goes on.
  const auto stillShown = [this, &project] {
    return isCurrentProject(project.id) && scope_ && scope_->threadId == project.threadId;
  };
  // The coroutine holds the strong reference; the stream handlers get a weak one and do nothing
  // once the coroutine has ended.
  auto run = std::make_shared<Consumption>(ref().read(streamUpdateWindowProvider));
  run->project = project;
  setGenerating(true);
  // Kept to restore the list if the run cannot be started.
  const QList<ChatMessage> previous = data().value_or(QList<ChatMessage>{});
  const ChatMessage placeholder = ChatMessage::assistantPlaceholder(freshUuid(), localNow());
  run->assistant = placeholder;
  run->assistantId = placeholder.id;
  run->placeholderId = placeholder.id;
  run->userMessageId = userMessage.id;
  QList<ChatMessage> shown = previous;
  shown << userMessage << placeholder;
  // With four messages before, the user turn gets position 4 and the placeholder 5, which is where
  // the list above has put them.
  msgIndex_.insert(userMessage.id, previous.size());
  msgIndex_.insert(placeholder.id, previous.size() + 1);
  setData(shown);
  sessionTurnIds_.insert(userMessage.id);
  sessionTurnIds_.insert(placeholder.id);
  // Taken before the start call is awaited, so a cancel or a change of conversation during the
  // start shows up as lost ownership afterwards.
  run->token = std::make_shared<int>(0);
  streamOwner_ = run->token;

  std::exception_ptr failure;
  bool lostBeforeWatch = false;
  try {
    RunStreamSession session = co_await start();
    if (life.expired()) co_return MessageSendOutcome::superseded;
    run->started = true;
    // The start succeeded, but the answer is no longer followed here. The session is dropped
    // without listening, and the send ends as superseded.
    if (!ownsRun(project.id, run->token)) {
      lostBeforeWatch = true;
    } else {
      activeRunId_ = session.runId;
      run->runId = session.runId;
      setActiveExecutionRunId(session.runId);
      // What this coroutine waits on. A terminal event, an error or the end of the stream
      // completes it, and so do a cancel, a detach and the destructor.
      run->completer = std::make_shared<core::async::Completer<>>();
      runCompleter_ = run->completer;
      std::weak_ptr<Consumption> weakRun = run;
      activeSubscription_ = session.events.listen(core::async::StreamHandlers<StreamEvent>{
          .onData =
              [this, life, weakRun](const StreamEvent& event) {
                auto run = weakRun.lock();
                if (!run || life.expired()) return;
                // The event is applied before the waiter is woken, so the outcome is recorded when
                // the coroutine goes on. The wake-up happens even without ownership, or the send
                // would keep waiting.
                if (ownsRun(run->project.id, run->token)) onRunEvent(*run, event);
                if (terminalOutcome(event.phase)) run->completer->complete();
              },
          .onError =
              [this, life, weakRun](std::exception_ptr error) {
                auto run = weakRun.lock();
                if (!run || life.expired()) return;
                if (ownsRun(run->project.id, run->token)) {
                  if (!run->outcome) run->outcome = MessageSendOutcome::failed;
                  // Drops a delta still waiting in the scheduler, which would otherwise be
                  // delivered later and cover the error message.
                  run->scheduler.cancel();
                  handleStreamError(error, run->assistantId, run->state.materialize(run->assistant));
                }
                run->completer->complete();
              },
          .onDone =
              [this, life, weakRun] {
                auto run = weakRun.lock();
                if (!run || life.expired()) return;
                // Text held back by the update window is shown now, because the completion part
                // cancels the scheduler.
                if (ownsRun(run->project.id, run->token)) run->scheduler.flushPending();
                run->completer->complete();
              }});
      auto completer = run->completer;
      co_await completer->wait();
      if (life.expired()) co_return run->outcome.value_or(MessageSendOutcome::superseded);
    }
  } catch (...) {
    // Only stored here: the handling below awaits a refresh, and co_await is not allowed inside a
    // catch block.
    failure = std::current_exception();
  }
  if (life.expired()) co_return run->outcome.value_or(MessageSendOutcome::superseded);

  bool rethrow = false;
  if (lostBeforeWatch) {
    run->outcome = MessageSendOutcome::superseded;
  } else if (failure) {
    run->scheduler.cancel();
    if (!stillShown()) {
      if (!run->outcome) run->outcome = MessageSendOutcome::superseded;
    } else if (!run->started && ownsRun(project.id, run->token)) {
      // The run never began, so the user turn and the placeholder are both taken back, together
      // with their index entries and session ids.
      setData(previous);
      rebuildMsgIndex(previous);
      sessionTurnIds_.remove(run->userMessageId);
      sessionTurnIds_.remove(run->placeholderId);
      // Not found suggests that the project list is out of date: it is refreshed, and the send
      // reports notStarted. Other start errors reach the caller as exceptions.
      if (gateways().failures->isNotFound(failure)) {
        setGenerating(false);
        try {
          co_await ref().read(projectListProvider.notifier()).refresh();
        } catch (...) {
          log_.w(QStringLiteral("发送前的项目列表刷新失败"));
        }
        if (life.expired()) co_return MessageSendOutcome::notStarted;
        if (!run->outcome) run->outcome = MessageSendOutcome::notStarted;
      } else {
        // Thrown only at the end, after the completion part has released the token and cleared the
        // generating flag.
        rethrow = true;
      }
    } else {
      if (!run->outcome) run->outcome = MessageSendOutcome::failed;
    }
    if (run->started && ownsRun(project.id, run->token)) {
      handleStreamError(failure, run->assistantId, run->state.materialize(run->assistant));
    }
  }

  // Completion.
  if (!run->outcome) {
    // cancelGeneration leaves this run's token here before it wakes the waiter, which tells a
    // user's cancel from a stream that simply ended.
    if (run->token == cancelledOwner_) {
      run->outcome = MessageSendOutcome::cancelled;
    } else if (stillShown()) {
      run->outcome = MessageSendOutcome::interrupted;
      // The watch ended without the run's outcome (its node agent was restarted, say): the answer
      // says that its run was interrupted instead of looking as if it still streamed.
      if (run->started && ownsRun(project.id, run->token) && run->assistant.isStreaming) {
        StreamEvent ended;
        ended.phase = StreamPhase::interrupted;
        ended.interruption = RunInterruption{.canRegenerate = true};
        // Needs the ownership that is given up further down. The interrupted phase is no text
        // delta, so it is shown at once and not left in the scheduler cancelled next.
        onRunEvent(*run, ended);
      }
    } else {
      run->outcome = MessageSendOutcome::superseded;
    }
  }
  run->scheduler.cancel();
  // By now a newer send may have put its own completer here, and that one must stay.
  if (runCompleter_ == run->completer) runCompleter_.reset();
  // After a cancel or a detach these fields are already empty or belong to a newer run, so only
  // the current owner clears them.
  if (run->token == streamOwner_) {
    // Cancelled last, when the fields no longer refer to this run.
    std::optional<core::async::Subscription> taken = std::move(activeSubscription_);
    activeSubscription_.reset();
    activeRunId_.reset();
    setActiveExecutionRunId(std::nullopt);
    streamOwner_.reset();
    if (taken) taken->cancel();
  }
  if (stillShown()) {
    setGenerating(false);
    if (const auto list = data()) {
      refreshWorkspace();
      ref().read(projectListProvider.notifier()).updateMessageCount(project.id, static_cast<int>(list->size()));
      // Failed, cancelled and interrupted answers do not lead to an automatic title.
      if (run->outcome == MessageSendOutcome::completed) {
        scheduleThreadAutoTitle(project.id, project.threadId, *list);
      }
    }
  }
  if (rethrow) std::rethrow_exception(failure);
  const MessageSendOutcome outcome = *run->outcome;
  if (!lostBeforeWatch && cancelledOwner_ == run->token) cancelledOwner_.reset();
  co_return outcome;
}

void MessageListNotifier::adoptMessageIdentity(const QString& oldId, const QString& newId) {
  const auto list = shownList();
  if (!list || newId.isEmpty() || newId == oldId) return;
  QList<ChatMessage> adopted = adoptStableMessageIdentity(*list, newId, oldId);
  // Nothing was renamed, so listeners are spared an update with the same list.
  if (adopted == *list) return;
  // The session's record of its turns has to follow the rename, or withSessionTurns would no
  // longer recognise the message and could drop it on a reload.
  if (sessionTurnIds_.remove(oldId)) sessionTurnIds_.insert(newId);
  rebuildMsgIndex(adopted);
  showList(std::move(adopted));
}

// Replaces the local ids with those in the run's record. The parameters are by value because the
// caller does not wait for the task, and references into the run could dangle after the first
// wait.
QCoro::Task<> MessageListNotifier::adoptRunMessageIdentities(QString projectId, QString runId, QString placeholderId,
                                                             QString userMessageId) {
  std::weak_ptr<int> life = life_;
  const auto gw = gateways();
  try {
    const RunInfo info = co_await gw.runs->getRunInfo(runId);
    if (life.expired()) co_return;
    // The record belongs to this conversation when it names the thread the list was loaded for.
    if (!isCurrentProject(projectId) || !scope_ || info.threadId != scope_->threadId) co_return;
    adoptMessageIdentity(userMessageId, info.userMessageId);
    // Usually without effect when the event has already renamed the placeholder: the old id is
    // then gone from the list.
    adoptMessageIdentity(placeholderId, info.assistantMessageId);
  } catch (...) {
    if (life.expired()) co_return;
    // A failed lookup only leaves the local ids in place; the run itself goes on.
    log_.w(QStringLiteral("收敛 Run 消息 ID 失败: run=%1 error=%2")
               .arg(runId, gw.failures->publicMessage(std::current_exception())));
  }
}

// ---- cancel, regenerate, rate, clear, title ---------------------------------------------------

QCoro::Task<> MessageListNotifier::cancelGeneration() {
  std::weak_ptr<int> life = life_;
  // Remembered before the wait: the mark set below must name the run the user wanted to stop,
  // whatever streamOwner_ holds afterwards.
  const Token owner = streamOwner_;
  const std::optional<QString> runId = activeRunId_;
  // While the start call is still pending there is no run id, and the cancel then happens on this
  // side alone.
  if (runId && !runId->isEmpty()) {
    const auto gw = gateways();
    try {
      co_await gw.runs->cancelRun(*runId);
    } catch (...) {
      const auto error = std::current_exception();
      if (life.expired()) throw;
      log_.w(QStringLiteral("cancelGeneration: authoritative CancelRun failed: ") + gw.failures->publicMessage(error));
      // A node agent that has no such run (a restarted one) has nothing to cancel: the answer
      // stops here. Any other refusal leaves the run followed.
      if (!gw.failures->isNotFound(error)) throw;
    }
    if (life.expired()) co_return;
  }
  // Set before the waiter is woken, because consumeNewRun reads it to choose the cancelled
  // outcome.
  cancelledOwner_ = owner;
  if (activeSubscription_) {
    auto subscription = std::move(*activeSubscription_);
    activeSubscription_.reset();
    subscription.cancel();
  }
  if (auto completer = std::exchange(runCompleter_, nullptr)) completer->complete();
  // Completing the waiter may run other code, so the notifier's life is checked again before its
  // fields are used.
  if (life.expired()) co_return;
  activeRunId_.reset();
  streamOwner_.reset();
  setActiveExecutionRunId(std::nullopt);
  setGenerating(false);
  auto list = shownList();
  if (!list || list->isEmpty()) co_return;
  // Searches from the end and changes only the last answer still streaming; what it has said so
  // far is kept.
  for (qsizetype i = list->size() - 1; i >= 0; --i) {
    const ChatMessage& message = (*list)[i];
    if (message.role != MessageRole::assistant || !message.isStreaming) continue;
    (*list)[i] = message.copyWith({.currentPhase = StreamPhase::cancelled,
                                   .currentStep = std::nullopt,
                                   .errorMessage = std::nullopt,
                                   .isStreaming = false,
                                   .status = MessageStatus::cancelled,
                                   .subAgentInfo = std::nullopt,
                                   .userQuestion = std::nullopt});
    break;
  }
  showList(std::move(*list));
}

// Answers an earlier question again as a new turn at the end of the list, leaving the source
// messages as they are. It does nothing while another answer is being generated.
QCoro::Task<> MessageListNotifier::regenerateMessage(QString assistantMessageId, SecretRequest requestSecrets) {
  std::weak_ptr<int> life = life_;
  const auto list = data();
  const auto project = currentProjectValue(ref().read(currentProjectProvider));
  if (!list || !project || ref().read(isGeneratingProvider)) co_return;
  const auto source = resolveRegenerationSource(*list, assistantMessageId);
  if (!source) co_return;
  const auto gw = gateways();
  // The source run is looked for among at most 100 listed runs of the thread; when it is not
  // there, the regeneration ends with a log entry.
  const QList<RunInfo> runs = co_await gw.runs->listRuns(100, project->threadId);
  if (life.expired() || !data() || !isCurrentProject(project->id)) co_return;
  std::optional<RunInfo> sourceRun;
  for (const RunInfo& run : runs) {
    if (run.assistantMessageId == source->assistant.id) {
      sourceRun = run;
      break;
    }
  }
  // Only a run that has ended can be the source, so one in any other status is refused.
  if (!sourceRun || !(sourceRun->status == QLatin1String("completed") || sourceRun->status == QLatin1String("failed") ||
                      sourceRun->status == QLatin1String("cancelled"))) {
    log_.w(QStringLiteral("regenerateMessage: 未找到所选回答对应的终态源 Run"));
    co_return;
  }
  // A new message with a new id but the old text and attachment names, so the earlier question and
  // this one stay separate entries.
  const ChatMessage userMessage =
      ChatMessage::userTurn(freshUuid(), source->user.content, localNow(), source->user.attachmentNames);
  const QString requestId = freshUuid();
  const QList<SkillSecretInputRequirement> requirements =
      co_await gw.runs->getRunSkillSecretRequirements(sourceRun->runId);
  if (life.expired()) co_return;
  QList<RunSkillSecretInput> secrets;
  if (!requirements.isEmpty()) {
    // The user is asked only when the source run had secret inputs. No answer ends the
    // regeneration before anything is shown or started.
    std::optional<QList<RunSkillSecretInput>> given = co_await requestSecrets(requirements);
    if (life.expired() || !given) co_return;
    secrets = *given;
  }
  auto runsGateway = gw.runs;
  const QString sourceRunId = sourceRun->runId;
  auto start = [runsGateway, requestId, secrets, sourceRunId]() mutable {
    return runsGateway->regenerateRunStream(requestId, secrets, sourceRunId);
  };
  try {
    // Start failures thrown by consumeNewRun are caught and logged below, so the caller learns of
    // them only through the unchanged messages.
    const MessageSendOutcome outcome = co_await consumeNewRun(*project, start, userMessage);
    if (outcome != MessageSendOutcome::completed && !life.expired()) {
      log_.w(QStringLiteral("regenerateMessage: 新分支未完成，源消息保持不变"));
    }
  } catch (...) {
    if (!life.expired()) {
      log_.w(QStringLiteral("regenerateMessage: 新分支启动失败，源消息保持不变: ") +
             gw.failures->publicMessage(std::current_exception()));
    }
  }
  wipeCallerSecrets(secrets);
}

// The gateway goes first: the list shows the new rating only after the call succeeded, and a
// failure is logged and leaves the old one.
QCoro::Task<> MessageListNotifier::rateMessage(QString messageId, int rating) {
  std::weak_ptr<int> life = life_;
  const auto project = currentProjectValue(ref().read(currentProjectProvider));
  if (!project || project->threadId.isEmpty()) co_return;
  const auto gw = gateways();
  try {
    co_await gw.threads->rateMessage(messageId, rating, project->threadId);
  } catch (...) {
    if (!life.expired()) log_.w(QStringLiteral("rateMessage 失败: ") + gw.failures->publicMessage(std::current_exception()));
    co_return;
  }
  if (life.expired()) co_return;
  // Read after the wait, so updates that arrived during the call are not overwritten with an older
  // list.
  auto list = data();
  if (!list) co_return;
  for (ChatMessage& message : *list) {
    if (message.id == messageId) message = message.copyWith({.rating = rating});
  }
  setData(std::move(*list));
}

// Empties the list on this side and sets the project's count to 0; no gateway is called.
// Forgetting the session ids keeps a later reload from bringing the cleared turns back.
void MessageListNotifier::clearMessages() {
  setData({});
  msgIndex_.clear();
  sessionTurnIds_.clear();
  if (const auto project = currentProjectValue(ref().read(currentProjectProvider))) {
    ref().read(projectListProvider.notifier()).updateMessageCount(project->id, 0);
  }
}

// Without a list or a title generator, as before the first build, the answer is noRequest and
// nothing is sent.
QCoro::Task<ProjectTitleOutcome> MessageListNotifier::generateTitleForProject(ChatProject project) {
  const auto list = data();
  if (!list || !titleGenerator_) co_return ProjectTitleOutcome::noRequest;
  co_return co_await titleGenerator_->generateTitleForProject(std::move(project), *list);
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<std::optional<MessageListScope>> messageListScopeProvider(
    watchMessageListScope, {.name = "messageListScopeProvider"});

const core::state::AsyncNotifierProvider<MessageListNotifier> messageListProvider(
    {.name = "messageListProvider", .sessionScoped = true});

}  // namespace features::agent
