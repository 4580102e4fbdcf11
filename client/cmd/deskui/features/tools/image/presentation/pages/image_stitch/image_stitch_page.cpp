/*
 * Keeps an ordered list of pictures with a set of stitch settings and joins the selected pictures
 * into one file. Most changes write images_ or settings_ and schedule a rebuild, in which
 * buildFrame() makes the widgets anew from that state and afterBuild() fills the preview and
 * restores the scroll position; the column and spacing sliders update the preview strip alone.
 * Picker, folder and drop all end in addImageFiles(), while doStitch() works on copies of the
 * selection and the settings. Both check after each wait that the page is still there before they
 * touch a member.
 */
#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_image_grid.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_settings.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;


}  // namespace

// startPage() is called from this constructor's body and not from the base's, where a virtual call
// would not yet reach this class's buildFrame() and afterBuild(). By then thumbnails_ exists,
// which buildFrame() uses without a check.
ImageStitchHorizontalPage::ImageStitchHorizontalPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_stitch_page"), parent), thumbnails_(new ImageToolThumbnails(320, this)) {
  startPage();
}

// Copies in list order, which is also the order handed to the stitch. The result is detached from
// images_, so a run in progress is not disturbed by later edits.
QList<StitchImageItem> ImageStitchHorizontalPage::selectedImages() const {
  QList<StitchImageItem> out;
  for (const auto& item : images_) {
    if (item.selected) {
      out << item;
    }
  }
  return out;
}

// The selected part appears only when it differs from the total: five pictures with three selected
// give "5 张图片 (已选择 3)", five of five give "5 张图片".
QString ImageStitchHorizontalPage::countText() const {
  QString out = text("image_tools.common.image_count", "{count} 张图片", {{"count", static_cast<int>(images_.size())}});
  const auto selected = static_cast<int>(selectedImages().size());
  if (selected != images_.size()) {
    out += QStringLiteral(" (") + text("image_tools.common.selected_count", "已选择 {count}", {{"count", selected}}) +
           QStringLiteral(")");
  }
  return out;
}

// Hands over the whole list, not just the selection; each item carries its own selected flag.
// Quality and output folder are not part of it, so changing them needs no preview refresh.
StitchPreviewSettings ImageStitchHorizontalPage::previewSettings() const {
  return {.images = images_,
          .direction = settings_.direction,
          .gridColumns = settings_.gridColumns,
          .spacing = settings_.spacing,
          .backgroundColor = settings_.backgroundColor,
          .widthMode = settings_.widthMode,
          .heightMode = settings_.heightMode,
          .outputFormat = settings_.outputFormat};
}

// The strip exists only while the list has pictures. Without one the settings are still stored,
// and afterBuild() passes them on once a strip is built.
void ImageStitchHorizontalPage::refreshPreview() {
  if (previewBar_) {
    previewBar_->setSettings(previewSettings());
  }
}

// ---- the frame ----

ImageToolLayout* ImageStitchHorizontalPage::buildFrame() {
  // Cleared first because the empty state creates neither widget. afterBuild() would otherwise
  // work on the strip and scroller of the frame being replaced.
  previewBar_ = nullptr;
  gridScroller_ = nullptr;
  QSet<QString> listed;
  for (const auto& item : images_) {
    listed.insert(item.path);
  }
  // Comes before the return for an empty list, so clearing the page also reaches the thumbnails,
  // with an empty set.
  thumbnails_->keepOnly(listed);
  if (images_.isEmpty()) {
    return new ImageToolLayout({.title = text("image_tools.stitch.title", "图片拼接"),
                                .icon = QStringLiteral("view_column"),
                                .content = buildEmptyState()});
  }
  // Stays null with fewer than two pictures selected, and the frame then gets no bottom bar.
  // Crossing that limit is one reason why a selection change has to rebuild the frame.
  ActionBottomBar* bar = nullptr;
  const auto selected = static_cast<int>(selectedImages().size());
  if (selected >= 2) {
    // During a run the action is an empty function, so the button has nothing to start; doStitch()
    // turns a second call away as well.
    bar = new ActionBottomBar(
        {.primaryLabel = isProcessing_ ? text("image_tools.stitch.processing", "拼接中...")
                                       : text("image_tools.stitch.start_stitch", "开始拼接"),
         .primaryIcon = QStringLiteral("merge"),
         .onPrimary = isProcessing_ ? std::function<void()>() : [this] { doStitch(); },
         .isProcessing = isProcessing_,
         .leading = core::widgets::plainLabel(
             text("image_tools.stitch.selected_count", "已选择 {count} 张图片", {{"count", selected}}))});
    bar->primaryButton()->setObjectName(QStringLiteral("image_stitch_start"));
  }
  auto* frame = new ImageToolLayout({.title = text("image_tools.stitch.title", "图片拼接"),
                                     .icon = QStringLiteral("view_column"),
                                     .content = scrollWhenShort(buildMainContent(), 480),
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar});
  if (auto* clear = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                             [this] { clearImages(); })) {
    clear->setObjectName(QStringLiteral("image_stitch_clear"));
  }
  return frame;
}

