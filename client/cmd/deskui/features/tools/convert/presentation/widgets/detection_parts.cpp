#include "features/tools/convert/presentation/widgets/detection_parts.h"

#include "core/file/format_utils.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/convert_naming.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::TextRole;

CategoryIconInfo getCategoryIcon(const QString& category) {
  if (category == QLatin1String("image")) return {QStringLiteral("image"), Tone::tertiary};
  if (category == QLatin1String("video")) return {QStringLiteral("movie"), Tone::warning};
  if (category == QLatin1String("audio")) return {QStringLiteral("audiotrack"), Tone::secondary};
  if (category == QLatin1String("document")) return {QStringLiteral("description"), Tone::info};
  if (category == QLatin1String("archive")) return {QStringLiteral("inventory_2"), Tone::tertiary};
  if (category == QLatin1String("executable")) return {QStringLiteral("settings_applications"), Tone::error};
  return {QStringLiteral("insert_drive_file"), Tone::neutral};
}

namespace {

QString categoryText(const QWidget* context, const QString& category) {
  const auto [key, fallback] = FormatDetectionCategoryX::getCategoryLabel(category);
  return core::i18n::tr(context, key, fallback);
}

QString filterText(const QWidget* context, DetectionFilterType filter) {
  const auto [key, fallback] = filterLabel(filter);
  return core::i18n::tr(context, key, fallback);
}

// The detection table's format names in the reader's language (the name itself when unknown).
QString formatNameText(const QWidget* context, const QString& name) {
  static const QList<std::pair<QString, QString>> keys{
      {"convert_tools.detect.format_jpeg", "JPEG 图片"},
      {"convert_tools.detect.format_png", "PNG 图片"},
      {"convert_tools.detect.format_gif", "GIF 图片"},
      {"convert_tools.detect.format_webp", "WebP 图片"},
      {"convert_tools.detect.format_bmp", "BMP 位图"},
      {"convert_tools.detect.format_tiff", "TIFF 图片"},
      {"convert_tools.detect.format_svg", "SVG 矢量图"},
      {"convert_tools.detect.format_ico", "ICO 图标"},
      {"convert_tools.detect.format_heic", "HEIC 图片"},
      {"convert_tools.detect.format_heif", "HEIF 图片"},
      {"convert_tools.detect.format_avif", "AVIF 图片"},
      {"convert_tools.detect.format_mp4", "MP4 视频"},
      {"convert_tools.detect.format_avi", "AVI 视频"},
      {"convert_tools.detect.format_mkv", "MKV 视频"},
      {"convert_tools.detect.format_mov", "MOV 视频"},
      {"convert_tools.detect.format_webm", "WebM 视频"},
      {"convert_tools.detect.format_flv", "FLV 视频"},
      {"convert_tools.detect.format_wmv", "WMV 视频"},
      {"convert_tools.detect.format_mp3", "MP3 音频"},
      {"convert_tools.detect.format_wav", "WAV 音频"},
      {"convert_tools.detect.format_aac", "AAC 音频"},
      {"convert_tools.detect.format_flac", "FLAC 音频"},
      {"convert_tools.detect.format_ogg", "OGG 音频"},
      {"convert_tools.detect.format_m4a", "M4A 音频"},
      {"convert_tools.detect.format_pdf", "PDF 文档"},
      {"convert_tools.detect.format_doc", "Word 文档 (DOC)"},
      {"convert_tools.detect.format_docx", "Word 文档 (DOCX)"},
      {"convert_tools.detect.format_xls", "Excel 表格 (XLS)"},
      {"convert_tools.detect.format_xlsx", "Excel 表格 (XLSX)"},
      {"convert_tools.detect.format_ppt", "PowerPoint (PPT)"},
      {"convert_tools.detect.format_pptx", "PowerPoint (PPTX)"},
      {"convert_tools.detect.format_txt", "纯文本"},
      {"convert_tools.detect.format_html", "HTML 文档"},
      {"convert_tools.detect.format_md", "Markdown 文档"},
      {"convert_tools.detect.format_json", "JSON 数据"},
      {"convert_tools.detect.format_xml", "XML 数据"},
      {"convert_tools.detect.format_zip", "ZIP 压缩包"},
      {"convert_tools.detect.format_rar", "RAR 压缩包"},
      {"convert_tools.detect.format_sevenz", "7Z 压缩包"},
      {"convert_tools.detect.format_gz", "GZIP 压缩包"},
      {"convert_tools.detect.format_tar", "TAR 归档"},
      {"convert_tools.detect.format_exe", "Windows 可执行文件"},
      {"convert_tools.detect.format_macho", "macOS 可执行文件"},
      {"convert_tools.detect.format_elf", "Linux 可执行文件"},
      {"convert_tools.detect.format_so", "共享库"},
      {"convert_tools.detect.format_binary", "二进制文件"},
      {"convert_tools.detect.format_unknown", "未知格式"},
  };
  for (const auto& [key, fallback] : keys) {
    if (fallback == name) return core::i18n::tr(context, key, fallback);
  }
  return name;
}

// A path with a break chance after every separator, so that a long one wraps in a narrow panel.
QString breakablePath(const QString& path) {
  QString out;
  out.reserve(path.size() * 2);
  for (const QChar c : path) {
    out.append(c);
    if (c == QLatin1Char('/') || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')) out.append(QChar(0x200B));
  }
  return out;
}

Tone resultTone(const DetectionFile& file) {
  if (file.isUnknown()) return Tone::neutral;
  if (file.result && file.result->isMismatch) return Tone::warning;
  return Tone::success;
}

class DetectionTile final : public ClickableBox {
 public:
  DetectionTile(const DetectionFileRef& file, bool selected, const QImage& thumbnail, std::function<void()> onTap,
                std::function<void()> onRemove, QWidget* parent)
      : ClickableBox(parent, Tone::surfaceLow, Tone::divider, 12) {
    setObjectName(QStringLiteral("convert_lite_detection_tile"));
    setOnTap(std::move(onTap));
    Tone border = Tone::divider;
    double width = 1;
    if (selected) {
      border = Tone::primary;
      width = 2;
    } else if (file->isUnknown()) {
      border = Tone::neutral;
      width = 2;
    } else if (file->result && file->result->isMismatch) {
      border = Tone::warning;
      width = 2;
    } else if (file->status == DetectionFileStatus::completed) {
      border = Tone::success;
    } else if (file->status == DetectionFileStatus::failed) {
      border = Tone::error;
    }
    setLook(Tone::surfaceLow, border, 1, 1, width);
    auto* column = ctColumn(this, 6, {8, 8, 8, 8});
    thumb_ = new QLabel(this);
    thumb_->setObjectName(QStringLiteral("convert_lite_detection_thumbnail"));
    thumb_->setAlignment(Qt::AlignCenter);
    thumb_->setMinimumHeight(72);
    category_ = file->result ? file->result->category : FormatDetectionCategoryX::getCategoryFromExtension(file->name);
    showThumbnail(thumbnail);
    column->addWidget(thumb_, 1);
    auto* name = ctLabel(this, TextRole::labelMedium, Tone::onSurface, false);
    name->setAlignment(Qt::AlignCenter);
    core::widgets::setPlainText(name, name->fontMetrics().elidedText(file->name, Qt::ElideMiddle, 136));
    column->addWidget(name);
    auto* second = ctLabel(this, TextRole::labelSmall, Tone::muted, false);
    second->setAlignment(Qt::AlignCenter);
    if (file->status == DetectionFileStatus::completed && file->result) {
      core::widgets::setPlainText(second, second->fontMetrics().elidedText(formatNameText(this, file->result->formatName), Qt::ElideRight, 136));
      setLabelTone(second, resultTone(*file));
    } else {
      core::widgets::setPlainText(second, core::file::formatBytes(file->size));
    }
    column->addWidget(second);
    setAccessibleName(file->name + QStringLiteral(", ") + second->text());
    if (file->status == DetectionFileStatus::processing) {
      overlay_ = new CtBox(this, Tone::scrim, Tone::none, 12);
      static_cast<CtBox*>(overlay_)->setLook(Tone::scrim, Tone::none, 0.3);
      ctColumn(overlay_, 0)->addWidget(new core::widgets::ProgressRing(22, false, overlay_), 0, Qt::AlignCenter);
    } else if (file->status == DetectionFileStatus::completed) {
      const QString icon = file->isUnknown() ? QStringLiteral("help")
                           : (file->result && file->result->isMismatch) ? QStringLiteral("warning")
                                                                       : QStringLiteral("check_circle");
      mark_ = ctIcon(this, icon, 20, resultTone(*file));
    } else if (file->status == DetectionFileStatus::failed) {
      mark_ = ctIcon(this, QStringLiteral("cancel"), 20, Tone::error);
    } else if (onRemove) {
      auto* remove = new QToolButton(this);
      remove->setObjectName(QStringLiteral("convert_lite_detection_remove"));
      core::theme::setVariant(remove, "variant", "icon");
      remove->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(this, Tone::muted), 16));
      remove->setToolTip(ct(this, "convert_tools.detect.remove", QStringLiteral("移除")));
      remove->setAccessibleName(remove->toolTip() + QLatin1Char(' ') + file->name);
      remove->setFixedSize(26, 26);
      connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
      remove_ = remove;
    }
  }

