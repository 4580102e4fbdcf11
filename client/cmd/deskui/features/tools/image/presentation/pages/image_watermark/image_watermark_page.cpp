/*
 * Lets the user put a text or image watermark on one picture, with a live preview. All settings
 * live in values_: the panel callbacks change it through edit(), which updates the preview and,
 * where needed, asks for the frame to be built again from the page's fields. Pictures are read on
 * a worker, and their results are kept in fields so that a rebuilt preview can be filled without
 * another read. Each asynchronous step checks that the page still exists before touching it.
 * applyWatermark() takes a copy of the settings and hands a request to the watermark service.
 */
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_watermark/watermark_painter.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/watermark_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A picture for the preview and the size of the file itself (what the written file is laid out on),
// or why it cannot be used: named when it is chosen, not only when the run reads it.
struct WatermarkPreviewPicture final {
  // Null when nothing could be decoded; the page takes that as its sign of failure.
  QImage shown;
  // Kept apart from the preview's own size, because the preview may be smaller than the file.
  QSize size;
  // Null when there is nothing to report.
  std::exception_ptr problem;
};

// Reads from disk, so both callers run it on a worker. For a file of 4000 by 3000 whose header was
// read, the size stays 4000 by 3000 however small the preview is; without a header the preview's
// own size has to do.
WatermarkPreviewPicture watermarkPreviewPicture(const QString& path, int maxSide) {
  const CheckedPreview checked = loadCheckedPreview(path, maxSide);
  return {checked.preview, checked.header ? checked.header->size : checked.preview.size(), checked.problem};
}

}  // namespace

// ---- SingleWatermarkActions ----

const QStringList& SingleWatermarkActions::extensions() {
  // One list serves the file picker, the folder search and dropped paths, so a format added here
  // is accepted by all three.
  static const QStringList list{"jpg", "jpeg", "png", "webp", "gif", "bmp"};
  return list;
}

// Looks at the folder's own files, not at subfolders. With NoSort, "first" means the order the
// file system gives, which need not be alphabetical. An unreadable or empty folder yields nullopt.
// The call blocks on the disk, so the page runs it on a worker.
std::optional<QPair<QString, QString>> SingleWatermarkActions::firstImageInFolderNow(const QString& folder) {
  const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const auto& entry : entries) {
    if (hasImageToolExtension(entry.filePath(), extensions())) {
      return QPair<QString, QString>{imageToolFileName(entry.filePath()), entry.filePath()};
    }
  }
  return std::nullopt;
}

