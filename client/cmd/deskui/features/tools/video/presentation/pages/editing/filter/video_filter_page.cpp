/*
 * Draws the filter page and starts its job. rebuild() makes the widgets for the current video,
 * with one checkable tile per kFilterOptions entry, and render() afterwards only updates what
 * already exists. Choosing a video goes through rebuild(), while choosing a folder or a filter
 * changes one member and calls render(). process() turns the stored path, folder and filter into a
 * jobs::Filter and awaits runJob() with it.
 */
#include "features/tools/video/presentation/pages/editing/filter/video_filter_page.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/pages/editing/output_dir_row.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_file_dialogs.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

struct FilterOption {
  VideoFilterKind kind;
  const char* labelKey;
  const char* descriptionKey;
  const char* icon;
};
// The order here is the order of the tiles in the grid, and another entry gives another tile
// without further changes in rebuild().
const FilterOption kFilterOptions[] = {
    {VideoFilterKind::grayscale, "video_tools.filter.option_grayscale", "video_tools.filter.option_grayscale_desc", "filter_b_and_w"},
    {VideoFilterKind::sepia, "video_tools.filter.option_sepia", "video_tools.filter.option_sepia_desc", "filter_vintage"},
    {VideoFilterKind::negative, "video_tools.filter.option_negative", "video_tools.filter.option_negative_desc", "invert_colors"},
    {VideoFilterKind::vignette, "video_tools.filter.option_vignette", "video_tools.filter.option_vignette_desc", "vignette"}};

}  // namespace

// The texts and the colour go in empty because rebuild() and render() set them on the frame. Both
// are virtual, but called from this constructor they run this class's own versions, with the
// members already initialised.
VideoFilterPage::VideoFilterPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("filter_vintage"), QColor()}, VideoPageFallbacks::english,
                        parent) {
  setObjectName(QStringLiteral("video_filter_page"));
  rebuild();
}

void VideoFilterPage::pickFile() {
  const auto path = pickOne(t("video_tools.common.select_video_file", "Select video file"), videoPickerExtensions());
  if (path) selectFile(*path);
}

// outputDir_ and filter_ are left alone, so a new video keeps the folder and the effect chosen
// before it.
void VideoFilterPage::selectFile(const QString& path) {
  inputPath_ = path;
  rebuild();
}

void VideoFilterPage::pickOutputDir() {
  const auto folder = dialogs()->pickFolder(this, t("video_tools.common.select_output_dir", "Select output folder"));
  // A cancelled dialog keeps the earlier folder.
  if (!folder) return;
  outputDir_ = *folder;
  render();
}

void VideoFilterPage::selectFilter(VideoFilterKind filter) {
  // Also for the chosen tile: its click unchecked it.
  filter_ = filter;
  render();
}

QCoro::Task<> VideoFilterPage::process() {
  // Without a video, or while a job is running, the call ends without starting anything.
  if (!inputPath_ || processing_) co_return;
  // For "clip.mp4" the suffix makes the name "clip_filtered.mp4"; the result then goes through
  // freeVideoOutputPath() before the job gets it.
  const QString output = freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_filtered"), outputDir_));
  co_await runJob(jobs::Filter{*inputPath_, output, filter_},
                  {t("video_tools.feedback.generic_saved", "Saved to {file}"),
                   t("video_tools.feedback.filter_complete_title", "Filter processing complete"),
                   t("video_tools.feedback.filter_failed", "Filter processing failed: {error}"), {}});
}