  // A null thumbnail (not made yet, or none): the category's icon.
  void showThumbnail(const QImage& thumbnail) {
    if (!thumbnail.isNull()) {
      thumb_->setPixmap(QPixmap::fromImage(thumbnail));
      thumb_->setStyleSheet(QString());
    } else {
      const auto info = getCategoryIcon(category_);
      thumb_->setPixmap(core::theme::MaterialIcons::pixmap(info.icon, 40, toneColor(this, info.color)));
      thumb_->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(toneColor(this, info.color, 0.1).name(QColor::HexArgb)));
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ClickableBox::resizeEvent(event);
    if (remove_) remove_->move(4, 4);
    if (mark_) mark_->move(width() - 26, 6);
    if (overlay_) overlay_->setGeometry(rect());
  }

 private:
  QLabel* thumb_ = nullptr;
  QString category_;
  QWidget* remove_ = nullptr;
  QWidget* mark_ = nullptr;
  QWidget* overlay_ = nullptr;
};

QWidget* detailRow(QWidget* parent, const QString& label, const QString& value, bool mono = false,
                   QLabel** nameOut = nullptr, QLabel** valueOut = nullptr) {
  auto* row = new QWidget(parent);
  auto* line = ctRow(row, 12);
  auto* name = ctLabel(row, TextRole::bodySmall, Tone::muted, false);
  name->setFixedWidth(112);
  core::widgets::setPlainText(name, label);
  auto* shown = ctLabel(row, TextRole::bodyMedium, Tone::onSurface);
  core::widgets::setPlainText(shown, value);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (mono) shown->setStyleSheet(shown->styleSheet() + QStringLiteral("font-family: monospace;"));
  line->addWidget(name, 0, Qt::AlignTop);
  line->addWidget(shown, 1);
  if (nameOut != nullptr) *nameOut = name;
  if (valueOut != nullptr) *valueOut = shown;
  return row;
}

QWidget* sectionTitle(QWidget* parent, const QString& icon, Tone tone, const QString& title, QLabel** titleOut = nullptr,
                      QLabel** iconOut = nullptr) {
  auto* row = new QWidget(parent);
  auto* line = ctRow(row, 8, {0, 8, 0, 0});
  auto* glyph = ctIcon(row, icon, 18, tone);
  line->addWidget(glyph);
  auto* label = ctLabel(row, TextRole::titleSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, title);
  setLabelTone(label, Tone::onSurface, true);
  line->addWidget(label, 1);
  if (titleOut != nullptr) *titleOut = label;
  if (iconOut != nullptr) *iconOut = glyph;
  return row;
}