void ImageStitchHorizontalPage::afterBuild() {
  // buildMainContent() creates the strip without settings, so this call gives it its first content
  // after each build.
  refreshPreview();
  // A rebuild keeps the grid where the user scrolled it.
  if (gridScroller_) {
    // A new scroll bar has no useful range until the layout has run, and setValue() clamps: a
    // saved 600 against a range of 0 to 0 would end at 0. The restore therefore waits for the next
    // turn of the event loop. The offset is copied first, since the handler connected below may
    // overwrite gridScroll_ before the timer fires. With the scroller as context, the timer is
    // dropped if another rebuild deletes it.
    const int at = gridScroll_;
    QPointer<QScrollArea> scroller = gridScroller_;
    QTimer::singleShot(0, scroller, [scroller, at] { scroller->verticalScrollBar()->setValue(at); });
    connect(gridScroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { gridScroll_ = v; });
  }
}

// Shown only for an empty list. Its select and drop callbacks are the same methods that the
// toolbar and the drop target use later, so both states add pictures in one way.
QWidget* ImageStitchHorizontalPage::buildEmptyState() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone({.title = text("image_tools.stitch.select_images", "选择需要拼接的图片"),
                                  .subtitle = text("image_tools.stitch.drop_hint",
                                                   "选择多张图片，将按照设定的方向拼接成一张\n支持拖拽文件或文件夹"),
                                  .icon = QStringLiteral("add_photo_alternate"),
                                  .onSelectFiles = [this] { addImages(); },
                                  .onSelectFolder = [this] { addImagesFromFolder(); },
                                  .allowMultiple = true,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "BMP"},
                                  .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
  zone->setObjectName(QStringLiteral("image_stitch_drop_zone"));
  column->addWidget(zone);
  return holder;
}

