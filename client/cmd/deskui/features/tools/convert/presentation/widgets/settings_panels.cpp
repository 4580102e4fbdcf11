/*
 * Builds the settings panels of the conversion pages, the image file card and the bottom action
 * bars. The constructors create the widgets and connect them; setState (setFormat for video) then
 * fills in the texts, the current values and the output preview. User input doesn't settle a value
 * here: it goes out through a callback, and the widgets follow when the page passes the new state
 * back in. Sliders emit their change signal for such updates too, so syncing_ is raised around
 * them to stop the state from being reported back.
 */
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/conversion_settings.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/channel_option.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::TextRole;

namespace {

QLabel* panelTitle(QWidget* parent) {
  auto* title = ctLabel(parent, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title, Tone::onSurface, true);
  return title;
}

QList<ChoiceChips::Choice> numberChoices(std::initializer_list<int> values) {
  QList<ChoiceChips::Choice> choices;
  for (const int v : values) choices.append({v, QString::number(v)});
  return choices;
}

// A slider with a value badge beside it.
QWidget* sliderRow(QWidget* parent, QSlider*& slider, QLabel*& badge, const QString& objectName) {
  // slider and badge are out parameters: the caller passes its members and sets the range and the
  // handler itself. The minimum badge width keeps the slider from changing length between short
  // texts such as "64 kbps" and "320 kbps", as long as they fit in 72 pixels.
  auto* row = new QWidget(parent);
  auto* line = ctRow(row, 12);
  slider = new QSlider(Qt::Horizontal, row);
  slider->setObjectName(objectName);
  badge = ctLabel(row, TextRole::labelLarge, Tone::primary, false);
  setLabelTone(badge, Tone::primary, true);
  badge->setMinimumWidth(72);
  badge->setAlignment(Qt::AlignCenter);
  line->addWidget(slider, 1);
  line->addWidget(badge);
  return row;
}

QWidget* columnOf(QWidget* parent, std::initializer_list<QWidget*> children) {
  auto* box = new QWidget(parent);
  auto* column = ctColumn(box, 10);
  for (auto* child : children) {
    child->setParent(box);
    column->addWidget(child);
  }
  return box;
}

}  // namespace

// ---- Audio ----

AudioConvertSettingsPanel::AudioConvertSettingsPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  // The handlers are taken from callbacks_, since the callbacks parameter was already moved from
  // in the initializer list.
  formats_ = new FormatSelector(QStringLiteral("convert_full_audio_format"), callbacks_.onFormatChanged, this);
  column->addWidget(formats_);
  auto* bitrateBox = new QWidget(this);
  auto* bitrateColumn = ctColumn(bitrateBox, 8);
  bitrateColumn->addWidget(sliderRow(bitrateBox, bitrate_, bitrateBadge_, QStringLiteral("convert_full_audio_bitrate")));
  bitrate_->setRange(64, 320);
  bitrate_->setSingleStep(32);
  bitrate_->setPageStep(32);
  connect(bitrate_, &QSlider::valueChanged, this, [this](int v) {
    if (syncing_) return;
    // The steps of 32 hold for the keys only, while a drag can stop on any number. The distance
    // from 64 is rounded to whole steps: 100 gives 36 / 32 = 1.125, so 1 step and 96; 112 gives
    // 1.5, which lround takes up to 2 steps and 128. The range ends are 8 steps apart, so the
    // result stays within 64 to 320.
    const int snapped = 64 + static_cast<int>(std::lround((v - 64) / 32.0)) * 32;
    if (callbacks_.onBitrateChanged) callbacks_.onBitrateChanged(snapped);
  });
  // The chips are every second stop of the slider and share its callback. A rate such as 96 or 160
  // can be set with the slider alone and has no chip of its own.
  bitrateChips_ = new ChoiceChips(QStringLiteral("convert_full_audio_bitrate_chip"), [this](const QVariant& v) {
    if (callbacks_.onBitrateChanged) callbacks_.onBitrateChanged(v.toInt());
  }, bitrateBox);
  bitrateChips_->setChoices(numberChoices({64, 128, 192, 256, 320}));
  bitrateColumn->addWidget(bitrateChips_);
  bitrateItem_ = new SettingItem(QStringLiteral("graphic_eq"), bitrateBox, this);
  column->addWidget(bitrateItem_);
  sampleRates_ = new ChoiceChips(QStringLiteral("convert_full_audio_sample_rate"), [this](const QVariant& v) {
    if (callbacks_.onSampleRateChanged) callbacks_.onSampleRateChanged(v.toInt());
  }, this);
  QList<ChoiceChips::Choice> rates;
  for (const int hz : {22050, 44100, 48000, 96000}) rates.append({hz, sampleRateLabel(hz)});
  sampleRates_->setChoices(rates);
  sampleItem_ = new SettingItem(QStringLiteral("waves"), sampleRates_, this);
  column->addWidget(sampleItem_);
  auto* channelRow = new QWidget(this);
  auto* channelLine = ctRow(channelRow, 12);
  for (const auto& [count, icon] : {std::pair{1, "hearing"}, std::pair{2, "headphones"}}) {
    auto* option = new ChannelOption(count, QString::fromLatin1(icon), channelRow);
    option->setObjectName(QStringLiteral("convert_full_audio_channels_%1").arg(count));
    // count names an element of the loop's temporary list, so the click handler keeps its own copy
    // in n.
    connect(option, &QPushButton::clicked, this, [this, n = count] {
      if (callbacks_.onChannelsChanged) callbacks_.onChannelsChanged(n);
    });
    channelLine->addWidget(option, 1);
    channels_.append(option);
  }
  channelItem_ = new SettingItem(QStringLiteral("surround_sound"), channelRow, this);
  column->addWidget(channelItem_);
  normalize_ = new SwitchSettingItem(QStringLiteral("convert_full_audio_normalize"), QStringLiteral("volume_up"),
                                     callbacks_.onNormalizeVolumeChanged, this);
  column->addWidget(normalize_);
  preview_ = new OutputPreviewBox(this);
  column->addWidget(preview_);
}

// The test is case-sensitive and expects the upper-case names of the format list: "flac" would
// count as lossy and bring the bitrate controls back.
bool AudioConvertSettingsPanel::isLossless(const QString& format) {
  return format == QLatin1String("FLAC") || format == QLatin1String("WAV");
}

