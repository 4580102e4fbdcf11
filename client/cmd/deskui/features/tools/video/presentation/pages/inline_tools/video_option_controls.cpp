/*
 * Qt widgets that let the user set the parameters of a video tool: volume, time point, frame
 * extraction, thumbnail, bitrate, resolution and frame rate. The helpers in the unnamed namespace
 * build the shared pieces (titles, captioned fields, chip rows, segments) and parse field text
 * into optionals. Each constructor fills the controls first and connects signals around them
 * without calling the owner's callbacks, so the owner must already hold the same starting values.
 * Text fields listen to textEdited, which Qt emits for typing but not for setText, so a preset
 * that writes into a field has to call the callback itself.
 */
#include "features/tools/video/presentation/pages/inline_tools/video_option_controls.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

QLabel* optionTitle(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(label, core::theme::TextRole::titleSmall);
  return label;
}

// Builds the bare line edit; labelledField() then adds the visible caption. A non-empty suffix
// also joins the accessible name, so "Video bitrate" with "kbps" is announced as "Video bitrate
// kbps". Callers that show the unit as a label beside the field pass an empty suffix here and give
// the unit to labelledField() instead.
QLineEdit* optionField(QWidget* parent, const QString& label, const QString& text, const QString& suffix) {
  auto* field = new QLineEdit(text, parent);
  field->setPlaceholderText(label);
  field->setAccessibleName(suffix.isEmpty() ? label : label + QLatin1Char(' ') + suffix);
  field->setMinimumHeight(36);
  if (!suffix.isEmpty()) {
    auto* unit = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    unit->setText(suffix);
    unit->setToolTip(core::widgets::plainToolTip(suffix));
    unit->setEnabled(false);
  }
  return field;
}

// Wraps an existing field in a box with its caption above and an optional unit label to its right.
// The box becomes the field's parent, so the field is destroyed with the box, and pointers to it
// kept by the option widgets stay valid only that long.
QWidget* labelledField(QWidget* parent, const QString& label, QLineEdit* field, const QString& suffix) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* caption = new QLabel(label, box);
  caption->setTextFormat(Qt::PlainText);
  core::theme::setVariant(caption, "tone", "variant");
  column->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  field->setParent(box);
  row->addWidget(field, 1);
  if (!suffix.isEmpty()) {
    auto* unit = new QLabel(suffix, box);
    unit->setTextFormat(Qt::PlainText);
    core::theme::setVariant(unit, "tone", "variant");
    row->addWidget(unit);
  }
  column->addLayout(row);
  return box;
}

// A real number of 0 or more, as a text field holds it.
std::optional<double> nonNegativeSeconds(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Parses a whole int of either sign. Empty text, "12.5" and numbers beyond the range of int clear
// ok and give nullopt, while "0" and "-3" are returned as they are; positiveWholeNumber() is the
// stricter variant for fields that need more than zero.
std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// Narrows wholeNumber() to values from 1 up: "640" gives 640, while "0", "-3" and "abc" all give
// nullopt, which the callers treat as nothing to report.
std::optional<int> positiveWholeNumber(const QString& text) {
  const auto value = wholeNumber(text);
  return value && *value > 0 ? value : std::nullopt;
}

// The layout installs itself on the row, so callers add their chips through row->layout(). Chips
// wrap to further lines when the width runs out, with 8 as both spacing arguments.
QWidget* chipRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  new core::widgets::WrapLayout(row, 8, 8);
  return row;
}

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// One checkable button of a segmented choice. It does not exclude its neighbours by itself; the
// caller puts the buttons into an exclusive QButtonGroup. The visible text is escaped so that an
// ampersand is not taken as a shortcut marker, while the accessible name gets the plain text.
QPushButton* segmentButton(QWidget* parent, const QString& text, bool checked) {
  auto* button = new QPushButton(core::widgets::escapeMnemonics(text), parent);
  button->setCheckable(true);
  button->setChecked(checked);
  // Without this, a push button inside a QDialog is an auto-default button, and pressing Enter
  // there could click it.
  button->setAutoDefault(false);
  button->setAccessibleName(text);
  core::theme::setVariant(button, "variant", "chip");
  return button;
}

}  // namespace

