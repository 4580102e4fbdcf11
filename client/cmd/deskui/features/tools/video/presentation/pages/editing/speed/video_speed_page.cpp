/*
 * Changes the playback speed of one video and shows the resulting duration before the job runs.
 * The slider and the preset chips both end in setSpeed(), which stores the value and calls
 * render() to refresh the texts, colours, chips and button. Choosing a file goes through rebuild()
 * instead, which replaces the selector, the info panel and the settings and then renders. The same
 * text form of the speed serves the display, the chips' object names and the output name, so a
 * change to it reaches all three.
 */
#include "features/tools/video/presentation/pages/editing/speed/video_speed_page.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_info_panel.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// Each preset lies on a slider step, being 0.25 plus a multiple of 0.05: 1.5 is step 25 and 3.0 is
// step 55. A preset between two steps would leave the handle slightly off its value.
const double kSpeedPresets[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// The plain text format keeps Qt from reading markup in a translated string.
QLabel* speedText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

QString videoSpeedText(double speed) {
  QString text = QString::number(speed, 'g', 17);
  // The shortest form that reads back the same.
  for (int precision = 1; precision <= 17; ++precision) {
    // For 0.25, one digit reads back as a different value, while two digits give 0.25, which
    // matches and ends the loop. Seventeen digits restore any finite double, so a match is found
    // for those at the latest there.
    const QString candidate = QString::number(speed, 'g', precision);
    if (candidate.toDouble() == speed) {
      text = candidate;
      break;
    }
  }
  // Whole speeds get a decimal, so 2 becomes 2.0. A text with an exponent is left alone, because
  // .0 after the exponent would not be a number.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

VideoSpeedPage::VideoSpeedPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("speed"), QColor()}, VideoPageFallbacks::english, parent) {
  setObjectName(QStringLiteral("video_speed_page"));
  rebuild();
}

// Counts in milliseconds and rounds to the nearest one: 10 s at 4x gives 2500 ms, and at 0.25x it
// gives 40000 ms. The speed must not be zero; the slider and the chips keep it between 0.25 and 4.
VideoDuration VideoSpeedPage::newDuration() const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(original_).count();
  return std::chrono::milliseconds(std::llround(static_cast<double>(ms) / speed_));
}

// Splits at 1 in the same way as speedLabel(), so colour and wording agree; exactly 1 falls
// through both tests.
QColor VideoSpeedPage::speedColor(double speed) const {
  if (speed < 1) return videoAccentColor(this, VideoAccent::info);
  if (speed > 1) return videoAccentColor(this, VideoAccent::warning);
  return videoAccentColor(this, VideoAccent::success);
}

QString VideoSpeedPage::speedLabel(double speed) const {
  if (speed < 1) return t("video_tools.speed.slow_label", "慢速 {speed}x", {{QStringLiteral("speed"), videoSpeedText(speed)}});
  if (speed > 1) return t("video_tools.speed.fast_label", "快进 {speed}x", {{QStringLiteral("speed"), videoSpeedText(speed)}});
  return t("video_tools.speed.normal_label", "正常速度");
}

void VideoSpeedPage::pickFile() {
  const auto path = pickOne(t("video_tools.speed.select_video_dialog", "Select a video to change speed"), videoPickerExtensions());
  if (path) (void)selectFile(*path);
}

QCoro::Task<bool> VideoSpeedPage::selectFile(QString path) {
  // Nothing is stored until the load succeeds, so a failure keeps the earlier video and its
  // duration. The chosen speed carries over to the next video.
  const auto metadata = co_await loadPickedMetadataWithDuration(path);
  if (!metadata) co_return false;
  inputPath_ = path;
  metadata_ = metadata;
  // The dereference relies on the loader returning metadata that has a duration. This has to come
  // before rebuild(), which shows the value in the badge and in the comparison.
  original_ = *metadata->duration;
  rebuild();
  co_return true;
}

void VideoSpeedPage::setSpeed(double speed) {
  speed_ = speed;
  render();
}

