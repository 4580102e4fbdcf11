/*
 * Lets the user choose a part of a video by two sliders or a quick choice, shows its length and
 * likely size, and starts the job that cuts it. The page owns the range; the selector shows it and
 * reports slider moves. A move travels as a signal to VideoTrimPage::setRange(), which stores it
 * and calls render(), and that pushes the range back into the selector and the summary. While the
 * selector is being filled it sends no signals, which keeps this circle from running on. Choosing
 * a file rebuilds the page, whereas a range change updates it in place, so a slider being dragged
 * survives.
 */
#include "features/tools/video/presentation/pages/editing/trim/video_trim_page.h"

#include "core/layout/app_layout_constraints.h"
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
#include "features/tools/video/presentation/widgets/video_rows.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using std::chrono::milliseconds;

// The slider rows and the output preview card stand side by side from this width on.
constexpr int kTrimWideFrom = 600;

// The cast cuts off what is below a millisecond. A time of 1.2349 s gives 1234 here and 1.234 in
// trimSeconds().
std::int64_t wholeMs(VideoDuration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }
double trimSeconds(VideoDuration d) { return static_cast<double>(wholeMs(d)) / 1000.0; }

// The bar with the chosen part highlighted over the track.
class TrimTimelineBar final : public QWidget {
 public:
  explicit TrimTimelineBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(32);
    setObjectName(QStringLiteral("video_trim_timeline"));
  }
  // Both values are shares of the width from 0 to 1. They are not checked here;
  // TimeRangeSelector::setRange() clamps them before the call.
  void setFractions(double from, double to) {
    from_ = from;
    to_ = to;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = core::theme::ThemeContextX::scheme(this);
    p.setPen(Qt::NoPen);
    p.setBrush(core::theme::toQColor(s.surfaceContainerHighest));
    p.drawRoundedRect(rect(), 8, 8);
    QColor fill = core::theme::toQColor(s.primary);
    fill.setAlphaF(0.3);
    // The outline is 1.5 wide and drawn half outside its rectangle, so 0.75 is left free above and
    // below to keep it from being cut off. On a bar 400 wide, shares of 0.25 and 0.75 give a part
    // that starts at 100 and is 200 wide. An end before the start gives width 0.
    const QRectF part(from_ * width(), 0.75, std::max(0.0, (to_ - from_) * width()), height() - 1.5);
    p.setBrush(fill);
    p.setPen(QPen(core::theme::toQColor(s.primary), 1.5));
    // An empty part is skipped, as its outline would still show as a line.
    if (part.width() > 0) p.drawRoundedRect(part, 8, 8);
  }

 private:
  double from_ = 0;
  double to_ = 0;
};

