/*
 * Runs the crop page: takes one picked or dropped picture, decodes a preview on a worker, lets the
 * user set a crop window, ratio, quality and output place, and hands the crop to ImageCropService.
 * State lives in the page's members; the setters change it and call refreshCropFigures, which
 * writes it into the widgets. The crop rectangle is held in fractions of the picture, so it fits
 * the preview and the full-size file alike. Loading and saving are coroutines that touch the page
 * again only after checking that it still exists.
 */
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_crop/crop_editing_area.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/transform/image_crop_service.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

// The key is what aspectRatioKey_ stores and what the chip shows, except for "free", whose label
// is translated. Chips appear in the order of the table.
struct CropPreset {
  const char* key;
  double ratio;  // 0: free
};

constexpr CropPreset kCropPresets[] = {{"free", 0},  {"1:1", 1.0},         {"4:3", 4.0 / 3.0}, {"16:9", 16.0 / 9.0},
                                       {"3:2", 1.5}, {"2:3", 2.0 / 3.0}, {"9:16", 0.5625}};

// Nearest integer, halves away from zero.
int cropRound(double value) { return static_cast<int>(std::lround(value)); }

struct CropLoadOutcome {
  QImage preview;
  // The full size of the picture, not of the preview: a 6000 × 4000 file is shown at 2048 or less
  // on its longer side, but its crop figures count 6000 × 4000 pixels.
  QSize size;
  // Null when the picture can be shown. Returned as a value, so loadImage handles a refused
  // picture and an exception from the worker call in one branch.
  std::exception_ptr problem;
};

// The first frame for display (at most 2048 on its longer side) and the picture's own size from
// its header, or why it cannot be shown (within the pixel cap, off the Qt thread).
CropLoadOutcome decodeCropPreview(const QString& path) {
  const CheckedPreview checked = loadCheckedPreview(path, 2048);
  return {.preview = checked.preview,
          .size = checked.header ? checked.header->size : QSize(),
          .problem = checked.problem};
}

}  // namespace

ImageCropPage::ImageCropPage(QWidget* parent) : ImageToolPageHost(QStringLiteral("image_crop_page"), parent) {
  // Called from this body, where the members are initialised and virtual calls reach this class's
  // overrides; neither would hold inside the base constructor.
  startPage();
}

std::optional<double> ImageCropPage::presetRatio(const QString& key) {
  for (const auto& preset : kCropPresets) {
    if (key == QLatin1String(preset.key)) {
      // The table's 0 becomes an empty optional, so callers test for a lock and cannot divide by a
      // zero ratio.
      return preset.ratio > 0 ? std::optional<double>(preset.ratio) : std::nullopt;
    }
  }
  return std::nullopt;
}

QString ImageCropPage::cropSizeText(const QRectF& rect, int width, int height) {
  // The side is measured in fractions first and rounded once: 0.1 to 0.9 on a 400 × 300 picture
  // gives "320 × 240".
  return QString::number(cropRound((rect.right() - rect.left()) * width)) + QString::fromUtf8(" × ") +
         QString::number(cropRound((rect.bottom() - rect.top()) * height));
}

QString ImageCropPage::cropPositionText(const QRectF& rect, int width, int height) {
  // Rounded apart from the size, so position plus size may miss the rounded right edge by a pixel:
  // 0.1 to 0.9 of 3 pixels gives 0 and 2, while 0.9 × 3 rounds to 3.
  return QStringLiteral("(") + QString::number(cropRound(rect.left() * width)) + QStringLiteral(", ") +
         QString::number(cropRound(rect.top() * height)) + QStringLiteral(")");
}

// ---- the screen ----