QuickValueChip::QuickValueChip(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QPushButton(label, parent) {
  setAutoDefault(false);
  setAccessibleName(label);
  core::theme::setVariant(this, "variant", "chip");
  // The callback is moved into the connection, which lives as long as the chip. An empty callback
  // is allowed and makes the tap do nothing.
  connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

VolumeOptions::VolumeOptions(double initial, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), volume_(initial), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("video_volume_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.volume_multiplier", "音量倍率")));
  auto* row = new QHBoxLayout;
  row->addWidget(new core::widgets::ThemedIcon(this, QStringLiteral("volume_down"), 20, videoMutedColor));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("video_volume_slider"));
  slider_->setRange(0, 60);  // steps of 0.05 from 0 to 3
  // Rounding instead of truncating matters because 0.05 has no exact binary form, and a quotient
  // slightly below a whole number would otherwise land one step too low. Values outside 0 to 3 are
  // clamped by the slider's range, while volume_ keeps what was passed in.
  slider_->setValue(static_cast<int>(std::lround(initial / 0.05)));
  slider_->setAccessibleName(videoText(this, "video_tools.full.volume_multiplier", "音量倍率"));
  row->addWidget(slider_, 1);
  row->addWidget(new core::widgets::ThemedIcon(this, QStringLiteral("volume_up"), 20, videoMutedColor));
  column->addLayout(row);
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("video_volume_badge"));
  badge_->setTextFormat(Qt::PlainText);
  badge_->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(badge_, "variant", "chip");
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  auto* chips = chipRow(this);
  struct Preset {
    const char* key;
    const char* fallback;
    double factor;
  };
  for (const Preset& p : {Preset{"video_tools.full.volume_mute", "静音 0x", 0.0},
                          Preset{"video_tools.full.volume_half", "50% 0.5x", 0.5},
                          Preset{"video_tools.full.volume_150", "150% 1.5x", 1.5},
                          Preset{"video_tools.full.volume_200", "200% 2.0x", 2.0}}) {
    // Copied out of the list element because the lambda runs on a later tap, when the temporary
    // preset list no longer exists.
    const double factor = p.factor;
    chips->layout()->addWidget(new QuickValueChip(videoText(this, p.key, p.fallback), [this, factor] { setVolume(factor); }, chips));
  }
  column->addWidget(chips);
  // Fires for each step while the handle is dragged, as sliders track by default, so the owner
  // hears every intermediate factor. volume_ must be assigned before show(), which reads the
  // member.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    volume_ = position * 0.05;
    show(volume_);
    if (onChanged_) onChanged_(volume_);
  });
  show(volume_);
}

// Joins the factor with one decimal and the percentage, for example "1.5x (150%)". The small 1e-9
// guards the truncating cast: 1.15 * 100 comes out just under 115 in floating point and would
// otherwise be shown as 114%.
QString VolumeOptions::badgeText() const {
  return oneDecimal(volume_) + QStringLiteral("x (") + QString::number(static_cast<int>(volume_ * 100 + 1e-9)) +
         QStringLiteral("%)");
}

void VolumeOptions::setVolume(double volume) {
  // Blocks valueChanged while the handle moves. Otherwise the slider's handler would first store
  // and report the value rounded to a step, and the owner would be called twice. The explicit
  // report below also covers a volume that leaves the slider position unchanged, where Qt emits
  // nothing.
  const QSignalBlocker block(slider_);
  slider_->setValue(static_cast<int>(std::lround(volume / 0.05)));
  volume_ = volume;
  show(volume_);
  if (onChanged_) onChanged_(volume_);
}

// Refreshes badge and tooltip from volume_, not from the argument, so callers update the member
// first.
void VolumeOptions::show(double) {
  badge_->setText(badgeText());
  slider_->setToolTip(core::widgets::plainToolTip((oneDecimal(volume_) + QLatin1Char('x'))));
}

TimePointOptions::TimePointOptions(double initialSeconds, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("video_time_point_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.capture_time_seconds", "截取时间点（秒）")));
  const QString unit = videoText(this, "video_tools.full.seconds_unit", "秒");
  field_ = optionField(this, videoText(this, "video_tools.full.time_seconds", "时间（秒）"), oneDecimal(initialSeconds), QString());
  field_->setObjectName(QStringLiteral("video_time_point_field"));
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(labelledField(this, videoText(this, "video_tools.full.time_seconds", "时间（秒）"), field_, unit));
  // Reports only text that parses as a finite number of 0 or more. While the user clears the field
  // to type a new value, the empty text is skipped and the owner keeps its previous time. The
  // callback is copied into the lambda, so no member has to hold it.
  connect(field_, &QLineEdit::textEdited, this, [onChanged](const QString& text) {
    if (const auto seconds = nonNegativeSeconds(text); seconds && onChanged) onChanged(*seconds);
  });
  auto* chips = chipRow(this);
  for (const int s : {1, 5, 10, 30, 60}) {
    chips->layout()->addWidget(new QuickValueChip(QString::number(s) + QLatin1Char('s'), [this, s, onChanged] {
      // Writing the text does not trigger the textEdited handler above, hence the direct call that
      // follows; the owner gets exactly one report per tap.
      field_->setText(QString::number(s));
      if (onChanged) onChanged(static_cast<double>(s));
    }, chips));
  }
  column->addWidget(chips);
}

