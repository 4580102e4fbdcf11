/*
 * Lets the user choose how one video is cut, shows what the cut would give, and starts the split
 * job. The setters store a value, then showParams() and refreshPreview() copy it to the controls
 * already on screen, so a slider being dragged is not replaced under the pointer. Only a change of
 * mode makes the parameter controls anew, and only rebuild() makes the whole page. Control
 * pointers are null while no video is chosen, so the setters then just store values. A run turns
 * the same values into segments through plannedSegments() and hands them to runJob().
 */
#include "features/tools/video/presentation/pages/editing/split/video_split_page.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/domain/video_split_segments.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_info_panel.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using std::chrono::seconds;

// One colour for each of the at most ten blocks that SplitBlocks draws; its painting takes the
// index modulo 10, so the table must keep ten entries.
const QColor kSplitBlockColors[] = {QColor(0x21, 0x96, 0xF3), QColor(0x4C, 0xAF, 0x50), QColor(0xFF, 0x98, 0x00),
                                    QColor(0x9C, 0x27, 0xB0), QColor(0xE9, 0x1E, 0x63), QColor(0x00, 0x96, 0x88),
                                    QColor(0xFF, 0xC1, 0x07), QColor(0x3F, 0x51, 0xB5), QColor(0xF4, 0x43, 0x36),
                                    QColor(0x00, 0xBC, 0xD4)};

// The strip of numbered blocks of the preview.
class SplitBlocks final : public QWidget {
 public:
  // The count is held between 1 and 10: painting divides the width by it, and an estimate of 0
  // segments still draws one block.
  SplitBlocks(int count, QWidget* parent) : QWidget(parent), count_(std::clamp(count, 1, 10)) { setFixedHeight(40); }
  void setCount(int count) {
    // Compares the clamped value, so going from 12 to 15 segments, which both show as 10 blocks,
    // causes no repaint.
    if (std::clamp(count, 1, 10) == count_) return;
    count_ = std::clamp(count, 1, 10);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each block gets an equal share of the width whatever the real segment lengths are: 300
    // pixels and 3 blocks give 100 each, drawn 98 wide with a pixel free on either side.
    const double w = static_cast<double>(width()) / count_;
    for (int i = 0; i < count_; ++i) {
      QColor c = kSplitBlockColors[i % 10];
      c.setAlphaF(0.6);
      const QRectF box(i * w + 1, 0, w - 2, height());
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(box, 6, 6);
      p.setPen(Qt::white);
      p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
  }

 private:
  int count_;
};

// The custom points on a 60-pixel strip; a marker tap removes its point.
class SplitPointStrip final : public QWidget {
 public:
  // Takes positions as fractions of the video length, 0 to 1, in the same order as the page's
  // points, because onRemove receives the index of the tapped marker.
  SplitPointStrip(QList<double> fractions, std::function<void(int)> onRemove, QWidget* parent)
      : QWidget(parent), fractions_(std::move(fractions)), onRemove_(std::move(onRemove)) {
    core::widgets::setAccessibleRole(this, QAccessible::Graphic);
    setFixedHeight(60);
    setObjectName(QStringLiteral("video_split_points"));
  }
  // Replaces the markers in place. The strip must outlive this call, since removing a point
  // reaches it from inside the strip's own mouse handler.
  void setFractions(QList<double> fractions) {
    if (fractions == fractions_) return;
    fractions_ = std::move(fractions);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = videoMutedColor(this);
    track.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 10, 10);
    const QColor accent = videoAccentColor(this, VideoAccent::secondary);
    for (const double f : fractions_) {
      // The 8 pixels left free on both sides keep the marker circles of radius 7 inside the strip
      // at fractions 0 and 1. On a strip 216 wide, 0.5 lands at 8 + 0.5 * 200 = 108.
      const double x = 8 + f * (width() - 16);
      p.setBrush(accent);
      p.drawRect(QRectF(x - 1.5, 8, 3, height() - 16));
      p.drawEllipse(QPointF(x, 12), 7, 7);
      p.setPen(QPen(Qt::white, 1.6));
      p.drawLine(QPointF(x - 3, 9), QPointF(x + 3, 15));
      p.drawLine(QPointF(x + 3, 9), QPointF(x - 3, 15));
      // The white pen was for the cross only; without this reset the next marker's bar and circle
      // would get a white outline.
      p.setPen(Qt::NoPen);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    for (int i = 0; i < fractions_.size(); ++i) {
      // Must use the same formula as paintEvent(), or taps would miss the markers that are drawn.
      const double x = 8 + fractions_[i] * (width() - 16);
      // Only the horizontal distance counts, so a tap at any height of the bar works. Where two
      // markers lie within 10 pixels of the tap, the one with the lower index goes.
      if (std::abs(event->position().x() - x) <= 10 && onRemove_) {
        onRemove_(i);
        // Leaves at once, because the callback has changed fractions_ through removeSplitPoint(),
        // showParams() and setFractions(); going on with the loop could remove a second point.
        return;
      }
    }
  }

