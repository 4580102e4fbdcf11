/*
 * Lets the user pick one picture, frame a crop on a reduced preview and write the cut-out beside
 * the source or into a chosen folder. The crop is kept in cropRect_ as fractions of the picture,
 * so one value serves the preview, the pixel figures in the panel and the crop service. Changes to
 * the picture, ratio, output place or busy state rebuild the frame through buildFrame, while
 * moving the crop or the quality slider only refreshes the widgets already there. Loading and
 * saving are coroutines that must check after their wait whether the page still exists.
 */
#include "features/image_tools/presentation/pages/image_crop/image_crop_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/image_tools/presentation/pages/common/image_tool_file_sources.h"
#include "features/image_tools/presentation/pages/image_crop/crop_editing_area.h"
#include "features/image_tools/presentation/widgets/image_drop_zone.h"
#include "features/image_tools/presentation/widgets/image_tool_layout.h"
#include "features/image_tools/presentation/widgets/settings_panel.h"
#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/transform/image_crop_service.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace features::image_tools {

namespace {

// The ratio is width over height. The key is matched by presetRatio, ends the chip's object name
// and, except for "free", is also the chip's label.
struct CropPreset {
  const char* key;
  double ratio;  // 0: free
};

constexpr CropPreset kCropPresets[] = {{"free", 0},  {"1:1", 1.0},         {"4:3", 4.0 / 3.0}, {"16:9", 16.0 / 9.0},
                                       {"3:2", 1.5}, {"2:3", 2.0 / 3.0}, {"9:16", 0.5625}};

// Nearest integer, halves away from zero.
int cropRound(double value) { return static_cast<int>(std::lround(value)); }

// A default-made outcome has a null preview, which loadImage takes as the sign of failure.
struct CropLoadOutcome {
  QImage preview;
  QSize size;
};

// The first frame for display (at most 2048 on its longer side) and the picture's own size.
CropLoadOutcome decodeCropPreview(const QString& path) {
  // Runs on a worker thread, so it works on the path and QImage alone and touches no widget or
  // page member.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  const QImage full = decodeImage(file.readAll());
  if (full.isNull()) {
    return {};
  }
  CropLoadOutcome out{full, full.size()};
  // Only the preview shrinks: a 4000 x 3000 picture gives a 2048 x 1536 preview while size stays
  // 4000 x 3000, which the pixel figures are worked out from.
  if (std::max(full.width(), full.height()) > 2048) {
    out.preview = full.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return out;
}

}  // namespace

ImageCropPage::ImageCropPage(QWidget* parent) : ImageToolPageHost(QStringLiteral("image_crop_page"), parent) {
  startPage();
}

// Gives no value both for "free" and for a key not in the table, so an unknown key leaves the crop
// unconstrained.
std::optional<double> ImageCropPage::presetRatio(const QString& key) {
  for (const auto& preset : kCropPresets) {
    if (key == QLatin1String(preset.key)) {
      return preset.ratio > 0 ? std::optional<double>(preset.ratio) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Scales the fractions to pixels of the full picture. A rectangle from 0.1 to 0.9 on 1920 x 1080
// reads "1536 × 864". The difference is taken before rounding, so the two edges are not rounded
// separately.
QString ImageCropPage::cropSizeText(const QRectF& rect, int width, int height) {
  return QString::number(cropRound((rect.right() - rect.left()) * width)) + QString::fromUtf8(" × ") +
         QString::number(cropRound((rect.bottom() - rect.top()) * height));
}

// The top left corner in the same pixels: 0.1 and 0.1 on 1920 x 1080 read "(192, 108)".
QString ImageCropPage::cropPositionText(const QRectF& rect, int width, int height) {
  return QStringLiteral("(") + QString::number(cropRound(rect.left() * width)) + QStringLiteral(", ") +
         QString::number(cropRound(rect.top() * height)) + QStringLiteral(")");
}

// ---- the screen ----

ImageToolLayout* ImageCropPage::buildFrame() {
  // Cleared before the branch, so a frame without a picture leaves them null and
  // refreshCropFigures, called at the end, skips them instead of reaching for widgets of the
  // previous frame.
  area_ = nullptr;
  cropSize_ = nullptr;
  cropPosition_ = nullptr;
  qualityTile_ = nullptr;
  QWidget* content = nullptr;
  ActionBottomBar* bar = nullptr;
  // The path is set as soon as a load begins, so the editing view is already shown, with an empty
  // preview, while the picture is being decoded.
  if (!selectedPath_) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    auto* zone = new ImageDropZone({.title = text("image_tools.crop.select_image", "选择需要裁剪的图片"),
                                    .subtitle = text("image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                                    .icon = QStringLiteral("crop"),
                                    .onSelectFiles = [this] { selectFile(); },
                                    .allowMultiple = false,
                                    .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                    .onFilesDropped =
                                        [this](const QStringList& paths) {
                                          // Only the first dropped file is loaded; first() must
                                          // not be called on an empty list.
                                          if (!paths.isEmpty()) {
                                            loadImage(paths.first());
                                          }
                                        }});
    zone->setObjectName(QStringLiteral("image_crop_drop_zone"));
    column->addWidget(zone);
    content = holder;
  } else {
    area_ = new CropEditingArea;
    // The area gets the reduced preview together with the full picture's dimensions.
    area_->setImage(previewImage_, originalWidth_, originalHeight_);
    area_->setCropRect(cropRect_);
    area_->setAspectRatio(aspectRatio_);
    // A change made in the area comes back through setCropRect, which schedules no rebuild, so the
    // area is not replaced in the middle of a drag.
    area_->setOnCropChanged([this](const QRectF& rect) { setCropRect(rect); });
    content = area_;
    // While a save runs, the button has an empty callback and the busy label; applyCrop refuses a
    // second start as well.
    bar = new ActionBottomBar({.primaryLabel = isProcessing_ ? text("image_tools.layout.processing", "处理中...")
                                                             : text("image_tools.crop.save_crop", "裁剪并保存"),
                               .primaryIcon = QStringLiteral("crop"),
                               .onPrimary = isProcessing_ ? std::function<void()>() : [this] { applyCrop(); },
                               .isProcessing = isProcessing_,
                               .secondaryLabel = text("image_tools.common.cancel", "取消"),
                               .onSecondary = [this] { cancel(); }});
    bar->primaryButton()->setObjectName(QStringLiteral("image_crop_save"));
  }
  auto* frame = new ImageToolLayout({.title = text("image_tools.crop.title", "裁剪图片"),
                                     .subtitle = QString(),
                                     .icon = QStringLiteral("crop"),
                                     .content = content,
                                     .settingsPanel = selectedPath_ ? buildSettingsPanel() : nullptr,
                                     .bottomBar = bar});
  if (selectedPath_) {
    if (auto* reset = addImageToolAppBarAction(frame, QStringLiteral("refresh"),
                                               text("image_tools.crop.reset_crop", "重置裁剪区域"),
                                               [this] { resetCrop(); })) {
      reset->setObjectName(QStringLiteral("image_crop_reset"));
    }
  }
  // The size and position labels were built with empty values and get their first text here.
  refreshCropFigures();
  return frame;
}

QWidget* ImageCropPage::buildSettingsPanel() {
  QList<QLabel*> cropValues;
  auto* original = imageToolInfoCard(
      text("image_tools.crop.original_image", "原始图片"),
      {{text("image_tools.crop.file", "文件"), fileName_.value_or(QString())},
       {text("image_tools.crop.size", "尺寸"),
        QString::number(originalWidth_) + QString::fromUtf8(" × ") + QString::number(originalHeight_)}});
  auto* area = imageToolInfoCard(text("image_tools.crop.crop_area", "裁剪区域"),
                                 {{text("image_tools.crop.size", "尺寸"), QString()},
                                  {text("image_tools.crop.position", "位置"), QString()}},
                                 &cropValues);
  // The labels come back in the order of the rows above, size first and position second, so
  // reordering the rows means changing these indexes too.
  cropSize_ = cropValues.value(0);
  cropPosition_ = cropValues.value(1);
  cropSize_->setObjectName(QStringLiteral("image_crop_size"));
  cropPosition_->setObjectName(QStringLiteral("image_crop_position"));

  auto* ratios = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(ratios, 8, 8);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& preset : kCropPresets) {
    const QString key = QString::fromLatin1(preset.key);
    const QString label = key == QLatin1String("free") ? text("image_tools.crop.free", "自由") : key;
    auto* chip = new QPushButton(label, ratios);
    chip->setObjectName(QStringLiteral("image_crop_ratio_") + key);
    chip->setCheckable(true);
    // The checked state comes from aspectRatioKey_ at build time. A click only changes that key
    // and schedules a rebuild, which leaves the matching chip as the one that is checked.
    chip->setChecked(key == aspectRatioKey_);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(label);
    core::theme::setVariant(chip, "variant", "chip");
    connect(chip, &QPushButton::clicked, this, [this, key] { setAspectRatio(key); });
    wrap->addWidget(chip);
  }
  // From 10 to 100 in 9 divisions, so each step is 10 percent.
  qualityTile_ = new SliderSettingTile({.label = text("image_tools.crop.output_quality", "输出质量"),
                                        .value = static_cast<double>(quality_),
                                        .min = 10,
                                        .max = 100,
                                        .divisions = 9,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(v); }});
  qualityTile_->setObjectName(QStringLiteral("image_crop_quality"));
  auto outputRows = outputLocationRows(this, {.mode = outputDirMode_,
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
                            .children = outputRows})});
}

