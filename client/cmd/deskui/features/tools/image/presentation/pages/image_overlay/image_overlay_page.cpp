/*
 * Shows image files as a stack of layers to arrange, preview and merge into one picture. The
 * page's fields hold the state: the layer stack, the anchor, the output folder, the suffix and a
 * busy flag. Most gestures end in a small edit method that changes this state and asks for a
 * rebuild; buildFrame then makes the widgets anew from it, and afterBuild hands the layers to the
 * new preview. Opacity and suffix changes skip the rebuild. Files from the picker, a folder or a
 * drop all go through addImageFiles, a coroutine that loads them one at a time, and doOverlay
 * works on a snapshot of the state.
 */
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_settings.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Squares of 10 from the top-left corner, 0xFFBDBDBD where column + row is even, else 0xFFF5F5F5.
void paintOverlayCheckerboard(QPainter& painter, const QRectF& area) {
  const QColor grey = QColor::fromRgba(0xFFBDBDBDu);
  const QColor light = QColor::fromRgba(0xFFF5F5F5u);
  // A partial last square is drawn whole: at a height of 25, rows 0, 1 and 2 start at 0, 10 and
  // 20, and the last one reaches 30. The caller's clip has to cut off the rest.
  for (int row = 0; row * 10 < area.height(); ++row) {
    for (int column = 0; column * 10 < area.width(); ++column) {
      painter.fillRect(QRectF(area.left() + column * 10, area.top() + row * 10, 10, 10),
                       (column + row) % 2 == 0 ? grey : light);
    }
  }
}

