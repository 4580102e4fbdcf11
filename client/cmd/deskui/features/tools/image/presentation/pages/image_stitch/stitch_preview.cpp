/*
 * Draws a scaled preview of the selected images as they will be stitched, once inline in a bar and
 * once in a large dialog. Settings come in through the bar, which passes them to the inline
 * preview and keeps a copy for the dialog it opens. Both views filter the selected images, ask
 * stitchOutputLayout() for tile boxes that suit their room, and hand boxes and paths to a shared
 * canvas class that paints from the thumbnail cache. Tile boxes and paths are matched by position,
 * so both must come from the same filtered list. Text and icon colours follow the stitch
 * background, or whatever shows through when there is none.
 */
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"

#include <QEvent>

#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key is read as Latin-1 but the fallback as UTF-8, since the fallbacks here hold Chinese text
// that Latin-1 would garble.
QString stitchPreviewText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Whether the ink stands on a light ground: the background's light rule, or without a background
// what shows through (light ink on a light page would hide the strip's texts and button).
bool inkOnLight(const std::optional<QColor>& background, bool throughIsLight) {
  return background ? isLightStitchBackground(background) : throughIsLight;
}

// The page's surface, which shows through the strip without a background.
bool lightPage(const QWidget* context) {
  return isLightStitchBackground(toQColor(ThemeContextX::scheme(context).surface));
}

// Black or white at the given opacity, by inkOnLight.
QColor stitchInk(bool onLightGround, double onLight, double onDark) {
  // The two opacities differ by ground because black and white ink need different strengths: with
  // 0.54 and 0.70, a light ground gets black at 54 % and a dark one white at 70 %.
  QColor ink = onLightGround ? QColor(Qt::black) : QColor(Qt::white);
  ink.setAlphaF(onLightGround ? onLight : onDark);
  return ink;
}

// Keeps the order of the items, so that tile i of the resulting layout belongs to the i-th
// selected image.
QList<QSize> stitchSizesOf(const QList<StitchImageItem>& items) {
  QList<QSize> sizes;
  for (const auto& item : items) {
    sizes << QSize(item.width, item.height);
  }
  return sizes;
}

// Paints the tiles of a layout with the pictures the cache holds: on the written picture's
// background when the layout has a canvas, else on the highest surface colour.
class StitchTilesCanvas final : public QWidget {
 public:
  StitchTilesCanvas(ImageToolThumbnails* thumbnails, QWidget* parent) : QWidget(parent), thumbnails_(thumbnails) {
    core::widgets::setAccessibleRole(this, QAccessible::Graphic);
    if (thumbnails != nullptr) {
      // The signal can name a picture that this canvas doesn't show, so only paths in the current
      // list cause a repaint. Using this as the context object ends the connection when the canvas
      // is destroyed.
      connect(thumbnails, &ImageToolThumbnails::ready, this, [this](const QString& path) {
        if (paths_.contains(path)) {
          update();
        }
      });
    }
  }
  // Takes over a new layout and resizes the widget to it; callers size their holder from the
  // canvas afterwards, so this has to run first.
  void setTiles(const StitchTileLayout& layout, const QStringList& paths, const StitchPreviewSettings& settings) {
    layout_ = layout;
    paths_ = paths;
    background_ = settings.backgroundColor;
    // Only a PNG without a background colour counts as transparent, in any letter case: "PNG" with
    // no colour shows the checkerboard, "jpg" with no colour is painted white, and a chosen colour
    // wins for both.
    transparent_ = !settings.backgroundColor && settings.outputFormat.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    // Rounds up so that a fractional edge isn't cut off, and keeps at least one pixel each way: a
    // content of 300.2 by 0 gives a widget of 301 by 1.
    setFixedSize(QSizeF(std::ceil(layout.content.width()), std::ceil(layout.content.height())).toSize().expandedTo(QSize(1, 1)));
    // Needed even after the resize, because new pictures or colours can come with an unchanged
    // size, which causes no repaint by itself.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (layout_.canvas) {
      if (transparent_) {
        painter.save();
        // The checkerboard draws whole squares that can run past the canvas edge, so it is
        // clipped; save and restore keep that clip away from the tiles painted next.
        painter.setClipRect(*layout_.canvas);
        paintStitchCheckerboard(painter, *layout_.canvas);
        painter.restore();
      } else {
        painter.fillRect(*layout_.canvas, background_.value_or(QColor(Qt::white)));
      }
    }
    const QColor tileFill = toQColor(ThemeContextX::scheme(this).surfaceContainerHighest);
    // Stops at the shorter of the two lists, so a layout and a path list of different lengths
    // can't be read past their ends.
    for (qsizetype i = 0; i < layout_.tiles.size() && i < paths_.size(); ++i) {
      const QRectF box = layout_.tiles[i];
      // In stretch mode the picture fills its box exactly, whatever its own proportions, with
      // square corners and no gap. A picture that isn't there yet leaves a plain box, which the
      // ready signal for its path repaints.
      if (layout_.stretch) {
        const QImage picture = thumbnails_ ? thumbnails_->get(paths_[i]) : QImage();
        if (picture.isNull()) {
          painter.fillRect(box, tileFill);
        } else {
          painter.drawImage(box, picture);
        }
        continue;
      }
      // Outside stretch mode the rounded fill goes down first, so it stays visible wherever the
      // thumbnail leaves part of the box open. The radius of 4 is passed to the thumbnail as well,
      // so that both have the same corners.
      QPainterPath shape;
      shape.addRoundedRect(box, 4, 4);
      painter.fillPath(shape, tileFill);
      if (thumbnails_) {
        paintImageToolThumbnail(painter, box, thumbnails_->get(paths_[i]), layout_.cover, 4);
      }
    }
  }

 private:
  QPointer<ImageToolThumbnails> thumbnails_;
  StitchTileLayout layout_;
  QStringList paths_;
  std::optional<QColor> background_;
  bool transparent_ = false;
};

}  // namespace

