/*
 * Runs the message composer: it holds the draft and the pending attachments, and turns an Enter
 * key, a pasted image or a voice command into a sent message or guidance for a running answer. A
 * submit first picks its path in submitComposer: guidance while an answer is being generated, a
 * plain send when the conversation is loaded, or a recovery of the conversation followed by a
 * send. Both sending paths get their attachments from buildAttachments, which uploads files or
 * refers to them locally, depending on whether the node is on the same machine. The work is done
 * in coroutines on one object that may be destroyed while they wait, so they hold a QPointer to it
 * and test it after a wait before touching members. Flags for guidance, attachment preparation and
 * pasting keep a second operation of the same kind from starting, and signals tell the view when
 * to redraw, replace its text or take the focus.
 */
#include "features/agent/workbench/presentation/composer/chat_input_state.h"

#include "core/async/frame.h"
#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/picture_data.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/profile_identity_scope.h"
#include "core/services/state_error.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/composer_services.h"
#include "features/voice/domain/speech_input_controller.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace features::agent {
namespace {

using core::services::StateError;

const core::log::TaggedLogger& log() {
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-Composer"));
  return logger;
}

// Failures raised to a voice caller (the wake listener logs them); nobody shows them.
constexpr char kUnmounted[] = "AI 工作台已卸载";  // visible-text-ok: failure for the voice caller
constexpr char kGuidanceRunning[] = "AI 工作台正在提交引导信息";  // visible-text-ok: failure for the voice caller
constexpr char kNotLoaded[] = "语音交互记录尚未加载完成";  // visible-text-ok: failure for the voice caller
constexpr char kEmptyCommand[] = "语音命令为空";  // visible-text-ok: failure for the voice caller
constexpr char kNoProject[] = "AI 工作台尚未加载完成";  // visible-text-ok: failure for the voice caller
constexpr char kNoSecrets[] = "技能凭据未提供";  // visible-text-ok: failure for the voice caller
constexpr char kNotStarted[] = "Agent Run 未启动";  // visible-text-ok: failure for the voice caller
constexpr char kOtherAccount[] = "语音命令所属账户已切换";  // visible-text-ok: failure for the voice caller
constexpr char kOtherTarget[] = "语音命令目标与当前 AI 工作台不一致";  // visible-text-ok: failure for the voice caller
constexpr char kAttachmentsChanged[] = "附件列表已改变";  // visible-text-ok: failure for the voice caller
constexpr char kAttachmentsPreparing[] = "AI 工作台正在上传附件";  // visible-text-ok: failure for the voice caller

// The messages above are UTF-8 literals, so they must be decoded as such; a Latin-1 conversion
// would garble the Chinese text.
StateError stateError(const char* message) { return StateError(QString::fromUtf8(message)); }

// Zero-fills the secret values on every way out of the scope that received them.
struct SecretWipe final {
  // A reference, so the list must outlive this object: declare the list first and the wipe right
  // after it, and destruction in reverse order wipes before the list goes.
  QList<RunSkillSecretInput>& secrets;
  ~SecretWipe() { wipeCallerSecrets(secrets); }
};

// The image flag is tested first, so an entry marked both image and directory counts as an image.
// The folder check in buildAttachments follows the same precedence.
ComposerAttachmentKind kindOf(const PendingChatAttachment& attachment) {
  if (attachment.isImage) return ComposerAttachmentKind::image;
  if (attachment.isDirectory) return ComposerAttachmentKind::folder;
  return ComposerAttachmentKind::file;
}

}  // namespace

// Maps a key press to an action without touching any state. Ctrl+V gives pasteImage, Return alone
// gives submit, and Shift+Return or the keypad's Enter gives none.
ComposerKeyAction composerKeyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool composing) {
  // A held key repeats; without this, keeping Enter down would submit again and again, and keeping
  // Ctrl+V down would start paste after paste.
  if (autoRepeat) return ComposerKeyAction::none;
  if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return ComposerKeyAction::pasteImage;
  // Qt reports the keypad's Enter as Key_Enter; only the main key sends.
  if (key == Qt::Key_Return && !(modifiers & Qt::KeypadModifier)) {
    // During an IME composition, Return belongs to the input method, which uses it to accept the
    // text being composed, so it must not send a half-written draft.
    if (composing || (modifiers & Qt::ShiftModifier)) return ComposerKeyAction::none;
    return ComposerKeyAction::submit;
  }
  return ComposerKeyAction::none;
}

