/*
 * Compresses a list of pictures one after another and shows the list, the progress and the
 * results. Pickers, folder scans and drops end in addPaths(), which gives each entry an id; tiles,
 * callbacks and coroutines hold that id and look up the position with indexOf() when needed. State
 * lives in plain members. Methods change those, call syncTiles() if files came or went, then
 * refreshRun() to bring the widgets in line. startCompress() drives a run, awaiting one file at a
 * time, and ends in showResultsView(). Because the list can change during an await, positions are
 * looked up again afterwards.
 */
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/image_compress/compress_actions.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kCompressTileWidth = 204;
constexpr int kCompressTileHeight = 240;  // width ÷ height of 0.85

// An icon, a small caption and a bold value (in the given colour, else the text colour).
QWidget* compressStatChip(const QString& icon, const QString& caption, QLabel** value, const QString& objectName) {
  // Returns the chip without a parent, for the caller's layout to adopt. The value label is handed
  // back through `value` and is still empty; refreshRun() writes the text.
  auto* chip = new QWidget;
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  row->addWidget(imageToolIcon(icon, 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); },
                               chip));
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::none);
  auto* small = imageToolNote(caption, chip);
  // Appended to the note's own style sheet, since setStyleSheet() replaces the old one and would
  // lose what imageToolNote() set.
  small->setStyleSheet(small->styleSheet() + QStringLiteral("font-size: 11px;"));
  column->addWidget(small);
  *value = core::widgets::plainLabel({}, chip);
  (*value)->setObjectName(objectName);
  column->addWidget(*value);
  row->addLayout(column);
  return chip;
}

}  // namespace

// ---- FileListHeader ----

FileListHeader::FileListHeader(int count, std::function<void()> onAdd, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("image_tool_file_list_header"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  auto* pill = new QFrame(this);
  pill->setObjectName(QStringLiteral("image_tool_file_count_pill"));
  auto* pillRow = new QHBoxLayout(pill);
  pillRow->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::lg, Spacing::xs);
  pillRow->setSpacing(Spacing::sm);
  pillRow->addWidget(imageToolIcon(QStringLiteral("image"), 16,
                                   [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, pill));
  count_ = core::widgets::plainLabel(QString(), pill);
  count_->setObjectName(QStringLiteral("image_tool_file_count"));
  pillRow->addWidget(count_);
  row->addWidget(pill);
  row->addStretch(1);
  // Translated through `parent`, the widget the caller passes in, which is why buildFileList()
  // hands over the page itself.
  auto* add = new QPushButton(core::i18n::tr(static_cast<const QWidget*>(parent), QStringLiteral("image_tools.common.add"),
                                             QStringLiteral("Add")),
                              this);
  add->setObjectName(QStringLiteral("image_tool_file_add"));
  add->setAutoDefault(false);
  // Takes over the callback by move and tolerates an empty one, in which case the click does
  // nothing.
  connect(add, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] {
    if (onAdd) {
      onAdd();
    }
  });
  row->addWidget(add);
  clear_ = new QPushButton(
      core::i18n::tr(static_cast<const QWidget*>(parent), QStringLiteral("image_tools.common.clear"), QStringLiteral("Clear")),
      this);
  clear_->setObjectName(QStringLiteral("image_tool_file_clear"));
  clear_->setAutoDefault(false);
  connect(clear_, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
    if (onClear) {
      onClear();
    }
  });
  row->addWidget(clear_);
  // The icons are drawn in a given colour, so a style sheet can't recolour them; they are made
  // anew along with the styles when the theme changes.
  core::theme::onThemeChange(this, [this, pill, add] {
    const auto& scheme = ThemeContextX::scheme(this);
    pill->setStyleSheet(QStringLiteral("QFrame#image_tool_file_count_pill { background: %1; border-radius: 12px; }")
                            .arg(toQColor(scheme.primaryContainer).name()));
    add->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("add"), toQColor(scheme.primary), 18));
    const QColor error = toQColor(scheme.error);
    clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("clear_all"), error, 18));
    clear_->setStyleSheet(QStringLiteral("QPushButton#image_tool_file_clear { color: %1; }").arg(error.name()));
  });
  // Comes last because setCount() writes to count_ and clear_, which must exist by then.
  setCount(count);
}

// Updates the counter text and hides the clear button for an empty list, where it would have
// nothing to do.
void FileListHeader::setCount(int count) {
  core::widgets::setPlainText(count_, core::i18n::tr(static_cast<const QWidget*>(this),
                                                     QStringLiteral("image_tools.common.file_count"),
                                                     QStringLiteral("{count} files"), {{"count", count}}));
  clear_->setVisible(count > 0);
}

// ---- the page ----

ImageCompressPage::ImageCompressPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_compress_page"), parent) {
  startPage();
}

