/*
 * Draws collected images as a scrolling grid of square, clickable tiles and loads their previews
 * in the background. ImageGridView builds one tile per item at construction, then recomputes
 * columns and positions whenever it or its scroll viewport is resized. Giving a tile its size
 * triggers ImageTile::resizeEvent, which asks OcrThumbnails for a preview of that size; the answer
 * comes from a shared cache or from a worker, and a repaint follows. Clicks, keys and the remove
 * button travel back through callbacks that carry the tile's index.
 */
#include "features/plugin_manager/presentation/pages/settings/image/debug_tab/widgets/image_grid_view.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <cmath>

#include "core/async/worker.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "features/plugin_manager/presentation/pages/settings/image/debug_tab/widgets/ocr_result_display.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kTileMax = 132;
constexpr int kTileGap = 8;

// One cache serves all callers of OcrThumbnails::request. QCache does no locking, so access has to
// stay on one thread; the worker job runs only decode, which does not touch it.
QCache<QString, QImage>& ocrThumbnailCache() {
  // About 48 MB of decoded previews; costs are in kilobytes.
  static QCache<QString, QImage> cache(48 * 1024);
  return cache;
}

// Size and fit belong to the key because the same image is cached separately for each shape: id
// "a", path "b.png" at 113 by 113 in cover mode gives "a|b.png|113x113c". The bytes are not part
// of it, so new bytes under the same id and path would meet the old preview.
QString ocrThumbnailKey(const ImageItem& item, QSize size, OcrThumbnails::Fit fit) {
  return item.id + QLatin1Char('|') + item.path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
         QString::number(size.height()) +
         (fit == OcrThumbnails::Fit::cover ? QStringLiteral("c") : QStringLiteral("f"));
}

QColor tileStatusColor(const QWidget* w, ImageItemStatus status) {
  const auto& v = ThemeContextX::statusVisual(w);
  switch (status) {
    case ImageItemStatus::pending:
      return toQColor(v.neutral);
    case ImageItemStatus::processing:
      return toQColor(v.info);
    case ImageItemStatus::completed:
      return toQColor(v.success);
    case ImageItemStatus::error:
      return toQColor(v.error);
  }
  // Reached only by a value outside the enumerators above, which is then drawn like a pending
  // item.
  return toQColor(v.neutral);
}

}  // namespace

// Runs on a worker thread, so it works on its arguments alone and uses QImage rather than QPixmap.
// Cover mode returns exactly the requested size with the overhang cropped; contain mode keeps the
// whole picture, so one side may come out shorter than asked.
QImage OcrThumbnails::decode(const QByteArray& bytes, QSize size, Fit fit) {
  // QBuffer wants a non-const array. The copy shares its data with the argument, and reading does
  // not detach it.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize original = reader.size();
  if (original.isValid() && !original.isEmpty()) {
    // Decode at the size shown, so a large photo never lands whole in memory.
    const QSize scaled =
        original.scaled(size, fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // Only shrinking is left to the reader. A 4000 by 3000 photo covering 120 by 120 is read at
    // 160 by 120; a picture smaller than the box is read as it is and enlarged below.
    if (scaled.width() < original.width()) {
      reader.setScaledSize(scaled);
    }
  }
  QImage image = reader.read();
  if (image.isNull()) {
    return {};
  }
  // Settles the final size for pictures the reader did not shrink, and for those whose sides were
  // swapped by the automatic rotation, since reader.size() reports the size before it.
  image = image.scaled(size, fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                       Qt::SmoothTransformation);
  if (fit == Fit::cover) {
    // Centres the crop: 160 by 120 cut to 120 by 120 starts at x = 20, y = 0, losing 20 pixels on
    // each side.
    const int x = (image.width() - size.width()) / 2;
    const int y = (image.height() - size.height()) / 2;
    image = image.copy(std::max(0, x), std::max(0, y), size.width(), size.height());
  }
  return image;
}

// On a cache hit done runs before this function returns; otherwise it runs later, after the worker
// finishes. Callers must cope with both, and must copy the image if they keep it, because the
// reference is not theirs.
void OcrThumbnails::request(const ImageItemPtr& item, QSize size, Fit fit, QObject* receiver,
                            std::function<void(const QImage&)> done) {
  const QString key = ocrThumbnailKey(*item, size, fit);
  if (const QImage* cached = ocrThumbnailCache().object(key)) {
    done(*cached);
    return;
  }
  QPointer<QObject> guard(receiver);
  // The lambda captures nothing and takes all it needs as parameters, which are copied or moved
  // into the coroutine frame. Captures would live in the temporary lambda object, which is gone
  // once this statement ends while the coroutine may still be suspended.
  [](QByteArray bytes, QSize size, Fit fit, QString key, QPointer<QObject> guard,
     std::function<void(const QImage&)> done) -> QCoro::Task<> {
    auto work = [bytes, size, fit] { return decode(bytes, size, fit); };
    QImage image;
    try {
      image = co_await core::async::runOnWorker(work);
    } catch (...) {
      // A failed job is treated like undecodable bytes: a null image goes on to the cache and to
      // the callback.
      image = QImage();
    }
    // The cache takes ownership of the new image. A 132 by 132 preview at 4 bytes a pixel costs
    // 69696 / 1024 = 68; a null image has no bytes, so the minimum of 1 applies, and the failure
    // is remembered instead of decoded again. Inserting before the guard check keeps the result
    // even if the receiver has gone.
    ocrThumbnailCache().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    if (guard) {
      done(image);
    }
  }(item->bytes, size, fit, key, guard, std::move(done));
}

// The processing flag is not stored: it only decides here whether the remove button shows, so a
// change of that state needs a new tile.
ImageTile::ImageTile(ImageItemPtr item, bool selected, bool processing, std::function<void()> onTap,
                     std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), selected_(selected), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("ocr_image_tile"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(item_->name);
  // Qt renders tooltip text that looks like HTML as rich text, so the name is escaped to keep any
  // markup in it from taking effect.
  setToolTip(item_->name.toHtmlEscaped());
  badge_ = new StatusBadge(item_->status, this);
  remove_ = pmIconButton(
      QStringLiteral("close"), QString(), this,
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }, 14);
  remove_->setObjectName(QStringLiteral("ocr_image_tile_remove"));
  remove_->setVisible(!processing);
  connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) {
      onRemove();
    }
  });
  // Colours are looked up during painting, so a repaint is enough to follow a theme change.
  core::theme::onThemeChange(this, [this] { update(); });
}

void ImageTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  badge_->move(width() - badge_->width() - 6, 6);
  remove_->move(4, 4);
  // The preview is requested here because its size is unknown until the grid places the tile. Once
  // ready_ is set, also for a broken image, later resizes ask for nothing and paintEvent stretches
  // the picture it has.
  if (width() > 0 && !ready_) {
    const QSize size(width(), height());
    QPointer<ImageTile> self(this);
    OcrThumbnails::request(item_, size, OcrThumbnails::Fit::cover, this, [self](const QImage& image) {
      if (self) {
        self->thumbnail_ = image;
        self->broken_ = image.isNull();
        self->ready_ = true;
        self->update();
      }
    });
  }
}

// Paints from back to front: background, preview or broken mark, name band, outline, focus ring.
// Before ready_ is set neither picture nor mark is drawn, so a loading tile shows the plain
// background.
void ImageTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath clip;
  clip.addRoundedRect(r, 10, 10);
  painter.save();
  painter.setClipPath(clip);
  painter.fillRect(r, toQColor(scheme.surfaceContainerHighest));
  if (!thumbnail_.isNull()) {
    painter.drawImage(r, thumbnail_, QRectF(thumbnail_.rect()));
  } else if (broken_) {
    // The 32-pixel icon starts 22 above the centre, not 16, which lifts it 6 pixels away from the
    // name band.
    core::theme::MaterialIcons::paint(painter, QRectF(r.center() - QPointF(16, 22), QSizeF(32, 32)),
                                      QStringLiteral("broken_image"), toQColor(scheme.onSurfaceVariant));
  }
  // The name on a dark gradient along the bottom.
  const QRectF band(r.left(), r.bottom() - 28, r.width(), 28);
  QLinearGradient gradient(band.topLeft(), band.bottomLeft());
  gradient.setColorAt(0, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, QColor(0, 0, 0, 170));
  painter.fillRect(band, gradient);
  QFont f = font();
  f.setPixelSize(11);
  painter.setFont(f);
  painter.setPen(Qt::white);
  const QRectF textRect = band.adjusted(6, 8, -6, -2);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(item_->name, Qt::ElideMiddle, static_cast<int>(textRect.width())));
  // Drops the rounded clip before the outlines are drawn; with it still active, the outer half of
  // each stroke would be cut off.
  painter.restore();
  if (selected_) {
    const QColor primary = toQColor(scheme.primary);
    painter.setPen(QPen(withAlpha(primary, 0.25), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 10, 10);
    painter.setPen(QPen(primary, 2));
    painter.drawRoundedRect(r, 10, 10);
  } else {
    painter.setPen(QPen(withAlpha(tileStatusColor(this, item_->status), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r, 10, 10);
  }
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 1, Qt::DashLine));
    painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 8, 8);
  }
}