 private:
  QList<double> fractions_;
  std::function<void(int)> onRemove_;
};

// Makes a checkable button for a mode or a preset value. A click toggles the check mark by itself,
// so clicking the selected chip would clear it; the page's setters therefore set the marks of all
// chips again after each click. The accessible name takes the text without mnemonic escaping.
QPushButton* splitChip(const QString& text, bool selected, QWidget* parent) {
  auto* chip = new QPushButton(core::widgets::escapeMnemonics(text), parent);
  chip->setAutoDefault(false);
  chip->setCheckable(true);
  chip->setChecked(selected);
  chip->setAccessibleName(text);
  core::theme::setVariant(chip, "variant", "chip");
  return chip;
}

}  // namespace

// The base gets empty texts and no colour here: rebuild() sets the title and description, and
// render() the accent.
VideoSplitPage::VideoSplitPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("call_split"), QColor()}, VideoPageFallbacks::english,
                        parent) {
  setObjectName(QStringLiteral("video_split_page"));
  rebuild();
}

// Cuts off the fraction, so a video of 125.9 seconds counts as 125. The estimates, the duration
// slider's range and the planned segments all use this value and so agree with each other.
qint64 VideoSplitPage::totalWholeSeconds() const { return std::chrono::duration_cast<seconds>(total_).count(); }

int VideoSplitPage::estimatedSegments() const {
  if (mode_ == QLatin1String("count")) return count_;
  if (mode_ == QLatin1String("duration")) {
    // Rounds up because the rest forms a shorter last segment: 125 seconds in pieces of 60 give
    // 2.08, so 3 segments.
    return static_cast<int>(std::ceil(static_cast<double>(totalWholeSeconds()) / static_cast<double>(segmentSeconds_)));
  }
  // Every point cuts once, so n points leave n + 1 segments, and no point leaves the whole video
  // as one.
  if (mode_ == QLatin1String("custom")) return static_cast<int>(points_.size()) + 1;
  return 0;
}

int VideoSplitPage::estimatedSegmentSeconds() const {
  // Whole seconds with the remainder dropped: 125 seconds in 3 parts show as 41. The value is for
  // display only; the run takes its boundaries from plannedSegments().
  if (mode_ == QLatin1String("count")) return count_ > 0 ? static_cast<int>(totalWholeSeconds() / count_) : 0;
  if (mode_ == QLatin1String("duration")) return segmentSeconds_;
  return 0;
}

// Turns the chosen points into whole seconds and passes them with the values of the other modes;
// the mode tells the builder which to use. It can throw, and process() catches that.
std::vector<VideoSplitSegment> VideoSplitPage::plannedSegments() const {
  QList<double> points;
  for (const auto& p : points_) points.append(static_cast<double>(std::chrono::duration_cast<seconds>(p).count()));
  return buildVideoSplitSegments(points, mode_, count_, segmentSeconds_, static_cast<double>(totalWholeSeconds()));
}