// Plain text format keeps a label from reading anything in its text as markup.
QLabel* trimLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// Builds the bar, the three time marks, the two slider rows and the summary strip, all without
// values. setRange() has to be called before the selector shows a range.
TimeRangeSelector::TimeRangeSelector(const QString& startLabel, const QString& endLabel, const QString& selectedLabel,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("video_time_range_selector"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  bar_ = new TrimTimelineBar(this);
  column->addWidget(bar_);
  auto* marks = new QHBoxLayout;
  barStart_ = trimLabel(this);
  barEnd_ = trimLabel(this);
  barTotal_ = trimLabel(this);
  marks->addWidget(barStart_);
  marks->addStretch(1);
  marks->addWidget(barEnd_);
  marks->addStretch(1);
  marks->addWidget(barTotal_);
  column->addLayout(marks);
  // Slider and value label come in as references to the member pointers, so start_, end_ and their
  // labels exist only after the two calls below. The row's parts are made and kept in rows_ here,
  // but arrangeRows() puts them into the grid, as their places depend on the width.
  const auto sliderRow = [this, column](const QString& icon, const QString& label, QSlider*& slider, QLabel*& value,
                                        VideoAccent accent) {
    auto* row = new QWidget(this);
    SliderRowParts parts;
    parts.grid = new QGridLayout(row);
    parts.grid->setContentsMargins(Insets::none);
    parts.grid->setHorizontalSpacing(Spacing::mdPlus);
    parts.grid->setVerticalSpacing(Spacing::sm);
    parts.icon = new core::widgets::ThemedIcon(row, icon, 20, [accent](const QWidget* w) { return videoAccentColor(w, accent); });
    parts.caption = trimLabel(row);
    parts.caption->setText(label);
    slider = new QSlider(Qt::Horizontal, row);
    slider->setAccessibleName(label);
    // The sliders count milliseconds; a key press moves a second, as far as the shown value reads.
    slider->setSingleStep(1'000);
    slider->setPageStep(10'000);
    value = trimLabel(row);
    value->setMinimumWidth(64);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts.slider = slider;
    parts.value = value;
    rows_.append(parts);
    column->addWidget(row);
  };
  sliderRow(QStringLiteral("skip_previous"), startLabel, start_, startText_, VideoAccent::success);
  sliderRow(QStringLiteral("skip_next"), endLabel, end_, endText_, VideoAccent::warning);
  start_->setObjectName(QStringLiteral("video_trim_start_slider"));
  end_->setObjectName(QStringLiteral("video_trim_end_slider"));
  auto* strip = new QFrame(this);
  strip->setObjectName(QStringLiteral("video_trim_summary"));
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  auto* stripLabel = trimLabel(strip);
  stripLabel->setText(selectedLabel);
  summary_ = trimLabel(strip);
  core::theme::setTextRole(summary_, core::theme::TextRole::titleSmall);
  stripRow->addWidget(stripLabel);
  stripRow->addStretch(1);
  stripRow->addWidget(summary_);
  column->addWidget(strip);
  followVideoTheme(this, [this, strip] {
    const auto& status = core::theme::ThemeContextX::statusVisual(this);
    barStart_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(core::theme::toQColor(status.success))));
    barEnd_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(core::theme::toQColor(status.warning))));
    barTotal_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(videoMutedColor(this))));
    QColor tint = videoAccentColor(this, VideoAccent::primary);
    tint.setAlphaF(0.08);
    strip->setStyleSheet(QStringLiteral("QFrame#video_trim_summary { background: %1; border-radius: 10px; }").arg(videoCss(tint)));
  });
  // Rearranged in place when the width crosses the line, so that a slider in use keeps its focus.
  new VideoWidthWatch(this, this, [this](int width) { arrangeRows(width >= kTrimWideFrom); });
  // updating_ is true while setRange() fills the sliders. Without this test its own changes would
  // be reported as moves of the user, and the page would answer each by calling setRange() again.
  connect(start_, &QSlider::valueChanged, this, [this](int ms) {
    if (!updating_) emit startChanged(milliseconds(ms));
  });
  connect(end_, &QSlider::valueChanged, this, [this](int ms) {
    if (!updating_) emit endChanged(milliseconds(ms));
  });
}

// Moves the existing parts of both rows to their places for the given width. It is called with the
// width's verdict and does nothing when the arrangement already fits.
void TimeRangeSelector::arrangeRows(bool wide) {
  if (wide_ == wide) return;
  wide_ = wide;
  for (const SliderRowParts& row : rows_) {
    // Removing a widget from the layout does not delete it or change its parent. It has to leave
    // its old cell first, since the same widgets are added again below.
    for (QWidget* part : std::initializer_list<QWidget*>{row.icon, row.caption, row.slider, row.value}) row.grid->removeWidget(part);
    row.grid->addWidget(row.icon, 0, 0);
    row.grid->addWidget(row.caption, 0, 1);
    if (wide) {
      // Icon, label, slider and value side by side, 2 : 8 : 3.
      row.grid->addWidget(row.slider, 0, 2);
      row.grid->addWidget(row.value, 0, 3);
    } else {
      // Icon, label and value on one line, the slider beneath.
      row.grid->addWidget(row.value, 0, 3);
      row.grid->addWidget(row.slider, 1, 0, 1, 4);
    }
    // In the narrow form the slider spans all four columns on a line of its own, so column 2 needs
    // no share there, and the caption's column takes the spare width and pushes the value to the
    // right edge.
    row.grid->setColumnStretch(1, wide ? 2 : 1);
    row.grid->setColumnStretch(2, wide ? 8 : 0);
    row.grid->setColumnStretch(3, wide ? 3 : 0);
  }
}

