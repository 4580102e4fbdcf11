/*
 * Builds the settings for recording audio, subtitles and translation, and the button that opens
 * them in a dialog. The constructors create and wire the controls, while updateView watches the
 * providers and writes their values into the controls. A user's change goes the other way: a
 * handler writes a provider or calls RecordingSettingsRules, and the controls are filled again
 * from the providers. The filling_ flag separates the two directions, so that a refresh is not
 * taken for a user's choice.
 */
#include "features/meeting/presentation/widgets/audio_processing_settings.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

using Engine = MeetingTranslationEngine;
// The order here is the order in the engine list, and the first entry is what the list shows when
// the chosen engine is not offered. nodeBuiltinFree has a label below but is left out, so it can't
// be picked in this dialog.
constexpr Engine kOfferedEngines[] = {Engine::localPlugin, Engine::llm,   Engine::microsoft, Engine::google,
                                      Engine::youdao,      Engine::baidu, Engine::alibaba,   Engine::deepl};

// Starts empty because updateView writes the text. The left margin sets the line in from the
// switch it stands under.
QLabel* settingsDetail(QWidget* parent) {
  auto* label = core::widgets::plainLabel(QString(), parent);
  label->setWordWrap(true);
  core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
  core::theme::setVariant(label, "tone", "muted");
  label->setContentsMargins(26, 0, 0, 6);
  return label;
}

}  // namespace

// Product names are fixed text; the other names go through mtr and so follow the translations.
QString translationEngineLabel(const QWidget* context, MeetingTranslationEngine engine) {
  switch (engine) {
    case Engine::localPlugin:
      return mtr(context, "meeting.translation.engine_local", "本地翻译");
    case Engine::nodeBuiltinFree:
      return mtr(context, "meeting.translation.engine_free", "内置免费（实验性）");
    case Engine::llm:
      return mtr(context, "meeting.translation.engine_llm", "默认 AI Provider");
    case Engine::microsoft:
      return QStringLiteral("Microsoft Translator");  // visible-text-ok: product name
    case Engine::google:
      return QStringLiteral("Google Cloud Translation");  // visible-text-ok: product name
    case Engine::youdao:
      return QStringLiteral("Youdao Translation");  // visible-text-ok: product name
    case Engine::baidu:
      return QStringLiteral("Baidu Translate");  // visible-text-ok: product name
    case Engine::alibaba:
      return QStringLiteral("Alibaba Cloud Translation");  // visible-text-ok: product name
    case Engine::deepl:
      return QStringLiteral("DeepL");  // visible-text-ok: product name
    default:
      break;
  }
  return mtr(context, "common.unavailable", "未配置");
}