// Starts with a grey square at the area's top left and alternates by the parity of row plus
// column. Squares are never cut: with a side of 8 and an area 20 wide, columns start at 0, 8 and
// 16 and the last ends at 24, so a caller that paints on a larger surface must clip. The side must
// be above zero, or the loops would not advance.
void paintStitchCheckerboard(QPainter& painter, const QRectF& area, double side) {
  const QColor grey = QColor::fromRgba(0xFFBDBDBDu);
  for (int row = 0; area.top() + row * side < area.bottom(); ++row) {
    for (int column = 0; area.left() + column * side < area.right(); ++column) {
      painter.fillRect(QRectF(area.left() + column * side, area.top() + row * side, side, side),
                       (column + row) % 2 == 0 ? grey : QColor(Qt::white));
    }
  }
}

// ---- CheckerboardWidget ----

CheckerboardWidget::CheckerboardWidget(QWidget* parent) : QWidget(parent) {
  // Lets clicks and wheel turns reach whatever lies beneath, as the pattern is only decoration.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CheckerboardWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // No clip is set here because painting on a widget already ends at its own edges.
  paintStitchCheckerboard(painter, rect());
}

// Builds a new list on each call, in the order of the images, which is also the order of the
// tiles.
QList<StitchImageItem> StitchPreviewSettings::selected() const {
  QList<StitchImageItem> out;
  for (const auto& item : images) {
    if (item.selected) {
      out << item;
    }
  }
  return out;
}

// ---- StitchPreviewWidget ----

