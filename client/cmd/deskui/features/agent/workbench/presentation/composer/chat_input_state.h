#pragma once

// The state of the chat composer: the draft, the pending attachments and the one submit that
// turns them into a new turn, guidance for the running run, or nothing with a reason. It also
// stops the run, takes voice commands and transcripts, and pastes clipboard images. The widget
// owns it; its going away is the composer's unmounting.

#include "core/state/state.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/workbench/presentation/composer/chat_attachments.h"
#include "features/voice/domain/speech_workbench_command.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace features::voice {
class SpeechInputController;
}

namespace features::agent {

enum class ComposerKeyAction { none, pasteImage, submit };

// Only key-down counts; Shift+Enter and Enter during an IME composition stay with the field, as
// does the keypad's Enter. The paste answer still lets the field paste clipboard text.
[[nodiscard]] ComposerKeyAction composerKeyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                                  bool composing);

class ChatInputState final : public QObject {
  Q_OBJECT

 public:
  ChatInputState(core::state::ProviderContainer& container, QString initialText,
                 std::shared_ptr<voice::SpeechInputController> speech = nullptr, QObject* parent = nullptr);
  ~ChatInputState() override;

  [[nodiscard]] const QString& draft() const { return draft_; }
  // From the text field: no draftReplaced.
  void setDraft(const QString& text);
  void setComposing(bool composing) { composing_ = composing; }
  [[nodiscard]] bool isComposing() const { return composing_; }
  // A new initial text from the page: taken only while the draft is blank.
  void updateInitialText(const QString& text);

  [[nodiscard]] const QList<PendingChatAttachment>& pendingAttachments() const { return pending_; }
  [[nodiscard]] bool showAttachments() const { return showAttachments_; }
  [[nodiscard]] bool attachmentPanelVisible() const { return showAttachments_ || !pending_.isEmpty(); }
  [[nodiscard]] bool isSameMachine() const { return sameMachine_; }
  [[nodiscard]] bool isSendingGuidance() const { return sendingGuidance_; }
  // The attachments of a submit are being checked or uploaded; another submit waits for its end.
  [[nodiscard]] bool isPreparingAttachments() const { return preparingAttachments_; }
  [[nodiscard]] bool isPastingImage() const { return pastingImage_; }

  void appendAttachments(const QList<PendingChatAttachment>& attachments);
  void toggleAttachments();
  // The panel's close button: the panel closes and every pending attachment goes.
  void cancelAttachments();
  void removeAttachment(int index);

  void setSecretRequest(SecretRequest request) { secretRequest_ = std::move(request); }
  void setClipboardReader(PlatformClipboardImageReader reader) { clipboard_ = std::move(reader); }
  // The action of the "provider not ready" warning.
  void setOpenSettings(std::function<void()> open) { openSettings_ = std::move(open); }

  // The send button's rule, from the shared state read now.
  [[nodiscard]] bool canSubmit();

  // Answers whether the key was taken; starts a paste or a submit without waiting.
  bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);

  // With requireCompletion (voice commands) every reason for not starting a turn is raised.
  QCoro::Task<> submitComposer(RunInputBinding inputBinding = {}, bool requireCompletion = false);
  QCoro::Task<> stopGeneration();
  QCoro::Task<> handleSpeechCommand(voice::SpeechWorkbenchCommand command);
  void replaceWithSpeechTranscript(const QString& transcript);
  QCoro::Task<> pasteClipboardImage();
  QCoro::Task<> detectSameMachine();

 signals:
  void changed();
  // The field shows this text with the caret at its end.
  void draftReplaced(const QString& text);
  void focusRequested();

 private:
  QCoro::Task<> sendMessage(RunInputBinding inputBinding, bool requireCompletion);
  QCoro::Task<> sendGuidance();
  QCoro::Task<QList<ChatAttachment>> buildAttachments(QString projectId);
  QCoro::Task<bool> isCurrentProviderReady(QString providerId);
  void restoreComposer(const QString& text, const QList<PendingChatAttachment>& attachments);
  void clearComposer(bool keepAttachments);
  void replaceDraft(const QString& text);
  [[nodiscard]] QString text(const char* key, const char* fallback = nullptr) const;
  void startDetached(QCoro::Task<> task);

  core::state::ProviderContainer& container_;
  QString initialText_;
  QString draft_;
  bool composing_ = false;
  QList<PendingChatAttachment> pending_;
  QList<PendingChatAttachment> sentAsGuidance_;
  bool showAttachments_ = false;
  bool sameMachine_ = false;
  bool sendingGuidance_ = false;
  bool preparingAttachments_ = false;
  bool pastingImage_ = false;
  SecretRequest secretRequest_;
  std::function<void()> openSettings_;
  PlatformClipboardImageReader clipboard_;
  std::shared_ptr<voice::SpeechInputController> speech_;
  voice::SpeechWorkbenchCommandListener commandListener_;
};

}  // namespace features::agent
