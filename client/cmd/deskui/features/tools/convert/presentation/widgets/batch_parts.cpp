#include "features/tools/convert/presentation/widgets/batch_parts.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/domain/format_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::TextRole;

namespace {

QWidget* extensionChip(QWidget* parent, const QString& text) {
  auto* chip = new CtBox(parent, Tone::primaryContainer, Tone::none, 6);
  chip->setLook(Tone::primaryContainer, Tone::none, 0.6);
  auto* row = ctRow(chip, 0, {8, 2, 8, 2});
  auto* label = ctLabel(chip, TextRole::labelSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, text);
  row->addWidget(label);
  return chip;
}

QString batchFileIcon(const QString& name) {
  const QString e = lowerExtension(name);
  if (QStringList{"jpg", "jpeg", "png", "gif", "webp", "bmp"}.contains(e)) return QStringLiteral("image");
  if (QStringList{"mp4", "mov", "avi", "mkv"}.contains(e)) return QStringLiteral("movie");
  if (QStringList{"mp3", "wav", "flac", "aac"}.contains(e)) return QStringLiteral("audiotrack");
  return QStringLiteral("insert_drive_file");
}

// One tile of the node-agent batch grid.
class BatchTile final : public CtBox {
 public:
  BatchTile(const BatchFile& file, const QImage& image, std::function<void()> onRemove, QWidget* parent)
      : CtBox(parent, Tone::surfaceLow, Tone::divider, 12) {
    setObjectName(QStringLiteral("convert_full_batch_tile"));
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    auto* column = ctColumn(this, 6, {8, 8, 8, 8});
    thumb_ = new QLabel(this);
    thumb_->setObjectName(QStringLiteral("convert_full_batch_thumbnail"));
    thumb_->setAlignment(Qt::AlignCenter);
    thumb_->setMinimumHeight(72);
    name_ = file.name;
    showThumbnail(image);
    column->addWidget(thumb_, 1);
    auto* name = ctLabel(this, TextRole::labelMedium, Tone::onSurface, false);
    name->setAlignment(Qt::AlignCenter);
    core::widgets::setPlainText(name, name->fontMetrics().elidedText(file.name, Qt::ElideMiddle, 116));
    column->addWidget(name);
    auto* size = ctLabel(this, TextRole::labelSmall, Tone::muted, false);
    size->setAlignment(Qt::AlignCenter);
    core::widgets::setPlainText(size, formatSize(file.resultSize.value_or(file.size)));
    if (file.resultSize) setLabelTone(size, *file.resultSize < file.size ? Tone::success : Tone::warning);
    column->addWidget(size);
    setAccessibleName(file.name + QStringLiteral(", ") + size->text());
    switch (file.status) {
      case BatchFileStatus::pending: {
        auto* remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("convert_full_batch_remove"));
        core::theme::setVariant(remove, "variant", "icon");
        remove->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(this, Tone::muted), 16));
        remove->setToolTip(ct(this, "convert_tools.batch.remove", QStringLiteral("移除")));
        remove->setAccessibleName(remove->toolTip() + QLatin1Char(' ') + file.name);
        remove->setFixedSize(26, 26);
        connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
        remove_ = remove;
        break;
      }
      case BatchFileStatus::processing: {
        auto* scrim = new CtBox(this, Tone::scrim, Tone::none, 12);
        scrim->setLook(Tone::scrim, Tone::none, 0.3);
        auto* center = ctColumn(scrim, 0);
        center->addWidget(new core::widgets::ProgressRing(22, false, scrim), 0, Qt::AlignCenter);
        overlay_ = scrim;
        break;
      }
      case BatchFileStatus::completed:
      case BatchFileStatus::failed: {
        const bool done = file.status == BatchFileStatus::completed;
        setLook(Tone::surfaceLow, done ? Tone::success : Tone::error, 1, 1, 2);
        mark_ = ctIcon(this, done ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 20,
                       done ? Tone::success : Tone::error);
        break;
      }
    }
  }

  // A null image (not made yet, or none): the file kind's icon.
  void showThumbnail(const QImage& image) {
    if (!image.isNull()) {
      thumb_->setPixmap(QPixmap::fromImage(image));
      thumb_->setStyleSheet(QString());
    } else {
      thumb_->setPixmap(core::theme::MaterialIcons::pixmap(batchFileIcon(name_), 36, toneColor(this, Tone::muted)));
      thumb_->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(toneColor(this, Tone::surfaceHigh).name(QColor::HexArgb)));
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    CtBox::resizeEvent(event);
    if (remove_) remove_->move(width() - 30, 4);
    if (mark_) mark_->move(width() - 26, 6);
    if (overlay_) overlay_->setGeometry(rect());
  }

 private:
  QLabel* thumb_ = nullptr;
  QString name_;
  QWidget* remove_ = nullptr;
  QWidget* mark_ = nullptr;
  QWidget* overlay_ = nullptr;
};

}  // namespace