ImageToolLayout* ImageCropPage::buildFrame() {
  // These lists belong to one build of the widgets. Emptying them first keeps indexes 0 and 1 of
  // originalValues_, and the chips that get checked, on the labels and buttons made below.
  originalValues_.clear();
  ratioChips_.clear();
  area_ = new CropEditingArea;
  area_->setObjectName(QStringLiteral("image_crop_editing_area"));
  // A drag goes from the area to the page, and refreshCropFigures hands the same rectangle back to
  // the area. The area must not report a rectangle equal to its own, or the two would call each
  // other without end.
  area_->setOnCropChanged([this](const QRectF& rect) { setCropRect(rect); });
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("image_crop_content"));
  // The drop zone is index 0 and the editor, added further down, index 1; refreshCropFigures
  // switches by these numbers, so the order of the two addWidget calls matters.
  content_->addWidget(buildDropZone());
  const auto divider = core::theme::ThemeContextX::scheme(this).outlineVariant;
  // The editor and its settings stand together; the drop zone has the page to itself.
  auto* panel = buildSettingsPanel();
  // Shared by the layout and keepPrimaryRoomWhenStacked, so both work from the same widths and
  // heights.
  const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 3,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 360,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .stackedPanelMaxHeight = 380,
                                                      .dividerColor = divider};
  auto* body = new core::widgets::AdaptiveSidePanelLayout(scrollWhenShort(area_), panel, sides);
  // The settings being set stay in reach while a bar reports the run.
  core::widgets::keepSnackBarsClearOf(panel);
  keepPrimaryRoomWhenStacked(body, panel, sides);
  content_->addWidget(body);
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.crop.save_crop", "裁剪并保存"),
                              .primaryIcon = QStringLiteral("crop"),
                              .onPrimary = [this] { applyCrop(); },
                              .secondaryLabel = text("image_tools.common.cancel", "取消"),
                              .onSecondary = [this] { cancel(); }});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_crop_save"));
  auto* frame = new ImageToolLayout({.title = text("image_tools.crop.title", "裁剪图片"),
                                     .subtitle = QString(),
                                     .icon = QStringLiteral("crop"),
                                     .content = content_,
                                     .bottomBar = bar_});
  reset_ = addImageToolAppBarAction(frame, QStringLiteral("refresh"), text("image_tools.crop.reset_crop", "重置裁剪区域"),
                                    [this] { resetCrop(); });
  if (reset_) {
    reset_->setObjectName(QStringLiteral("image_crop_reset"));
  }
  return frame;
}

// Puts the state kept in the members into freshly built widgets: the picture goes to the area
// first, then the rectangle, ratio and figures. Values set before the widgets existed show up
// here.
void ImageCropPage::afterBuild() {
  area_->setImage(previewImage_, originalWidth_, originalHeight_);
  refreshCropFigures();
}

QWidget* ImageCropPage::buildDropZone() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone({.title = text("image_tools.crop.select_image", "选择需要裁剪的图片"),
                                  .subtitle = text("image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                                  .icon = QStringLiteral("crop"),
                                  .onSelectFiles = [this] { selectFile(); },
                                  .allowMultiple = false,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                  .onFilesDropped =
                                      [this](const QStringList& paths) {
                                        // The page edits one picture, so just the first dropped
                                        // path counts and an empty drop is ignored. The returned
                                        // task can be dropped: a QCoro task starts at once and
                                        // runs on without its handle.
                                        if (!paths.isEmpty()) {
                                          loadImage(paths.first());
                                        }
                                      }});
  zone->setObjectName(QStringLiteral("image_crop_drop_zone"));
  column->addWidget(zone);
  return holder;
}

