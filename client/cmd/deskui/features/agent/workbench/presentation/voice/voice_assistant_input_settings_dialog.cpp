/*
 * Builds the voice assistant's settings form and the dialog around it. The body draws from three
 * sources: the activation store for the master switch, the speech input controller for models,
 * downloads and tests, and its own unsaved fields for model, phrase and wake switch. Changes in
 * the first two schedule a rebuild, and updateView then sets every label, visibility and enabled
 * state again. The master switch and the downloads act at once, while the form's own fields are
 * written by validateAndSave, which both the save button and the wake-word test run. When the
 * dialog finishes, the body detaches from the controller and stops it.
 */
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/store_bound_switch.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_tts_readiness.h"
#include "features/voice/domain/system_tts.h"
#include "features/voice/domain/voice_assistant_activation.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using voice::KWSModelDownloadStage;
using voice::SpeechInputMode;
using voice::SpeechModelDownloadSource;
using voice::SpeechModelDownloadStage;

namespace {

// These names are put into the translated progress texts as {source}. An unspecified source leaves
// that place empty.
QString sourceName(SpeechModelDownloadSource source) {
  switch (source) {
    case SpeechModelDownloadSource::modelScope:
      return QStringLiteral("ModelScope");
    case SpeechModelDownloadSource::huggingFace:
      return QStringLiteral("Hugging Face");
    case SpeechModelDownloadSource::unspecified:
      break;
  }
  return QString();
}

// Downloading and unspecified stages both end at the general "downloading" key.
QString kwsStageKey(KWSModelDownloadStage stage) {
  switch (stage) {
    case KWSModelDownloadStage::verifying:
      return QStringLiteral("chat.input.speech.kws_download_verifying");
    case KWSModelDownloadStage::installing:
      return QStringLiteral("chat.input.speech.kws_download_installing");
    case KWSModelDownloadStage::completed:
      return QStringLiteral("chat.input.speech.kws_download_complete");
    case KWSModelDownloadStage::cancelled:
      return QStringLiteral("chat.input.speech.kws_download_cancelled");
    case KWSModelDownloadStage::failed:
      return QStringLiteral("chat.input.speech.kws_download_failed");
    default:
      break;
  }
  return QStringLiteral("chat.input.speech.kws_downloading");
}

// Decides what the wake-word button does: during these three stages it cancels, while after
// completed, cancelled or failed a press starts an installation.
bool kwsStageRunning(KWSModelDownloadStage stage) {
  return stage == KWSModelDownloadStage::downloading || stage == KWSModelDownloadStage::verifying ||
         stage == KWSModelDownloadStage::installing;
}

// With a known total the bar counts in thousandths: 50 of 200 gives 0.25 and a value of 250.
// Clamping keeps a count above the total at 1000. A total of zero or less switches the bar to its
// busy animation.
void setBar(QProgressBar* bar, qint64 done, qint64 total) {
  if (total > 0) {
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) * 1000));
  } else {
    bar->setRange(0, 0);  // indeterminate
  }
}

QLabel* smallLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
  return label;
}

// A spacer that is a widget can be hidden together with the part it precedes, which plain layout
// spacing cannot.
QWidget* gap(QWidget* parent, int height) {
  auto* space = new QWidget(parent);
  space->setFixedHeight(height);
  return space;
}

// A model's download button, then its bar and progress line; each part stands behind a gap
// that shows and hides with it.
struct DownloadBlock {
  QWidget* buttonGap = nullptr;
  QPushButton* button = nullptr;
  QWidget* progressGap = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* progress = nullptr;

  // Appends the parts to the column in display order and returns pointers to them. The widgets
  // belong to parent, so the block can be copied freely.
  static DownloadBlock add(QWidget* parent, QVBoxLayout* column, const char* buttonName, const char* barName,
                           const char* progressName) {
    DownloadBlock block;
    block.buttonGap = gap(parent, 8);
    block.button = new QPushButton(parent);
    block.button->setObjectName(QString::fromLatin1(buttonName));
    core::widgets::setDialogActionRole(block.button, core::widgets::DialogActionRole::approve);  // starts a model download
    column->addWidget(block.buttonGap);
    column->addWidget(block.button, 0, Qt::AlignLeft);
    block.progressGap = gap(parent, 8);
    block.bar = new QProgressBar(parent);
    block.bar->setObjectName(QString::fromLatin1(barName));
    block.bar->setTextVisible(false);
    block.bar->setFixedHeight(6);
    block.progress = smallLabel(parent, progressName);
    column->addWidget(block.progressGap);
    column->addWidget(block.bar);
    column->addSpacing(4);
    column->addWidget(block.progress);
    return block;
  }
  void showButton(bool shown) const {
    buttonGap->setVisible(shown);
    button->setVisible(shown);
  }
  void showProgress(bool shown) const {
    progressGap->setVisible(shown);
    bar->setVisible(shown);
    progress->setVisible(shown);
  }
};

}  // namespace