BatchConvertHeaderCard::BatchConvertHeaderCard(std::function<void(const QString&)> onOutputFormatChanged,
                                               std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                               QWidget* parent)
    : CtBox(parent, Tone::surfaceLow, Tone::divider, 14) {
  auto* row = ctRow(this, 16, {18, 14, 18, 14});
  auto* left = new QWidget(this);
  auto* column = ctColumn(left, 8);
  description_ = ctLabel(left, TextRole::bodyLarge, Tone::onSurface);
  column->addWidget(description_);
  chips_ = new QWidget(left);
  new core::widgets::WrapLayout(chips_, 6, 6);
  chips_->layout()->setContentsMargins(Insets::none);
  chipRows_ = std::make_unique<core::widgets::KeyedRows>(chips_->layout());
  column->addWidget(chips_);
  row->addWidget(left, 1);
  outputBox_ = new QWidget(this);
  auto* outputRow = ctRow(outputBox_, 6);
  outputLabel_ = ctLabel(outputBox_, TextRole::bodyMedium, Tone::muted, false);
  formats_ = new QComboBox(outputBox_);
  formats_->setObjectName(QStringLiteral("convert_full_batch_format"));
  connect(formats_, &QComboBox::currentTextChanged, this, [this, cb = std::move(onOutputFormatChanged)](const QString& text) {
    if (!syncing_ && !text.isEmpty() && cb) cb(text);
  });
  outputRow->addWidget(outputLabel_);
  outputRow->addWidget(formats_);
  row->addWidget(outputBox_, 0, Qt::AlignVCenter);
  folder_ = ctButton(this, QStringLiteral("convert_full_batch_pick_folder"), "outlined", QStringLiteral("folder"));
  folder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(folder_, &QPushButton::clicked, this, [cb = std::move(onPickFolder)] { if (cb) cb(); });
  files_ = ctButton(this, QStringLiteral("convert_full_batch_pick_files"), "filled", QStringLiteral("add"), Tone::onPrimary);
  files_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(files_, &QPushButton::clicked, this, [cb = std::move(onPickFiles)] { if (cb) cb(); });
  row->addWidget(folder_, 0, Qt::AlignVCenter);
  row->addWidget(files_, 0, Qt::AlignVCenter);
}

BatchConvertHeaderCard::~BatchConvertHeaderCard() = default;

void BatchConvertHeaderCard::setState(const QString& description, const QStringList& inputExtensions,
                                      const QStringList& outputFormats, const QString& selectedOutputFormat) {
  core::widgets::setPlainText(description_, description);
  if (inputExtensions != shownExtensions_) {
    shownExtensions_ = inputExtensions;
    QStringList keys;
    for (const auto& extension : inputExtensions) keys.append(extension.toUpper());
    chipRows_->setKeys(keys, [this, &keys](qsizetype index) { return extensionChip(chips_, keys[index]); });
  }
  chips_->setVisible(!inputExtensions.isEmpty());
  outputBox_->setVisible(!outputFormats.isEmpty());
  outputLabel_->setText(ct(this, "convert_tools.batch.output_label", QStringLiteral("输出: ")));
  core::widgets::setComboBoxTitle(formats_, outputLabel_->text().trimmed());
  syncing_ = true;
  QStringList current;
  for (int i = 0; i < formats_->count(); ++i) current.append(formats_->itemText(i));
  if (current != outputFormats) {
    formats_->clear();
    formats_->addItems(outputFormats);
  }
  formats_->setCurrentText(selectedOutputFormat);
  syncing_ = false;
  folder_->setText(ct(this, "convert_tools.batch.select_folder", QStringLiteral("Select folder")));
  files_->setText(ct(this, "convert_tools.batch.add_files", QStringLiteral("添加文件")));
}