// Count and button texts are fixed when the bar is built. They stay right because the methods that
// change the list or the selection schedule a rebuild.
QWidget* ImageStitchHorizontalPage::buildToolbar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("image_stitch_toolbar"));
  // Left to right is only the starting direction; the resize handler below switches it with the
  // width.
  auto* main = new QBoxLayout(QBoxLayout::LeftToRight, bar);
  main->setContentsMargins(Insets::all(Spacing::xl));
  main->setSpacing(Spacing::lg);
  auto* lead = new QHBoxLayout;
  lead->setSpacing(Spacing::md);
  lead->addWidget(imageToolIcon(QStringLiteral("photo_library"), 20,
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }, bar));
  auto* count = core::widgets::plainLabel(countText(), bar);
  count->setObjectName(QStringLiteral("image_stitch_count"));
  count->setStyleSheet(QStringLiteral("font-weight: 600;"));
  lead->addWidget(count, 1);
  main->addLayout(lead, 1);
  auto* buttons = new QWidget(bar);
  auto* wrap = new QHBoxLayout(buttons);
  wrap->setContentsMargins(Insets::none);
  wrap->setSpacing(Spacing::md);
  // The same test as in toggleSelectAll(), so the label names what the click will do. The toolbar
  // is built only for a list with pictures, so zero of zero does not come up here.
  const bool allSelected = selectedImages().size() == images_.size();
  auto* all = new QPushButton(allSelected ? text("image_tools.common.deselect_all", "取消全选")
                                          : text("image_tools.common.select_all", "全选"),
                              buttons);
  all->setObjectName(QStringLiteral("image_stitch_select_all"));
  all->setAutoDefault(false);
  connect(all, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
  auto* add = new QPushButton(text("image_tools.stitch.add_image", "添加图片"), buttons);
  add->setObjectName(QStringLiteral("image_stitch_add_images"));
  add->setAutoDefault(false);
  connect(add, &QPushButton::clicked, this, [this] { addImages(); });
  auto* folder = new QPushButton(text("image_tools.stitch.add_folder", "添加文件夹"), buttons);
  folder->setObjectName(QStringLiteral("image_stitch_add_folder"));
  folder->setAutoDefault(false);
  connect(folder, &QPushButton::clicked, this, [this] { addImagesFromFolder(); });
  wrap->addWidget(all);
  wrap->addWidget(add);
  wrap->addWidget(folder);
  main->addWidget(buttons, 0, Qt::AlignRight);
  // Compact: the count above the buttons, which wrap at the end.
  onImageToolResize(bar, [main](QSize size) {
    main->setDirection(core::layout::AppBoxConstraintsX::isCompact(size.width()) ? QBoxLayout::TopToBottom
                                                                               : QBoxLayout::LeftToRight);
  });
  // The colours go into the sheet as plain text, so it has to be written again when the theme
  // changes. The object name in the selector matters too: QLabel derives from QFrame, and a bare
  // QFrame rule would put the border on the count label as well.
  core::theme::onThemeChange(bar, [bar] {
    bar->setStyleSheet(QStringLiteral("QFrame#image_stitch_toolbar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(toQColor(ThemeContextX::scheme(bar).surfaceContainerLow).name(),
                                toQColor(ThemeContextX::semantic(bar).divider).name()));
  });
  return bar;
}

// The drop target encloses toolbar, grid and preview strip, so dropping more files works anywhere
// on the main area and not just on the grid.
QWidget* ImageStitchHorizontalPage::buildMainContent() {
  auto* main = new ImageToolDropTarget([this](const QStringList& paths) { handleDroppedFiles(paths); });
  main->setObjectName(QStringLiteral("image_stitch_main"));
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(buildToolbar());
  auto* panel = new QFrame(main);
  panel->setObjectName(QStringLiteral("image_stitch_grid_panel"));
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(Insets::none);
  auto* scroller = new QScrollArea(panel);
  scroller->setObjectName(QStringLiteral("image_stitch_grid_scroll"));
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  // Reaches the scroll area and the widget inside its viewport, so that the surface colour of the
  // panel behind them shows through.
  scroller->setStyleSheet(QStringLiteral("QScrollArea#image_stitch_grid_scroll, QScrollArea#image_stitch_grid_scroll > "
                                         "QWidget > QWidget { background: transparent; }"));
  // The callbacks report positions in images_. A rebuild is only scheduled, so a click may still
  // come from a grid drawn before the last change; toggleSelected() and removeImage() check the
  // range for that reason.
  scroller->setWidget(new StitchImageGrid(images_, thumbnails_,
                                          {.onToggle = [this](qsizetype i) { toggleSelected(i); },
                                           .onRemove = [this](qsizetype i) { removeImage(i); },
                                           .onMove = [this](qsizetype from, qsizetype to) { moveImage(from, to); }}));
  gridScroller_ = scroller;
  panelColumn->addWidget(scroller);
  core::theme::onThemeChange(panel, [panel] {
    panel->setStyleSheet(QStringLiteral("QFrame#image_stitch_grid_panel { background: %1; border-radius: 12px; "
                                        "border: 2px solid transparent; }")
                             .arg(toQColor(ThemeContextX::scheme(panel).surface).name()));
  });
  auto* gridHolder = new QVBoxLayout;
  gridHolder->setContentsMargins(Insets::all(Spacing::xl));
  gridHolder->addWidget(panel);
  column->addLayout(gridHolder, 1);
  auto* strip = new StitchPreviewBar(thumbnails_, main);
  previewBar_ = strip;
  auto* stripHolder = new QVBoxLayout;
  stripHolder->setContentsMargins(Spacing::xl, Spacing::none, Spacing::xl, Spacing::xl);
  stripHolder->addWidget(strip);
  column->addLayout(stripHolder);
  // The resize callback is tied to main and not to the strip, so it holds a pointer that turns
  // null if the strip is deleted first.
  QPointer<StitchPreviewBar> held(strip);
  onImageToolResize(main, [held](QSize size) {
    if (held) {
      held->setFixedHeight(stitchStripHeight(size.height(), core::layout::AppBoxConstraintsX::isCompact(size.width())));
    }
  });
  return main;
}