// Starts by forgetting the tiles and results view of an earlier frame, because the new frame has
// new grids. The files, settings and run state are members and outlast this; afterBuild() puts
// them on the new widgets.
ImageToolLayout* ImageCompressPage::buildFrame() {
  tiles_.clear();
  resultTiles_.clear();
  results_ = nullptr;
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("image_compress_content"));
  content_->addWidget(buildDropZone());
  content_->addWidget(buildFileList());
  // An empty holder keeps index 2 taken in the stack, after the drop zone at 0 and the list at 1.
  // The results view is built into it when there are first results to show.
  resultsHolder_ = new QWidget;
  auto* holderColumn = new QVBoxLayout(resultsHolder_);
  holderColumn->setContentsMargins(Insets::none);
  content_->addWidget(resultsHolder_);
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.compress.start_compress", "开始压缩"),
                              .primaryIcon = QStringLiteral("compress"),
                              .onPrimary = [this] { startCompress(); },
                              .leading = buildStatsSummary()});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_compress_start"));
  auto* frame = new ImageToolLayout({.title = text("image_tools.compress.title", "智能压缩"),
                                     .subtitle = text("image_tools.compress.subtitle", "在保持画质的同时减小文件大小"),
                                     .icon = QStringLiteral("compress"),
                                     .content = content_,
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar_});
  return frame;
}

// Brings a new frame to the current state. Tiles come first because refreshRun() updates the ones
// that exist, and the results view is filled before refreshRun() switches to it.
void ImageCompressPage::afterBuild() {
  syncTiles();
  if (showResults_) {
    showResultsView();
  }
  refreshRun();
}

QWidget* ImageCompressPage::buildDropZone() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone({.title = text("image_tools.compress.add_images", "添加需要压缩的图片"),
                                  .subtitle = text("image_tools.compress.drop_subtitle", "支持拖放或点击选择文件"),
                                  .icon = QStringLiteral("compress"),
                                  .onSelectFiles = [this] { pickFiles(); },
                                  .onSelectFolder = [this] { pickFolder(); },
                                  .allowMultiple = true,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF"},
                                  .onFilesDropped = [this](const QStringList& paths) { dropPaths(paths); }});
  zone->setObjectName(QStringLiteral("image_compress_drop_zone"));
  column->addWidget(zone);
  return holder;
}

QWidget* ImageCompressPage::buildFileList() {
  // The list is a drop target too, so more files can be dropped after the first ones have replaced
  // the drop zone.
  auto* target = new ImageToolDropTarget([this](const QStringList& paths) { dropPaths(paths); });
  target->setObjectName(QStringLiteral("image_compress_list"));
  auto* column = new QVBoxLayout(target);
  column->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::xl));
  column->setSpacing(Spacing::lg);
  // The page is passed as parent for the translations; adding the header to the column then
  // reparents it to the drop target.
  header_ = new FileListHeader(static_cast<int>(files_.size()), [this] { pickFiles(); }, [this] { clearFiles(); }, this);
  column->addWidget(header_);
  auto* scroller = new QScrollArea;
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  grid_ = new QWidget;
  grid_->setObjectName(QStringLiteral("image_compress_grid"));
  // The layout installs itself on the grid, and syncGrid() finds it again through grid->layout().
  new core::widgets::WrapLayout(grid_, 12, 12);
  scroller->setWidget(grid_);
  column->addWidget(scroller, 1);
  return target;
}

// Translates an entry into what its tile shows. An error text takes precedence over the animation
// note, as there is room for one note. Result tiles get neither progress nor a remove button.
ImageGridPreview::State ImageCompressPage::tileState(const CompressFile& file, bool results) {
  ImageGridPreview::State state{.name = file.name, .path = file.path, .size = file.size, .format = file.format};
  state.isCompleted = file.status == CompressStatus::completed;
  state.hasError = file.status == CompressStatus::failed;
  state.resultSize = file.compressedSize;
  if (state.hasError) {
    // The message in the page's language is preferred; the service's own text is used when there
    // is none.
    state.note = file.failureText.isEmpty() ? file.error.value_or(QString()) : file.failureText;
    state.noteIsError = true;
  } else if (file.animated) {
    state.note = text("image_tools.common.animation_first_frame_short", "动画：只保留第一帧");
  }
  if (!results) {
    state.isProcessing = file.status == CompressStatus::processing;
    state.progress = file.progress;
    // During a run tiles have no remove action, matching removeFile(), which refuses then.
    if (!isCompressing_) {
      // The callback captures the id and not a position or a reference: removing another file
      // shifts positions and would make it delete the wrong entry.
      const quint64 id = file.id;
      state.onRemove = [this, id] { removeFile(id); };
    }
  }
  return state;
}

void ImageCompressPage::syncTiles() { syncGrid(grid_, tiles_, false); }

