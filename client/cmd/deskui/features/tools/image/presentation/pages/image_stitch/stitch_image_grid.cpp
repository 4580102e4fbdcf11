/*
 * Shows the stitch's pictures as a grid of square tiles that can be toggled, removed and dragged
 * into another order. The grid creates one tile per item, with its list index and badge, and
 * places them in rows whenever it is resized. Tiles do not change the list: clicks, keys and drops
 * end in the callbacks with an index, and the page acts on them. Thumbnails come from a shared
 * loader whose ready signal makes the matching tile repaint. A drag carries the source index as
 * mime data, and the tile it lands on reports the move.
 */
#include "features/tools/image/presentation/pages/image_stitch/stitch_image_grid.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_actions.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Serves as the gap between tiles and as the margin around them. columnsFor, heightForWidth and
// resizeEvent all count it both ways.
constexpr int kStitchGridGap = 12;

QString stitchSizeLabel(const StitchImageItem& item) {
  return QString::number(item.width) + QString::fromUtf8("×") + QString::number(item.height);
}

std::optional<qsizetype> stitchDraggedIndex(const QMimeData* mime) {
  // A drag without the tile format, such as files from the desktop, gives no index, and neither
  // does data that is not a number.
  if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(StitchImageTile::kDragFormat))) {
    return std::nullopt;
  }
  bool ok = false;
  const qsizetype index = mime->data(QString::fromLatin1(StitchImageTile::kDragFormat)).toLongLong(&ok);
  return ok ? std::optional<qsizetype>(index) : std::nullopt;
}

}  // namespace

// ---- StitchImageTile ----

StitchImageTile::StitchImageTile(const StitchImageItem& item, qsizetype index, int badge, ImageToolThumbnails* thumbnails,
                                 const StitchGridCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), item_(item), index_(index), badge_(badge), thumbnails_(thumbnails), callbacks_(callbacks) {
  setObjectName(QStringLiteral("image_stitch_tile"));
  setAcceptDrops(true);
  // Focus by Tab and by click is what lets keyPressEvent receive Space and Return.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Assistive tools toggle through the same callback as mouse and keyboard, and meet the tile as a
  // check box.
  core::widgets::setAccessiblePress(
      this,
      [this] {
        if (callbacks_.onToggle) callbacks_.onToggle(index_);
      },
      QAccessible::CheckBox);
  core::widgets::setAccessibleChecked(this, item.selected);
  // What the tile draws (its place and size) is also what a screen reader hears.
  QStringList heard{item.name, stitchSizeLabel(item)};
  // A selected tile is heard as "2, b.jpg, 64×48"; an unselected one has badge 0 and starts with
  // its name.
  if (badge > 0) {
    heard.prepend(QString::number(badge));
  }
  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("image_stitch_tile_remove"));
  // The grid is made before it stands in the page's scope: the texts follow once it does.
  core::i18n::followTexts(remove_, [this, heard](const std::optional<core::i18n::I18nService>& table) {
    const QString removeText =
        core::i18n::tr(table, QStringLiteral("image_tools.common.remove"), QString::fromUtf8("移除"));
    remove_->setToolTip(removeText.toHtmlEscaped());
    // Eight buttons named alike tell a screen reader nothing: each names its file.
    remove_->setAccessibleName(core::i18n::tr(table, QStringLiteral("image_tools.common.remove_named"),
                                              QString::fromUtf8("移除 {name}"), {{QStringLiteral("name"), item_.name}}));
    // Starts from the captured list each time, so a repeated call with new texts does not append
    // the mark twice.
    QStringList heardNow = heard;
    if (item_.incomplete) {
      // Kept in a member because paintEvent draws it too, and leaves the mark out until a text has
      // arrived.
      incompleteText_ = core::i18n::tr(table, QStringLiteral("image_tools.stitch.incomplete_mark"), QString::fromUtf8("图片不完整"));
      heardNow.append(incompleteText_);
      update();
    }
    setAccessibleName(heardNow.join(QStringLiteral(", ")));
  });
  remove_->setFixedSize(22, 22);
  remove_->setIconSize(QSize(14, 14));
  remove_->setCursor(Qt::PointingHandCursor);
  // The button takes its own left clicks, so removing a picture does not toggle the tile beneath.
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (callbacks_.onRemove) {
      callbacks_.onRemove(index_);
    }
  });
  core::theme::onThemeChange(this, [this] {
    const QColor error = toQColor(ThemeContextX::statusVisual(this).error);
    // Icon and style sheet hold fixed colours, so both are made again with each theme. The radius
    // of 11 is half the button's 22 and makes it a circle.
    remove_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), Qt::white, 14));
    remove_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 11px; border: none; }").arg(error.name()));
    update();
  });
  if (thumbnails != nullptr) {
    connect(thumbnails, &ImageToolThumbnails::ready, this, [this](const QString& path) {
      // The loader is shared and announces every path; only the tile showing that picture
      // repaints.
      if (path == item_.path) {
        update();
      }
    });
  }
}

void StitchImageTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  remove_->move(width() - remove_->width() - 2, 2);
}

void StitchImageTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QColor accent = toQColor(scheme.tertiary);
  // Inset by 1 because the 2 wide border is centred on its line and would otherwise be cut at the
  // widget's edge.
  const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (dragging_) {
    // The place the dragged tile left.
    QPainterPath hole;
    hole.addRoundedRect(frame, 8, 8);
    painter.fillPath(hole, toQColor(ThemeContextX::semantic(this).border));
    return;
  }
  if (dropTarget_) {
    QColor glow = accent;
    glow.setAlphaF(0.3);
    // The line runs 3 inside the widget, so the 8 wide pen reaches 7 inwards. The picture painted
    // next starts at 4 and covers the rest, leaving a halo around it.
    painter.setPen(QPen(glow, 8));
    painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), 8, 8);
  }
  const QRectF picture = frame.adjusted(3, 3, -3, -3);
  QPainterPath shape;
  shape.addRoundedRect(picture, 6, 6);
  painter.fillPath(shape, toQColor(scheme.surfaceContainerHighest));
  if (thumbnails_) {
    const QImage image = thumbnails_->get(item_.path);
    // Three states: a picture is drawn, a broken one gets an icon, and one still loading shows the
    // plain fill until the ready signal repaints the tile.
    if (!image.isNull()) {
      paintImageToolThumbnail(painter, picture, image, /*cover=*/true, 6);
    } else if (thumbnails_->isBroken(item_.path)) {
      core::theme::MaterialIcons::paint(painter, QRectF(picture.center() - QPointF(16, 16), QSizeF(32, 32)),
                                        QStringLiteral("broken_image"), toQColor(ThemeContextX::semantic(this).textMuted));
    }
  }
  // Laid over the picture but under border, badge and size, so those stay readable on a dimmed
  // tile.
  if (!item_.selected) {
    painter.fillPath(shape, QColor(0, 0, 0, 128));
  }
  const QColor error = toQColor(ThemeContextX::statusVisual(this).error);
  // Incomplete wins over selected, so choosing a cut picture does not hide its error border.
  painter.setPen(QPen(item_.incomplete ? error : item_.selected ? accent : QColor(Qt::transparent), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(frame, 8, 8);
  QFont small = font();
  if (badge_ > 0) {
    QFont bold = small;
    bold.setPointSize(10);
    bold.setBold(true);
    painter.setFont(bold);
    const QString number = QString::number(badge_);
    // At least as wide as high, so a short number sits in a circle; a text 15 wide makes the box
    // 25, a pill.
    const double side = std::max(20.0, painter.fontMetrics().horizontalAdvance(number) + 10.0);
    const QRectF box(picture.left() + 4, picture.top() + 4, side, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(toQColor(scheme.onTertiary));
    painter.drawText(box, Qt::AlignCenter, number);
  }
  small.setPointSize(9);
  painter.setFont(small);
  const QString size = stitchSizeLabel(item_);
  // 18 high and starting 22 above the picture's bottom, which leaves the same margin of 4 as on
  // the left.
  const QRectF label(picture.left() + 4, picture.bottom() - 22, painter.fontMetrics().horizontalAdvance(size) + 10.0, 18);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 138));
  painter.drawRoundedRect(label, 4, 4);
  painter.setPen(Qt::white);
  painter.drawText(label, Qt::AlignCenter, size);
  if (item_.incomplete && !incompleteText_.isEmpty()) {
    // Named on the tile, not only by a grey picture: the stitch would refuse it.
    const double width = std::min(picture.width() - 8, painter.fontMetrics().horizontalAdvance(incompleteText_) + 12.0);
    const QRectF mark(picture.center().x() - width / 2, picture.center().y() + 20, width, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(error);
    painter.drawRoundedRect(mark, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(mark, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(incompleteText_, Qt::ElideRight, static_cast<int>(mark.width()) - 8));
  }
  // Drawn last so that the dashes lie over the selection border, which follows the same outline.
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 8, 8);
  }
}

void StitchImageTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Marks that the gesture began on this tile; the move and release handlers do nothing of their
    // own without it.
    pressed_ = true;
    pressAt_ = event->position().toPoint();
  }
  QWidget::mousePressEvent(event);
}

void StitchImageTile::mouseMoveEvent(QMouseEvent* event) {
  // A small tremble of the hand stays a click; the drag starts only at the system's drag distance
  // from the press.
  if (pressed_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the drag, which runs its own event loop: a release arriving later must not
    // count as a click and toggle the tile.
    pressed_ = false;
    startDrag();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void StitchImageTile::mouseReleaseEvent(QMouseEvent* event) {
  // Toggling waits for the release, and only inside the tile, so a press can be called off by
  // sliding away.
  if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    pressed_ = false;
    if (callbacks_.onToggle) {
      callbacks_.onToggle(index_);
    }
    return;
  }
  pressed_ = false;
  QWidget::mouseReleaseEvent(event);
}

void StitchImageTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (callbacks_.onToggle) {
      callbacks_.onToggle(index_);
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void StitchImageTile::startDrag() {
  auto* mime = new QMimeData;
  // The index travels as decimal text, the form stitchDraggedIndex reads back.
  mime->setData(QString::fromLatin1(kDragFormat), QByteArray::number(static_cast<qlonglong>(index_)));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  QPixmap thumb(80, 80);
  thumb.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is handed to the drag, as a pixmap should
    // not be copied while it is being painted on.
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 80, 80), 8, 8);
    painter.fillPath(shape, toQColor(ThemeContextX::scheme(this).surfaceContainerHighest));
    if (thumbnails_) {
      paintImageToolThumbnail(painter, QRectF(0, 0, 80, 80), thumbnails_->get(item_.path), true, 8);
    }
  }
  drag->setPixmap(thumb);
  // The middle of the 80×80 picture, so it hangs centred under the pointer.
  drag->setHotSpot(QPoint(40, 40));
  // exec below returns only when the drag is over and handles events meanwhile. The queued move
  // may rebuild the grid and delete this tile in that time, so members are touched afterwards only
  // if the pointer still holds.
  QPointer<StitchImageTile> self(this);
  dragging_ = true;
  update();
  drag->exec(Qt::MoveAction);
  if (self) {
    dragging_ = false;
    update();
  }
}

void StitchImageTile::dragEnterEvent(QDragEnterEvent* event) {
  // Other drags are left unaccepted, and Qt then offers them to a parent widget that takes drops.
  if (stitchDraggedIndex(event->mimeData())) {
    dropTarget_ = true;
    update();
    event->acceptProposedAction();
  }
}