// A 32 × 32 picture of a layer, cropped to fill, faded while the layer is hidden.
class OverlayLayerThumb final : public QWidget {
 public:
  OverlayLayerThumb(ImageToolThumbnails* thumbnails, QString path, bool hidden, QWidget* parent)
      : QWidget(parent), thumbnails_(thumbnails), path_(std::move(path)), hidden_(hidden) {
    setFixedSize(32, 32);
    if (thumbnails != nullptr) {
      // The signal is shared by all paths in the store, so the check below keeps a row from
      // repainting for another row's picture. With the widget as context, the connection ends when
      // the row is deleted.
      connect(thumbnails, &ImageToolThumbnails::ready, this, [this](const QString& p) {
        if (p == path_) {
          update();
        }
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    // Filled at full opacity before the fade is set, so a hidden layer's picture shows at 40 %
    // over this colour and not over whatever lies behind the row.
    painter.fillPath(shape, toQColor(ThemeContextX::scheme(this).surfaceContainerHighest));
    if (thumbnails_) {
      painter.setOpacity(hidden_ ? 0.4 : 1.0);
      paintImageToolThumbnail(painter, QRectF(rect()), thumbnails_->get(path_), true, 4);
    }
  }

 private:
  // Not owned here: the page creates the store and the row only watches it. Once the store is
  // gone, paintEvent draws just the rounded background.
  QPointer<ImageToolThumbnails> thumbnails_;
  QString path_;
  bool hidden_;
};


}  // namespace

// ---- OverlayPreviewPane ----

OverlayPreviewPane::OverlayPreviewPane(ImageToolThumbnails* pictures, QWidget* parent)
    : QWidget(parent), pictures_(pictures) {
  setObjectName(QStringLiteral("image_overlay_preview"));
  // The layers are painted, not made of child widgets, so a screen reader gets a graphic whose
  // name setLayers builds from the visible layers.
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  setMinimumSize(120, 120);
  auto* label = core::widgets::plainLabel({}, this);
  label->setObjectName(QStringLiteral("image_overlay_preview_message"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Kept as a plain QWidget pointer and cast back to QLabel in message and refreshMessage, so
  // nothing but a QLabel may be stored here.
  label_ = label;
  if (pictures != nullptr) {
    // No path filter, unlike in the row thumbnails: a picture that becomes ready repaints the
    // whole pane, whichever layer it belongs to.
    connect(pictures, &ImageToolThumbnails::ready, this, [this] { update(); });
  }
  // Must come after label_ is set, because refreshMessage uses the label without a null check.
  core::i18n::followTexts(this, [this](const auto&) { refreshMessage(); });
}

// The pane keeps its own copy of the layers, so a change to the page's stack shows only after the
// next call. Hidden layers are left out of the accessible name: with a.png, a hidden b.png and
// c.png it reads "a.png, c.png", and it is empty when nothing is visible.
void OverlayPreviewPane::setLayers(const QList<OverlayImage>& images, const QString& position) {
  images_ = images;
  position_ = position;
  QStringList names;
  for (const auto& image : images_) {
    if (image.isVisible) {
      names << image.name;
    }
  }
  setAccessibleName(names.join(QStringLiteral(", ")));
  refreshMessage();
  update();
}

// isHidden tells whether the label itself was hidden, whereas isVisible would also be false while
// a parent is not yet on screen. The answer is therefore right before the page is first shown.
QString OverlayPreviewPane::message() const {
  return label_->isHidden() ? QString() : static_cast<QLabel*>(label_)->text();
}

void OverlayPreviewPane::refreshMessage() {
  auto* label = static_cast<QLabel*>(label_);
  // False for an empty list too, which is why the empty case is tested first and gets its own
  // text. When some layer is visible the label keeps its old text and is merely hidden, so message
  // must look at the hidden flag before the text.
  const bool anyVisible = std::any_of(images_.begin(), images_.end(), [](const OverlayImage& i) { return i.isVisible; });
  if (images_.isEmpty()) {
    core::widgets::setPlainText(label, core::i18n::tr(this, QStringLiteral("image_tools.overlay.no_layers_preview"),
                                                      QString::fromUtf8("添加图层后显示预览")));
  } else if (!anyVisible) {
    core::widgets::setPlainText(label, core::i18n::tr(this, QStringLiteral("image_tools.overlay.all_layers_hidden"),
                                                      QString::fromUtf8("所有图层都已隐藏")));
  }
  label->setVisible(images_.isEmpty() || !anyVisible);
}

// Uses the same call as paintEvent, so both agree on where a layer lies; change them together. The
// index counts hidden layers as well: with a hidden base and two visible layers the result has two
// rectangles, and neither is placed by the rule for the base. A layer whose picture has not
// arrived yet still gets its rectangle.
QList<QRectF> OverlayPreviewPane::shownRects() const {
  QList<QRectF> out;
  for (qsizetype i = 0; i < images_.size(); ++i) {
    if (images_[i].isVisible) {
      out << overlayPreviewRect(QSizeF(size()), QSize(images_[i].width, images_[i].height), i == 0, position_);
    }
  }
  return out;
}

void OverlayPreviewPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The label is in no layout, so it is placed by hand on each resize. In a pane of 400 × 300 it
  // gets 368 × 268, starting at 16, 16.
  label_->setGeometry(rect().adjusted(16, 16, -16, -16));
}

void OverlayPreviewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  // The label's hidden flag is the one switch between text and layers, so the two cannot show
  // together. The label is a child widget and is drawn on top of this fill afterwards.
  if (!label_->isHidden()) {
    painter.fillRect(rect(), toQColor(ThemeContextX::scheme(this).surface));
    return;
  }
  paintOverlayCheckerboard(painter, rect());
  for (qsizetype i = 0; i < images_.size(); ++i) {
    const OverlayImage& image = images_[i];
    if (!image.isVisible || !pictures_) {
      continue;
    }
    // A null picture is passed over for now; the ready signal connected in the constructor
    // repaints the pane when one arrives.
    const QImage picture = pictures_->get(image.path);
    if (picture.isNull()) {
      continue;
    }
    // QPainter takes an opacity from 0 to 1 and keeps it until it is changed, so it is set anew
    // for each layer; otherwise a layer would inherit the fade of the one below it.
    painter.setOpacity(std::clamp(image.opacity, 0.0, 1.0));
    // The kept picture is a smaller copy: drawn into the layer's own size.
    painter.drawImage(overlayPreviewRect(QSizeF(size()), QSize(image.width, image.height), i == 0, position_), picture);
  }
  painter.setOpacity(1);
}

// ---- the page ----

ImageOverlayPage::ImageOverlayPage(QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_overlay_page"), parent),
      thumbnails_(new ImageToolThumbnails(96, this)),
      pictures_(new ImageToolThumbnails(1024, this)) {
  // Kept in the constructor's body, when both thumbnail stores and the stack exist: buildFrame
  // uses the stores without a null check.
  startPage();
}

// The base has index 0 and takes no number, so the number equals the index: in a stack of three
// the labels are the base, 1 and 2.
QString ImageOverlayPage::layerLabel(int index) const {
  return index == 0 ? text("image_tools.overlay.base_image", "底图")
                    : text("image_tools.overlay.layer_n", "图层 {n}", {{"n", index}});
}

ImageToolLayout* ImageOverlayPage::buildFrame() {
  // Both are cleared first because the empty state creates neither. After such a build preview and
  // layerList return null, not widgets of the earlier frame.
  preview_ = nullptr;
  list_ = nullptr;
  QSet<QString> listed;
  for (const auto& image : stack_.images()) {
    listed.insert(image.path);
  }
  // Done on every build, so removing or clearing layers needs no thumbnail handling of its own.
  // Both stores are keyed by path and get the same set.
  thumbnails_->keepOnly(listed);
  pictures_->keepOnly(listed);
  if (stack_.isEmpty()) {
    return new ImageToolLayout({.title = text("image_tools.overlay.title", "图片叠加"),
                                .icon = QStringLiteral("layers"),
                                .content = buildEmptyState()});
  }
  ActionBottomBar* bar = nullptr;
  const auto count = static_cast<int>(stack_.images().size());
  // With a single layer there is nothing to merge, so the bar stays null and no start button
  // exists.
  if (count >= 2) {
    // During a run the button gets an empty function in place of an action. doOverlay tests
    // processing_ as well, since it is public and can be called without the button.
    bar = new ActionBottomBar(
        {.primaryLabel = processing_ ? text("image_tools.layout.processing", "处理中...")
                                     : text("image_tools.overlay.start_overlay", "开始叠加"),
         .primaryIcon = QStringLiteral("merge"),
         .onPrimary = processing_ ? std::function<void()>() : [this] { doOverlay(); },
         .isProcessing = processing_,
         .leading = core::widgets::plainLabel(text("image_tools.overlay.layers", "{count} 个图层", {{"count", count}}))});
    bar->primaryButton()->setObjectName(QStringLiteral("image_overlay_start"));
  }
  auto* frame = new ImageToolLayout({.title = text("image_tools.overlay.title", "图片叠加"),
                                     .icon = QStringLiteral("layers"),
                                     .content = scrollWhenShort(buildMainContent(), 440),
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar});
  // The result may be null, in which case there is no button to name.
  if (auto* clear = addImageToolAppBarAction(frame, QStringLiteral("clear_all"), text("image_tools.common.clear", "清空"),
                                             [this] { clearLayers(); })) {
    clear->setObjectName(QStringLiteral("image_overlay_clear"));
  }
  return frame;
}

// buildMainContent creates the preview without layers, and this step fills it. After an empty
// state preview_ is null and refreshPreview does nothing.
void ImageOverlayPage::afterBuild() { refreshPreview(); }

void ImageOverlayPage::refreshPreview() {
  if (preview_) {
    preview_->setLayers(stack_.images(), position_);
  }
}

// Stands in for the whole content while the stack is empty. Its callbacks are the same methods
// that the header buttons and the later drop target use, so a first file takes the same path as
// any further one.
QWidget* ImageOverlayPage::buildEmptyState() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone(
      {.title = text("image_tools.overlay.select_image", "添加需要叠加的图片"),
       .subtitle = text("image_tools.overlay.drop_hint",
                        "选择多张图片，将按照图层顺序叠加\n第一张为底图，后面的依次叠加在上方\n支持拖拽文件或文件夹"),
       .icon = QStringLiteral("layers"),
       .onSelectFiles = [this] { addImages(); },
       .onSelectFolder = [this] { addImagesFromFolder(); },
       .allowMultiple = true,
       .allowedExtensions = {"JPG", "PNG", "WebP", "BMP"},
       .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
  zone->setObjectName(QStringLiteral("image_overlay_drop_zone"));
  column->addWidget(zone);
  return holder;
}

QWidget* ImageOverlayPage::buildHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("image_overlay_header"));
  auto* main = new QBoxLayout(QBoxLayout::LeftToRight, header);
  main->setContentsMargins(Insets::none);
  main->setSpacing(Spacing::md);
  auto* chip = new QFrame(header);
  chip->setObjectName(QStringLiteral("image_overlay_count_chip"));
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::lg, Spacing::xs);
  chipRow->setSpacing(Spacing::sm);
  chipRow->addWidget(imageToolIcon(QStringLiteral("layers"), 16,
                                   [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondary); }, chip));
  auto* count = core::widgets::plainLabel(
      text("image_tools.overlay.layers", "{count} 个图层", {{"count", static_cast<int>(stack_.images().size())}}), chip);
  count->setObjectName(QStringLiteral("image_overlay_count"));
  chipRow->addWidget(count);
  // The selector names the chip itself, so its background and rounding do not spread to the icon
  // and label inside it.
  core::theme::onThemeChange(chip, [chip] {
    chip->setStyleSheet(QStringLiteral("QFrame#image_overlay_count_chip { background: %1; border-radius: 12px; }")
                            .arg(toQColor(ThemeContextX::scheme(chip).secondaryContainer).name()));
  });
  auto* chipHolder = new QHBoxLayout;
  chipHolder->addWidget(chip);
  chipHolder->addStretch(1);
  main->addLayout(chipHolder, 2);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::md);
  buttons->addStretch(1);
  auto* add = new QPushButton(text("image_tools.overlay.add_layer", "添加图层"), header);
  add->setObjectName(QStringLiteral("image_overlay_add_layer"));
  add->setAutoDefault(false);
  // A QCoro task starts when it is called and runs on after the returned object is dropped, so the
  // click handler needs no co_await.
  connect(add, &QPushButton::clicked, this, [this] { addImages(); });
  auto* folder = new QPushButton(text("image_tools.overlay.add_folder", "添加文件夹"), header);
  folder->setObjectName(QStringLiteral("image_overlay_add_folder"));
  folder->setAutoDefault(false);
  connect(folder, &QPushButton::clicked, this, [this] { addImagesFromFolder(); });
  buttons->addWidget(add);
  buttons->addWidget(folder);
  main->addLayout(buttons, 3);
  // Narrower than medium: the chip above, the buttons below at the end.
  onImageToolResize(header, [main](QSize size) {
    main->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(size.width()) ? QBoxLayout::LeftToRight
                                                                                     : QBoxLayout::TopToBottom);
  });
  return header;
}