void ImageCompressPage::syncGrid(QWidget* grid, QList<QPair<quint64, QPointer<ImageGridPreview>>>& tiles,
                                 bool results) {
  // Without a grid there is nothing to sync yet; the tiles are made once the frame exists.
  if (grid == nullptr) {
    return;
  }
  auto* wrap = grid->layout();
  // Tiles of files that left the list go; the others keep their place and state.
  for (qsizetype i = tiles.size() - 1; i >= 0; --i) {
    // Also drops records whose widget has been destroyed elsewhere; the QPointer is null then, and
    // the loop below makes a new tile for a file still listed.
    if (indexOf(tiles[i].first) < 0 || !tiles[i].second) {
      if (auto* tile = tiles[i].second.data()) {
        wrap->removeWidget(tile);
        tile->hide();
        // Deleted later, not now, because the call may come from this very tile's remove button,
        // whose handler is still on the stack. It is hidden and taken out of the layout first so
        // that it disappears at once.
        tile->deleteLater();
      }
      tiles.removeAt(i);
    }
  }
  for (const auto& file : files_) {
    const auto kept = std::find_if(tiles.cbegin(), tiles.cend(), [&file](const auto& t) { return t.first == file.id; });
    if (kept != tiles.cend()) {
      // List tiles are left alone here, as refreshRun() updates them; result tiles have no other
      // place where a new state reaches them.
      if (results) {
        kept->second->setState(tileState(file, true));
      }
      continue;
    }
    // Files are appended to files_ and tiles to the layout, so both stay in the same order without
    // sorting.
    auto* tile = new ImageGridPreview(tileState(file, results), grid);
    tile->setFixedSize(kCompressTileWidth, kCompressTileHeight);
    wrap->addWidget(tile);
    tiles.append({file.id, tile});
  }
}

// Fills the results view from files_ as the run left it. Called after a run and again when the
// frame is rebuilt while results are showing, so the figures are added up anew each time and not
// kept.
void ImageCompressPage::showResultsView() {
  if (!results_) {
    results_ = buildResultsView();
    resultsHolder_->layout()->addWidget(results_);
  }
  qint64 original = 0;
  qint64 processed = 0;
  int success = 0;
  int grown = 0;
  for (const auto& file : files_) {
    original += file.size;
    // A file without a result counts with its original size, so it adds nothing to the saving.
    // With 1000 bytes compressed to 400 and a failed file of 500, the totals are 1500 before and
    // 900 after.
    processed += file.compressedSize.value_or(file.size);
    success += file.status == CompressStatus::completed ? 1 : 0;
    // Counts finished files whose output is larger than the input, so the card can tell them apart
    // from real savings.
    grown += file.status == CompressStatus::completed && file.compressedSize && *file.compressedSize > file.size ? 1 : 0;
  }
  std::function<void()> openFolder;
  if (!files_.isEmpty() && files_.first().outputPath) {
    const auto action = imageToolRevealAction(this, *files_.first().outputPath);
    openFolder = action.onPressed;
  }
  resultCard_->setOptions({.total = static_cast<int>(files_.size()),
                           .success = success,
                           .originalSize = original,
                           .processedSize = processed,
                           .onOpenFolder = openFolder,
                           .grown = grown});
  // failedItems_ holds the failures of the latest run; startCompress() empties it, so the line
  // vanishes again after a run without any.
  failedLine_->setVisible(!failedItems_.isEmpty());
  core::widgets::setPlainText(failedLine_, text("image_tools.common.failed_items", "失败项: {items}",
                                                {{"items", failedItemsText(failedItems_)}}));
  syncGrid(resultGrid_, resultTiles_, true);
  // Fades in over 400 ms each time a run's results appear.
  auto* fade = new QGraphicsOpacityEffect(results_);
  fade->setOpacity(0);
  // The widget takes ownership of the effect and deletes any effect it had. The animation is a
  // child of `fade`, so an animation still running from earlier results goes with its effect and
  // can't touch this one.
  results_->setGraphicsEffect(fade);
  auto* animation = new QPropertyAnimation(fade, "opacity", fade);
  animation->setDuration(400);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QPropertyAnimation::finished, results_, [view = results_] {
    if (view) {
      view->setGraphicsEffect(nullptr);
    }
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Made once; showResultsView() sets each run's figures, failures and tiles on it.
QWidget* ImageCompressPage::buildResultsView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("image_compress_results"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::xl));
  column->setSpacing(Spacing::lg);
  resultCard_ = new ProcessResultCard({});
  column->addWidget(resultCard_);
  auto* failed = core::widgets::plainLabel({});
  failed->setObjectName(QStringLiteral("image_compress_failed_items"));
  failed->setWordWrap(true);
  // Room for two lines of text plus 4 px, so long failure messages can't push the tiles down. A
  // line spacing of 16 gives 36 px.
  failed->setMaximumHeight(failed->fontMetrics().lineSpacing() * 2 + 4);
  core::theme::onThemeChange(failed, [failed] {
    failed->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(failed).error).name()));
  });
  failed->hide();
  failedLine_ = failed;
  column->addWidget(failed);
  auto* scroller = new QScrollArea;
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  resultGrid_ = new QWidget;
  resultGrid_->setObjectName(QStringLiteral("image_compress_result_grid"));
  new core::widgets::WrapLayout(resultGrid_, 12, 12);
  scroller->setWidget(resultGrid_);
  column->addWidget(scroller, 1);
  auto* again = new QPushButton(text("image_tools.compress.continue_compress", "继续压缩"));
  again->setObjectName(QStringLiteral("image_compress_continue"));
  again->setAutoDefault(false);
  core::theme::setVariant(again, "variant", "filled");
  connect(again, &QPushButton::clicked, this, [this] { continueCompress(); });
  column->addWidget(again, 0, Qt::AlignHCenter);
  return view;
}