// The form itself. Widgets are created once in the constructor and filled in updateView, which can
// run many times and so must not overwrite unsaved input. The three buttons come from the dialog's
// action row: the body sets their enabled state and handles the test button, while the dialog
// handles cancel and save.
class VoiceAssistantInputSettingsBody final : public core::state::ConsumerWidget {
 public:
  VoiceAssistantInputSettingsBody(std::shared_ptr<voice::SpeechInputController> controller, QPushButton* test,
                                  QPushButton* cancel, QPushButton* save, QWidget* parent)
      : ConsumerWidget(parent), controller_(std::move(controller)), test_(test), cancel_(cancel), save_(save) {
    setObjectName(QStringLiteral("voice_assistant_input_settings"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);

    master_ = new QCheckBox(this);
    master_->setObjectName(QStringLiteral("voice_assistant_master_switch"));
    masterDescription_ = smallLabel(this, "voice_assistant_master_description");
    masterStatus_ = smallLabel(this, "voice_assistant_master_status");
    masterStatusGap_ = gap(this, 4);
    column->addWidget(master_);
    column->addWidget(masterDescription_);
    column->addWidget(masterStatusGap_);
    column->addWidget(masterStatus_);
    column->addWidget(new VoiceAssistantTtsReadiness(this));
    auto* divider = new QFrame(this);
    divider->setProperty("surface", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(8);
    description_ = smallLabel(this, "voice_assistant_description");
    column->addWidget(description_);
    column->addSpacing(12);
    asrLabel_ = new QLabel(this);
    asr_ = new QComboBox(this);
    asr_->setObjectName(QStringLiteral("llm_speech_asr_model"));
    asrLabel_->setBuddy(asr_);
    column->addWidget(asrLabel_);
    column->addWidget(asr_);
    statusGap_ = gap(this, 8);
    statusError_ = smallLabel(this, "voice_assistant_status_error");
    column->addWidget(statusGap_);
    column->addWidget(statusError_);
    asrBlock_ = DownloadBlock::add(this, column, "llm_speech_asr_model_download", "llm_speech_asr_download_bar",
                                   "llm_speech_asr_download_label");
    kwsBlock_ = DownloadBlock::add(this, column, "voice_assistant_kws_download", "voice_assistant_kws_download_bar",
                                   "voice_assistant_kws_download_label");
    column->addSpacing(12);
    phraseLabel_ = new QLabel(this);
    phrase_ = new QLineEdit(this);
    phrase_->setObjectName(QStringLiteral("llm_speech_wake_word_field"));
    phrase_->setMaxLength(32);
    // The phrase is loaded here and not in updateView, so a rebuild leaves the user's typing
    // alone. An accepted save later replaces it with the normalized form.
    phrase_->setText(controller_->settings().wakePhrase);
    phraseLabel_->setBuddy(phrase_);
    column->addWidget(phraseLabel_);
    column->addWidget(phrase_);
    column->addSpacing(8);
    wake_ = new QCheckBox(this);
    wake_->setObjectName(QStringLiteral("llm_speech_wake_enabled"));
    column->addWidget(wake_);
    validation_ = smallLabel(this, "voice_assistant_validation_message");
    detected_ = smallLabel(this, "voice_assistant_wake_detected");
    column->addWidget(validation_);
    column->addWidget(detected_);
    column->addStretch(1);

    // The saved model if it is still reported, else the first one that streams.
    const auto models = controller_->asrModels();
    // The saved id is taken over only if the controller still lists it. If no saved or streaming
    // model is found, asrModelId_ stays empty and the combo box shows no selection.
    for (const auto& model : models) {
      if (model.modelId == controller_->settings().asrModelId) asrModelId_ = model.modelId;
    }
    if (asrModelId_.isEmpty()) {
      for (const auto& model : models) {
        if (model.supportsStreaming) {
          asrModelId_ = model.modelId;
          break;
        }
      }
    }

    // Model lists, download progress, errors and the test mode are read directly from the
    // controller, so its change signal is what brings them to the screen.
    connect(controller_.get(), &voice::SpeechInputController::changed, this, [this] { scheduleUpdate(); });
    // On or off as the store shows it: the user's value while it is written, the stored one after.
    masterBound_ = new core::widgets::StoreBoundSwitch(master_, [this](bool on) {
      (void)setMasterEnabled(on);
      // setMasterEnabled has by now run up to its first suspension. Showing the store's value puts
      // the box back if the store has not taken the new one, for example while the models are
      // still being checked.
      if (auto* container = scope()) masterBound_->show(container->read(voice::voiceAssistantActivationProvider).shownEnabled);
    });
    // activated is emitted for a choice by the user and not when updateView refills the list, so a
    // rebuild cannot change the selection.
    connect(asr_, &QComboBox::activated, this, [this](int index) {
      asrModelId_ = asr_->itemData(index).toString();
      scheduleUpdate();
    });
    // The wake switch is the form's until 保存: it holds what the user set.
    wakeBound_ = new core::widgets::StoreBoundSwitch(wake_, [this](bool on) {
      enabled_ = on;
      wakeBound_->show(enabled_);
      scheduleUpdate();
    });
    connect(asrBlock_.button, &QPushButton::clicked, this, [this] { (void)downloadSelectedModel(); });
    // One button both starts and cancels. The stage is read at the moment of the press, so the
    // label of an earlier rebuild does not decide.
    connect(kwsBlock_.button, &QPushButton::clicked, this, [this] {
      const auto progress = controller_->kwsDownloadProgress();
      if (progress && kwsStageRunning(progress->stage)) {
        (void)cancelKWSDownload();
      } else {
        (void)downloadKWSModel();
      }
    });
    connect(test_, &QPushButton::clicked, this, [this] { (void)toggleTest(); });
  }

  // Selects the recognition model, has the phrase validated and saved, and on acceptance writes
  // the wake switch. True means all three steps went through. A refused phrase and an exception
  // both return false and leave a message under the form. The model choice is made first and
  // remains in place when the phrase is refused.
  QCoro::Task<bool> validateAndSave() {
    QPointer<VoiceAssistantInputSettingsBody> self(this);
    auto* container = scope();
    // The local shared pointer keeps the controller alive across the awaits even if the body, and
    // its member with it, is destroyed.
    const auto controller = controller_;
    // Blocks the master switch, test, cancel and save while the coroutine runs, and keeps
    // updateView from replacing the user's wake switch.
    saving_ = true;
    validationMessage_.reset();
    scheduleUpdate();
    bool accepted = false;
    try {
      co_await controller->selectASRModel(asrModelId_);
      // After each await the body may be gone, and the next lines use its widgets and members, so
      // the check is repeated.
      if (!self) co_return false;
      const auto response = co_await controller->saveWakeWord(phrase_->text());
      if (!self) co_return false;
      accepted = response.status == voice::WakeWordValidationStatus::supported;
      validationMessage_ = accepted ? text("chat.input.speech.wake_valid", "唤醒词可用")
                                    : text("chat.input.speech.wake_invalid", "该唤醒词暂不可用");
      if (accepted) {
        // Shows the phrase in the form in which it was accepted, which may differ from what was
        // typed.
        phrase_->setText(response.normalizedPhrase);
        // The wake switch is written last, so a phrase that was not accepted never turns it on.
        co_await container->read(voice::voiceAssistantActivationProvider.notifier()).setWakeEnabled(enabled_);
      }
    } catch (...) {
      const auto error = std::current_exception();
      if (!self) co_return false;
      validationMessage_ = publicMessage(error);
      accepted = false;
    }
    if (!self) co_return false;
    // Reached after success, refusal and exceptions alike. The earlier returns happen when the
    // body no longer exists, so the form cannot stay locked.
    saving_ = false;
    scheduleUpdate();
    co_return accepted;
  }

  // Called when the dialog finishes, while the body still exists.
  void closing() {
    // Disconnect first: the controller is shared and may report changes while it stops, and this
    // form no longer needs a rebuild for them.
    disconnect(controller_.get(), nullptr, this, nullptr);
    // Ends a running test; the app-wide wake listener resumes by itself.
    (void)controller_->stop();
  }

  // True while validateAndSave runs.
  bool saving_ = false;

 protected:
  // Redraws the whole form from the store, the controller and the unsaved fields. It may run at
  // any time, also in the middle of typing or saving, so it writes to the unsaved wake switch
  // under the revision rule below and leaves the phrase and the chosen model alone.
  void updateView() override {
    const auto& table = watch(core::i18n::effectiveI18nProvider);
    const auto& activation = watch(voice::voiceAssistantActivationProvider);
    // The node's switches are the truth: the unsaved wake switch follows each new revision.
    if (!saving_ && (!lastRevision_ || *lastRevision_ != activation.revision)) {
      enabled_ = activation.wakeEnabled;
    }
    // Updated during a save too, although enabled_ is then left alone. If a save moves the
    // revision from 4 to 5, the 5 is noted here, and the rebuild after the save does not take it
    // for a new one. On the first run there is no revision yet, so the stored switch is taken
    // over.
    lastRevision_ = activation.revision;
    const bool testing = controller_->mode() == SpeechInputMode::testingWakeWord;
    const bool master = activation.enabled;
    const bool ready = activation.phase == voice::VoiceAssistantActivationPhase::ready;
    // A running test locks the inputs, so model and phrase cannot change under it.
    const bool editable = master && !testing;
    const auto asrModels = controller_->asrModels();
    const auto kwsModels = controller_->kwsModels();
    std::optional<voice::ASRModelInfo> selected;
    for (const auto& model : asrModels) {
      // The second condition keeps an empty selection from matching a model that reports an empty
      // id.
      if (model.modelId == asrModelId_ && !asrModelId_.isEmpty()) selected = model;
    }
    bool kwsInstalled = false;
    for (const auto& model : kwsModels) kwsInstalled = kwsInstalled || model.installed;
    // The recognition model only has to be listed, whereas a wake-word model must be installed.
    // Testing and saving both depend on this.
    const bool capabilitiesReady = selected.has_value() && kwsInstalled;
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const auto iconColor = core::theme::toQColor(scheme.onSurfaceVariant);

    master_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.master_enabled"), QStringLiteral("启用语音助手")));
    masterBound_->show(activation.shownEnabled);
    // A press while the switch is written is the wanted value: it goes next.
    master_->setEnabled((ready || activation.phase == voice::VoiceAssistantActivationPhase::saving) && !saving_);
    masterDescription_->setText(
        master ? core::i18n::tr(table, QStringLiteral("chat.input.speech.master_enabled_description"),
                                QStringLiteral("语音助手可以使用麦克风、唤醒词、识别和播报。"))
               : core::i18n::tr(table, QStringLiteral("chat.input.speech.master_disabled_description"),
                                QStringLiteral("关闭时不占用麦克风，唤醒词和语音输入均不可用。")));
    masterStatusGap_->setVisible(!ready);
    masterStatus_->setVisible(!ready);
    // An error from the store takes the place of the loading text. Both appear in the same line,
    // which is hidden once the store is ready.
    const QString status = activation.error ? *activation.error
                                            : core::i18n::tr(table, QStringLiteral("chat.input.speech.master_loading"),
                                                             QStringLiteral("正在读取当前账户的语音助手设置…"));
    // Rebuilds are frequent, so the text is compared first. Screen readers then hear about a real
    // change and not about every redraw.
    if (!ready && masterStatus_->text() != status) {
      core::widgets::setPlainText(masterStatus_, status);
      QAccessibleEvent changed(masterStatus_, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&changed);
    }
    masterStatus_->setAccessibleName(masterStatus_->text());

    description_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_description"),
                                         QStringLiteral("唤醒词和麦克风音频只在本机处理。保存前会使用当前模型验证。")));
    asrLabel_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.asr_model"), QStringLiteral("实时识别模型")));
    core::widgets::setComboBoxTitle(asr_, asrLabel_->text());
    // Clearing and refilling move the current index. Blocking the signals keeps these steps from
    // looking like a change to listeners.
    asr_->blockSignals(true);
    asr_->clear();
    for (const auto& model : asrModels) {
      // Dictation needs live results, so models without streaming are not offered.
      if (!model.supportsStreaming) continue;
      const QString name = model.installed
                               ? model.displayName
                               : core::i18n::tr(table, QStringLiteral("chat.input.speech.model_not_downloaded"),
                                                QStringLiteral("{name}（未下载）"), {{QStringLiteral("name"), model.displayName}});
      // The id travels as item data, because the visible name is translated and may carry a "not
      // downloaded" suffix.
      asr_->addItem(name, model.modelId);
    }
    // findData returns -1 for an id that is not in the list, which leaves the box without a
    // selection.
    asr_->setCurrentIndex(asrModelId_.isEmpty() ? -1 : asr_->findData(asrModelId_));
    asr_->blockSignals(false);
    asr_->setEnabled(editable);

    const auto& error = controller_->error();
    statusGap_->setVisible(error.has_value());
    statusError_->setVisible(error.has_value());
    core::widgets::setPlainText(statusError_, error.value_or(QString()));
    statusError_->setStyleSheet(QStringLiteral("color: %1;").arg(core::theme::cssColor(scheme.error)));

    // Offered for the model chosen in the form, even before that choice is saved.
    const bool showDownload = selected && !selected->installed;
    asrBlock_.showButton(showDownload);
    asrBlock_.button->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.download_model"), QStringLiteral("下载识别模型")));
    asrBlock_.button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("download"), iconColor, 18));
    asrBlock_.button->setEnabled(editable && !controller_->modelDownloading());

    const auto& asrProgress = controller_->asrDownloadProgress();
    asrBlock_.showProgress(asrProgress.has_value());
    if (asrProgress) {
      setBar(asrBlock_.bar, static_cast<qint64>(asrProgress->downloadedBytes), static_cast<qint64>(asrProgress->totalBytes));
      const core::i18n::I18nArgs source{{QStringLiteral("source"), sourceName(asrProgress->source)}};
      // Completion is tested before the fallback flag, so a download that finished from the second
      // source reads as complete and not as still switching.
      core::widgets::setPlainText(asrBlock_.progress, 
          asrProgress->stage == SpeechModelDownloadStage::completed
              ? core::i18n::tr(table, QStringLiteral("chat.input.speech.model_download_complete"), QStringLiteral("模型下载并校验完成"))
          : asrProgress->fallback
              ? core::i18n::tr(table, QStringLiteral("chat.input.speech.model_download_fallback"),
                               QStringLiteral("ModelScope 不可用，正在从 {source} 下载"), source)
              : core::i18n::tr(table, QStringLiteral("chat.input.speech.model_downloading"), QStringLiteral("正在从 {source} 下载"),
                               source));
    }

    // The first model that is not installed, picked in the same order as in downloadKWSModel, so
    // the button stands for the model a press will install.
    std::optional<voice::KWSModelInfo> downloadableKws;
    for (const auto& model : kwsModels) {
      if (!model.installed) {
        downloadableKws = model;
        break;
      }
    }
    const auto& kwsProgress = controller_->kwsDownloadProgress();
    const bool kwsRunning = kwsProgress && kwsStageRunning(kwsProgress->stage);
    // One installed wake-word model is enough. With one of two installed, the button is hidden
    // although another could still be downloaded.
    const bool showKws = !kwsInstalled && downloadableKws.has_value();
    kwsBlock_.showButton(showKws);
    // Unlike the recognition model's button, this one stays enabled during a download, because it
    // is then the cancel button.
    kwsBlock_.button->setEnabled(editable);
    kwsBlock_.button->setText(kwsRunning ? core::i18n::tr(table, QStringLiteral("chat.input.speech.kws_download_cancel"),
                                                      QStringLiteral("取消唤醒词模型下载"))
                                     : core::i18n::tr(table, QStringLiteral("chat.input.speech.kws_download"),
                                                      QStringLiteral("安装唤醒词模型")));
    kwsBlock_.button->setIcon(core::theme::MaterialIcons::icon(kwsRunning ? QStringLiteral("stop") : QStringLiteral("download"),
                                                           iconColor, 18));
    kwsBlock_.showProgress(kwsProgress.has_value());
    if (kwsProgress) {
      setBar(kwsBlock_.bar, kwsProgress->downloadedBytes, kwsProgress->totalBytes);
      // Every stage's key shares this one fallback.
      kwsBlock_.progress->setText(core::i18n::tr(table, kwsStageKey(kwsProgress->stage),
                                           QStringLiteral("正在安装唤醒词模型")));  // visible-text-ok: fallback of the keys above
    }

    phraseLabel_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_phrase"), QStringLiteral("唤醒词")));
    phrase_->setAccessibleName(phraseLabel_->text());
    phrase_->setEnabled(editable);
    wake_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_enabled"), QStringLiteral("在应用全局监听唤醒词")));
    // Shows the unsaved value, in contrast to the master switch, which shows the store's.
    wakeBound_->show(enabled_);
    wake_->setEnabled(editable);
    validation_->setVisible(validationMessage_.has_value());
    core::widgets::setPlainText(validation_, validationMessage_.value_or(QString()));
    // Stays visible after a detection until the next test starts.
    detected_->setVisible(wakeDetected_);
    detected_->setText(core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_detected"), QStringLiteral("已检测到唤醒词")));
    detected_->setStyleSheet(QStringLiteral("color: %1;").arg(core::theme::cssColor(scheme.primary)));

    test_->setText(testing ? core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_test_stop"), QStringLiteral("停止测试"))
                           : core::i18n::tr(table, QStringLiteral("chat.input.speech.wake_test_start"), QStringLiteral("测试唤醒词")));
    test_->setIcon(core::theme::MaterialIcons::icon(testing ? QStringLiteral("stop") : QStringLiteral("graphic_eq"), iconColor, 18));
    // A test needs the wake switch on in the form. Saving does not, so that listening can also be
    // saved as off.
    test_->setEnabled(!saving_ && master && enabled_ && capabilitiesReady);
    cancel_->setEnabled(!saving_);
    save_->setEnabled(!saving_ && master && capabilitiesReady);
  }

 private:
  // The fallbacks are written in Chinese and must be decoded as UTF-8, whereas the keys are plain
  // ASCII.
  QString text(const char* key, const char* fallback) {
    return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback));
  }
  // Turns an exception into text fit for the user. It needs a scope, so callers check that the
  // body still exists before they use it.
  QString publicMessage(const std::exception_ptr& error) {
    return scope()->read(chatSessionGatewaysProvider).failures->publicMessage(error);
  }

  // Switching on checks the models first and writes the store only if nothing is missing.
  // Switching off ends playback and speech input first and then writes the store. Refusals and
  // exceptions end up in the message line under the form, and the store keeps its value if an
  // earlier step stops the change.
  QCoro::Task<> setMasterEnabled(bool on) {
    QPointer<VoiceAssistantInputSettingsBody> self(this);
    auto* container = scope();
    const auto controller = controller_;
    validationMessage_.reset();
    scheduleUpdate();
    try {
      if (on) {
        // Refreshes what the controller knows before the checks, so that a model installed or
        // removed in the meantime counts.
        co_await controller->refreshCapabilities();
        if (!self) co_return;
        std::optional<QString> refusal;
        // The checks stop at the first gap. With both the recognition and the wake-word model
        // missing, the user is asked for the recognition model first.
        if (!controller->streamingASRReady()) {
          refusal = text("chat.input.speech.asr_required", "请先安装可用的实时识别模型");
        } else if (!controller->kwsReady()) {
          refusal = text("chat.input.speech.kws_required", "请先安装可用的唤醒词模型");
        } else {
          // Waits for the speech state to load, because a state that is still loading says nothing
          // about whether a voice exists.
          const auto tts = co_await container->read(voice::systemTTSProvider.future());
          if (!self) co_return;
          if (!tts.available) refusal = text("chat.input.speech.tts_model_required", "请先安装本机文字转语音模型");
        }
        if (refusal) {
          validationMessage_ = refusal;
          scheduleUpdate();
          // Returns before the store is written, so the master switch keeps showing its previous
          // value.
          co_return;
        }
      } else {
        // Takes the state as it is now instead of waiting: if it has not loaded, switching off
        // goes ahead without stopping playback.
        const auto tts = container->read(voice::systemTTSProvider);
        if (tts.kind() == core::state::AsyncValue<voice::SystemTTSState>::Kind::Data && tts.valuePtr()->available) {
          try {
            co_await container->read(voice::systemTTSProvider.notifier()).stop();
          } catch (...) {
            // Playback that cannot be stopped does not keep the assistant on.
          }
        }
        // Stopped before the store is written. If this throws, the outer handler shows the message
        // and the store is not changed.
        co_await controller->stop(true, true);
      }
      // Shared by both directions. By now either the required models were found or the running
      // speech work was stopped.
      co_await container->read(voice::voiceAssistantActivationProvider.notifier()).setEnabled(on);
    } catch (const voice::VoiceAssistantTtsUnavailable&) {
      if (!self) co_return;
      validationMessage_ = text("chat.input.speech.tts_activation_unavailable", "回答播报尚未就绪，请安装或启用本机播报模型后重试");
    } catch (...) {
      const auto error = std::current_exception();
      if (!self) co_return;
      validationMessage_ = publicMessage(error);
    }
    if (self) scheduleUpdate();
  }

  // Stops a running test, or saves the form and starts one.
  QCoro::Task<> toggleTest() {
    QPointer<VoiceAssistantInputSettingsBody> self(this);
    const auto controller = controller_;
    if (controller->mode() == SpeechInputMode::testingWakeWord) {
      co_await controller->stop();
      co_return;
    }
    // The test runs on saved settings, so pressing it stores model, phrase and wake switch.
    // Cancelling the dialog afterwards does not take them back.
    const bool accepted = co_await validateAndSave();
    if (!self || !accepted) co_return;
    // Clears the hint of an earlier test before the new one can report a detection.
    wakeDetected_ = false;
    scheduleUpdate();
    // The controller holds this callback and can outlive the form, so it carries a QPointer and
    // does nothing once the body is gone.
    std::function<void()> onWake = [self] {
      if (!self) return;
      self->wakeDetected_ = true;
      self->scheduleUpdate();
    };
    const auto start = [controller, onWake] { return controller->startWakeWordTest(onWake); };
    (void)co_await succeeded(start);
  }

  QCoro::Task<> downloadSelectedModel() {
    auto* container = scope();
    const auto controller = controller_;
    validationMessage_.reset();
    scheduleUpdate();
    // The id is copied when the download starts, so choosing another model meanwhile does not
    // affect it. The captured shared pointer keeps the controller alive.
    const auto download = [controller, modelId = asrModelId_] { return controller->downloadASRModel(modelId); };
    const bool done = co_await succeeded(download);
    // False also means that the body is gone, in which case text() below could not be called. A
    // failure has already been shown under the form.
    if (!done) co_return;
    container->read(core::feedback::appFeedbackProvider.notifier())
        .success(text("chat.input.speech.model_download_complete", "模型下载并校验完成"));
  }

  QCoro::Task<> downloadKWSModel() {
    auto* container = scope();
    const auto controller = controller_;
    QString modelId;
    for (const auto& model : controller->kwsModels()) {
      if (!model.installed) {
        modelId = model.modelId;
        break;
      }
    }
    // Nothing is left to install, for instance because the model arrived after the button was
    // drawn.
    if (modelId.isEmpty()) co_return;
    validationMessage_.reset();
    scheduleUpdate();
    const auto download = [controller, modelId] { return controller->downloadKWSModel(modelId); };
    const bool done = co_await succeeded(download);
    if (!done) co_return;
    container->read(core::feedback::appFeedbackProvider.notifier())
        .success(text("chat.input.speech.kws_download_complete", "唤醒词模型已安装并校验"));
  }

  QCoro::Task<> cancelKWSDownload() {
    const auto controller = controller_;
    // There is no success message for a cancellation. The controller's progress record shows the
    // cancelled stage.
    const auto cancel = [controller] { return controller->cancelKWSModelDownload(); };
    (void)co_await succeeded(cancel);
  }

  // Awaits the controller call step makes; what it throws is shown under the form. True when it
  // finished and this body is still there.
  template <class Step>
  QCoro::Task<bool> succeeded(Step step) {
    QPointer<VoiceAssistantInputSettingsBody> self(this);
    try {
      // step was taken by value and lives in this coroutine's frame, so its captures last until
      // the awaited call has ended.
      co_await step();
    } catch (...) {
      const auto error = std::current_exception();
      if (!self) co_return false;
      validationMessage_ = publicMessage(error);
      scheduleUpdate();
      co_return false;
    }
    // A null self turns a finished call into false, so callers need one check for both failure and
    // a closed dialog.
    co_return static_cast<bool>(self);
  }

  std::shared_ptr<voice::SpeechInputController> controller_;
  QPushButton* test_;
  QPushButton* cancel_;
  QPushButton* save_;
  QCheckBox* master_ = nullptr;
  core::widgets::StoreBoundSwitch* masterBound_ = nullptr;
  core::widgets::StoreBoundSwitch* wakeBound_ = nullptr;
  QLabel* masterDescription_ = nullptr;
  QWidget* masterStatusGap_ = nullptr;
  QLabel* masterStatus_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* asrLabel_ = nullptr;
  QComboBox* asr_ = nullptr;
  QWidget* statusGap_ = nullptr;
  QLabel* statusError_ = nullptr;
  DownloadBlock asrBlock_;
  DownloadBlock kwsBlock_;
  QLabel* phraseLabel_ = nullptr;
  QLineEdit* phrase_ = nullptr;
  QCheckBox* wake_ = nullptr;
  QLabel* validation_ = nullptr;
  QLabel* detected_ = nullptr;
  // The form's choice, which reaches the controller when the form is saved or a download is
  // started.
  QString asrModelId_;
  // The wake switch as set in the form. It follows the store on a new revision and is written back
  // by validateAndSave.
  bool enabled_ = false;
  bool wakeDetected_ = false;
  // One line serves the validation result, refusals of the master switch, and download, cancel and
  // test failures. Each new message replaces the last, and starting most of these actions clears
  // it.
  std::optional<QString> validationMessage_;
  // Empty until the first rebuild, which is how that rebuild knows to load the stored wake switch.
  std::optional<quint64> lastRevision_;
};

