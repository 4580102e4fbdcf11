/*
 * Paints one file of a batch as a fixed-size tile and turns clicks and keys into signals.
 * setFile() copies everything the tile shows into fields and asks for a repaint; paintEvent()
 * draws from those fields and the theme alone. The tile never changes its own selection: it emits
 * the path, and the owner answers by calling setFile() again.
 */
#include "features/tools/image/presentation/pages/image_metadata_remove/metadata_file_tile.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

}  // namespace

// Strong focus lets the tile be reached by Tab and by click, which keyPressEvent() depends on. The
// accessible press emits the same signal as a click, so all ways of toggling meet in one place.
MetadataFileTile::MetadataFileTile(QWidget* parent) : QWidget(parent) {
  setFixedSize(180, 212);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessiblePress(this, [this] { emit toggled(path_); }, QAccessible::CheckBox);
}

// Takes the whole state at once and may be called as often as the owner likes; nothing of the
// previous file remains except a thumbnail whose bytes are equal.
void MetadataFileTile::setFile(const MetadataFileInfo& file, bool selected, bool removable) {
  path_ = file.path;
  name_ = file.name;
  size_ = file.formattedSize();
  hasExif_ = file.hasExif;
  // Decoding is the costly step, and the owner calls this on every refresh, so it is done just
  // when the bytes differ. Empty or undecodable bytes give a null image, for which paintEvent()
  // draws a placeholder.
  if (file.thumbnail != thumbnailBytes_) {
    thumbnailBytes_ = file.thumbnail;
    thumbnail_ = QImage::fromData(file.thumbnail, "JPEG");
  }
  selected_ = selected;
  core::widgets::setAccessibleChecked(this, selected);
  removable_ = removable;
  status_ = file.status;
  note_ = file.note;
  noteIsError_ = file.noteIsError;
  // The badge it draws is heard too, and the note, which the tooltip shows whole.
  setAccessibleName(name_ + QStringLiteral(", ") + size_ + (hasExif_ ? QStringLiteral(", EXIF") : QString()) +  // visible-text-ok: the format name
                    (note_.isEmpty() ? QString() : QStringLiteral(", ") + note_));
  setToolTip(core::widgets::plainToolTip(note_));
  update();
}

// Shared by the painting and the hit test, so the button is where it looks to be. At 180 by 212 it
// starts at (150, 182) and ends 6 pixels short of both edges.
QRect MetadataFileTile::removeButtonRect() const { return {width() - 30, height() - 30, 24, 24}; }