// Builds the left side of the bottom bar: total size, estimated size, saving and the note on
// animations. The labels start empty and are filled by refreshRun().
QWidget* ImageCompressPage::buildStatsSummary() {
  auto* summary = new QWidget;
  summary->setObjectName(QStringLiteral("image_compress_summary"));
  auto* outer = new QVBoxLayout(summary);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::xs);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  outer->addLayout(row);
  // compressStatChip() writes the labels into these locals; the members take them over further
  // down.
  QLabel* total = nullptr;
  QLabel* estimate = nullptr;
  row->addWidget(compressStatChip(QStringLiteral("photo_library"), text("image_tools.compress.original_size", "原始大小"),
                                  &total, QStringLiteral("image_compress_total")));
  row->addWidget(imageToolIcon(QStringLiteral("arrow_forward"), 16,
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); },
                               summary));
  row->addWidget(compressStatChip(QStringLiteral("compress"), text("image_tools.compress.estimated_size", "预计大小"),
                                  &estimate, QStringLiteral("image_compress_estimate")));
  savingBadge_ = core::widgets::plainLabel({}, summary);
  savingBadge_->setObjectName(QStringLiteral("image_compress_saving"));
  row->addWidget(savingBadge_);
  row->addStretch(1);
  // Said before the run writes anything: animations keep their first frame only.
  framesNote_ = core::widgets::plainLabel({}, summary);
  framesNote_->setObjectName(QStringLiteral("image_compress_frames_note"));
  framesNote_->setWordWrap(true);
  framesNote_->hide();
  outer->addWidget(framesNote_);
  totalValue_ = total;
  estimateValue_ = estimate;
  // The colours are set in refreshRun() together with the texts, so a theme change just runs that
  // again. While the page is being built, it returns early.
  core::theme::onThemeChange(summary, [this, summary] {
    Q_UNUSED(summary);
    refreshRun();
  });
  return summary;
}

// Creates the controls with the current member values, so a rebuilt frame shows the settings
// already chosen. Each control reports back through a setter; the controls themselves are not
// asked for values when a run starts.
QWidget* ImageCompressPage::buildSettingsPanel() {
  // Nine divisions between 10 and 100 make steps of 10, and the presets 40, 60, 80 and 100 all
  // fall on one.
  qualityTile_ = new SliderSettingTile({.label = text("image_tools.compress.quality_label", "质量"),
                                        .value = static_cast<double>(quality_),
                                        .min = 10,
                                        .max = 100,
                                        .divisions = 9,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(v); },
                                        .presets = {{text("image_tools.compress.quality_low", "低"), 40},
                                                    {text("image_tools.compress.quality_medium", "中"), 60},
                                                    {text("image_tools.compress.quality_high", "高"), 80},
                                                    {text("image_tools.compress.quality_max", "最高"), 100}}});
  qualityTile_->setObjectName(QStringLiteral("image_compress_quality"));
  limitTile_ = new SwitchSettingTile({.title = text("image_tools.compress.limit_max_size", "限制最大尺寸"),
                                      .subtitle = text("image_tools.compress.auto_shrink", "自动缩小过大的图片"),
                                      .value = limitMaxSize_,
                                      .onChanged = [this](bool on) { setLimitMaxSize(on); }});
  limitTile_->setObjectName(QStringLiteral("image_compress_limit"));
  // The field shows the text as typed, which is stored separately from the number parsed from it.
  // An emptied field therefore stays empty while the number falls back to its default.
  auto* width = new ControlledSettingTextField({.value = maxWidthText_,
                                                .onChanged = [this](const QString& t) { setMaxWidthText(t); },
                                                .label = text("image_tools.compress.max_width", "最大宽度")});
  width->setObjectName(QStringLiteral("image_compress_max_width"));
  acceptDigitsOnly(width);
  auto* height = new ControlledSettingTextField({.value = maxHeightText_,
                                                 .onChanged = [this](const QString& t) { setMaxHeightText(t); },
                                                 .label = text("image_tools.compress.max_height", "最大高度")});
  height->setObjectName(QStringLiteral("image_compress_max_height"));
  acceptDigitsOnly(height);
  for (auto* field : {width, height}) {
    // Keeps both fields usable when they share a narrow row.
    field->setMinimumWidth(56);
  }
  limitFields_ = new QWidget;
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, limitFields_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  row->addWidget(imageToolLabeledField(text("image_tools.compress.max_width", "最大宽度"), width, QStringLiteral("px")));
  row->addWidget(imageToolLabeledField(text("image_tools.compress.max_height", "最大高度"), height, QStringLiteral("px")));
  // Below the compact width the two fields stack.
  onImageToolResize(limitFields_, [row](QSize size) {
    // A width of 239 stacks the fields, 240 puts them side by side. The layout belongs to
    // limitFields_, so the pointer is valid as long as that widget can be resized.
    row->setDirection(size.width() < 240 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  });
  auto* metadata = new QWidget;
  auto* metadataRow = new QHBoxLayout(metadata);
  metadataRow->setContentsMargins(Insets::none);
  metadataRow->setSpacing(Spacing::md);
  metadataRow->addWidget(imageToolIcon(QStringLiteral("info"), 18,
                                       [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); },
                                       metadata),
                         0, Qt::AlignTop);
  metadataRow->addWidget(imageToolNote(text("image_tools.compress.metadata_removed", "当前压缩引擎会移除 EXIF 等元数据。"),
                                       metadata),
                         1);
  output_ = new OutputLocationSetting(this, {.mode = outputDirMode_,
                                             .folder = customOutputDir_,
                                             .onModeChanged = [this](const QString& m) { setOutputDirMode(m); },
                                             .onPickFolder = [this] { selectOutputDir(); }});
  auto* suffix = new ControlledSettingTextField({.value = suffix_,
                                                 .onChanged = [this](const QString& t) { setSuffix(t); },
                                                 .label = text("image_tools.compress.file_suffix", "文件后缀"),
                                                 .placeholder = QStringLiteral("_compressed")});
  suffix->setObjectName(QStringLiteral("image_compress_suffix"));
  return new SettingsPanel(
      text("image_tools.compress.settings_title", "压缩设置"),
      {new SettingsSection({.title = text("image_tools.compress.quality", "压缩质量"),
                            .subtitle = text("image_tools.compress.quality_hint", "质量越高，文件越大"),
                            .icon = QStringLiteral("high_quality"),
                            .children = {qualityTile_}}),
       new SettingsSection({.title = text("image_tools.compress.size_limit", "尺寸限制"),
                            .icon = QStringLiteral("photo_size_select_large"),
                            .children = {limitTile_, limitFields_}}),
       new SettingsSection({.title = text("image_tools.compress.metadata", "元数据"),
                            .icon = QStringLiteral("info"),
                            .children = {metadata}}),
       new SettingsSection({.title = text("image_tools.common.output_settings", "输出设置"),
                            .icon = QStringLiteral("folder"),
                            .children = {output_, imageToolLabeledField(text("image_tools.compress.file_suffix", "文件后缀"),
                                                                        suffix)}})});
}

