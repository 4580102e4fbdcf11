/*
 * Shows the facts of one local image beside its preview. Picking, dropping and replacing all end
 * in loadImage(), which records the path, awaits the inspection and leaves either info_ or
 * failure_ behind; clearImage() takes the page back to its start. refresh() turns those fields
 * into one of three stack pages and fills the labels that build() made. The table from
 * imageInfoSections() ties it together: build() takes the row labels from it and sections() the
 * values, matched purely by position.
 */
#include "features/tools/image/presentation/pages/image_info_page.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The translation key and the text for when it has no translation; the two are always handed to
// t() together. The fallback is read with QString::fromUtf8, so this source has to stay UTF-8.
struct ImageInfoLabel final {
  const char* key;
  const char* fallback;
};

// One card of the page. The order of the rows is a contract: sections() fills them by index and
// not by key.
struct ImageInfoSection final {
  const char* key;
  const char* fallback;
  // Used twice by build(): as the icon name and as the tail of the card's object name, so "photo"
  // gives "image_info_section_photo". It passes through fromLatin1, so keep it plain ASCII and
  // different for each section.
  const char* icon;
  std::vector<ImageInfoLabel> rows;
};

// A section or row added, moved or dropped here needs the same change in the values array of
// sections(), which has 4, 6 and 3 entries to match these rows.
const std::vector<ImageInfoSection>& imageInfoSections() {
  // Built on the first call and kept, so build() and sections() walk the very same table and may
  // hold references into it.
  static const std::vector<ImageInfoSection> sections{
      {"image_tools.info.file_info",
       "文件信息",
       "folder",
       {{"image_tools.info.filename", "文件名"},
        {"image_tools.info.file_path", "文件路径"},
        {"image_tools.info.file_size", "文件大小"},
        {"image_tools.info.modified_time", "修改时间"}}},
      {"image_tools.info.image_props",
       "图片属性",
       "photo",
       {{"image_tools.info.format", "格式"},
        {"image_tools.info.dimensions", "尺寸"},
        {"image_tools.info.width", "宽度"},
        {"image_tools.info.height", "高度"},
        {"image_tools.info.aspect_ratio", "宽高比"},
        {"image_tools.info.total_pixels", "总像素"}}},
      {"image_tools.info.color_info",
       "颜色信息",
       "palette",
       {{"image_tools.info.color_depth", "色彩深度"},
        {"image_tools.info.color_channels", "颜色通道"},
        {"image_tools.info.has_transparency", "是否透明"}}},
  };
  return sections;
}

}  // namespace

ImageInfoPage::ImageInfoPage(QWidget* parent) : ImageToolPageBase(QStringLiteral("image_info_page"), parent) {}

// Pairs each label of the table with its value from info_. It works without any widget, so it
// gives the same rows before build() and while a load runs, when info_ is empty and each value is
// the dash.
QList<QList<ImageInfoRow>> ImageInfoPage::sections() const {
  const QString dash = QStringLiteral("-");
  // No "0 px" for a file that could not be read: a figure it does not have.
  const auto pixels = [this, &dash](const std::optional<int>& v) {
    return v ? t("image_tools.info.pixels_value", QString::fromUtf8("{value} 像素"), {{QStringLiteral("value"), *v}}) : dash;
  };
  // A reference to the optional itself, not to its content: each use below has to test it before
  // reading through it.
  const auto& i = info_;
  // The outer index is the section, the inner one the row, both in table order. The color depth is
  // bits per channel times channels: 8 bits and 4 channels read as 32, 8 bits and 3 channels as
  // 24.
  const QStringList values[] = {
      {i ? i->fileName : dash, i ? i->filePath : dash, i ? i->fileSize : dash, i ? i->modifiedTime : dash},
      {i ? i->format : dash, i ? i->dimensions : dash, pixels(i ? std::optional<int>(i->width) : std::nullopt),
       pixels(i ? std::optional<int>(i->height) : std::nullopt), i ? i->aspectRatio : dash, i ? i->totalPixels : dash},
      {i ? t("image_tools.info.bits_value", QString::fromUtf8("{value} 位"),
             {{QStringLiteral("value"), i->bitsPerChannel * i->numChannels}})
         : dash,
       i ? t("image_tools.info.channels_value", QString::fromUtf8("{value} 通道"), {{QStringLiteral("value"), i->numChannels}})
         : dash,
       i ? (i->hasAlpha ? t("image_tools.common.yes", QString::fromUtf8("是")) : t("image_tools.common.no", QString::fromUtf8("否")))
         : dash},
  };
  QList<QList<ImageInfoRow>> out;
  const auto& defs = imageInfoSections();
  for (size_t s = 0; s < defs.size(); ++s) {
    QList<ImageInfoRow> rows;
    for (size_t r = 0; r < defs[s].rows.size(); ++r) {
      // QStringList::at() does no clamping, so a table row without a value at the same place would
      // read past the end of the list.
      rows.append({t(defs[s].rows[r].key, QString::fromUtf8(defs[s].rows[r].fallback)), values[s].at(static_cast<int>(r))});
    }
    out.append(rows);
  }
  return out;
}