// Brings the live widgets in line with the state without building anything. Each pointer is
// checked because the drop zone frame has none of them.
void ImageCropPage::refreshCropFigures() {
  if (cropSize_) {
    core::widgets::setPlainText(cropSize_, cropSizeText(cropRect_, originalWidth_, originalHeight_));
  }
  if (cropPosition_) {
    core::widgets::setPlainText(cropPosition_, cropPositionText(cropRect_, originalWidth_, originalHeight_));
  }
  if (area_) {
    area_->setCropRect(cropRect_);
  }
  if (qualityTile_) {
    qualityTile_->setValue(quality_);
  }
}

// ---- state changes ----

void ImageCropPage::setCropRect(const QRectF& rect) {
  cropRect_ = rect;
  refreshCropFigures();
}

// Back to a frame with a margin of one tenth on each side, which covers 80 percent of the width
// and of the height, with no fixed ratio. The rebuild is needed to move the checked mark to the
// "free" chip.
void ImageCropPage::resetCrop() {
  cropRect_ = QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9));
  aspectRatioKey_ = QStringLiteral("free");
  aspectRatio_.reset();
  scheduleRebuild();
}

// A fixed ratio refits the current rectangle at once, while "free" keeps it as it is and only
// lifts the constraint. The fit is skipped until the picture's size is known, but the choice is
// still remembered.
void ImageCropPage::setAspectRatio(const QString& key) {
  aspectRatioKey_ = key;
  aspectRatio_ = presetRatio(key);
  if (aspectRatio_ && originalWidth_ > 0 && originalHeight_ > 0) {
    // The service works with a corner plus width and height, so the edges are converted on the way
    // in and back on the way out.
    const NormalizedCropRect current{cropRect_.left(), cropRect_.top(), cropRect_.right() - cropRect_.left(),
                                     cropRect_.bottom() - cropRect_.top()};
    const auto fitted = ImageCropService::applyAspectRatio(originalHeight_, originalWidth_, current, *aspectRatio_);
    cropRect_ = QRectF(QPointF(fitted.left, fitted.top), QPointF(fitted.left + fitted.width, fitted.top + fitted.height));
  }
  scheduleRebuild();
}