// The one place that copies the page's state into its widgets. It recomputes everything from the
// members, so callers needn't say what changed and may call it repeatedly; a run does so before
// and after each file. It doesn't create or remove tiles, which is the work of syncTiles().
void ImageCompressPage::refreshRun() {
  // Theme callbacks registered during building can arrive before the later widgets exist.
  if (!content_ || !bar_ || !output_ || !qualityTile_) {
    return;  // still being built
  }
  // Results win over the list, and an empty list shows the drop zone. The numbers follow the order
  // in which buildFrame() adds the pages.
  content_->setCurrentIndex(showResults_ ? 2 : files_.isEmpty() ? 0 : 1);
  bar_->setVisible(!files_.isEmpty() && !showResults_);
  bar_->setPrimaryLabel(isCompressing_ ? text("image_tools.compress.processing", "压缩中...")
                                       : text("image_tools.compress.start_compress", "开始压缩"));
  bar_->setProcessing(isCompressing_);
  // The cancel button exists during a run only; otherwise both its label and its callback are
  // taken away.
  bar_->setSecondary(isCompressing_ ? std::optional<QString>(text("image_tools.common.cancel", "取消")) : std::nullopt,
                     isCompressing_ ? std::function<void()>([this] { cancelCompress(); }) : std::function<void()>());
  if (header_) {
    header_->setCount(static_cast<int>(files_.size()));
  }
  qint64 total = 0;
  int animated = 0;
  for (const auto& file : files_) {
    total += file.size;
    animated += file.animated ? 1 : 0;
  }
  const auto& status = ThemeContextX::statusVisual(bar_);
  core::widgets::setPlainText(totalValue_, CompressActions::formatBytes(total));
  totalValue_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  core::widgets::setPlainText(estimateValue_, CompressActions::formatBytes(estimatedSize(total, quality_)));
  estimateValue_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(toQColor(status.success).name()));
  // Derived from the quality setting and not from the files: quality 80 shows "-20%", quality 100
  // shows "-0%".
  core::widgets::setPlainText(savingBadge_, QStringLiteral("-") + QString::number(100 - quality_) + QLatin1Char('%'));
  savingBadge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px; "
                                             "font-weight: 700;")
                                  .arg(toQColor(status.successBackground).name(), toQColor(status.successText).name()));
  core::widgets::setPlainText(framesNote_, text("image_tools.compress.animations_first_frame",
                                                "{count} 个动画图片只会保留第一帧", {{"count", animated}}));
  framesNote_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.warning).name()));
  framesNote_->setVisible(animated > 0);
  qualityTile_->setValue(quality_);
  limitTile_->setValue(limitMaxSize_);
  limitFields_->setVisible(limitMaxSize_);
  output_->setMode(outputDirMode_);
  output_->setFolder(customOutputDir_);
  // Goes by id, because the tiles and files_ are separate lists. A tile whose file has already
  // left is skipped until syncTiles() removes it.
  for (const auto& [id, tile] : tiles_) {
    const qsizetype at = indexOf(id);
    if (tile && at >= 0) {
      tile->setState(tileState(files_[at], false));
    }
  }
}