// The index is fixed into the row's click handlers, so a row is valid only for the order it was
// built from. Any edit that adds, removes or moves layers must therefore schedule a rebuild.
QWidget* ImageOverlayPage::buildLayerItem(int index) {
  const OverlayImage& image = stack_.images().at(index);
  const bool selected = stack_.selected() == index;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("image_overlay_layer:") + image.path);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::xs, Spacing::xs);
  line->setSpacing(Spacing::sm);
  line->addWidget(imageToolIcon(QStringLiteral("drag_indicator"), 18,
                                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }, row));
  auto* eye = new QToolButton(row);
  eye->setObjectName(QStringLiteral("image_overlay_layer_visibility"));
  const QString eyeText = image.isVisible ? text("image_tools.overlay.hide", "隐藏") : text("image_tools.overlay.show", "显示");
  eye->setToolTip(eyeText.toHtmlEscaped());
  eye->setAccessibleName(eyeText);
  eye->setAutoRaise(true);
  eye->setIconSize(QSize(18, 18));
  // Copied out, because the theme callbacks run again long after this method ends, when the
  // reference into the stack may no longer hold.
  const bool visible = image.isVisible;
  core::theme::onThemeChange(eye, [eye, visible] {
    eye->setIcon(core::theme::MaterialIcons::icon(visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                                  toQColor(ThemeContextX::scheme(eye).onSurfaceVariant), 18));
  });
  connect(eye, &QToolButton::clicked, this, [this, index] { toggleVisible(index); });
  line->addWidget(eye);
  line->addWidget(new OverlayLayerThumb(thumbnails_, image.path, !image.isVisible, row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::none);
  auto* label = core::widgets::plainLabel(layerLabel(index), row);
  auto* name = core::widgets::plainLabel(image.name, row);
  core::widgets::markAccessibleContent(name);  // a file's name, not a text of the interface
  texts->addWidget(label);
  texts->addWidget(name);
  line->addLayout(texts, 1);
  // Being selected wins over being hidden: a hidden layer that is selected gets the secondary
  // colour in bold, and one that is not selected gets the neutral tone. The file name keeps one
  // colour in all cases.
  core::theme::onThemeChange(row, [row, label, name, selected, visible] {
    const auto& scheme = ThemeContextX::scheme(row);
    const QColor tone = selected ? toQColor(scheme.secondary)
                        : visible ? toQColor(scheme.onSurface)
                                  : toQColor(ThemeContextX::statusVisual(row).neutral);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(tone.name()).arg(selected ? 700 : 500));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(toQColor(scheme.onSurfaceVariant).name()));
  });
  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("image_overlay_layer_remove"));
  const QString removeText = text("image_tools.common.remove", "删除");
  remove->setToolTip(removeText.toHtmlEscaped());
  remove->setAccessibleName(removeText);
  remove->setAutoRaise(true);
  remove->setIconSize(QSize(16, 16));
  core::theme::onThemeChange(remove, [remove] {
    remove->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(ThemeContextX::scheme(remove).onSurfaceVariant), 16));
  });
  // Works on the layer index, not the list row; in a list of three the top row removes index 2.
  connect(remove, &QToolButton::clicked, this, [this, index] { removeLayer(index); });
  line->addWidget(remove);
  return row;
}

