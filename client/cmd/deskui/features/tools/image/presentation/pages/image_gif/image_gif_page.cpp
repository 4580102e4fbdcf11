/*
 * Builds the GIF page around one frame sequence and runs its adding and writing. Buttons, list,
 * settings and playback change the sequence, and its report comes back to onSequenceChanged(),
 * which updates the list model and then either schedules a rebuild, when the page switches between
 * empty and filled, or refreshes the widgets in place. The settings that the sequence doesn't hold
 * live in the page, so a rebuilt panel starts from them. Adding and writing are coroutines; code
 * that resumes after a wait must check that the page still exists before it touches a member.
 */
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"
#include "features/tools/image/presentation/pages/image_gif/gif_frame_list.h"
#include "features/tools/image/presentation/pages/image_gif/gif_settings_panel.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

// The model and the thumbnail cache are children of the page and not of the frame list, so they
// outlive the widgets that buildFrame() replaces. startPage() comes last, when the callbacks
// between sequence, model and cache are in place.
ImageGifPage::ImageGifPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_gif_page"), parent), thumbnails_(new ImageToolThumbnails(80, this)) {
  // The title is looked up whenever a row asks for it and isn't stored with the frame, so a row
  // that changes place gets the number of its new place.
  frames_ = new GifFrameListModel([this](int n) { return text("image_tools.gif.frame_n", "帧 {n}", {{"n", n}}); }, this);
  // A finished drag changes the sequence, not the model. The rows move when the sequence reports
  // the move and follow() applies it, so the sequence stays the one owner of the order.
  frames_->setOnReorder([this](int from, int to) { sequence_.reorder(from, to); });
  sequence_.setOnChanged([this](const GifFramesChange& change) { onSequenceChanged(change); });
  // Only rows in sight ask for their pictures; a decoded one repaints them.
  connect(thumbnails_, &ImageToolThumbnails::ready, this, [this] {
    // A picture can finish decoding after the page has gone back to its empty state, where there
    // is no list.
    if (list_) {
      list_->viewport()->update();
    }
  });
  startPage();
}

QString ImageGifPage::estimatedSizeText() const {
  // A flat 20 KB per frame, so 5 frames give ~100 KB. Picture size, delay and the resize setting
  // don't enter into it.
  return QStringLiteral("~") + QString::number(sequence_.frames().size() * 20) + QStringLiteral(" KB");
}

void ImageGifPage::onSequenceChanged(const GifFramesChange& change) {
  // The model goes first, because refreshLive() ends in syncCurrentRow(), which looks up the
  // current frame among the model's rows.
  frames_->follow(sequence_.frames(), change);
  // What is kept of a frame goes with it.
  if (change.kind == GifFramesChange::Kind::removed) {
    thumbnails_->forget(change.path);
  } else if (change.kind == GifFramesChange::Kind::cleared) {
    thumbnails_->keepOnly({});
  }
  // shownEmpty_ tells which of the two layouts stands now. The first frame added or the last one
  // removed makes the two differ; a rebuild then creates the widgets anew and fills them, so
  // refreshing the old ones would be wasted.
  if (sequence_.isEmpty() != shownEmpty_) {
    scheduleRebuild();  // the empty state and the frame list are different pages
    return;
  }
  refreshLive();
}