void VideoSplitPage::pickFile() {
  const auto path = pickOne(t("video_tools.split.select_video_dialog", "Select a video to split"), videoPickerExtensions());
  // The task is not awaited: it runs on from the event loop, and its result matters only to
  // callers that await selectFile() themselves. A cancelled dialog changes nothing.
  if (path) (void)selectFile(*path);
}

// The path is taken by value because the coroutine still needs it after the wait. Until the
// metadata has arrived no member changes, so a failed load leaves the earlier video and its
// settings as they were.
QCoro::Task<bool> VideoSplitPage::selectFile(QString path) {
  const auto metadata = co_await loadPickedMetadataWithDuration(path);
  if (!metadata) co_return false;
  inputPath_ = path;
  metadata_ = metadata;
  // Reads the duration without a check, so the loader must return metadata only together with a
  // duration.
  total_ = *metadata->duration;
  // Comes after all three members are set, since the file card, the slider range and the preview
  // are built from them.
  rebuild();
  co_return true;
}

void VideoSplitPage::setMode(const QString& mode) {
  // Stored first, because the tiles, rebuildParams() and the preview below all read mode_.
  mode_ = mode;
  // Sets each tile, which also puts back the mark that a click on the current mode has just
  // toggled off.
  for (QPushButton* tile : modeTiles_) tile->setChecked(tile->property("splitMode").toString() == mode_);
  // The parameters of a mode are other controls: only they are made again.
  if (paramsColumn_ != nullptr) core::widgets::rebuildKeepingPlace(paramsColumn_, [this] { rebuildParams(); });
  refreshPreview();
  render();
}

// Reached from the slider, from the chips and from direct calls. The value is stored as given;
// only the slider position is clamped to the slider's range, in showParams().
void VideoSplitPage::setSegmentCount(int count) {
  count_ = count;
  showParams();
  refreshPreview();
}

void VideoSplitPage::setSegmentSeconds(int seconds) {
  segmentSeconds_ = seconds;
  showParams();
  refreshPreview();
}

// Copies the stored values to the controls of the current mode. Pointers of the other modes are
// null and their chip list is empty, so each part simply skips what is not there.
void VideoSplitPage::showParams() {
  if (paramTitle_ != nullptr && mode_ == QLatin1String("count")) {
    paramTitle_->setText(t("video_tools.split.segment_count_value", "Segments: {count}", {{QStringLiteral("count"), count_}}));
  } else if (paramTitle_ != nullptr && mode_ == QLatin1String("duration")) {
    paramTitle_->setText(t("video_tools.split.segment_duration_value", "Segment duration: {duration}",
                           {{QStringLiteral("duration"), formatDuration(std::chrono::seconds(segmentSeconds_))}}));
  }
  // In custom mode this is the segment length, but no slider or chip exists then to use it.
  const int value = mode_ == QLatin1String("count") ? count_ : segmentSeconds_;
  if (paramSlider_ != nullptr) {
    // Without the blocker setValue() would call the setter again with the clamped number. With a
    // 90-second video and the 300-second chip, the slider stops at 90 and would overwrite the
    // stored 300, and the chip would lose its mark.
    const QSignalBlocker quiet(paramSlider_);
    paramSlider_->setValue(std::clamp(value, paramSlider_->minimum(), paramSlider_->maximum()));
    if (paramTitle_ != nullptr) paramSlider_->setAccessibleName(paramTitle_->text());
  }
  for (QPushButton* chip : paramChips_) chip->setChecked(chip->property("splitValue").toInt() == value);
  if (pointStrip_ != nullptr) {
    const auto totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(total_).count();
    QList<double> fractions;
    for (const auto& p : points_) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p).count();
      // Milliseconds keep the marker position finer than whole seconds: a point at 60 s of a 200 s
      // video gives 0.3. A length of zero puts markers at the start instead of dividing by it.
      fractions.append(totalMs == 0 ? 0.0 : std::clamp(static_cast<double>(ms) / static_cast<double>(totalMs), 0.0, 1.0));
    }
    // The member is a plain QWidget because the strip class is local to this source;
    // rebuildParams() assigns nothing but a SplitPointStrip or null to it.
    static_cast<SplitPointStrip*>(pointStrip_)->setFractions(fractions);
  }
  if (clearPoints_ != nullptr) clearPoints_->setVisible(!points_.isEmpty());
}