// For FLAC and WAV the bitrate item is hidden, but its slider and chips still get the value, so
// they are right when the page switches back to a lossy format such as MP3.
void AudioConvertSettingsPanel::setState(const AudioPanelState& state) {
  const bool lossless = isLossless(state.format);
  title_->setText(ct(this, "convert_tools.panel.settings_title", QStringLiteral("转换设置")));
  formats_->setState(ct(this, "convert_tools.panel.target_format", QStringLiteral("目标格式")),
                     {"MP3", "WAV", "FLAC", "OGG", "OPUS"}, state.format);
  bitrateItem_->setVisible(!lossless);
  bitrateItem_->setTexts(ct(this, "convert_tools.audio.bitrate", QStringLiteral("比特率")),
                         ct(this, "convert_tools.audio.bitrate_hint", QStringLiteral("越高音质越好，文件越大")));
  // setValue emits valueChanged when the number differs. Without the flag a state of 100 kbps
  // would be sent back to the page as 96.
  syncing_ = true;
  bitrate_->setValue(state.bitrateKbps);
  syncing_ = false;
  const QString kbps = QString::number(state.bitrateKbps) + QStringLiteral(" kbps");
  core::widgets::setPlainText(bitrateBadge_, kbps);
  bitrate_->setAccessibleName(ct(this, "convert_tools.audio.bitrate", QStringLiteral("比特率")));
  bitrateChips_->setSelected(state.bitrateKbps);
  sampleItem_->setTexts(ct(this, "convert_tools.audio.sample_rate", QStringLiteral("采样率")));
  sampleRates_->setSelected(state.sampleRateHz);
  channelItem_->setTexts(ct(this, "convert_tools.audio.channels", QStringLiteral("声道")));
  const QString mono = ct(this, "convert_tools.audio.mono", QStringLiteral("单声道"));
  const QString stereo = ct(this, "convert_tools.audio.stereo", QStringLiteral("立体声"));
  // Anything other than 1 channel is labelled stereo. A state with a count that no option carries
  // leaves both unselected.
  for (auto* option : channels_) {
    option->setLabel(option->channels() == 1 ? mono : stereo);
    option->setSelected(option->channels() == state.channels);
  }
  normalize_->setState(ct(this, "convert_tools.audio.normalize", QStringLiteral("音量归一化")),
                       ct(this, "convert_tools.audio.normalize_hint", QStringLiteral("将音量调整到标准水平")),
                       state.normalizeVolume);
  // The bitrate row is there for lossy formats only and the normalize row only when the switch is
  // on: MP3 with normalizing gives five rows, FLAC without it three.
  QList<std::pair<QString, QString>> rows{{ct(this, "convert_tools.panel.format_row", QStringLiteral("格式")), state.format}};
  if (!lossless) rows.append({ct(this, "convert_tools.audio.bitrate", QStringLiteral("比特率")), kbps});
  rows.append({ct(this, "convert_tools.audio.sample_rate", QStringLiteral("采样率")), sampleRatePreview(state.sampleRateHz)});
  rows.append({ct(this, "convert_tools.audio.channels", QStringLiteral("声道")), state.channels == 1 ? mono : stereo});
  if (state.normalizeVolume) {
    rows.append({ct(this, "convert_tools.audio.normalize_row", QStringLiteral("归一化")),
                 ct(this, "convert_tools.audio.yes", QStringLiteral("是"))});
  }
  preview_->setRows(ct(this, "convert_tools.panel.output_preview", QStringLiteral("输出预览")), rows);
}

// ---- Video ----

VideoConvertSettingsPanel::VideoConvertSettingsPanel(std::function<void(const QString&)> onFormatChanged, QWidget* parent)
    : QWidget(parent) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  formats_ = new FormatSelector(QStringLiteral("convert_full_video_format"), std::move(onFormatChanged), this);
  column->addWidget(formats_);
  // The box looks like a setting but has no handler: the lock icon at its end marks the mode as
  // fixed. Its two texts are filled in by setFormat.
  auto* notice = new CtBox(this, Tone::surfaceHighest, Tone::outline, 12);
  notice->setLook(Tone::surfaceHighest, Tone::outline, 0.5, 0.2);
  auto* row = ctRow(notice, 12, {14, 12, 14, 12});
  row->addWidget(ctIcon(notice, QStringLiteral("speed"), 22, Tone::primary));
  auto* texts = new QWidget(notice);
  auto* textColumn = ctColumn(texts, 2);
  noticeTitle_ = ctLabel(texts, TextRole::bodyMedium, Tone::onSurface);
  setLabelTone(noticeTitle_, Tone::onSurface, true);
  noticeText_ = ctLabel(texts, TextRole::bodySmall, Tone::muted);
  textColumn->addWidget(noticeTitle_);
  textColumn->addWidget(noticeText_);
  row->addWidget(texts, 1);
  row->addWidget(ctIcon(notice, QStringLiteral("lock"), 18, Tone::muted));
  column->addWidget(notice);
  preview_ = new OutputPreviewBox(this);
  column->addWidget(preview_);
}

// The texts are set here and not in the constructor, so calling this again with the same format
// also renews them after a language change. The mode row doesn't depend on the format.
void VideoConvertSettingsPanel::setFormat(const QString& format) {
  title_->setText(ct(this, "convert_tools.panel.settings_title", QStringLiteral("转换设置")));
  formats_->setState(ct(this, "convert_tools.panel.target_format", QStringLiteral("目标格式")),
                     {"MP4", "MKV", "AVI", "MOV", "WEBM", "TS"}, format);
  noticeTitle_->setText(ct(this, "convert_tools.video.direct_copy", QStringLiteral("直接复制流")));
  noticeText_->setText(ct(this, "convert_tools.video.direct_copy_only_subtitle", QStringLiteral("仅更换封装格式，不重新编码音视频内容")));
  preview_->setRows(ct(this, "convert_tools.panel.output_preview", QStringLiteral("输出预览")),
                    {{ct(this, "convert_tools.panel.format_row", QStringLiteral("格式")), format},
                     {ct(this, "convert_tools.video.mode_label", QStringLiteral("模式")),
                      ct(this, "convert_tools.video.direct_copy_mode", QStringLiteral("直接复制"))}});
}

// ---- GIF ----