// Shows the given range on all parts of the selector. Each slider is limited by the other one's
// value, so they cannot cross: for a 60 s clip with 10 s to 40 s chosen, the start slider runs
// from 0 to 40000 and the end slider from 10000 to 60000.
void TimeRangeSelector::setRange(VideoDuration total, VideoDuration start, VideoDuration end) {
  // Raised before the first slider is touched, because changing a slider's limits can already move
  // its value and send valueChanged.
  updating_ = true;
  const std::int64_t totalMs = wholeMs(total);
  const std::int64_t startMs = wholeMs(start);
  const std::int64_t endMs = wholeMs(end);
  // An empty range still gets one millisecond of room.
  const auto place = [](QSlider* slider, std::int64_t min, std::int64_t max, std::int64_t value) {
    if (max <= min) max = min + 1;
    // Sliders count in int, which holds about 24 days of milliseconds. The limits are set before
    // the value, since a slider forces a value into the limits it has at that moment.
    slider->setRange(static_cast<int>(min), static_cast<int>(max));
    slider->setValue(static_cast<int>(std::clamp(value, min, max)));
  };
  place(start_, 0, endMs, startMs);
  place(end_, startMs, totalMs, endMs);
  core::widgets::setPlainText(startText_, formatDurationCompact(start));
  core::widgets::setPlainText(endText_, formatDurationCompact(end));
  // The lower bound of one millisecond avoids a division by zero for a clip without length. In the
  // example of 60 s, the shares come out as 10 / 60 = 0.167 and 40 / 60 = 0.667.
  const double span = std::max(0.001, static_cast<double>(totalMs) / 1000.0);
  // The cast holds because the constructor puts a TrimTimelineBar, and nothing else, into bar_.
  static_cast<TrimTimelineBar*>(bar_)->setFractions(std::clamp(trimSeconds(start) / span, 0.0, 1.0),
                                                    std::clamp(trimSeconds(end) / span, 0.0, 1.0));
  barStart_->setText(formatDurationCompact(start));
  barEnd_->setText(formatDurationCompact(end));
  barTotal_->setText(formatDurationCompact(total));
  summary_->setText(formatDurationCompact(end - start));
  // Lowered last, when both sliders have their new limits and values; from here on a move counts
  // as the user's.
  updating_ = false;
}

// The base needs its texts before this page exists as a widget, so they are looked up with a null
// context. rebuild() sets them again through t().
VideoTrimPage::VideoTrimPage(QWidget* parent)
    : VideoToolPageBase({videoText(nullptr, "video_tools.trim.title", "裁剪视频"),
                         videoText(nullptr, "video_tools.trim.description", "选择视频的起止时间点，快速截取您需要的片段。"),
                         QStringLiteral("content_cut"), QColor()},
                        VideoPageFallbacks::chinese, parent) {
  setObjectName(QStringLiteral("video_trim_page"));
  rebuild();
}

void VideoTrimPage::pickFile() {
  const auto path = pickOne(t("video_tools.trim.select_video_dialog", "选择要裁剪的视频"), videoPickerExtensions());
  if (!path) return;
  (void)selectFile(*path);
}

// Loads the file's metadata and takes the file over, with the whole clip as the range. The path is
// taken by value because the coroutine can wait while the caller's string, a local in pickFile(),
// is already gone.
QCoro::Task<bool> VideoTrimPage::selectFile(QString path) {
  const auto metadata = co_await loadPickedMetadataWithDuration(path);
  // Nothing has been stored yet, so a file that cannot be used leaves the earlier one and its
  // range in place.
  if (!metadata) co_return false;
  inputPath_ = path;
  inputName_ = QFileInfo(path).fileName();
  metadata_ = metadata;
  // The duration is read without a test, so whatever metadata the loader returns has to carry one.
  total_ = *metadata->duration;
  start_ = VideoDuration(0);
  end_ = total_;
  rebuild();
  co_return true;
}

// Stores the range as given. The callers keep the start from passing the end: the sliders by their
// limits, the quick choices by their own bounds. render() is enough, because the widgets stay the
// same.
void VideoTrimPage::setRange(VideoDuration start, VideoDuration end) {
  start_ = start;
  end_ = end;
  render();
}

