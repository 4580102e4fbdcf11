/*
 * Builds the parts of the speech debug page: parameter sliders, the result card with playback, the
 * output folder card and the pickers for model, speaker, language and reference voice. The speaker
 * and language pickers write the choice into the caller's string and then call back, so that
 * string has to outlive the widget. The output card instead goes through the save directory
 * provider, and the result card keeps its own playing state, fed by the player's callbacks. Input
 * widgets get their starting value before their signals are connected, so building them reports no
 * change.
 */
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_components.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

#include "core/audio/audio_file_player.h"
#include "core/feedback/app_feedback.h"
#include "core/file/platform_shell.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/active_space_providers.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kTTSDebugLog[] = "TTSDebug";

QString ttsKey(const TTSTable& t, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(t, QString::fromLatin1(key), std::nullopt, args);
}

QLabel* ttsCaption(const QString& text, QWidget* parent) {
  return pluginText(text, core::theme::TextRole::labelMedium, parent, pluginHintColor());
}

}  // namespace

// Maps a real range onto whole slider steps. From 0 to 2 in 40 divisions, 0.9 becomes step 18, and
// step 18 turns back into 0.9. `min` has to be below `max`, as the conversion divides by their
// difference.
TTSParamSlider::TTSParamSlider(const QString& label, const QString& hint, double value, double min, double max,
                               int divisions, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), divisions_(divisions) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column->setSpacing(Spacing::xxs);
  label_ = pluginText(label, core::theme::TextRole::bodyMedium, this);
  row_ = new QWidget(this);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(Insets::none);
  slider_ = new QSlider(Qt::Horizontal, row_);
  slider_->setRange(0, divisions);
  slider_->setAccessibleName(label);
  // An out-of-range value is clamped for display only; the caller's own value stays as it was
  // until the slider moves.
  const double clamped = std::clamp(value, min, max);
  // Rounds to the nearest step, so a value between two steps shifts the handle but not the label:
  // on the same range, 0.92 lands on step 18 while the label is still made from 0.92.
  slider_->setValue(static_cast<int>(std::lround((clamped - min) / (max - min) * divisions)));
  value_ = pluginText(ttsParamValueText(clamped), core::theme::TextRole::labelLarge, row_);
  value_->setMinimumWidth(48);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(label_);
  row->addWidget(slider_, 1);
  row->addWidget(value_);
  column->addWidget(row_);
  column->addWidget(pluginText(hint, core::theme::TextRole::bodySmall, this, pluginHintColor(), true));
  // `step` is multiplied into a double before the division, so no fraction is lost: step 7 of 40
  // over 0 to 2 gives 0.35. The label is updated before the callback runs.
  connect(slider_, &QSlider::valueChanged, this, [this, onChanged](int step) {
    const double raw = min_ + (max_ - min_) * step / divisions_;
    core::widgets::setPlainText(value_, ttsParamValueText(raw));
    onChanged(raw);
  });
}

QString TTSParamSlider::valueText() const { return value_->text(); }

void TTSParamSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width());
}

// Moves the caption between two places: beside the slider from a width of 360 up, and above it at
// 359 or less. Returning early when the side has not changed keeps the layouts from being
// rearranged on every resize.
void TTSParamSlider::arrange(int width) {
  const bool wide = width >= 360;
  if (wide == wide_) {
    return;
  }
  wide_ = wide;
  auto* row = static_cast<QHBoxLayout*>(row_->layout());
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (wide) {
    column->removeWidget(label_);
    // Inserting into the other layout also makes the label a child of that layout's widget, so it
    // needs no call to `setParent`.
    row->insertWidget(0, label_);
  } else {
    row->removeWidget(label_);
    column->insertWidget(0, label_);
  }
}