QWidget* ImageCropPage::buildSettingsPanel() {
  QList<QLabel*> cropValues;
  auto* original = imageToolInfoCard(text("image_tools.crop.original_image", "原始图片"),
                                     {{text("image_tools.crop.file", "文件"), QString()},
                                      {text("image_tools.crop.size", "尺寸"), QString()}},
                                     &originalValues_);
  auto* area = imageToolInfoCard(text("image_tools.crop.crop_area", "裁剪区域"),
                                 {{text("image_tools.crop.size", "尺寸"), QString()},
                                  {text("image_tools.crop.position", "位置"), QString()}},
                                 &cropValues);
  // The indexes follow the rows given to the card above, size before position; reordering the rows
  // without these lines would swap the two figures.
  cropSize_ = cropValues.value(0);
  cropPosition_ = cropValues.value(1);
  cropSize_->setObjectName(QStringLiteral("image_crop_size"));
  cropPosition_->setObjectName(QStringLiteral("image_crop_position"));

  auto* ratios = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(ratios, 8, 8);
  wrap->setContentsMargins(Insets::none);
  for (const auto& preset : kCropPresets) {
    const QString key = QString::fromLatin1(preset.key);
    // Only the label is translated. The key stays fixed because presetRatio, the object name and
    // the checked state depend on it.
    const QString label = key == QLatin1String("free") ? text("image_tools.crop.free", "自由") : key;
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(label), ratios);
    chip->setObjectName(QStringLiteral("image_crop_ratio_") + key);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(label);
    core::theme::setVariant(chip, "variant", "chip");
    // Connected to clicked, which setChecked does not emit, so refreshCropFigures can set the
    // chips without starting another ratio change.
    connect(chip, &QPushButton::clicked, this, [this, key] { setAspectRatio(key); });
    wrap->addWidget(chip);
    ratioChips_.append({key, chip});
  }
  // Nine divisions between 10 and 100 make steps of 10.
  qualityTile_ = new SliderSettingTile({.label = text("image_tools.crop.output_quality", "输出质量"),
                                        .value = static_cast<double>(quality_),
                                        .min = 10,
                                        .max = 100,
                                        .divisions = 9,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(v); }});
  qualityTile_->setObjectName(QStringLiteral("image_crop_quality"));
  output_ = new OutputLocationSetting(this, {.mode = outputDirMode_,
                                             .folder = customOutputDir_,
                                             .emptyHint = text("image_tools.crop.select_dir", "选择目录"),
                                             .onModeChanged = [this](const QString& m) { setOutputDirMode(m); },
                                             .onPickFolder = [this] { selectOutputDir(); }});
  return new SettingsPanel(
      text("image_tools.crop.settings_title", "裁剪设置"),
      {new SettingsSection({.title = text("image_tools.crop.info", "图片信息"),
                            .icon = QStringLiteral("info"),
                            .children = {original, area}}),
       new SettingsSection({.title = text("image_tools.crop.aspect_ratio", "宽高比"),
                            .icon = QStringLiteral("aspect_ratio"),
                            .children = {ratios}}),
       new SettingsSection({.title = text("image_tools.crop.output_quality", "输出质量"),
                            .icon = QStringLiteral("high_quality"),
                            .children = {qualityTile_}}),
       new SettingsSection({.title = text("image_tools.common.output_location", "输出位置"),
                            .icon = QStringLiteral("folder"),
                            .children = {output_}})});
}

void ImageCropPage::refreshCropFigures() {
  // A setter called this early has already stored its value; afterBuild writes it into the widgets
  // later.
  if (!content_ || !bar_ || !output_ || !area_ || originalValues_.size() < 2) {
    return;  // still being built
  }
  // True from the moment a path is chosen, before decoding ends, so the editor already stands
  // while the preview loads. A failed load clears the path, which brings the drop zone back.
  const bool loaded = selectedPath_.has_value();
  content_->setCurrentIndex(loaded ? 1 : 0);
  bar_->setVisible(loaded);
  if (reset_) {
    reset_->setVisible(loaded);
  }
  bar_->setPrimaryLabel(isProcessing_ ? text("image_tools.layout.processing", "处理中...")
                                      : text("image_tools.crop.save_crop", "裁剪并保存"));
  bar_->setProcessing(isProcessing_);
  // The action is empty while a crop runs and while no preview is there, so a picture that is
  // still loading offers nothing to save.
  bar_->setPrimaryAction(!isProcessing_ && !previewImage_.isNull() ? std::function<void()>([this] { applyCrop(); })
                                                                    : std::function<void()>());
  core::widgets::setPlainText(originalValues_[0], fileName_.value_or(QString()));
  core::widgets::setPlainText(originalValues_[1], QString::number(originalWidth_) + QString::fromUtf8(" × ") +
                                                      QString::number(originalHeight_));
  core::widgets::setPlainText(cropSize_, cropSizeText(cropRect_, originalWidth_, originalHeight_));
  core::widgets::setPlainText(cropPosition_, cropPositionText(cropRect_, originalWidth_, originalHeight_));
  area_->setCropRect(cropRect_);
  area_->setAspectRatio(aspectRatio_);
  for (const auto& [key, chip] : ratioChips_) {
    if (chip) {
      // No button group makes the chips exclusive; this comparison does. It also checks the
      // current chip again after a click on it has toggled it off.
      chip->setChecked(key == aspectRatioKey_);
    }
  }
  qualityTile_->setValue(quality_);
  output_->setMode(outputDirMode_);
  output_->setFolder(customOutputDir_);
}

