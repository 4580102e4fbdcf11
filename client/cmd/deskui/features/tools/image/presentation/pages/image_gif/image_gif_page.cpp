#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A slider tile that reports and then shows the page's value.
SliderSettingTile* gifBoundTile(SliderSettingTile::Options options, std::function<double(double)> apply) {
  auto holder = std::make_shared<QPointer<SliderSettingTile>>();
  options.onChanged = [holder, apply = std::move(apply)](double v) {
    const double held = apply(v);
    if (*holder) {
      (*holder)->setValue(held);
    }
  };
  auto* tile = new SliderSettingTile(std::move(options));
  *holder = tile;
  return tile;
}

}  // namespace

ImageGifPage::ImageGifPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_gif_page"), parent), thumbnails_(new ImageToolThumbnails(80, this)) {
  sequence_.setOnChanged([this] { onSequenceChanged(); });
  // A decoded thumbnail reaches the rows of its frame.
  connect(thumbnails_, &ImageToolThumbnails::ready, this, [this](const QString& path) {
    if (!list_) {
      return;
    }
    const auto& frames = sequence_.frames();
    for (int i = 0; i < list_->count() && i < frames.size(); ++i) {
      if (frames[i].path == path) {
        list_->item(i)->setIcon(frameIcon(path, i == sequence_.currentFrame()));
      }
    }
  });
  startPage();
}

QIcon ImageGifPage::frameIcon(const QString& path, bool current) {
  const QImage thumbnail = thumbnails_->get(path);
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (thumbnail.isNull()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(ThemeContextX::scheme(this).surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(0, 0, 40, 40), 6, 6);
  } else {
    paintImageToolThumbnail(painter, QRectF(0, 0, 40, 40), thumbnail, /*cover=*/true, 6);
  }
  // The current frame's picture in a 2-pixel border of the page's warning tone, the others in a hairline.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(current ? QPen(toQColor(ThemeContextX::statusVisual(this).warning), 2)
                         : QPen(toQColor(ThemeContextX::semantic(this).divider), 1));
  painter.drawRoundedRect(current ? QRectF(1, 1, 38, 38) : QRectF(0.5, 0.5, 39, 39), 6, 6);
  painter.end();
  return QIcon(pixmap);
}

QString ImageGifPage::estimatedSizeText() const {
  return QStringLiteral("~") + QString::number(sequence_.frames().size() * 20) + QStringLiteral(" KB");
}

void ImageGifPage::onSequenceChanged() {
  if (sequence_.frames().size() != shownCount_) {
    scheduleRebuild();
  } else {
    refreshLive();
  }
}

ImageToolLayout* ImageGifPage::buildFrame() {
  shownCount_ = sequence_.frames().size();
  preview_ = nullptr;
  counter_ = nullptr;
  duration_ = nullptr;
  rate_ = nullptr;
  list_ = nullptr;
  previewOf_.clear();
  if (sequence_.isEmpty()) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(Insets::all(Spacing::xxl));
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
                                .content = holder});
  }
  ActionBottomBar* bar = nullptr;
  if (sequence_.frames().size() >= 2) {
    bar = new ActionBottomBar(
        {.primaryLabel = generating_ ? text("image_tools.gif.generating", "生成中...")
                                     : text("image_tools.gif.generate_gif", "生成 GIF"),
         .primaryIcon = QStringLiteral("gif_box"),
         .onPrimary = generating_ ? std::function<void()>() : [this] { createGif(); },
         .isProcessing = generating_,
         .leading = core::widgets::plainLabel(
             text("image_tools.gif.estimated_size", "预计文件大小: {size}", {{"size", estimatedSizeText()}}))});
    bar->primaryButton()->setObjectName(QStringLiteral("image_gif_generate"));
  }
  auto* frame = new ImageToolLayout({.title = text("image_tools.gif.title", "GIF 动图制作"),
                                     .icon = QStringLiteral("gif_box"),
                                     .content = scrollWhenShort(buildMainContent(), 520),
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar});
  if (auto* clear = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                             [this] { sequence_.clear(); })) {
    clear->setObjectName(QStringLiteral("image_gif_clear"));
  }
  refreshLive();
  return frame;
}