GifConvertSettingsPanel::GifConvertSettingsPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  auto* widthBox = new QWidget(this);
  auto* widthColumn = ctColumn(widthBox, 8);
  widthColumn->addWidget(sliderRow(widthBox, width_, widthBadge_, QStringLiteral("convert_full_gif_width")));
  width_->setRange(240, 800);
  width_->setSingleStep(40);
  width_->setPageStep(40);
  connect(width_, &QSlider::valueChanged, this, [this](int v) {
    if (syncing_) return;
    // Same snapping as for the bitrate, on a grid of 40 from 240: 490 gives 250 / 40 = 6.25, so 6
    // steps and 480; 500 gives 6.5, which goes up to 7 steps and 520. 800 is 14 whole steps, so
    // the top of the range can be reached.
    const int snapped = 240 + static_cast<int>(std::lround((v - 240) / 40.0)) * 40;
    if (callbacks_.onWidthChanged) callbacks_.onWidthChanged(snapped);
  });
  widthChips_ = new ChoiceChips(QStringLiteral("convert_full_gif_width_chip"), [this](const QVariant& v) {
    if (callbacks_.onWidthChanged) callbacks_.onWidthChanged(v.toInt());
  }, widthBox);
  // All three widths lie on the slider's grid (320 is 2 steps, 480 is 6, 640 is 10), so a chip's
  // value is also a stop of the slider.
  widthChips_->setChoices(numberChoices({320, 480, 640}));
  widthColumn->addWidget(widthChips_);
  widthItem_ = new SettingItem(QStringLiteral("photo_size_select_large"), widthBox, this);
  column->addWidget(widthItem_);
  fps_ = new ChoiceChips(QStringLiteral("convert_full_gif_fps"), [this](const QVariant& v) {
    if (callbacks_.onFpsChanged) callbacks_.onFpsChanged(v.toInt());
  }, this);
  fps_->setChoices(numberChoices({10, 12, 15, 20, 24, 30}));
  fpsItem_ = new SettingItem(QStringLiteral("speed"), fps_, this);
  column->addWidget(fpsItem_);
  colors_ = new ChoiceChips(QStringLiteral("convert_full_gif_colors"), [this](const QVariant& v) {
    if (callbacks_.onColorsChanged) callbacks_.onColorsChanged(v.toInt());
  }, this);
  colors_->setChoices(numberChoices({64, 128, 256}));
  colorsItem_ = new SettingItem(QStringLiteral("palette"), colors_, this);
  column->addWidget(colorsItem_);
  // No choices are set yet: unlike the numbers above, these labels are words, which setState
  // supplies with each update in the current language.
  loops_ = new ChoiceChips(QStringLiteral("convert_full_gif_loop"), [this](const QVariant& v) {
    if (callbacks_.onLoopCountChanged) callbacks_.onLoopCountChanged(v.toInt());
  }, this);
  loopItem_ = new SettingItem(QStringLiteral("loop"), loops_, this);
  column->addWidget(loopItem_);
  optimize_ = new SwitchSettingItem(QStringLiteral("convert_full_gif_optimize"), QStringLiteral("compress"),
                                    callbacks_.onOptimizePaletteChanged, this);
  column->addWidget(optimize_);
  preview_ = new OutputPreviewBox(this);
  column->addWidget(preview_);
}

void GifConvertSettingsPanel::setState(const GifPanelState& state) {
  title_->setText(ct(this, "convert_tools.gif.settings_title", QStringLiteral("GIF 设置")));
  widthItem_->setTexts(ct(this, "convert_tools.gif.width", QStringLiteral("输出宽度")),
                       ct(this, "convert_tools.gif.width_hint", QStringLiteral("高度将按比例自动计算")));
  syncing_ = true;
  width_->setValue(state.width);
  syncing_ = false;
  width_->setAccessibleName(ct(this, "convert_tools.gif.width", QStringLiteral("输出宽度")));
  core::widgets::setPlainText(widthBadge_, QString::number(state.width) + QStringLiteral("px"));
  widthChips_->setSelected(state.width);
  fpsItem_->setTexts(ct(this, "convert_tools.gif.fps", QStringLiteral("帧率 (FPS)")),
                     ct(this, "convert_tools.gif.fps_hint", QStringLiteral("帧率越高越流畅，文件越大")));
  fps_->setSelected(state.fps);
  colorsItem_->setTexts(ct(this, "convert_tools.gif.colors", QStringLiteral("颜色数")),
                        ct(this, "convert_tools.gif.colors_hint", QStringLiteral("颜色越少文件越小")));
  colors_->setSelected(state.colors);
  loopItem_->setTexts(ct(this, "convert_tools.gif.loop", QStringLiteral("循环次数")));
  // The value 0 stands for an endless loop. setSelected has to come after setChoices, because the
  // chip it marks must exist by then.
  loops_->setChoices({{0, ct(this, "convert_tools.gif.loop_infinite", QStringLiteral("无限"))},
                      {1, ct(this, "convert_tools.gif.loop_once", QStringLiteral("1次"))},
                      {3, ct(this, "convert_tools.gif.loop_three", QStringLiteral("3次"))},
                      {5, ct(this, "convert_tools.gif.loop_five", QStringLiteral("5次"))}});
  loops_->setSelected(state.loopCount);
  optimize_->setState(ct(this, "convert_tools.gif.optimize", QStringLiteral("优化大小")),
                      ct(this, "convert_tools.gif.optimize_hint", QStringLiteral("使用调色板优化减少文件大小")),
                      state.optimizePalette);
  // Height, frame count and file size are worked out by gifPreview from width, frame rate and
  // duration alone. A change of colours or of the palette switch therefore leaves the estimate as
  // it is.
  const auto preview = gifPreview(state.width, state.fps, state.durationSeconds);
  const auto n = [](int v) { return QString::number(v); };
  preview_->setRows(
      ct(this, "convert_tools.panel.output_preview", QStringLiteral("输出预览")),
      {{ct(this, "convert_tools.gif.row_duration", QStringLiteral("时长")),
        ct(this, "convert_tools.gif.seconds_value", QStringLiteral("{n} 秒"), {{QStringLiteral("n"), n(preview.seconds)}})},
       {ct(this, "convert_tools.gif.row_size", QStringLiteral("尺寸")),
        n(state.width) + QStringLiteral(" × ") + n(preview.height) + QStringLiteral(" px")},
       {ct(this, "convert_tools.gif.row_fps", QStringLiteral("帧率")), n(state.fps) + QStringLiteral(" FPS")},
       {ct(this, "convert_tools.gif.row_frames", QStringLiteral("帧数")),
        ct(this, "convert_tools.gif.frames_value", QStringLiteral("约 {n} 帧"), {{QStringLiteral("n"), n(preview.frames)}})},
       {ct(this, "convert_tools.gif.row_colors", QStringLiteral("颜色")),
        ct(this, "convert_tools.gif.colors_value", QStringLiteral("{n} 色"), {{QStringLiteral("n"), n(state.colors)}})},
       {ct(this, "convert_tools.gif.row_estimate", QStringLiteral("预估大小")),
        ct(this, "convert_tools.gif.estimate_value", QStringLiteral("约 {n} MB"), {{QStringLiteral("n"), preview.sizeMb}})}});
}

// ---- Timeline ----