// Each control writes its own field of `data_` and then runs the shared `changed` step. The panel
// starts folded, with the header unchecked and its arrow matching.
GenerationParamsPanel::GenerationParamsPanel(GenerationParamsData& data, const TTSTable& table,
                                             std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), data_(data), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("tts_generation_params"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  auto* head = new QHBoxLayout;
  header_ = new QToolButton(this);
  header_->setObjectName(QStringLiteral("tts_generation_params_toggle"));
  header_->setCheckable(true);
  // Flat like the other section toggles: a raised tool button takes the light button fill in a dark look.
  header_->setAutoRaise(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  header_->setText(QStringLiteral("▸ ") + ttsKey(table, "plugin_manager.tts.advanced_generation_params"));
  // Given without the arrow, so that assistive tools read only the caption; `setExpanded` changes
  // the text and leaves this name alone.
  header_->setAccessibleName(ttsKey(table, "plugin_manager.tts.advanced_generation_params"));
  head->addWidget(core::widgets::pageIcon(QStringLiteral("tune"), 18, pluginPrimaryColor(), this));
  head->addWidget(header_);
  summary_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor());
  head->addWidget(summary_, 1);
  column->addLayout(head);
  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(Spacing::md, Spacing::none, Spacing::none, Spacing::none);
  // Copied into every control's handler. The summary is refreshed first, so it already shows the
  // new values when the owner is told; an empty `onChanged_` is allowed.
  const auto changed = [this] {
    refreshSummary();
    if (onChanged_) {
      onChanged_();
    }
  };
  // 40 divisions over 0 to 2 make steps of 0.05.
  body->addWidget(new TTSParamSlider(QStringLiteral("Temperature"), ttsKey(table, "plugin_manager.tts.temperature_hint"),
                                     data_.temperature, 0, 2, 40,
                                     [this, changed](double v) {
                                       data_.temperature = v;
                                       changed();
                                     },
                                     body_));
  body->addWidget(new TTSParamSlider(QStringLiteral("Top-P"), ttsKey(table, "plugin_manager.tts.top_p_hint"), data_.topP,
                                     0, 1, 20,
                                     [this, changed](double v) {
                                       data_.topP = v;
                                       changed();
                                     },
                                     body_));
  // 99 divisions from 1 to 100 give one step per whole number, which suits an integer field.
  body->addWidget(new TTSParamSlider(QStringLiteral("Top-K"), ttsKey(table, "plugin_manager.tts.top_k_hint"), data_.topK,
                                     1, 100, 99,
                                     [this, changed](double v) {
                                       data_.topK = ttsRoundHalfAway(v);
                                       changed();
                                     },
                                     body_));
  // 25 divisions over 1.0 to 1.5 make steps of 0.02.
  body->addWidget(new TTSParamSlider(QStringLiteral("Repetition Penalty"),
                                     ttsKey(table, "plugin_manager.tts.repetition_penalty_hint"),
                                     data_.repetitionPenalty, 1.0, 1.5, 25,
                                     [this, changed](double v) {
                                       data_.repetitionPenalty = v;
                                       changed();
                                     },
                                     body_));
  // 31 divisions from 256 to 8192 make steps of exactly 256, since 7936 / 31 = 256; a stored 2048
  // sits on step 7.
  body->addWidget(new TTSParamSlider(QStringLiteral("Max New Tokens"),
                                     ttsKey(table, "plugin_manager.tts.max_new_tokens_hint"), data_.maxNewTokens, 256,
                                     8192, 31,
                                     [this, changed](double v) {
                                       data_.maxNewTokens = static_cast<int>(std::lround(v));
                                       changed();
                                     },
                                     body_));
  auto* streaming = new PluginSwitchRow(ttsKey(table, "plugin_manager.tts.non_streaming_mode"),
                                        ttsKey(table, "plugin_manager.tts.non_streaming_mode_hint"), true, body_);
  streaming->setObjectName(QStringLiteral("tts_non_streaming_mode"));
  streaming->setChecked(data_.nonStreamingMode);
  connect(streaming, &PluginSwitchRow::toggled, this, [this, changed](bool on) {
    data_.nonStreamingMode = on;
    changed();
  });
  body->addWidget(streaming);
  column->addWidget(body_);
  body_->hide();
  connect(header_, &QToolButton::toggled, this, &GenerationParamsPanel::setExpanded);
  refreshSummary();
}

// Asks whether the body itself was hidden, not whether it is on screen, so the answer also holds
// while the whole panel is not visible.
bool GenerationParamsPanel::isExpanded() const { return !body_->isHidden(); }