// The slider reports a double; the state holds the nearest whole percent, and the refresh sets the
// tile to that rounded value.
void ImageCropPage::setQuality(double quality) {
  quality_ = static_cast<int>(std::lround(quality));
  refreshCropFigures();
}

void ImageCropPage::setOutputDirMode(const QString& mode) {
  outputDirMode_ = mode;
  scheduleRebuild();
}

// The picker returns its answer directly, so applyCrop can read customOutputDir_ right after this
// call. Without a picker, or with no folder chosen, the earlier folder stays.
void ImageCropPage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  if (folder && !folder->isEmpty()) {
    customOutputDir_ = *folder;
    scheduleRebuild();
  }
}

void ImageCropPage::cancel() {
  selectedPath_.reset();
  previewImage_ = {};
  // Makes a load still in progress outdated, so its result cannot bring the picture back after the
  // user has left it.
  ++loadRun_;
  scheduleRebuild();
}

// ---- loading ----

QCoro::Task<> ImageCropPage::selectFile() {
  const auto picked =
      pickOneImageFile(text("image_tools.crop.select_image", "选择需要裁剪的图片"), {"jpg", "jpeg", "png", "webp"});
  if (picked) {
    co_await loadImage(*picked);
  }
}

// The path is taken by value because the coroutine goes on after the caller's argument may be
// gone.
QCoro::Task<> ImageCropPage::loadImage(QString path) {
  // Each load takes the next number. If a second file is chosen while the first decodes, the first
  // finds its 1 against a current 2 and leaves the state alone.
  const int run = ++loadRun_;
  selectedPath_ = path;
  fileName_ = imageToolFileName(path);
  previewImage_ = {};
  scheduleRebuild();
  // Both are taken before the wait, because afterwards the page may be destroyed and no member
  // could be read to find out.
  QPointer<ImageCropPage> self(this);
  auto token = alive();
  CropLoadOutcome outcome;
  // An exception from the worker leaves outcome at its default, so it ends in the same branch as a
  // picture that cannot be decoded.
  try {
    outcome = co_await core::async::runOnWorker([path] { return decodeCropPreview(path); });
  } catch (...) {
  }
  if (!token || !self || run != loadRun_) {
    co_return;  // gone, or a newer load wins
  }
  if (outcome.preview.isNull()) {
    // Undecodable (or a folder): say so and go back to the drop zone instead of spinning on.
    selectedPath_.reset();
    fileName_.reset();
    scheduleRebuild();
    if (auto* notifier = feedback()) {
      notifier->error(text("image_tools.common.decode_failed", "无法解析图片"));
    }
    co_return;
  }
  previewImage_ = outcome.preview;
  originalWidth_ = outcome.size.width();
  originalHeight_ = outcome.size.height();
  // A new picture starts with the default frame and no ratio; a crop made for the previous one is
  // not carried over.
  cropRect_ = QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9));
  aspectRatioKey_ = QStringLiteral("free");
  aspectRatio_.reset();
  rebuildNow();
}