void MetadataFileTile::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto& theme = ThemeContextX::theme(this);
  const auto& s = theme.scheme;
  const auto& status = ThemeDataVisualX::statusVisual(theme);
  const auto& semantic = ThemeDataVisualX::semanticColors(theme);
  // One pixel in on every side leaves room for the 2-pixel selection border, half of which falls
  // outside the line it follows. The frame is then 178 by 210.
  const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
  // Selection wins over failure here; a selected file that failed still shows it by its badge and
  // note.
  const QColor border = selected_ ? toQColor(s.primary)
                        : status_ == MetadataProcessStatus::failed ? toQColor(status.errorBorder)
                                                                   : toQColor(semantic.divider);
  painter.setPen(QPen(border, selected_ ? 2 : 1));
  painter.setBrush(toQColor(selected_ ? s.primaryContainer : s.surfaceContainerLow));
  painter.drawRoundedRect(frame, 12, 12);
  // The upper three fifths: the thumbnail cropped to fill.
  const QRectF top(frame.left() + 2, frame.top() + 2, frame.width() - 4, frame.height() * 0.6 - 2);
  QPainterPath clip;
  clip.addRoundedRect(top, 10, 10);
  // The rounded clip is for the picture alone; without the matching restore() the text and badges
  // below would be cut away.
  painter.save();
  painter.setClipPath(clip);
  if (!thumbnail_.isNull()) {
    // Scaled until it covers the area, then centered. A 200 by 100 thumbnail in the 174 by 124
    // area becomes 248 by 124, and the clip cuts 37 pixels from each side.
    const QSizeF covered = QSizeF(thumbnail_.size()).scaled(top.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(top.center().x() - covered.width() / 2, top.center().y() - covered.height() / 2,
                             covered.width(), covered.height()),
                      thumbnail_);
  } else {
    painter.fillRect(top, toQColor(s.surfaceContainerHighest));
    painter.drawPixmap(QPointF(top.center().x() - 20, top.center().y() - 20),
                       core::theme::MaterialIcons::pixmap(QStringLiteral("image"), 40, toQColor(s.onSurfaceVariant),
                                                          devicePixelRatioF()));
  }
  painter.restore();
  // Name, size and the EXIF badge.
  painter.setPen(toQColor(s.onSurface));
  QFont font = this->font();
  font.setPixelSize(13);
  painter.setFont(font);
  const QRectF nameBox(frame.left() + 10, top.bottom() + 8, frame.width() - 20, 18);
  painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(name_, Qt::ElideMiddle, static_cast<int>(nameBox.width())));
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(toQColor(s.onSurfaceVariant));
  const QRectF sizeBox(frame.left() + 10, nameBox.bottom() + 4, frame.width() - 20, 16);
  painter.drawText(sizeBox, Qt::AlignLeft | Qt::AlignVCenter, size_);
  if (hasExif_) {
    // Measured with the 11-pixel font set above, so the badge follows the size text however long
    // it is.
    const int w = painter.fontMetrics().horizontalAdvance(size_);
    const QRectF badge(sizeBox.left() + w + 8, sizeBox.top(), 34, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(status.warningBackground));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setPen(toQColor(status.warningText));
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("EXIF"));
  }
  if (!note_.isEmpty()) {
    painter.setPen(toQColor(noteIsError_ ? status.error : status.warning));
    // The 28 pixels taken off keep the note clear of the remove button: it ends at 141, the button
    // begins at 150.
    const QRectF noteBox(frame.left() + 10, sizeBox.bottom() + 2, frame.width() - 20 - 28, 30);
    // The box holds about two lines, so the text is shortened to two widths less 8 pixels for what
    // wrapping wastes: 130 * 2 - 8 = 252.
    painter.drawText(noteBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     painter.fontMetrics().elidedText(note_, Qt::ElideRight, static_cast<int>(noteBox.width()) * 2 - 8));
  }
  // The selection circle.
  const QRectF circle(frame.left() + 8, frame.top() + 8, 22, 22);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(s.primary));
    painter.drawEllipse(circle);
    painter.drawPixmap(circle.topLeft() + QPointF(3, 3),
                       core::theme::MaterialIcons::pixmap(QStringLiteral("check"), 16, toQColor(s.onPrimary),
                                                          devicePixelRatioF()));
  } else {
    painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(circle);
  }
  // The status badge.
  const QRectF badge(frame.right() - 30, frame.top() + 8, 22, 22);
  // A pending file gets no badge; the other states share one circle with a different fill and
  // icon.
  if (status_ != MetadataProcessStatus::pending) {
    const bool ok = status_ == MetadataProcessStatus::success;
    const bool busy = status_ == MetadataProcessStatus::processing;
    painter.setPen(Qt::NoPen);
    painter.setBrush(busy ? toQColor(s.surface) : toQColor(ok ? status.success : status.error));
    painter.drawEllipse(badge);
    painter.drawPixmap(badge.topLeft() + QPointF(3, 3),
                       core::theme::MaterialIcons::pixmap(busy ? QStringLiteral("hourglass_top")
                                                          : ok ? QStringLiteral("check")
                                                               : QStringLiteral("close"),
                                                          16, busy ? toQColor(s.primary) : Qt::white, devicePixelRatioF()));
  }
  if (removable_) {
    const QRectF remove = removeButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(remove);
    painter.drawPixmap(remove.topLeft() + QPointF(4, 4),
                       core::theme::MaterialIcons::pixmap(QStringLiteral("close"), 16, Qt::white, devicePixelRatioF()));
  }
}

// Acts on release, and just inside the tile, so a press can be called off by moving away first.
// The remove button is tested before the rest, and returns, because it lies within the area that
// toggles.
void MetadataFileTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (removable_ && removeButtonRect().contains(event->position().toPoint())) {
    emit removeRequested(path_);
    return;
  }
  emit toggled(path_);
}

// The keyboard counterpart of the mouse: Delete obeys removable_ just as the button does. Other
// keys go to the base class, or they would stop at the tile.
void MetadataFileTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
    emit toggled(path_);
    return;
  }
  if (event->key() == Qt::Key_Delete && removable_) {
    emit removeRequested(path_);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace features::image_tools