QWidget* ImageOverlayPage::buildLayerListPane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("image_overlay_layer_pane"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* heading = core::widgets::plainLabel(text("image_tools.overlay.layer_list", "图层列表"), pane);
  heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
  column->addWidget(heading);
  list_ = new QListWidget(pane);
  list_->setObjectName(QStringLiteral("image_overlay_layers"));
  list_->setAccessibleName(text("image_tools.overlay.layer_list", "图层列表"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  const auto count = static_cast<int>(stack_.images().size());
  // The top layer first, the base last.
  for (int row = 0; row < count; ++row) {
    const int index = stack_.indexOfRow(row);
    auto* item = new QListWidgetItem(list_);
    // The row's widget shows the texts; the item itself draws none and is named for the screen reader.
    item->setData(Qt::AccessibleTextRole, layerLabel(index) + QStringLiteral(", ") + stack_.images().at(index).name);
    // A list item does not take its size from the widget placed on it, and this item has no text
    // to measure, so the height must be given here.
    item->setSizeHint(QSize(200, 48));
    list_->setItemWidget(item, buildLayerItem(index));
  }
  if (const auto& selected = stack_.selected()) {
    // Turns a layer index into a row: with 4 layers, index 3 is row 0 and the base is row 3. It
    // runs before the signal below is connected, so restoring the selection does not call
    // selectLayer and start another rebuild.
    list_->setCurrentRow(count - 1 - *selected);
  }
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list loses its current item, and that leaves the stack's selection
    // alone. A row that is already selected is ignored too, which avoids a needless rebuild; -1
    // stands for no selection, as no layer has that index.
    if (row >= 0 && stack_.indexOfRow(row) != stack_.selected().value_or(-1)) {
      selectLayer(stack_.indexOfRow(row));
    }
  });
  // Qt reports the target as the row before which the item goes, counted before the move: dragging
  // row 0 just below row 1 gives start 0 and row 2, not 1.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) { reorderRows(start, row); });
  column->addWidget(list_, 1);
  core::theme::onThemeChange(list_, [this] {
    // buildFrame resets list_ to null, so the callback has to test it before styling.
    if (list_) {
      list_->setStyleSheet(QStringLiteral("QListWidget#image_overlay_layers { background: transparent; } "
                                          "QListWidget#image_overlay_layers::item:selected { background: %1; border-radius: 8px; }")
                               .arg(toQColor(ThemeContextX::scheme(list_).secondaryContainer).name()));
    }
  });
  return pane;
}