// Takes the first path that leads to a picture and ignores the rest. For "notes.txt", a folder
// "pics" and "a.png", the text file is skipped and a picture inside "pics" wins over "a.png"; if
// the folder holds none, the search moves on and "a.png" is taken. Like the folder search it
// blocks on the disk.
std::optional<QPair<QString, QString>> SingleWatermarkActions::resolveDroppedPathsNow(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isFile() && hasImageToolExtension(path, extensions())) {
      return QPair<QString, QString>{imageToolFileName(path), path};
    }
    if (info.isDir()) {
      if (auto found = firstImageInFolderNow(path)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

// A narrower choice than for the input picture: GIF and BMP are not offered as watermarks.
std::optional<QString> SingleWatermarkActions::pickWatermarkImage(const QString& title) {
  return pickOneImageFile(title, {"png", "jpg", "jpeg", "webp"});
}

// The opacity travels inside the ARGB colour here, while an image watermark carries it as a
// separate field. The cast drops fractions, so a font size of 24.9 becomes 24.
TextWatermarkRequest SingleWatermarkActions::textRequest(const QString& inputPath, const WatermarkPanelValues& v,
                                                         const std::optional<QString>& outputPath) {
  return {.inputPath = inputPath,
          .text = v.text,
          .fontSize = static_cast<int>(v.fontSize),
          .colorArgb = watermarkColorArgb(v.textColor, v.opacity),
          .position = WatermarkLayout::parseKey(v.position),
          .marginX = v.marginX,
          .marginY = v.marginY,
          .shadow = v.shadow,
          .outputPath = outputPath,
          .suffix = v.suffix};
}

// The empty path stands in for a watermark that was not chosen; applyWatermark() stops before
// reaching this point in that case.
ImageWatermarkRequest SingleWatermarkActions::imageRequest(const QString& inputPath, const WatermarkPanelValues& v,
                                                           const std::optional<QString>& outputPath) {
  return {.inputPath = inputPath,
          .watermarkPath = v.watermarkPath.value_or(QString()),
          .scale = v.scale,
          .opacity = v.opacity,
          .position = WatermarkLayout::parseKey(v.position),
          .marginX = v.marginX,
          .marginY = v.marginY,
          .outputPath = outputPath,
          .suffix = v.suffix};
}

// ---- the page ----

ImageWatermarkPage::ImageWatermarkPage(const QString& watermarkType, QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_watermark_page"), parent) {
  // Anything other than "image", an empty argument included, starts the page as a text watermark.
  // These values are set before startPage(), so that a frame built there already shows them.
  values_.watermarkType = watermarkType == QLatin1String("image") ? QStringLiteral("image") : QStringLiteral("text");
  values_.shadow = true;
  values_.opacity = 0.7;
  startPage();
}

ImageToolLayout* ImageWatermarkPage::buildFrame() {
  // Without a scope the flag stays false, and a later build tries again.
  if (!textInitialized_ && core::state::findScope(this) != nullptr) {
    // The default text once the page reads its scope's texts; later builds keep what the user typed.
    values_.text = text("image_tools.watermark.default_text", "水印");
    textInitialized_ = true;
  }
  // The old preview belongs to the frame being replaced. buildContent() sets a new one when a
  // picture is chosen; with the drop zone showing, the pointer stays null and edits and finished
  // loads skip it.
  preview_ = nullptr;
  WatermarkPanelCallbacks cb;
  // The second argument of edit() says whether the frame must be built again. Choices such as the
  // type, colour or position pass true. Text, number and margin edits pass false, because a
  // rebuild creates a new settings panel and would replace the control the user is still typing in
  // or dragging.
  cb.onWatermarkTypeChanged = [this](const QString& type) { edit([type](auto& v) { v.watermarkType = type; }, true); };
  cb.onTextChanged = [this](const QString& t) { edit([t](auto& v) { v.text = t; }, false); };
  cb.onFontSizeChanged = [this](double x) { edit([x](auto& v) { v.fontSize = x; }, false); };
  cb.onTextColorChanged = [this](const QColor& c) { edit([c](auto& v) { v.textColor = c; }, true); };
  cb.onOpacityChanged = [this](double x) { edit([x](auto& v) { v.opacity = x; }, false); };
  cb.onShadowChanged = [this](bool on) { edit([on](auto& v) { v.shadow = on; }, true); };
  cb.onSelectWatermarkImage = [this] { selectWatermarkImage(); };
  cb.onScaleChanged = [this](double x) { edit([x](auto& v) { v.scale = x; }, false); };
  cb.onPositionChanged = [this](const QString& p) { edit([p](auto& v) { v.position = p; }, true); };
  cb.onMarginXChanged = [this](int m) { edit([m](auto& v) { v.marginX = m; }, false); };
  cb.onMarginYChanged = [this](int m) { edit([m](auto& v) { v.marginY = m; }, false); };
  cb.onOutputDirModeChanged = [this](const QString& m) { edit([m](auto& v) { v.outputDirMode = m; }, true); };
  cb.onSelectOutputDir = [this] { selectOutputDir(); };
  cb.onSuffixChanged = [this](const QString& s) { edit([s](auto& v) { v.suffix = s; }, false); };
  ActionBottomBar* bar = nullptr;
  if (inputPath_) {
    // During a run the button has an empty handler. applyWatermark() checks isProcessing_ as well,
    // which covers a click on a bar that has not been rebuilt yet.
    bar = new ActionBottomBar({.primaryLabel = isProcessing_ ? text("image_tools.layout.processing", "处理中...")
                                                             : text("image_tools.full.quick_watermark", "添加水印"),
                               .primaryIcon = QStringLiteral("add"),
                               .onPrimary = isProcessing_ ? std::function<void()>() : [this] { applyWatermark(); },
                               .isProcessing = isProcessing_});
    bar->primaryButton()->setObjectName(QStringLiteral("image_watermark_apply"));
  }
  return new ImageToolLayout(
      {.title = text("image_tools.watermark.title", "添加水印"),
       .subtitle = text("image_tools.watermark.subtitle", "添加文字或图片水印"),
       .icon = QStringLiteral("branding_watermark"),
       .content = buildContent(),
       .settingsPanel = buildWatermarkSettingsPanel(this, WatermarkPanelVariant::single, values_, cb),
       .bottomBar = bar});
}

QWidget* ImageWatermarkPage::buildContent() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xlPlus));
  column->setSpacing(Spacing::lg);
  if (!inputPath_) {
    // Several files may be dropped at once, although the page works on one: handleDroppedFiles()
    // picks the first usable path.
    auto* zone = new ImageDropZone({.title = text("image_tools.watermark.select_image", "选择需要添加水印的图片"),
                                    .subtitle = text("image_tools.watermark.batch_hint", "支持单张图片添加水印"),
                                    .icon = QStringLiteral("branding_watermark"),
                                    .onSelectFiles = [this] { selectFile(); },
                                    .onSelectFolder = [this] { selectFolder(); },
                                    .allowMultiple = true,
                                    .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                    .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
    zone->setObjectName(QStringLiteral("image_watermark_drop_zone"));
    column->addWidget(zone);
    return holder;
  }
  auto* header = new QFrame(holder);
  header->setObjectName(QStringLiteral("image_watermark_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::lgPlus, Spacing::md, Spacing::md, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(imageToolIcon(QStringLiteral("image"), 20,
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, header));
  // A plain label, so a file name containing markup is shown as it is written.
  auto* name = core::widgets::plainLabel(inputName_.value_or(QString()), header);
  core::widgets::markAccessibleContent(name);
  name->setStyleSheet(QStringLiteral("font-weight: 600;"));
  row->addWidget(name, 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("image_watermark_clear"));
  close->setAutoRaise(true);
  const QString clearText = text("image_tools.watermark.clear_image", "清除图片");
  // Tooltips can be rendered as rich text, so the text is escaped here; the accessible name takes
  // it unescaped.
  close->setToolTip(clearText.toHtmlEscaped());
  close->setAccessibleName(clearText);
  connect(close, &QToolButton::clicked, this, [this] { clearImage(); });
  row->addWidget(close);
  // Both the background and the icon have their colours baked in, so they are made again when the
  // theme changes. The selector names the header's object, which keeps the background off the
  // labels inside it.
  core::theme::onThemeChange(header, [header, close] {
    const auto& scheme = ThemeContextX::scheme(header);
    header->setStyleSheet(QStringLiteral("QFrame#image_watermark_header { background: %1; border-radius: 12px; }")
                              .arg(toQColor(scheme.surfaceContainerHigh).name()));
    close->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(scheme.onSurfaceVariant), 20));
  });
  column->addWidget(header);
  preview_ = new WatermarkPreview(holder);
  preview_->setValues(values_);
  // picture_ may still belong to the previously chosen file while a new one loads. Comparing paths
  // keeps that picture out of the new preview, which is then filled when loadPicture() finishes.
  // When the paths match, a rebuild reuses the picture without reading the file again.
  if (pictureOf_ == *inputPath_) {
    preview_->setPicture(picture_, pictureFailed_, pictureSize_);
  }
  // The same test for the watermark, which is loaded independently of the picture.
  if (values_.watermarkPath && watermarkOf_ == *values_.watermarkPath) {
    preview_->setWatermarkImage(watermark_, watermarkFailed_, watermarkSize_);
  }
  column->addWidget(preview_, 1);
  return holder;
}