QWidget* ImageGifPage::buildMainContent() {
  auto* target = new ImageToolDropTarget([this](const QStringList& paths) { handleDroppedFiles(paths); });
  target->setObjectName(QStringLiteral("image_gif_main"));
  auto* column = new QVBoxLayout(target);
  column->setContentsMargins(Spacing::xlPlus, Spacing::xl, Spacing::xlPlus, Spacing::lg);
  column->setSpacing(Spacing::lg);
  // Medium or wider: one row; narrower: the chip and duration above the buttons at the end.
  auto* headerBox = new QWidget(target);
  headerBox->setObjectName(QStringLiteral("image_gif_header"));
  auto* headerMain = new QBoxLayout(QBoxLayout::LeftToRight, headerBox);
  headerMain->setContentsMargins(Insets::none);
  headerMain->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  headerMain->addLayout(header, 1);
  auto* chip = core::widgets::plainLabel(
      text("image_tools.gif.frames", "{count} 帧", {{"count", static_cast<int>(sequence_.frames().size())}}), target);
  chip->setObjectName(QStringLiteral("image_gif_frame_count"));
  core::theme::onThemeChange(chip, [chip] {
    const auto& s = ThemeContextX::statusVisual(chip);
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                            .arg(toQColor(core::theme::withOpacity(s.warning, 0.22)).name(QColor::HexArgb),
                                 toQColor(s.warning).name()));
  });
  header->addWidget(chip);
  duration_ = imageToolNote({}, target);
  duration_->setObjectName(QStringLiteral("image_gif_duration"));
  header->addWidget(duration_);
  header->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::md);
  buttons->addStretch(1);
  headerMain->addLayout(buttons);
  auto* addFrame = new QPushButton(text("image_tools.gif.add_frame", "添加帧"), target);
  addFrame->setAutoDefault(false);
  connect(addFrame, &QPushButton::clicked, this, [this] { addImages(); });
  auto* addFolder = new QPushButton(text("image_tools.gif.add_folder", "添加文件夹"), target);
  addFolder->setAutoDefault(false);
  connect(addFolder, &QPushButton::clicked, this, [this] { addImagesFromFolder(); });
  buttons->addWidget(addFrame);
  buttons->addWidget(addFolder);
  onImageToolResize(headerBox, [headerMain](QSize size) {
    headerMain->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(size.width()) ? QBoxLayout::LeftToRight
                                                                                           : QBoxLayout::TopToBottom);
  });
  column->addWidget(headerBox);

  auto* stage = new QFrame;
  stage->setObjectName(QStringLiteral("image_gif_stage"));
  stage->setMinimumHeight(160);
  stage->setStyleSheet(QStringLiteral("QFrame#image_gif_stage { background: black; border-radius: 12px; }"));
  auto* stageColumn = new QVBoxLayout(stage);
  preview_ = new ImageToolPicture(stage);
  preview_->setObjectName(QStringLiteral("image_gif_preview"));
  preview_->setMargin(12);
  stageColumn->addWidget(preview_);
  auto* listPane = new QWidget;
  listPane->setObjectName(QStringLiteral("image_gif_frame_pane"));
  auto* listColumn = new QVBoxLayout(listPane);
  listColumn->setContentsMargins(Spacing::lg, Spacing::none, Spacing::none, Spacing::none);
  auto* heading = core::widgets::plainLabel(text("image_tools.gif.frame_sequence", "帧序列"), listPane);
  heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
  listColumn->addWidget(heading);
  list_ = new QListWidget(listPane);
  list_->setObjectName(QStringLiteral("image_gif_frames"));
  list_->setAccessibleName(text("image_tools.gif.frame_sequence", "帧序列"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setIconSize(QSize(40, 40));
  QPointer<QListWidget> themedList = list_;
  core::theme::onThemeChange(list_, [themedList] {
    if (!themedList) {
      return;
    }
    const auto& scheme = ThemeContextX::scheme(themedList);
    const auto& status = ThemeContextX::statusVisual(themedList);
    // The current frame in the page's warning tone.
    themedList->setStyleSheet(
        QStringLiteral("QListWidget#image_gif_frames { background: transparent; color: %1; border: 1px solid %2; "
                       "border-radius: 8px; } QListWidget#image_gif_frames::item { padding: 4px; } "
                       "QListWidget#image_gif_frames::item:selected { background: %3; color: %4; font-weight: 700; "
                       "border-radius: 6px; }")
            .arg(toQColor(scheme.onSurface).name(), toQColor(ThemeContextX::semantic(themedList).divider).name(),
                 toQColor(core::theme::withOpacity(status.warning, 0.22)).name(QColor::HexArgb),
                 toQColor(status.warning).name()));
  });
  const auto& frames = sequence_.frames();
  for (int i = 0; i < frames.size(); ++i) {
    auto* item = new QListWidgetItem(
        text("image_tools.gif.frame_n", "帧 {n}", {{"n", i + 1}}) + QString::fromUtf8("  ·  ") +
        QString::number(frames[i].delay) + QStringLiteral("ms"));
    item->setToolTip(core::widgets::plainToolTip(frames[i].name));
    item->setIcon(frameIcon(frames[i].path, i == sequence_.currentFrame()));
    markedFrame_ = sequence_.currentFrame();
    list_->addItem(item);
  }
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != sequence_.currentFrame()) {
      sequence_.setCurrentFrame(row);
    }
  });
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            // The list reports the new place counted before the removal, as the sequence expects.
            sequence_.reorder(start, row);
            scheduleRebuild();
          });
  listColumn->addWidget(list_, 1);
  auto* remove = new QPushButton(text("image_tools.gif.remove_frame", "移除帧"), listPane);
  remove->setObjectName(QStringLiteral("image_gif_remove_frame"));
  remove->setAutoDefault(false);
  connect(remove, &QPushButton::clicked, this, [this] { sequence_.removeAt(sequence_.currentFrame()); });
  listColumn->addWidget(remove);
  // The frame list beside the preview where the width allows, else below it, never taking more
  // than a share of the height from the preview.
  auto* middle = new QWidget(target);
  middle->setObjectName(QStringLiteral("image_gif_middle"));
  auto* arrange = new QBoxLayout(QBoxLayout::LeftToRight, middle);
  arrange->setContentsMargins(Insets::none);
  arrange->setSpacing(Spacing::lg);
  stage->setParent(middle);
  listPane->setParent(middle);
  arrange->addWidget(stage, 3);
  arrange->addWidget(listPane);
  onImageToolResize(middle, [arrange, listPane](QSize size) {
    using core::layout::AppLayoutConstraints;
    if (AppLayoutConstraints::canUseAdaptiveSidePanel(size.width(), 0.26, 240, 320, 560)) {
      arrange->setDirection(QBoxLayout::LeftToRight);
      listPane->setMaximumHeight(QWIDGETSIZE_MAX);
      listPane->setFixedWidth(static_cast<int>(AppLayoutConstraints::proportionalWidth(size.width(), 0.26, 240, 320)));
    } else {
      arrange->setDirection(QBoxLayout::TopToBottom);
      listPane->setMinimumWidth(0);
      listPane->setMaximumWidth(QWIDGETSIZE_MAX);
      listPane->setMaximumHeight(std::clamp(size.height() * 45 / 100, 120, 320));
    }
  });
  column->addWidget(middle, 1);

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
      {"image_gif_play", sequence_.isPlaying() ? text("image_tools.gif.pause", "暂停") : text("image_tools.gif.play", "播放"),
       sequence_.isPlaying() ? "pause" : "play_arrow", [this] {
         sequence_.togglePlayPause();
         scheduleRebuild();
       }},
      {"image_gif_next", text("image_tools.gif.next_frame", "下一帧"), "navigate_next", [this] { sequence_.nextFrame(); }},
      {"image_gif_last", text("image_tools.gif.last_frame", "末帧"), "last_page", [this] { sequence_.lastFrame(); }},
  };
  for (const auto& control : controls) {
    auto* button = new QToolButton(target);
    button->setObjectName(QString::fromLatin1(control.name));
    button->setToolTip(control.label.toHtmlEscaped());
    button->setAccessibleName(control.label);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setIcon(core::theme::MaterialIcons::icon(control.icon, toQColor(ThemeContextX::scheme(this).onSurface), 24));
    connect(button, &QToolButton::clicked, this, control.action);
    playback->addWidget(button);
  }
  counter_ = core::widgets::plainLabel({}, target);
  counter_->setObjectName(QStringLiteral("image_gif_counter"));
  counter_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  playback->addWidget(counter_);
  playback->addStretch(1);
  column->addLayout(playback);
  return target;
}