StitchPreviewWidget::StitchPreviewWidget(ImageToolThumbnails* thumbnails, QWidget* parent)
    : QScrollArea(parent), thumbnails_(thumbnails) {
  setObjectName(QStringLiteral("image_stitch_preview"));
  setFrameShape(QFrame::NoFrame);
  // relayout() sizes the inner widget itself; a resizable one would be fitted to the viewport and
  // work against that.
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The selectors reach the area itself and, two levels down, the holder inside the viewport, so
  // that the bar's background shows through. They depend on the object name set above.
  setStyleSheet(QStringLiteral("QScrollArea#image_stitch_preview, QScrollArea#image_stitch_preview > QWidget > QWidget "
                               "{ background: transparent; }"));
  // Has no parent here because setWidget() below takes ownership; the canvas and the hint go with
  // it as its children.
  auto* holder = new QWidget;
  canvas_ = new StitchTilesCanvas(thumbnails, holder);
  hint_ = core::widgets::plainLabel({}, holder);
  hint_->setObjectName(QStringLiteral("image_stitch_preview_hint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  setWidget(holder);
}

// Also called again with unchanged settings after a language change, since relayout() is what
// writes the hint text.
void StitchPreviewWidget::setSettings(const StitchPreviewSettings& settings) {
  settings_ = settings;
  relayout();
}

// isHidden() looks at the hint's own state and not at its ancestors', so the text can be read even
// while the window isn't on screen.
QString StitchPreviewWidget::hintText() const { return hint_->isHidden() ? QString() : hint_->text(); }

void StitchPreviewWidget::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

// Switches between two states: a centred hint when nothing is selected, or the canvas with the
// laid-out tiles. Runs on each change of settings and on each resize, because the tile boxes
// depend on the room.
void StitchPreviewWidget::relayout() {
  const QList<StitchImageItem> selected = settings_.selected();
  const QSize viewport = this->viewport()->size();
  if (selected.isEmpty()) {
    // Clears the stored layout so that it doesn't keep the tiles of an earlier selection.
    layout_ = {};
    canvas_->hide();
    hint_->show();
    // Tells two empty cases apart: no images at all asks for some to be added, while images
    // without a selection ask for a choice.
    core::widgets::setPlainText(hint_, settings_.images.isEmpty()
                                           ? stitchPreviewText(this, "image_tools.stitch.empty_preview", "添加图片后显示拼接预览")
                                           : stitchPreviewText(this, "image_tools.stitch.select_to_preview", "请选择要拼接的图片"));
    const QColor ink = stitchInk(inkOnLight(settings_.backgroundColor, lightPage(this)), 0.54, 0.70);
    // The HexArgb form is needed to carry the ink's opacity into the style sheet; the plain name
    // would drop it and give solid black or white.
    hint_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name(QColor::HexArgb)));
    // Hint and holder both take exactly the viewport's size, so the text is centred and nothing is
    // left to scroll.
    hint_->setGeometry(0, 0, viewport.width(), viewport.height());
    widget()->resize(viewport);
    return;
  }
  hint_->hide();
  hint_->clear();
  canvas_->show();
  // Room for a scroll bar is kept either way, so that the bar showing never changes the tiles.
  const QSizeF room(std::max(0, width() - verticalScrollBar()->sizeHint().width()),
                    std::max(0, height() - horizontalScrollBar()->sizeHint().height()));
  // The room comes from the whole widget and not from the viewport, which shrinks once a bar
  // appears: at 600 wide with a bar of 15, the layout gets 585 in both cases. Otherwise a bar
  // could change the tiles, and the new tiles the need for the bar.
  layout_ = stitchOutputLayout(settings_.direction, room, settings_.spacing, settings_.gridColumns, stitchSizesOf(selected),
                               settings_.widthMode, settings_.heightMode, 560);
  QStringList paths;
  for (const auto& item : selected) {
    paths << item.path;
  }
  // The cast holds because the constructor puts a StitchTilesCanvas into this member and nothing
  // here replaces it.
  static_cast<StitchTilesCanvas*>(canvas_)->setTiles(layout_, paths, settings_);
  canvas_->move(0, 0);
  // The holder follows the canvas, so scroll bars appear exactly when the stitch is larger than
  // the viewport.
  widget()->resize(canvas_->size());
  QStringList names;
  for (const auto& item : selected) {
    names << item.name;
  }
  // The tiles are painted and not widgets of their own, so a screen reader learns of the images
  // only through these joined names.
  canvas_->setAccessibleName(names.join(QStringLiteral(", ")));
  core::widgets::markAccessibleContent(canvas_);
}

// ---- StitchPreviewBar ----