void VideoSplitPage::addSplitPoint() {
  // The new point lies 60 seconds after the last one, or after the start. With 60 and 120 set it
  // is 180; if 60 is then removed, the next is still counted from the last point, so the gap is
  // not filled.
  const VideoDuration next = (points_.isEmpty() ? VideoDuration(0) : points_.last()) + seconds(60);
  // A point at the very end would leave nothing after it, so equality is refused too: in a video
  // of 180 seconds, points at 60 and 120 are the last that fit.
  if (next >= total_) return;
  points_.append(next);
  std::sort(points_.begin(), points_.end());
  showParams();
  refreshPreview();
}

// The index comes from the strip's fractions, which showParams() keeps in the order of points_. An
// index out of range is ignored.
void VideoSplitPage::removeSplitPoint(int index) {
  if (index < 0 || index >= points_.size()) return;
  points_.removeAt(index);
  showParams();
  refreshPreview();
}

void VideoSplitPage::clearSplitPoints() {
  points_.clear();
  showParams();
  refreshPreview();
}

QCoro::Task<> VideoSplitPage::process() {
  // Leaves silently when there is no input or a job is already running, so a second call cannot
  // start a second job.
  if (!inputPath_ || processing_) co_return;
  const QFileInfo input(*inputPath_);
  const QString folder = freeVideoOutputPath(QDir(input.path()).filePath(QStringLiteral("split_output")));
  // The parts keep the input's own extension, "mov" for "clip.mov"; a name without one gives
  // "mp4".
  const QString ext = input.suffix().isEmpty() ? QStringLiteral("mp4") : input.suffix();
  // No value is passed for {error}, so the placeholder stays in the text: the handler below fills
  // it in, and runJob() receives it unfilled as its failure text.
  const QString failure = t("video_tools.feedback.split_failed", "Split failed: {error}");
  std::vector<VideoSplitSegment> segments;
  try {
    segments = plannedSegments();
  } catch (const std::exception& error) {
    // Segments that cannot be built are reported here and the job is never started. The
    // replacement works on a copy of the text.
    if (auto* fb = feedback()) fb->localError(QString(failure).replace(QStringLiteral("{error}"), QString::fromUtf8(error.what())));
    co_return;
  }
  // Counts the files the job reports as written, not the estimate shown before the run.
  const auto counted = [this](const VideoJobOutcome& outcome) {
    return t("video_tools.feedback.split_generated", "Generated {count} segments",
             {{QStringLiteral("count"), static_cast<int>(outcome.outputFiles.size())}});
  };
  co_await runJob(jobs::Split{*inputPath_, folder, ext, std::move(segments)},
                  {QString(), t("video_tools.feedback.split_complete_title", "Video split complete"), failure, counted});
}