// Serves the header's `toggled` signal and direct calls alike. After a direct call, setting the
// check mark emits `toggled` and enters this method a second time, but then the mark already
// matches and the nesting ends.
void GenerationParamsPanel::setExpanded(bool expanded) {
  body_->setVisible(expanded);
  if (header_->isChecked() != expanded) {
    header_->setChecked(expanded);
  }
  // Drops the arrow and the space after it, two characters in both states, before the new arrow
  // goes in front. The text is read after `setChecked`, since a nested call may just have
  // rewritten it.
  QString text = header_->text().mid(2);
  header_->setText((expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + text);
}

// A temperature of 0.9 with Top-K 50 and 2048 tokens reads "Temperature 0.90  ·  Top-K 50  ·  Max
// tokens 2048". The other parameters are left out.
QString GenerationParamsPanel::summaryText() const {
  return QStringLiteral("Temperature ") + QString::number(data_.temperature, 'f', 2) + QStringLiteral("  ·  Top-K ") +
         QString::number(data_.topK) + QStringLiteral("  ·  Max tokens ") + QString::number(data_.maxNewTokens);
}

void GenerationParamsPanel::refreshSummary() { core::widgets::setPlainText(summary_, summaryText()); }

// Builds the card once for one result; later ones come in through `setResult`. Texts that depend
// on the result or on playback are left to `render`, called last, when all labels and buttons
// exist.
SynthesisResultCard::SynthesisResultCard(const QString& path, qint64 size, const TTSTable& table, QWidget* parent)
    : QWidget(parent), path_(path), size_(size), table_(table) {
  setObjectName(QStringLiteral("tts_synthesis_result"));
  auto* card = new PluginCard(QStringLiteral("check_circle"), ttsKey(table, "plugin_manager.tts.synthesis_result"), this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(card);
  card->body()->addWidget(pluginDivider(card));
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(ttsCaption(ttsKey(table, "plugin_manager.tts.audio_size"), card));
  sizeValue_ = pluginText(QString(), core::theme::TextRole::bodyMedium, card);
  sizeRow->addWidget(sizeValue_, 1);
  card->body()->addLayout(sizeRow);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(ttsCaption(ttsKey(table, "plugin_manager.tts.save_path"), card));
  pathValue_ = pluginText(QString(), core::theme::TextRole::bodySmall, card);
  pathValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pathRow->addWidget(pathValue_, 1);
  card->body()->addLayout(pathRow);
  auto* buttons = new QHBoxLayout;
  play_ = core::widgets::pageButton(QString(), "tonal", card, QStringLiteral("play_arrow"));
  play_->setObjectName(QStringLiteral("tts_play"));
  connect(play_, &QPushButton::clicked, this, [this] { playing_ ? stopAudio() : playAudio(); });
  open_ = core::widgets::pageButton(ttsKey(table, "plugin_manager.tts.open_directory"), "outlined", card, QStringLiteral("folder_open"));
  open_->setObjectName(QStringLiteral("tts_open_directory"));
  connect(open_, &QPushButton::clicked, this, &SynthesisResultCard::openDirectory);
  buttons->addWidget(play_);
  buttons->addWidget(open_);
  buttons->addStretch(1);
  card->body()->addLayout(buttons);
  render();
}

// Playback must not go on once the card with its stop button is gone.
SynthesisResultCard::~SynthesisResultCard() {
  if (player_ != nullptr) {
    player_->stop();
  }
}

// A new path ends the running playback, because the button would otherwise speak of another file;
// the same path lets it play on. `playing_` is cleared by hand so that `render` shows the play
// button without waiting for the player's callback.
void SynthesisResultCard::setResult(const QString& path, qint64 size) {
  if (path != path_ && player_ != nullptr) {
    player_->stop();
    playing_ = false;
  }
  path_ = path;
  size_ = size;
  render();
}

// Brings the labels and the play button in line with `path_`, `size_` and `playing_`, so it has to
// follow a change to them. The accessible name is taken last, from the text just set.
void SynthesisResultCard::render() {
  core::widgets::setPlainText(sizeValue_, ttsSizeText(size_));
  core::widgets::setPlainText(pathValue_, path_);
  play_->setText(playing_ ? ttsKey(table_, "plugin_manager.tts.stop_playback") : ttsKey(table_, "plugin_manager.tts.play"));
  play_->setProperty("variant", playing_ ? "danger" : "tonal");
  play_->setAccessibleName(play_->text());
}

// The player is made on the first press and then reused, with its callbacks set once before
// anything is played.
void SynthesisResultCard::playAudio() {
  if (!player_) {
    player_ = core::audio::makeAudioFilePlayer();
    // The callbacks hold a guarded pointer, which turns null when the card is destroyed, so a late
    // report from the player finds no card and is dropped.
    QPointer<SynthesisResultCard> self(this);
    player_->playingChanged = [self](bool playing) {
      if (self) {
        self->playing_ = playing;
        self->render();
      }
    };
    player_->failed = [self](core::audio::AudioFailure failure, const QString& detail) {
      // A failure is logged even when the card is gone; the user gets a message only when playback
      // is unavailable altogether.
      core::log::log(QStringLiteral("Play audio error: ") + detail, QString::fromLatin1(kTTSDebugLog));
      if (self && failure == core::audio::AudioFailure::unavailable) {
        self->showPlaybackUnavailable();
      }
    };
  }
  player_->stop();
  player_->play(path_);
}

// Does nothing when the card is in no scope, since the feedback service is found through it.
void SynthesisResultCard::showPlaybackUnavailable() {
  if (auto* container = core::state::findScope(this)) {
    container->read(core::feedback::appFeedbackProvider.notifier())
        .error(core::i18n::tr(container, QStringLiteral("core.audio_unavailable"),
                              QStringLiteral("无法播放音频：音频播放模块缺失或无法加载。")));
  }
}

// Clears the flag itself as well, so the button changes at once, and does so even without a
// player.
void SynthesisResultCard::stopAudio() {
  if (player_ != nullptr) {
    player_->stop();
  }
  playing_ = false;
  render();
}

void SynthesisResultCard::openDirectory() {
  // The folder goes to the opener as one argument, never through a shell.
  const QString folder = QFileInfo(path_).absolutePath();
  // Shared so that the coroutine below can keep the shell alive until the command has ended, after
  // this method has returned.
  auto shell = std::shared_ptr<core::file::PlatformShell>(core::file::makePlatformShell());
  // The shell and the folder are parameters, not captures: parameters are copied into the
  // coroutine frame, whereas captures would vanish with the temporary lambda once the coroutine is
  // suspended. The card itself is not used, so it may be destroyed while the command runs.
  [](std::shared_ptr<core::file::PlatformShell> opener, QString target) -> QCoro::Task<void> {
    try {
      const int code = co_await opener->runOpenCommand({target});
      if (code != 0) {
        core::log::log(QStringLiteral("Open folder error: exit code ") + QString::number(code),
                       QString::fromLatin1(kTTSDebugLog));
      }
    } catch (const std::exception& e) {
      core::log::log(QStringLiteral("Open folder error: ") + QString::fromUtf8(e.what()),
                     QString::fromLatin1(kTTSDebugLog));
    }
  }(shell, folder);
}

// Creates the card without any translated text; `updateView` supplies it, along with the folder
// and the visibility of the restore button.
OutputSettingsCard::OutputSettingsCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("tts_output_settings"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* card = new PluginCard(QStringLiteral("settings"), QString(), this);
  title_ = card->titleLabel();
  outer->addWidget(card);
  auto* row = new QHBoxLayout;
  row->addWidget(core::widgets::pageIcon(QStringLiteral("folder"), 20, pluginHintColor(), card));
  auto* texts = new QVBoxLayout;
  pathLabel_ = ttsCaption(QString(), card);
  path_ = pluginText(QString(), core::theme::TextRole::bodyMedium, card);
  texts->addWidget(pathLabel_);
  texts->addWidget(path_);
  row->addLayout(texts, 1);
  choose_ = core::widgets::pageButton(QString(), "outlined", card);
  choose_->setObjectName(QStringLiteral("tts_choose_directory"));
  connect(choose_, &QPushButton::clicked, this, &OutputSettingsCard::chooseDirectory);
  row->addWidget(choose_);
  clear_ = core::widgets::pageIconButton(QStringLiteral("close"), QString(), card, {}, 20);
  clear_->setObjectName(QStringLiteral("tts_restore_temp_dir"));
  // Only clears the stored folder; the card changes because `updateView` watches that provider.
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->read(core::services::ttsSaveDirectoryProvider.notifier()).setState(std::nullopt);
    }
  });
  row->addWidget(clear_);
  card->body()->addLayout(row);
  auto* info = new QHBoxLayout;
  info->addWidget(core::widgets::pageIcon(QStringLiteral("speaker"), 20, pluginHintColor(), card));
  device_ = pluginText(QString(), core::theme::TextRole::bodySmall, card, pluginHintColor());
  info->addWidget(device_, 1);
  card->body()->addLayout(info);
}