QWidget* ImageOverlayPage::buildMainContent() {
  // Takes drops over the whole content, so more files can be added while layers are already there.
  auto* main = new ImageToolDropTarget([this](const QStringList& paths) { handleDroppedFiles(paths); });
  main->setObjectName(QStringLiteral("image_overlay_main"));
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::xl));
  column->setSpacing(Spacing::lg);
  column->addWidget(buildHeader());
  auto* split = new QWidget(main);
  split->setObjectName(QStringLiteral("image_overlay_split"));
  auto* arrange = new QBoxLayout(QBoxLayout::LeftToRight, split);
  arrange->setContentsMargins(Insets::none);
  arrange->setSpacing(Spacing::lg);
  QWidget* listPane = buildLayerListPane();
  arrange->addWidget(listPane);
  auto* previewFrame = new QFrame(split);
  previewFrame->setObjectName(QStringLiteral("image_overlay_preview_frame"));
  auto* previewColumn = new QVBoxLayout(previewFrame);
  // Leaves one pixel on each side for the frame's border, which the preview would otherwise cover.
  previewColumn->setContentsMargins(1, 1, 1, 1);
  preview_ = new OverlayPreviewPane(pictures_, previewFrame);
  previewColumn->addWidget(preview_);
  core::theme::onThemeChange(previewFrame, [previewFrame] {
    previewFrame->setStyleSheet(QStringLiteral("QFrame#image_overlay_preview_frame { border: 1px solid %1; border-radius: 12px; }")
                                    .arg(toQColor(ThemeContextX::semantic(previewFrame).divider).name()));
  });
  arrange->addWidget(previewFrame, 1);
  // Beside the preview where the width allows a side list, else above it at the compact height.
  onImageToolResize(split, [arrange, listPane](QSize size) {
    // A fixed width or height sets both the minimum and the maximum, and these outlast a change of
    // direction. Each branch therefore first lifts the limits the other one set; without that, a
    // list moved above the preview would keep its narrow side width.
    if (overlayListBesidePreview(size.width())) {
      arrange->setDirection(QBoxLayout::LeftToRight);
      listPane->setMinimumHeight(0);
      listPane->setMaximumHeight(QWIDGETSIZE_MAX);
      listPane->setFixedWidth(static_cast<int>(
          core::layout::AppLayoutConstraints::proportionalWidth(size.width(), 0.26, 240, 320)));
    } else {
      arrange->setDirection(QBoxLayout::TopToBottom);
      listPane->setMinimumWidth(0);
      listPane->setMaximumWidth(QWIDGETSIZE_MAX);
      listPane->setFixedHeight(overlayCompactLayerListHeight(size.height()));
    }
  });
  column->addWidget(split, 1);
  return main;
}