// A chip of a text, made once per text of a wrapped row.
QWidget* textChip(QWidget* parent, const QString& text) {
  auto* chip = new CtBox(parent, Tone::primaryContainer, Tone::none, 8);
  chip->setLook(Tone::primaryContainer, Tone::none, 0.6);
  auto* row = ctRow(chip, 0, {8, 3, 8, 3});
  auto* label = ctLabel(chip, TextRole::labelSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, text);
  row->addWidget(label);
  return chip;
}

}  // namespace

DetectionFileListArea::DetectionFileListArea(Callbacks callbacks, QWidget* parent)
    : CtBox(parent, Tone::none, Tone::none, 12), callbacks_(std::move(callbacks)),
      thumbnails_(QSize(136, 88), [this](const QString& path) { showThumbnailOf(path); }) {
  setObjectName(QStringLiteral("convert_lite_detection_area"));
  setAcceptDrops(true);
  auto* column = ctColumn(this, 0, {0, 0, 0, 0});
  auto* header = new QWidget(this);
  auto* headerRow = ctRow(header, 10, {20, 14, 20, 14});
  auto* texts = new QWidget(header);
  auto* textColumn = ctColumn(texts, 2);
  headerTitle_ = ctLabel(texts, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(headerTitle_, Tone::onSurface, true);
  headerSubtitle_ = ctLabel(texts, TextRole::bodySmall, Tone::muted);
  textColumn->addWidget(headerTitle_);
  textColumn->addWidget(headerSubtitle_);
  headerRow->addWidget(texts, 1);
  headerFolder_ = ctButton(header, QStringLiteral("convert_lite_detection_pick_folder"), "outlined", QStringLiteral("folder"));
  headerFiles_ = ctButton(header, QStringLiteral("convert_lite_detection_pick_files"), "filled", QStringLiteral("add"), Tone::onPrimary);
  connect(headerFolder_, &QPushButton::clicked, this, [this] { if (callbacks_.onPickFolder) callbacks_.onPickFolder(); });
  connect(headerFiles_, &QPushButton::clicked, this, [this] { if (callbacks_.onPickFiles) callbacks_.onPickFiles(); });
  headerRow->addWidget(headerFolder_);
  headerRow->addWidget(headerFiles_);
  column->addWidget(header);
  column->addWidget(ctDivider(this));
  content_ = new QStackedWidget(this);
  column->addWidget(content_, 1);

  empty_ = new DropPickEmptyState(
      {QStringLiteral("healing"), QStringLiteral("convert_lite_detection_empty_files"),
       QStringLiteral("convert_lite_detection_empty_folder"), "outlined", QStringLiteral("add"), Tone::primary,
       {24, 24, 24, 24}},
      [this] { if (callbacks_.onPickFiles) callbacks_.onPickFiles(); },
      [this] { if (callbacks_.onPickFolder) callbacks_.onPickFolder(); }, content_);
  content_->addWidget(empty_);

  auto* noMatch = new QWidget(content_);
  auto* noMatchColumn = ctColumn(noMatch, 12);
  noMatchColumn->addStretch(1);
  noMatchColumn->addWidget(ctIcon(noMatch, QStringLiteral("filter_alt_off"), 40, Tone::muted), 0, Qt::AlignHCenter);
  noMatch_ = ctLabel(noMatch, TextRole::bodyMedium, Tone::muted);
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatchColumn->addWidget(noMatch_);
  clearFilter_ = ctButton(noMatch, QStringLiteral("convert_lite_detection_clear_filter"), "text", QStringLiteral("close"));
  connect(clearFilter_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onFilterChanged) callbacks_.onFilterChanged(DetectionFilterType::all);
  });
  noMatchColumn->addWidget(clearFilter_, 0, Qt::AlignHCenter);
  noMatchColumn->addStretch(1);
  content_->addWidget(noMatch);

  auto* gridPage = new QWidget(content_);
  auto* gridColumn = ctColumn(gridPage, 0);
  banner_ = new CtBox(gridPage, Tone::primaryContainer, Tone::none, 0);
  banner_->setLook(Tone::primaryContainer, Tone::none, 0.5);
  auto* bannerRow = ctRow(banner_, 8, {20, 6, 12, 6});
  bannerRow->addWidget(ctIcon(banner_, QStringLiteral("filter_alt"), 18, Tone::primary));
  bannerText_ = ctLabel(banner_, TextRole::bodyMedium, Tone::onSurface, false);
  bannerRow->addWidget(bannerText_, 1);
  bannerClear_ = ctButton(banner_, QStringLiteral("convert_lite_detection_banner_clear"), "text", QStringLiteral("close"));
  connect(bannerClear_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onFilterChanged) callbacks_.onFilterChanged(DetectionFilterType::all);
  });
  bannerRow->addWidget(bannerClear_);
  gridColumn->addWidget(banner_);
  scroll_ = new QScrollArea(gridPage);
  scroll_->setObjectName(QStringLiteral("convert_lite_detection_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new QWidget(scroll_);
  grid_->setObjectName(QStringLiteral("convert_lite_detection_grid"));
  scroll_->setWidget(grid_);
  gridColumn->addWidget(scroll_, 1);
  content_->addWidget(gridPage);
}

void DetectionFileListArea::setState(const QList<DetectionFileRef>& files, const QList<DetectionFileRef>& filteredFiles,
                                     DetectionFilterType filter, const DetectionFileRef& selectedFile, bool isDragging,
                                     bool removable) {
  QStringList listed;
  for (const auto& file : files) listed.append(file->path);
  thumbnails_.keepOnly(listed);
  setLook(isDragging ? Tone::primaryContainer : Tone::none, isDragging ? Tone::primary : Tone::none, 0.2, 1, 2);
  headerTitle_->setText(ct(this, "convert_tools.detect.header_title", QStringLiteral("批量文件格式诊断")));
  headerSubtitle_->setText(ct(this, "convert_tools.detect.header_subtitle", QStringLiteral("检测文件真实格式，发现并修复扩展名错误")));
  headerFolder_->setText(ct(this, "convert_tools.detect.select_folder", QStringLiteral("选择文件夹")));
  headerFiles_->setText(ct(this, "convert_tools.detect.add_files", QStringLiteral("添加文件")));
  headerFolder_->setEnabled(removable);
  headerFiles_->setEnabled(removable);
  if (files.isEmpty()) {
    content_->setCurrentIndex(0);
    empty_->present(isDragging,
                    isDragging ? ct(this, "convert_tools.detect.release_to_add", QStringLiteral("释放以添加文件"))
                               : ct(this, "convert_tools.detect.drop_here", QStringLiteral("拖拽文件或文件夹到此处")),
                    ct(this, "convert_tools.detect.empty_line", QStringLiteral("诊断文件格式，发现扩展名错误并一键修复")),
                    ct(this, "convert_tools.detect.choose_files", QStringLiteral("选择文件")),
                    ct(this, "convert_tools.detect.select_folder", QStringLiteral("选择文件夹")));
    return;
  }
  if (filteredFiles.isEmpty() && filter != DetectionFilterType::all) {
    content_->setCurrentIndex(1);
    noMatch_->setText(ct(this, "convert_tools.detect.no_match", QStringLiteral("没有符合筛选条件的文件")));
    clearFilter_->setText(ct(this, "convert_tools.detect.clear_filter", QStringLiteral("清除筛选")));
    return;
  }
  content_->setCurrentIndex(2);
  banner_->setVisible(filter != DetectionFilterType::all);
  bannerText_->setText(ct(this, "convert_tools.detect.filter_banner", QStringLiteral("当前筛选: {filter} ({count} 个文件)"),
                          {{QStringLiteral("filter"), filterText(this, filter)},
                           {QStringLiteral("count"), QString::number(filteredFiles.size())}}));
  bannerClear_->setText(ct(this, "convert_tools.detect.banner_clear", QStringLiteral("清空")));
  for (auto* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  tilePaths_.clear();
  static const QStringList decoded{"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tif"};
  for (const auto& file : filteredFiles) {
    if (decoded.contains(lowerExtension(file->name))) thumbnails_.request(file->path);
    std::function<void()> remove;
    if (removable && file->status == DetectionFileStatus::pending) {
      remove = [this, file, files] {
        const auto at = std::find(files.begin(), files.end(), file);
        if (callbacks_.onRemove) callbacks_.onRemove(at == files.end() ? -1 : static_cast<int>(at - files.begin()));
      };
    }
    auto* tile = new DetectionTile(file, file == selectedFile, thumbnails_.thumbnail(file->path).value_or(QImage()), [this, file] {
      if (callbacks_.onSelect) callbacks_.onSelect(file);
    }, std::move(remove), grid_);
    tile->show();
    tiles_.append(tile);
    tilePaths_.append(file->path);
  }
  layoutTiles();
}

void DetectionFileListArea::showThumbnailOf(const QString& path) {
  const QImage image = thumbnails_.thumbnail(path).value_or(QImage());
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    if (tilePaths_[i] == path) static_cast<DetectionTile*>(tiles_[i])->showThumbnail(image);
  }
}

void DetectionFileListArea::layoutTiles() {
  constexpr int kSpacing = 12;
  constexpr int kPadding = 20;
  const int available = std::max(160, scroll_->viewport()->width() - 2 * kPadding);
  const int columns = std::max(1, static_cast<int>(std::ceil((available + kSpacing) / (160.0 + kSpacing))));
  const int tileWidth = (available - kSpacing * (columns - 1)) / columns;
  const int tileHeight = static_cast<int>(tileWidth / 0.85);
  for (int i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setGeometry(kPadding + (i % columns) * (tileWidth + kSpacing), 16 + (i / columns) * (tileHeight + kSpacing),
                           tileWidth, tileHeight);
  }
  const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
  grid_->setMinimumHeight(32 + rows * tileHeight + std::max(0, rows - 1) * kSpacing);
}

void DetectionFileListArea::resizeEvent(QResizeEvent* event) {
  CtBox::resizeEvent(event);
  layoutTiles();
}

void DetectionFileListArea::dragEnterEvent(QDragEnterEvent* event) {
  event->acceptProposedAction();
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(true);
}

void DetectionFileListArea::dragLeaveEvent(QDragLeaveEvent* event) {
  CtBox::dragLeaveEvent(event);
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(false);
}

void DetectionFileListArea::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  if (callbacks_.onDraggingChanged) callbacks_.onDraggingChanged(false);
  const QStringList paths = core::widgets::localDropPaths(event->mimeData());
  if (!paths.isEmpty() && callbacks_.onFilesDropped) callbacks_.onFilesDropped(paths);
}