// The parameter has been moved from by the time draft_ is set, so draft_ copies the member
// initialText_. Members are initialised in the order of their declaration, so initialText_ has to
// stay declared before draft_.
ChatInputState::ChatInputState(core::state::ProviderContainer& container, QString initialText,
                               std::shared_ptr<voice::SpeechInputController> speech, QObject* parent)
    : QObject(parent), container_(container), initialText_(std::move(initialText)), draft_(initialText_),
      speech_(std::move(speech)) {
  // Speech is optional. Without a controller no listener is made, and the destructor skips the
  // detach by the same test.
  if (speech_) {
    QPointer<ChatInputState> self(this);
    commandListener_ =
        std::make_shared<const std::function<QCoro::Task<void>(voice::SpeechWorkbenchCommand)>>(core::async::bindFrame(
            [](auto self, voice::SpeechWorkbenchCommand command) -> QCoro::Task<void> {
              // The command may be run after the composer is gone. Throwing tells the voice caller
              // that nothing was sent, where a plain return would look like success.
              if (!self) throw stateError(kUnmounted);
              co_await self->handleSpeechCommand(std::move(command));
            },
            self));
    // The shared pointer is kept in commandListener_ because the destructor detaches by handing
    // back this same listener.
    speech_->attachWorkbenchCommandListener(commandListener_);
  }
  // Started without waiting: until the answer arrives, sameMachine_ keeps its initial value, and
  // changed() follows only if the answer differs.
  startDetached(detectSameMachine());
}

ChatInputState::~ChatInputState() {
  // Commands arriving from now on wait in the dispatcher for the next composer.
  if (speech_ && commandListener_) speech_->detachWorkbenchCommandListener(commandListener_);
  // Pasted images that were never sent go with the composer, and so do those sent as guidance
  // (the node agent may read a local one until then).
  discardClipboardImages(pending_);
  // These have left pending_ by the time guidance is sent, so the line above does not cover them.
  discardClipboardImages(sentAsGuidance_);
}