// ---- state changes ----

void ImageCropPage::setCropRect(const QRectF& rect) {
  // Stored as given, without clamping: callers pass fractions between 0 and 1 with left before
  // right and top before bottom.
  cropRect_ = rect;
  refreshCropFigures();
}

// Back to the middle 80% on each axis, which on a 400 × 300 picture is 320 × 240 at (40, 30). Key
// and ratio are cleared together, since one drives the chips and the other the area's lock.
void ImageCropPage::resetCrop() {
  cropRect_ = QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9));
  aspectRatioKey_ = QStringLiteral("free");
  aspectRatio_.reset();
  refreshCropFigures();
}

// Key and ratio change together. "free" and unknown keys lift the lock and leave the rectangle as
// it is; an unknown key also leaves every chip unchecked. With no picture size yet, the ratio is
// stored and the rectangle is not touched.
void ImageCropPage::setAspectRatio(const QString& key) {
  aspectRatioKey_ = key;
  aspectRatio_ = presetRatio(key);
  if (aspectRatio_ && originalWidth_ > 0 && originalHeight_ > 0) {
    const NormalizedCropRect current{cropRect_.left(), cropRect_.top(), cropRect_.right() - cropRect_.left(),
                                     cropRect_.bottom() - cropRect_.top()};
    const auto fitted = ImageCropService::applyAspectRatio(originalHeight_, originalWidth_, current, *aspectRatio_);
    cropRect_ = QRectF(QPointF(fitted.left, fitted.top), QPointF(fitted.left + fitted.width, fitted.top + fitted.height));
  }
  refreshCropFigures();
}

void ImageCropPage::setQuality(double quality) {
  // The slider works in doubles while the service is given a whole number.
  quality_ = static_cast<int>(std::lround(quality));
  refreshCropFigures();
}

void ImageCropPage::setOutputDirMode(const QString& mode) {
  // Only "custom" has a meaning of its own in applyCrop; any other value saves beside the input.
  outputDirMode_ = mode;
  refreshCropFigures();
}

void ImageCropPage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // A dismissed dialog or an empty answer keeps the folder chosen before.
  if (folder && !folder->isEmpty()) {
    customOutputDir_ = *folder;
    refreshCropFigures();
  }
}

// Goes back to the drop zone. Raising loadRun_ makes a load still on the worker find itself
// outdated and return without bringing its picture back. A crop already running is not stopped.
void ImageCropPage::cancel() {
  selectedPath_.reset();
  previewImage_ = {};
  ++loadRun_;
  refreshCropFigures();
}

// ---- loading ----

QCoro::Task<> ImageCropPage::selectFile() {
  const auto picked =
      pickOneImageFile(text("image_tools.crop.select_image", "选择需要裁剪的图片"), {"jpg", "jpeg", "png", "webp"});
  // A dismissed picker leaves the current picture and its crop untouched.
  if (picked) {
    co_await loadImage(*picked);
  }
}