DetectionSummaryCard::DetectionSummaryCard(std::function<void(DetectionFilterType)> onFilterChanged, QWidget* parent)
    : QWidget(parent), onFilterChanged_(std::move(onFilterChanged)) {
  setObjectName(QStringLiteral("convert_lite_detection_summary"));
  column_ = ctColumn(this, 12);
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 8);
  headRow->addWidget(ctIcon(head, QStringLiteral("summarize"), 22, Tone::primary));
  title_ = ctLabel(head, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  headRow->addWidget(title_, 1);
  clear_ = ctButton(head, QStringLiteral("convert_lite_detection_summary_clear"), "text", QStringLiteral("close"));
  connect(clear_, &QPushButton::clicked, this, [this] { if (onFilterChanged_) onFilterChanged_(DetectionFilterType::all); });
  headRow->addWidget(clear_);
  column_->addWidget(head);
  auto* stats = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(stats, 8, 8);
  wrap->setContentsMargins(Insets::none);
  for (const auto& [filter, key] : {std::pair{DetectionFilterType::all, "all"}, std::pair{DetectionFilterType::matched, "matched"},
                                    std::pair{DetectionFilterType::mismatch, "mismatch"},
                                    std::pair{DetectionFilterType::unknown, "unknown"},
                                    std::pair{DetectionFilterType::failed, "failed"}}) {
    auto* button = new QPushButton(stats);
    button->setObjectName(QStringLiteral("convert_lite_detection_stat_") + QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    const auto chosen = filter;
    connect(button, &QPushButton::clicked, this, [this, chosen] { if (onFilterChanged_) onFilterChanged_(chosen); });
    wrap->addWidget(button);
    stats_.append(button);
  }
  column_->addWidget(stats);
  divider_ = ctDivider(this);
  column_->addWidget(divider_);
  caption_ = ctLabel(this, TextRole::labelMedium, Tone::muted, false);
  column_->addWidget(caption_);
  categories_ = new QWidget(this);
  auto* chipWrap = new core::widgets::WrapLayout(categories_, 8, 8);
  chipWrap->setContentsMargins(Insets::none);
  categoryChips_ = std::make_unique<core::widgets::KeyedRows>(chipWrap);
  column_->addWidget(categories_);
  fix_ = ctButton(this, QStringLiteral("convert_lite_detection_fix_button"), "filled", QStringLiteral("auto_fix_high"), Tone::onPrimary);
  connect(fix_, &QPushButton::clicked, this, [this] { if (onFixAll_) onFixAll_(); });
  column_->addWidget(fix_);
  column_->addStretch(1);
}

DetectionSummaryCard::~DetectionSummaryCard() = default;

void DetectionSummaryCard::setState(const DetectionSummary& summary, DetectionFilterType filter, std::function<void()> onFixAll) {
  onFixAll_ = std::move(onFixAll);
  title_->setText(ct(this, "convert_tools.detect.summary_title", QStringLiteral("诊断汇总")));
  clear_->setVisible(filter != DetectionFilterType::all);
  clear_->setText(ct(this, "convert_tools.detect.clear_filter", QStringLiteral("清除筛选")));
  const struct {
    DetectionFilterType filter;
    int count;
    Tone tone;
    bool shown;
  } buttons[] = {{DetectionFilterType::all, summary.total, Tone::info, true},
                 {DetectionFilterType::matched, summary.matched(), Tone::success, true},
                 {DetectionFilterType::mismatch, summary.mismatched, Tone::warning, summary.mismatched > 0},
                 {DetectionFilterType::unknown, summary.unknown, Tone::neutral, summary.unknown > 0},
                 {DetectionFilterType::failed, summary.failed, Tone::error, summary.failed > 0}};
  for (qsizetype i = 0; i < stats_.size(); ++i) {
    const auto& b = buttons[i];
    QPushButton* button = stats_[i];
    button->setVisible(b.shown);
    const bool active = b.filter == filter;
    const QString label = filterText(this, b.filter);
    button->setText((active ? QStringLiteral("▾ ") : QString()) + label + QStringLiteral("  ") + QString::number(b.count));
    button->setAccessibleName(label + QLatin1Char(' ') + QString::number(b.count));
    const QColor color = toneColor(this, b.tone);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:%3;border-radius:10px;padding:8px 12px;font-weight:600;}")
                              .arg(toneColor(this, b.tone, active ? 0.25 : 0.1).name(QColor::HexArgb), color.name(QColor::HexArgb),
                                   active ? QStringLiteral("2px solid ") + color.name(QColor::HexArgb) : QStringLiteral("none")));
  }
  const bool grouped = !summary.byCategory.isEmpty();
  divider_->setVisible(grouped);
  caption_->setVisible(grouped);
  categories_->setVisible(grouped);
  caption_->setText(ct(this, "convert_tools.detect.by_category", QStringLiteral("按类别分组")));
  QStringList keys;
  for (const auto& entry : summary.byCategory) keys.append(entry.first);
  categoryChips_->setKeys(keys, [this, &keys](qsizetype index) -> QWidget* {
    const auto info = getCategoryIcon(keys[index]);
    auto* chip = new CtBox(categories_, info.color, Tone::none, 10);
    chip->setLook(info.color, Tone::none, 0.12);
    auto* row = ctRow(chip, 6, {10, 5, 10, 5});
    row->addWidget(ctIcon(chip, info.icon, 16, info.color));
    auto* text = ctLabel(chip, TextRole::labelMedium, Tone::onSurface, false);
    text->setObjectName(QStringLiteral("convert_lite_detection_category_text"));
    row->addWidget(text);
    return chip;
  });
  for (qsizetype i = 0; i < summary.byCategory.size(); ++i) {
    const auto& [category, group] = summary.byCategory[i];
    if (QWidget* chip = categoryChips_->at(i)) {
      core::widgets::setPlainText(chip->findChild<QLabel*>(QStringLiteral("convert_lite_detection_category_text")),
                                  categoryText(this, category) + QStringLiteral(": ") + QString::number(group.size()));
    }
  }
  fix_->setVisible(summary.fixable > 0 && onFixAll_);
  fix_->setText(ct(this, "convert_tools.detect.fix_all", QStringLiteral("一键修复 {count} 个文件"),
                   {{QStringLiteral("count"), QString::number(summary.fixable)}}));
  fix_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:10px;padding:10px;}")
                          .arg(toneColor(this, Tone::warning).name(QColor::HexArgb), toneColor(this, Tone::onPrimary).name(QColor::HexArgb)));
}