// The change is applied first, so that both the preview and a rebuilt frame see the new values.
// Settings should be changed through here unless the caller refreshes the page itself, as the
// pickers below do.
void ImageWatermarkPage::edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural) {
  change(values_);
  if (preview_) {
    preview_->setValues(values_);
  }
  if (structural) {
    scheduleRebuild();
  }
}

// ---- loading ----

void ImageWatermarkPage::loadImage(const QString& name, const QString& path) {
  inputName_ = name;
  inputPath_ = path;
  // Comes after inputPath_ is set, because loadPicture() dereferences it unchecked.
  loadPicture();
  scheduleRebuild();
}

void ImageWatermarkPage::loadPicture() {
  // Numbers the load so that a late result can be told from the current one. If file A starts as
  // run 5 and file B as run 6, A finishing last finds 5 against 6 and is dropped, whatever the
  // order on the worker.
  const int run = ++pictureRun_;
  const QString path = *inputPath_;
  QPointer<ImageWatermarkPage> self(this);
  // The lambda captures nothing and takes what it needs as parameters, since these are copied into
  // the coroutine while the lambda object itself is gone after this statement. Captures would
  // dangle after the first suspension.
  [](QPointer<ImageWatermarkPage> self, core::async::LifetimeToken alive, QString path, int run) -> QCoro::Task<> {
    WatermarkPreviewPicture loaded;
    try {
      loaded = co_await core::async::runOnWorker([path] { return watermarkPreviewPicture(path, 1600); });
    } catch (...) {
      // Kept instead of rethrown, so a failed read goes through the same steps as a finished one:
      // the picture is null, the preview is told of the failure, and the warning follows.
      loaded.problem = std::current_exception();
    }
    // The order matters: the page must be known to exist before its run counter is read.
    if (!alive || !self || run != self->pictureRun_) {
      co_return;
    }
    self->picture_ = loaded.shown;
    self->pictureSize_ = loaded.size;
    self->pictureFailed_ = loaded.shown.isNull();
    // Records which file the cached picture, size and failure flag belong to; a failure is
    // remembered in the same way.
    self->pictureOf_ = path;
    if (self->preview_) {
      self->preview_->setPicture(loaded.shown, loaded.shown.isNull(), loaded.size);
    }
    self->warnUnusable(loaded.problem);
  }(self, alive(), path, run);
}

