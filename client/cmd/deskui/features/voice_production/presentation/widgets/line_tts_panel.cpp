/*
 * Edits the voice, language, speed, volume and pitch of one line and hands the result to onSave_.
 * The members hold the current values; showValues() copies them to the sliders and texts, and
 * updateView() fills the voice and language selectors from the watched capabilities. Choices and
 * finished drags save at once, while single slider steps go through the pendingSave_ timer, which
 * flush() cuts short when the panel is left. Values coming from outside through setValues() give
 * way to an edit in progress.
 */
#include "features/voice_production/presentation/widgets/line_tts_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/leaving.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

QString lineSpeedText(double v) { return QString::number(v, 'f', 2) + u'x'; }
// Rounds instead of truncating, since a product such as 0.29 * 100 lands just below 29 in binary
// and would read 28%.
QString lineVolumeText(double v) { return QString::number(std::lround(v * 100)) + u'%'; }
// Zero and positive values get a plus sign, as in +0.00 and +0.50; a negative number brings its
// own sign.
QString linePitchText(double v) { return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', 2); }

// A speed or volume of zero or less counts as not set and becomes 1.0. Pitch is taken as it comes,
// because zero and negative values are valid there.
LineTtsPanel::LineTtsPanel(QString voiceId, QString languageCode, double speed, double volume, double pitch,
                           std::function<void(LineTtsValues)> onSave, QWidget* parent)
    : ConsumerWidget(parent),
      voiceId_(std::move(voiceId)),
      langCode_(std::move(languageCode)),
      speed_(speed > 0 ? speed : 1.0),
      volume_(volume > 0 ? volume : 1.0),
      pitch_(pitch),
      onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("voice_line_tts_panel"));
  styleVpCard(this, VpTone::surfaceLow, VpTone::outlineVariant, 1, 10);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::mdPlus);
  column->setSpacing(Spacing::sm);
  auto* head = new QHBoxLayout;
  head->addWidget(vpIcon(this, QStringLiteral("record_voice_over"), 18, VpTone::primary));
  head->addWidget(vpText(this, vpTr(parent, "novel.line_tts_config", "行级 TTS 配置"), core::theme::TextRole::titleSmall), 1);
  clear_ = core::widgets::themedPushButton(this, QStringLiteral("voice_line_tts_clear"),
                                           vpTr(parent, "common.clear", "清空"), QStringLiteral("clear"), "text");
  connect(clear_, &QPushButton::clicked, this, [this] { clearAll(); });
  head->addWidget(clear_);
  column->addLayout(head);
  selectors_ = new QWidget(this);
  new QHBoxLayout(selectors_);
  selectors_->layout()->setContentsMargins(Insets::none);
  column->addWidget(selectors_);
  buildSelectors();
  const struct {
    const char* key;
    const char* fallback;
    double min;
    double max;
  } sliders[] = {{"novel.speed", "语速", 0.5, 2.0}, {"novel.volume", "音量", 0.1, 1.0}, {"novel.pitch", "音调", -1.0, 1.0}};
  for (int i = 0; i < 3; ++i) {
    auto& row = rows_[i];
    row.min = sliders[i].min;
    row.max = sliders[i].max;
    auto* line = new QHBoxLayout;
    auto* label = vpText(this, vpTr(parent, sliders[i].key, sliders[i].fallback), core::theme::TextRole::bodySmall);
    label->setFixedWidth(48);
    line->addWidget(label);
    row.slider = new QSlider(Qt::Horizontal, this);
    row.slider->setObjectName(QStringLiteral("voice_line_tts_slider"));
    row.slider->setAccessibleName(label->text());
    // One slider position is a step of 0.05: speed gets 0 to 30, volume 0 to 18 and pitch 0 to 40.
    row.slider->setRange(0, static_cast<int>(std::lround((row.max - row.min) * 20)));
    line->addWidget(row.slider, 1);
    row.text = vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary);
    row.text->setFixedWidth(52);
    row.text->setAlignment(Qt::AlignRight);
    line->addWidget(row.text);
    column->addLayout(line);
    connect(row.slider, &QSlider::valueChanged, this, [this, i](int position) {
      double& value = i == 0 ? speed_ : i == 1 ? volume_ : pitch_;
      // Speed at position 10 gives 0.5 + 10 * 0.05 = 1.0. Rounding to two decimals removes binary
      // residue, which matters because currentSave() compares with 1.0 and 0.0 exactly.
      value = std::round((rows_[i].min + position * 0.05) * 100) / 100;
      showValues();
      // A drag saves when it ends; a step by key, wheel or click saves once the steps pause.
      if (!rows_[i].slider->isSliderDown()) saveLater();
    });
    connect(row.slider, &QSlider::sliderReleased, this, [this] { save(); });
  }
  // Needs all three rows in place, as it walks through every slider and text.
  showValues();
  // Without this, a slider step made just before the panel is left would be lost with its timer.
  core::widgets::whenLeaving(this, [this] { flush(); });
}