// The panel gets the values as they are at build time and reports edits only through the
// callbacks. The suffix is kept apart from settings_, as typed, and is resolved when a run starts.
QWidget* ImageStitchHorizontalPage::buildSettingsPanel() {
  return new StitchSettingsPanel(
      {.context = this,
       .direction = settings_.direction,
       .gridColumns = settings_.gridColumns,
       .spacing = settings_.spacing,
       .backgroundColor = settings_.backgroundColor,
       .widthMode = settings_.widthMode,
       .heightMode = settings_.heightMode,
       .outputFormat = settings_.outputFormat,
       .quality = settings_.quality,
       .outputDir = settings_.outputDir,
       .suffix = suffix_,
       .selectedImages = selectedImages(),
       .onDirectionChanged = [this](const QString& d) { setDirection(d); },
       .onGridColumnsChanged = [this](int c) { setGridColumns(c); },
       .onSpacingChanged = [this](int s) { setSpacing(s); },
       .onBackgroundColorChanged = [this](const std::optional<QColor>& c) { setBackgroundColor(c); },
       .onWidthModeChanged = [this](const QString& m) { setWidthMode(m); },
       .onHeightModeChanged = [this](const QString& m) { setHeightMode(m); },
       .onOutputFormatChanged = [this](const QString& f) { setOutputFormat(f); },
       .onQualityChanged = [this](int q) { setQuality(q); },
       .onSuffixChanged = [this](const QString& s) { setSuffix(s); },
       .onSelectOutputDir = [this] { selectOutputDir(); }});
}

// ---- settings ----

void ImageStitchHorizontalPage::setDirection(const QString& direction) {
  // The direction is a build value of the settings panel as well as of the preview, so refreshing
  // the strip alone would leave the panel behind.
  settings_.direction = direction;
  scheduleRebuild();
}

void ImageStitchHorizontalPage::setGridColumns(int columns) {
  // A slider under the pointer: written in place, the frame stays.
  settings_.gridColumns = columns;
  refreshPreview();
}

// Like the columns, this updates the strip alone: a rebuild in the middle of a drag would replace
// the slider being held.
void ImageStitchHorizontalPage::setSpacing(int spacing) {
  settings_.spacing = spacing;
  refreshPreview();
}

// No colour means a transparent background. Going from a colour with a JPEG format to none
// switches the format to "png" before the rebuild reads it; picking a colour again later leaves
// the format at "png".
void ImageStitchHorizontalPage::setBackgroundColor(const std::optional<QColor>& color) {
  settings_.backgroundColor = color;
  // Transparency is written as PNG; a JPEG would fill it without a word.
  if (!color) settings_.outputFormat = QStringLiteral("png");
  scheduleRebuild();
}

void ImageStitchHorizontalPage::setWidthMode(const QString& mode) {
  settings_.widthMode = mode;
  scheduleRebuild();
}

void ImageStitchHorizontalPage::setHeightMode(const QString& mode) {
  settings_.heightMode = mode;
  scheduleRebuild();
}

// The other half of the rule in setBackgroundColor(): neither setter can pair a missing background
// with a format other than "png". A refused format changes nothing and schedules no rebuild.
void ImageStitchHorizontalPage::setOutputFormat(const QString& format) {
  if (!settings_.backgroundColor && format != QLatin1String("png")) {
    return;  // without a background only PNG keeps it transparent
  }
  settings_.outputFormat = format;
  scheduleRebuild();
}

// Needs neither refresh nor rebuild: the preview does not carry the quality, and doStitch() reads
// it when it copies the settings.
void ImageStitchHorizontalPage::setQuality(int quality) { settings_.quality = quality; }

// ---- the list ----

