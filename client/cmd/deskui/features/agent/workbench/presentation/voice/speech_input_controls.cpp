/*
 * Puts one microphone button in the chat input that starts and stops dictation on a shared speech
 * controller. The widget stays hidden until it is attached to a scope that yields that controller.
 * From then on a press toggles the controller, its change signal schedules a redraw, and
 * transcripts come back through a listener registered with it. The button's look is derived from
 * the controller's mode on each update, so the widget keeps no recording state of its own.
 */
#include "features/agent/workbench/presentation/voice/speech_input_controls.h"

#include "core/feedback/caught_failure.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/voice/domain/voice_assistant_activation.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

using core::theme::Insets;

namespace features::agent {

SpeechInputControls::SpeechInputControls(std::function<void(QString)> onTranscript, QWidget* parent)
    : ConsumerWidget(parent), onTranscript_(std::move(onTranscript)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("llm_speech_input_microphone"));
  button_->setCursor(Qt::PointingHandCursor);
  button_->setIconSize(QSize(20, 20));
  button_->setFixedSize(40, 40);
  core::theme::setVariant(button_, "variant", "icon");
  row->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] { (void)toggleMicrophone(); });
  hide();
}

SpeechInputControls::~SpeechInputControls() {
  // Forgotten only while it is still the attached one; a running dictation goes on.
  if (controller_ && listener_) controller_->detachTranscriptListener(listener_);
}

void SpeechInputControls::attachedToScope() {
  // A scope where the provider cannot be read counts as having no controller: the pointer is
  // cleared and the button stays hidden instead of the error leaving this method.
  try {
    controller_ = scope()->read(voice::speechInputControllerProvider);
  } catch (...) {
    controller_.reset();
  }
  if (!controller_) return;
  show();
  connect(controller_.get(), &voice::SpeechInputController::changed, this, [this] { scheduleUpdate(); });
  // The listener captures a copy of the callback rather than this, so calling it never touches the
  // widget.
  const auto forward = onTranscript_;
  listener_ = std::make_shared<const std::function<void(QString)>>([forward](QString text) {
    if (forward) forward(std::move(text));
  });
  controller_->attachTranscriptListener(listener_);
  // The controller is passed as a parameter, not captured: a coroutine keeps its parameters in its
  // own frame, while captures would die with the local lambda at the end of this method.
  const auto initialize = [](std::shared_ptr<voice::SpeechInputController> controller) -> QCoro::Task<> {
    try {
      co_await controller->initialize();
    } catch (...) {
      // Dictation reports its own failures when pressed.
    }
  };
  (void)initialize(controller_);
}

QCoro::Task<> SpeechInputControls::toggleMicrophone() {
  if (!controller_) co_return;
  // The widget may be destroyed during any co_await below. The controller is therefore held by its
  // own shared pointer, and the failure path checks self before it reports anything.
  QPointer<SpeechInputControls> self(this);
  const auto controller = controller_;
  auto* container = scope();
  try {
    if (controller->mode() == voice::SpeechInputMode::transcribing) {
      co_await controller->stop();
      co_return;
    }
    // Any mode other than transcribing is also stopped before a new transcription starts.
    co_await controller->stop();
    // Weak, so that a controller holding on to this callback does not keep itself alive.
    std::weak_ptr<voice::SpeechInputController> weak = controller;
    std::function<void(QString)> onFinal = [weak](QString text) {
      if (auto c = weak.lock()) c->deliverTranscript(text);
    };
    co_await controller->startTranscription(std::move(onFinal));
  } catch (...) {
    const auto error = std::current_exception();
    if (!self || !container) co_return;
    const QString reason = container->read(chatSessionGatewaysProvider).failures->publicMessage(error);
    core::feedback::postFailure(
        container->read(core::feedback::appFeedbackProvider.notifier()),
        core::feedback::publicFailureTold(error, core::i18n::tr(container, QStringLiteral("chat.input.speech.error_with_reason"),
                                                                QStringLiteral("语音输入暂不可用：{reason}"),
                                                                {{QStringLiteral("reason"), reason}})));
  }
}

void SpeechInputControls::updateView() {
  // Both watches come before the controller check, so every update reads them, even one that
  // returns early.
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const bool enabled = watch(voice::voiceAssistantActivationProvider).enabled;
  if (!controller_) return;
  const bool transcribing = controller_->mode() == voice::SpeechInputMode::transcribing;
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  button_->setIcon(core::theme::MaterialIcons::icon(transcribing ? QStringLiteral("stop") : QStringLiteral("mic_none"),
                                                    core::theme::toQColor(scheme.onSecondaryContainer), 20));
  button_->setToolTip(transcribing ? core::i18n::tr(table, QStringLiteral("chat.input.speech.stop"),
                                                    QStringLiteral("停止语音输入"))
                                   : core::i18n::tr(table, QStringLiteral("chat.input.speech.start"),
                                                    QStringLiteral("开始语音输入")));
  // Copies the tooltip just set, so it has to follow setToolTip to match the current mode.
  button_->setAccessibleName(button_->toolTip());
  button_->setEnabled(enabled);
  // The radius is half of the fixed 40 px size, which makes the background a circle.
  button_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:20px;}")
                             .arg(core::theme::cssColor(enabled ? scheme.secondaryContainer
                                                                : core::theme::withOpacity(scheme.secondaryContainer, 0.38))));
}

}  // namespace features::agent