void LineTtsPanel::setValues(const QString& voiceId, const QString& languageCode, double speed, double volume, double pitch) {
  // Incoming values are dropped, not queued, while a step waits to be saved or a slider is held;
  // otherwise a reload would overwrite what the user is setting.
  if (pendingSave_.isActive()) return;
  for (const auto& row : rows_) {
    if (row.slider->isSliderDown()) return;
  }
  voiceId_ = voiceId;
  langCode_ = languageCode;
  speed_ = speed > 0 ? speed : 1.0;
  volume_ = volume > 0 ? volume : 1.0;
  pitch_ = pitch;
  showValues();
  scheduleUpdate();
}

void LineTtsPanel::showValues() {
  const double values[] = {speed_, volume_, pitch_};
  for (int i = 0; i < 3; ++i) {
    // With signals on, setValue() would run the valueChanged handler, which snaps the value to the
    // grid and starts a save. A stored speed of 1.02 sits at position 10 and would turn into 1.0.
    const QSignalBlocker quiet(rows_[i].slider);
    // Only the handle is clamped to the slider's range. A stored volume of 1.5 puts it at the
    // right end while the text still reads 150%.
    rows_[i].slider->setValue(
        static_cast<int>(std::lround((std::clamp(values[i], rows_[i].min, rows_[i].max) - rows_[i].min) * 20)));
    rows_[i].text->setText(valueText(i));
    rows_[i].text->setAccessibleName(rows_[i].text->text());
  }
  clear_->setVisible(clearShown());
}

QString LineTtsPanel::valueText(int which) const {
  return which == 0 ? lineSpeedText(speed_) : which == 1 ? lineVolumeText(volume_) : linePitchText(pitch_);
}

// Depends on voice and language alone; moved sliders do not bring up the clear button.
bool LineTtsPanel::clearShown() const { return !voiceId_.isEmpty() || !langCode_.isEmpty(); }

// Fields at their default are left unset: with no voice or language, speed 1.25, volume 1.0 and
// pitch 0.0, only the speed is filled in.
LineTtsValues LineTtsPanel::currentSave() const {
  LineTtsValues v;
  if (!voiceId_.isEmpty()) v.voiceId = voiceId_;
  if (!langCode_.isEmpty()) v.languageCode = langCode_;
  if (speed_ != 1.0) v.speed = speed_;
  if (volume_ != 1.0) v.volume = volume_;
  if (pitch_ != 0.0) v.pitch = pitch_;
  return v;
}

void LineTtsPanel::saveLater() {
  pendingSave_ = core::async::singleShot(kStepSaveDelay, [this] { save(); });
}

void LineTtsPanel::save() {
  // A save carries all current values, so a waiting one has nothing to add and is cancelled. A
  // voice chosen right after a slider step thus leads to one write.
  pendingSave_.cancel();
  if (onSave_) onSave_(currentSave());
}

void LineTtsPanel::flush() {
  if (pendingSave_.isActive()) save();
}

void LineTtsPanel::clearAll() {
  pendingSave_.cancel();
  voiceId_.clear();
  langCode_.clear();
  speed_ = 1.0;
  volume_ = 1.0;
  pitch_ = 0.0;
  showValues();
  scheduleUpdate();
  // Sends explicit empty strings and zeros, since currentSave() would leave every field unset at
  // this point. Zero speed and volume read back as 1.0 in setValues().
  if (onSave_) onSave_({QString(), QString(), 0.0, 0.0, 0.0});
}

void LineTtsPanel::releaseSlider(int which, double value) {
  (which == 0 ? speed_ : which == 1 ? volume_ : pitch_) = value;
  showValues();
  save();
}

// The name on display is looked up in updateView(), hence the scheduled update. chooseLanguage()
// needs none, as the combo box already shows the choice.
void LineTtsPanel::chooseVoice(const QString& voiceId) {
  voiceId_ = voiceId;
  showValues();
  scheduleUpdate();
  save();
}

void LineTtsPanel::chooseLanguage(const QString& code) {
  langCode_ = code;
  showValues();
  save();
}