BatchConvertEmptyState::BatchConvertEmptyState(std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                               QWidget* parent)
    : DropPickEmptyState({QStringLiteral("upload_file"), QStringLiteral("convert_full_batch_empty_pick_files"),
                          QStringLiteral("convert_full_batch_empty_pick_folder"), "filled",
                          QStringLiteral("add_photo_alternate"), Tone::onPrimary, {24, 32, 24, 32}},
                         std::move(onPickFiles), std::move(onPickFolder), parent) {}

void BatchConvertEmptyState::setState(bool dragging, const QStringList& inputExtensions) {
  QString line;
  if (inputExtensions.isEmpty()) {
    line = ct(this, "convert_tools.batch.any_files", QStringLiteral("支持选择文件或整个文件夹"));
  } else {
    QStringList upper;
    for (const auto& e : inputExtensions) upper.append(e.toUpper());
    line = ct(this, "convert_tools.batch.supported_list", QStringLiteral("支持 {formats} 格式"),
              {{QStringLiteral("formats"), upper.join(QStringLiteral(", "))}});
  }
  present(dragging,
          dragging ? ct(this, "convert_tools.batch.release_to_add", QStringLiteral("释放以添加文件"))
                   : ct(this, "convert_tools.batch.drop_here", QStringLiteral("拖拽文件或文件夹到此处")),
          line, ct(this, "convert_tools.batch.choose_files", QStringLiteral("选择文件")),
          ct(this, "convert_tools.batch.select_folder", QStringLiteral("Select folder")));
}

BatchFileGrid::BatchFileGrid(std::function<void(int)> onRemove, QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)),
      thumbnails_(QSize(120, 80), [this](const QString& path) { showThumbnailOf(path); }) {
  setObjectName(QStringLiteral("convert_full_batch_grid"));
}

void BatchFileGrid::setFiles(const QList<BatchFile>& files) {
  for (auto* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  files_ = files;
  QStringList listed;
  for (const auto& file : files) listed.append(file.path);
  thumbnails_.keepOnly(listed);
  for (int i = 0; i < files.size(); ++i) {
    // Made once per path on a worker; the tile shows its icon until then.
    if (files[i].isImage()) thumbnails_.request(files[i].path);
    auto* tile = new BatchTile(files[i], thumbnails_.thumbnail(files[i].path).value_or(QImage()),
                               [this, i] { if (onRemove_) onRemove_(i); }, this);
    tile->show();
    tiles_.append(tile);
  }
  layoutTiles();
}

void BatchFileGrid::showThumbnailOf(const QString& path) {
  const QImage image = thumbnails_.thumbnail(path).value_or(QImage());
  for (qsizetype i = 0; i < tiles_.size() && i < files_.size(); ++i) {
    if (files_[i].path == path) static_cast<BatchTile*>(tiles_[i])->showThumbnail(image);
  }
}

void BatchFileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTiles();
}

void BatchFileGrid::layoutTiles() {
  constexpr int kSpacing = 12;
  const int available = std::max(140, width());
  const int columns = std::max(1, static_cast<int>(std::ceil((available + kSpacing) / (140.0 + kSpacing))));
  const int tileWidth = (available - kSpacing * (columns - 1)) / columns;
  const int tileHeight = static_cast<int>(tileWidth / 0.85);
  for (int i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setGeometry((i % columns) * (tileWidth + kSpacing), (i / columns) * (tileHeight + kSpacing), tileWidth, tileHeight);
  }
  const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
  setMinimumHeight(rows == 0 ? 0 : rows * tileHeight + (rows - 1) * kSpacing);
}