TimelineSelector::TimelineSelector(std::function<void(double)> onStartChanged, std::function<void(double)> onDurationChanged,
                                   QWidget* parent)
    : CtBox(parent, Tone::surfaceHighest, Tone::divider, 12),
      onStartChanged_(std::move(onStartChanged)),
      onDurationChanged_(std::move(onDurationChanged)) {
  setLook(Tone::surfaceHighest, Tone::divider, 0.5, 1);
  setObjectName(QStringLiteral("convert_full_gif_timeline"));
  auto* column = ctColumn(this, 12, {16, 14, 16, 14});
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 8);
  headRow->addWidget(ctIcon(head, QStringLiteral("timer"), 20, Tone::primary));
  title_ = ctLabel(head, TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  headRow->addWidget(title_);
  headRow->addStretch(1);
  badge_ = ctLabel(head, TextRole::labelLarge, Tone::secondary, false);
  badge_->setObjectName(QStringLiteral("convert_full_gif_range"));
  headRow->addWidget(badge_);
  column->addWidget(head);
  // Makes one labelled slider line and stores its widgets in the members passed by reference. The
  // fixed widths of label and value make both sliders start and end at the same x, whatever the
  // texts are.
  const auto row = [this, column](QLabel*& label, QSlider*& slider, QLabel*& value, const QString& key) {
    auto* line = new QWidget(this);
    auto* r = ctRow(line, 10);
    label = ctLabel(line, TextRole::bodyMedium, Tone::muted, false);
    label->setFixedWidth(80);
    slider = new QSlider(Qt::Horizontal, line);
    slider->setObjectName(key);
    value = ctLabel(line, TextRole::bodyMedium, Tone::onSurface, false);
    value->setFixedWidth(50);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r->addWidget(label);
    r->addWidget(slider, 1);
    r->addWidget(value);
    column->addWidget(line);
  };
  row(startLabel_, start_, startValue_, QStringLiteral("convert_full_gif_start"));
  row(durationLabel_, duration_, durationValue_, QStringLiteral("convert_full_gif_duration"));
  // The start slider runs in tenths so that its position passes on as a real number.
  connect(start_, &QSlider::valueChanged, this, [this](int v) {
    // Position 37 is reported as 3.7 seconds. The value is passed on unchecked here; the slider's
    // range, set in setState, is what keeps it within the longest allowed start.
    if (!syncing_ && onStartChanged_) onStartChanged_(v / 10.0);
  });
  // setState rounds the top stop up, so it can lie above the longest length. With 7.4 seconds
  // allowed the stops run from 1 to 8: stop 7 reports 7.0, and stop 8 reports 7.4 instead of 8.
  connect(duration_, &QSlider::valueChanged, this, [this](int v) {
    if (syncing_) return;
    // The slider's stops: whole seconds from 1, the top stop the longest allowed length.
    const double value = v >= duration_->maximum() ? maxDuration_ : static_cast<double>(v);
    // The check uses the start and total of the last setState. On a refusal, setState runs with
    // the old values from inside this signal; it moves the slider back, and syncing_ makes the
    // nested signal return at once.
    if (timelineAcceptsDuration(start_s, value, total_s)) {
      if (onDurationChanged_) onDurationChanged_(value);
    } else {
      setState(start_s, duration_s, total_s);  // dropped: the slider stays where the page's value puts it
    }
  });
}

void TimelineSelector::setState(double startSeconds, double durationSeconds, double totalSeconds) {
  // The three values are stored as given, even when timelineRange puts something else on the
  // sliders, because the duration check and rangeText work from them.
  start_s = startSeconds;
  duration_s = durationSeconds;
  total_s = totalSeconds;
  const auto range = timelineRange(startSeconds, durationSeconds, totalSeconds);
  maxStart_ = range.maxStart;
  maxDuration_ = range.maxDuration;
  title_->setText(ct(this, "convert_tools.gif.select_time_range", QStringLiteral("选择时间段")));
  startLabel_->setText(ct(this, "convert_tools.gif.start_time", QStringLiteral("开始时间")));
  durationLabel_->setText(ct(this, "convert_tools.gif.duration", QStringLiteral("持续时间")));
  start_->setAccessibleName(startLabel_->text());
  duration_->setAccessibleName(durationLabel_->text());
  // setRange belongs inside the flag too: narrowing a range moves a slider that is now beyond it,
  // which emits valueChanged. The ranges go before the values, since a slider clamps each value to
  // the range it has at that moment.
  syncing_ = true;
  // Rounded down, so that the last stop can't pass the latest start: 12.34 seconds gives 123 as
  // the top stop, and the slider reports 12.3 at most.
  start_->setRange(0, static_cast<int>(std::floor(range.maxStart * 10)));
  start_->setValue(static_cast<int>(std::round(range.shownStart * 10)));
  // Rounded up, so that a fraction still has a stop: 7.4 gives 8. The lower bound of 1 keeps the
  // range valid when the longest length is 0.
  duration_->setRange(1, std::max(1, static_cast<int>(std::ceil(range.maxDuration))));
  duration_->setPageStep(1);
  duration_->setValue(static_cast<int>(std::round(range.shownDuration)));
  syncing_ = false;
  // The cast cuts the fraction off, so 4.7 seconds reads as 4 here and in the badge.
  const QString whole = QString::number(static_cast<qint64>(durationSeconds));
  core::widgets::setPlainText(badge_, rangeText());
  core::widgets::setPlainText(startValue_, formatTimelineTime(startSeconds));
  core::widgets::setPlainText(durationValue_, ct(this, "convert_tools.gif.duration_seconds_unit", QStringLiteral("{duration}秒"),
                                                  {{QStringLiteral("duration"), whole}}));
}

// Gives the start, the end and the whole seconds in brackets, from the stored values, so setState
// has to store them before it asks for the text. The end is taken from timelineRange rather than
// summed up here.
QString TimelineSelector::rangeText() const {
  const auto range = timelineRange(start_s, duration_s, total_s);
  return formatTimelineTime(start_s) + QStringLiteral(" - ") + formatTimelineTime(range.end) + QStringLiteral(" (") +
         ct(this, "convert_tools.gif.duration_seconds_unit", QStringLiteral("{duration}秒"),
            {{QStringLiteral("duration"), QString::number(static_cast<qint64>(duration_s))}}) +
         QLatin1Char(')');
}

// ---- SVG ----