// Each call makes a new set of widgets. The pointers to the earlier set are cleared first, since
// refreshLive() treats a null pointer as a widget this layout lacks, and the empty layout sets
// none of them.
ImageToolLayout* ImageGifPage::buildFrame() {
  shownEmpty_ = sequence_.isEmpty();
  // The new preview has no picture yet. Were the old path kept, refreshLive() would take the
  // current frame for shown already and leave the preview blank.
  previewOf_.clear();
  // Without a value this equals neither true nor false, so the new play button gets its label and
  // icon at the next refresh.
  shownPlaying_.reset();
  preview_ = nullptr;
  chip_ = counter_ = duration_ = estimate_ = nullptr;
  play_ = nullptr;
  list_ = nullptr;
  settings_ = nullptr;
  bar_ = nullptr;
  if (shownEmpty_) {
    return buildEmptyFrame();
  }
  // Also creates estimate_, which the bar takes as its leading widget.
  bar_ = buildBottomBar();
  auto* frame = new ImageToolLayout({.title = text("image_tools.gif.title", "GIF 动图制作"),
                                     .icon = QStringLiteral("gif_box"),
                                     .titleBadge = text("image_tools.landing.badge_full_version", "完整版"),
                                     .content = scrollWhenShort(buildMainContent(), 520),
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar_});
  if (auto* clear = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                             [this] {
                                               // addImageFiles() may be waiting for a load when the
                                               // user clears and would go on appending to the
                                               // emptied list, so the pending adds are dropped
                                               // before the frames.
                                               dropPendingAdds();
                                               sequence_.clear();
                                             })) {
    clear->setObjectName(QStringLiteral("image_gif_clear"));
  }
  // The labels were created empty and the bar without regard to the number of frames; this gives
  // them their state before the layout is handed over.
  refreshLive();
  return frame;
}

ImageToolLayout* ImageGifPage::buildEmptyFrame() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  // Files dropped here take the same path as those dropped on the filled page, through
  // handleDroppedFiles().
  auto* zone = new ImageDropZone({.title = text("image_tools.gif.add_images", "添加图片制作 GIF 动图"),
                                  .subtitle = text("image_tools.gif.drop_hint",
                                                   "选择多张图片，将按照顺序合成为 GIF 动画\n支持拖拽文件或文件夹（递归扫描）"),
                                  .icon = QStringLiteral("gif_box"),
                                  .onSelectFiles = [this] { addImages(); },
                                  .onSelectFolder = [this] { addImagesFromFolder(); },
                                  .allowMultiple = true,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "BMP"},
                                  .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
  zone->setObjectName(QStringLiteral("image_gif_drop_zone"));
  column->addWidget(zone);
  return new ImageToolLayout({.title = text("image_tools.gif.title", "GIF 动图制作"),
                              .icon = QStringLiteral("gif_box"),
                              .titleBadge = text("image_tools.landing.badge_full_version", "完整版"),
                              .content = holder});
}

ActionBottomBar* ImageGifPage::buildBottomBar() {
  estimate_ = core::widgets::plainLabel({});
  estimate_->setObjectName(QStringLiteral("image_gif_estimate"));
  auto* bar = new ActionBottomBar({.primaryLabel = text("image_tools.gif.generate_gif", "生成 GIF"),
                                   .primaryIcon = QStringLiteral("gif_box"),
                                   .onPrimary = [this] { createGif(); },
                                   .leading = estimate_});
  bar->primaryButton()->setObjectName(QStringLiteral("image_gif_generate"));
  return bar;
}