BatchConvertBottomBar::BatchConvertBottomBar(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 10, {20, 12, 20, 12});
  options_ = new QWidget(this);
  auto* optionsRow = new core::widgets::WrapLayout(options_, 16, 8);
  optionsRow->setContentsMargins(Insets::none);
  const auto option = [this, optionsRow](const QString& key, std::function<void(bool)> cb) {
    auto* box = new QCheckBox(options_);
    box->setObjectName(key);
    connect(box, &QCheckBox::clicked, this, [cb = std::move(cb)](bool on) { if (cb) cb(on); });
    optionsRow->addWidget(box);
    return box;
  };
  copy_ = option(QStringLiteral("convert_full_batch_copy_streams"), callbacks_.onCopyStreamsChanged);
  strip_ = option(QStringLiteral("convert_full_batch_strip_metadata"), callbacks_.onStripMetadataChanged);
  bitrate_ = option(QStringLiteral("convert_full_batch_target_bitrate"), callbacks_.onUseTargetBitrateChanged);
  qualityRow_ = new QWidget(options_);
  auto* qualityLine = ctRow(qualityRow_, 8);
  qualityLine->addWidget(ctIcon(qualityRow_, QStringLiteral("tune"), 18, Tone::primary));
  qualityLabel_ = ctLabel(qualityRow_, TextRole::bodyMedium, Tone::onSurface, false);
  quality_ = new QSlider(Qt::Horizontal, qualityRow_);
  quality_->setObjectName(QStringLiteral("convert_full_batch_quality"));
  quality_->setRange(1, 10);
  quality_->setPageStep(1);
  quality_->setMinimumWidth(160);
  connect(quality_, &QSlider::valueChanged, this, [this](int v) {
    if (!syncing_ && callbacks_.onQualityChanged) callbacks_.onQualityChanged(v * 10);
  });
  qualityValue_ = ctLabel(qualityRow_, TextRole::labelLarge, Tone::primary, false);
  setLabelTone(qualityValue_, Tone::primary, true);
  qualityLine->addWidget(qualityLabel_);
  qualityLine->addWidget(quality_);
  qualityLine->addWidget(qualityValue_);
  optionsRow->addWidget(qualityRow_);
  column->addWidget(options_);

  summary_ = new CtBox(this, Tone::success, Tone::success, 14);
  auto* summaryRow = ctRow(summary_, 12, {16, 12, 16, 12});
  summaryIcon_ = ctIcon(summary_, QStringLiteral("check_circle"), 26, Tone::success);
  summaryRow->addWidget(summaryIcon_);
  auto* summaryTexts = new QWidget(summary_);
  auto* summaryColumn = ctColumn(summaryTexts, 2);
  summaryTitle_ = ctLabel(summaryTexts, TextRole::titleSmall, Tone::success);
  summaryLine_ = ctLabel(summaryTexts, TextRole::bodySmall, Tone::onSurface);
  summaryLine_->setObjectName(QStringLiteral("convert_full_batch_summary_line"));
  summaryColumn->addWidget(summaryTitle_);
  summaryColumn->addWidget(summaryLine_);
  summaryRow->addWidget(summaryTexts, 1);
  openFolder_ = ctButton(summary_, QStringLiteral("convert_full_batch_open_folder"), "filled", QStringLiteral("folder_open"), Tone::onPrimary);
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (state_.outputDirectory && callbacks_.onOpenFolder) callbacks_.onOpenFolder(*state_.outputDirectory);
  });
  summaryRow->addWidget(openFolder_);
  column->addWidget(summary_);

  auto* actions = new QWidget(this);
  auto* row = ctRow(actions, 10);
  chip_ = new CtBox(actions, Tone::primary, Tone::none, 14);
  chip_->setLook(Tone::primary, Tone::none, 0.1);
  auto* chipRow = ctRow(chip_, 6, {10, 4, 10, 4});
  chipRow->addWidget(ctIcon(chip_, QStringLiteral("description"), 16, Tone::primary));
  chipText_ = ctLabel(chip_, TextRole::labelLarge, Tone::primary, false);
  chipRow->addWidget(chipText_);
  badge_ = ctLabel(chip_, TextRole::labelMedium, Tone::success, false);
  badge_->setObjectName(QStringLiteral("convert_full_batch_size_badge"));
  chipRow->addWidget(badge_);
  row->addWidget(chip_);
  row->addStretch(1);
  reset_ = ctButton(actions, QStringLiteral("convert_full_batch_reset"), "outlined", QStringLiteral("refresh"));
  connect(reset_, &QPushButton::clicked, this, [this] { if (callbacks_.onReset) callbacks_.onReset(); });
  cancel_ = ctButton(actions, QStringLiteral("convert_full_batch_cancel_convert"), "outlined", QStringLiteral("stop_circle"));
  connect(cancel_, &QPushButton::clicked, this, [this] { if (callbacks_.onCancel) callbacks_.onCancel(); });
  start_ = ctButton(actions, QStringLiteral("convert_full_batch_start_convert"), "filled", QStringLiteral("transform"), Tone::onPrimary);
  start_->setMinimumWidth(140);
  connect(start_, &QPushButton::clicked, this, [this] { if (callbacks_.onStart) callbacks_.onStart(); });
  ring_ = new core::widgets::ProgressRing(16, true, start_);
  ring_->hide();
  row->addWidget(reset_);
  row->addWidget(cancel_);
  row->addWidget(start_);
  column->addWidget(actions);
}