// Creates the controls without text: labels, checked states and list items come from updateView,
// which runs again when the language or a provider changes. A new control therefore takes three
// steps: create it here, connect it below, and fill it in updateView between the two writes of
// filling_.
AudioProcessingSettingsContent::AudioProcessingSettingsContent(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("meeting_audio_settings_content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* apm = new QHBoxLayout;
  auto* apmText = new QVBoxLayout;
  apmTitle_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(apmTitle_, core::theme::TextRole::titleSmall);
  apmText->addWidget(apmTitle_);
  apmDetail_ = core::widgets::plainLabel(QString(), this);
  apmDetail_->setWordWrap(true);
  core::theme::setTextRole(apmDetail_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(apmDetail_, "tone", "muted");
  apmText->addWidget(apmDetail_);
  apm->addLayout(apmText, 1);
  apm->addWidget(meetingIcon(this, QStringLiteral("check_circle"), 20, MeetingTone::success));
  column->addLayout(apm);
  column->addWidget(meetingDivider(this));

  bilingual_ = new QCheckBox(this);
  bilingual_->setObjectName(QStringLiteral("meeting_bilingual_switch"));
  column->addWidget(bilingual_);
  bilingualDetail_ = settingsDetail(this);
  column->addWidget(bilingualDetail_);
  headphone_ = new QCheckBox(this);
  headphone_->setObjectName(QStringLiteral("meeting_headphone_switch"));
  column->addWidget(headphone_);
  headphoneDetail_ = settingsDetail(this);
  column->addWidget(headphoneDetail_);

  sourceLabel_ = core::widgets::plainLabel(QString(), this);
  column->addWidget(sourceLabel_);
  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("meeting_source_language"));
  column->addWidget(source_);
  // The target and engine lists share one parent widget, so updateView can hide both, with their
  // labels, in a single call.
  translationRows_ = new QWidget(this);
  auto* rows = new QVBoxLayout(translationRows_);
  rows->setContentsMargins(Insets::none);
  targetLabel_ = core::widgets::plainLabel(QString(), translationRows_);
  rows->addWidget(targetLabel_);
  target_ = new QComboBox(translationRows_);
  target_->setObjectName(QStringLiteral("meeting_target_language"));
  rows->addWidget(target_);
  engineLabel_ = core::widgets::plainLabel(QString(), translationRows_);
  rows->addWidget(engineLabel_);
  engine_ = new QComboBox(translationRows_);
  engine_->setObjectName(QStringLiteral("meeting_translation_engine"));
  rows->addWidget(engine_);
  column->addWidget(translationRows_);
  column->addWidget(meetingDivider(this));
  llm_ = new QCheckBox(this);
  llm_->setObjectName(QStringLiteral("meeting_llm_correction_switch"));
  column->addWidget(llm_);
  llmDetail_ = settingsDetail(this);
  column->addWidget(llmDetail_);

  // Looks the scope up when a handler runs and not now, since the widget may not sit under its
  // scope while it is being built. The result can be null, so each handler tests it first.
  const auto scope = [this] { return core::state::findScope(this); };
  // setChecked emits toggled as well, so without the filling_ test a refresh would write back the
  // value it has just read. This switch, the headphone switch and the source language go through
  // RecordingSettingsRules and not straight to a provider.
  connect(bilingual_, &QCheckBox::toggled, this, [this, scope](bool on) {
    if (!filling_ && scope()) RecordingSettingsRules::setBilingual(*scope(), on);
  });
  connect(headphone_, &QCheckBox::toggled, this, [this, scope](bool on) {
    if (!filling_ && scope()) RecordingSettingsRules::setHeadphoneTranslation(*scope(), on);
  });
  // Written straight to its provider, as are the target language and the engine below.
  connect(llm_, &QCheckBox::toggled, this, [this, scope](bool on) {
    if (!filling_ && scope()) scope()->read(meetingLlmCorrectionProvider.notifier()).setState(on);
  });
  // activated answers to the user's choice and not to clear, addItem or setCurrentIndex. The
  // handler passes on the item's data, the language code, because the index of a language shifts
  // by one when the automatic entry heads the list.
  connect(source_, &QComboBox::activated, this, [this, scope](int index) {
    if (!filling_ && scope()) RecordingSettingsRules::chooseSourceLanguage(*scope(), source_->itemData(index).toString());
  });
  connect(target_, &QComboBox::activated, this, [this, scope](int index) {
    if (!filling_ && scope()) scope()->read(meetingTargetLanguageProvider.notifier()).setState(target_->itemData(index).toString());
  });
  // The item data is the engine's integer value, stored by updateView, and is turned back into an
  // engine here.
  connect(engine_, &QComboBox::activated, this, [this, scope](int index) {
    if (!filling_ && scope()) {
      scope()->read(meetingTranslationEngineProvider.notifier())
          .setState(meetingTranslationEngineFromValue(engine_->itemData(index).toInt()));
    }
  });
}

// Watches every provider first and fills the controls from those values, so one pass shows one
// consistent set. It runs repeatedly, which is why each list is cleared before it is filled.
void AudioProcessingSettingsContent::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool bilingual = watch(bilingualSubtitlesProvider);
  const bool headphone = watch(headphoneLiveTranslationProvider);
  const QString source = watch(meetingSourceLanguageProvider);
  const QString target = watch(meetingTargetLanguageProvider);
  const auto engine = watch(meetingTranslationEngineProvider);
  const bool llm = watch(meetingLlmCorrectionProvider);
  const auto caps = watch(meetingCapabilitiesProvider);
  // From here to the reset at the end the handlers do nothing. A return added in between would
  // leave the flag set and the controls without effect.
  filling_ = true;
  core::widgets::setPlainText(apmTitle_, mtr(table, "meeting.audio.webrtc_apm", "WebRTC 音频处理"));
  core::widgets::setPlainText(apmDetail_, mtr(table, "meeting.audio.webrtc_apm_detail", "回声消除、降噪和自动增益由采集端 APM 统一处理"));
  bilingual_->setText(mtr(table, "meeting.translation.bilingual", "双语字幕"));
  bilingual_->setChecked(bilingual);
  core::widgets::setPlainText(bilingualDetail_,
                              mtr(table, "meeting.translation.segmented_detail", "Sherpa 确认一句后提交翻译，原文与译文同时显示"));
  headphone_->setText(mtr(table, "meeting.interpretation.title", "耳机实时翻译"));
  headphone_->setChecked(headphone);
  core::widgets::setPlainText(headphoneDetail_, mtr(table, "meeting.interpretation.detail",
                                                    "将稳定译文逐句播放到所选输出设备，建议使用耳机；播放声音不会写入会议录音"));
  const QString sourceText = mtr(table, "meeting.translation.source_language", "原始语言");
  core::widgets::setPlainText(sourceLabel_, sourceText);
  core::widgets::setComboBoxTitle(source_, sourceText);
  source_->clear();
  // Automatic detection is offered only while bilingual subtitles are off. With them on, the list
  // starts at the first of kMeetingLanguages.
  if (!bilingual) {
    source_->addItem(mtr(table, "meeting.translation.language_auto", "自动检测"),
                     QStringLiteral("auto"));  // visible-text-ok: the item's value, not its text
  }
  for (const auto& language : kMeetingLanguages) {
    source_->addItem(QString::fromUtf8(language.nativeName), QString::fromLatin1(language.code));
  }
  // findData gives -1 for a code that is not in the list, and max turns that into the first item.
  // Only the display moves: the provider keeps its value.
  source_->setCurrentIndex(std::max(0, source_->findData(source)));
  // The lists inside are filled below even while hidden, so they are ready when the switch shows
  // them.
  translationRows_->setVisible(bilingual);
  const QString targetText = mtr(table, "meeting.translation.target_language", "目标语言");
  core::widgets::setPlainText(targetLabel_, targetText);
  core::widgets::setComboBoxTitle(target_, targetText);
  target_->clear();
  for (const auto& language : kMeetingLanguages) {
    // The source language is not offered as its own target, so a change of source rebuilds this
    // list as well.
    if (source == QLatin1String(language.code)) continue;
    target_->addItem(QString::fromUtf8(language.nativeName), QString::fromLatin1(language.code));
  }
  target_->setCurrentIndex(std::max(0, target_->findData(target)));
  const QString engineText = mtr(table, "meeting.translation.engine", "翻译引擎");
  core::widgets::setPlainText(engineLabel_, engineText);
  core::widgets::setComboBoxTitle(engine_, engineText);
  engine_->clear();
  // A single item is disabled through the item model. If the cast gives null, unavailable engines
  // still carry the added text but stay selectable.
  auto* model = qobject_cast<QStandardItemModel*>(engine_->model());
  for (const auto offered : kOfferedEngines) {
    // Until the capabilities have a value, only the local engine counts as available. Once they
    // have one, this starts as false and the reported list alone decides: one entry that names the
    // engine and is available is enough, and a local engine missing from that list is disabled
    // like the others.
    bool available = offered == Engine::localPlugin && !caps.hasValue();
    if (caps.hasValue()) {
      for (const auto& info : caps.valueOrNone()->translationEngines) {
        available = available || (info.engine == offered && info.available);
      }
    }
    QString label = translationEngineLabel(this, offered);
    if (!available) label += QStringLiteral(" (") + mtr(table, "common.unavailable", "未配置") + QLatin1Char(')');
    engine_->addItem(label, static_cast<int>(offered));
    // The item just added is the last one, so its row is count() - 1: after the third addItem that
    // is row 2.
    if (model && !available) model->item(engine_->count() - 1)->setEnabled(false);
  }
  // A stored engine that is not offered, such as nodeBuiltinFree, gives -1 and shows the first
  // item. An offered engine is shown even when its item is disabled, since setCurrentIndex does
  // not ask for that.
  const int engineIndex = engine_->findData(static_cast<int>(engine));
  engine_->setCurrentIndex(engineIndex >= 0 ? engineIndex : 0);
  llm_->setText(mtr(table, "meeting.postprocess.llm_correction", "LLM 局部校正"));
  llm_->setChecked(llm);
  core::widgets::setPlainText(llmDetail_,
                              mtr(table, "meeting.postprocess.llm_correction_detail", "仅校正低置信度或 Sherpa 与 Qwen 有分歧的短窗口"));
  filling_ = false;
}