void ImageTile::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the tile and released outside does not count as a tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    onTap_();
  }
  QWidget::mouseReleaseEvent(event);
}

void ImageTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    // Returning without the base call leaves the key accepted. Other keys go to QWidget, which
    // ignores them so that the parent can handle them.
    return;
  }
  QWidget::keyPressEvent(event);
}

ImageGridView::ImageGridView(const std::vector<ImageItemPtr>& items, int selectedIndex, bool processing,
                             std::function<void(int)> onSelect, std::function<void(int)> onRemove,
                             std::function<void()> onClear, const QString& title, const QString& countText,
                             const QString& clearText, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ocr_image_grid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(pmIcon(
      QStringLiteral("collections"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      this));
  auto* titleLabel = pmLabel(title, core::theme::TextRole::titleSmall, this);
  titleLabel->setTextFormat(Qt::PlainText);
  header->addWidget(titleLabel);
  header->addWidget(new PluginTintChip(
      countText, {}, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, this));
  header->addStretch(1);
  clear_ = pmButton(clearText, "text", this, QStringLiteral("clear_all"));
  clear_->setObjectName(QStringLiteral("ocr_images_clear"));
  clear_->setEnabled(!items.empty() && !processing);
  clear_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(this).error).name()));
  connect(clear_, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
    if (onClear) {
      onClear();
    }
  });
  header->addWidget(clear_);
  column->addLayout(header);

  auto* scroll = pmScrollArea(this);
  grid_ = new QWidget;
  // Each tile keeps the index it had at construction and nothing renumbers it, so the callbacks
  // refer to the list as passed in. After an item is added or removed, the owner needs a new view.
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* tile = new ImageTile(
        items[static_cast<std::size_t>(i)], i == selectedIndex, processing,
        [onSelect, i] {
          if (onSelect) {
            onSelect(i);
          }
        },
        [onRemove, i] {
          if (onRemove) {
            onRemove(i);
          }
        },
        grid_);
    tile->removeButton()->setAccessibleName(clearText + QStringLiteral(" ") + items[static_cast<std::size_t>(i)]->name);
    tiles_.push_back(tile);
  }
  // The scroll area takes ownership of grid_, which was created without a parent and in turn owns
  // the tiles.
  scroll->setWidget(grid_);
  column->addWidget(scroll, 1);
  // The tiles follow the viewport's width, which the scroll area settles after this widget's own
  // resize (and only once shown).
  viewport_ = scroll->viewport();
  viewport_->installEventFilter(this);
}

QList<ImageTile*> ImageGridView::tiles() const { return QList<ImageTile*>(tiles_.begin(), tiles_.end()); }

void ImageGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTiles();
}

bool ImageGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && event->type() == QEvent::Resize) {
    layoutTiles();
  }
  // The resize is only observed, not consumed, so the viewport still handles it itself.
  return QWidget::eventFilter(watched, event);
}

// Rounds the column count up, so tiles shrink below kTileMax rather than exceed it. A width of 600
// gives 608 / 140 = 4.34, so 5 columns of (600 - 32) / 5 = 113 pixels. Exactly 132 gives one
// full-size tile, while 133 already gives two of 62.
void ImageGridView::layoutTiles() {
  const int width = std::max(1, viewport_ != nullptr ? viewport_->width() : grid_->width());
  const int columns =
      std::max(1, static_cast<int>(std::ceil(static_cast<double>(width + kTileGap) / (kTileMax + kTileGap))));
  const int side = std::max(40, (width - kTileGap * (columns - 1)) / columns);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int row = static_cast<int>(i) / columns;
    const int col = static_cast<int>(i) % columns;
    tiles_[i]->setGeometry(col * (side + kTileGap), row * (side + kTileGap), side, side);
  }
  // Rounds up to whole rows: 12 tiles in 5 columns make (12 + 4) / 5 = 3.
  const int rows =
      static_cast<int>((tiles_.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
  // The last row has no gap below it: 3 rows of 113 take 3 * 121 - 8 = 355. Without tiles the sum
  // is -8, which the lower bound turns into 0.
  grid_->setFixedSize(width, std::max(0, rows * (side + kTileGap) - kTileGap));
}

}  // namespace features::plugin_manager
