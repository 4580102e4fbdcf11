#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace features::document_tools {

namespace {

constexpr int kTileMaxWidth = 120;
constexpr int kTileSpacing = 12;
constexpr int kLabelHeight = 22;

}  // namespace

void PageThumbnailModel::setPageCount(int count) {
  beginResetModel();
  count_ = std::max(0, count);
  decoded_.clear();
  endResetModel();
}

void PageThumbnailModel::setThumbnails(QList<QByteArray> thumbnails) {
  thumbnails_ = std::move(thumbnails);
  decoded_.clear();
  if (count_ > 0) {
    emit dataChanged(index(0), index(count_ - 1));
  }
}

void PageThumbnailModel::setLoading(bool loading) {
  loading_ = loading;
  if (count_ > 0) {
    emit dataChanged(index(0), index(count_ - 1));
  }
}

void PageThumbnailModel::setMarked(std::function<bool(int)> marked) { marked_ = std::move(marked); }

void PageThumbnailModel::refreshMarks() {
  if (count_ > 0) {
    emit dataChanged(index(0), index(count_ - 1));
  }
}

int PageThumbnailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant PageThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return QString::number(index.row() + 1);
  }
  return {};
}

QPixmap PageThumbnailModel::thumbnail(int page) const {
  const int i = page - 1;
  if (i < 0 || i >= thumbnails_.size() || thumbnails_.at(i).isEmpty()) {
    return {};
  }
  auto it = decoded_.find(i);
  if (it == decoded_.end()) {
    QPixmap p;
    p.loadFromData(thumbnails_.at(i), "PNG");
    it = decoded_.insert(i, p);
  }
  return *it;
}

QSize PageThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const auto* view = qobject_cast<const QListView*>(option.widget);
  const int width = view != nullptr ? view->gridSize().width() - kTileSpacing : kTileMaxWidth;
  return {width, width * 4 / 3};
}

void PageThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const PageThumbnailModel*>(index.model());
  const int page = index.row() + 1;
  const QWidget* w = option.widget;
  const auto& s = core::theme::ThemeContextX::scheme(w);
  const bool marked = model->isMarked(page);
  const QColor accent = core::theme::toQColor(s.primary);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF tile = QRectF(option.rect).adjusted(2, 2, -2, -2);
  QPainterPath clip;
  clip.addRoundedRect(tile, 8, 8);
  painter->fillPath(clip, core::theme::toQColor(s.surfaceContainerLow));
  painter->setClipPath(clip);
  const QPixmap thumb = model->thumbnail(page);
  const QRectF imageArea = tile.adjusted(0, 0, 0, -kLabelHeight);
  if (!thumb.isNull()) {
    // Covers the tile, cut to it.
    const QSizeF scaled = QSizeF(thumb.size()).scaled(imageArea.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(imageArea.center().x() - scaled.width() / 2, imageArea.top(), scaled.width(), scaled.height());
    painter->drawPixmap(target, thumb, QRectF(thumb.rect()));
  } else {
    const QString icon = model->isLoading() ? QStringLiteral("hourglass_empty") : QStringLiteral("description");
    core::theme::MaterialIcons::paint(*painter, QRectF(imageArea.center() - QPointF(14, 14), QSizeF(28, 28)), icon,
                                      core::theme::toQColor(s.onSurfaceVariant));
  }
  const QRectF label(tile.left(), tile.bottom() - kLabelHeight, tile.width(), kLabelHeight);
  QColor labelFill = marked ? accent : core::theme::toQColor(s.surfaceContainerHighest);
  painter->fillRect(label, labelFill);
  painter->setPen(marked ? core::theme::toQColor(s.onPrimary) : core::theme::toQColor(s.onSurfaceVariant));
  QFont f = painter->font();
  f.setPixelSize(11);
  f.setWeight(QFont::DemiBold);
  painter->setFont(f);
  painter->drawText(label, Qt::AlignCenter, QString::number(page));
  painter->setClipping(false);
  painter->setPen(QPen(marked ? accent : core::theme::toQColor(s.outlineVariant), marked ? 2 : 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(tile, 8, 8);
  if (marked) {
    const QRectF badge(tile.right() - 24, tile.top() + 6, 18, 18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawEllipse(badge);
    core::theme::MaterialIcons::paint(*painter, badge.adjusted(2, 2, -2, -2), QStringLiteral("check"),
                                      core::theme::toQColor(s.onPrimary));
  }
  painter->restore();
}

PageThumbnailGrid::PageThumbnailGrid(const QString& objectName, QWidget* parent) : QListView(parent) {
  setObjectName(objectName);
  model_ = new PageThumbnailModel(this);
  setModel(model_);
  setItemDelegate(new PageThumbnailDelegate(this));
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit pageTapped(index.row() + 1); });
}

void PageThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // As many tiles of at most 120 as fit, sharing the row.
  const int available = std::max(1, viewport()->width() - 4);
  const int columns = std::max(1, (available + kTileSpacing) / (kTileMaxWidth + kTileSpacing) +
                                      ((available + kTileSpacing) % (kTileMaxWidth + kTileSpacing) != 0 ? 1 : 0));
  const int width = std::min(kTileMaxWidth + kTileSpacing, available / columns);
  setGridSize(QSize(width, (width - kTileSpacing) * 4 / 3 + kTileSpacing));
}

}  // namespace features::document_tools