void VideoFilterPage::rebuild() {
  frame()->setTexts(t("video_tools.filter.title", "Video Filters"),
                    t("video_tools.filter.description", "Add visual filters such as grayscale, sepia, negative, and vignette"));
  frame()->setPreview(new VideoFileSelector({inputPath_, [this] { pickFile(); },
                                             t("video_tools.common.select_video_file", "Select video file"),
                                             videoFormatHint(), QStringLiteral("movie")}, frame()));
  // Emptied before either branch, since both end in render(), which must not walk the tiles of the
  // previous panel.
  tiles_.clear();
  outputRow_ = nullptr;
  if (!inputPath_) {
    frame()->setSettings(buildEmptySettings(QStringLiteral("filter_vintage"), selectVideoFirst()));
    render();
    return;
  }
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  outputRow_ = buildOutputDirRow(outputDir_, *inputPath_, t("video_tools.common.select", "Select"),
                                t("video_tools.common.change", "Change"), [this] { pickOutputDir(); });
  column->addWidget(outputRow_);
  auto* heading = new QLabel(t("video_tools.filter.choose_effect", "Choose filter effect"), panel);
  heading->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  column->addWidget(heading);
  auto* grid = new QWidget(panel);
  auto* gridLayout = new QGridLayout(grid);
  gridLayout->setContentsMargins(Insets::none);
  gridLayout->setSpacing(Spacing::md);
  // The count is taken once per rebuild; render() does not lay the grid out again. The floor of
  // 320 covers a frame that has little or no width yet. The result divides the index below, so it
  // must not be zero.
  const int columns = core::layout::AppLayoutConstraints::gridCrossAxisCount(
      frame()->usesSidePanel() ? frame()->sidePanelWidth() : std::max(frame()->width(), 320), 2, 300);
  int index = 0;
  for (const auto& option : kFilterOptions) {
    auto* tile = new QPushButton(grid);
    // The name ends in the enum's numeric value, so reordering VideoFilterKind renames the tiles.
    tile->setObjectName(QStringLiteral("video_filter_tile_") + QString::number(static_cast<int>(option.kind)));
    tile->setAutoDefault(false);
    tile->setCheckable(true);
    tile->setFixedHeight(116);
    const QString label = videoKeyText(this, QString::fromLatin1(option.labelKey));
    const QString description = videoKeyText(this, QString::fromLatin1(option.descriptionKey));
    // A button reads a single ampersand in its text as a shortcut marker, hence the escaping. The
    // accessible name and description below take the unescaped strings.
    tile->setText(core::widgets::escapeMnemonics(label + QLatin1Char('\n') + description));
    tile->setAccessibleName(label);
    tile->setAccessibleDescription(description);
    const auto kind = option.kind;
    // Set before the tile is first styled, because styleTile() reads the icon name back from this
    // property and not from the option table.
    tile->setProperty("filterIcon", QString::fromLatin1(option.icon));
    tiles_.append({kind, tile});
    // filter_ is read when the callback runs, so a theme change restyles the tile for the choice
    // of that moment.
    followVideoTheme(tile, [this, tile, kind] { styleTile(tile, kind == filter_); });
    connect(tile, &QPushButton::clicked, this, [this, kind] { selectFilter(kind); });
    // With two columns, indexes 0 to 3 land on (0,0), (0,1), (1,0) and (1,1).
    gridLayout->addWidget(tile, index / columns, index % columns);
    ++index;
  }
  column->addWidget(grid);
  frame()->setSettings(panel);
  render();
}

void VideoFilterPage::styleTile(QPushButton* tile, bool selected) const {
  tile->setChecked(selected);
  // Records which look the tile now has; render() compares against it to skip tiles that need no
  // new style sheet.
  tile->setProperty("filterSelected", selected);
  const auto& s = core::theme::ThemeContextX::scheme(tile);
  tile->setIcon(core::theme::MaterialIcons::icon(tile->property("filterIcon").toString(),
                                                 core::theme::toQColor(selected ? s.secondary : s.onSurfaceVariant), 28));
  tile->setIconSize(QSize(28, 28));
  // Each arg() call fills the lowest placeholders still open, so the order of the calls matters. A
  // selected tile gets a 2px border and weight 700, the others 1px and 400.
  tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 14px; "
                                     "padding: 8px; color: %4; font-weight: %5; }")
                          .arg(videoCss(core::theme::toQColor(selected ? s.secondaryContainer : s.surfaceContainerLow)))
                          .arg(selected ? 2 : 1)
                          .arg(videoCss(core::theme::toQColor(selected ? s.secondary : s.outlineVariant)),
                               videoCss(core::theme::toQColor(selected ? s.onSecondaryContainer : s.onSurface)),
                               selected ? QStringLiteral("700") : QStringLiteral("400")));
}

void VideoFilterPage::render() {
  // A new choice restyles only the tiles whose selection changed.
  for (const auto& [kind, tile] : tiles_) {
    if (!tile) continue;
    const bool selected = kind == filter_;
    // A tile without the property yet yields an invalid QVariant, which equals neither bool, so it
    // gets styled as well.
    if (tile->property("filterSelected") != QVariant(selected)) {
      styleTile(tile, selected);
    } else {
      // Clicking the chosen tile makes Qt uncheck it while filterSelected stays true; this line
      // checks it again.
      tile->setChecked(selected);
    }
  }
  // The folder row is built only for a chosen video, and its text depends on the input path, so
  // both are touched only here.
  if (inputPath_) {
    showOutputDir(outputRow_, outputDir_, *inputPath_, t("video_tools.common.select", "Select"),
                  t("video_tools.common.change", "Change"));
  }
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  // A null action is passed until there is a video. The discarded QCoro task is not cancelled by
  // that; process() runs on by itself.
  frame()->processButton()->setState(t("video_tools.filter.apply", "Apply filter"), QStringLiteral("filter_vintage"),
                                     inputPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