// An empty list means the dialog was cancelled, and the picture on show stays. The task returned
// by loadImage() is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void ImageInfoPage::selectFile() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.info.select_image", QString::fromUtf8("选择图片")),
      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("bmp"),
       QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff")},
      false);
  if (!picked.isEmpty()) (void)loadImage(picked.first());
}

// The path is taken by value because the coroutine outlives the call that started it. Failures end
// inside this function, as failure_ and a message, so callers may ignore the task.
QCoro::Task<> ImageInfoPage::loadImage(QString path) {
  // Fetched before the first wait, since the page can be destroyed while the inspection is under
  // way. After the wait it is tested ahead of any member, run_ included.
  const auto alive = this->alive();
  // The number of this load. If A starts as 1 and B as 2 before A is done, A comes back to find 1
  // against 2 and leaves without touching the page, so loading_ stays true for B.
  const quint64 run = ++run_;
  dragging_ = false;
  imagePath_ = path;
  loading_ = true;
  // The old facts and the old failure go before the new load is announced, or they would stand
  // beside the new path.
  info_.reset();
  failure_.reset();
  changed();
  try {
    ImageFileInfo info = co_await ImageInfoService::instance().inspect(path);
    // A later load or a clear replaced this one: its facts belong to another picture.
    if (!alive || run != run_) co_return;
    info_ = std::move(info);
    loading_ = false;
    changed();
  } catch (...) {
    // Kept as a pointer because both the message and the origin given to feedback() are worked out
    // from the same exception.
    const std::exception_ptr failure = std::current_exception();
    // The check of the success path again: a replaced or cleared load must not report its error
    // over the picture that followed it.
    if (!alive || run != run_) co_return;
    loading_ = false;
    info_.reset();
    // Set before changed(), so the note is on the page when the message below repeats the same
    // text.
    failure_ = t("image_tools.info.read_failed", QString::fromUtf8("无法读取图片信息: {error}"),
                 {{QStringLiteral("error"), imageToolErrorMessage(this, failure)}});
    changed();
    if (auto* fb = feedback()) {
      fb->error(imageToolFailureOrigin(failure), *failure_, std::nullopt, std::nullopt, kImageToolServiceForm);
    }
  }
}

// Raising run_ is what cancels a running load: its result no longer matches and is dropped. That
// load then never resets loading_, which is why it is done here.
void ImageInfoPage::clearImage() {
  ++run_;
  imagePath_.reset();
  info_.reset();
  failure_.reset();
  loading_ = false;
  changed();
}

// Handles drags over the empty box, where build() installed the filter. Returning true ends the
// event here; all else goes to the base class.
bool ImageInfoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == emptyBox_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
        dragging_ = true;
        changed();
        return true;
      }
      case QEvent::DragLeave:
        dragging_ = false;
        changed();
        return true;
      // The highlight is taken off before the load starts, as DragLeave does not follow a drop. Of
      // several dropped files the first one counts.
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto urls = drop->mimeData()->urls();
        drop->acceptProposedAction();
        dragging_ = false;
        changed();
        if (!urls.isEmpty()) (void)loadImage(urls.first().toLocalFile());
        return true;
      }
      default:
        break;
    }
  }
  return ImageToolPageBase::eventFilter(watched, event);
}

