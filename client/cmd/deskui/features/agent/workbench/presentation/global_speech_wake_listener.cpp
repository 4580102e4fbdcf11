/*
 * Wraps the app's content and floats a status card over it that shows what the voice machine is
 * doing. attachedToScope builds the machine once it gets a speech port; the machine's changed
 * signal schedules updateView, which turns phase and message into icon, text and buttons. The
 * buttons act on the machine, or go through runControl to the voice session when playback or a run
 * has to end. Until the machine exists the card stays hidden and setListening just stores its
 * flag.
 */
#include "features/agent/workbench/presentation/global_speech_wake_listener.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/workbench/presentation/voice/global_speech_wake_machine.h"
#include "features/voice/domain/voice_session_controller.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;
namespace {

QString phaseIcon(GlobalSpeechPhase phase) {
  switch (phase) {
    case GlobalSpeechPhase::listening: return QStringLiteral("hearing");
    case GlobalSpeechPhase::transcribing: return QStringLiteral("graphic_eq");
    case GlobalSpeechPhase::executing: return QStringLiteral("auto_awesome");
    case GlobalSpeechPhase::speaking: return QStringLiteral("volume_up");
    case GlobalSpeechPhase::restoring: return QStringLiteral("sync");
    case GlobalSpeechPhase::stopped: return QStringLiteral("mic_off");
    case GlobalSpeechPhase::error: return QStringLiteral("error_outline");
    case GlobalSpeechPhase::hidden: break;
  }
  // Reached for the hidden phase, for which updateView hides the card before it asks for an icon.
  return QStringLiteral("mic_none");
}

}  // namespace

GlobalSpeechWakeListener::GlobalSpeechWakeListener(bool enabled, core::router::Router* router, QWidget* child,
                                                   SpeechWakeTimeouts timeouts, QWidget* parent)
    : ConsumerWidget(parent), listening_(enabled), router_(router), child_(child), timeouts_(timeouts) {
  setObjectName(QString::fromLatin1(kGlobalSpeechWakeListenerKey));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  if (child != nullptr) {
    layout->addWidget(child);
  }
  // The card is a child of the listener but not part of its layout, so it can lie over the
  // content; placeCard sets its geometry by hand.
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("global_voice_status"));
  core::theme::setVariant(card_, "surface", "card");
  card_->setMaximumWidth(360);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
  column->setSpacing(Spacing::xs);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  icon_ = parts::iconLabel(card_, QStringLiteral("hearing"), 18, parts::IconTone::primary);
  row->addWidget(icon_, 0, Qt::AlignTop);
  message_ = parts::textLabel(card_, core::theme::TextRole::bodyMedium);
  message_->setObjectName(QStringLiteral("global_voice_message"));
  row->addWidget(message_, 1);
  column->addLayout(row);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(Spacing::xs);
  actions->addStretch(1);
  secondary_ = parts::button(card_, "text");
  secondary_->setObjectName(QStringLiteral("global_voice_secondary_action"));
  action_ = parts::button(card_, "text");
  action_->setObjectName(QStringLiteral("global_voice_action"));
  actions->addWidget(secondary_);
  actions->addWidget(action_);
  column->addLayout(actions);
  card_->hide();
}

GlobalSpeechWakeListener::~GlobalSpeechWakeListener() = default;

// The router is held as a guarded QObject pointer, so a null or already destroyed router comes
// back as null.
core::router::Router* GlobalSpeechWakeListener::router() const {
  return qobject_cast<core::router::Router*>(router_.data());
}

void GlobalSpeechWakeListener::setListening(bool enabled) {
  // Stored even without a machine: attachedToScope hands the flag on when it builds one.
  listening_ = enabled;
  if (machine_) machine_->setEnabled(enabled);
}

void GlobalSpeechWakeListener::attachedToScope() {
  auto* container = scope();
  std::shared_ptr<WakeSpeechPort> port;
  // A factory that throws or gives no port leaves machine_ null. The rest of the app goes on, and
  // updateView keeps the card hidden.
  try {
    port = container->read(wakeSpeechPortFactoryProvider)(*container);
  } catch (const std::exception& e) {
    core::log::TaggedLogger(QStringLiteral("LLM-Voice")).w(QStringLiteral("语音助手不可用: ") + QString::fromUtf8(e.what()));
    return;
  }
  if (!port) return;
  // The callback gets its own guarded copy, so a navigation asked for after the router is gone
  // does nothing.
  QPointer<QObject> router = router_;
  machine_ = std::make_unique<GlobalSpeechWakeMachine>(
      *container, std::move(port),
      [router](const QString& location) {
        if (auto* r = qobject_cast<core::router::Router*>(router.data())) r->go(location);
      },
      GlobalSpeechWakeMachine::Timeouts{.recognitionWindow = timeouts_.commandTimeout});
  connect(machine_.get(), &GlobalSpeechWakeMachine::changed, this, [this] {
    // Remembers the focused widget at the first change seen in the transcribing phase. Later
    // changes of the same phase find it set and keep it, so focus that has moved on in the
    // meantime does not replace it.
    if (machine_ && machine_->phase() == GlobalSpeechPhase::transcribing && !focusBeforeWake_) {
      focusBeforeWake_ = QApplication::focusWidget();
    }
    scheduleUpdate();
  });
  connect(machine_.get(), &GlobalSpeechWakeMachine::focusActionRequested, this, [this] {
    if (action_->isVisible()) action_->setFocus(Qt::OtherFocusReason);
  });
  connect(action_, &QPushButton::clicked, this, [this] {
    if (!machine_) return;
    // Speaking and executing return early because their control runs asynchronously. The phases
    // that break out act at once and then give the focus back.
    switch (machine_->phase()) {
      case GlobalSpeechPhase::speaking: runControl(true); return;
      case GlobalSpeechPhase::executing: runControl(false); return;
      case GlobalSpeechPhase::listening:
      case GlobalSpeechPhase::transcribing: machine_->stopByUser(); break;
      case GlobalSpeechPhase::error:
        if (machine_->configurationRequired()) {
          machine_->openConfiguration();
          if (auto* r = this->router()) r->go(QStringLiteral("/settings"));
          break;
        }
        machine_->resumeByUser();
        break;
      case GlobalSpeechPhase::stopped: machine_->resumeByUser(); break;
      default: return;
    }
    // A widget that was destroyed, disabled or hidden since the wake gets no focus. The pointer is
    // cleared in either case, so the next command can record a new one.
    if (focusBeforeWake_ && focusBeforeWake_->isEnabled() && focusBeforeWake_->isVisible()) {
      focusBeforeWake_->setFocus(Qt::OtherFocusReason);
    }
    focusBeforeWake_.clear();
  });
  connect(secondary_, &QPushButton::clicked, this, [this] {
    if (machine_) machine_->stopByUser();
  });
  // Both calls come after the connections, so a change they signal reaches the card.
  machine_->setEnabled(listening_);
  machine_->start();
}