SvgConvertSettingsPanel::Stepper SvgConvertSettingsPanel::makeStepper(const QString& prefix, QWidget* parent,
                                                                      std::function<void(int)> report) {
  // Builds the label above a frame with minus, value and plus. box isn't returned: the caller
  // finds it again as the parent of label, so label has to stay a direct child of it.
  Stepper stepper;
  auto* box = new QWidget(parent);
  auto* column = ctColumn(box, 4);
  stepper.label = ctLabel(box, TextRole::labelMedium, Tone::muted, false);
  column->addWidget(stepper.label);
  auto* frame = new CtBox(box, Tone::surface, Tone::outline, 10);
  auto* row = ctRow(frame, 4, {4, 2, 4, 2});
  stepper.minus = ctButton(frame, prefix + QStringLiteral("_minus"), "text", QStringLiteral("remove"));
  stepper.value = ctLabel(frame, TextRole::titleSmall, Tone::onSurface, false);
  stepper.value->setAlignment(Qt::AlignCenter);
  stepper.value->setMinimumWidth(44);
  stepper.plus = ctButton(frame, prefix + QStringLiteral("_plus"), "text", QStringLiteral("add"));
  row->addWidget(stepper.minus);
  row->addWidget(stepper.value, 1);
  row->addWidget(stepper.plus);
  column->addWidget(frame);
  // The handlers keep the pointer to the value label, not the Stepper, which is a local here and
  // is handed out by value on return. The label shares its parent with both buttons, so it lives
  // as long as they do.
  QLabel* value = stepper.value;
  // The shown text is the number the step starts from: with 512 on show a click reports 496, and
  // the label changes only when setStepper runs. The text must stay bare digits, because toInt()
  // gives 0 for something like "512 px" and the plus button would then report 16.
  connect(stepper.minus, &QPushButton::clicked, this, [value, report] { report(value->text().toInt() - 16); });
  connect(stepper.plus, &QPushButton::clicked, this, [value, report] { report(value->text().toInt() + 16); });
  return stepper;
}

void SvgConvertSettingsPanel::setStepper(Stepper& stepper, const QString& label, int value) {
  stepper.label->setText(label);
  core::widgets::setPlainText(stepper.value, QString::number(value));
  // The limits of the two buttons. On multiples of 16 they are met exactly: minus takes 32 to 16
  // and then goes off, plus takes 4080 to 4096 and then goes off.
  stepper.minus->setEnabled(value > 16);
  stepper.plus->setEnabled(value < 4096);
  stepper.minus->setToolTip(ct(this, "convert_tools.svg.decrease", QStringLiteral("减少")));
  stepper.plus->setToolTip(ct(this, "convert_tools.svg.increase", QStringLiteral("添加")));
  // Both steppers have the same two tooltips, so the label goes in front to tell a screen reader
  // whether width or height changes. The tooltips are read back here and must be set first.
  stepper.minus->setAccessibleName(label + QLatin1Char(' ') + stepper.minus->toolTip());
  stepper.plus->setAccessibleName(label + QLatin1Char(' ') + stepper.plus->toolTip());
}

SvgConvertSettingsPanel::SvgConvertSettingsPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  folder_ = new OutputDirectoryCard(QStringLiteral("convert_full_svg_output_dir"), [this] {
    if (callbacks_.onPickOutputDirectory) callbacks_.onPickOutputDirectory();
  }, this);
  column->addWidget(folder_);
  formats_ = new FormatSelector(QStringLiteral("convert_full_svg_format"), callbacks_.onFormatChanged, this);
  column->addWidget(formats_);
  hint_ = ctLabel(this, TextRole::bodySmall, Tone::muted);
  column->addWidget(hint_);
  auto* sizeBox = new QWidget(this);
  auto* sizeColumn = ctColumn(sizeBox, 10);
  auto* steppers = new QWidget(sizeBox);
  auto* steppersRow = ctRow(steppers, 8);
  width_ = makeStepper(QStringLiteral("convert_full_svg_width"), steppers, [this](int v) {
    if (callbacks_.onWidthChanged) callbacks_.onWidthChanged(v);
  });
  height_ = makeStepper(QStringLiteral("convert_full_svg_height"), steppers, [this](int v) {
    if (callbacks_.onHeightChanged) callbacks_.onHeightChanged(v);
  });
  lock_ = ctButton(steppers, QStringLiteral("convert_full_svg_lock"), "text", QStringLiteral("link"));
  connect(lock_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onToggleLock) callbacks_.onToggleLock();
  });
  // The parent of each label is the box made by makeStepper. The lock is aligned to the bottom,
  // next to the number frames and not to the labels above them.
  steppersRow->addWidget(width_.label->parentWidget(), 1);
  steppersRow->addWidget(lock_, 0, Qt::AlignBottom);
  steppersRow->addWidget(height_.label->parentWidget(), 1);
  sizeColumn->addWidget(steppers);
  // One tap sends two reports, the width and then the height, so the page's handlers run once with
  // only the new width in place.
  presets_ = new ChoiceChips(QStringLiteral("convert_full_svg_size"), [this](const QVariant& v) {
    if (callbacks_.onWidthChanged) callbacks_.onWidthChanged(v.toInt());
    if (callbacks_.onHeightChanged) callbacks_.onHeightChanged(v.toInt());
  }, sizeBox);
  presets_->setChoices(numberChoices({256, 512, 1024, 2048}));
  sizeColumn->addWidget(presets_);
  sizeItem_ = new SettingItem(QStringLiteral("photo_size_select_large"), sizeBox, this);
  column->addWidget(sizeItem_);
  scales_ = new ChoiceChips(QStringLiteral("convert_full_svg_scale"), [this](const QVariant& v) {
    if (callbacks_.onScaleChanged) callbacks_.onScaleChanged(v.toDouble());
  }, this);
  QList<ChoiceChips::Choice> scales;
  // These four scales are exact in binary floating point, so one that comes back in the state
  // equals the chip's value without a tolerance.
  for (const double s : {1.0, 1.5, 2.0, 3.0}) scales.append({s, scaleLabel(s)});
  scales_->setChoices(scales);
  scaleItem_ = new SettingItem(QStringLiteral("zoom_in"), scales_, this);
  column->addWidget(scaleItem_);
  preview_ = new OutputPreviewBox(this);
  column->addWidget(preview_);
}