QCoro::Task<> VideoSpeedPage::process() {
  if (!inputPath_ || processing_) co_return;
  // At a speed of 1.5 the suffix is _speed1.5x.
  const QString output =
      freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_speed") + videoSpeedText(speed_) + QLatin1Char('x')));
  co_await runJob(jobs::Speed{*inputPath_, output, speed_},
                  {t("video_tools.feedback.speed_saved", "Saved to {file}"),
                   t("video_tools.feedback.speed_complete_title", "Speed processing complete"),
                   t("video_tools.feedback.speed_failed", "Speed processing failed: {error}"), {}});
}

QWidget* VideoSpeedPage::buildSettings() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xlPlus);
  auto* body = new QWidget;
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(Insets::none);
  inner->setSpacing(Spacing::xlPlus);
  auto* displayBox = new QFrame(body);
  displayBox->setObjectName(QStringLiteral("video_speed_display"));
  auto* displayColumn = new QVBoxLayout(displayBox);
  displayColumn->setAlignment(Qt::AlignCenter);
  display_ = speedText(QString(), displayBox);
  display_->setAlignment(Qt::AlignCenter);
  label_ = speedText(QString(), displayBox);
  label_->setObjectName(QStringLiteral("video_speed_label"));
  label_->setAlignment(Qt::AlignCenter);
  displayColumn->addWidget(display_);
  displayColumn->addWidget(label_, 0, Qt::AlignHCenter);
  inner->addWidget(displayBox);
  slider_ = new QSlider(Qt::Horizontal, body);
  slider_->setObjectName(QStringLiteral("video_speed_slider"));
  slider_->setRange(0, 75);  // 0.25 + 0.05 per step
  // Set before the signal is connected. Otherwise a change here would run setSpeed() and render()
  // while display_ exists but newDuration_, arrow_ and chips_ are still null. A speed of 1.0 gives
  // step 15.
  slider_->setValue(static_cast<int>(std::lround((speed_ - 0.25) / 0.05)));
  slider_->setAccessibleName(t("video_tools.speed.playback_speed", "播放速度"));
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // Rounding to two decimals and reading the text back removes the noise of the multiplication,
    // so the value equals the matching preset and its chip lights up: step 15 gives exactly 1.0.
    setSpeed(QString::number(0.25 + step * 0.05, 'f', 2).toDouble());
  });
  inner->addWidget(slider_);
  auto* ticks = new QHBoxLayout;
  for (const char* tick : {"0.25x", "1x", "2x", "4x"}) {
    auto* l = speedText(QString::fromLatin1(tick), body);
    core::theme::setVariant(l, "tone", "variant");
    ticks->addWidget(l);
    ticks->addStretch(1);
  }
  inner->addLayout(ticks);
  inner->addWidget(speedText(t("video_tools.speed.quick_select", "快捷选择"), body));
  chips_ = new QWidget(body);
  auto* wrap = new core::widgets::WrapLayout(chips_, 8, 8);
  for (const double preset : kSpeedPresets) {
    const QString speed = videoSpeedText(preset) + QLatin1Char('x');
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(speed), chips_);
    chip->setObjectName(QStringLiteral("video_speed_preset_") + videoSpeedText(preset));
    chip->setAutoDefault(false);
    chip->setCheckable(true);
    chip->setAccessibleName(speed);
    core::theme::setVariant(chip, "variant", "chip");
    connect(chip, &QPushButton::clicked, this, [this, preset] {
      // With the signal blocked the handle moves without a second setSpeed() from the slider; the
      // preset's own value is stored by the call below.
      const QSignalBlocker block(slider_);
      slider_->setValue(static_cast<int>(std::lround((preset - 0.25) / 0.05)));
      setSpeed(preset);
    });
    wrap->addWidget(chip);
  }
  inner->addWidget(chips_);
  column->addWidget(new SettingsSection(t("video_tools.speed.playback_speed", "播放速度"), QStringLiteral("speed"), {body}));
  auto* compare = new QFrame;
  compare->setObjectName(QStringLiteral("video_speed_compare"));
  auto* row = new QHBoxLayout(compare);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  // The value label goes out through the reference, so the caller can keep it. Only the new
  // duration is kept in a member; the original one changes only with a new video, and that
  // rebuilds the panel.
  const auto box = [compare](const QString& caption, QLabel*& value, const QString& text) {
    auto* b = new QWidget(compare);
    auto* col = new QVBoxLayout(b);
    col->setContentsMargins(Insets::all(Spacing::md));
    value = speedText(text, b);
    value->setAlignment(Qt::AlignCenter);
    core::theme::setTextRole(value, core::theme::TextRole::titleMedium);
    auto* cap = speedText(caption, b);
    cap->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(cap, "tone", "variant");
    col->addWidget(value);
    col->addWidget(cap);
    return b;
  };
  QLabel* originalValue = nullptr;
  row->addWidget(box(t("video_tools.speed.original_duration", "原始时长"), originalValue, formatDurationCompact(original_)), 1);
  // The colour is read from the page's current speed rather than fixed here, so the refresh() in
  // render() can pick up a change.
  arrow_ = new core::widgets::ThemedIcon(compare, QStringLiteral("arrow_forward"), 22,
                                         [this](const QWidget*) { return speedColor(speed_); });
  row->addWidget(arrow_);
  row->addWidget(box(t("video_tools.speed.new_duration", "变速后时长"), newDuration_, QString()), 1);
  newDuration_->setObjectName(QStringLiteral("video_speed_new_duration"));
  column->addWidget(compare);
  return panel;
}