// Runs a task nobody awaits. Its exceptions end here as log warnings, so a failure the user should
// see has to be reported inside the task itself.
void ChatInputState::startDetached(QCoro::Task<> task) {
  // The lambda captures nothing and takes the task as a parameter. Parameters are moved into the
  // coroutine frame, so the task stays alive after this function returns; a capture would die with
  // the lambda.
  const auto run = [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      log().w(QStringLiteral("composer task failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      log().w(QStringLiteral("composer task failed"));
    }
  };
  (void)run(std::move(task));
}

// A null fallback is passed on as no fallback at all, not as an empty string. It reads container_
// through this object, so a coroutine may call it only while its self pointer is still set.
QString ChatInputState::text(const char* key, const char* fallback) const {
  return core::i18n::tr(&container_, QString::fromLatin1(key),
                        fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt);
}

// Takes over text that changed in the view. It emits only changed(), not draftReplaced(), and an
// equal text ends here, so a text echoed back by the view causes no further round of signals.
void ChatInputState::setDraft(const QString& text) {
  if (text == draft_) return;
  draft_ = text;
  emit changed();
}

// Sets the draft from the program's side and emits draftReplaced so that the new text can reach
// the view, which setDraft does not do.
void ChatInputState::replaceDraft(const QString& text) {
  draft_ = text;
  // The replaced text ends any composition that was under way. If the flag stayed set,
  // composerKeyAction would keep answering none to Return and the new draft could not be sent with
  // it.
  composing_ = false;
  emit draftReplaced(text);
  emit changed();
}

void ChatInputState::updateInitialText(const QString& text) {
  const QString next = text.trimmed();
  const QString old = initialText_.trimmed();
  // Recorded before the checks below, so a prompt held back by a draft still counts as the last
  // one handed over.
  initialText_ = text;
  // Compared after trimming: with "Fix it" stored, a new " Fix it " is the same prompt and changes
  // nothing. An empty prompt does not clear the draft either.
  if (next.isEmpty() || next == old) return;
  // A draft is never overwritten.
  if (!draft_.trimmed().isEmpty()) return;
  replaceDraft(next);
}

void ChatInputState::appendAttachments(const QList<PendingChatAttachment>& attachments) {
  if (attachments.isEmpty()) return;
  pending_.append(attachments);
  emit changed();
}

void ChatInputState::toggleAttachments() {
  showAttachments_ = !showAttachments_;
  emit changed();
}

// Drops the attachments for good, pasted image files included. clearComposer also empties the list
// but leaves the files, since there they are still needed by a send.
void ChatInputState::cancelAttachments() {
  showAttachments_ = false;
  discardClipboardImages(pending_);
  pending_.clear();
  emit changed();
}

void ChatInputState::removeAttachment(int index) {
  // An index from an outdated view is ignored instead of reaching at(), which requires a valid
  // one.
  if (index < 0 || index >= pending_.size()) return;
  // Has to come before removeAt, while the entry that names the file is still in the list.
  discardClipboardImages({pending_.at(index)});
  pending_.removeAt(index);
  emit changed();
}

// Tells whether a submit could go out now. Text of blanks only counts as empty, but one attachment
// is enough without text.
bool ChatInputState::canSubmit() {
  if (draft_.trimmed().isEmpty() && pending_.isEmpty()) return false;
  if (container_.read(isGeneratingProvider)) {
    // While an answer is generated, a submit becomes guidance, which is addressed to a run. Before
    // the run has an ID there is nothing to address, so the answer is false, as in sendGuidance.
    const auto runId = container_.read(activeExecutionRunIdProvider);
    return runId && !runId->isEmpty();
  }
  return container_.read(currentMessageSnapshotProvider).has_value();
}

// Starts the action and returns at once. Only a submit returns true; a paste returns false, just
// like a key that means nothing here, although the image paste has already been started.
bool ChatInputState::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
  switch (composerKeyAction(key, modifiers, autoRepeat, composing_)) {
    case ComposerKeyAction::pasteImage:
      startDetached(pasteClipboardImage());
      return false;
    case ComposerKeyAction::submit:
      startDetached(submitComposer());
      return true;
    case ComposerKeyAction::none:
      break;
  }
  return false;
}

QCoro::Task<> ChatInputState::detectSameMachine() {
  QPointer<ChatInputState> self(this);
  const auto services = container_.read(composerServicesProvider);
  // Without the service the initial value of sameMachine_ stands.
  if (!services.isSameMachine) co_return;
  const bool same = co_await services.isSameMachine();
  if (!self || same == sameMachine_) co_return;
  sameMachine_ = same;
  emit changed();
}

// Entry point for both the keyboard and voice commands. With requireCompletion, the refusals and
// failures handled here are thrown to the caller, which must know that nothing was sent; without
// it they end in a quiet return or a message to the user.
QCoro::Task<> ChatInputState::submitComposer(RunInputBinding inputBinding, bool requireCompletion) {
  QPointer<ChatInputState> self(this);
  // These two checks run before the first wait, so a second Enter pressed during an upload sees
  // the flag and stops here.
  if (sendingGuidance_) {
    if (requireCompletion) throw stateError(kGuidanceRunning);
    co_return;
  }
  // The draft and attachments are the submit's under way: a second one would upload them again.
  if (preparingAttachments_) {
    if (requireCompletion) throw stateError(kAttachmentsPreparing);
    co_return;
  }
  // Tested before the snapshot: while an answer is running, the text must steer that run and not
  // start a new message.
  if (container_.read(isGeneratingProvider)) {
    co_await sendGuidance();
    co_return;
  }
  if (container_.read(currentMessageSnapshotProvider)) {
    co_await sendMessage(std::move(inputBinding), requireCompletion);
    co_return;
  }
  // The conversation is not loaded: recover it first.
  auto& container = container_;
  const auto recover = container.read(conversationRecoveryProvider);
  try {
    co_await recover();
  } catch (...) {
    const auto error = std::current_exception();
    if (self) {
      const QString message = container.read(chatSessionGatewaysProvider).failures->publicMessage(error);
      core::feedback::postFailure(container.read(core::feedback::appFeedbackProvider.notifier()),
                                  core::feedback::publicFailureTold(error, message));
    }
    if (requireCompletion) std::rethrow_exception(error);
    co_return;
  }
  if (!self) {
    if (requireCompletion) throw stateError(kUnmounted);
    co_return;
  }
  // Recovery can finish without an error and still leave no snapshot, so it is read again. The
  // draft has not been cleared at this point, so it is still in the field.
  if (!container_.read(currentMessageSnapshotProvider)) {
    container_.read(core::feedback::appFeedbackProvider.notifier())
        .warning(text("chat.input.not_ready",
                      "The conversation is still loading. Your draft was restored; wait a moment and try again."));
    if (requireCompletion) throw stateError(kNotLoaded);
    co_return;
  }
  co_await sendMessage(std::move(inputBinding), requireCompletion);
}