QWidget* ImageGifPage::buildMainContent() {
  // The target holds the header, preview, list and playback row, so a drop on its area adds frames
  // and not only one on the list.
  auto* target = new ImageToolDropTarget([this](const QStringList& paths) { handleDroppedFiles(paths); });
  target->setObjectName(QStringLiteral("image_gif_main"));
  auto* column = new QVBoxLayout(target);
  column->setContentsMargins(Spacing::xlPlus, Spacing::xl, Spacing::xlPlus, Spacing::lg);
  column->setSpacing(Spacing::lg);
  column->addWidget(buildHeader(target));

  auto* stage = new QFrame;
  stage->setObjectName(QStringLiteral("image_gif_stage"));
  stage->setMinimumHeight(160);
  stage->setStyleSheet(QStringLiteral("QFrame#image_gif_stage { background: black; border-radius: 12px; }"));
  auto* stageColumn = new QVBoxLayout(stage);
  preview_ = new ImageToolPicture(stage);
  preview_->setObjectName(QStringLiteral("image_gif_preview"));
  preview_->setMargin(12);
  stageColumn->addWidget(preview_);
  QWidget* listPane = buildFrameListPane();
  // The frame list beside the preview where the width allows, else below it, never taking more
  // than a share of the height from the preview.
  auto* middle = new QWidget(target);
  middle->setObjectName(QStringLiteral("image_gif_middle"));
  auto* arrange = new QBoxLayout(QBoxLayout::LeftToRight, middle);
  arrange->setContentsMargins(Insets::none);
  arrange->setSpacing(Spacing::lg);
  stage->setParent(middle);
  listPane->setParent(middle);
  // The stage has the only stretch factor in this layout, so extra room goes to the preview in
  // both directions.
  arrange->addWidget(stage, 3);
  arrange->addWidget(listPane);
  // Runs on each resize and may switch the direction either way, so each branch also has to undo
  // the size limits the other one sets.
  onImageToolResize(middle, [arrange, listPane](QSize size) {
    using core::layout::AppLayoutConstraints;
    if (AppLayoutConstraints::canUseAdaptiveSidePanel(size.width(), 0.26, 240, 320, 560)) {
      arrange->setDirection(QBoxLayout::LeftToRight);
      // Lifts the height cap left by the stacked arrangement; otherwise the list would stay short
      // beside the preview.
      listPane->setMaximumHeight(QWIDGETSIZE_MAX);
      listPane->setFixedWidth(static_cast<int>(AppLayoutConstraints::proportionalWidth(size.width(), 0.26, 240, 320)));
    } else {
      arrange->setDirection(QBoxLayout::TopToBottom);
      // setFixedWidth() sets both the minimum and the maximum width, so both are released before
      // the list can span the full width below the preview.
      listPane->setMinimumWidth(0);
      listPane->setMaximumWidth(QWIDGETSIZE_MAX);
      // 45 percent of the height, held between 120 and 320: a height of 600 gives 270, 200 gives
      // 90 and so 120, 900 gives 405 and so 320.
      listPane->setMaximumHeight(std::clamp(size.height() * 45 / 100, 120, 320));
    }
  });
  column->addWidget(middle, 1);
  column->addLayout(buildPlayback(target));
  return target;
}

QWidget* ImageGifPage::buildHeader(QWidget* parent) {
  // Medium or wider: one row; narrower: the chip and duration above the buttons at the end.
  auto* headerBox = new QWidget(parent);
  headerBox->setObjectName(QStringLiteral("image_gif_header"));
  auto* headerMain = new QBoxLayout(QBoxLayout::LeftToRight, headerBox);
  headerMain->setContentsMargins(Insets::none);
  headerMain->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  headerMain->addLayout(header, 1);
  chip_ = core::widgets::plainLabel({}, headerBox);
  chip_->setObjectName(QStringLiteral("image_gif_frame_count"));
  // The theme callback keeps this label itself. Going through chip_ would follow the member, which
  // a rebuild sets to null and then to another label.
  QLabel* chip = chip_;
  core::theme::onThemeChange(chip, [chip] {
    const auto& s = ThemeContextX::statusVisual(chip);
    // The background color is written with its alpha part; the short form of name() would drop it
    // and paint the chip in full warning color.
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                            .arg(toQColor(core::theme::withOpacity(s.warning, 0.22)).name(QColor::HexArgb),
                                 toQColor(s.warning).name()));
  });
  header->addWidget(chip_);
  duration_ = imageToolNote({}, headerBox);
  duration_->setObjectName(QStringLiteral("image_gif_duration"));
  header->addWidget(duration_);
  header->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::md);
  buttons->addStretch(1);
  headerMain->addLayout(buttons);
  auto* addFrame = new QPushButton(text("image_tools.gif.add_frame", "添加帧"), headerBox);
  addFrame->setAutoDefault(false);
  // The coroutine starts at once and its task is not awaited here. The click handler returns at
  // the first wait, and the rest runs later from the event loop.
  connect(addFrame, &QPushButton::clicked, this, [this] { addImages(); });
  auto* addFolder = new QPushButton(text("image_tools.gif.add_folder", "添加文件夹"), headerBox);
  addFolder->setAutoDefault(false);
  connect(addFolder, &QPushButton::clicked, this, [this] { addImagesFromFolder(); });
  buttons->addWidget(addFrame);
  buttons->addWidget(addFolder);
  onImageToolResize(headerBox, [headerMain](QSize size) {
    headerMain->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(size.width()) ? QBoxLayout::LeftToRight
                                                                                           : QBoxLayout::TopToBottom);
  });
  return headerBox;
}