// An empty answer from the picker keeps the stored folder. The label is not touched here, as
// `updateView` follows the provider.
void OutputSettingsCard::chooseDirectory() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  const auto pickers = container->read(pluginFilePickersProvider);
  const QString folder = pickers.pickFolder(this, core::i18n::tr(this, QStringLiteral("plugin_manager.tts.choose_save_directory_title")));
  if (!folder.isEmpty()) {
    container->read(core::services::ttsSaveDirectoryProvider.notifier()).setState(folder);
  }
}

// Runs again when the language or the stored folder changes. An unset folder and an empty one both
// show the temporary directory text, but the restore button depends only on whether a folder is
// set.
void OutputSettingsCard::updateView() {
  const auto t = watch(core::i18n::effectiveI18nProvider);
  const auto folder = watch(core::services::ttsSaveDirectoryProvider);
  core::widgets::setPlainText(title_, ttsKey(t, "plugin_manager.tts.output_settings"));
  core::widgets::setPlainText(pathLabel_, ttsKey(t, "plugin_manager.tts.save_path"));
  core::widgets::setPlainText(path_, folder && !folder->isEmpty() ? *folder : ttsKey(t, "plugin_manager.tts.system_temp_dir"));
  choose_->setText(ttsKey(t, "plugin_manager.tts.choose_directory"));
  choose_->setAccessibleName(choose_->text());
  const QString restore = ttsKey(t, "plugin_manager.tts.restore_temp_dir");
  core::widgets::setPlainToolTip(clear_, restore);
  clear_->setAccessibleName(restore);
  clear_->setVisible(folder.has_value());
  core::widgets::setPlainText(device_, ttsKey(t, "plugin_manager.tts.default_output_device"));
}

