/*
 * Shows whether spoken answers can be played, as a row with an icon, a sentence and an optional
 * button. updateView() turns the watched speech value into a state name, a text and a button
 * label, and act() later reads that stored name to choose what a click does, so both must use the
 * same strings. Enabling goes through the provider's notifier, and a failure there is reported
 * through the app feedback, not in the row.
 */
#include "features/agent/workbench/presentation/voice/voice_assistant_tts_readiness.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/workbench/presentation/voice/system_tts_button.h"
#include "features/voice/domain/system_tts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

VoiceAssistantTtsReadiness::VoiceAssistantTtsReadiness(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("voice_assistant_tts_readiness"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  row->setSpacing(Spacing::md);
  icon_ = new QLabel(this);
  icon_->setFixedSize(20, 20);
  // The icon only decorates the sentence beside it, so it has no accessible name and lets mouse
  // events pass through.
  icon_->setAccessibleName(QString());
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  action_ = new QPushButton(this);
  action_->setObjectName(QStringLiteral("voice_assistant_tts_recovery"));
  action_->setProperty("variant", QStringLiteral("text"));
  // Hidden until updateView() has a label for it, so an empty button is not shown first.
  action_->hide();
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addWidget(text_, 1);
  row->addWidget(action_);
  connect(action_, &QPushButton::clicked, this, [this] { act(); });
}

void VoiceAssistantTtsReadiness::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto& value = watch(voice::systemTTSProvider);
  using Kind = core::state::AsyncValue<voice::SystemTTSState>::Kind;
  QString text;
  QString action;
  // Loading counts only while there is no value at all. A reload that still holds an earlier value
  // falls through to the last branch and keeps showing that value, whereas an error shows as
  // failed even if an older value remains.
  if (value.kind() == Kind::Loading && !value.hasValue()) {
    state_ = QStringLiteral("loading");
    text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_loading"), QStringLiteral("正在检查回答播报能力"));
  } else if (value.kind() == Kind::Error || !value.hasValue()) {
    state_ = QStringLiteral("failed");
    text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_unavailable"), QStringLiteral("暂时无法读取回答播报状态"));
    action = core::i18n::tr(table, QStringLiteral("common.retry"), QStringLiteral("重试"));
  } else {
    // The order of the cases matters: available with speech switched off reads as disabled even if
    // a model could be downloaded, since downloads are considered only when available is false.
    const auto& state = *value.valuePtr();
    if (state.available && state.configuration.enabled) {
      state_ = QStringLiteral("ready");
      text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_ready"), QStringLiteral("回答播报已就绪"));
    } else if (state.available) {
      state_ = QStringLiteral("disabled");
      text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_disabled"), QStringLiteral("回答播报尚未启用"));
      action = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_enable"), QStringLiteral("启用回答播报"));
    } else if (const auto model = downloadableSystemTTSModel(&state)) {
      state_ = QStringLiteral("modelRequired");
      text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_model_required"),
                            QStringLiteral("需要先安装本机文字转语音模型"));
      action = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_install"), QStringLiteral("安装播报模型"));
    } else {
      state_ = QStringLiteral("unavailable");
      text = core::i18n::tr(table, QStringLiteral("chat.input.speech.tts_unavailable"),
                            QStringLiteral("回答播报暂不可用，请检查 Node Agent"));
      action = core::i18n::tr(table, QStringLiteral("common.retry"), QStringLiteral("重试"));
    }
  }
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  core::theme::MaterialIcons::setOn(icon_, QStringLiteral("record_voice_over"), 20,
                                    core::theme::toQColor(scheme.onSurfaceVariant));
  text_->setText(text);
  action_->setText(action);
  action_->setAccessibleName(action);
  // Loading and ready leave the label empty, which removes the button.
  action_->setVisible(!action.isEmpty());
}

void VoiceAssistantTtsReadiness::act() {
  auto* container = scope();
  if (container == nullptr) return;
  // Both retry states discard the provider's current result so that it is read again.
  if (state_ == QStringLiteral("failed") || state_ == QStringLiteral("unavailable")) {
    container->invalidate(voice::systemTTSProvider);
  } else if (state_ == QStringLiteral("disabled")) {
    (void)enableTts();
  } else if (state_ == QStringLiteral("modelRequired")) {
    // The state is read afresh because it may have changed since the row was drawn. If no model is
    // left to download, the click does nothing.
    const auto value = container->read(voice::systemTTSProvider);
    if (const auto model = downloadableSystemTTSModel(value.valuePtr())) {
      (void)SystemTTSModelDownloadDialog::show(this, *model);
    }
  }
}

QCoro::Task<> VoiceAssistantTtsReadiness::enableTts() {
  auto* container = scope();
  // The row can be destroyed while the request is pending. Only the error path checks for that,
  // because nothing follows the await on success.
  QPointer<VoiceAssistantTtsReadiness> self(this);
  try {
    co_await container->read(voice::systemTTSProvider.notifier()).setEnabled(true);
  } catch (...) {
    const auto error = std::current_exception();
    if (!self) co_return;
    container->read(core::feedback::appFeedbackProvider.notifier())
        .error(core::feedback::AppFeedbackMessageForm::explainsItself,
               container->read(chatSessionGatewaysProvider).failures->publicMessage(error));
  }
}

}  // namespace features::agent