QWidget* ImageGifPage::buildFrameListPane() {
  auto* listPane = new QWidget;
  listPane->setObjectName(QStringLiteral("image_gif_frame_pane"));
  auto* listColumn = new QVBoxLayout(listPane);
  listColumn->setContentsMargins(Spacing::lg, Spacing::none, Spacing::none, Spacing::none);
  auto* heading = core::widgets::plainLabel(text("image_tools.gif.frame_sequence", "帧序列"), listPane);
  heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
  listColumn->addWidget(heading);
  list_ = new GifFrameListView(listPane);
  list_->setObjectName(QStringLiteral("image_gif_frames"));
  list_->setAccessibleName(text("image_tools.gif.frame_sequence", "帧序列"));
  // The delegate asks for the current frame while it paints and keeps no copy. A change of the
  // current frame therefore shows only after a repaint, which syncCurrentRow() requests.
  list_->setItemDelegate(new GifFrameRowDelegate(thumbnails_, [this] { return sequence_.currentFrame(); }, list_));
  // setModel() gives the view a new selection model, so the connection to selectionModel() below
  // has to come after it.
  list_->setModel(frames_);
  list_->setRemoveText(text("image_tools.gif.remove_frame", "移除帧"));
  // Only the sequence is told; the row disappears when the removal is reported back to the model.
  list_->setOnRemove([this](int row) { sequence_.removeAt(row); });
  QPointer<GifFrameListView> themed = list_;
  core::theme::onThemeChange(list_, [themed] {
    if (themed) {
      themed->setStyleSheet(QStringLiteral("QListView#image_gif_frames { background: transparent; border: 1px solid %1; "
                                           "border-radius: 8px; }")
                                .arg(toQColor(ThemeContextX::semantic(themed).divider).name()));
    }
  });
  // Kept to compare with list_: after a rebuild the member names another list, and a signal from
  // the earlier one is then ignored.
  GifFrameListView* view = list_;
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, view](const QModelIndex& current) {
    // Rows that move under the view shift its current row; only a choice of the user counts.
    if (!syncingRow_ && view == list_ && current.isValid() && current.row() != sequence_.currentFrame()) {
      sequence_.setCurrentFrame(current.row());
    }
  });
  listColumn->addWidget(list_, 1);
  return listPane;
}

QLayout* ImageGifPage::buildPlayback(QWidget* parent) {
  auto* playback = new QHBoxLayout;
  playback->addStretch(1);
  struct Control {
    const char* name;
    QString label;
    QString icon;
    std::function<void()> action;
  };
  const Control controls[] = {
      {"image_gif_first", text("image_tools.gif.first_frame", "首帧"), "first_page", [this] { sequence_.firstFrame(); }},
      {"image_gif_previous", text("image_tools.gif.previous_frame", "上一帧"), "navigate_before",
       [this] { sequence_.previousFrame(); }},
      {"image_gif_play", {}, {}, [this] { sequence_.togglePlayPause(); }},
      {"image_gif_next", text("image_tools.gif.next_frame", "下一帧"), "navigate_next", [this] { sequence_.nextFrame(); }},
      {"image_gif_last", text("image_tools.gif.last_frame", "末帧"), "last_page", [this] { sequence_.lastFrame(); }},
  };
  for (const auto& control : controls) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(control.name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    // The play button is the one entry with an empty label, because its label and icon depend on
    // whether playback runs. showPlayButton() sets them instead.
    if (!control.label.isEmpty()) {
      button->setToolTip(core::widgets::plainToolTip(control.label));
      button->setAccessibleName(control.label);
      // The icon name is copied into the callback, since the controls array is gone when this
      // method returns and the theme can change long after.
      core::theme::onThemeChange(button, [button, icon = control.icon] {
        button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(button).onSurface), 24));
      });
    } else {
      // Must be set before the theme callback is registered, as showPlayButton() works on play_
      // and returns without it.
      play_ = button;
      core::theme::onThemeChange(button, [this] { showPlayButton(true); });
    }
    connect(button, &QToolButton::clicked, this, control.action);
    // The player stays in reach while a bar reports the run.
    core::widgets::keepSnackBarsClearOf(button);
    playback->addWidget(button);
  }
  counter_ = core::widgets::plainLabel({}, parent);
  counter_->setObjectName(QStringLiteral("image_gif_counter"));
  counter_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  playback->addWidget(counter_);
  playback->addStretch(1);
  return playback;
}