StitchPreviewBar::StitchPreviewBar(ImageToolThumbnails* thumbnails, QWidget* parent)
    : QFrame(parent), thumbnails_(thumbnails) {
  setObjectName(QStringLiteral("image_stitch_preview_bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  title_ = core::widgets::plainLabel({}, this);
  header->addWidget(title_, 1);
  hint_ = core::widgets::plainLabel({}, this);
  header->addWidget(hint_);
  fullscreen_ = new QPushButton(this);
  fullscreen_->setObjectName(QStringLiteral("image_stitch_fullscreen"));
  // Keeps the Enter key from pressing this button when the bar sits inside a dialog.
  fullscreen_->setAutoDefault(false);
  fullscreen_->setFlat(true);
  fullscreen_->setCursor(Qt::PointingHandCursor);
  connect(fullscreen_, &QPushButton::clicked, this, [this] { showFullscreenPreview(); });
  header->addWidget(fullscreen_);
  column->addLayout(header);
  preview_ = new StitchPreviewWidget(thumbnails, this);
  column->addWidget(preview_, 1);
  // Built before the page puts it in its scope: the texts come once it is there.
  core::i18n::followTexts(this, [this](const auto&) {
    core::widgets::setPlainText(title_, stitchPreviewText(this, "image_tools.stitch.preview_title", "拼接预览"));
    core::widgets::setPlainText(hint_, stitchPreviewText(this, "image_tools.stitch.scroll_hint", "可滚动查看"));
    fullscreen_->setText(stitchPreviewText(this, "image_tools.stitch.fullscreen_preview", "大屏预览"));
    // Sends the stored settings once more so that the preview's own hint is written in the new
    // language too.
    preview_->setSettings(settings_);
  });
  // The colours are baked into style sheets and into the icon, so a theme change reaches them only
  // when they are built again.
  core::theme::onThemeChange(this, [this] { applyLook(); });
}

void StitchPreviewBar::setSettings(const StitchPreviewSettings& settings) {
  settings_ = settings;
  preview_->setSettings(settings);
  // Matches the check in showFullscreenPreview(), which opens nothing for an empty selection.
  fullscreen_->setEnabled(!settings_.selected().isEmpty());
  applyLook();
}

// Recolours the bar from the stitch background. Without one the bar is transparent and the page's
// surface decides between dark and light ink, so the result depends on settings and theme and is
// rebuilt when either changes.
void StitchPreviewBar::applyLook() {
  const auto& background = settings_.backgroundColor;
  const QString fill = background ? background->name() : QStringLiteral("transparent");
  setStyleSheet(QStringLiteral("QFrame#image_stitch_preview_bar { background: %1; border-radius: 12px; }").arg(fill));
  const bool onLight = inkOnLight(background, lightPage(this));
  const QColor ink = stitchInk(onLight, 0.54, 0.70);
  const QColor faint = stitchInk(onLight, 0.38, 0.54);
  title_->setStyleSheet(QStringLiteral("color: %1; font-size: 12pt; background: transparent;").arg(ink.name(QColor::HexArgb)));
  hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 10pt; background: transparent;").arg(faint.name(QColor::HexArgb)));
  // The button's ground is the ink's base colour at 10 %, which darkens a light background
  // slightly and lightens a dark one.
  QColor chip = onLight ? QColor(Qt::black) : QColor(Qt::white);
  chip.setAlphaF(0.10);
  fullscreen_->setStyleSheet(QStringLiteral("QPushButton#image_stitch_fullscreen { background: %1; color: %2; border: none; "
                                            "border-radius: 4px; padding: 4px 8px; font-size: 10pt; }")
                                 .arg(chip.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
  fullscreen_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("fullscreen"), ink, 16));
}

// Returns null when nothing is selected. Otherwise open() returns at once and the dialog deletes
// itself on closing, so the returned pointer must not be used after that.
QDialog* StitchPreviewBar::showFullscreenPreview() {
  if (settings_.selected().isEmpty()) {
    return nullptr;
  }
  auto* dialog = new StitchFullscreenPreviewDialog(this, settings_, thumbnails_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// ---- StitchFullscreenPreviewDialog ----

namespace {

// Builds the title row and hands its close button back through the last parameter, for the caller
// to connect. The texts are looked up through the given context because the new row has no parent
// yet; adding it to the dialog's layout gives it one.
QWidget* stitchFullscreenTitle(const QWidget* context, const StitchPreviewSettings& settings, QToolButton** close) {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("image_stitch_fullscreen_title"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Insets::all(Spacing::xl));
  row->setSpacing(Spacing::md);
  // Without a background the dialog shows the light checkerboard.
  const bool onLight = inkOnLight(settings.backgroundColor, true);
  const QColor ink = stitchInk(onLight, 0.87, 1.0);
  auto* icon = new QLabel(bar);
  core::theme::MaterialIcons::setOn(icon, QStringLiteral("preview"), 20, ink);
  row->addWidget(icon);
  auto* title = core::widgets::plainLabel(
      StitchFullscreenPreviewDialog::titleText(context, settings.direction, settings.gridColumns), bar);
  title->setObjectName(QStringLiteral("image_stitch_fullscreen_heading"));
  title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(ink.name(QColor::HexArgb)));
  row->addWidget(title, 1);
  const QColor faint = stitchInk(onLight, 0.54, 0.70);
  auto* count = core::widgets::plainLabel(
      stitchPreviewText(context, "image_tools.stitch.fullscreen_count", "{count} 张图片",
                        {{"count", static_cast<int>(settings.selected().size())}}),
      bar);
  count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(faint.name(QColor::HexArgb)));
  row->addWidget(count);
  row->addSpacing(16);
  *close = new QToolButton(bar);
  (*close)->setObjectName(QStringLiteral("image_stitch_fullscreen_close"));
  // Tooltips may read markup out of a string, so the text is escaped there, while the accessible
  // name takes it as it is.
  const QString closeText = stitchPreviewText(context, "document_tools.close", "关闭");
  (*close)->setToolTip(closeText.toHtmlEscaped());
  (*close)->setAccessibleName(closeText);
  (*close)->setAutoRaise(true);
  (*close)->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), ink, 20));
  row->addWidget(*close);
  QColor shade = onLight ? QColor(Qt::black) : QColor(Qt::white);
  shade.setAlphaF(0.05);
  // The radius of 16 equals that of the body beneath, so the tinted row doesn't stick out at the
  // dialog's upper corners.
  bar->setStyleSheet(QStringLiteral("QFrame#image_stitch_fullscreen_title { background: %1; border-top-left-radius: 16px; "
                                    "border-top-right-radius: 16px; }")
                         .arg(shade.name(QColor::HexArgb)));
  return bar;
}