// ---- saving ----

QCoro::Task<> ImageCropPage::applyCrop() {
  // isProcessing_ is set before the first wait, so a second call during a save returns here.
  if (!selectedPath_ || isProcessing_) {
    co_return;
  }
  // With the custom place but no folder yet, the user is asked now. If there is still none, the
  // method leaves before isProcessing_ is set, so the page remains usable.
  if (outputDirMode_ == QLatin1String("custom") && customOutputDir_.isEmpty()) {
    selectOutputDir();
    if (customOutputDir_.isEmpty()) {
      co_return;
    }
  }
  isProcessing_ = true;
  scheduleRebuild();
  // The path, the rectangle and the output name are copied into locals, so choosing another file
  // or moving the crop during the save does not alter this one.
  const QString input = *selectedPath_;
  const QString folder = outputDirMode_ == QLatin1String("custom") && !customOutputDir_.isEmpty()
                             ? customOutputDir_
                             : imageToolFolderOf(input);
  // The suffix goes between base name and extension: photo.png becomes photo_cropped.png, so the
  // result does not take the source's name.
  const QString output = folder + QLatin1Char('/') + imageToolBaseName(input) + QStringLiteral("_cropped") +
                         imageToolDottedExtension(input);
  const NormalizedCropRect rect{cropRect_.left(), cropRect_.top(), cropRect_.right() - cropRect_.left(),
                                cropRect_.bottom() - cropRect_.top()};
  QPointer<ImageCropPage> self(this);
  auto token = alive();
  const ImageCropResult result =
      co_await ImageCropService::instance().crop({.inputPath = input, .rect = rect, .quality = quality_, .outputPath = output});
  // After the wait the members may be gone, so nothing of the page is touched until this check has
  // passed.
  if (!token || !self) {
    co_return;
  }
  // Reset before looking for the notifier, so the save button comes back even when there is
  // nowhere to show a message.
  isProcessing_ = false;
  scheduleRebuild();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  if (result.success) {
    notifier->success(
        text("image_tools.common.saved_to_file", "已保存到 {file}",
             {{"file", imageToolFileName(result.outputPath.value_or(output))}}),
        text("image_tools.crop.complete", "裁剪完成: {width}x{height}",
             {{"width", result.width.value_or(0)}, {"height", result.height.value_or(0)}}));
  } else {
    notifier->error(text("image_tools.crop.failed", "裁剪失败: {error}",
                         {{"error", result.errorMessage.value_or(text("image_tools.common.decode_failed", "无法解析图片"))}}));
  }
}

}  // namespace features::image_tools