// Sends the draft as a new message. Everything that can refuse the send (project, skill secrets,
// attachments) comes before clearComposer, so up to there a refusal leaves the draft as it is.
// After that, a failure has to bring the draft back with restoreComposer.
QCoro::Task<> ChatInputState::sendMessage(RunInputBinding inputBinding, bool requireCompletion) {
  QPointer<ChatInputState> self(this);
  auto& container = container_;
  // The untrimmed text is kept for restoring: for " hi " the message sent is "hi", while a failed
  // send puts " hi " back into the field.
  const QString draft = draft_;
  const QString trimmed = draft.trimmed();
  // The origin decides three things below: attachments are not built, they stay pending when the
  // composer is cleared, and sendVoice is used in place of send.
  const bool voice = inputBinding.origin == RunInputOrigin::voice;
  if (trimmed.isEmpty() && pending_.isEmpty()) {
    if (requireCompletion) throw stateError(kEmptyCommand);
    co_return;
  }
  const auto project = currentProjectValue(container.read(currentProjectProvider));
  if (!project) {
    if (requireCompletion) throw stateError(kNoProject);
    co_return;
  }
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());

  // Skill secrets: asked once, wiped on every way out.
  QList<RunSkillSecretInput> secrets;
  SecretWipe wipe{secrets};
  auto requirements = container.read(availableSkillsProvider).secretInputRequirements(project->selectedSkillIds);
  // Missing requirements with skills selected may only mean that the skill list is not loaded, so
  // it is loaded once and asked again. If they are still missing, the send stops rather than run
  // without knowing which credentials are needed.
  if (!requirements && !project->selectedSkillIds.isEmpty()) {
    auto& skills = container.read(availableSkillsProvider.notifier());
    co_await skills.load();
    if (!self) {
      // A voice command that sent nothing must not look like a sent one.
      if (requireCompletion) throw stateError(kUnmounted);
      co_return;
    }
    requirements = container.read(availableSkillsProvider).secretInputRequirements(project->selectedSkillIds);
  }
  if (!requirements) {
    const QString message = text("llm.skill_secret.dependencies_stale",
                                 "Skill credential requirements are incomplete. Refresh the Skill list and try again.");
    feedback.error(message);
    if (requireCompletion) throw StateError(message);
    co_return;
  }
  // An empty list means the selected skills need no secret, so nobody is asked and secrets stays
  // empty.
  if (!requirements->isEmpty()) {
    if (!secretRequest_) {
      if (requireCompletion) throw stateError(kNoSecrets);
      co_return;
    }
    // A copy, so that the callable stays alive while the question is open, even if the composer
    // and its secretRequest_ are destroyed meanwhile.
    const auto request = secretRequest_;
    auto answer = co_await request(*requirements);
    if (!answer) {
      if (requireCompletion) throw stateError(kNoSecrets);
      co_return;
    }
    // Moved in before the self check, so that the wipe also covers the answer when the composer
    // has gone and the function leaves early.
    secrets = std::move(*answer);
    if (!self) {
      if (requireCompletion) throw stateError(kUnmounted);
      co_return;
    }
  }

  // A voice turn carries no attachments: they are not built, and they stay pending.
  QList<ChatAttachment> attachments;
  if (!voice) {
    try {
      attachments = co_await buildAttachments(project->id);
    } catch (...) {
      const auto error = std::current_exception();
      if (!self) co_return;
      // A file of the user's (a picture cut short): nothing was sent, the draft stays.
      if (const auto local = core::file::localFailureOf(error)) {
        core::feedback::postFailure(feedback,
                                    core::feedback::localFailure(container.read(core::i18n::effectiveI18nProvider), *local));
      } else {
        core::feedback::postFailure(
            feedback, core::feedback::publicFailureTold(error, container.read(chatSessionGatewaysProvider).failures->publicMessage(error)));
      }
      co_return;
    }
  }
  if (!self) {
    if (requireCompletion) throw stateError(kUnmounted);
    co_return;
  }
  // The copy must be taken before the clearing: it is what a failed send restores, and what is
  // discarded after a finished one.
  const QList<PendingChatAttachment> pendingCopy = pending_;
  clearComposer(voice);

  const auto sender = container.read(firstVisibleAiAnswerSenderProvider);
  // A message with attachments but no text still needs some text, so a fixed translated one is
  // sent.
  const QString message = trimmed.isEmpty() ? text("chat.input.attachment_only") : trimmed;
  MessageSendOutcome outcome = MessageSendOutcome::failed;
  std::exception_ptr error;
  try {
    if (voice) {
      outcome = co_await sender->sendVoice(message, inputBinding, project->id, secrets);
    } else {
      SendOptions options{.attachments = attachments.isEmpty() ? std::nullopt
                                                               : std::optional<QList<ChatAttachment>>(attachments),
                          .skillSecretInputs = secrets};
      outcome = co_await sender->send(message, project->id, std::move(options));
    }
  } catch (...) {
    // Only stored here: the handling below waits on a further task, and co_await is not allowed
    // inside a catch block.
    error = std::current_exception();
  }
  // The send has ended with its run: pasted images it carried are no longer read. A voice turn
  // sent none, and a send that failed or did not start gives them back to the composer.
  const bool handedBack = voice || (self && (error || outcome == MessageSendOutcome::notStarted));
  if (!handedBack) discardClipboardImages(pendingCopy);
  if (error) {
    if (!self) {
      if (requireCompletion) std::rethrow_exception(error);
      co_return;
    }
    restoreComposer(draft, pendingCopy);
    const auto services = container.read(composerServicesProvider);
    // An invalid request may come from a provider that is not ready. Only then is the provider
    // list fetched, and only a provider missing from it replaces the general message with the hint
    // to open Settings.
    if (services.isInvalidRequest && services.isInvalidRequest(error)) {
      const bool ready = co_await isCurrentProviderReady(project->providerId);
      if (!ready) {
        if (self) {
          // Copied for the button, which may be pressed long after this composer has been
          // destroyed.
          const auto openSettings = openSettings_;
          feedback.warning(text("chat.input.provider_not_ready",
                                "The current AI Provider has not passed validation. Test the connection in Settings "
                                "and try again."),
                           core::feedback::FeedbackAction{
                               .label = text("chat.input.provider_not_ready_action", "Open Settings"),
                               .onPressed = [openSettings] {
                                 if (openSettings) openSettings();
                               }});
        }
        if (requireCompletion) std::rethrow_exception(error);
        co_return;
      }
    }
    // Tested again, since the provider check above waited and the composer may have gone in the
    // meantime.
    if (self) {
      // The message claims unchanged data only when the service confirms it for this error.
      // Without that service the outcome counts as unknown.
      const bool unchanged = services.leftDataUnchanged && services.leftDataUnchanged(error);
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     container.read(chatSessionGatewaysProvider).failures->publicMessage(error), std::nullopt, std::nullopt,
                     unchanged ? core::feedback::AppFeedbackDataState::unchanged
                               : core::feedback::AppFeedbackDataState::completionUnknown);
    }
    if (requireCompletion) std::rethrow_exception(error);
    co_return;
  }
  if (outcome == MessageSendOutcome::notStarted && self) {
    restoreComposer(draft, pendingCopy);
    feedback.warning(text("chat.input.not_ready",
                          "The conversation is still loading. Your draft was restored; wait a moment and try again."));
    if (requireCompletion) throw stateError(kNotStarted);
  }
}