namespace {

core::widgets::ResponsiveDialog::Options settingsOptions(QWidget* parent, QWidget* content, QList<QWidget*> actions) {
  const QString title = core::i18n::tr(parent, QStringLiteral("chat.input.speech.wake_title"), QStringLiteral("自定义唤醒词"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("keyboard_voice"), title);
  options.content = content;
  options.actions = std::move(actions);
  options.semanticLabel = title;
  options.scrollable = true;
  // A click outside may close this dialog, since a download or a test does not depend on its
  // staying open to be ended properly: the finished handler does the cleanup.
  options.barrierDismissible = true;
  return options;
}

QPushButton* actionButton(const char* name, const char* variant) {
  auto* button = new QPushButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("variant", QString::fromLatin1(variant));
  return button;
}

}  // namespace

VoiceAssistantInputSettingsDialog::VoiceAssistantInputSettingsDialog(
    QWidget* parent, std::shared_ptr<voice::SpeechInputController> controller)
    : VoiceAssistantInputSettingsDialog(parent, controller, withBody(controller)) {}

// Creates the three buttons and the body that controls them. It runs as an argument of the
// delegated constructor, before any part of the dialog exists, and therefore cannot use the
// object.
VoiceAssistantInputSettingsDialog::Buttons VoiceAssistantInputSettingsDialog::withBody(
    const std::shared_ptr<voice::SpeechInputController>& controller) {
  Buttons parts{actionButton("llm_speech_wake_word_test", "text"), actionButton("voice_assistant_cancel", "text"),
                actionButton("voice_assistant_save", "filled"), nullptr};
  parts.body = new VoiceAssistantInputSettingsBody(controller, parts.test, parts.cancel, parts.save, nullptr);
  return parts;
}

// Receives the finished parts, passes them to the base class as content and actions, and keeps the
// pointers for the connections below.
VoiceAssistantInputSettingsDialog::VoiceAssistantInputSettingsDialog(
    QWidget* parent, std::shared_ptr<voice::SpeechInputController> controller, Buttons buttons)
    : ResponsiveDialog(parent, settingsOptions(parent, buttons.body, {buttons.test, buttons.cancel, buttons.save})),
      controller_(std::move(controller)),
      body_(buttons.body),
      test_(buttons.test),
      cancel_(buttons.cancel),
      save_(buttons.save) {
  setObjectName(QStringLiteral("voice_assistant_input_settings_dialog"));
  cancel_->setText(core::i18n::tr(parent, QStringLiteral("common.cancel"), QStringLiteral("取消")));
  save_->setText(core::i18n::tr(parent, QStringLiteral("common.save"), QStringLiteral("保存")));
  // Gives the dialog the parent's providers, which the body's watches and its save depend on.
  core::widgets::shareScope(this, parent);
  connect(cancel_, &QPushButton::clicked, this, [this] { done(core::widgets::AppDialog::kCancelled); });
  connect(save_, &QPushButton::clicked, this, [this] {
    // The frame holds the dialog open until the answer and continues only while it lives.
    QPointer<VoiceAssistantInputSettingsDialog> self(this);
    (void)runSave<bool>(
        core::async::bindFrame(
            [](QPointer<VoiceAssistantInputSettingsBody> body) -> QCoro::Task<bool> {
              if (!body) co_return false;
              // The body's answer decides what happens next: true closes the dialog as confirmed,
              // and false leaves it open with the message the body has set.
              co_return co_await body->validateAndSave();
            },
            QPointer<VoiceAssistantInputSettingsBody>(body_)),
        [self](bool accepted) {
          if (accepted) self->done(core::widgets::AppDialog::kConfirmed);
        });
  });
  // Qt emits finished for each way of ending a dialog through done(), so cancel, save and Escape
  // share this cleanup. Deletion on close is deferred, so body_ is still valid here.
  connect(this, &QDialog::finished, this, [this] { body_->closing(); });
}

VoiceAssistantInputSettingsDialog::~VoiceAssistantInputSettingsDialog() = default;

// Opens the dialog without blocking and completes with its result. The dialog deletes itself on
// close, so its pointer is not to be used after the await.
QCoro::Task<std::optional<bool>> VoiceAssistantInputSettingsDialog::show(
    QWidget* context, std::shared_ptr<voice::SpeechInputController> controller) {
  auto* dialog = new VoiceAssistantInputSettingsDialog(context, std::move(controller));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  co_return co_await core::widgets::AppDialog::result(dialog);
}

}  // namespace features::agent