QWidget* ImageGifPage::buildSettingsPanel() {
  auto* delay = gifBoundTile({.label = text("image_tools.gif.global_frame_delay", "全局帧延迟"),
                              .value = static_cast<double>(sequence_.frameDelay()),
                              .min = 20,
                              .max = 1000,
                              .divisions = 0,
                              .suffix = QStringLiteral("ms")},
                             [this](double v) {
                               sequence_.setFrameDelay(static_cast<int>(v));
                               return static_cast<double>(sequence_.frameDelay());
                             });
  delay->setObjectName(QStringLiteral("image_gif_delay"));
  rate_ = imageToolNote({});
  rate_->setObjectName(QStringLiteral("image_gif_rate"));
  auto* loop = new SwitchSettingTile({.title = text("image_tools.gif.loop", "循环播放"),
                                      .subtitle = text("image_tools.gif.loop_hint", "动画结束后是否重新开始"),
                                      .value = loop_,
                                      .onChanged = [this](bool on) { setLoop(on); }});
  QList<QWidget*> loopRows{loop};
  if (loop_) {
    auto* countNote = imageToolNote(loopCount_ == 0 ? text("image_tools.gif.infinite_loop", "无限循环")
                                                    : text("image_tools.gif.loop_n_times", "循环 {count} 次",
                                                           {{"count", loopCount_}}));
    QPointer<QLabel> noteGuard(countNote);
    auto* count = gifBoundTile({.label = text("image_tools.gif.loop_count", "循环次数"),
                                .value = static_cast<double>(loopCount_),
                                .min = 0,
                                .max = 10,
                                .divisions = 0},
                               [this, noteGuard](double v) {
                                 loopCount_ = static_cast<int>(v);
                                 if (noteGuard) {
                                   core::widgets::setPlainText(
                                       noteGuard, loopCount_ == 0 ? text("image_tools.gif.infinite_loop", "无限循环")
                                                                  : text("image_tools.gif.loop_n_times", "循环 {count} 次",
                                                                         {{"count", loopCount_}}));
                                 }
                                 return static_cast<double>(loopCount_);
                               });
    loopRows << count << countNote;
  }
  auto* resize = new SwitchSettingTile({.title = text("image_tools.gif.resize", "调整尺寸"),
                                        .subtitle = text("image_tools.gif.resize_hint", "缩放所有帧到指定尺寸"),
                                        .value = resize_,
                                        .onChanged = [this](bool on) { setResize(on); }});
  QList<QWidget*> sizeRows{resize};
  if (resize_) {
    sizeRows << gifBoundTile({.label = text("image_tools.gif.width", "宽度"),
                              .value = static_cast<double>(targetWidth_),
                              .min = 100,
                              .max = 1920,
                              .divisions = 0,
                              .suffix = QStringLiteral("px")},
                             [this](double v) {
                               targetWidth_ = static_cast<int>(v);
                               return static_cast<double>(targetWidth_);
                             });
    sizeRows << gifBoundTile({.label = text("image_tools.gif.height", "高度"),
                              .value = static_cast<double>(targetHeight_),
                              .min = 100,
                              .max = 1080,
                              .divisions = 0,
                              .suffix = QStringLiteral("px")},
                             [this](double v) {
                               targetHeight_ = static_cast<int>(v);
                               return static_cast<double>(targetHeight_);
                             });
  }
  auto* folder = new OutputFolderButton(outputFolder_, text("image_tools.common.select_output_dir", "点击选择输出目录"),
                                        [this] { selectOutputDir(); });
  auto* name = new ControlledSettingTextField({.value = fileName_,
                                               .onChanged = [this](const QString& t) { setFileName(t); },
                                               .label = text("image_tools.gif.filename", "文件名"),
                                               .placeholder = text("image_tools.gif.filename_placeholder", "例如：动画")});
  name->setObjectName(QStringLiteral("image_gif_filename"));
  return new SettingsPanel(
      text("image_tools.gif.settings_title", "GIF 设置"),
      {new SettingsSection({.title = text("image_tools.gif.frame_settings", "帧设置"),
                            .icon = QStringLiteral("timer"),
                            .children = {delay, rate_}}),
       new SettingsSection({.title = text("image_tools.gif.loop_settings", "循环设置"),
                            .icon = QStringLiteral("loop"),
                            .children = loopRows}),
       new SettingsSection({.title = text("image_tools.gif.size_settings", "尺寸设置"),
                            .icon = QStringLiteral("photo_size_select_large"),
                            .children = sizeRows}),
       new SettingsSection({.title = text("image_tools.common.output_settings", "输出设置"),
                            .icon = QStringLiteral("folder"),
                            .children = {folder, imageToolLabeledField(text("image_tools.gif.filename", "文件名"), name),
                                         imageToolNote(text("image_tools.gif.filename_hint", "不需要输入扩展名"))}})});
}