void ImageStitchHorizontalPage::toggleSelected(qsizetype index) {
  if (index < 0 || index >= images_.size()) {
    return;
  }
  images_[index].selected = !images_[index].selected;
  scheduleRebuild();
}

void ImageStitchHorizontalPage::toggleSelectAll() {
  // Decided once, before the loop changes the flags it depends on. A partial selection, say two of
  // five, becomes five of five; only a full selection is cleared.
  const bool all = selectedImages().size() == images_.size();
  for (auto& item : images_) {
    item.selected = !all;
  }
  scheduleRebuild();
}

void ImageStitchHorizontalPage::removeImage(qsizetype index) {
  if (index < 0 || index >= images_.size()) {
    return;
  }
  images_.removeAt(index);
  scheduleRebuild();
}

void ImageStitchHorizontalPage::moveImage(qsizetype from, qsizetype to) {
  // The list order is the stitch order, so moving an item changes the output and not just the
  // grid. Both positions are passed on as they come.
  moveStitchItem(images_, from, to);
  scheduleRebuild();
}

void ImageStitchHorizontalPage::clearImages() {
  // Pending adds are dropped before the list is emptied; a load still under way could otherwise
  // put its picture into the cleared list.
  dropPendingAdds();
  images_.clear();
  // Without this reset afterBuild() would open the next list at the offset of the old one.
  gridScroll_ = 0;
  scheduleRebuild();
}

// The picker is awaited, so the page may be gone when it returns. No result and an empty one are
// treated alike: nothing is added and nothing is said.
QCoro::Task<> ImageStitchHorizontalPage::addImages() {
  QPointer<ImageStitchHorizontalPage> self(this);
  const auto picked = co_await StitchActions::pickImageFiles(text("image_tools.stitch.select_images", "选择需要拼接的图片"));
  if (self && picked && !picked->isEmpty()) {
    co_await addImageFiles(*picked);
  }
}

// Only the way of finding files differs from addImages(): the folder is scanned first, and the
// paths found go through the same addImageFiles().
QCoro::Task<> ImageStitchHorizontalPage::addImagesFromFolder() {
  co_await addFromPickedFolder(text("image_tools.stitch.select_folder", "选择图片文件夹"), [](QString folder) { return StitchActions::scanFolderForImages(folder); },
                               [this](QStringList paths) { return addImageFiles(paths); });
}

// The paths are taken by value because a coroutine goes on after its caller has returned. The drop
// callbacks pass a reference that could be gone after the first wait.
QCoro::Task<> ImageStitchHorizontalPage::handleDroppedFiles(QStringList paths) {
  co_await addFromDrop(paths, [](QStringList dropped) { return StitchActions::resolveDroppedPaths(dropped); },
                       [this](QStringList found) { return addImageFiles(found); });
}

// Loads one path after another, so new pictures keep the order of the given paths. Since paths is
// a copy in the coroutine's own frame, the loop's reference into it stays valid across the waits.
// Paths already listed are passed over silently and do not count as skipped: with b in the list,
// the paths a, b, a load a once and report nothing.
QCoro::Task<> ImageStitchHorizontalPage::addImageFiles(QStringList paths) {
  QPointer<ImageStitchHorizontalPage> self(this);
  auto token = alive();
  QSet<QString> known;
  for (const auto& item : images_) {
    known.insert(item.path);
  }
  QStringList skipped;
  QStringList cut;
  for (const QString& path : paths) {
    if (known.contains(path)) {
      continue;
    }
    // Recorded before the load and whatever its outcome, so an unreadable file given twice is
    // tried and reported once.
    known.insert(path);
    const StitchItemLoad load = co_await StitchActions::loadImageItem(path);
    // Has to come straight after the wait: the lines below use images_ and other members, which
    // are gone if the page was closed during the load.
    if (!token || !self) {
      co_return;
    }
    if (!load.item) {
      skipped << skippedEntry(path, load);
      continue;
    }
    // Another gesture may have added the same path meanwhile.
    const bool listed = std::any_of(images_.begin(), images_.end(), [&](const StitchImageItem& i) { return i.path == path; });
    if (!listed) {
      // Each picture is listed as soon as it has loaded, without waiting for the rest. An
      // incomplete one is listed too, and its name is kept for the warning at the end.
      images_ << *load.item;
      if (load.item->incomplete) cut << load.item->name;
      scheduleRebuild();
    }
  }
  // With nothing incomplete, the shared helper gets the skipped list, which is empty when all went
  // well. Otherwise the message is put together below, so that two incomplete files and one
  // skipped file give one warning and not two.
  if (cut.isEmpty()) {
    warnNotAdded(skipped);
    co_return;
  }
  // One warning for the one gesture: what was marked, then what was left out.
  QString message = text("image_tools.stitch.incomplete_added",
                         "{count} 张图片数据不完整（文件被截断或没有完整保存），已标出且不参与拼接：{files}",
                         {{"count", static_cast<int>(cut.size())}, {"files", cut.join(QStringLiteral(", "))}});
  if (!skipped.isEmpty()) message += QStringLiteral(" ") + skippedFilesText(skipped);
  if (auto* notifier = feedback()) notifier->warning(message);
}