QString BatchConvertBottomBar::summaryTitle() const { return summary_->isVisibleTo(this) ? summaryTitle_->text() : QString(); }
QString BatchConvertBottomBar::summaryLine() const { return summary_->isVisibleTo(this) ? summaryLine_->text() : QString(); }
QString BatchConvertBottomBar::badgeText() const { return badge_->isVisibleTo(this) ? badge_->text() : QString(); }

void BatchConvertBottomBar::setState(const State& state) {
  state_ = state;
  const bool hasFiles = !state.files.isEmpty();
  options_->setVisible(hasFiles && !state.isCompleted);
  copy_->setText(ct(this, "convert_tools.batch.copy_streams", QStringLiteral("复制原始流")));
  strip_->setText(ct(this, "convert_tools.batch.strip_metadata", QStringLiteral("清除元数据")));
  bitrate_->setText(ct(this, "convert_tools.batch.target_bitrate", QStringLiteral("目标码率")));
  copy_->setChecked(state.copyStreams);
  strip_->setChecked(state.stripMetadata);
  bitrate_->setChecked(state.useTargetBitrate);
  bitrate_->setVisible(!state.copyStreams);
  qualityRow_->setVisible(!state.copyStreams);
  qualityLabel_->setText(ct(this, "convert_tools.batch.quality", QStringLiteral("质量")));
  quality_->setAccessibleName(qualityLabel_->text());
  syncing_ = true;
  quality_->setValue(std::clamp(static_cast<int>(std::lround(state.quality / 10.0)), 1, 10));
  syncing_ = false;
  core::widgets::setPlainText(qualityValue_, QString::number(state.quality) + QLatin1Char('%'));

  const auto totals = batchTotals(state.files);
  summary_->setVisible(state.isCompleted);
  if (state.isCompleted) {
    Tone tone = Tone::success;
    QString icon = QStringLiteral("check_circle");
    if (state.isCancelled) {
      tone = Tone::warning;
      icon = QStringLiteral("stop_circle");
      summaryTitle_->setText(ct(this, "convert_tools.batch.cancelled_title", QStringLiteral("转换已取消")));
    } else if (totals.failed == 0) {
      summaryTitle_->setText(ct(this, "convert_tools.batch.done_title", QStringLiteral("转换完成")));
    } else {
      tone = Tone::warning;
      icon = QStringLiteral("warning_amber");
      summaryTitle_->setText(ct(this, "convert_tools.batch.done_with_failures", QStringLiteral("转换完成，存在失败项")));
    }
    summary_->setLook(tone, tone, 0.1, 0.3);
    setIconOf(summaryIcon_, icon, 26, tone);
    setLabelTone(summaryTitle_, tone, true);
    summaryLine_->setText(ct(this, "convert_tools.batch.summary_line",
                             QStringLiteral("成功 {completed} 个，失败 {failed} 个，{input} → {output}"),
                             {{QStringLiteral("completed"), QString::number(totals.completed)},
                              {QStringLiteral("failed"), QString::number(totals.failed)},
                              {QStringLiteral("input"), formatSize(totals.inputTotal)},
                              {QStringLiteral("output"), formatSize(totals.outputTotal)}}));
    openFolder_->setText(ct(this, "convert_tools.open_output_folder", QStringLiteral("打开目录")));
    openFolder_->setEnabled(state.outputDirectory.has_value());
  }
  chip_->setVisible(hasFiles);
  chipText_->setText(ct(this, "convert_tools.batch.file_count", QStringLiteral("{count} 个文件"),
                        {{QStringLiteral("count"), QString::number(state.files.size())}}));
  // An empty input total has nothing to compare against: no badge.
  const auto change = state.isCompleted ? sizeChange(totals.inputTotal, totals.outputTotal) : std::nullopt;
  badge_->setVisible(change.has_value());
  if (change) {
    core::widgets::setPlainText(badge_, change->text);
    setLabelTone(badge_, change->smaller ? Tone::success : Tone::warning, true);
  }
  reset_->setVisible(state.isCompleted);
  reset_->setText(ct(this, "convert_tools.batch.reset", QStringLiteral("重新转换")));
  cancel_->setVisible(state.isProcessing);
  cancel_->setEnabled(!state.isCancelling);
  cancel_->setText(state.isCancelling ? ct(this, "convert_tools.batch.cancelling", QStringLiteral("取消中..."))
                                      : ct(this, "convert_tools.batch.cancel", QStringLiteral("取消")));
  start_->setText(state.isProcessing ? ct(this, "convert_tools.converting", QStringLiteral("转换中..."))
                                     : ct(this, "convert_tools.start_convert", QStringLiteral("开始转换")));
  setButtonIcon(start_, state.isProcessing ? QString() : QStringLiteral("transform"), Tone::onPrimary);
  ring_->setVisible(state.isProcessing);
  ring_->move(12, (start_->height() - 16) / 2);
  start_->setEnabled(hasFiles && !state.isProcessing && !state.isCompleted);
}