// Two independent settings, each with its own callback. The format comparison is case-sensitive:
// "png" or "jpg" preselects a button, while any other initial text, "PNG" included, leaves both
// unchecked until the user picks one.
ExtractFramesOptions::ExtractFramesOptions(int initialFps, QString initialFormat, std::function<void(int)> onFps,
                                           std::function<void(const QString&)> onFormat, QWidget* parent)
    : QWidget(parent), fps_(initialFps), format_(std::move(initialFormat)) {
  setObjectName(QStringLiteral("video_extract_frames_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.fps", "每秒帧数 (FPS)")));
  auto* row = new QHBoxLayout;
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("video_frames_fps_slider"));
  slider_->setRange(1, 30);
  slider_->setValue(fps_);
  slider_->setAccessibleName(videoText(this, "video_tools.full.fps", "每秒帧数 (FPS)"));
  value_ = new QLabel(QString::number(fps_), this);
  value_->setTextFormat(Qt::PlainText);
  value_->setMinimumWidth(28);
  row->addWidget(slider_, 1);
  row->addWidget(value_);
  column->addLayout(row);
  // The number label is the lasting display of the rate, and the tooltip is first set when the
  // value changes. fps_ is updated before the owner is told.
  connect(slider_, &QSlider::valueChanged, this, [this, onFps](int fps) {
    fps_ = fps;
    value_->setText(QString::number(fps));
    slider_->setToolTip(QString::number(fps) + QStringLiteral(" fps"));  // visible-text-ok: unit symbol
    if (onFps) onFps(fps);
  });
  column->addWidget(optionTitle(this, videoText(this, "video_tools.merge.output_format_short", "输出格式")));
  auto* segments = new QWidget(this);
  auto* segRow = new QHBoxLayout(segments);
  segRow->setContentsMargins(Insets::none);
  segRow->setSpacing(Spacing::md);
  png_ = segmentButton(segments, QStringLiteral("PNG"), format_ == QLatin1String("png"));
  jpg_ = segmentButton(segments, QStringLiteral("JPG"), format_ == QLatin1String("jpg"));
  auto* group = new QButtonGroup(this);
  // Exclusivity keeps one of the two buttons checked once a choice exists: clicking the checked
  // one again does not uncheck it.
  group->setExclusive(true);
  group->addButton(png_);
  group->addButton(jpg_);
  segRow->addWidget(png_);
  segRow->addWidget(jpg_);
  segRow->addStretch(1);
  column->addWidget(segments);
  const auto choose = [this, onFormat](const QString& format) {
    // A click on the segment that is already chosen still emits clicked, so without this test the
    // owner would be told of a change that did not happen.
    if (format == format_) return;
    format_ = format;
    if (onFormat) onFormat(format);
  };
  connect(png_, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("png")); });
  connect(jpg_, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("jpg")); });
}

// Falls back to the PNG button for everything except "jpg", so the result is never chosen by the
// current format and an unknown name does not give null.
QPushButton* ExtractFramesOptions::formatButton(const QString& format) const {
  return format == QLatin1String("jpg") ? jpg_ : png_;
}