// A provider is ready if its ID is in a freshly loaded provider list; an empty ID never is. Used
// only after a failed send, to choose the message.
QCoro::Task<bool> ChatInputState::isCurrentProviderReady(QString providerId) {
  if (providerId.isEmpty()) co_return false;
  auto& container = container_;
  try {
    // Without this the read could return the list cached before the failure.
    container.invalidate(llmProviderListProvider);
    auto fresh = container.read(llmProviderListProvider.future());
    const QList<ProviderDetail> providers = co_await std::move(fresh);
    for (const ProviderDetail& provider : providers) {
      if (provider.providerId == providerId) co_return true;
    }
    co_return false;
  } catch (...) {
    // The general message is shown instead.
    co_return true;
  }
}

// Undoes clearComposer after a failed send. The attachments are set first, so that whoever reacts
// to the signals of replaceDraft sees text and attachments that belong together.
void ChatInputState::restoreComposer(const QString& text, const QList<PendingChatAttachment>& attachments) {
  pending_ = attachments;
  replaceDraft(text);
  emit focusRequested();
}

// Empties the composer for a send. A voice turn passes true to keep the attachments, and then the
// panel stays as it was too. Pasted image files are not deleted here, since the send still reads
// them.
void ChatInputState::clearComposer(bool keepAttachments) {
  if (!keepAttachments) {
    pending_.clear();
    showAttachments_ = false;
  }
  replaceDraft(QString());
  emit focusRequested();
}