// The panel's controls, made once: a file's details are set on them, and the parts that a file
// lacks (a result, a notice, convertible formats) are hidden.
struct DetectionDetailPanel::Parts {
  struct Row {
    QWidget* row = nullptr;
    QLabel* name = nullptr;
    QLabel* value = nullptr;
  };
  QWidget* body = nullptr;
  QLabel* title = nullptr;
  QToolButton* close = nullptr;
  QLabel* basicTitle = nullptr;
  Row fileName, fileSize, filePath;
  QWidget* result = nullptr;
  QLabel* resultTitle = nullptr;
  QLabel* resultIcon = nullptr;
  Row format, mime, extension, category, confidence;
  CtBox* unknownNotice = nullptr;
  QLabel* unknownText = nullptr;
  CtBox* mismatchNotice = nullptr;
  QLabel* mismatchText = nullptr;
  QLabel* headerTitle = nullptr;
  Row hex, ascii;
  QWidget* convertibleTitleRow = nullptr;
  QLabel* convertibleTitle = nullptr;
  QWidget* convertible = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> targets;
  CtBox* pending = nullptr;
  QLabel* pendingText = nullptr;
  QPushButton* folder = nullptr;
  QPushButton* open = nullptr;
  QString path;
};

DetectionDetailPanel::DetectionDetailPanel(std::function<void()> onClose, std::function<void(const QString&)> onOpenFolder,
                                           std::function<void(const QString&)> onOpenFile, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)), onOpenFolder_(std::move(onOpenFolder)), onOpenFile_(std::move(onOpenFile)),
      parts_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("convert_lite_detection_detail"));
  auto* outer = ctColumn(this, 0);
  Parts& p = *parts_;
  p.body = new QWidget(this);
  outer->addWidget(p.body);
  column_ = ctColumn(p.body, 10);
  QWidget* at = p.body;
  const auto row = [](QWidget* parent, QVBoxLayout* column, Parts::Row& out, bool mono = false) {
    out.row = detailRow(parent, QString(), QString(), mono, &out.name, &out.value);
    column->addWidget(out.row);
  };
  auto* head = new QWidget(at);
  auto* headRow = ctRow(head, 8);
  p.title = ctLabel(head, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(p.title, Tone::onSurface, true);
  headRow->addWidget(p.title, 1);
  p.close = new QToolButton(head);
  p.close->setObjectName(QStringLiteral("convert_lite_detection_detail_close"));
  core::theme::setVariant(p.close, "variant", "icon");
  connect(p.close, &QToolButton::clicked, this, [this] { if (onClose_) onClose_(); });
  headRow->addWidget(p.close);
  column_->addWidget(head);
  column_->addWidget(sectionTitle(at, QStringLiteral("info_outline"), Tone::primary, QString(), &p.basicTitle));
  row(at, column_, p.fileName);
  row(at, column_, p.fileSize);
  row(at, column_, p.filePath, true);
  // The result's part: its own column, so that it is hidden whole without a result.
  p.result = new QWidget(at);
  auto* result = ctColumn(p.result, 10);
  result->addWidget(sectionTitle(p.result, QStringLiteral("fact_check"), Tone::primary, QString(), &p.resultTitle, &p.resultIcon));
  row(p.result, result, p.format);
  row(p.result, result, p.mime, true);
  row(p.result, result, p.extension);
  row(p.result, result, p.category);
  row(p.result, result, p.confidence);
  const auto notice = [&](bool unknown, CtBox** box, QLabel** text) {
    const Tone tone = unknown ? Tone::neutral : Tone::warning;
    *box = new CtBox(p.result, unknown ? Tone::neutralBackground : Tone::warningBackground, tone, 10);
    auto* line = ctRow(*box, 10, {12, 10, 12, 10});
    line->addWidget(ctIcon(*box, unknown ? QStringLiteral("help_outline") : QStringLiteral("warning_amber"), 20, tone), 0, Qt::AlignTop);
    *text = ctLabel(*box, TextRole::bodyMedium, tone);
    line->addWidget(*text, 1);
    result->addWidget(*box);
  };
  notice(true, &p.unknownNotice, &p.unknownText);
  notice(false, &p.mismatchNotice, &p.mismatchText);
  result->addWidget(sectionTitle(p.result, QStringLiteral("memory"), Tone::primary, QString(), &p.headerTitle));
  row(p.result, result, p.hex, true);
  row(p.result, result, p.ascii, true);
  p.convertibleTitleRow = sectionTitle(p.result, QStringLiteral("transform"), Tone::primary, QString(), &p.convertibleTitle);
  result->addWidget(p.convertibleTitleRow);
  p.convertible = new QWidget(p.result);
  auto* wrap = new core::widgets::WrapLayout(p.convertible, 6, 6);
  wrap->setContentsMargins(Insets::none);
  p.targets = std::make_unique<core::widgets::KeyedRows>(wrap);
  result->addWidget(p.convertible);
  column_->addWidget(p.result);
  p.pending = new CtBox(at, Tone::surfaceHigh, Tone::none, 10);
  auto* pendingRow = ctRow(p.pending, 8, {12, 10, 12, 10});
  p.pendingText = ctLabel(p.pending, TextRole::bodyMedium, Tone::muted);
  pendingRow->addWidget(p.pendingText);
  column_->addWidget(p.pending);
  auto* buttons = new QWidget(at);
  auto* buttonRow = ctRow(buttons, 10, {0, 8, 0, 0});
  p.folder = ctButton(buttons, QStringLiteral("convert_lite_detection_open_folder"), "outlined", QStringLiteral("folder_open"));
  p.open = ctButton(buttons, QStringLiteral("convert_lite_detection_open_file"), "outlined", QStringLiteral("open_in_new"));
  connect(p.folder, &QPushButton::clicked, this, [this] { if (onOpenFolder_) onOpenFolder_(parts_->path); });
  connect(p.open, &QPushButton::clicked, this, [this] { if (onOpenFile_) onOpenFile_(parts_->path); });
  buttonRow->addWidget(p.folder, 1);
  buttonRow->addWidget(p.open, 1);
  column_->addWidget(buttons);
  column_->addStretch(1);
  p.body->hide();
}