void SvgConvertSettingsPanel::setState(const SvgPanelState& state) {
  title_->setText(ct(this, "convert_tools.panel.settings_title", QStringLiteral("转换设置")));
  // No value hides the card, whereas an empty string still counts as a value and keeps it on show.
  folder_->setVisible(state.outputDirectory.has_value());
  if (state.outputDirectory) folder_->setDirectory(*state.outputDirectory);
  formats_->setState(ct(this, "convert_tools.panel.target_format", QStringLiteral("目标格式")), {"PNG", "JPG"}, state.format);
  // Another format leaves the old hint in the label, which is why the visibility below is tied to
  // the same two names.
  if (state.format == QLatin1String("PNG")) {
    hint_->setText(ct(this, "convert_tools.svg.png_hint", QStringLiteral("PNG 支持透明背景")));
  } else if (state.format == QLatin1String("JPG")) {
    hint_->setText(ct(this, "convert_tools.svg.jpg_hint", QStringLiteral("JPG 会使用默认背景渲染")));
  }
  hint_->setVisible(state.format == QLatin1String("PNG") || state.format == QLatin1String("JPG"));
  sizeItem_->setTexts(ct(this, "convert_tools.svg.output_size", QStringLiteral("输出尺寸")));
  setStepper(width_, ct(this, "convert_tools.svg.width", QStringLiteral("宽度")), state.width);
  setStepper(height_, ct(this, "convert_tools.svg.height", QStringLiteral("高度")), state.height);
  // The icon shows the present state and the tooltip the action of the next click: while locked, a
  // closed link with the text for unlocking.
  setButtonIcon(lock_, state.lock ? QStringLiteral("link") : QStringLiteral("link_off"), Tone::primary);
  const QString lockTip = state.lock ? ct(this, "convert_tools.svg.unlock_ratio", QStringLiteral("取消锁定比例"))
                                     : ct(this, "convert_tools.svg.lock_ratio", QStringLiteral("锁定比例"));
  core::widgets::setPlainToolTip(lock_, lockTip);
  lock_->setAccessibleName(lockTip);
  // A preset is a square, so it can be marked only when both sides agree: 512 × 512 marks 512,
  // while 512 × 256 passes an invalid QVariant instead of a number.
  presets_->setSelected(state.width == state.height ? QVariant(state.width) : QVariant());
  scaleItem_->setTexts(ct(this, "convert_tools.svg.scale", QStringLiteral("缩放倍数")),
                       ct(this, "convert_tools.svg.scale_hint", QStringLiteral("基于指定尺寸的额外缩放")));
  scales_->setSelected(state.scale);
  // The product is cut, not rounded: 333 at a scale of 1.5 is 499.5 and is shown as 499.
  const auto whole = [](double v) { return QString::number(static_cast<qint64>(v)); };
  preview_->setRows(ct(this, "convert_tools.panel.output_preview", QStringLiteral("输出预览")),
                    {{ct(this, "convert_tools.panel.format_row", QStringLiteral("格式")), state.format},
                     {ct(this, "convert_tools.svg.size_row", QStringLiteral("尺寸")),
                      whole(state.width * state.scale) + QStringLiteral(" × ") + whole(state.height * state.scale) +
                          QStringLiteral(" px")},
                     {ct(this, "convert_tools.svg.scale_row", QStringLiteral("缩放")), scaleLabel(state.scale)}});
}

// ---- ICO ----

IcoSizeChip::IcoSizeChip(int size, std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent), size_(size) {
  setObjectName(QStringLiteral("convert_full_ico_size_%1").arg(size));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(70, 64);
  // paintEvent draws this name as the chip's text, so changing it changes both.
  setAccessibleName(QString::number(size) + QStringLiteral("px"));  // visible-text-ok: unit symbol
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    // A checkable button has already flipped its checked state when clicked is emitted. It is put
    // back to selected_, so the chip changes only when the page answers with setSelected.
    setChecked(selected_);
    if (onTap) onTap();
  });
}

void IcoSizeChip::setSelected(bool selected) {
  selected_ = selected;
  setChecked(selected);
  update();
}

void IcoSizeChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved in by half a pixel so that the 1 pixel border falls on whole pixels; on the edge itself
  // half of it would be clipped.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setBrush(toneColor(this, selected_ ? Tone::primary : Tone::surfaceHighest));
  painter.setPen(QPen(selected_ ? toneColor(this, Tone::primary) : toneColor(this, Tone::outline, 0.3), 1));
  painter.drawRoundedRect(box, 10, 10);
  const QColor content = toneColor(this, selected_ ? Tone::onPrimary : Tone::muted);
  core::theme::MaterialIcons::paint(painter, QRectF(box.center().x() - 11, 8, 22, 22), QStringLiteral("crop_square"), content);
  painter.setPen(toneColor(this, selected_ ? Tone::onPrimary : Tone::onSurface));
  painter.setFont(font());
  painter.drawText(QRectF(0, 34, box.width(), 22), Qt::AlignCenter, accessibleName());
  if (hasFocus()) {
    // The focus ring is drawn inside the chip, as painting is clipped to the widget. With an inset
    // of 1.5 in total the 2 pixel pen covers 0.5 to 2.5 from the edge.
    painter.setPen(QPen(toneColor(this, Tone::primary), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
  }
}

IcoGenerateSettingsPanel::IcoGenerateSettingsPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  folder_ = new OutputDirectoryCard(QStringLiteral("convert_full_ico_output_dir"), [this] {
    if (callbacks_.onPickOutputDirectory) callbacks_.onPickOutputDirectory();
  }, this);
  column->addWidget(folder_);
  auto* presetBox = new QWidget(this);
  auto* presetColumn = ctColumn(presetBox, 8);
  // The order has to match the texts list in setState, which pairs texts and buttons by index. The
  // ids are passed to onSelectPreset and are also the end of the object names.
  const QList<std::pair<QString, QString>> presets{{"windows", "desktop_windows"}, {"macos", "laptop_mac"},
                                                   {"web", "public"}, {"all", "select_all"}};
  for (const auto& [id, icon] : presets) {
    auto* button = ctButton(presetBox, QStringLiteral("convert_full_ico_preset_") + id, "tonal", icon);
    button->setMinimumHeight(56);
    button->setStyleSheet(QStringLiteral("text-align:left;padding-left:14px;padding-right:14px;"));
    const QString presetId = id;
    connect(button, &QPushButton::clicked, this, [this, presetId] {
      if (callbacks_.onSelectPreset) callbacks_.onSelectPreset(presetId);
    });
    presetColumn->addWidget(button);
    presets_.append({button, nullptr});
  }
  presetItem_ = new SettingItem(QStringLiteral("style"), presetBox, this);
  column->addWidget(presetItem_);
  auto* sizesBox = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(sizesBox, 10, 10);
  wrap->setContentsMargins(Insets::none);
  // The chips are appended in the order of kIcoSizesOnOffer, and setState relies on it when it
  // looks up the size of chip i in that list.
  for (const int size : kIcoSizesOnOffer) {
    auto* chip = new IcoSizeChip(size, [this, size] {
      if (callbacks_.onToggleSize) callbacks_.onToggleSize(size);
    }, sizesBox);
    wrap->addWidget(chip);
    chips_.append(chip);
  }
  sizesItem_ = new SettingItem(QStringLiteral("photo_size_select_small"), sizesBox, this);
  column->addWidget(sizesItem_);
  auto* tip = new CtBox(this, Tone::warningBackground, Tone::warning, 12);
  tip->setLook(Tone::warningBackground, Tone::warning, 1, 0.4);
  auto* tipRow = ctRow(tip, 10, {14, 12, 14, 12});
  tipRow->addWidget(ctIcon(tip, QStringLiteral("tips_and_updates"), 20, Tone::warning), 0, Qt::AlignTop);
  auto* tipTexts = new QWidget(tip);
  auto* tipColumn = ctColumn(tipTexts, 2);
  tipTitle_ = ctLabel(tipTexts, TextRole::bodyMedium, Tone::warning);
  setLabelTone(tipTitle_, Tone::warning, true);
  tipText_ = ctLabel(tipTexts, TextRole::bodySmall, Tone::onSurface);
  tipColumn->addWidget(tipTitle_);
  tipColumn->addWidget(tipText_);
  tipRow->addWidget(tipTexts, 1);
  column->addWidget(tip);
  preview_ = new OutputPreviewBox(this);
  column->addWidget(preview_);
}