void ImageWatermarkPage::loadWatermark() {
  if (!values_.watermarkPath) {
    return;
  }
  // A counter of its own, so that choosing a watermark does not discard a picture still loading,
  // nor the reverse.
  const int run = ++watermarkRun_;
  const QString path = *values_.watermarkPath;
  QPointer<ImageWatermarkPage> self(this);
  [](QPointer<ImageWatermarkPage> self, core::async::LifetimeToken alive, QString path, int run) -> QCoro::Task<> {
    WatermarkPreviewPicture loaded;
    try {
      // Works like loadPicture(), with a smaller preview limit of 800 against 1600.
      loaded = co_await core::async::runOnWorker([path] { return watermarkPreviewPicture(path, 800); });
    } catch (...) {
      loaded.problem = std::current_exception();
    }
    if (!alive || !self || run != self->watermarkRun_) {
      co_return;
    }
    self->watermark_ = loaded.shown;
    self->watermarkSize_ = loaded.size;
    self->watermarkFailed_ = loaded.shown.isNull();
    self->watermarkOf_ = path;
    if (self->preview_) {
      self->preview_->setWatermarkImage(loaded.shown, loaded.shown.isNull(), loaded.size);
    }
    self->warnUnusable(loaded.problem);
  }(self, alive(), path, run);
}

// Does nothing for a null problem, so the loaders can call it after a successful read too. Without
// a notifier the problem stays unannounced, though the failure flag has already been stored.
void ImageWatermarkPage::warnUnusable(const std::exception_ptr& problem) {
  if (!problem) {
    return;
  }
  if (auto* notifier = feedback()) {
    notifier->warning(imageToolErrorMessage(this, problem));
  }
}

void ImageWatermarkPage::clearImage() {
  inputPath_.reset();
  // Makes a load still under way outdated, so its result is not stored after the picture has been
  // cleared. The cached picture stays, and choosing the same file again can show it while it is
  // being reloaded.
  ++pictureRun_;
  scheduleRebuild();
}

QCoro::Task<> ImageWatermarkPage::selectFile() {
  const auto picked = pickOneImageFile(text("image_tools.watermark.select_image", "选择需要添加水印的图片"),
                                       SingleWatermarkActions::extensions());
  // A cancelled dialog leaves the current picture as it is.
  if (picked) {
    loadImage(imageToolFileName(*picked), *picked);
  }
  co_return;
}

QCoro::Task<> ImageWatermarkPage::selectFolder() {
  const auto& pickers = imageToolPickers();
  // The picker is a replaceable function that may be unset; that case, a cancelled dialog and an
  // empty path all end the same way.
  const auto folder = pickers.pickFolder ? pickers.pickFolder(text("image_tools.common.select_folder", "选择文件夹"))
                                         : std::nullopt;
  if (!folder || folder->isEmpty()) {
    co_return;
  }
  QPointer<ImageWatermarkPage> self(this);
  // Taken before the wait, because the page may be destroyed during it and alive() could then no
  // longer be called.
  auto token = alive();
  std::optional<QPair<QString, QString>> found;
  try {
    found = co_await core::async::runOnWorker([f = *folder] { return SingleWatermarkActions::firstImageInFolderNow(f); });
  } catch (...) {
    co_return;
  }
  if (!token || !self) {
    co_return;
  }
  if (found) {
    loadImage(found->first, found->second);
  } else if (auto* notifier = feedback()) {
    notifier->warning(text("image_tools.common.folder_no_images", "文件夹中没有找到支持的图片文件"));
  }
}