// The numbers are the positions in the choices table in rebuild(), so the two have to be changed
// together.
void VideoTrimPage::applyQuickChoice(int choice) {
  // Whole seconds, rounded down: a clip of 45.7 s counts as 45. The choices from the beginning end
  // at the smaller of this and their length, so for a clip of 8.6 s the first one ends at 8 s.
  const VideoDuration wholeTotal = std::chrono::duration_cast<std::chrono::seconds>(total_);
  switch (choice) {
    case 0: setRange(VideoDuration(0), std::min<VideoDuration>(wholeTotal, std::chrono::seconds(10))); break;
    case 1: setRange(VideoDuration(0), std::min<VideoDuration>(wholeTotal, std::chrono::seconds(30))); break;
    case 2: setRange(VideoDuration(0), std::min<VideoDuration>(wholeTotal, std::chrono::seconds(60))); break;
    case 3:
      // The start is counted back from the whole seconds and the end is the exact one: for 45.7 s
      // the range is 15 s to 45.7 s. The clamp moves the start to 0 when the clip has less than 30
      // s.
      setRange(std::clamp<VideoDuration>(wholeTotal - std::chrono::seconds(30), VideoDuration(0), wholeTotal), total_);
      break;
    default: setRange(VideoDuration(0), total_); break;
  }
}

// Takes the file's size in proportion to the length, as if every second weighed the same. For a 60
// s clip of 120 MB, a part of 15.9 s counts as 15 s and gives 30 MB.
QString VideoTrimPage::estimateSize(VideoDuration length) const {
  const auto totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(total_).count();
  // Also covers a clip shorter than one second, whose whole seconds are 0 and could not be divided
  // by.
  if (!metadata_ || !metadata_->fileSize || totalSeconds <= 0) return t("video_tools.info.unknown", "未知");
  const auto lengthSeconds = std::chrono::duration_cast<std::chrono::seconds>(length).count();
  const double bytes = static_cast<double>(lengthSeconds) / static_cast<double>(totalSeconds) *
                       static_cast<double>(*metadata_->fileSize);
  return formatFileSize(static_cast<std::int64_t>(std::llround(bytes)));
}

QString VideoTrimPage::outputSummary() const {
  return t("video_tools.trim.output_summary", "时长: {duration} | 预计大小: {size}",
           {{QStringLiteral("duration"), formatDuration(end_ - start_)},
            {QStringLiteral("size"), estimateSize(end_ - start_)}});
}

// Starts the cut of the chosen range into a new file. It does nothing without a file or while a
// job is running.
QCoro::Task<> VideoTrimPage::process() {
  if (!inputPath_ || processing_) co_return;
  const QString output = freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_trimmed")));
  // The job takes a start and a length, not an end. Both ends are cut to milliseconds before the
  // subtraction: 1.2345 s to 3.4567 s becomes a start of 1.234 and a length of 3.456 - 1.234 =
  // 2.222.
  co_await runJob(jobs::Clip{*inputPath_, output, trimSeconds(start_), trimSeconds(end_) - trimSeconds(start_)},
                  {t("video_tools.feedback.trim_saved", "已保存到 {file}"),
                   t("video_tools.feedback.trim_complete_title", "视频裁剪完成"),
                   t("video_tools.feedback.trim_failed", "裁剪失败: {error}"), {}});
}