void ImageGifPage::refreshLive() {
  const auto& frames = sequence_.frames();
  const int current = sequence_.currentFrame();
  if (counter_) {
    core::widgets::setPlainText(counter_, frames.isEmpty() ? QStringLiteral("0 / 0")
                                                           : QString::number(current + 1) + QStringLiteral(" / ") +
                                                                 QString::number(frames.size()));
  }
  if (duration_) {
    core::widgets::setPlainText(duration_, text("image_tools.gif.total_duration", "总时长: {duration} 秒",
                                                {{"duration", sequence_.totalDurationText()}}));
  }
  if (rate_) {
    core::widgets::setPlainText(rate_, text("image_tools.gif.frame_rate", "帧率: {rate}",
                                            {{"rate", GifFrameSequence::frameRateText(sequence_.frameDelay())}}));
  }
  if (list_ && current >= 0 && current < list_->count()) {
    for (int i = 0; i < list_->count() && i < frames.size(); ++i) {
      // visible-text-ok: a separator and the millisecond unit
      list_->item(i)->setText(text("image_tools.gif.frame_n", "帧 {n}", {{"n", i + 1}}) + QString::fromUtf8("  ·  ") +
                              QString::number(frames[i].delay) + QStringLiteral("ms"));  // visible-text-ok: unit
      if ((i == current) != (i == markedFrame_)) {
        list_->item(i)->setIcon(frameIcon(frames[i].path, i == current));  // only the two marks that moved
      }
    }
    markedFrame_ = current;
    if (list_->currentRow() != current) {
      list_->setCurrentRow(current);
    }
  }
  if (preview_ && current >= 0 && current < frames.size() && previewOf_ != frames[current].path) {
    previewOf_ = frames[current].path;
    preview_->setFile(previewOf_, 1200);
  }
}