// Time, width and height are reported through separate callbacks, and each field is checked on its
// own. Width and height are not tied to each other: typing a new width leaves the height and its
// last report untouched, so no aspect ratio is kept.
ThumbnailOptions::ThumbnailOptions(double initialSeconds, int initialWidth, int initialHeight,
                                   std::function<void(double)> onTime, std::function<void(int)> onWidth,
                                   std::function<void(int)> onHeight, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("video_thumbnail_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  const QString title = videoText(this, "video_tools.full.time_point_seconds", "时间点（秒）");
  column->addWidget(optionTitle(this, title));
  time_ = optionField(this, title, oneDecimal(initialSeconds), QString());
  time_->setObjectName(QStringLiteral("video_thumbnail_time_field"));
  column->addWidget(labelledField(this, title, time_, videoText(this, "video_tools.full.seconds_unit", "秒")));
  connect(time_, &QLineEdit::textEdited, this, [onTime](const QString& text) {
    if (const auto seconds = nonNegativeSeconds(text); seconds && onTime) onTime(*seconds);
  });
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.thumbnail_size", "缩略图尺寸")));
  auto* size = new QHBoxLayout;
  const QString widthLabel = videoText(this, "video_tools.crop.width", "宽度");
  const QString heightLabel = videoText(this, "video_tools.crop.height", "高度");
  width_ = optionField(this, widthLabel, QString::number(initialWidth), QString());
  width_->setObjectName(QStringLiteral("video_thumbnail_width_field"));
  height_ = optionField(this, heightLabel, QString::number(initialHeight), QString());
  height_->setObjectName(QStringLiteral("video_thumbnail_height_field"));
  size->addWidget(labelledField(this, widthLabel, width_, QString()), 1);
  auto* times = new QLabel(QStringLiteral("x"), this);  // visible-text-ok: the multiplication sign between sizes
  times->setTextFormat(Qt::PlainText);
  size->addWidget(times, 0, Qt::AlignBottom);
  size->addWidget(labelledField(this, heightLabel, height_, QString()), 1);
  column->addLayout(size);
  // Zero, negative and unparsable sizes stay visible but are not passed on; clearing "320" and
  // typing "64" reports 6 and then 64, not the empty state between.
  connect(width_, &QLineEdit::textEdited, this, [onWidth](const QString& text) {
    if (const auto v = positiveWholeNumber(text); v && onWidth) onWidth(*v);
  });
  connect(height_, &QLineEdit::textEdited, this, [onHeight](const QString& text) {
    if (const auto v = positiveWholeNumber(text); v && onHeight) onHeight(*v);
  });
  auto* chips = chipRow(this);
  for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}, std::pair{854, 480}, std::pair{1280, 720}}) {
    chips->layout()->addWidget(new QuickValueChip(QString::number(w) + QLatin1Char('x') + QString::number(h),
                                                  [this, w, h, onWidth, onHeight] {
                                                    // Both fields are written before either callback
                                                    // runs. A tap on 854x480 then calls onWidth(854)
                                                    // followed by onHeight(480), so during the first
                                                    // call the owner may still hold the previous height.
                                                    width_->setText(QString::number(w));
                                                    height_->setText(QString::number(h));
                                                    if (onWidth) onWidth(w);
                                                    if (onHeight) onHeight(h);
                                                  },
                                                  chips));
  }
  column->addWidget(chips);
}

BitrateOptions::BitrateOptions(std::function<void(int)> onVideo, std::function<void(int)> onAudio, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("video_bitrate_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  const QString kbps = QStringLiteral("kbps");  // visible-text-ok: unit symbol
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.video_bitrate", "Video bitrate (kbps)")));
  auto* hint = new QLabel(videoText(this, "video_tools.full.video_bitrate_hint", "Higher = better quality, larger file"), this);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  followVideoTheme(hint, [hint] {
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(videoAccentColor(hint, VideoAccent::neutral))));
  });
  column->addWidget(hint);
  const QString videoLabel = videoText(this, "video_tools.full.video_bitrate_label", "Video bitrate");
  // The starting 2000 here and 128 for audio below are fixed texts, not arguments, and are not
  // reported. An owner that begins with other numbers would run with values the user does not see.
  video_ = optionField(this, videoLabel, QStringLiteral("2000"), kbps);
  video_->setObjectName(QStringLiteral("video_bitrate_video_field"));
  column->addWidget(labelledField(this, videoLabel, video_, QString()));
  auto* chips = chipRow(this);
  struct Preset {
    const char* key;
    const char* fallback;
    int kbps;
  };
  for (const Preset& p : {Preset{"video_tools.full.bitrate_low", "Low 500k", 500},
                          Preset{"video_tools.full.bitrate_standard", "Standard 2000k", 2000},
                          Preset{"video_tools.full.bitrate_high", "High 5000k", 5000},
                          Preset{"video_tools.full.bitrate_lossless", "Lossless 25000k", 25000}}) {
    const int value = p.kbps;
    // Presets touch the video bitrate alone; the audio field keeps its text. As setText emits no
    // textEdited, the value is reported from here.
    chips->layout()->addWidget(new QuickValueChip(videoText(this, p.key, p.fallback), [this, value, onVideo] {
      video_->setText(QString::number(value));
      if (onVideo) onVideo(value);
    }, chips));
  }
  column->addWidget(chips);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.audio_bitrate", "Audio bitrate (kbps)")));
  const QString audioLabel = videoText(this, "video_tools.full.audio_bitrate_label", "Audio bitrate");
  audio_ = optionField(this, audioLabel, QStringLiteral("128"), kbps);
  audio_->setObjectName(QStringLiteral("video_bitrate_audio_field"));
  column->addWidget(labelledField(this, audioLabel, audio_, QString()));
  connect(video_, &QLineEdit::textEdited, this, [onVideo](const QString& text) {
    if (const auto v = positiveWholeNumber(text); v && onVideo) onVideo(*v);
  });
  connect(audio_, &QLineEdit::textEdited, this, [onAudio](const QString& text) {
    if (const auto v = positiveWholeNumber(text); v && onAudio) onAudio(*v);
  });
}