void StitchImageTile::dragLeaveEvent(QDragLeaveEvent* event) {
  dropTarget_ = false;
  update();
  QWidget::dragLeaveEvent(event);
}

void StitchImageTile::dropEvent(QDropEvent* event) {
  // A drop sends no leave event, so the halo has to be cleared here as well as in dragLeaveEvent.
  dropTarget_ = false;
  update();
  const auto from = stitchDraggedIndex(event->mimeData());
  if (!from) {
    return;
  }
  event->acceptProposedAction();
  // Dropping a tile onto itself is accepted but moves nothing.
  if (*from != index_ && callbacks_.onMove) {
    // The grid is rebuilt by the page afterwards: nothing of this tile is touched after the call.
    QMetaObject::invokeMethod(
        parentWidget(), [onMove = callbacks_.onMove, from = *from, to = index_] { onMove(from, to); }, Qt::QueuedConnection);
  }
}

// ---- StitchImageGrid ----

StitchImageGrid::StitchImageGrid(const QList<StitchImageItem>& items, ImageToolThumbnails* thumbnails,
                                 StitchGridCallbacks callbacks, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("image_stitch_grid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets a layout ask heightForWidth, since the number of rows depends on the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const QList<int> badges = stitchSelectionBadges(items);
  for (qsizetype i = 0; i < items.size(); ++i) {
    // The index is the position in the list the grid was built from, and the callbacks report it;
    // it fits that list only until the order changes. The grid is the parent and so owns the
    // tiles.
    tiles_ << new StitchImageTile(items[i], i, badges[i], thumbnails, callbacks, this);
  }
}

// Widths are counted without the outer margins. At 500 that leaves 476, and with one gap added
// 488, which holds three steps of 152 (456).
int StitchImageGrid::columnsFor(int width) {
  // n tiles of 140 and n - 1 gaps: n × 152 ≤ width + 12.
  return core::layout::AppLayoutConstraints::gridCrossAxisCount(std::max(0, width - 2 * kStitchGridGap) + kStitchGridGap, 6,
                                                                140 + kStitchGridGap);
}

int StitchImageGrid::heightForWidth(int width) const {
  const int columns = columnsFor(width);
  const int inner = std::max(0, width - 2 * kStitchGridGap);
  // Whole pixels, so a remainder stays empty at the right: 500 wide in 3 columns gives (476 - 24)
  // / 3 = 150. The floor of 1 keeps the side positive in a very narrow grid.
  const int side = std::max(1, (inner - kStitchGridGap * (columns - 1)) / columns);
  // Rounds up, so a part-filled row counts: 7 tiles in 3 columns make 3 rows and a height of 24 +
  // 450 + 24 = 498. Without tiles only the two margins remain.
  const int rows = static_cast<int>((tiles_.size() + columns - 1) / columns);
  return 2 * kStitchGridGap + rows * side + std::max(0, rows - 1) * kStitchGridGap;
}

void StitchImageGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  columns_ = columnsFor(width());
  const int inner = std::max(0, width() - 2 * kStitchGridGap);
  // Must stay the same formula as in heightForWidth, or the last row no longer fits the height
  // asked for.
  const int side = std::max(1, (inner - kStitchGridGap * (columns_ - 1)) / columns_);
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    const int column = static_cast<int>(i % columns_);
    const int row = static_cast<int>(i / columns_);
    // With a side of 150 in 3 columns, tile 4 is in column 1 of row 1 and stands at 12 + 162 = 174
    // both ways.
    tiles_[i]->setGeometry(kStitchGridGap + column * (side + kStitchGridGap), kStitchGridGap + row * (side + kStitchGridGap),
                           side, side);
  }
  const int needed = heightForWidth(width());
  // A new minimum makes the layout run again and may bring another resize, so it is set only when
  // it differs.
  if (minimumHeight() != needed) {
    setMinimumHeight(needed);
  }
}

}  // namespace features::image_tools