// Sends the draft to the running answer instead of starting a new message. The draft is cleared
// only after the submit succeeds, so a failure leaves text and attachments in place and needs no
// restore.
QCoro::Task<> ChatInputState::sendGuidance() {
  QPointer<ChatInputState> self(this);
  auto& container = container_;
  // Read once at the start: the guidance goes to the run that was active when the user submitted,
  // even if preparing the attachments takes a while.
  const auto runId = container.read(activeExecutionRunIdProvider);
  const QString trimmed = draft_.trimmed();
  if (!runId || runId->isEmpty()) co_return;
  if (trimmed.isEmpty() && pending_.isEmpty()) co_return;
  // Set only after the early returns above. From here on all paths, failures included, come to the
  // reset at the end; a return in between would leave submitComposer refusing every submit.
  sendingGuidance_ = true;
  emit changed();
  try {
    const auto project = currentProjectValue(container.read(currentProjectProvider));
    if (project) {
      const QList<ChatAttachment> attachments = co_await buildAttachments(project->id);
      const auto submit = container.read(runGuidanceSubmitterProvider);
      std::optional<QList<ChatAttachment>> sent;
      if (!attachments.isEmpty()) sent = attachments;
      (void)co_await submit(*runId, trimmed.isEmpty() ? text("chat.input.attachment_only") : trimmed,
                            RunGuidanceRuntimeMode::nextSafeBoundary, std::move(sent));
      if (self) {
        // Must precede clearComposer, which empties pending_. The run may still read a pasted
        // image, so its file is kept until the composer is destroyed.
        sentAsGuidance_.append(pending_);
        clearComposer(false);
        // Makes the next read of the guidance list include the one just submitted.
        container.invalidate(activeRunGuidanceProvider);
        container.read(core::feedback::appFeedbackProvider.notifier()).info(text("chat.input.guidance_sent"));
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (self) {
      core::feedback::postFailure(
          container.read(core::feedback::appFeedbackProvider.notifier()),
          core::feedback::publicFailureTold(error, container.read(chatSessionGatewaysProvider).failures->publicMessage(error)),
          text("chat.input.guidance_failed"));
    }
  }
  if (self) {
    sendingGuidance_ = false;
    emit changed();
  }
}

// Asks the message list to cancel the answer. A failure is shown to the user and not thrown.
QCoro::Task<> ChatInputState::stopGeneration() {
  QPointer<ChatInputState> self(this);
  auto& container = container_;
  try {
    co_await container.read(messageListProvider.notifier()).cancelGeneration();
  } catch (...) {
    const auto error = std::current_exception();
    if (self) {
      core::feedback::postFailure(
          container.read(core::feedback::appFeedbackProvider.notifier()),
          core::feedback::publicFailureTold(error, container.read(chatSessionGatewaysProvider).failures->publicMessage(error)),
          text("llm.run.cancel_failed", "取消本轮任务失败"));
    }
  }
}

// Carries out a voice command only if it was meant for the account, space, project and thread open
// here. A command for another target is thrown back before the draft is touched, so the user's
// text survives it.
QCoro::Task<> ChatInputState::handleSpeechCommand(voice::SpeechWorkbenchCommand command) {
  QPointer<ChatInputState> self(this);
  auto& container = container_;
  const auto scope = container.read(core::services::profileIdentityScopeProvider);
  if (!scope || !(*scope == command.profile)) throw stateError(kOtherAccount);
  const auto project = currentProjectValue(container.read(currentProjectProvider));
  const QString spaceId = container.read(chatActiveSpaceProvider).spaceId.trimmed();
  if (spaceId != command.target.spaceId || !project || project->id != command.target.projectId ||
      project->threadId != command.target.threadId) {
    throw stateError(kOtherTarget);
  }
  auto loaded = container.read(messageListProvider.future());
  (void)co_await std::move(loaded);
  if (!self) throw stateError(kUnmounted);
  // Checked again after the wait, during which the user may have opened another project or thread.
  // The loaded conversation must be the target one, not just the selected one.
  const auto snapshot = container.read(currentMessageSnapshotProvider);
  if (!snapshot || snapshot->projectId != command.target.projectId || snapshot->threadId != command.target.threadId) {
    throw stateError(kNotLoaded);
  }
  replaceWithSpeechTranscript(command.text);
  const RunInputBinding binding{.origin = RunInputOrigin::voice,
                                .mediaSessionId = command.runInput.mediaSessionId,
                                .mediaSessionGeneration = command.runInput.mediaSessionGeneration,
                                .inputTurnId = command.runInput.inputTurnId};
  // Passing true makes submitComposer throw where it would otherwise return quietly, so the voice
  // caller learns about a command that was not sent.
  co_await submitComposer(binding, true);
}

void ChatInputState::replaceWithSpeechTranscript(const QString& transcript) {
  replaceDraft(transcript);
  emit focusRequested();
}

// Turns the pending entries into attachments that can be sent, in the same order. It reports
// problems by throwing and shows nothing itself; sendMessage and sendGuidance turn the exception
// into a message.
QCoro::Task<QList<ChatAttachment>> ChatInputState::buildAttachments(QString projectId) {
  QList<ChatAttachment> out;
  // Leaves before the flag is set, so a message of text only never shows as uploading.
  if (pending_.isEmpty()) co_return out;
  QPointer<ChatInputState> self(this);
  preparingAttachments_ = true;
  emit changed();
  // Ended on every way out: an upload that fails or ends early leaves nothing "uploading".
  const auto prepared = qScopeGuard([self] {
    if (!self) return;
    self->preparingAttachments_ = false;
    emit self->changed();
  });
  const auto services = container_.read(composerServicesProvider);
  // Asked anew instead of trusting sameMachine_, which may not have been determined yet. The
  // answer decides between local references and uploads.
  const bool same = co_await services.isSameMachine();
  if (!self) throw stateError(kUnmounted);
  if (same != sameMachine_) {
    sameMachine_ = same;
    emit changed();
  }
  // The loops below work on a copy, because the user can change pending_ during the waits, which
  // would invalidate iterators into it.
  const QList<PendingChatAttachment> pending = pending_;
  // Refused before anything is uploaded.
  if (!same && std::any_of(pending.begin(), pending.end(), [](const auto& a) { return a.isDirectory && !a.isImage; })) {
    throw std::runtime_error("Remote folder attachments are not supported");
  }
  // A picture cut short is named before it is sent: the model would be shown what it holds.
  QStringList files;
  for (const PendingChatAttachment& attachment : pending) {
    // Folders are left out, as the picture check reads single files.
    if (!attachment.isDirectory) files.append(attachment.path);
  }
  // The check reads files, so it runs on a worker to keep the interface responsive. The paths are
  // captured by value, so the worker never touches the composer's own list. It stops at the first
  // damaged picture.
  auto cut = co_await core::async::runOnWorker([files]() -> std::optional<core::file::LocalFileError> {
    for (const QString& path : files) {
      if (auto found = core::file::cutPictureFile(path)) return found;
    }
    return std::nullopt;
  });
  if (!self) throw stateError(kUnmounted);
  if (cut) throw *std::move(cut);
  for (const PendingChatAttachment& attachment : pending) {
    const ComposerAttachmentKind kind = kindOf(attachment);
    if (same) {
      // On the same machine nothing is uploaded, and this branch does not wait, so the list cannot
      // change between entries.
      out.append(services.localAttachment(attachment, kind));
      continue;
    }
    if (kind == ComposerAttachmentKind::folder) throw std::runtime_error("Remote folder attachments are not supported");
    out.append(co_await services.upload(attachment, kind, projectId));
    if (!self) throw stateError(kUnmounted);
    // The user added or removed an attachment during the upload.
    if (pending_.size() != pending.size()) throw stateError(kAttachmentsChanged);
  }
  co_return out;
}

// Adds the clipboard's image to the pending attachments and opens the panel. A clipboard without
// one changes nothing, so an ordinary text paste passes through here without effect.
QCoro::Task<> ChatInputState::pasteClipboardImage() {
  // One paste at a time: a second Ctrl+V while the first is still reading would add the same image
  // twice.
  if (pastingImage_) co_return;
  QPointer<ChatInputState> self(this);
  pastingImage_ = true;
  std::optional<PendingChatAttachment> image;
  std::optional<core::file::LocalFileError> unwritten;
  try {
    // A local copy, so the reader outlives the wait even if the composer does not.
    const PlatformClipboardImageReader reader = clipboard_;
    image = co_await reader.readImage();
  } catch (const core::file::LocalFileError& e) {
    // Kept for later, since the composer must first be found alive and the paste flag reset before
    // the failure is shown.
    unwritten = e;
  } catch (...) {
    // The flag is reset before rethrowing, or no later paste would start. The exception then ends
    // as a warning in startDetached.
    if (self) pastingImage_ = false;
    throw;
  }
  if (!self) co_return;
  pastingImage_ = false;
  if (unwritten) {
    const auto table = container_.read(core::i18n::effectiveI18nProvider);
    // The copy the paste keeps lies in a folder of the program's own: a failure to write it is the
    // paste's, and a folder to choose is not what the paste offers.
    using Cause = core::file::LocalFailureCause;
    const Cause cause = unwritten->cause();
    const bool keeping = cause == Cause::folderNotWritable || cause == Cause::diskFull || cause == Cause::writeFailed ||
                         cause == Cause::nameTooLong;
    // A failure without a path is named by a general phrase for the clipboard's image, so the
    // message never has an empty name in it.
    const QString what = unwritten->path().isEmpty()
                             ? core::i18n::tr(table, QStringLiteral("chat.input.clipboard_image"), QStringLiteral("剪贴板中的图片"))
                             : unwritten->path();
    auto failure = core::feedback::localFailure(table, *unwritten).told(core::feedback::localFailureText(table, cause, what));
    // The text about a folder or file the user did not choose is replaced: a full disk gets its
    // own wording, the other three causes share one, and the next step offered is to paste again.
    // Other causes keep the general text.
    if (keeping) {
      failure.text = cause == Cause::diskFull
                         ? core::i18n::tr(table, QStringLiteral("chat.input.clipboard_image_disk_full"),
                                          QStringLiteral("磁盘空间已满，无法保存剪贴板中的图片"))
                         : core::i18n::tr(table, QStringLiteral("chat.input.clipboard_image_not_kept"),
                                          QStringLiteral("无法保存剪贴板中的图片：程序的临时文件夹无法写入"));
      failure.localNextStep = core::feedback::LocalNextStep::pasteAgain;
    }
    core::feedback::postFailure(container_.read(core::feedback::appFeedbackProvider.notifier()), failure);
    co_return;
  }
  if (!image) co_return;
  pending_.append(*image);
  showAttachments_ = true;
  emit changed();
}

}  // namespace features::agent