QWidget* ImageGifPage::buildSettingsPanel() {
  // Starts from the values the page holds, so a panel built again after the list was emptied shows
  // the user's earlier choices. Loop count, width and height are only stored by their callbacks
  // and next read by createGif() or a rebuild.
  settings_ = new GifSettingsPanel({.context = this,
                                    .frameDelay = sequence_.frameDelay(),
                                    .loop = loop_,
                                    .loopCount = loopCount_,
                                    .resize = resize_,
                                    .targetWidth = targetWidth_,
                                    .targetHeight = targetHeight_,
                                    .outputFolder = outputFolder_,
                                    .fileName = fileName_,
                                    .onFrameDelayChanged =
                                        [this](int v) {
                                          // The sequence reports this change before the call
                                          // returns, so refreshLive() has already passed the new
                                          // delay to the panel when the held value is answered.
                                          sequence_.setFrameDelay(v);
                                          return sequence_.frameDelay();
                                        },
                                    .onLoopCountChanged =
                                        [this](int v) {
                                          loopCount_ = v;
                                          return loopCount_;
                                        },
                                    .onWidthChanged =
                                        [this](int v) {
                                          targetWidth_ = v;
                                          return targetWidth_;
                                        },
                                    .onHeightChanged =
                                        [this](int v) {
                                          targetHeight_ = v;
                                          return targetHeight_;
                                        },
                                    .onLoopChanged = [this](bool on) { setLoop(on); },
                                    .onResizeChanged = [this](bool on) { setResize(on); },
                                    .onFileNameChanged = [this](const QString& t) { setFileName(t); },
                                    .onSelectOutputDir = [this] { selectOutputDir(); }});
  return settings_;
}

// Brings the widgets in line with the sequence without creating any. It runs on each playback step
// as well, so the costlier parts, the preview picture and the play button, are compared with what
// they show and skipped when nothing changed.
void ImageGifPage::refreshLive() {
  const auto& frames = sequence_.frames();
  const int current = sequence_.currentFrame();
  const int count = static_cast<int>(frames.size());
  if (chip_) {
    core::widgets::setPlainText(chip_, text("image_tools.gif.frames", "{count} 帧", {{"count", count}}));
  }
  if (counter_) {
    // The index counts from 0 and the text from 1: index 0 of 3 frames reads 1 / 3. The empty case
    // is separate because it would read 1 / 0.
    core::widgets::setPlainText(counter_, frames.isEmpty() ? QStringLiteral("0 / 0")
                                                           : QString::number(current + 1) + QStringLiteral(" / ") +
                                                                 QString::number(count));
  }
  if (duration_) {
    core::widgets::setPlainText(duration_, text("image_tools.gif.total_duration", "总时长: {duration} 秒",
                                                {{"duration", sequence_.totalDurationText()}}));
  }
  if (settings_) {
    settings_->setFrameDelay(sequence_.frameDelay());
  }
  if (bar_) {
    // Only two frames or more make an animation.
    if (bar_->isHidden() == (count >= 2)) {
      bar_->setVisible(count >= 2);
    }
    if (estimate_) {
      core::widgets::setPlainText(estimate_, text("image_tools.gif.estimated_size", "预计文件大小: {size}",
                                                  {{"size", estimatedSizeText()}}));
    }
  }
  showPlayButton(false);
  // The path decides, not the index. A new delay or a pause keeps the picture, while a reorder or
  // removal that puts another frame at the same index loads that one.
  if (preview_ && current >= 0 && current < count && previewOf_ != frames[current].path) {
    previewOf_ = frames[current].path;
    preview_->setFile(previewOf_, 1200);
  }
  syncCurrentRow();
}