void IcoGenerateSettingsPanel::setState(const IcoPanelState& state) {
  title_->setText(ct(this, "convert_tools.ico.settings_title", QStringLiteral("图标设置")));
  folder_->setVisible(state.outputDirectory.has_value());
  if (state.outputDirectory) folder_->setDirectory(*state.outputDirectory);
  presetItem_->setTexts(ct(this, "convert_tools.ico.presets", QStringLiteral("快捷预设")));
  // One entry per preset button, in the constructor's order; a new button without an entry here
  // would read past the end of this list. The sizes in these lines are just text: what a preset
  // selects is up to the handler of onSelectPreset.
  const QList<std::pair<QString, QString>> texts{
      {ct(this, "convert_tools.ico.preset_windows", QStringLiteral("Windows 应用")), QStringLiteral("16, 32, 48, 256")},
      {ct(this, "convert_tools.ico.preset_macos", QStringLiteral("macOS 应用")), QStringLiteral("16, 32, 64, 128, 256, 512")},
      {ct(this, "convert_tools.ico.preset_web", QStringLiteral("网站 Favicon")), QStringLiteral("16, 32, 48")},
      {ct(this, "convert_tools.ico.preset_all", QStringLiteral("全部尺寸")),
       ct(this, "convert_tools.ico.preset_all_hint", QStringLiteral("所有可用尺寸"))}};
  for (qsizetype i = 0; i < presets_.size(); ++i) {
    presets_[i].first->setText(texts[i].first + QLatin1Char('\n') + texts[i].second);
    presets_[i].first->setAccessibleName(presets_[i].first->text());
  }
  sizesItem_->setTexts(ct(this, "convert_tools.ico.sizes", QStringLiteral("包含尺寸")),
                       ct(this, "convert_tools.ico.sizes_hint", QStringLiteral("选择要包含在 ICO 中的尺寸")));
  // The page owns the set of sizes; a chip is on exactly when its size is in it. A selected size
  // with no chip still counts in the preview below.
  for (qsizetype i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(state.selectedSizes.contains(kIcoSizesOnOffer[i]));
  tipTitle_->setText(ct(this, "convert_tools.ico.tip_title", QStringLiteral("提示")));
  tipText_->setText(ct(this, "convert_tools.ico.tip", QStringLiteral("建议使用 512×512 像素以上的正方形 PNG 图片作为源图，以获得最佳效果。")));
  QStringList sizes;
  for (const int size : sortedSizes(state.selectedSizes)) sizes.append(QString::number(size));
  preview_->setRows(ct(this, "convert_tools.panel.output_preview", QStringLiteral("输出预览")),
                    {{ct(this, "convert_tools.panel.format_row", QStringLiteral("格式")), QStringLiteral("ICO")},
                     {ct(this, "convert_tools.ico.count_row", QStringLiteral("尺寸数")),
                      ct(this, "convert_tools.ico.count_value", QStringLiteral("{count} 个"),
                         {{QStringLiteral("count"), QString::number(state.selectedSizes.size())}})},
                     {ct(this, "convert_tools.ico.includes_row", QStringLiteral("包含")), sizes.join(QStringLiteral(", "))}});
}

// ---- Image ----

ImageConvertSettingsPanel::ImageConvertSettingsPanel(bool batch, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), batch_(batch), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 18);
  title_ = panelTitle(this);
  column->addWidget(title_);
  // The batch flag picks the object name prefix here and the title in setState; the controls and
  // their callbacks are the same in both modes.
  const QString prefix = batch ? QStringLiteral("convert_lite_batch") : QStringLiteral("convert_lite_image");
  formats_ = new FormatSelector(prefix + QStringLiteral("_format"), callbacks_.onFormatChanged, this);
  column->addWidget(formats_);
  quality_ = new QualitySlider(prefix + QStringLiteral("_quality"), callbacks_.onQualityChanged, this);
  qualityItem_ = new SettingItem(QStringLiteral("high_quality"), quality_, this);
  column->addWidget(qualityItem_);
  lossless_ = new SwitchSettingItem(prefix + QStringLiteral("_lossless"), QStringLiteral("diamond"),
                                    callbacks_.onLosslessChanged, this);
  column->addWidget(lossless_);
  hint_ = ctLabel(this, TextRole::bodySmall, Tone::muted);
  column->addWidget(hint_);
}

void ImageConvertSettingsPanel::setState(const ImagePanelState& state) {
  title_->setText(batch_ ? ct(this, "convert_tools.image.batch_settings_title", QStringLiteral("批量设置"))
                         : ct(this, "convert_tools.panel.settings_title", QStringLiteral("转换设置")));
  formats_->setState(ct(this, "convert_tools.panel.target_format", QStringLiteral("目标格式")), state.formats, state.format);
  qualityItem_->setTexts(ct(this, "convert_tools.image.quality", QStringLiteral("质量")),
                         ct(this, "convert_tools.image.quality_hint", QStringLiteral("仅对有损格式（如 JPG）有效")));
  // Quality runs from 10 to 100. It and the lossless switch stay on show for every format; their
  // hint texts say which formats they act on.
  quality_->setState(state.quality, 10, 100);
  quality_->slider()->setAccessibleName(ct(this, "convert_tools.image.quality", QStringLiteral("质量")));
  lossless_->setState(ct(this, "convert_tools.image.lossless", QStringLiteral("无损模式")),
                      ct(this, "convert_tools.image.lossless_hint", QStringLiteral("仅对 PNG 有效，JPG 会使用最高质量。")),
                      state.lossless);
  core::widgets::setPlainText(hint_, state.hint);
}