// The panel gets the values as they are at build time and reports changes through the callbacks.
// Opacity arrives as a percentage, and a suffix is only stored until doOverlay reads it.
QWidget* ImageOverlayPage::buildSettingsPanel() {
  return new OverlaySettingsPanel({.context = this,
                                   .position = position_,
                                   .selected = stack_.selected(),
                                   .images = stack_.images(),
                                   .outputDir = outputDir_,
                                   .suffix = suffix_,
                                   .onPositionChanged = [this](const QString& p) { setPosition(p); },
                                   .onOpacityChanged = [this](double v) { setSelectedOpacity(v); },
                                   .onSuffixChanged = [this](const QString& s) { setSuffix(s); },
                                   .onSelectOutputDir = [this] { selectOutputDir(); }});
}

// ---- edits ----

void ImageOverlayPage::selectLayer(std::optional<int> index) {
  stack_.select(index);
  scheduleRebuild();
}

void ImageOverlayPage::removeLayer(int index) {
  stack_.removeAt(index);
  scheduleRebuild();
}

void ImageOverlayPage::toggleVisible(int index) {
  // The index comes from a handler made when the row was built, and at needs one that is in range.
  // Outside it the click has no effect and no rebuild is scheduled.
  if (index >= 0 && index < stack_.images().size()) {
    stack_.setVisible(index, !stack_.images().at(index).isVisible);
    scheduleRebuild();
  }
}

void ImageOverlayPage::reorderRows(int oldRow, int newRow) {
  // These are list rows as the model reports them, top layer first, and they are passed on without
  // conversion to layer indexes.
  stack_.reorderRows(oldRow, newRow);
  scheduleRebuild();
}

void ImageOverlayPage::setPosition(const QString& position) {
  position_ = position;
  scheduleRebuild();
}

// Takes a percentage and stores a fraction: 35 becomes 0.35, the scale the preview paints with.
void ImageOverlayPage::setSelectedOpacity(double percent) {
  // A slider under the pointer: the preview follows in place, the frame stays.
  stack_.setSelectedOpacity(percent / 100);
  refreshPreview();
}

void ImageOverlayPage::clearLayers() {
  // Files still loading would otherwise be appended after the stack was emptied, and the cleared
  // page would fill up again.
  dropPendingAdds();
  stack_.clear();
  scheduleRebuild();
}

// ---- gathering ----

QCoro::Task<> ImageOverlayPage::addImages() {
  // The page may be deleted while the picker is open, so the pointer is tested before any member
  // is used. No result and an empty choice both end here without a message.
  QPointer<ImageOverlayPage> self(this);
  const auto picked = co_await OverlayActions::pickFiles(text("image_tools.overlay.select_images", "选择需要叠加的图片"));
  if (self && picked && !picked->isEmpty()) {
    co_await addImageFiles(*picked);
  }
}