// ---- gathering ----

QCoro::Task<> ImageGifPage::addImages() {
  QPointer<ImageGifPage> self(this);
  const auto picked = co_await GifActions::pickFiles(text("image_tools.gif.select_frames", "选择图片作为 GIF 帧"));
  if (self && picked && !picked->isEmpty()) {
    co_await addImageFiles(*picked);
  }
}

QCoro::Task<> ImageGifPage::addImagesFromFolder() {
  co_await addFromPickedFolder(text("image_tools.gif.select_folder", "选择图片文件夹"), [](QString folder) { return GifActions::scanFolder(folder); },
                               [this](QStringList paths) { return addImageFiles(paths); });
}

QCoro::Task<> ImageGifPage::handleDroppedFiles(QStringList paths) {
  co_await addFromDrop(paths, [](QStringList dropped) { return GifActions::resolveDroppedPaths(dropped); },
                       [this](QStringList found) { return addImageFiles(found); });
}

QCoro::Task<> ImageGifPage::addImageFiles(QStringList paths) {
  QPointer<ImageGifPage> self(this);
  auto token = alive();
  QStringList skipped;
  for (const QString& path : paths) {
    if (sequence_.contains(path)) {
      continue;
    }
    ImageToolItemLoad<GifFrame> load;
    try {
      load = co_await GifActions::loadFrame(path, sequence_.frameDelay());
    } catch (...) {
      load.reason = ImageToolSkipReason::unreadable;
    }
    if (!token || !self) {
      co_return;
    }
    if (!load.item) {
      skipped << skippedEntry(path, load);
    } else {
      sequence_.append(*load.item);  // a path added meanwhile by another gesture is refused here
    }
  }
  warnNotAdded(skipped);
}