DetectionDetailPanel::~DetectionDetailPanel() = default;

void DetectionDetailPanel::setFile(const DetectionFileRef& file) {
  Parts& p = *parts_;
  p.body->setVisible(static_cast<bool>(file));
  if (!file) return;
  const auto show = [](Parts::Row& row, const QString& name, const QString& value) {
    core::widgets::setPlainText(row.name, name);
    core::widgets::setPlainText(row.value, value);
  };
  p.path = file->path;
  p.title->setText(ct(this, "convert_tools.detect.detail_title", QStringLiteral("文件详情")));
  p.close->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(this, Tone::muted), 20));
  p.close->setToolTip(ct(this, "convert_tools.detect.close", QStringLiteral("关闭")));
  p.close->setAccessibleName(p.close->toolTip());
  core::widgets::setPlainText(p.basicTitle, ct(this, "convert_tools.detect.basic_info", QStringLiteral("基础信息")));
  show(p.fileName, ct(this, "convert_tools.detect.file_name", QStringLiteral("文件名")), file->name);
  show(p.fileSize, ct(this, "convert_tools.detect.file_size", QStringLiteral("文件大小")), core::file::formatBytes(file->size));
  show(p.filePath, ct(this, "convert_tools.detect.file_path", QStringLiteral("文件路径")), breakablePath(file->path));
  p.result->setVisible(file->result.has_value());
  p.pending->setVisible(!file->result && file->status == DetectionFileStatus::pending);
  p.pendingText->setText(ct(this, "convert_tools.detect.pending_note", QStringLiteral("点击\"开始诊断\"分析此文件")));
  if (file->result) {
    const auto& r = *file->result;
    core::widgets::setPlainText(p.resultTitle, ct(this, "convert_tools.detect.detection_result", QStringLiteral("检测结果")));
    setIconOf(p.resultIcon, QStringLiteral("fact_check"), 18, resultTone(*file));
    show(p.format, ct(this, "convert_tools.detect.detected_format", QStringLiteral("检测格式")), formatNameText(this, r.formatName));
    show(p.mime, ct(this, "convert_tools.detect.mime_type", QStringLiteral("MIME 类型")), r.mimeType);
    show(p.extension, ct(this, "convert_tools.detect.suggested_extension", QStringLiteral("建议扩展名")),
         r.suggestedExtension.isEmpty() ? ct(this, "convert_tools.detect.none", QStringLiteral("无")) : r.suggestedExtension);
    show(p.category, ct(this, "convert_tools.detect.category", QStringLiteral("类别")), categoryText(this, r.category));
    show(p.confidence, ct(this, "convert_tools.detect.confidence", QStringLiteral("置信度")),
         QString::number(std::llround(r.confidence * 100)) + QLatin1Char('%'));
    const bool unknown = file->isUnknown();
    p.unknownNotice->setVisible(unknown);
    p.mismatchNotice->setVisible(!unknown && r.isMismatch);
    p.unknownText->setText(ct(this, "convert_tools.detect.unknown_file_type", QStringLiteral("未知文件类型\n无法确定此文件的真实格式")));
    core::widgets::setPlainText(p.mismatchText, ct(this, "convert_tools.detect.extension_mismatch_warning",
                                                   QStringLiteral("扩展名与实际格式不匹配！\n建议修改为 {extension}"),
                                                   {{QStringLiteral("extension"), r.suggestedExtension}}));
    core::widgets::setPlainText(p.headerTitle, ct(this, "convert_tools.detect.file_header_info", QStringLiteral("文件头信息")));
    show(p.hex, ct(this, "convert_tools.detect.hexadecimal", QStringLiteral("十六进制")), r.headerHex);
    show(p.ascii, ct(this, "convert_tools.detect.ascii", QStringLiteral("ASCII")), r.headerAscii);
    p.convertibleTitleRow->setVisible(!r.convertibleTo.isEmpty());
    p.convertible->setVisible(!r.convertibleTo.isEmpty());
    core::widgets::setPlainText(p.convertibleTitle, ct(this, "convert_tools.detect.convertible_to", QStringLiteral("可转换为")));
    p.targets->setKeys(r.convertibleTo, [&p, &r](qsizetype index) { return textChip(p.convertible, r.convertibleTo[index]); });
  }
  p.folder->setText(ct(this, "convert_tools.open_output_folder", QStringLiteral("打开目录")));
  p.open->setText(ct(this, "convert_tools.open_output_file", QStringLiteral("打开文件")));
}

