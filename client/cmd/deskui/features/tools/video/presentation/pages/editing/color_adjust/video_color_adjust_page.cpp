/*
 * Keeps three adjustment values and sends them with the chosen video to a colour job. Sliders and
 * preset chips both go through setValues(), which stores the values and calls render() to write
 * them back to the sliders and number labels. The members are therefore the source of truth and
 * the sliders a rounded view of them. Choosing a file rebuilds the page, while a new folder or
 * value just renders it.
 */
#include "features/tools/video/presentation/pages/editing/color_adjust/video_color_adjust_page.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/pages/editing/output_dir_row.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_file_dialogs.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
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

// The sliders are continuous: 1000 steps over the range, and the value is sent as the slider left it.
constexpr int kColorSteps = 1000;

}  // namespace

// Title and description go in empty because rebuild() sets the translated texts straight
// afterwards.
VideoColorAdjustPage::VideoColorAdjustPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("tune"), QColor()}, VideoPageFallbacks::chinese, parent) {
  setObjectName(QStringLiteral("video_color_adjust_page"));
  rebuild();
}

void VideoColorAdjustPage::pickFile() {
  const auto path = pickOne(t("video_tools.common.select_video_file", "选择视频文件"), videoPickerExtensions());
  if (path) selectFile(*path);
}

// The path is stored without loading metadata, so the page changes at once. The three values and
// the output folder are kept, which lets the same adjustment be applied to several videos in turn.
void VideoColorAdjustPage::selectFile(const QString& path) {
  inputPath_ = path;
  rebuild();
}

void VideoColorAdjustPage::pickOutputDir() {
  const auto folder = dialogs()->pickFolder(this, t("video_tools.common.select_output_dir", "选择输出目录"));
  if (folder) setOutputDir(*folder);
}

// render() is enough here: it writes the new folder onto the existing row, so the sliders are not
// built again.
void VideoColorAdjustPage::setOutputDir(const QString& folder) {
  outputDir_ = folder;
  render();
}

// An absent value leaves its member as it is, so a slider or preset can change one property
// without knowing the others. The numbers are stored without clamping; callers pass values inside
// the slider ranges.
void VideoColorAdjustPage::setValues(std::optional<double> b, std::optional<double> c, std::optional<double> s) {
  if (b) brightness_ = *b;
  if (c) contrast_ = *c;
  if (s) saturation_ = *s;
  render();
}

// Sends the stored doubles, not the slider positions, so a value set by a preset reaches the job
// without the rounding to a slider step.
QCoro::Task<> VideoColorAdjustPage::process() {
  if (!inputPath_ || processing_) co_return;
  const QString output = freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_adjusted"), outputDir_));
  co_await runJob(jobs::ColorAdjust{*inputPath_, output, brightness_, contrast_, saturation_},
                  {t("video_tools.feedback.generic_saved", "已保存到 {file}"),
                   t("video_tools.feedback.color_adjust_complete_title", "颜色调整完成"),
                   t("video_tools.feedback.color_adjust_failed", "颜色调整失败: {error}"), {}});
}