void VideoSplitPage::rebuild() {
  frame()->setTexts(t("video_tools.split.title", "Split Video"),
                    t("video_tools.split.description",
                      "Split a long video into shorter segments by count, duration, or custom split points."));
  // Forgets the controls of the earlier build first. If the function returns early for want of a
  // video, the setters find null and do not touch controls that are gone.
  paramTitle_ = nullptr;
  preview_ = nullptr;
  previewParts_ = {};
  paramsColumn_ = nullptr;
  paramSlider_ = nullptr;
  paramChips_.clear();
  pointStrip_ = nullptr;
  clearPoints_ = nullptr;
  modeTiles_.clear();
  VideoFileSelectorOptions selector{inputPath_, [this] { pickFile(); },
                                    t("video_tools.split.select_video", "Select a video to split"), videoFormatHint(),
                                    QStringLiteral("movie")};
  if (metadata_) {
    if (metadata_->fileSize) selector.subtitle = formatFileSize(*metadata_->fileSize);
    selector.badge = metadata_->durationLabel();
  }
  frame()->setPreview(new VideoFileSelector(std::move(selector), frame()));
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  if (!inputPath_) {
    frame()->setSettings(buildEmptySettings(QStringLiteral("call_split"), selectVideoFirst()));
    render();
    return;
  }
  auto* settings = new QWidget;
  auto* column = new QVBoxLayout(settings);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xlPlus);
  // Mode tiles: one row from 600 wide, a column below.
  modeRow_ = new QWidget;
  // Before the first layout the settings area has no width yet, so 800 is assumed, which gives the
  // row. The direction is chosen here only, when the page is rebuilt.
  auto* tiles = new QBoxLayout(core::layout::AppBoxConstraintsX::isCompact(frame()->settingsArea()->width() > 0
                                                                              ? frame()->settingsArea()->width()
                                                                              : 800)
                                   ? QBoxLayout::TopToBottom
                                   : QBoxLayout::LeftToRight,
                               modeRow_);
  tiles->setContentsMargins(Insets::none);
  tiles->setSpacing(Spacing::md);
  struct Mode {
    const char* key;
    const char* fallback;
    const char* icon;
    const char* value;
  };
  for (const Mode& m : {Mode{"video_tools.split.by_count", "By count", "grid_view", "count"},
                        Mode{"video_tools.split.by_duration", "By duration", "timer", "duration"},
                        Mode{"video_tools.split.custom", "Custom", "edit", "custom"}}) {
    auto* tile = splitChip(t(m.key, m.fallback), mode_ == QLatin1String(m.value), modeRow_);
    tile->setObjectName(QStringLiteral("video_split_mode_") + QString::fromLatin1(m.value));
    tile->setMinimumHeight(44);
    const QString value = QString::fromLatin1(m.value);
    // setMode() finds the tile to mark by this property, not by its translated text.
    tile->setProperty("splitMode", value);
    connect(tile, &QPushButton::clicked, this, [this, value] { setMode(value); });
    modeTiles_.append(tile);
    tiles->addWidget(tile, 1);
  }
  column->addWidget(new SettingsSection(t("video_tools.split.mode", "Split mode"), QStringLiteral("tune"), {modeRow_}));
  params_ = new QWidget;
  paramsColumn_ = new QVBoxLayout(params_);
  paramsColumn_->setContentsMargins(Insets::none);
  paramsColumn_->setSpacing(Spacing::lg);
  // Needs params_ and paramsColumn_, which it fills; setMode() later runs it again on the same
  // column.
  rebuildParams();
  column->addWidget(new SettingsSection(t("video_tools.split.params", "Split parameters"), QStringLiteral("settings"), {params_}));
  preview_ = new QFrame;
  preview_->setObjectName(QStringLiteral("video_split_preview"));
  // The frame becomes the layout's owner, and refreshPreview() fetches this layout back with a
  // cast to QVBoxLayout, so the type must stay the same.
  new QVBoxLayout(preview_);
  column->addWidget(preview_);
  refreshPreview();
  frame()->setSettings(settings);
  render();
}