// With restyle false the button is touched only when playing has changed. A theme change passes
// true, because the icon carries a theme color and must be drawn again in the same state.
void ImageGifPage::showPlayButton(bool restyle) {
  const bool playing = sequence_.isPlaying();
  if (!play_ || (!restyle && shownPlaying_ == playing)) {
    return;
  }
  shownPlaying_ = playing;
  const QString label = playing ? text("image_tools.gif.pause", "暂停") : text("image_tools.gif.play", "播放");
  play_->setToolTip(label.toHtmlEscaped());
  play_->setAccessibleName(label);
  play_->setIcon(core::theme::MaterialIcons::icon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                                  toQColor(ThemeContextX::scheme(play_).onSurface), 24));
}

// Carries the current frame from the sequence to the view; the opposite way, from a chosen row to
// the sequence, is the currentChanged connection in buildFrameListPane().
void ImageGifPage::syncCurrentRow() {
  if (!list_) {
    return;
  }
  const int current = sequence_.currentFrame();
  // Without a frame at that place the index is invalid, which stands for no current row.
  const QModelIndex wanted = current >= 0 && current < frames_->rowCount() ? frames_->index(current) : QModelIndex();
  // The selection is checked as well, since the right row can be current without being selected.
  if (list_->currentIndex() != wanted || !list_->selectionModel()->isSelected(wanted)) {
    // The currentChanged connection reads this flag, so the row set here isn't taken for a choice
    // and sent back to the sequence. The old value returns at the end of the block.
    const QScopedValueRollback guard(syncingRow_, true);
    // The state moved the current frame (playback, a button, a removal): the list keeps its place.
    const bool autoScroll = list_->hasAutoScroll();
    list_->setAutoScroll(false);
    list_->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    // Puts back the view's own setting, so that moving through the list by keyboard scrolls as
    // before.
    list_->setAutoScroll(autoScroll);
  }
  // The marked row follows the current frame.
  list_->viewport()->update();
  // The button sits over the current row's mark and has to follow it, also when the row moved
  // while its index stayed the same.
  list_->placeRemoveButton();
}

// ---- gathering ----

QCoro::Task<> ImageGifPage::addImages() {
  // The page can be closed while the picker is open. The pointer lives in the coroutine and turns
  // null then, so it is tested before this is used again.
  QPointer<ImageGifPage> self(this);
  const auto picked = co_await GifActions::pickFiles(text("image_tools.gif.select_frames", "选择图片作为 GIF 帧"));
  if (self && picked && !picked->isEmpty()) {
    co_await addImageFiles(*picked);
  }
}

QCoro::Task<> ImageGifPage::addImagesFromFolder() {
  // Both callbacks are handed to the shared helper: one lists the images in the folder, the other
  // receives the found paths.
  co_await addFromPickedFolder(text("image_tools.gif.select_folder", "选择图片文件夹"), [](QString folder) { return GifActions::scanFolder(folder); },
                               [this](QStringList paths) { return addImageFiles(paths); });
}

QCoro::Task<> ImageGifPage::handleDroppedFiles(QStringList paths) {
  co_await addFromDrop(paths, [](QStringList dropped) { return GifActions::resolveDroppedPaths(dropped); },
                       [this](QStringList found) { return addImageFiles(found); });
}