// Either dimension may be absent: an empty optional leaves its field blank, showing just the
// placeholder. The callback is kept as a member because typing and presets both go through
// report().
ResolutionOptions::ResolutionOptions(std::optional<int> initialWidth, std::optional<int> initialHeight,
                                     std::function<void(std::optional<int>, std::optional<int>)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("video_resolution_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.target_resolution", "Target resolution")));
  const QString px = QStringLiteral("px");  // visible-text-ok: unit symbol
  const QString widthLabel = videoText(this, "video_tools.crop.width", "Width");
  const QString heightLabel = videoText(this, "video_tools.crop.height", "Height");
  width_ = optionField(this, widthLabel, initialWidth ? QString::number(*initialWidth) : QString(), px);
  width_->setObjectName(QStringLiteral("video_resolution_width_field"));
  height_ = optionField(this, heightLabel, initialHeight ? QString::number(*initialHeight) : QString(), px);
  height_->setObjectName(QStringLiteral("video_resolution_height_field"));
  auto* row = new QHBoxLayout;
  row->addWidget(labelledField(this, widthLabel, width_, QString()), 1);
  row->addWidget(labelledField(this, heightLabel, height_, QString()), 1);
  column->addLayout(row);
  connect(width_, &QLineEdit::textEdited, this, [this] { report(); });
  connect(height_, &QLineEdit::textEdited, this, [this] { report(); });
  auto* chips = chipRow(this);
  for (const auto& [label, w, h] : {std::tuple{"1080p", 1920, 1080}, std::tuple{"720p", 1280, 720},
                                    std::tuple{"480p", 854, 480}, std::tuple{"360p", 640, 360}}) {
    const int width = w;
    const int height = h;
    chips->layout()->addWidget(new QuickValueChip(QString::fromLatin1(label), [this, width, height] { setSize(width, height); }, chips));
  }
  column->addWidget(chips);
}

// Writes both texts before the single report, so a preset arrives as one consistent pair, such as
// (1280, 720), and not as a new width with the old height. Nothing else reports here, since
// setText does not emit textEdited.
void ResolutionOptions::setSize(int width, int height) {
  width_->setText(QString::number(width));
  height_->setText(QString::number(height));
  report();
}

// Always sends both dimensions as they stand on screen. In contrast to the other fields, text that
// does not parse is passed on as nullopt instead of being held back: with "1280" and an empty
// height the owner receives (1280, nullopt). wholeNumber() puts no lower bound on the values.
void ResolutionOptions::report() {
  if (onChanged_) onChanged_(wholeNumber(width_->text()), wholeNumber(height_->text()));
}

FrameRateOptions::FrameRateOptions(int initialFps, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), fps_(initialFps) {
  setObjectName(QStringLiteral("video_frame_rate_options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(optionTitle(this, videoText(this, "video_tools.full.target_frame_rate", "Target frame rate")));
  auto* segments = new QWidget(this);
  auto* row = new QHBoxLayout(segments);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (const int fps : {24, 30, 60}) {
    // Checked only when the initial rate equals this segment; a rate such as 25 leaves all three
    // unchecked, and the first click on any of them is then reported.
    auto* button = segmentButton(segments, QString::number(fps), fps == fps_);
    // segment() finds the button again by this name, so the prefix and number must stay the same
    // in both places.
    button->setObjectName(QStringLiteral("video_frame_rate_") + QString::number(fps));
    group->addButton(button);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, fps, onChanged] {
      // Clicking the active segment again emits clicked too; the comparison keeps that from
      // reaching the owner.
      if (fps == fps_) return;
      fps_ = fps;
      if (onChanged) onChanged(fps);
    });
  }
  row->addStretch(1);
  column->addWidget(segments);
}

// Searches the child tree by object name, which reaches the buttons although they sit inside an
// inner container. Rates other than 24, 30 and 60 give null.
QPushButton* FrameRateOptions::segment(int fps) const {
  return findChild<QPushButton*>(QStringLiteral("video_frame_rate_") + QString::number(fps));
}

}  // namespace features::video_tools