// Creates the widgets once and leaves their changing content to refresh(). The pages are added to
// stack_ in the order empty, busy, result, and refresh() selects them by the numbers 0, 1 and 2.
QWidget* ImageInfoPage::build() {
  stack_ = new QStackedWidget;
  auto* emptyHolder = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(emptyHolder);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxl));
  emptyBox_ = new QFrame(emptyHolder);
  // The style sheet in refresh() selects the box by this name; a rename has to be made in both
  // places.
  emptyBox_->setObjectName(QStringLiteral("image_info_empty_box"));
  emptyBox_->setAcceptDrops(true);
  emptyBox_->installEventFilter(this);
  auto* boxColumn = new QVBoxLayout(emptyBox_);
  boxColumn->setContentsMargins(Insets::all(Spacing::xxl));
  boxColumn->addWidget(new ImageDropZone(
      {.title = t("image_tools.info.select_image", QString::fromUtf8("选择图片查看信息")),
       .subtitle = t("image_tools.info.supported_formats", QString::fromUtf8("支持 JPG、PNG、WebP、BMP、GIF 等格式")),
       .icon = QStringLiteral("info_outline"),
       .onSelectFiles = [this] { selectFile(); },
       .allowMultiple = true,
       .allowedExtensions = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"), QStringLiteral("BMP"),
                             QStringLiteral("GIF")},
       .onFilesDropped =
           [this](const QStringList& paths) {
             if (!paths.isEmpty()) (void)loadImage(paths.first());
           }}));
  emptyColumn->addWidget(emptyBox_);
  stack_->addWidget(emptyHolder);

  // Page 1, shown while loading_ is set.
  auto* busy = new QWidget(stack_);
  auto* busyColumn = new QVBoxLayout(busy);
  busyColumn->addStretch(1);
  busyColumn->addWidget(new core::widgets::ProgressRing(32, false, busy), 0, Qt::AlignHCenter);
  auto* analyzing = pageText(busy, core::theme::TextRole::bodyMedium, "secondary");
  analyzing->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(analyzing, t("image_tools.info.analyzing", QString::fromUtf8("正在分析图片...")));
  busyColumn->addWidget(analyzing);
  busyColumn->addStretch(1);
  stack_->addWidget(busy);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("image_info_preview_card"));
  stylePageCard(card);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(Insets::all(Spacing::lg));
  cardColumn->setSpacing(Spacing::mdPlus);
  preview_ = new FittedImageView(card);
  // The two greys are fixed and do not follow the theme, so the pattern looks alike in light and
  // dark.
  preview_->setCheckerboard(FittedImageView::Checkerboard{10, QColor(0xE0, 0xE0, 0xE0), QColor(0xF5, 0xF5, 0xF5)});
  cardColumn->addWidget(preview_, 1);
  auto* footer = new QHBoxLayout();
  footer->addWidget(pageIcon(card, QStringLiteral("image"), 18,
                             [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
  previewName_ = pageText(card, core::theme::TextRole::bodyMedium);
  // With the Ignored policy the label's text has no say in the width, so a long file name cannot
  // push the card wider.
  previewName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  footer->addWidget(previewName_, 1);
  auto* replace = pageButton(card, QStringLiteral("image_info_replace"), "text", QStringLiteral("swap_horiz"));
  replace->setText(t("image_tools.info.replace_image", QString::fromUtf8("更换")));
  connect(replace, &QPushButton::clicked, this, [this] { selectFile(); });
  footer->addWidget(replace);
  cardColumn->addLayout(footer);

  auto* facts = new QWidget;
  auto* factsColumn = new QVBoxLayout(facts);
  factsColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::md, Spacing::none);
  factsColumn->setSpacing(Spacing::xxl);
  failureNote_ = new PageFailureNote(QStringLiteral("image_info_failure"), facts);
  factsColumn->addWidget(failureNote_);
  // The label pointers are collected anew below, one inner list for each section, in the order in
  // which refresh() reads them.
  values_.clear();
  for (const auto& def : imageInfoSections()) {
    auto* box = new QFrame(facts);
    box->setObjectName(QStringLiteral("image_info_section_") + QString::fromLatin1(def.icon));
    stylePageCard(box, 12);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
    column->setSpacing(Spacing::md);
    auto* header = new QHBoxLayout();
    header->addWidget(pageIcon(box, QString::fromLatin1(def.icon), 20,
                               [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
    auto* title = pageText(box, core::theme::TextRole::titleSmall);
    core::widgets::setPlainText(title, t(def.key, QString::fromUtf8(def.fallback)));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addWidget(pageDivider(box));
    QList<QLabel*> values;
    for (const auto& row : def.rows) {
      auto* rowLayout = new QHBoxLayout();
      auto* label = pageText(box, core::theme::TextRole::bodyMedium, "muted");
      core::widgets::setPlainText(label, t(row.key, QString::fromUtf8(row.fallback)));
      // Between 80 and 120 pixels for the label keeps the value column roughly aligned from row to
      // row; beyond that the two share the width 24 to 76.
      label->setMinimumWidth(80);
      label->setMaximumWidth(120);
      auto* value = pageText(box, core::theme::TextRole::bodyMedium);
      value->setWordWrap(true);
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      QFont font = value->font();
      font.setWeight(QFont::Medium);
      value->setFont(font);
      rowLayout->addWidget(label, 24, Qt::AlignTop);
      rowLayout->addWidget(value, 76, Qt::AlignTop);
      column->addLayout(rowLayout);
      values.append(value);
    }
    factsColumn->addWidget(box);
    values_.append(values);
  }
  // Takes up the spare height, so the cards stay at the top at their own size.
  factsColumn->addStretch(1);
  auto* scroller = new QScrollArea;
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(facts);
  // Page 2, for a finished load, whether it brought facts or a failure.
  stack_->addWidget(new AdaptivePair(card, scroller, {.rowWidth = 900, .rowGap = 24, .columnGap = 24, .margin = 24}));

  auto* frame = new ImageToolLayout({.title = t("image_tools.info.title", QString::fromUtf8("图片基本信息")),
                                     .subtitle = t("image_tools.catalog.tool.image_info.subtitle",
                                                   QString::fromUtf8("尺寸、格式、文件大小等")),
                                     .icon = QStringLiteral("info_outline"),
                                     .content = stack_});
  clear_ = addAppBarAction(frame, QStringLiteral("image_info_clear"), QStringLiteral("clear"),
                           t("image_tools.common.clear", QString::fromUtf8("清空")));
  connect(clear_, &QToolButton::clicked, this, [this] { clearImage(); });
  return frame;
}

// Writes the current state into the widgets; it reads their pointers unchecked, so build() has to
// come first.
void ImageInfoPage::refresh() {
  clear_->setVisible(imagePath_.has_value());
  // No path gives 0, a path being read gives 1, anything else 2. A failed read also lands on 2,
  // with the note above rows of dashes.
  showStackPage(stack_, !imagePath_ ? 0 : loading_ ? 1 : 2);
  const auto& s = ThemeContextX::scheme(this);
  // HexArgb writes the colors as #AARRGGBB, which style sheets accept, so the alpha of a theme
  // color is kept. A drag over the box swaps both colors and widens the border from 1 to 2 pixels.
  emptyBox_->setStyleSheet(
      QStringLiteral("QFrame#image_info_empty_box { background: %1; border: %2px solid %3; border-radius: 16px; }")
          .arg(toQColor(dragging_ ? s.primaryContainer : s.surfaceContainerLow).name(QColor::HexArgb),
               dragging_ ? QStringLiteral("2") : QStringLiteral("1"),
               toQColor(dragging_ ? s.primary : s.outlineVariant).name(QColor::HexArgb)));
  // The widgets below sit on page 2, which is not on show in these two states, so their old
  // content can wait.
  if (!imagePath_ || loading_) return;
  preview_->setPath(*imagePath_);
  core::widgets::setPlainText(previewName_, QFileInfo(*imagePath_).fileName());
  // Passed on when empty too, so that a good load after a failed one also reaches the note.
  failureNote_->setFailure(failure_);
  const auto shown = sections();
  // Both lists are checked at both levels, so a row without a label, or a label without a row, is
  // skipped.
  for (int sIndex = 0; sIndex < shown.size() && sIndex < values_.size(); ++sIndex) {
    for (int r = 0; r < shown[sIndex].size() && r < values_[sIndex].size(); ++r) {
      // A file's own fields: a few lines of each are all that is laid out.
      core::widgets::setPlainText(values_[sIndex][r], core::widgets::textStart(shown[sIndex][r].value, 500, 4).text);
    }
  }
}

}  // namespace features::image_tools