void LineTtsPanel::buildSelectors() {
  auto* row = static_cast<QHBoxLayout*>(selectors_->layout());
  QPointer<LineTtsPanel> self(this);
  // Voice: the display name of the chosen voice, and the picker.
  auto* voice = new QWidget(selectors_);
  auto* voiceColumn = new QVBoxLayout(voice);
  voiceColumn->setContentsMargins(Insets::none);
  voiceColumn->setSpacing(Spacing::xxs);
  voiceTitle_ = vpText(voice, QString(), core::theme::TextRole::labelSmall, VpTone::textMuted);
  voiceColumn->addWidget(voiceTitle_);
  auto* voiceLine = new QHBoxLayout;
  voiceBusy_ = new QProgressBar(voice);
  voiceBusy_->setRange(0, 0);
  voiceBusy_->setFixedHeight(3);
  voiceBusy_->setTextVisible(false);
  voiceLine->addWidget(voiceBusy_, 1);
  voiceName_ = vpText(voice, QString(), core::theme::TextRole::bodyMedium);
  voiceName_->setObjectName(QStringLiteral("voice_line_tts_voice"));
  core::widgets::markAccessibleContent(voiceName_);
  voiceLine->addWidget(voiceName_, 1);
  pickVoice_ =
      core::widgets::themedPushButton(voice, QStringLiteral("voice_line_tts_pick_voice"), QString(), {}, "text");
  connect(pickVoice_, &QPushButton::clicked, this, [self] {
    // The coroutine lambda captures nothing and takes the panel as a parameter: parameters are
    // copied into the coroutine's frame, whereas captures would be gone once the click handler
    // returns.
    auto run = [](QPointer<LineTtsPanel> panel) -> QCoro::Task<void> {
      if (!panel) co_return;
      const auto chosen = co_await pickVoiceFor(panel, panel->voiceId_);
      // The panel may have been destroyed while the picker was open, and leaving without a choice
      // keeps the current voice.
      if (panel && chosen) panel->chooseVoice(*chosen);
    };
    (void)run(self);
  });
  voiceLine->addWidget(pickVoice_);
  voiceColumn->addLayout(voiceLine);
  row->addWidget(voice, 1);
  // Language: Auto or one of the offered languages.
  auto* language = new QWidget(selectors_);
  auto* languageColumn = new QVBoxLayout(language);
  languageColumn->setContentsMargins(Insets::none);
  languageColumn->setSpacing(Spacing::xxs);
  languageTitle_ = vpText(language, QString(), core::theme::TextRole::labelSmall, VpTone::textMuted);
  languageColumn->addWidget(languageTitle_);
  language_ = new QComboBox(language);
  language_->setObjectName(QStringLiteral("voice_line_tts_language"));
  // activated is emitted for the user's choice only, so filling the combo box in updateView() does
  // not cause a save.
  connect(language_, &QComboBox::activated, this, [self](int index) {
    if (self) self->chooseLanguage(self->language_->itemData(index).toString());
  });
  languageColumn->addWidget(language_);
  row->addWidget(language, 1);
}

void LineTtsPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto caps = watch(ttsCapabilitiesProvider);
  const QString voiceTitle = vpTr(this, "novel.voice", "音色");
  voiceTitle_->setText(voiceTitle);
  voiceBusy_->setAccessibleName(voiceTitle);
  const bool known = caps.hasValue();
  voiceBusy_->setVisible(!known);
  voiceName_->setVisible(known);
  pickVoice_->setVisible(known);
  if (known) {
    QString name;
    for (const auto& v : caps.requireValue().voices) {
      if (v.voiceId == voiceId_) {
        name = v.name.isEmpty() ? v.voiceId : v.name;
        break;
      }
    }
    // A chosen voice that is not among the offered ones shows its bare id, so the setting stays
    // visible; no voice at all means the role's own is followed.
    if (name.isEmpty()) name = voiceId_.isEmpty() ? vpTr(this, "novel.voice_of_role", "跟随角色") : voiceId_;
    voiceName_->setText(name);
    pickVoice_->setText(vpTr(this, "novel.select", "选择"));
  }
  // Until the capabilities are known the voice column shows a busy bar, and the language column
  // stays hidden, as it also does when no languages are offered.
  const bool languages = known && !caps.requireValue().languages.isEmpty();
  languageTitle_->setVisible(languages);
  language_->setVisible(languages);
  if (languages) {
    const QString title = vpTr(this, "novel.language", "语言");
    languageTitle_->setText(title);
    // The automatic entry carries an empty code, the same value langCode_ has when no language is
    // set.
    QList<std::pair<QString, QVariant>> items{{vpTr(this, "novel.auto", "自动"), QString()}};
    for (const auto& l : caps.requireValue().languages) {
      items.append({l.displayName + QStringLiteral(" (") + l.languageCode + u')', l.languageCode});
    }
    syncVpCombo(language_, items, langCode_);
    core::widgets::setComboBoxTitle(language_, title);
  }
}

}  // namespace features::voice_production