// The base type is labelled as voice cloning. Values without a case of their own get the general
// unknown label instead of failing.
QString ttsModelTypeLabel(const TTSTable& table, TTSModelType type) {
  switch (type) {
    case TTSModelType::customVoice:
      return ttsKey(table, "plugin_manager.tts.model_type.custom_voice");
    case TTSModelType::voiceDesign:
      return ttsKey(table, "plugin_manager.tts.model_type.voice_design");
    case TTSModelType::base:
      return ttsKey(table, "plugin_manager.tts.model_type.voice_clone");
    default:
      return ttsKey(table, "plugin_manager.unknown_type");
  }
}

// A code with no translation key is shown as it is.
QString ttsNativeLanguageLabel(const TTSTable& table, const QString& code) {
  const auto key = ttsNativeLanguageKey(code);
  return key ? core::i18n::tr(table, *key) : code;
}

// With no models this returns a plain label and no combo box, so callers must not count on finding
// one. `selected` is a position in `models`; the type line below the box is fixed at build time,
// so a new choice needs a rebuilt selector to show its type.
QWidget* ttsModelSelector(const QList<TTSModelInfo>& models, int selected, const TTSTable& table,
                          std::function<void(int)> onChosen, QWidget* parent) {
  if (models.isEmpty()) {
    return pluginText(ttsKey(table, "plugin_manager.tts.models_not_loaded"), core::theme::TextRole::bodyMedium, parent,
                      pluginHintColor());
  }
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  auto* caption = ttsCaption(QStringLiteral("Model"), holder);
  column->addWidget(caption);
  auto* box = new QComboBox(holder);
  box->setObjectName(QStringLiteral("tts_model_selector"));
  core::widgets::setComboBoxTitle(box, QStringLiteral("Model"));  // visible-text-ok: the picker's fixed label
  caption->setBuddy(box);
  for (const auto& model : models) {
    const QString name = model.displayName.isEmpty() ? model.modelId : model.displayName;
    // The tooltip joins what is known: a size label of "1.7B" goes in front of the type label as
    // "1.7B · ", and the description follows on a second line if there is one.
    QString detail = ttsModelTypeLabel(table, model.modelType);
    if (!model.parameterSizeLabel.isEmpty()) {
      detail = model.parameterSizeLabel + QStringLiteral(" · ") + detail;
    }
    box->addItem(name);
    box->setItemData(box->count() - 1,
                     core::widgets::plainToolTip(model.description.isEmpty()
                                                     ? detail
                                                     : detail + QLatin1Char('\n') + model.description),
                     Qt::ToolTipRole);
  }
  box->setCurrentIndex(selected);
  // `activated` is emitted for a choice by the user and not for `setCurrentIndex`, so code that
  // sets the index causes no callback.
  QObject::connect(box, &QComboBox::activated, holder, [onChosen](int index) { onChosen(index); });
  column->addWidget(box);
  // The box accepts an index outside the list and shows nothing; reading `models` with it is not
  // allowed, hence the range check.
  if (selected >= 0 && selected < models.size()) {
    column->addWidget(pluginText(ttsModelTypeLabel(table, models[selected].modelType),
                                 core::theme::TextRole::bodySmall, holder, pluginHintColor()));
  }
  return holder;
}