// Makes the page's content anew for the current file. Without one it shows the file selector and a
// hint; with one, the range selector, the quick choices and the output preview as well.
void VideoTrimPage::rebuild() {
  frame()->setTexts(t("video_tools.trim.title", "裁剪视频"),
                    t("video_tools.trim.description", "选择视频的起止时间点，快速截取您需要的片段。"));
  // Both point into the settings area that is about to be replaced. They stay null when there is
  // no file, and render() tests for that.
  selector_ = nullptr;
  summary_ = nullptr;
  frame()->setPreview(fileSelector(inputName_, [this] { pickFile(); }, t("video_tools.trim.select_video", "选择要裁剪的视频"), metadata_));
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  if (!inputPath_) {
    frame()->setSettings(buildEmptySettings(QStringLiteral("content_cut"), selectVideoFirst()));
  } else {
    auto* settings = new QWidget;
    auto* column = new QVBoxLayout(settings);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xlPlus);
    selector_ = new TimeRangeSelector(t("video_tools.trim.start_time", "开始"), t("video_tools.trim.end_time", "结束"),
                                      t("video_tools.trim.selected_segment", "选中片段"));
    // Each signal changes one end and takes the other from the member when the signal arrives, so
    // it is the current value and not the one from the time of the connection.
    connect(selector_, &TimeRangeSelector::startChanged, this, [this](VideoDuration d) { setRange(d, end_); });
    connect(selector_, &TimeRangeSelector::endChanged, this, [this](VideoDuration d) { setRange(start_, d); });
    column->addWidget(new SettingsSection(t("video_tools.trim.range", "裁剪范围"), QStringLiteral("schedule"), {selector_}));
    auto* quick = new QWidget;
    auto* wrap = new core::widgets::WrapLayout(quick, 8, 8);
    // A row's position is the number given to applyQuickChoice(). The length here only decides
    // whether the button is enabled; the range itself is worked out there.
    const struct {
      const char* key;
      const char* fallback;
      std::chrono::seconds length;  // none: the whole clip
    } choices[] = {{"video_tools.trim.first_10s", "前10秒", std::chrono::seconds(10)},
                   {"video_tools.trim.first_30s", "前30秒", std::chrono::seconds(30)},
                   {"video_tools.trim.first_1m", "前1分钟", std::chrono::seconds(60)},
                   {"video_tools.trim.last_30s", "后30秒", std::chrono::seconds(30)},
                   {"video_tools.trim.all", "全部", std::chrono::seconds(0)}};
    // Rounded down as in applyQuickChoice(), so both judge the clip alike: 10.4 s counts as 10 and
    // offers the first 10 seconds, while 29.9 s counts as 29 and does not offer 30. The last
    // choice has length 0 and passes for every clip.
    const auto wholeTotal = std::chrono::duration_cast<std::chrono::seconds>(total_);
    for (int i = 0; i < 5; ++i) {
      auto* button = new QPushButton(t(choices[i].key, choices[i].fallback), quick);
      button->setObjectName(QStringLiteral("video_trim_quick_") + QString::number(i));
      button->setAutoDefault(false);
      // A part longer than the clip would be the whole clip: only "全部" offers that.
      button->setEnabled(choices[i].length <= wholeTotal);
      core::theme::setVariant(button, "variant", "outlined");
      connect(button, &QPushButton::clicked, this, [this, i] { applyQuickChoice(i); });
      wrap->addWidget(button);
    }
    column->addWidget(new SettingsSection(t("video_tools.speed.quick_select", "快捷选择"), QStringLiteral("bolt"), {quick}));
    auto* preview = new QFrame;
    preview->setObjectName(QStringLiteral("video_trim_output_preview"));
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, preview);
    row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    auto* icon = new core::widgets::ThemedIcon(preview, QStringLiteral("video_file"), 28, [](const QWidget* w) {
      return videoAccentColor(w, VideoAccent::warning);
    });
    icon->setObjectName(QStringLiteral("video_trim_output_icon"));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(t("video_tools.trim.output_preview", "输出预览"), preview);
    title->setTextFormat(Qt::PlainText);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    summary_ = new QLabel(preview);
    summary_->setObjectName(QStringLiteral("video_trim_output_summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(summary_);
    row->addLayout(texts, 1);
    // The icon beside the texts from kTrimWideFrom on, above them below it.
    new VideoWidthWatch(preview, preview, [row, icon](int width) {
      const bool wide = width >= kTrimWideFrom;
      // Direction and alignment change together: beside the texts the icon is centred on their
      // height, above them it keeps to the left edge.
      row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
      row->setAlignment(icon, wide ? Qt::AlignVCenter : Qt::AlignLeft);
    });
    followVideoTheme(preview, [preview] {
      preview->setStyleSheet(QStringLiteral("QFrame#video_trim_output_preview { border: 1px solid %1; border-radius: 12px; }")
                                 .arg(videoCss(videoAccentColor(preview, VideoAccent::warning))));
    });
    column->addWidget(preview);
    frame()->setSettings(settings);
  }
  // The selector and the summary label were made without values; this call fills them.
  render();
}

// Pushes the page's state into the button, the selector and the summary, and reads nothing back.
// It runs after each rebuild and each range change.
void VideoTrimPage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::warning);
  frame()->setAccent(accent);
  frame()->processButton()->setState(t("video_tools.trim.start", "开始裁剪"), QStringLiteral("content_cut"),
                                     inputPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
  // Both are null until a file is chosen, as rebuild() makes them only then.
  if (selector_ != nullptr) selector_->setRange(total_, start_, end_);
  if (summary_ != nullptr) summary_->setText(outputSummary());
}

}  // namespace features::video_tools
