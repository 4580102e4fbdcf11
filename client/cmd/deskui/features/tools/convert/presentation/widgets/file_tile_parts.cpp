/*
 * Lays out and paints the shared content of a conversion grid tile: a thumbnail that is either a
 * decoded picture or a drawn icon, the text lines, and the overlays on top of them. The column
 * layout places the thumbnail and the texts, while the mark, the busy scrim and the remove button
 * are free children that place() positions by hand, so the tile has to call it when its size
 * changes. Mark and scrim are built on first use.
 */
#include "features/tools/convert/presentation/widgets/file_tile_parts.h"

#include "core/theme/material_icons.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::convert_tools {

TileThumbnail::TileThumbnail(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumHeight(72);
}

// With a picture on show even an equal icon must go through, since the picture has to be dropped.
// Zeroing the key lets the same picture be set again later; otherwise showImage would take it as
// already shown.
void TileThumbnail::showIcon(const Icon& icon) {
  if (pixmap().isNull() && icon == icon_) return;
  icon_ = icon;
  imageKey_ = 0;
  clear();
  update();
}

// A null QImage has cache key 0, the same as the starting value, so it changes nothing while the
// icon shows.
void TileThumbnail::showImage(const QImage& image) {
  if (image.cacheKey() == imageKey_) return;
  imageKey_ = image.cacheKey();
  setPixmap(QPixmap::fromImage(image));
}

void TileThumbnail::paintEvent(QPaintEvent* event) {
  if (!pixmap().isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toneColor(this, icon_.box, icon_.boxAlpha));
  painter.drawRoundedRect(QRectF(rect()), icon_.radius, icon_.radius);
  const QRectF glyph(0, 0, icon_.size, icon_.size);
  core::theme::MaterialIcons::paint(painter, glyph.translated(QRectF(rect()).center() - glyph.center()), icon_.name,
                                    toneColor(this, icon_.tone));
}

namespace {

core::widgets::ElidedText* tileLine(QWidget* tile, core::theme::TextRole role) {
  auto* text = new core::widgets::ElidedText(QString(), tile);
  text->setMaxLines(1);
  text->setTextRole(role);
  text->setAlignment(Qt::AlignHCenter);
  return text;
}

}  // namespace

FileTileParts::FileTileParts(QWidget* tile, const QString& thumbnailName, const QString& removeName, bool removeOnRight)
    : tile_(tile), removeOnRight_(removeOnRight) {
  auto* column = ctColumn(tile, 6, {8, 8, 8, 8});
  thumbnail_ = new TileThumbnail(tile);
  thumbnail_->setObjectName(thumbnailName);
  column->addWidget(thumbnail_, 1);
  name_ = tileLine(tile, core::theme::TextRole::labelMedium);
  name_->setColorOf([](const QWidget* w) { return toneColor(w, Tone::onSurface); });
  second_ = tileLine(tile, core::theme::TextRole::labelSmall);
  // The function reads secondTone_ when it is called, so a later tone needs no new function, just
  // the repaint that setSecondLine asks for. It holds this, so the parts must live as long as the
  // tile is painted.
  second_->setColorOf([this](const QWidget* w) { return toneColor(w, secondTone_); });
  column->addWidget(name_);
  column->addWidget(second_);
  note_ = tileLine(tile, core::theme::TextRole::labelSmall);
  note_->setMaxLines(2);
  note_->setColorOf([this](const QWidget* w) { return toneColor(w, noteTone_); });
  note_->hide();
  column->addWidget(note_);
  remove_ = new QToolButton(tile);
  remove_->setObjectName(removeName);
  core::theme::setVariant(remove_, "variant", "icon");
  remove_->setFixedSize(26, 26);
  core::theme::onThemeChange(remove_, [remove = remove_] {
    remove->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(remove, Tone::muted), 16));
  });
  remove_->hide();
}

void FileTileParts::setName(const QString& name) { name_->setText(name); }

void FileTileParts::setSecondLine(const QString& text, Tone tone) {
  secondTone_ = tone;
  second_->setText(text);
  second_->update();
}

QString FileTileParts::secondLine() const { return second_->text(); }

void FileTileParts::setNote(const QString& text, Tone tone) {
  noteTone_ = tone;
  note_->setText(text);
  note_->setVisible(!text.isEmpty());
  note_->update();
}

// isHidden() and not isVisible(): a note set on a tile that is itself not on screen yet still
// counts.
QString FileTileParts::note() const { return note_->isHidden() ? QString() : note_->text(); }

void FileTileParts::showMark(const QString& icon, Tone tone) {
  if (icon.isEmpty()) {
    if (mark_ != nullptr) mark_->hide();
    return;
  }
  if (mark_ == nullptr) {
    mark_ = ctIcon(tile_, icon, 20, tone);
    // A new mark has no position until place() runs, and no resize may follow, so it is placed
    // here.
    place();
  } else {
    setIconOf(mark_, icon, 20, tone);
  }
  mark_->show();
  mark_->raise();
}

void FileTileParts::showBusy(bool busy) {
  if (busy && busy_ == nullptr) {
    auto* scrim = new CtBox(tile_, Tone::scrim, Tone::none, 12);
    scrim->setLook(Tone::scrim, Tone::none, 0.3);
    ctColumn(scrim, 0)->addWidget(new core::widgets::ProgressRing(22, false, scrim), 0, Qt::AlignCenter);
    busy_ = scrim;
    place();
  }
  if (busy_ != nullptr) busy_->setVisible(busy);
}

void FileTileParts::showRemove(const QString& text, const QString& name) {
  remove_->setVisible(!text.isEmpty());
  if (text.isEmpty()) return;
  core::widgets::setPlainToolTip(remove_, text);
  remove_->setAccessibleName(text + QLatin1Char(' ') + name);
  remove_->raise();
}

void FileTileParts::place() {
  const int width = tile_->width();
  // The button is 26 wide, so a tile of 120 puts it at x 90 and leaves 4 on the right.
  remove_->move(removeOnRight_ ? width - 30 : 4, 4);
  if (mark_ != nullptr) mark_->move(width - 26, 6);
  if (busy_ != nullptr) busy_->setGeometry(tile_->rect());
}

}  // namespace features::convert_tools