// An empty list yields a loading text and nothing to choose; the picker does not fill itself later
// and has to be built again when voices arrive. What ends up in `speaker` is the voice ID held as
// item data, not the text shown.
QWidget* ttsSpeakerPicker(const QList<TTSVoiceInfo>& voices, QString& speaker, const TTSTable& table,
                          std::function<void()> onChanged, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  const QString label = ttsKey(table, "plugin_manager.tts.speaker");
  auto* caption = ttsCaption(label, holder);
  column->addWidget(caption);
  if (voices.isEmpty()) {
    column->addWidget(pluginText(ttsKey(table, "common.loading"), core::theme::TextRole::bodyMedium, holder, pluginHintColor()));
    return holder;
  }
  auto* box = new QComboBox(holder);
  box->setObjectName(QStringLiteral("tts_speaker_picker"));
  core::widgets::setComboBoxTitle(box, label);
  caption->setBuddy(box);
  int current = -1;
  // Surrounding spaces are ignored for the match, but the stored string is left unchanged until
  // the user picks.
  const QString wanted = speaker.trimmed();
  for (const auto& voice : voices) {
    const QString& id = voice.voiceId;
    const QString name = voice.name.isEmpty() ? id : voice.name;
    QString shown = name + QStringLiteral("  ") + ttsGenderMark(voice.gender);
    if (!voice.nativeLanguage.isEmpty()) {
      shown += QStringLiteral("  ") + ttsNativeLanguageLabel(table, voice.nativeLanguage);
    }
    box->addItem(shown, id);
    if (!voice.description.isEmpty()) {
      box->setItemData(box->count() - 1, core::widgets::plainToolTip(voice.description), Qt::ToolTipRole);
    }
    if (id == wanted && current < 0) {
      current = box->count() - 1;
    }
  }
  // Adding the first item makes Qt select it. Setting -1 when nothing matched undoes that, so an
  // unknown speaker shows as an empty choice and not as the first voice.
  box->setCurrentIndex(current);
  QObject::connect(box, &QComboBox::activated, holder, [box, &speaker, onChanged](int index) {
    speaker = box->itemData(index).toString();
    onChanged();
  });
  column->addWidget(box);
  return holder;
}

// Works like the speaker picker, down to the loading text for an empty list, but puts an automatic
// entry ahead of the plugin's languages.
QWidget* ttsLanguagePicker(const QList<TTSLanguageInfo>& languages, QString& language, const TTSTable& table,
                           std::function<void()> onChanged, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  auto* caption = ttsCaption(QStringLiteral("Language"), holder);
  column->addWidget(caption);
  if (languages.isEmpty()) {
    column->addWidget(pluginText(ttsKey(table, "common.loading"), core::theme::TextRole::bodyMedium, holder, pluginHintColor()));
    return holder;
  }
  auto* box = new QComboBox(holder);
  box->setObjectName(QStringLiteral("tts_language_picker"));
  core::widgets::setComboBoxTitle(box, QStringLiteral("Language"));  // visible-text-ok: the picker's fixed label
  caption->setBuddy(box);
  const QString wanted = language.trimmed();
  int current = -1;
  // The code is kept as item data, for the handler below to store. The first match wins, so if the
  // plugin also listed "Auto", the entry added first would be chosen.
  const auto add = [&](const QString& code, const QString& name, const QString& hint) {
    box->addItem(name + QStringLiteral("  (") + code + QLatin1Char(')'), code);
    box->setItemData(box->count() - 1, core::widgets::plainToolTip(hint), Qt::ToolTipRole);
    if (code == wanted && current < 0) {
      current = box->count() - 1;
    }
  };
  // Added after the check for an empty list, so automatic detection cannot be picked either until
  // there are languages.
  add(QStringLiteral("Auto"), ttsKey(table, "plugin_manager.auto_detect"), ttsKey(table, "plugin_manager.tts.auto_language_hint"));
  for (const auto& entry : languages) {
    add(entry.languageCode, entry.displayName, entry.languageCode);
  }
  box->setCurrentIndex(current);
  QObject::connect(box, &QComboBox::activated, holder, [box, &language, onChanged](int index) {
    language = box->itemData(index).toString();
    onChanged();
  });
  column->addWidget(box);
  return holder;
}