DetectionBottomBar::DetectionBottomBar(QWidget* parent) : QWidget(parent) {
  auto* row = ctRow(this, 10, {20, 12, 20, 12});
  chip_ = new CtBox(this, Tone::primary, Tone::none, 14);
  chip_->setLook(Tone::primary, Tone::none, 0.1);
  auto* chipRow = ctRow(chip_, 6, {10, 4, 10, 4});
  chipRow->addWidget(ctIcon(chip_, QStringLiteral("folder"), 16, Tone::primary));
  chipText_ = ctLabel(chip_, TextRole::labelLarge, Tone::primary, false);
  chipRow->addWidget(chipText_);
  row->addWidget(chip_);
  mismatch_ = ctLabel(this, TextRole::labelMedium, Tone::warning, false);
  unknown_ = ctLabel(this, TextRole::labelMedium, Tone::neutral, false);
  row->addWidget(mismatch_);
  row->addWidget(unknown_);
  row->addStretch(1);
  reset_ = ctButton(this, QStringLiteral("convert_lite_detection_reset"), "outlined", QStringLiteral("refresh"));
  connect(reset_, &QPushButton::clicked, this, [this] { if (onReset_) onReset_(); });
  start_ = ctButton(this, QStringLiteral("convert_lite_detection_start"), "filled", QStringLiteral("healing"), Tone::onPrimary);
  start_->setMinimumWidth(140);
  connect(start_, &QPushButton::clicked, this, [this] { if (onStart_) onStart_(); });
  ring_ = new core::widgets::ProgressRing(16, true, start_);
  ring_->hide();
  row->addWidget(reset_);
  row->addWidget(start_);
}

void DetectionBottomBar::setState(const QList<DetectionFileRef>& files, const std::optional<DetectionSummary>& summary,
                                  bool isAnalyzing, bool hasAnalyzed, std::function<void()> onStart, std::function<void()> onReset) {
  onStart_ = std::move(onStart);
  onReset_ = std::move(onReset);
  chip_->setVisible(!files.isEmpty());
  chipText_->setText(ct(this, "convert_tools.detect.file_count", QStringLiteral("{count} 个文件"),
                        {{QStringLiteral("count"), QString::number(files.size())}}));
  mismatch_->setVisible(summary && summary->mismatched > 0);
  unknown_->setVisible(summary && summary->unknown > 0);
  if (summary) {
    mismatch_->setText(ct(this, "convert_tools.detect.mismatch_badge", QStringLiteral("{count} 不匹配"),
                          {{QStringLiteral("count"), QString::number(summary->mismatched)}}));
    unknown_->setText(ct(this, "convert_tools.detect.unknown_badge", QStringLiteral("{count} 未知"),
                         {{QStringLiteral("count"), QString::number(summary->unknown)}}));
  }
  reset_->setVisible(hasAnalyzed && onReset_);
  reset_->setText(ct(this, "convert_tools.detect.reset", QStringLiteral("重新诊断")));
  start_->setText(isAnalyzing ? ct(this, "convert_tools.detect.analyzing", QStringLiteral("诊断中..."))
                              : ct(this, "convert_tools.detect.start", QStringLiteral("开始诊断")));
  setButtonIcon(start_, isAnalyzing ? QString() : QStringLiteral("healing"), Tone::onPrimary);
  start_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;}QPushButton:disabled{background:%3;color:%4;}")
                            .arg(toneColor(this, Tone::success).name(QColor::HexArgb), toneColor(this, Tone::onPrimary).name(QColor::HexArgb),
                                 toneColor(this, Tone::onSurface, 0.12).name(QColor::HexArgb),
                                 toneColor(this, Tone::onSurface, 0.38).name(QColor::HexArgb)));
  ring_->setVisible(isAnalyzing);
  ring_->move(12, (start_->height() - 16) / 2);
  start_->setEnabled(static_cast<bool>(onStart_));
}