// The paths come by value: a coroutine keeps its parameters in its own frame, while a reference
// could outlive the caller's list during the wait.
QCoro::Task<> ImageWatermarkPage::handleDroppedFiles(QStringList paths) {
  QPointer<ImageWatermarkPage> self(this);
  auto token = alive();
  std::optional<QPair<QString, QString>> found;
  try {
    found = co_await core::async::runOnWorker([paths] { return SingleWatermarkActions::resolveDroppedPathsNow(paths); });
  } catch (...) {
    co_return;
  }
  if (!token || !self) {
    co_return;
  }
  if (found) {
    loadImage(found->first, found->second);
  } else if (auto* notifier = feedback()) {
    notifier->warning(text("image_tools.effects.no_supported_image", "没有找到支持的图片文件"));
  }
}

void ImageWatermarkPage::selectWatermarkImage() {
  const auto picked =
      SingleWatermarkActions::pickWatermarkImage(text("image_tools.watermark.select_watermark_image_btn", "选择水印图片"));
  if (picked) {
    values_.watermarkPath = *picked;
    // The path is stored first, as loadWatermark() reads it from values_. Until the load ends,
    // watermarkOf_ names the earlier file, so a frame rebuilt meanwhile does not show the old
    // watermark under the new choice.
    loadWatermark();
    scheduleRebuild();
  }
}

// Cancelling leaves the previous folder in place, so callers judge the outcome by looking at
// customOutputDir, as applyWatermark() does.
void ImageWatermarkPage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  if (folder && !folder->isEmpty()) {
    values_.customOutputDir = *folder;
    scheduleRebuild();
  }
}

// ---- the run ----

QCoro::Task<> ImageWatermarkPage::applyWatermark() {
  if (!inputPath_ || isProcessing_) {
    co_return;
  }
  // Custom mode without a folder asks for one now, and a cancelled dialog ends the run with
  // nothing changed. It comes before the copy of the values, so that a folder picked here is part
  // of the run.
  if (values_.outputDirMode == QLatin1String("custom") && values_.customOutputDir.isEmpty()) {
    selectOutputDir();
    if (values_.customOutputDir.isEmpty()) {
      co_return;
    }
  }
  const WatermarkPanelValues values = values_;  // the run uses the values of its start
  const QString input = *inputPath_;
  std::optional<QString> outputPath;
  // In the other modes the output path stays unset and the request carries just the suffix.
  if (values.outputDirMode == QLatin1String("custom") && !values.customOutputDir.isEmpty()) {
    outputPath = core::file::LiteOutputFileTarget{
        values.customOutputDir, core::file::LiteOutputFileTarget::fileNameFromInput(input, values.suffix)}
                     .expectedPath();
  }
  if (values.watermarkType != QLatin1String("text") && !values.watermarkPath) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.watermark.select_watermark_image", "请先选择水印图片"));
    }
    co_return;
  }
  // Set after the last check that can refuse the run; an early return below this point would leave
  // the button busy.
  isProcessing_ = true;
  scheduleRebuild();
  QPointer<ImageWatermarkPage> self(this);
  auto token = alive();
  // Just the chosen branch is evaluated, so one service call is made and one kind of request is
  // built.
  const ImageWatermarkResult result =
      values.watermarkType == QLatin1String("text")
          ? co_await ImageWatermarkService::instance().addTextWatermark(
                SingleWatermarkActions::textRequest(input, values, outputPath))
          : co_await ImageWatermarkService::instance().addImageWatermark(
                SingleWatermarkActions::imageRequest(input, values, outputPath));
  if (!token || !self) {
    co_return;
  }
  // Cleared before the notifier is looked up, so the button becomes usable again even where no
  // message can be shown.
  isProcessing_ = false;
  scheduleRebuild();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  if (result.success) {
    const QString written = result.outputPath.value_or(QString());
    // The message shows the path with the platform's separators, such as backslashes on Windows,
    // while the last argument passes it on unconverted.
    reportSaved(text("image_tools.watermark.complete", "水印添加完成！"),
                text("image_tools.effects.output_file", "输出文件：{path}", {{"path", QDir::toNativeSeparators(written)}}), written);
  } else {
    core::feedback::postFailure(*notifier, imageToolResultFailure(result, text("image_tools.watermark.failed", "处理失败: {error}",
                                                                              {{"error", imageToolResultError(this, result)}})));
  }
}

}  // namespace features::image_tools