BatchImageHeaderCard::BatchImageHeaderCard(std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                           std::function<void()> onPickOutputDirectory, QWidget* parent)
    : CtBox(parent, Tone::surfaceLow, Tone::divider, 14) {
  auto* outer = ctColumn(this, 12, {18, 14, 18, 14});
  auto* top = new QWidget(this);
  auto* row = ctRow(top, 14);
  auto* tile = new CtBox(top, Tone::primary, Tone::none, 12);
  tile->setLook(Tone::primary, Tone::none, 0.12);
  tile->setFixedSize(48, 48);
  auto* tileRow = ctRow(tile, 0, {12, 12, 12, 12});
  tileRow->addWidget(ctIcon(tile, QStringLiteral("burst_mode"), 24, Tone::primary));
  row->addWidget(tile);
  auto* texts = new QWidget(top);
  auto* column = ctColumn(texts, 2);
  title_ = ctLabel(texts, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  count_ = ctLabel(texts, TextRole::bodyMedium, Tone::muted, false);
  output_ = ctLabel(texts, TextRole::bodySmall, Tone::muted, false);
  column->addWidget(title_);
  column->addWidget(count_);
  column->addWidget(output_);
  row->addWidget(texts, 1);
  outer->addWidget(top);
  auto* buttons = new QWidget(this);
  row = ctRow(buttons, 10);
  row->addStretch(1);
  folder_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_folder"), "outlined", QStringLiteral("folder"));
  files_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_files"), "tonal", QStringLiteral("folder"));
  outputDir_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_output_dir"), "outlined", QStringLiteral("drive_folder_upload"));
  outer->addWidget(buttons);
  connect(folder_, &QPushButton::clicked, this, [cb = std::move(onPickFolder)] { if (cb) cb(); });
  connect(files_, &QPushButton::clicked, this, [cb = std::move(onPickFiles)] { if (cb) cb(); });
  connect(outputDir_, &QPushButton::clicked, this, [cb = std::move(onPickOutputDirectory)] { if (cb) cb(); });
  row->addWidget(folder_);
  row->addWidget(files_);
  row->addWidget(outputDir_);
}

void BatchImageHeaderCard::setState(int fileCount, bool isConverting, const std::optional<QString>& outputDirectory) {
  title_->setText(ct(this, "convert_tools.batch_image.title", QStringLiteral("批量图片转换")));
  count_->setText(fileCount > 0 ? ct(this, "convert_tools.batch_image.selected", QStringLiteral("已选择 {count} 个文件"),
                                     {{QStringLiteral("count"), QString::number(fileCount)}})
                                : ct(this, "convert_tools.batch_image.choose", QStringLiteral("请选择图片文件")));
  output_->setVisible(outputDirectory.has_value());
  if (outputDirectory) {
    const QString text = ct(this, "convert_tools.batch_image.output", QStringLiteral("输出：{folder}"),
                            {{QStringLiteral("folder"), *outputDirectory}});
    core::widgets::setPlainText(output_, output_->fontMetrics().elidedText(text, Qt::ElideMiddle, 520));
  }
  folder_->setText(ct(this, "convert_tools.batch_image.scan_folder", QStringLiteral("扫描文件夹")));
  files_->setText(ct(this, "convert_tools.batch_image.choose_files", QStringLiteral("选择文件")));
  outputDir_->setText(ct(this, "convert_tools.batch_image.output_dir", QStringLiteral("输出目录")));
  for (auto* button : {folder_, files_, outputDir_}) button->setEnabled(!isConverting);
}

BatchImageFileGrid::BatchImageFileGrid(std::function<void(const BatchImageFile&)> onOpenOutput, QWidget* parent)
    : QWidget(parent), onOpenOutput_(std::move(onOpenOutput)) {
  setObjectName(QStringLiteral("convert_lite_batch_grid"));
  empty_ = new CtBox(this, Tone::none, Tone::divider, 12);
  auto* column = ctColumn(empty_, 0);
  emptyText_ = ctLabel(empty_, TextRole::bodyMedium, Tone::muted, false);
  emptyText_->setAlignment(Qt::AlignCenter);
  column->addWidget(emptyText_);
}

void BatchImageFileGrid::setState(const QList<BatchImageFile>& files, bool isFinished) {
  for (auto* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  emptyText_->setText(ct(this, "convert_tools.batch_image.no_files", QStringLiteral("暂无文件")));
  empty_->setVisible(files.isEmpty());
  for (const auto& file : files) {
    auto* tile = new CtBox(this, Tone::surfaceLow, Tone::divider, 12);
    tile->setObjectName(QStringLiteral("convert_lite_batch_tile"));
    core::widgets::setAccessibleRole(tile, QAccessible::ListItem);
    auto* row = ctRow(tile, 10, {12, 8, 8, 8});
    row->addWidget(ctIcon(tile, QStringLiteral("image"), 24, Tone::primary));
    auto* texts = new QWidget(tile);
    auto* column = ctColumn(texts, 2);
    auto* name = ctLabel(texts, TextRole::titleSmall, Tone::onSurface, false);
    setLabelTone(name, Tone::onSurface, true);
    core::widgets::setPlainText(name, name->fontMetrics().elidedText(file.name, Qt::ElideMiddle, 200));
    auto* status = ctLabel(texts, TextRole::bodySmall, Tone::muted, false);
    switch (file.status) {
      case BatchImageStatus::idle:
        status->setText(ct(this, "convert_tools.batch_image.status_idle", QStringLiteral("等待转换")));
        break;
      case BatchImageStatus::processing:
        status->setText(ct(this, "convert_tools.batch_image.status_processing", QStringLiteral("转换中")));
        setLabelTone(status, Tone::primary);
        break;
      case BatchImageStatus::completed:
        status->setText(ct(this, "convert_tools.batch_image.status_completed", QStringLiteral("已完成")));
        setLabelTone(status, Tone::success);
        break;
      case BatchImageStatus::failed:
        status->setText(ct(this, "convert_tools.batch_image.status_failed", QStringLiteral("失败")));
        setLabelTone(status, Tone::error);
        break;
    }
    column->addWidget(name);
    column->addWidget(status);
    row->addWidget(texts, 1);
    tile->setAccessibleName(file.name + QStringLiteral(", ") + status->text());
    if (isFinished && file.outputPath) {
      auto* open = new QToolButton(tile);
      open->setObjectName(QStringLiteral("convert_lite_batch_open_output"));
      core::theme::setVariant(open, "variant", "icon");
      open->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("open_in_new"), toneColor(this, Tone::primary), 20));
      open->setToolTip(ct(this, "convert_tools.batch_image.open_output", QStringLiteral("打开输出文件")));
      open->setAccessibleName(open->toolTip());
      const BatchImageFile shown = file;
      connect(open, &QToolButton::clicked, this, [this, shown] { if (onOpenOutput_) onOpenOutput_(shown); });
      row->addWidget(open);
    }
    tile->show();
    tiles_.append(tile);
  }
  layoutTiles();
}

void BatchImageFileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTiles();
}

void BatchImageFileGrid::layoutTiles() {
  constexpr int kSpacing = 12;
  const int available = std::max(200, width());
  if (tiles_.isEmpty()) {
    empty_->setGeometry(0, 0, available, 240);
    setMinimumHeight(240);
    return;
  }
  const int columns = std::max(1, static_cast<int>(std::ceil((available + kSpacing) / (320.0 + kSpacing))));
  const int tileWidth = (available - kSpacing * (columns - 1)) / columns;
  const int tileHeight = std::max(64, static_cast<int>(tileWidth / 2.8));
  for (int i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setGeometry((i % columns) * (tileWidth + kSpacing), (i / columns) * (tileHeight + kSpacing), tileWidth, tileHeight);
  }
  const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
  setMinimumHeight(rows * tileHeight + (rows - 1) * kSpacing);
}

}  // namespace features::convert_tools