// Shows the editor empty at once, decodes on a worker, then fills it in or reports the problem.
// The path is taken by value because the coroutine outlives the call; a reference could dangle
// after the first suspension. Overlapping calls are allowed: each takes a number from loadRun_,
// and only the latest may store its result.
QCoro::Task<> ImageCropPage::loadImage(QString path) {
  const int run = ++loadRun_;
  selectedPath_ = path;
  fileName_ = imageToolFileName(path);
  previewImage_ = {};
  area_->setImage(previewImage_, originalWidth_, originalHeight_);
  refreshCropFigures();
  // Both guards are taken before the suspension, while the page surely exists.
  QPointer<ImageCropPage> self(this);
  auto token = alive();
  CropLoadOutcome outcome;
  try {
    outcome = co_await core::async::runOnWorker([path] { return decodeCropPreview(path); });
  } catch (...) {
    outcome.problem = std::current_exception();
  }
  // The order matters: loadRun_ is a member, so it may be read only once the page is known to
  // exist. With two loads started in a row, the first holds 1, finds 2 and stops here.
  if (!token || !self || run != loadRun_) {
    co_return;  // gone, or a newer load wins
  }
  if (outcome.problem) {
    // Undecodable, too large or a folder: say why and go back to the drop zone instead of spinning on.
    selectedPath_.reset();
    fileName_.reset();
    refreshCropFigures();
    if (auto* notifier = feedback()) {
      core::feedback::postFailure(*notifier, imageToolFailure(outcome.problem, imageToolErrorMessage(this, outcome.problem)));
    }
    co_return;
  }
  previewImage_ = outcome.preview;
  originalWidth_ = outcome.size.width();
  originalHeight_ = outcome.size.height();
  // A new picture starts from the default window with no lock; quality and output place carry over
  // from the one before.
  cropRect_ = QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9));
  aspectRatioKey_ = QStringLiteral("free");
  aspectRatio_.reset();
  area_->setImage(previewImage_, originalWidth_, originalHeight_);
  refreshCropFigures();
}

// ---- saving ----

QCoro::Task<> ImageCropPage::applyCrop() {
  // isProcessing_ also turns away a second press while a crop is running.
  if (!selectedPath_ || isProcessing_) {
    co_return;
  }
  // Saving to a chosen folder without having one opens the picker first; if that brings none,
  // nothing is started and the page stays as it was.
  if (outputDirMode_ == QLatin1String("custom") && customOutputDir_.isEmpty()) {
    selectOutputDir();
    if (customOutputDir_.isEmpty()) {
      co_return;
    }
  }
  // Set before the first suspension, so the guard above holds from the moment the call returns to
  // its caller.
  isProcessing_ = true;
  refreshCropFigures();
  // Path, target and rectangle are copied before the wait; a drag or another load during the run
  // cannot change what is being cropped.
  const QString input = *selectedPath_;
  const QString folder = outputDirMode_ == QLatin1String("custom") && !customOutputDir_.isEmpty()
                             ? customOutputDir_
                             : imageToolFolderOf(input);
  // Keeps the input's own extension: "input.PNG" becomes "input_cropped.PNG".
  const QString output = folder + QLatin1Char('/') + imageToolBaseName(input) + QStringLiteral("_cropped") +
                         imageToolDottedExtension(input);
  // The service takes a corner with width and height, so 0.1 to 0.9 is passed as 0.1 and 0.8.
  const NormalizedCropRect rect{cropRect_.left(), cropRect_.top(), cropRect_.right() - cropRect_.left(),
                                cropRect_.bottom() - cropRect_.top()};
  QPointer<ImageCropPage> self(this);
  auto token = alive();
  const ImageCropResult result =
      co_await ImageCropService::instance().crop({.inputPath = input, .rect = rect, .quality = quality_, .outputPath = output});
  // Unlike loadImage, there is no run number to compare: the outcome is reported and isProcessing_
  // cleared even if another picture has been opened meanwhile.
  if (!token || !self) {
    co_return;
  }
  isProcessing_ = false;
  refreshCropFigures();
  if (result.success) {
    // The path comes from the result where it has one, since the file written may bear another
    // name than the one asked for, such as "input_cropped_1.PNG" when the first is taken.
    reportSaved(text("image_tools.crop.complete", "裁剪完成: {width}x{height}",
                     {{"width", result.width.value_or(0)}, {"height", result.height.value_or(0)}}),
                QString(), result.outputPath.value_or(output));
  } else if (auto* notifier = feedback()) {
    core::feedback::postFailure(
        *notifier, imageToolResultFailure(result, text("image_tools.crop.failed", "裁剪失败: {error}",
                                                       {{"error", imageToolResultError(this, result, text("image_tools.common.decode_failed", "无法解析图片"))}})));
  }
}

}  // namespace features::image_tools