QCoro::Task<> ImageOverlayPage::addImagesFromFolder() {
  // The scan lambda captures nothing and works on the folder alone; the page comes in again only
  // when the found paths go to addImageFiles.
  co_await addFromPickedFolder(text("image_tools.overlay.select_folder", "选择图片文件夹"), [](QString folder) { return OverlayActions::scanFolder(folder); },
                               [this](QStringList paths) { return addImageFiles(paths); });
}

QCoro::Task<> ImageOverlayPage::handleDroppedFiles(QStringList paths) {
  co_await addFromDrop(paths, [](QStringList dropped) { return OverlayActions::resolveDroppedPaths(dropped); },
                       [this](QStringList found) { return addImageFiles(found); });
}

// The list is taken by value so that it lives in the coroutine's frame; a reference could outlast
// the caller's list at the first suspension. Loading one file after another keeps the given order,
// so in an empty stack the first file that loads becomes the base.
QCoro::Task<> ImageOverlayPage::addImageFiles(QStringList paths) {
  QPointer<ImageOverlayPage> self(this);
  auto token = alive();
  QSet<QString> seen;
  QStringList skipped;
  for (const QString& path : paths) {
    // Duplicates are skipped without a warning. The seen set also catches a repeated path that
    // failed to load and so never reached the stack: given a, bad, bad, the failure is listed
    // once.
    if (stack_.contains(path) || seen.contains(path)) {
      continue;
    }
    seen.insert(path);
    const auto load = co_await OverlayActions::loadImage(path);
    // Both are checked after every wait, before any member is touched. If either fails, the rest
    // of the batch is dropped and no warning appears.
    if (!token || !self) {
      co_return;
    }
    // append refuses a path that another gesture added meanwhile.
    if (!load.item) {
      skipped << skippedEntry(path, load);
    } else if (stack_.append(*load.item)) {
      // Asked for after each file, so layers show up while later ones are still loading.
      scheduleRebuild();
    }
  }
  // Reports the whole batch once at the end, not file by file.
  warnNotAdded(skipped);
}

void ImageOverlayPage::selectOutputDir() {
  // Cancelling gives no value and keeps the folder chosen before.
  if (const auto folder = pickImageToolFolder(text("image_tools.common.output_dir", "选择输出目录"))) {
    outputDir_ = *folder;
    scheduleRebuild();
  }
}

// ---- writing ----

QCoro::Task<> ImageOverlayPage::doOverlay() {
  if (processing_) {
    co_return;
  }
  // The start button exists only from two layers on, but this method is public and so checks for
  // itself. Hidden layers count as well.
  if (stack_.images().size() < 2) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.overlay.at_least_2", "请至少添加2张图片"));
    }
    co_return;
  }
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    // Still empty means the folder choice was cancelled. The run ends before processing_ is set,
    // so the start button stays usable.
    if (outputDir_.isEmpty()) {
      co_return;
    }
  }
  // Set before the first co_await, so a second call that comes in during the run returns at the
  // top.
  processing_ = true;
  scheduleRebuild();
  // Blanks around the suffix are dropped: " _v2 " becomes "_v2", and one made of blanks alone
  // becomes "_overlay". The stored suffix_ stays as typed.
  const QString trimmed = suffix_.trimmed();
  // The layers as they stand now: edits while the run goes never mix into its file.
  OverlayRequest request{.decodeFailedMessage = text("image_tools.common.decode_failed", "无法解析图片"),
                         .position = position_,
                         .layers = stack_.images(),
                         .outputFolder = outputDir_,
                         .fileSuffix = trimmed.isEmpty() ? QStringLiteral("_overlay") : trimmed};
  // The lambda is mutable because it moves the request out of its capture, so it can deliver the
  // request only once.
  co_await writeAndReport([request = std::move(request)]() mutable { return OverlayActions::doOverlay(std::move(request)); },
                          [this] {
                            // Frees the page for the next run; if it were left out, the bar would
                            // stay on its processing label and doOverlay would return at once.
                            processing_ = false;
                            scheduleRebuild();
                          },
                          {.successTitle = text("image_tools.overlay.complete", "叠加完成！"),
                           .failureKey = QStringLiteral("image_tools.overlay.failed"),
                           .failureFallback = QString::fromUtf8("叠加失败: {error}")});
}

}  // namespace features::image_tools