// Gives the entry's current position, or -1 if it has left the list. The answer holds until files_
// next changes, so it must be asked for again after every co_await.
qsizetype ImageCompressPage::indexOf(quint64 id) const {
  for (qsizetype i = 0; i < files_.size(); ++i) {
    if (files_[i].id == id) {
      return i;
    }
  }
  return -1;
}

// Names at most three failures: five items a to e become "a, b, c...". The dots appear only from
// the fourth item on.
QString ImageCompressPage::failedItemsText(const QStringList& items) {
  QString out = items.mid(0, 3).join(QStringLiteral(", "));
  if (items.size() > 3) {
    out += QStringLiteral("...");
  }
  return out;
}

// ---- gathering ----

void ImageCompressPage::addPaths(const QStringList& paths) {
  // Paths already listed are filtered out by buildFileList(). If nothing new remains, the page
  // stays as it is, including a results view that is showing.
  QStringList listed;
  for (const auto& file : files_) {
    listed << file.path;
  }
  auto entries = CompressActions::buildFileList(paths, listed);
  if (entries.isEmpty()) {
    return;
  }
  QList<quint64> added;
  for (auto& entry : entries) {
    // The counter only goes up, so an id isn't given to a second file, even after the list was
    // cleared. That is what lets a late result find no entry instead of a wrong one.
    entry.id = nextId_++;
    files_ << entry;
    added << entry.id;
  }
  // New files bring the page back from the results to the list.
  showResults_ = false;
  syncTiles();
  refreshRun();
  (void)markAnimations(added);
}

// Finds out which of the new files are animations, so the page can say before a run that just the
// first frame is kept. The ids come by value, as the coroutine outlives the caller's list.
QCoro::Task<> ImageCompressPage::markAnimations(QList<quint64> ids) {
  QStringList paths;
  for (const quint64 id : ids) {
    const qsizetype at = indexOf(id);
    // A missing entry leaves an empty path in its place, which keeps `paths` and the later answers
    // in step with `ids`.
    paths << (at >= 0 ? files_[at].path : QString());
  }
  QPointer<ImageCompressPage> self(this);
  auto token = alive();
  QList<bool> animated;
  try {
    // Headers are read on a worker so that a long list or a slow drive doesn't block the
    // interface. The lambda works on its own copy of the paths and doesn't touch the page.
    animated = co_await core::async::runOnWorker([paths] {
      QList<bool> out;
      for (const QString& path : paths) {
        bool moving = false;
        // Caught per file: a picture whose header can't be read counts as not animated, and the
        // rest are still looked at.
        try {
          moving = !path.isEmpty() && readImageHeader(path).animated();
        } catch (...) {
        }
        out << moving;
      }
      return out;
    });
  } catch (...) {
    co_return;
  }
  if (!token || !self) {
    co_return;
  }
  for (qsizetype i = 0; i < ids.size() && i < animated.size(); ++i) {
    // Files may have been removed while the headers were read, so each answer is matched by id and
    // dropped if its entry is gone.
    const qsizetype at = indexOf(ids[i]);
    if (at >= 0) {
      files_[at].animated = animated[i];
    }
  }
  refreshRun();
}

QCoro::Task<> ImageCompressPage::pickFiles() {
  const auto picked = CompressActions::pickFiles(text("image_tools.compress.add_images", "添加需要压缩的图片"));
  if (picked && !picked->isEmpty()) {
    addPaths(*picked);
  }
  co_return;
}

QCoro::Task<> ImageCompressPage::pickFolder() {
  const auto folder = CompressActions::pickFolder(text("image_tools.common.select_folder", "选择文件夹"));
  if (!folder || folder->isEmpty()) {
    co_return;
  }
  QPointer<ImageCompressPage> self(this);
  auto token = alive();
  // Remembers which list the scan was started for. If it begins at 3 and the user clears the list
  // meanwhile, the counter is 4 when the scan returns and the files found are not added.
  const std::uint64_t cleared = clearGeneration_;
  QStringList found;
  try {
    found = co_await CompressActions::scanFolder(*folder);
  } catch (...) {
    co_return;  // a listing that failed adds nothing
  }
  // The page is tested before clearGeneration_, which is a member and can't be read once the page
  // is gone.
  if (!token || !self || cleared != clearGeneration_) {
    co_return;  // gone, or emptied meanwhile: the folder belongs to the list before
  }
  if (found.isEmpty()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.common.folder_no_images", "文件夹中没有找到支持的图片文件"));
    }
    co_return;
  }
  addPaths(found);
}