// The content and the button are made without a parent and handed over in the options. There is no
// cancel button: the controls write their values as they are changed, so OK has nothing to save
// and only closes.
core::widgets::ResponsiveDialog* openAudioProcessingSettings(QWidget* context) {
  auto* content = new AudioProcessingSettingsContent;
  auto* ok = new QPushButton(mtr(context, "common.ok", "确定"));
  ok->setObjectName(QStringLiteral("meeting_audio_settings_ok"));
  ok->setProperty("variant", QStringLiteral("filled"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("tune"), mtr(context, "meeting.audio.settings", "会议音频与字幕"));
  options.content = content;
  options.actions = {ok};
  options.scrollable = true;
  options.semanticLabel = mtr(context, "meeting.audio.settings", "会议音频与字幕");
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, options);
  dialog->setObjectName(QStringLiteral("meeting_audio_settings_dialog"));
  // A caller that keeps the returned pointer must drop it when the dialog closes, or hold it in a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The content looks its scope up from inside the dialog, so context's scope is shared before the
  // dialog is shown.
  core::widgets::shareScope(dialog, context);
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // open returns at once and does not wait for an answer, so the caller gets the dialog while it
  // is still up.
  dialog->open();
  return dialog;
}

AudioProcessingSettingsButton::AudioProcessingSettingsButton(QWidget* parent) : ConsumerWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = meetingButton(this, QStringLiteral("meeting_audio_settings_button"), "outlined", QStringLiteral("tune"));
  row->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, [this] { openAudioProcessingSettings(this); });
}

void AudioProcessingSettingsButton::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool headphone = watch(headphoneLiveTranslationProvider);
  const bool bilingual = watch(bilingualSubtitlesProvider);
  // Headphone translation wins when both options are on; the general label appears only when both
  // are off.
  button_->setText(headphone   ? mtr(table, "meeting.interpretation.title", "耳机实时翻译")
                   : bilingual ? mtr(table, "meeting.translation.bilingual", "双语字幕")
                               : mtr(table, "meeting.audio.settings_short", "音频与字幕"));
  core::widgets::setPlainToolTip(button_, mtr(table, "meeting.audio.settings_tooltip", "会议音频与字幕设置"));
}

}  // namespace features::meeting