void VideoColorAdjustPage::rebuild() {
  frame()->setTexts(t("video_tools.color_adjust.title", "颜色调整"),
                    t("video_tools.color_adjust.description", "调整视频的亮度、对比度和饱和度"));
  // The list holds raw pointers to widgets that are about to be replaced. It is emptied first so
  // that render() cannot reach old sliders, and in the branch without a file its loop then has
  // nothing to do.
  sliders_.clear();
  outputRow_ = nullptr;
  frame()->setPreview(new VideoFileSelector({inputPath_, [this] { pickFile(); },
                                             t("video_tools.color_adjust.select_video", "选择要调整的视频"),
                                             videoFormatHint(), QStringLiteral("movie")}, frame()));
  if (!inputPath_) {
    frame()->setSettings(buildEmptySettings(QStringLiteral("tune"), selectVideoFirst()));
    render();
    return;
  }
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  outputRow_ = buildOutputDirRow(outputDir_, *inputPath_, t("video_tools.common.select", "选择"),
                                t("video_tools.common.change", "更改"), [this] { pickOutputDir(); });
  column->addWidget(outputRow_);
  struct Adjustment {
    const char* key;
    const char* fallback;
    double min, max;
    int which;
  };
  // The order is binding: render() finds each value by position in sliders_, and its mins and
  // spans repeat these ranges. Contrast from -2 to 2, for instance, is the minimum -2 and the span
  // 4 there. A changed range or order has to be changed in both places.
  for (const Adjustment& a : {Adjustment{"video_tools.color_adjust.brightness", "亮度", -1.0, 1.0, 0},
                              Adjustment{"video_tools.color_adjust.contrast", "对比度", -2.0, 2.0, 1},
                              Adjustment{"video_tools.color_adjust.saturation", "饱和度", 0.0, 3.0, 2}}) {
    auto* box = new QWidget(panel);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(Insets::none);
    col->setSpacing(Spacing::xs);
    auto* head = new QHBoxLayout;
    const QString label = t(a.key, a.fallback);
    head->addWidget(videoLabel(label, box), 1);
    auto* value = videoLabel(QString(), box);
    value->setObjectName(QStringLiteral("video_color_value_") + QString::number(a.which));
    head->addWidget(value);
    col->addLayout(head);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("video_color_slider_") + QString::number(a.which));
    slider->setRange(0, kColorSteps);
    slider->setAccessibleName(label);
    // Copied out of the entry because the temporary list ends with the loop, while the handler
    // lives as long as the slider.
    const double min = a.min;
    const double span = a.max - a.min;
    const int which = a.which;
    connect(slider, &QSlider::valueChanged, this, [this, min, span, which](int step) {
      // Maps a step linearly onto the range: brightness at step 650 gives -1 + 2 * 650 / 1000 =
      // 0.3. The span is a double, so the division does not truncate.
      const double v = min + span * step / kColorSteps;
      // Just the property of this slider is passed on; the other two stay absent and keep their
      // stored values.
      setValues(which == 0 ? std::optional(v) : std::nullopt, which == 1 ? std::optional(v) : std::nullopt,
                which == 2 ? std::optional(v) : std::nullopt);
    });
    col->addWidget(slider);
    sliders_.append({slider, value});
    column->addWidget(box);
  }
  auto* chips = new QWidget(panel);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  struct Preset {
    const char* key;
    const char* fallback;
    std::optional<double> b, c, s;
  };
  // An absent entry leaves that property alone, so presets can be combined: brighten followed by
  // vivid gives brightness 0.3 and saturation 1.8. The 0.0 of the grayscale preset is a real value
  // and not an absent one. Reset names all three and matches the members' starting values.
  for (const Preset& p : {Preset{"video_tools.color_adjust.preset_reset", "重置", 0.0, 1.0, 1.0},
                          Preset{"video_tools.color_adjust.preset_brighten", "提亮", 0.3, std::nullopt, std::nullopt},
                          Preset{"video_tools.color_adjust.preset_high_contrast", "高对比", std::nullopt, 1.5, std::nullopt},
                          Preset{"video_tools.color_adjust.preset_vivid", "鲜艳", std::nullopt, std::nullopt, 1.8},
                          Preset{"video_tools.color_adjust.preset_grayscale", "黑白", std::nullopt, std::nullopt, 0.0}}) {
    auto* chip = new QPushButton(t(p.key, p.fallback), chips);
    chip->setAutoDefault(false);
    chip->setAccessibleName(chip->text());
    core::theme::setVariant(chip, "variant", "chip");
    const auto b = p.b;
    const auto c = p.c;
    const auto s = p.s;
    connect(chip, &QPushButton::clicked, this, [this, b, c, s] { setValues(b, c, s); });
    wrap->addWidget(chip);
  }
  column->addWidget(chips);
  frame()->setSettings(panel);
  render();
}

// Shows the stored state on the widgets made by rebuild(). The output row exists only once a video
// is chosen, hence the check before it is used.
void VideoColorAdjustPage::render() {
  if (inputPath_) {
    showOutputDir(outputRow_, outputDir_, *inputPath_, t("video_tools.common.select", "选择"),
                  t("video_tools.common.change", "更改"));
  }
  const QColor accent = videoAccentColor(this, VideoAccent::warning);
  frame()->setAccent(accent);
  const double values[] = {brightness_, contrast_, saturation_};
  const double mins[] = {-1.0, -2.0, 0.0};
  const double spans[] = {2.0, 4.0, 3.0};
  for (int i = 0; i < sliders_.size(); ++i) {
    // Without the block, setValue() would emit valueChanged and store the rounded step as the new
    // value. Saturation 1.0 lies at 333.33 of 1000 steps and is set to 333, which would come back
    // as 0.999.
    const QSignalBlocker block(sliders_[i].first);
    // The inverse of the mapping in the slider's handler; contrast 1.5 becomes (1.5 + 2) / 4 *
    // 1000 = 875. Rounding instead of cutting off picks the nearest step.
    sliders_[i].first->setValue(static_cast<int>(std::lround((values[i] - mins[i]) / spans[i] * kColorSteps)));
    sliders_[i].second->setText(QString::number(values[i], 'f', 2));
  }
  // Without a video the button gets no action; process() makes the same check itself because it is
  // public.
  frame()->processButton()->setState(t("video_tools.color_adjust.start", "开始调整"), QStringLiteral("tune"),
                                     inputPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