void ImageGifPage::selectOutputDir() {
  if (const auto folder = pickImageToolFolder(text("image_tools.common.output_dir", "选择输出目录"))) {
    outputFolder_ = *folder;
    scheduleRebuild();
  }
}

void ImageGifPage::setLoop(bool on) {
  loop_ = on;
  scheduleRebuild();
}

void ImageGifPage::setResize(bool on) {
  resize_ = on;
  scheduleRebuild();
}

// ---- writing ----

QCoro::Task<> ImageGifPage::createGif() {
  if (generating_) {
    co_return;
  }
  if (sequence_.frames().size() < 2) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.gif.at_least_2_frames", "请至少添加2帧图片"));
    }
    co_return;
  }
  if (outputFolder_.isEmpty()) {
    selectOutputDir();
    if (outputFolder_.isEmpty()) {
      co_return;
    }
  }
  generating_ = true;
  scheduleRebuild();
  const QString base = fileName_.trimmed().isEmpty() ? QStringLiteral("animation") : fileName_.trimmed();
  GifCreateRequest request{.encodingFailedMessage = text("image_tools.gif.encoding_failed", "GIF 编码失败"),
                           .outputBaseName = base,
                           .frames = sequence_.frames(),
                           .loop = loop_,
                           .loopCount = loopCount_,
                           .outputFolder = outputFolder_,
                           .resize = resize_,
                           .targetHeight = targetHeight_,
                           .targetWidth = targetWidth_};
  co_await writeAndReport([request = std::move(request)]() mutable { return GifActions::createGif(std::move(request)); },
                          [this] {
                            generating_ = false;
                            scheduleRebuild();
                          },
                          {.successTitle = text("image_tools.gif.generated", "GIF 生成成功！"),
                           .failureKey = QStringLiteral("image_tools.gif.failed"),
                           .failureFallback = QString::fromUtf8("GIF 生成失败: {error}")});
}

}  // namespace features::image_tools