namespace {

// A dialog's options with a title (also its accessible name).
core::widgets::ResponsiveDialog::Options titledOptions(const QString& titleText) {
  core::widgets::ResponsiveDialog::Options options;
  auto* title = ctLabel(nullptr, core::theme::TextRole::titleLarge, Tone::onSurface, false);
  title->setText(titleText);
  options.title = title;
  options.semanticLabel = titleText;
  return options;
}

// A text cancel button and a filled approve button, in their dialog roles.
QList<QWidget*> cancelAndApprove(QWidget* parent, const QString& cancelName, const QString& approveName,
                                 const QString& approveText) {
  auto* cancel = ctButton(nullptr, cancelName, "text");
  cancel->setText(ct(parent, "convert_tools.detect.cancel", QStringLiteral("取消")));
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  auto* approve = ctButton(nullptr, approveName, "filled");
  approve->setText(approveText);
  core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
  return {cancel, approve};
}

core::widgets::ResponsiveDialog::Options fixPreviewOptions(QWidget* parent, const QList<ExtensionFixPreview>& previews) {
  auto options = titledOptions(ct(parent, "convert_tools.detect.fix_dialog_title", QStringLiteral("确认修复扩展名")));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("convert_lite_detection_fix_list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* column = ctColumn(list, 8);
  for (qsizetype i = 0; i < previews.size(); ++i) {
    if (i > 0) column->addWidget(ctDivider(list));
    auto* source = ctLabel(list, core::theme::TextRole::bodyMedium, Tone::onSurface, false);
    core::widgets::setPlainText(source, lastSegment(previews[i].sourcePath));
    auto* target = ctLabel(list, core::theme::TextRole::bodySmall, Tone::primary);
    core::widgets::setPlainText(target, ct(parent, "convert_tools.detect.fix_to", QStringLiteral("修复为：{name}"),
                                           {{QStringLiteral("name"), lastSegment(previews[i].targetPath)}}));
    column->addWidget(source);
    column->addWidget(target);
    if (previews[i].suffixed) {
      auto* note = ctLabel(list, core::theme::TextRole::bodySmall, Tone::warning);
      note->setText(ct(parent, "convert_tools.detect.fix_suffixed", QStringLiteral("目标文件已存在，已自动追加序号")));
      column->addWidget(note);
    }
  }
  column->addStretch(1);
  scroll->setWidget(list);
  scroll->setMaximumHeight(360);
  scroll->setMinimumHeight(std::min(360, 64 * static_cast<int>(previews.size())));
  options.content = scroll;
  options.actions = cancelAndApprove(parent, QStringLiteral("convert_lite_detection_fix_cancel"),
                                     QStringLiteral("convert_lite_detection_fix_all"),
                                     ct(parent, "convert_tools.detect.confirm_fix", QStringLiteral("确认修复")));
  return options;
}

core::widgets::ResponsiveDialog::Options configOptions(QWidget* parent, bool excludeHidden) {
  auto options = titledOptions(ct(parent, "convert_tools.detect.config_title", QStringLiteral("检测配置")));
  auto* content = new QWidget;
  auto* column = ctColumn(content, 4);
  auto* box = new QCheckBox(content);
  box->setObjectName(QStringLiteral("convert_lite_detection_exclude_hidden"));
  box->setText(ct(parent, "convert_tools.detect.exclude_hidden", QStringLiteral("排除隐藏文件")));
  box->setChecked(excludeHidden);
  auto* note = ctLabel(content, core::theme::TextRole::bodySmall, Tone::muted);
  note->setText(ct(parent, "convert_tools.detect.exclude_hidden_note", QStringLiteral("以 . 开头的文件将被跳过")));
  column->addWidget(box);
  column->addWidget(note);
  options.content = content;
  options.actions = cancelAndApprove(parent, QStringLiteral("convert_lite_detection_config_cancel"),
                                     QStringLiteral("convert_lite_detection_config_ok"),
                                     ct(parent, "convert_tools.detect.ok", QStringLiteral("确定")));
  return options;
}

}  // namespace

DetectionFixPreviewDialog::DetectionFixPreviewDialog(QWidget* parent, const QList<ExtensionFixPreview>& previews)
    : ResponsiveDialog(parent, fixPreviewOptions(parent, previews)) {
  setObjectName(QStringLiteral("convert_lite_detection_fix_dialog"));
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_fix_cancel")), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_fix_all")), &QPushButton::clicked, this, &QDialog::accept);
}

DetectionConfigDialog::DetectionConfigDialog(QWidget* parent, bool excludeHidden)
    : ResponsiveDialog(parent, configOptions(parent, excludeHidden)) {
  setObjectName(QStringLiteral("convert_lite_detection_config_dialog"));
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_config_cancel")), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_config_ok")), &QPushButton::clicked, this, &QDialog::accept);
}

bool DetectionConfigDialog::excludeHidden() const {
  return findChild<QCheckBox*>(QStringLiteral("convert_lite_detection_exclude_hidden"))->isChecked();
}

}  // namespace features::convert_tools