// The dialog's body: the stitch's background colour, or the checkerboard over the low surface.
class StitchFullscreenBody final : public QFrame {
 public:
  explicit StitchFullscreenBody(std::optional<QColor> background) : background_(std::move(background)) {
    // The dialog's constructor and fitBox() find the body by this name.
    setObjectName(QStringLiteral("image_stitch_fullscreen_body"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The clip rounds the corners of both fills and also cuts off checkerboard squares that run
    // past the edge.
    painter.setClipPath(shape);
    if (background_) {
      painter.fillRect(rect(), *background_);
      return;
    }
    painter.fillRect(rect(), toQColor(ThemeContextX::scheme(this).surfaceContainerLow));
    paintStitchCheckerboard(painter, rect());
  }

 private:
  std::optional<QColor> background_;
};

}  // namespace

// The body is created within the base class's arguments, because it must exist before the base is
// built; the title row and the tiles are added to it afterwards. The content width is the box's
// width less 48, never below zero: a box 1000 wide gives 952, and fitBox() takes the same 48 from
// the height.
StitchFullscreenPreviewDialog::StitchFullscreenPreviewDialog(QWidget* parent, const StitchPreviewSettings& settings,
                                                             ImageToolThumbnails* thumbnails)
    : ResponsiveDialog(parent,
                       {.content = new StitchFullscreenBody(settings.backgroundColor),
                        .semanticLabel = titleText(parent, settings.direction, settings.gridColumns),
                        .barrierDismissible = true,
                        .contentWidthForWindow = [](QSize window) { return std::max(0, stitchFullscreenBox(window).width() - 48); }}),
      settings_(settings),
      thumbnails_(thumbnails) {
  setObjectName(QStringLiteral("image_stitch_fullscreen_dialog"));
  setWindowTitle(titleText(parent, settings.direction, settings.gridColumns));
  // StitchFullscreenBody has no Q_OBJECT, so the type alone would match other frames too; the
  // object name is what singles out the body.
  auto* body = findChild<StitchFullscreenBody*>(QStringLiteral("image_stitch_fullscreen_body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  QToolButton* close = nullptr;
  column->addWidget(stitchFullscreenTitle(parent, settings_, &close));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  const QList<StitchImageItem> images = settings_.selected();
  // Returns before a scroller or canvas is made, which is the case relayout() checks for at its
  // start.
  if (images.isEmpty()) {
    auto* none = core::widgets::plainLabel(stitchPreviewText(parent, "image_tools.stitch.no_selected", "没有选中的图片"), body);
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(stitchInk(inkOnLight(settings_.backgroundColor, true), 0.54, 0.70).name(QColor::HexArgb)));
    column->addWidget(none, 1);
    return;
  }
  scroller_ = new QScrollArea(body);
  scroller_->setObjectName(QStringLiteral("image_stitch_fullscreen_scroll"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(false);
  scroller_->setStyleSheet(QStringLiteral("QScrollArea#image_stitch_fullscreen_scroll, "
                                          "QScrollArea#image_stitch_fullscreen_scroll > QWidget > QWidget { background: transparent; }"));
  auto* holder = new QWidget;
  holder->setContentsMargins(Insets::all(Spacing::xl));
  canvas_ = new StitchTilesCanvas(thumbnails, holder);
  // Leaves a border of 16 above and to the left; relayout() adds 32 to the holder's size so that
  // the right and bottom get the same.
  canvas_->move(16, 16);
  QStringList names;
  for (const auto& item : images) {
    names << item.name;
  }
  canvas_->setAccessibleName(names.join(QStringLiteral(", ")));
  core::widgets::markAccessibleContent(canvas_);
  scroller_->setWidget(holder);
  column->addWidget(scroller_, 1);
}

// Static because the base class needs the title before this object is built. Any direction other
// than "horizontal" or "vertical" counts as a grid and is titled with its number of columns.
QString StitchFullscreenPreviewDialog::titleText(const QWidget* context, const QString& direction, int gridColumns) {
  if (direction != QLatin1String("horizontal") && direction != QLatin1String("vertical")) {
    return stitchPreviewText(context, "image_tools.stitch.fullscreen_title_grid", "拼接预览 - 网格({columns}列)",
                             {{"columns", gridColumns}});
  }
  const QString named = direction == QLatin1String("horizontal")
                            ? stitchPreviewText(context, "image_tools.stitch.direction_horizontal", "横向")
                            : stitchPreviewText(context, "image_tools.stitch.direction_vertical", "纵向");
  return stitchPreviewText(context, "image_tools.stitch.fullscreen_title", "拼接预览 - {direction}", {{"direction", named}});
}

// The tiles are laid out only from here on, since the constructor places the canvas but gives it
// no layout.
void StitchFullscreenPreviewDialog::showEvent(QShowEvent* event) {
  ResponsiveDialog::showEvent(event);
  fitBox();
}

// Follows the size of the window that holds the parent, as the dialog's box is derived from it.
// The base class sees each event first, and its answer is returned unchanged.
bool StitchFullscreenPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = ResponsiveDialog::eventFilter(watched, event);
  if (event->type() == QEvent::Resize && watched == parentWidget()->window()) {
    fitBox();
  }
  return handled;
}

// Fits the body's height to the window and then lays out the tiles again. The box is derived from
// the parent's window, or from the dialog's own size without a parent; a box 700 high gives a body
// of 652.
void StitchFullscreenPreviewDialog::fitBox() {
  const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const QSize box = stitchFullscreenBox(window != nullptr ? window->size() : size());
  if (auto* body = findChild<StitchFullscreenBody*>(QStringLiteral("image_stitch_fullscreen_body"))) {
    body->setFixedHeight(std::max(0, box.height() - 48));
  }
  relayout();
}

void StitchFullscreenPreviewDialog::relayout() {
  if (scroller_ == nullptr || canvas_ == nullptr) {
    return;
  }
  const QList<StitchImageItem> images = settings_.selected();
  const QSize viewport = scroller_->viewport()->size();
  // Takes the border of 16 off each side: a viewport of 800 by 600 leaves 768 by 568 for the
  // tiles. A canvas 768 wide then makes the holder 800 wide again, which just fits without a
  // horizontal bar.
  const QSizeF content(std::max(0, viewport.width() - 32), std::max(0, viewport.height() - 32));
  layout_ = stitchOutputLayout(settings_.direction, content, settings_.spacing, settings_.gridColumns, stitchSizesOf(images),
                               settings_.widthMode, settings_.heightMode, 760);
  QStringList paths;
  for (const auto& item : images) {
    paths << item.path;
  }
  static_cast<StitchTilesCanvas*>(canvas_)->setTiles(layout_, paths, settings_);
  // Must follow setTiles(), which gives the canvas the size read here.
  scroller_->widget()->resize(canvas_->width() + 32, canvas_->height() + 32);
}

}  // namespace features::image_tools