// Fills the parameter column for the current mode and expects it to be empty. The pointers are
// cleared first, so that showParams() never reaches a control of the mode just left.
void VideoSplitPage::rebuildParams() {
  paramTitle_ = nullptr;
  paramSlider_ = nullptr;
  paramChips_.clear();
  pointStrip_ = nullptr;
  clearPoints_ = nullptr;
  if (mode_ == QLatin1String("count")) {
    paramTitle_ = videoLabel(t("video_tools.split.segment_count_value", "Segments: {count}", {{QStringLiteral("count"), count_}}), params_);
    paramsColumn_->addWidget(paramTitle_);
    auto* slider = new QSlider(Qt::Horizontal, params_);
    slider->setObjectName(QStringLiteral("video_split_count_slider"));
    slider->setRange(2, 20);
    // Set before the signal is connected, so building the slider does not call the setter.
    slider->setValue(count_);
    slider->setAccessibleName(t("video_tools.split.segment_count_value", "Segments: {count}", {{QStringLiteral("count"), count_}}));
    connect(slider, &QSlider::valueChanged, this, [this](int v) { setSegmentCount(v); });
    paramSlider_ = slider;
    paramsColumn_->addWidget(slider);
    auto* chips = new QWidget(params_);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    // Presets for common counts; a count between them, such as 7 from the slider, leaves every
    // chip unmarked.
    for (const int n : {2, 3, 4, 5, 10}) {
      auto* chip = splitChip(t("video_tools.split.parts_value", "{count} parts", {{QStringLiteral("count"), n}}), n == count_, chips);
      chip->setProperty("splitValue", n);
      connect(chip, &QPushButton::clicked, this, [this, n] { setSegmentCount(n); });
      paramChips_.append(chip);
      wrap->addWidget(chip);
    }
    paramsColumn_->addWidget(chips);
  } else if (mode_ == QLatin1String("duration")) {
    // Keeps the range valid for very short videos: 4 seconds give a slider from 10 to 10 rather
    // than a maximum below the minimum.
    const int maximum = static_cast<int>(std::max<qint64>(10, totalWholeSeconds()));
    paramTitle_ = videoLabel(t("video_tools.split.segment_duration_value", "Segment duration: {duration}",
                               {{QStringLiteral("duration"), formatDuration(seconds(segmentSeconds_))}}),
                             params_);
    paramsColumn_->addWidget(paramTitle_);
    auto* slider = new QSlider(Qt::Horizontal, params_);
    slider->setObjectName(QStringLiteral("video_split_duration_slider"));
    slider->setRange(10, maximum);
    // Aims at steps of about 10 seconds, with at most 10000 steps. For 3600 seconds, 3590 / 359
    // gives 10; a range of 200000 is cut to 10000 steps of 20; an empty range gives 0, raised to
    // 1.
    slider->setSingleStep(std::max(1, (maximum - 10) / std::clamp((maximum - 10) / 10, 1, 10000)));
    // The slider may stand lower than the stored length, as 40 for a 40-second video and 60
    // stored. The stored value stays, because nothing is connected yet.
    slider->setValue(std::clamp(segmentSeconds_, 10, maximum));
    slider->setAccessibleName(paramTitle_->text());
    connect(slider, &QSlider::valueChanged, this, [this](int v) { setSegmentSeconds(v); });
    paramSlider_ = slider;
    paramsColumn_->addWidget(slider);
    auto* chips = new QWidget(params_);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    for (const int s : {30, 60, 120, 300}) {
      auto* chip = splitChip(formatDuration(seconds(s)), s == segmentSeconds_, chips);
      chip->setProperty("splitValue", s);
      connect(chip, &QPushButton::clicked, this, [this, s] { setSegmentSeconds(s); });
      paramChips_.append(chip);
      wrap->addWidget(chip);
    }
    paramsColumn_->addWidget(chips);
  } else {
    auto* hint = new QWidget(params_);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(Insets::none);
    hintRow->addWidget(new core::widgets::ThemedIcon(hint, QStringLiteral("info"), 18, videoMutedColor));
    hintRow->addWidget(videoLabel(t("video_tools.split.add_points_hint", "Add split points on the timeline"), hint), 1);
    paramsColumn_->addWidget(hint);
    const auto totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(total_).count();
    QList<double> fractions;
    for (const auto& p : points_) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p).count();
      fractions.append(totalMs == 0 ? 0.0 : std::clamp(static_cast<double>(ms) / static_cast<double>(totalMs), 0.0, 1.0));
    }
    // Tapping a marker goes to removeSplitPoint(), which updates this same strip instead of
    // replacing it.
    auto* strip = new SplitPointStrip(fractions, [this](int i) { removeSplitPoint(i); }, params_);
    strip->setAccessibleName(t("video_tools.split.add_points_hint", "Add split points on the timeline"));
    pointStrip_ = strip;
    paramsColumn_->addWidget(strip);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(t("video_tools.split.add_point", "Add split point"), params_);
    add->setObjectName(QStringLiteral("video_split_add_point"));
    add->setAutoDefault(false);
    core::theme::setVariant(add, "variant", "tonal");
    connect(add, &QPushButton::clicked, this, [this] { addSplitPoint(); });
    buttons->addWidget(add);
    auto* clear = new QPushButton(t("video_tools.merge.clear", "Clear"), params_);
    clear->setObjectName(QStringLiteral("video_split_clear_points"));
    clear->setAutoDefault(false);
    core::theme::setVariant(clear, "variant", "text");
    connect(clear, &QPushButton::clicked, this, [this] { clearSplitPoints(); });
    clear->setVisible(!points_.isEmpty());
    clearPoints_ = clear;
    buttons->addWidget(clear);
    buttons->addStretch(1);
    paramsColumn_->addLayout(buttons);
  }
}