// Resolves the dropped paths on a worker, with the same two guards as pickFolder(): the page must
// still exist and the list must not have been cleared since the drop.
QCoro::Task<> ImageCompressPage::dropPaths(QStringList paths) {
  QPointer<ImageCompressPage> self(this);
  auto token = alive();
  const std::uint64_t cleared = clearGeneration_;
  QStringList found;
  try {
    found = co_await CompressActions::resolveDroppedPaths(paths);
  } catch (...) {
    co_return;
  }
  if (!token || !self || cleared != clearGeneration_) {
    co_return;
  }
  if (found.isEmpty()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.effects.no_supported_image", "没有找到支持的图片文件"));
    }
    co_return;
  }
  addPaths(found);
}

void ImageCompressPage::removeFile(quint64 id) {
  // Refused during a run, whose loop steps through files_ by position.
  if (isCompressing_) {
    return;
  }
  const qsizetype at = indexOf(id);
  if (at >= 0) {
    files_.removeAt(at);
    syncTiles();
    refreshRun();
  }
}

void ImageCompressPage::clearFiles() {
  // Tells folder scans and drops still under way that the list they were meant for is gone.
  ++clearGeneration_;
  files_.clear();
  failedItems_.clear();
  showResults_ = false;
  // A run goes on: the file in flight finishes and files added meanwhile are compressed in it.
  syncTiles();
  refreshRun();
}

// Leaves the results for an empty list, which shows the drop zone again. The settings are kept for
// the next batch.
void ImageCompressPage::continueCompress() {
  files_.clear();
  failedItems_.clear();
  cancelRequested_ = false;
  showResults_ = false;
  syncTiles();
  refreshRun();
}

// ---- settings ----

void ImageCompressPage::setQuality(double quality) {
  // The slider reports a double; the cast cuts off any fraction.
  quality_ = static_cast<int>(quality);
  refreshRun();
}

void ImageCompressPage::setLimitMaxSize(bool on) {
  limitMaxSize_ = on;
  refreshRun();
}

void ImageCompressPage::setMaxWidthText(const QString& typed) {
  maxWidthText_ = typed;
  bool ok = false;
  const int value = typed.trimmed().toInt(&ok);
  // "800" gives 800, while an empty text isn't a number and gives 1920. No refreshRun() is needed,
  // as nothing else on the page shows this value.
  maxWidth_ = ok ? value : 1920;
}

// Works like the width, with 1080 as the fallback.
void ImageCompressPage::setMaxHeightText(const QString& typed) {
  maxHeightText_ = typed;
  bool ok = false;
  const int value = typed.trimmed().toInt(&ok);
  maxHeight_ = ok ? value : 1080;
}

void ImageCompressPage::setOutputDirMode(const QString& mode) {
  outputDirMode_ = mode;
  refreshRun();
}

void ImageCompressPage::setSuffix(const QString& suffix) { suffix_ = suffix; }

void ImageCompressPage::selectOutputDir() {
  const auto folder = CompressActions::pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // Cancelling the dialog keeps the folder chosen before.
  if (folder && !folder->isEmpty()) {
    customOutputDir_ = *folder;
    refreshRun();
  }
}

// ---- the run ----

void ImageCompressPage::cancelCompress() {
  // Sets a flag that the loop reads before it takes the next file. The file being compressed is
  // finished and still counted.
  if (isCompressing_) {
    cancelRequested_ = true;
  }
}