// Ends the playback (true) or the current run (false) through the voice session. controlPending_
// ignores further clicks and hides both buttons until the task is done.
void GlobalSpeechWakeListener::runControl(bool stopPlayback) {
  if (controlPending_ || !scope()) return;
  controlPending_ = true;
  scheduleUpdate();
  QPointer<GlobalSpeechWakeListener> self(this);
  auto* container = scope();
  // The coroutine takes its values as parameters, which live in its frame. Captures would belong
  // to the lambda object, which is gone when runControl returns while the task still waits.
  const auto run = [](QPointer<GlobalSpeechWakeListener> listener, core::state::ProviderContainer* c,
                      bool playback) -> QCoro::Task<> {
    auto& session = c->read(voice::voiceSessionProvider.notifier());
    try {
      if (playback) {
        co_await session.stopPlayback();
      } else {
        co_await session.cancelRun();
      }
    } catch (...) {
      // The listener may be destroyed during the wait, so the guarded pointer is tested before the
      // failure is reported and again before the flag is reset.
      if (listener && listener->machine_) listener->machine_->reportControlFailure(std::current_exception(), playback);
    }
    if (!listener) co_return;
    listener->controlPending_ = false;
    listener->scheduleUpdate();
  };
  (void)run(self, container, stopPlayback);
}

void GlobalSpeechWakeListener::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  if (!machine_ || machine_->phase() == GlobalSpeechPhase::hidden) {
    card_->hide();
    return;
  }
  const auto text = [&table](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  const GlobalSpeechPhase phase = machine_->phase();
  parts::setIcon(icon_, phaseIcon(phase), 18,
                 phase == GlobalSpeechPhase::error ? parts::IconTone::error : parts::IconTone::primary);
  // The message is already the card's accessible name; the icon adds none of its own.
  icon_->setAccessibleName(QString());
  message_->setText(machine_->message());
  card_->setAccessibleName(machine_->message());
  QString main;
  switch (phase) {
    case GlobalSpeechPhase::speaking: main = text("llm.voice.action.stop_playback", "停止播报"); break;
    case GlobalSpeechPhase::executing: main = text("llm.voice.action.cancel_run", "取消本轮"); break;
    case GlobalSpeechPhase::listening:
    case GlobalSpeechPhase::transcribing: main = text("llm.voice.action.stop", "停止语音助手"); break;
    case GlobalSpeechPhase::error:
      main = machine_->configurationRequired() ? text("llm.voice.action.open_settings", "打开设置")
                                               : text("llm.voice.action.resume", "恢复唤醒");
      break;
    case GlobalSpeechPhase::stopped: main = text("llm.voice.action.resume", "恢复唤醒"); break;
    default: break;
  }
  // In these two phases the main button ends just the run or the playback, so a second one offers
  // to stop the assistant itself.
  const bool secondary =
      !controlPending_ && (phase == GlobalSpeechPhase::executing || phase == GlobalSpeechPhase::speaking);
  // A phase without a label leaves main empty, which hides the button.
  action_->setVisible(!controlPending_ && !main.isEmpty());
  action_->setText(main);
  action_->setAccessibleName(main);
  secondary_->setVisible(secondary);
  secondary_->setText(text("llm.voice.action.stop_session", "关闭语音会话"));
  secondary_->setAccessibleName(secondary_->text());
  // Shown before it is placed, since placeCard skips a card that is not visible.
  card_->show();
  card_->raise();
  placeCard();
}

void GlobalSpeechWakeListener::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeCard();
}

void GlobalSpeechWakeListener::placeCard() {
  if (!card_->isVisible()) return;
  card_->adjustSize();
  // At most 360 wide and no higher than the listener. In a 1000 wide window a 360 wide card starts
  // at x = 1000 - 360 - 12 = 628; right to left it starts at 12.
  const QSize size = card_->sizeHint().boundedTo(QSize(360, height()));
  const int x = layoutDirection() == Qt::RightToLeft ? 12 : width() - size.width() - 12;
  card_->setGeometry(x, 12, size.width(), size.height());
}

}  // namespace features::agent