// Returns only after the user has answered, and a cancelled dialog leaves the old folder in place.
// doStitch() relies on both when it reads outputDir right after this call.
void ImageStitchHorizontalPage::selectOutputDir() {
  if (const auto folder = pickImageToolFolder(text("image_tools.stitch.select_output_dir", "选择输出目录"))) {
    settings_.outputDir = *folder;
    scheduleRebuild();
  }
}

// ---- the stitch ----

QCoro::Task<> ImageStitchHorizontalPage::doStitch() {
  if (isProcessing_) {
    co_return;
  }
  // The bar is hidden below two pictures, but only after the scheduled rebuild, so the count is
  // checked again at the moment of the click.
  if (selectedImages().size() < 2) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.stitch.at_least_2", "请至少选择2张图片"));
    }
    co_return;
  }
  // Asks for a folder only if none is set. If it is still empty afterwards the user cancelled, and
  // the run ends without a message before isProcessing_ is touched.
  if (settings_.outputDir.isEmpty()) {
    selectOutputDir();
    if (settings_.outputDir.isEmpty()) {
      co_return;
    }
  }
  // Set before the first wait, so a second call made during the run stops at the check on top.
  isProcessing_ = true;
  scheduleRebuild();
  // A copy, so changes made in the panel during the run do not reach it. The effective suffix goes
  // into the copy alone, and suffix_ keeps what was typed.
  StitchSettings run = settings_;
  run.fileSuffix = StitchActions::effectiveSuffix(suffix_);
  QPointer<ImageStitchHorizontalPage> self(this);
  auto token = alive();
  ImageStitchResult result;
  QString thrown;
  // Text and exception are both kept: the text goes into the shown message, the exception into the
  // failure posted with it. Reporting waits until after the handler, because the page must first
  // be known to exist.
  std::exception_ptr thrownError;
  try {
    // The selection as it stands now: later edits on the page never reach this run.
    result = co_await StitchActions::doStitch(selectedImages(), run);
  } catch (...) {
    thrown = imageToolErrorMessage(std::current_exception());
    thrownError = std::current_exception();
  }
  if (!token || !self) {
    co_return;
  }
  // Reset after success and failure alike, and before the return for a missing notifier, which
  // would otherwise leave the page stuck in its processing state.
  isProcessing_ = false;
  scheduleRebuild();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  // Success without an output path counts as a failure here, since the saved report needs a path
  // to show.
  if (thrown.isEmpty() && result.success && result.outputPath) {
    reportSaved(text("image_tools.stitch.complete", "拼接完成！"),
                text("image_tools.stitch.output_file", "输出文件：{path}", {{"path", QDir::toNativeSeparators(*result.outputPath)}}),
                *result.outputPath);
  } else {
    // A caught exception goes first, because result is then still empty. Otherwise the message
    // comes from the result, with the unknown error text handed over as the fallback.
    const QString error = !thrown.isEmpty() ? thrown
                                            : imageToolResultError(this, result, text("image_tools.stitch.unknown_error", "未知错误"));
    const QString said = text("image_tools.stitch.failed", "拼接失败: {error}", {{"error", error}});
    core::feedback::postFailure(*notifier, thrown.isEmpty() ? imageToolResultFailure(result, said) : imageToolFailure(thrownError, said));
  }
}

}  // namespace features::image_tools