// Compresses the listed files in order. At most one run is active, held by isCompressing_, which
// is set before the first suspension so that a second click finds it. Failures come back as
// results, are noted on their entry and don't end the run.
QCoro::Task<> ImageCompressPage::startCompress() {
  if (isCompressing_ || files_.isEmpty()) {
    co_return;
  }
  // The folder is asked for before any state changes, so cancelling here leaves the page, its
  // entries and any results untouched.
  if (outputDirMode_ == QLatin1String("custom") && customOutputDir_.isEmpty()) {
    selectOutputDir();
    if (customOutputDir_.isEmpty()) {
      co_return;
    }
  }
  isCompressing_ = true;
  cancelRequested_ = false;
  failedItems_.clear();
  showResults_ = false;
  for (auto& file : files_) {
    // The empty optionals reach copyWith() wrapped in an outer optional that does hold a value,
    // which means "clear this field". Leaving the argument out, or passing std::nullopt, would
    // keep the old size, path or error.
    file = file.copyWith(CompressStatus::pending, 0, std::optional<qint64>(), std::optional<QString>(),
                         std::optional<QString>());
    file.failureText.clear();
  }
  refreshRun();
  // Settled once, so a run writes to one place even if the folder setting changes. The suffix,
  // quality and size limits are read again for each file, so changing those affects the files
  // still to come.
  const std::optional<QString> outputDir =
      outputDirMode_ == QLatin1String("custom") && !customOutputDir_.isEmpty() ? std::optional<QString>(customOutputDir_)
                                                                                : std::nullopt;
  QPointer<ImageCompressPage> self(this);
  auto token = alive();
  int success = 0;
  int failed = 0;
  int grown = 0;
  int firstFrameOnly = 0;
  std::optional<QString> firstOutput;
  // Read the list again before each file: files added meanwhile join this run; each result
  // goes to its file by id, wherever the file stands then.
  for (qsizetype index = 0; !cancelRequested_ && index < files_.size(); ++index) {
    // Copied because files_ can be changed or cleared during the await; a reference to the entry
    // might then dangle.
    const quint64 id = files_[index].id;
    const QString path = files_[index].path;
    const QString name = files_[index].name;
    // The 30 is a fixed mark for "under way". No progress is reported during a file; it goes from
    // 30 to 100 on success or to 0 on failure.
    files_[index] = files_[index].copyWith(CompressStatus::processing, 30);
    refreshRun();
    // With the limit switched off no bounds are passed, whatever the two fields contain.
    const auto bounds = limitMaxSize_ ? std::optional<int>(maxWidth_) : std::nullopt;
    const auto boundsHeight = limitMaxSize_ ? std::optional<int>(maxHeight_) : std::nullopt;
    const ImageCompressResult result =
        co_await CompressActions::compress(suffix_, path, bounds, boundsHeight, outputDir, quality_);
    if (!token || !self) {
      co_return;  // the page was closed: nothing more runs, nothing is posted
    }
    const qsizetype at = indexOf(id);
    if (result.success) {
      // Counted even when the entry was cleared meanwhile, since the output has been made. The
      // closing message can therefore name more files than the list shows.
      ++success;
      grown += result.grew() ? 1 : 0;
      firstFrameOnly += result.firstFrameOnly ? 1 : 0;
      if (!firstOutput) {
        firstOutput = result.outputPath;
      }
      if (at >= 0) {
        files_[at] = files_[at].copyWith(CompressStatus::completed, 100, result.compressedSize, result.outputPath,
                                         std::optional<QString>(QString()));
      }
    } else {
      ++failed;
      const QString message = imageToolResultError(this, result, text("image_tools.compress.failed_short", "压缩失败"));
      if (at >= 0) {
        failedItems_ << name + QStringLiteral(": ") + message;
        // std::nullopt leaves the size and output path as they are, and these were emptied at the
        // start of the run. `error` takes the service's text if there is one, `failureText` the
        // message for the page.
        files_[at] = files_[at].copyWith(CompressStatus::failed, 0, std::nullopt, std::nullopt,
                                         std::optional<QString>(result.errorMessage.value_or(message)));
        files_[at].failureText = message;
      }
    }
    if (at >= 0) {
      index = at;  // go on after this file, wherever it stands now
    } else {
      --index;  // its entry is gone: the next file now sits where it stood
    }
    refreshRun();
  }
  // Kept in a local because the flag is reset for the next run before the closing message is
  // chosen. Cancelling during the last file is also reported as cancelled.
  const bool cancelled = cancelRequested_;
  isCompressing_ = false;
  cancelRequested_ = false;
  // If the list was cleared during the run there is nothing to show, and the page returns to the
  // drop zone.
  showResults_ = !files_.isEmpty();
  if (showResults_) {
    // Fills the view first; refreshRun() then switches the stack to it.
    showResultsView();
  }
  refreshRun();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  QStringList notes;
  if (grown > 0) {
    notes << text("image_tools.common.grown_files", "{count} 个文件处理后比原文件更大，未计入节省", {{"count", grown}});
  }
  if (firstFrameOnly > 0) {
    notes << text("image_tools.compress.animations_kept_first_frame", "{count} 个动画图片只保留了第一帧",
                  {{"count", firstFrameOnly}});
  }
  // One message per run, with cancelling taking precedence. Three successes and no failure give
  // the "all done" text, three and one the text with both counts, none and four an error. The
  // notes on grown files and first frames go along with the two reports of saved files.
  if (cancelled) {
    notifier->warning(text("image_tools.compress.cancelled", "已取消批量压缩，已完成 {success} 个文件", {{"success", success}}));
  } else if (failed == 0 && success > 0) {
    reportSaved(QString(), text("image_tools.compress.complete_total", "压缩完成！共 {success} 个文件", {{"success", success}}),
                firstOutput.value_or(QString()), notes);
  } else if (success > 0) {
    reportSaved(QString(),
                text("image_tools.compress.compress_complete", "压缩完成！成功 {success} 个，失败 {failed} 个",
                     {{"success", success}, {"failed", failed}}),
                firstOutput.value_or(QString()), notes);
  } else if (failed > 0) {
    notifier->localError(text("image_tools.compress.failed_summary", "批量压缩失败：{failed} 个文件未处理", {{"failed", failed}}));
  }
}

}  // namespace features::image_tools