// Binds the reference fields to `input`, which must outlive the section. Typing in the two text
// fields only stores the text; the checkbox alone also calls `onChanged`.
QWidget* ttsVoiceCloneRefSection(TTSDebugInput& input, const TTSTable& table, std::function<void()> onChanged,
                                 QWidget* parent) {
  auto* holder = new QWidget(parent);
  holder->setObjectName(QStringLiteral("tts_voice_clone_reference"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->addWidget(pluginText(ttsKey(table, "plugin_manager.tts.reference_audio_settings"),
                               core::theme::TextRole::titleSmall, holder));
  auto* audioCaption = ttsCaption(ttsKey(table, "plugin_manager.tts.reference_audio"), holder);
  column->addWidget(audioCaption);
  auto* audio = new QLineEdit(input.referenceAudio, holder);
  audio->setObjectName(QStringLiteral("tts_reference_audio"));
  audio->setPlaceholderText(ttsKey(table, "plugin_manager.tts.reference_audio_hint"));
  audio->setAccessibleName(audioCaption->text());
  audioCaption->setBuddy(audio);
  QObject::connect(audio, &QLineEdit::textChanged, holder, [&input](const QString& text) { input.referenceAudio = text; });
  column->addWidget(audio);
  column->addWidget(pluginText(ttsKey(table, "plugin_manager.tts.reference_audio_helper"),
                               core::theme::TextRole::bodySmall, holder, pluginHintColor(), true));
  auto* textCaption = ttsCaption(ttsKey(table, "plugin_manager.tts.reference_text"), holder);
  column->addWidget(textCaption);
  auto* text = new QPlainTextEdit(input.referenceText, holder);
  text->setObjectName(QStringLiteral("tts_reference_text"));
  text->setPlaceholderText(ttsKey(table, "plugin_manager.tts.reference_text_hint"));
  text->setAccessibleName(textCaption->text());
  text->setTabChangesFocus(true);
  text->setFixedHeight(pluginTextAreaHeight(text, 2));
  textCaption->setBuddy(text);
  QObject::connect(text, &QPlainTextEdit::textChanged, holder, [&input, text] { input.referenceText = text->toPlainText(); });
  column->addWidget(text);
  column->addWidget(pluginText(ttsKey(table, "plugin_manager.tts.reference_text_helper"),
                               core::theme::TextRole::bodySmall, holder, pluginHintColor(), true));
  auto* fade = new QGraphicsOpacityEffect(text);
  text->setGraphicsEffect(fade);
  // Disables and fades the reference text while the checkbox is on. The typed text stays in
  // `input.referenceText`, so it can be edited again when the box is cleared.
  const auto applyFlag = [text, fade](bool on) {
    text->setEnabled(!on);
    fade->setOpacity(on ? 0.4 : 1.0);
  };
  // Applied once by hand, since the checkbox gets the stored flag before its signal is connected.
  applyFlag(input.xVectorOnly);
  auto* only = new QCheckBox(ttsKey(table, "plugin_manager.tts.x_vector_only_mode"), holder);
  only->setObjectName(QStringLiteral("tts_x_vector_only"));
  only->setChecked(input.xVectorOnly);
  core::widgets::setPlainToolTip(only, ttsKey(table, "plugin_manager.tts.x_vector_only_mode_hint"));
  QObject::connect(only, &QCheckBox::toggled, holder, [&input, applyFlag, onChanged](bool on) {
    input.xVectorOnly = on;
    applyFlag(on);
    onChanged();
  });
  column->addWidget(only);
  column->addWidget(pluginText(ttsKey(table, "plugin_manager.tts.x_vector_only_mode_hint"),
                               core::theme::TextRole::bodySmall, holder, pluginHintColor(), true));
  return holder;
}

}  // namespace features::plugin_manager