ImageConvertFilePreview::ImageConvertFilePreview(QWidget* parent) : CtBox(parent, Tone::surfaceLowest, Tone::divider, 12) {
  setLook(Tone::surfaceLowest, Tone::divider, 1, 0.3);
  setObjectName(QStringLiteral("convert_lite_image_preview"));
  auto* row = ctRow(this, 14, {12, 12, 12, 12});
  thumbnail_ = new QLabel(this);
  thumbnail_->setObjectName(QStringLiteral("convert_lite_image_preview_thumbnail"));
  thumbnail_->setFixedSize(64, 64);
  thumbnail_->setAlignment(Qt::AlignCenter);
  row->addWidget(thumbnail_);
  auto* texts = new QWidget(this);
  auto* column = ctColumn(texts, 4);
  name_ = ctLabel(texts, TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(name_, Tone::onSurface, true);
  extension_ = ctLabel(texts, TextRole::labelMedium, Tone::muted, false);
  column->addWidget(name_);
  column->addWidget(extension_);
  row->addWidget(texts, 1);
  // The icon pixmaps are coloured when they are made, so a new theme needs new ones; a decoded
  // picture is just set again.
  core::theme::onThemeChange(this, [this] { showThumbnail(); });
}

void ImageConvertFilePreview::setPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  const QString name = lastSegment(path);
  core::widgets::setPlainText(name_, name);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot at the start doesn't begin an extension: ".profile" and "README" show none,
  // "photo.final.jpg" shows JPG.
  core::widgets::setPlainText(extension_, dot > 0 ? name.mid(dot + 1).toUpper() : QString());
  image_ = QImage();
  // The decode runs on a worker; until it answers the tile shows a plain picture icon.
  thumbnailLoad_.loadChecked(path, [this, path](const ConvertThumbnailOutcome& made) {
    // A decode without a result leaves image_ null, which shows as the broken picture; a reported
    // problem also goes to onProblem_ with the path it belongs to.
    image_ = made.image;
    showThumbnail();
    if (made.problem && onProblem_) onProblem_(path, made.problem);
  });
  // Has to follow loadChecked: before it isLoading() would not be true yet, and with image_ just
  // emptied the broken picture would show instead of the waiting icon.
  showThumbnail();
}

void ImageConvertFilePreview::clear() {
  // Emptying path_ matters for the next call: otherwise setPath would take the same file as
  // already shown and not load it again.
  path_.clear();
  image_ = QImage();
  thumbnailLoad_.clear();
}

// The order of the tests matters: while loading image_ is null as well, so the loading case has to
// come before the one for a failed decode.
void ImageConvertFilePreview::showThumbnail() {
  if (thumbnailLoad_.isLoading()) {
    thumbnail_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("image"), 32, toneColor(this, Tone::muted)));
  } else if (image_.isNull()) {
    thumbnail_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("broken_image"), 32, toneColor(this, Tone::neutral)));
  } else {
    thumbnail_->setPixmap(QPixmap::fromImage(image_));
  }
}

// ---- Bottom bars ----

ConvertActionBottomBar::ConvertActionBottomBar(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  auto* row = ctRow(this, 10, {20, 12, 20, 12});
  row->addStretch(1);
  clear_ = ctButton(this, look_.prefix + QStringLiteral("_clear"), "outlined", QStringLiteral("delete_sweep"));
  // The buttons are connected once and call whatever handler the last setState stored, so a new
  // handler needs no new connection.
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (onClear_) onClear_();
  });
  start_ = ctButton(this, look_.prefix + QStringLiteral("_start"), "filled", look_.icon, Tone::onPrimary);
  start_->setMinimumWidth(150);
  connect(start_, &QPushButton::clicked, this, [this] {
    if (onStart_) onStart_();
  });
  // A child of the button, not of the bar, so it is drawn over the button and moves with it. No
  // layout holds it, and setState positions it.
  ring_ = new core::widgets::ProgressRing(16, true, start_);
  ring_->hide();
  row->addWidget(clear_);
  row->addWidget(start_);
}

void ConvertActionBottomBar::setState(bool hasFile, bool busy, std::function<void()> onClear, std::function<void()> onStart) {
  onClear_ = std::move(onClear);
  onStart_ = std::move(onStart);
  clear_->setVisible(hasFile);
  clear_->setText(ct(this, "convert_tools.clear", QStringLiteral("清空")));
  // The texts go through escapeMnemonics, since Qt takes an ampersand in a button text as a
  // shortcut mark and wouldn't show it.
  start_->setText(core::widgets::escapeMnemonics(
      busy ? core::i18n::tr(this, QString::fromUtf8(look_.busyKey), look_.busyFallback)
           : core::i18n::tr(this, QString::fromUtf8(look_.idleKey), look_.idleFallback)));
  setButtonIcon(start_, busy ? QString() : look_.icon, Tone::onPrimary);
  ring_->setVisible(busy);
  // Centres the 16 pixel ring at the button's present height: 40 gives y = 12. It isn't placed
  // again until the next setState.
  ring_->move(14, (start_->height() - 16) / 2);
  // busy alone doesn't disable the button: a page that wants it off passes an empty onStart.
  start_->setEnabled(static_cast<bool>(onStart_));
}

// This bar and the two below add no behaviour: each passes its object name prefix, its icon, and a
// translation key with fallback for the idle and the busy text.
VideoToGifBottomBar::VideoToGifBottomBar(QWidget* parent)
    : ConvertActionBottomBar({QStringLiteral("convert_full_gif"), QStringLiteral("gif_box"), "convert_tools.gif.generate",
                              QStringLiteral("生成 GIF"), "convert_tools.gif.generating", QStringLiteral("生成中...")},
                             parent) {}

SvgConvertBottomBar::SvgConvertBottomBar(QWidget* parent)
    : ConvertActionBottomBar({QStringLiteral("convert_full_svg"), QStringLiteral("transform"),
                              "convert_tools.start_convert", QStringLiteral("开始转换"), "convert_tools.converting",
                              QStringLiteral("转换中...")},
                             parent) {}

IcoGenerateBottomBar::IcoGenerateBottomBar(QWidget* parent)
    : ConvertActionBottomBar({QStringLiteral("convert_full_ico"), QStringLiteral("apps"), "convert_tools.ico.generate",
                              QStringLiteral("生成 ICO"), "convert_tools.ico.generating", QStringLiteral("生成中...")},
                             parent) {}

}  // namespace features::convert_tools