// Files, folders and drops all end here. The paths are taken by value because the coroutine
// outlives its caller's argument; a reference could dangle after the first wait. Frames are
// appended one at a time in the order of the paths, so they appear while later files still load.
QCoro::Task<> ImageGifPage::addImageFiles(QStringList paths) {
  QPointer<ImageGifPage> self(this);
  auto token = alive();
  QStringList skipped;
  for (const QString& path : paths) {
    // A listed path is passed over without a load and without a warning. This also covers a path
    // given twice in one call, as its first copy is in the sequence by then.
    if (sequence_.contains(path)) {
      continue;
    }
    ImageToolItemLoad<GifFrame> load;
    try {
      load = co_await GifActions::loadFrame(path, sequence_.frameDelay());
    } catch (...) {
      // A load that throws counts as one skipped file, so the loop goes on with the next path.
      load.reason = ImageToolSkipReason::unreadable;
    }
    // Checked after each load and before any member is used, because the wait may have outlasted
    // the page or the adding.
    if (!token || !self) {
      co_return;
    }
    if (!load.item) {
      skipped << skippedEntry(path, load);
    } else {
      sequence_.append(*load.item);  // a path added meanwhile by another gesture is refused here
    }
  }
  // One call for the whole batch, after the last load, instead of a message per file.
  warnNotAdded(skipped);
}

void ImageGifPage::selectOutputDir() {
  // Without a chosen folder the earlier one stays, both here and on the button.
  if (const auto folder = pickImageToolFolder(text("image_tools.common.output_dir", "选择输出目录"))) {
    outputFolder_ = *folder;
    if (settings_) {
      settings_->setOutputFolder(outputFolder_);
    }
  }
}

void ImageGifPage::setLoop(bool on) {
  // The page keeps the value for the next panel and for createGif(); the call to the panel then
  // shows or hides the rows that belong to the switch.
  loop_ = on;
  if (settings_) {
    settings_->setLoop(on);
  }
}

void ImageGifPage::setResize(bool on) {
  resize_ = on;
  if (settings_) {
    settings_->setResize(on);
  }
}

void ImageGifPage::setGenerating(bool on) {
  // The flag is what createGif() tests; label and processing state of the bar only show it and are
  // skipped when there is no bar.
  generating_ = on;
  if (bar_) {
    bar_->setPrimaryLabel(on ? text("image_tools.gif.generating", "生成中...")
                             : text("image_tools.gif.generate_gif", "生成 GIF"));
    bar_->setProcessing(on);
  }
}

// ---- writing ----

QCoro::Task<> ImageGifPage::createGif() {
  if (generating_) {
    co_return;
  }
  // The bar is hidden below two frames, but the count is checked again here, so the request never
  // holds fewer.
  if (sequence_.frames().size() < 2) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.gif.at_least_2_frames", "请至少添加2帧图片"));
    }
    co_return;
  }
  if (outputFolder_.isEmpty()) {
    // selectOutputDir() fills outputFolder_ only when a folder was chosen. If it is still empty,
    // the run ends quietly, before anything is marked as generating.
    selectOutputDir();
    if (outputFolder_.isEmpty()) {
      co_return;
    }
  }
  // Set before the wait below, so a second press during the run returns at the first check.
  setGenerating(true);
  // Spaces around the name are cut: a name of blanks only becomes animation, and " trip " becomes
  // trip.
  const QString base = fileName_.trimmed().isEmpty() ? QStringLiteral("animation") : fileName_.trimmed();
  // The request takes its own copies of the frames and settings, so edits made during the run
  // don't reach the file being written.
  GifCreateRequest request{.encodingFailedMessage = text("image_tools.gif.encoding_failed", "GIF 编码失败"),
                           .outputBaseName = base,
                           .frames = sequence_.frames(),
                           .loop = loop_,
                           .loopCount = loopCount_,
                           .outputFolder = outputFolder_,
                           .resize = resize_,
                           .targetHeight = targetHeight_,
                           .targetWidth = targetWidth_};
  // The lambda owns the request and is mutable so that it can move it on instead of copying it; it
  // therefore serves one call only. The second callback lifts the generating state that was set
  // above.
  co_await writeAndReport([request = std::move(request)]() mutable { return GifActions::createGif(std::move(request)); },
                          [this] { setGenerating(false); },
                          {.successTitle = text("image_tools.gif.generated", "GIF 生成成功！"),
                           .failureKey = QStringLiteral("image_tools.gif.failed"),
                           .failureFallback = QString::fromUtf8("GIF 生成失败: {error}")});
}

}  // namespace features::image_tools