void VideoSpeedPage::rebuild() {
  frame()->setTexts(t("video_tools.speed.title", "Adjust Speed"),
                    t("video_tools.speed.description",
                      "Change playback speed to create slow motion or fast-forward effects. Supports 0.25x to 4x."));
  // Cleared first, because without an input buildSettings() does not run, and render() must then
  // find null rather than widgets of an earlier panel.
  display_ = label_ = newDuration_ = nullptr;
  arrow_ = nullptr;
  slider_ = nullptr;
  chips_ = nullptr;
  VideoFileSelectorOptions selector{inputPath_, [this] { pickFile(); },
                                    t("video_tools.speed.select_video", "Select a video to change speed"),
                                    videoFormatHint(), QStringLiteral("movie")};
  if (metadata_) {
    if (metadata_->fileSize) selector.subtitle = formatFileSize(*metadata_->fileSize);
    selector.badge = formatDurationCompact(original_);
  }
  frame()->setPreview(new VideoFileSelector(std::move(selector), frame()));
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  frame()->setSettings(inputPath_ ? buildSettings() : buildEmptySettings(QStringLiteral("speed"), selectVideoFirst()));
  render();
}

void VideoSpeedPage::render() {
  const QColor accent = speedColor(speed_);
  frame()->setAccent(accent);
  // buildSettings() sets display_ along with the label, the duration, the arrow and the chips, so
  // this one check covers them all. A widget used below has to be created there too.
  if (display_ != nullptr) {
    display_->setText(videoSpeedText(speed_) + QLatin1Char('x'));
    display_->setStyleSheet(QStringLiteral("color: %1; font-size: 34px; font-weight: 700;").arg(videoCss(accent)));
    label_->setText(speedLabel(speed_));
    QColor tint = accent;
    tint.setAlphaF(0.14);
    label_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 4px 12px;")
                              .arg(videoCss(tint), videoCss(accent)));
    core::widgets::setPlainText(newDuration_, formatDurationCompact(newDuration()));
    newDuration_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(accent)));
    arrow_->refresh();
    // Chips are matched by object name, which ends in the formatted speed; at 1.1 none matches and
    // all are unchecked. This also checks the current chip again after a click on it has unchecked
    // it.
    for (auto* chip : chips_->findChildren<QPushButton*>()) {
      chip->setChecked(chip->objectName() == QStringLiteral("video_speed_preset_") + videoSpeedText(speed_));
    }
  }
  // An input alone enables the run, so a speed of 1.0 can be started too.
  frame()->processButton()->setState(t("video_tools.speed.start", "Start speed change"), QStringLiteral("speed"),
                                     inputPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