// Builds the preview's parts on the first call after rebuild() and afterwards only sets their
// texts and block count. The null blocks pointer marks a preview that is still empty.
void VideoSplitPage::refreshPreview() {
  if (preview_ == nullptr) return;
  if (previewParts_.blocks == nullptr) {
    auto* column = static_cast<QVBoxLayout*>(preview_->layout());
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    column->setSpacing(Spacing::md);
    auto* title = videoLabel(t("video_tools.split.preview", "Split preview"), preview_);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    column->addWidget(title);
    previewParts_.segments = videoLabel(QString(), preview_);
    column->addWidget(previewParts_.segments);
    previewParts_.blocks = new SplitBlocks(estimatedSegments(), preview_);
    column->addWidget(previewParts_.blocks);
    previewParts_.perSegment = videoLabel(QString(), preview_);
    column->addWidget(previewParts_.perSegment);
    followVideoTheme(preview_, [this] {
      // The selector names the frame, because QLabel is a QFrame too and the labels inside would
      // otherwise each get the border.
      preview_->setStyleSheet(QStringLiteral("QFrame#video_split_preview { border: 1px solid %1; border-radius: 12px; }")
                                  .arg(videoCss(videoAccentColor(preview_, VideoAccent::secondary))));
    });
  }
  previewParts_.segments->setText(t("video_tools.split.estimated_segments", "Will generate {count} segments",
                                    {{QStringLiteral("count"), estimatedSegments()}}));
  static_cast<SplitBlocks*>(previewParts_.blocks)->setCount(estimatedSegments());
  // Chosen points may give segments of different lengths, so custom mode has no single length to
  // show.
  previewParts_.perSegment->setVisible(mode_ != QLatin1String("custom"));
  if (mode_ != QLatin1String("custom")) {
    previewParts_.perSegment->setText(t("video_tools.split.estimated_segment_duration", "About {duration} per segment",
                                        {{QStringLiteral("duration"), formatDuration(seconds(estimatedSegmentSeconds()))}}));
  }
}

// Sets the accent and the start button. Without an input the button gets no action; with one, a
// click starts process() without waiting for it.
void VideoSplitPage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  frame()->processButton()->setState(t("video_tools.split.start", "Start split"), QStringLiteral("call_split"),
                                     inputPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
